#include "Files.h"

#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace zplat
{
    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    juce::File productFolder (const juce::String& product)
    {
        auto folder = documentsFolder().getChildFile (product);
        folder.createDirectory();
        return folder;
    }

    bool isRegularFile (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    bool openInShell (const juce::String& fileOrUrl)
    {
        if (fileOrUrl.isEmpty())
            return false;
        juce::ChildProcess process;
        return process.start (juce::StringArray { "xdg-open", fileOrUrl }, 0);
    }

    bool readUtf8File (const juce::File& file, juce::String& text)
    {
        text = {};
        if (! file.existsAsFile())
            return false;
        if (file.getSize() == 0)
            return true;

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return false;

        // The text ends at the first zero byte, as every string function would read it.
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto size = (int) strnlen (data, juce::jmin (bytes.getSize(), (size_t) std::numeric_limits<int>::max()));
        if (size > 0 && ! juce::CharPointer_UTF8::isValidString (data, size))
            return false;

        text = juce::String::createStringFromData (data, size);
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
    {
        juce::String text;
        if (! readUtf8File (file, text))
            return {};
        return juce::parseXML (text);
    }

    bool replaceFileAtomically (const juce::File& target, const juce::String& text)
    {
        target.getParentDirectory().createDirectory();
        juce::TemporaryFile temp (target);
        if (! temp.getFile().replaceWithText (text))
            return false;
        return temp.overwriteTargetFileWithTemporary();
    }
}
