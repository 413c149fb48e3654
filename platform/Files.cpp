#include "Files.h"
#include "FileOut.h"
#include "TextInput.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // that is on the disk is renamed over the target (rename replaces it in one step), so a
        // power cut leaves the old file or the new one, never an empty one. The new file keeps
        // the permissions of the one it replaces.
        PendingFile pending (folder);
        bool failed = false;
        auto stream = pending.takeStream (32768, &failed);
        if (stream == nullptr)
            return false;
        if (size > 0 && ! stream->write (data, size))
            failed = true;
        struct stat replaced {};
        if (! failed && ::stat (target.getFullPathName().toRawUTF8(), &replaced) == 0 && S_ISREG (replaced.st_mode))
            stream->setPermissions ((unsigned int) replaced.st_mode);
        stream->syncToDisk();
        stream.reset();
        if (failed)
            return false;
        if (::rename (pending.file().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            return false;
        syncFolder (folder);
        return true;
    }

    namespace
    {
        bool isLineBreak (juce::juce_wchar c)
        {
            return c == '\r' || c == '\n' || c == 0x85 || c == 0x2028 || c == 0x2029;
        }

        bool isControl (juce::juce_wchar c)
        {
            return c < 0x20 || (c >= 0x7f && c < 0xa0);
        }

        // One event as one line: the line breaks it ends in dropped, each run of line breaks inside
        // written as " | " and every other control character as a blank, so no outside text
        // (a peer's name, a program's error output) can start a line of its own or steer a
        // terminal showing the log.
        juce::String oneLine (const juce::String& text)
        {
            const auto body = text.trimCharactersAtEnd ("\r\n");

            juce::String out;
            out.preallocateBytes (body.getNumBytesAsUTF8() + 8);
            for (auto p = body.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                if (isLineBreak (c))
                {
                    while (isLineBreak (*p))
                        ++p;
                    out << " | ";
                }
                else if (isControl (c))
                    out << ' ';
                else
                    out += juce::String::charToString (c);
            }
            return out + "\r\n";
        }

        // The byte offset of the character at index count / 2 of UTF-8 bytes (a character
        // starts at every byte that is not a continuation byte).
        size_t middleCharacter (const unsigned char* bytes, size_t size)
        {
            size_t characters = 0;
            for (size_t i = 0; i < size; ++i)
                if ((bytes[i] & 0xc0) != 0x80)
                    ++characters;
            size_t seen = 0;
            for (size_t i = 0; i < size; ++i)
                if ((bytes[i] & 0xc0) != 0x80 && seen++ == characters / 2)
                    return i;
            return size;
        }
    }

    bool appendToLog (const juce::File& file, const juce::String& line, juce::int64 sizeLimit)
    {
        file.getParentDirectory().createDirectory();

        if (file.getSize() > sizeLimit)
        {
            // The second half by characters, cut as bytes: text that is not UTF-8 is never read
            // as a string, and no character is cut in two.
            juce::MemoryBlock bytes;
            if (file.loadFileAsData (bytes))
            {
                const auto* data = static_cast<const unsigned char*> (bytes.getData());
                const auto from = middleCharacter (data, bytes.getSize());
                replaceFileAtomically (file, data + from, bytes.getSize() - from);
            }
        }

        return file.appendText (oneLine (line), false, false, nullptr);
    }

    ProcessLock::ProcessLock (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        const int handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (handle < 0)
            return;
        if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (handle);
            return;
        }
        fd = handle;
    }

    ProcessLock::~ProcessLock()
    {
        if (fd >= 0)
            ::close (fd);   // closing drops the lock
    }
}
