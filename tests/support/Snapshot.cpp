/*
 * Renders a component into an image, leaves a PNG of it on disk when a folder is configured, and
 * compares two images. The file is a by-product: saveSnapshot() returns the image even when
 * writing fails, and the failure is added to the running test.
 */
#include "tests/support/Snapshot.h"

#include <cstring>

#include <gtest/gtest.h>

namespace ztest
{
    juce::File snapshotFolder()
    {
        // A relative path counts as no folder at all, because juce::File expects an absolute one.
        const auto dir = juce::SystemStats::getEnvironmentVariable ("ZAVO_SNAPSHOT_DIR", {});
        if (dir.isEmpty() || ! juce::File::isAbsolutePath (dir))
            return {};
        return juce::File (dir);
    }

    juce::Image saveSnapshot (juce::Component& component, const juce::String& name, int width, int height)
    {
        component.setSize (width, height);
        auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);

        const auto folder = snapshotFolder();
        if (folder != juce::File() && folder.createDirectory())
        {
            const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
            // The picture is written under a temporary name and moved into place once complete, so
            // a failed write does not leave half a PNG under the final name.
            const auto temp = file.getSiblingFile (file.getFileName() + ".part");
            bool written = false;
            {
                // The inner scope closes the stream before the move. A FileOutputStream starts at
                // the end of an existing file, so a leftover .part has to be rewound and cut to
                // nothing first.
                juce::FileOutputStream out (temp);
                if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
                    written = juce::PNGImageFormat().writeImageToStream (image, out);
            }
            if (! (written && temp.moveFileTo (file)))
            {
                temp.deleteFile();
                ADD_FAILURE() << "could not write the snapshot " << file.getFullPathName();
            }
        }
        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        if (a.getFormat() == b.getFormat())
        {
            // Only the pixels of each row are compared, since rows may end in padding bytes that
            // say nothing about the picture.
            for (int y = 0; y < a.getHeight(); ++y)
                if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                    return false;
            return true;
        }
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    return false;
        return true;
    }
}
