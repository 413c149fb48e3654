#pragma once

#include <juce_core/juce_core.h>

#include "platform/TextInput.h"

namespace zplat
{
    // The user's Documents folder (under HOME on this platform).
    juce::File documentsFolder();

    // A product's folder under Documents ("ZavoStudio", "ZavoVST", "Sorvantix"), created on demand.
    juce::File productFolder (const juce::String& product);

    // True for an existing regular file (not a folder, device or dangling link).
    bool isRegularFile (const juce::File& file);

    // Opens a file, folder or link with the desktop's handler. The target is passed as one
    // argument, never through a shell, so no part of it can run as a command.
    bool openInShell (const juce::String& fileOrUrl);

    // Reads a whole regular text file of at most textLimits::general bytes. False, leaving text
    // empty, when the file cannot be read or is not valid UTF-8: the framework's string
    // functions walk past the end of a cut-off multi-byte character, so damaged text must never
    // reach them. Prefer readTextFile (TextInput.h) with the cap for the kind of file.
    bool readUtf8File (const juce::File& file, juce::String& text);

    // The document element of an XML file through the guarded parser with textLimits::general;
    // null when refused, unreadable or not XML. Prefer parseXmlFile (file, limits).
    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);

    // Writes text to a sibling temporary file and moves it over the target, so a reader
    // never sees a half-written file and a failed write leaves the old one in place.
    // The text is written as UTF-8 without byte-order mark, its line ends as CR LF. Every write
    // is checked: a disk that fills up, a folder that refuses files or a failed last flush gives
    // false and leaves the old file (or none) in place.
    bool replaceFileAtomically (const juce::File& target, const juce::String& text);

    // The same for bytes, written as they are.
    bool replaceFileAtomically (const juce::File& target, const void* data, size_t size);

    // Appends one event to an event log as one line, creating its folder. A log of more than
    // sizeLimit bytes is first cut to its second half by characters (from the character at half
    // its character count on; the cut may fall inside a line, whose rest then comes first),
    // through a file moved over it; text that is not UTF-8 is never read as a string. The
    // line breaks it ends in (its own "\r\n", when given) are dropped; a line break inside it is written
    // as " | " and any other control character as a blank; the line ends in "\r\n". The caller
    // serialises calls per file with its own lock. False when the line could not be written.
    bool appendToLog (const juce::File& file, const juce::String& line, juce::int64 sizeLimit);

    // A lock that one process at a time holds on a file of its own (created when missing, never
    // removed): the operating system drops it when the process ends, however it ends. Held
    // while the object lives and held() is true.
    class ProcessLock
    {
    public:
        explicit ProcessLock (const juce::File& file);
        ~ProcessLock();
        bool held() const noexcept { return fd >= 0; }

    private:
        int fd = -1;
        JUCE_DECLARE_NON_COPYABLE (ProcessLock)
    };
}
