#include "Files.h"
#include "FileOut.h"
#include "TextInput.h"

#include <cstdio>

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
        return readTextFile (file, textLimits::general, text);
    }

    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
    {
        return parseXmlFile (file, textLimits::general);
    }

    bool replaceFileAtomically (const juce::File& target, const juce::String& text)
    {
        // The bytes the framework's text writer gives: UTF-8 without byte-order mark, line ends
        // written as CR LF.
        juce::MemoryOutputStream bytes;
        if (! bytes.writeText (text, false, false, "\r\n"))
            return false;
        return replaceFileAtomically (target, bytes.getData(), bytes.getDataSize());
    }

    bool replaceFileAtomically (const juce::File& target, const void* data, size_t size)
    {
        const auto folder = target.getParentDirectory();
        if (! folder.createDirectory())
            return false;

        // Every write of the sibling is checked, its last flush included; only a complete file
        // is renamed over the target (rename replaces it in one step).
        PendingFile pending (folder);
        bool failed = false;
        auto stream = pending.takeStream (32768, &failed);
        if (stream == nullptr)
            return false;
        if (size > 0 && ! stream->write (data, size))
            failed = true;
        stream.reset();
        if (failed)
            return false;
        return ::rename (pending.file().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    }

    bool appendToLog (const juce::File& file, const juce::String& line, juce::int64 sizeLimit)
    {
        file.getParentDirectory().createDirectory();

        if (file.getSize() > sizeLimit)
        {
            juce::MemoryBlock bytes;
            if (file.loadFileAsData (bytes))
            {
                const auto half = bytes.getSize() / 2;
                juce::TemporaryFile temp (file);
                if (temp.getFile().replaceWithData (static_cast<const char*> (bytes.getData()) + half, bytes.getSize() - half))
                    temp.overwriteTargetFileWithTemporary();
            }
        }

        return file.appendText (line, false, false, "\r\n");
    }
}
