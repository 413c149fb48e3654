#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace ztest
{
    juce::File snapshotFolder()
    {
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
            const auto temp = file.getSiblingFile (file.getFileName() + ".part");
            bool written = false;
            {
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
}
