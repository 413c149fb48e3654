/*
 * Keeps user presets as XML files in one folder. A typed name goes through legalName, fileFor
 * turns the result into a path, and write or read takes that path. Both check the size limit
 * before they write or parse and report a failure through the error text, which they leave alone
 * on success.
 */
#include "instrument/presets/UserPresets.h"
#include "platform/Files.h"

namespace zavo
{
    namespace userPresets
    {
        juce::File folder()
        {
            auto presets = zplat::productFolder ("ZavoVST").getChildFile ("Presets");
            presets.createDirectory();
            return presets;
        }

        juce::String legalName (const juce::String& name)
        {
            juce::String text;
            for (auto c : juce::File::createLegalFileName (name.trim()))
                if (c >= 0x20 && c != 0x7f)
                    text += juce::String::charToString (c);

            text = text.trimCharactersAtStart (". ").trimCharactersAtEnd (". ");

            // Room for the extension within the file systems' 255-byte name limit.
            while (text.getNumBytesAsUTF8() > 200)
                text = text.dropLastCharacters (1).trimCharactersAtEnd (". ");
            return text;
        }

        juce::File fileFor (const juce::String& legal)
        {
            // Only a name that legalName returns unchanged is accepted, so a caller must clean a
            // typed name first: "a/b" gives no file here, while "ab" gives "ab.zvst".
            if (legal.isEmpty() || legal != legalName (legal))
                return {};

            const auto dir = folder();
            const auto file = dir.getChildFile (legal + extension);
            // A second guard: the path must sit directly in the preset folder, otherwise the
            // result is the empty file that write refuses.
            return file.getParentDirectory() == dir ? file : juce::File();
        }

        bool write (const juce::File& file, const juce::XmlElement& state, juce::String& error)
        {
            if (file == juce::File())
            {
                error = "No preset file name";
                return false;
            }
            const auto text = state.toString();
            // Measured in UTF-8 bytes rather than characters, and before the old file is touched;
            // a document of exactly 2097152 bytes still passes.
            if ((juce::int64) text.getNumBytesAsUTF8() > maxFileBytes)
            {
                error = "The preset is larger than " + juce::String (maxFileBytes / (1024 * 1024))
                        + " MB (the song's automation); no file was written";
                return false;
            }
            if (! zplat::replaceFileAtomically (file, text))
            {
                error = "Could not write " + file.getFullPathName();
                return false;
            }
            return true;
        }

        bool write (const juce::File& file, const juce::XmlElement& state)
        {
            juce::String error;
            return write (file, state, error);
        }

        std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::String& error)
        {
            if (! zplat::isRegularFile (file))
            {
                error = "Preset file not found: " + file.getFileName();
                return {};
            }

            if (file.getSize() > maxFileBytes)
            {
                error = "Preset file is too large: " + file.getFileName();
                return {};
            }

            // The parser gets this format's own byte limit; only the nesting depth comes from the
            // shared preset limits.
            const zplat::TextLimits limits { maxFileBytes, zplat::textLimits::preset.maxDepth };
            auto xml = zplat::parseXmlFile (file, limits);
            if (xml == nullptr)
                error = "Preset file is not readable XML: " + file.getFileName();
            return xml;
        }

        juce::Array<juce::File> list()
        {
            auto files = folder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension);

            struct ByName
            {
                // Array::sort calls this on the object passed to it; a negative result puts a
                // first.
                static int compareElements (const juce::File& a, const juce::File& b)
                {
                    return a.getFileName().compareIgnoreCase (b.getFileName());
                }
            };
            ByName order;
            files.sort (order);
            return files;
        }
    }
}
