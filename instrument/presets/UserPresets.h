#pragma once

#include <juce_core/juce_core.h>

namespace zavo
{
    // The user preset files: one state element per file, "<name>.zvst" in Documents/ZavoVST/Presets.
    // Names from the user or a shared preset are reduced to a plain file name that always stays
    // inside that folder; files are replaced atomically, so a failed save keeps the old preset.
    // Message thread.
    namespace userPresets
    {
        static constexpr const char* extension = ".zvst";

        // A preset is a few kilobytes, more with a song's recorded automation. Larger files are
        // neither read nor written: reading one this size takes the message thread about 0.2 s.
        static constexpr juce::int64 maxFileBytes = 2 * 1024 * 1024;

        // Documents/ZavoVST/Presets, created when missing.
        juce::File folder();

        // The preset name as a file name: trimmed, the framework's legal file name, control
        // characters removed and no leading dots or trailing dots and blanks (so "../../x" is
        // "x" and "a/b" is "ab"). Empty when nothing usable is left.
        juce::String legalName (const juce::String& name);

        // The file of a legal name inside the folder; an invalid file for an empty name.
        juce::File fileFor (const juce::String& legal);

        // Writes a state element as an XML document (declaration, UTF-8) over the file,
        // atomically. False when the document is larger than maxFileBytes or the write failed,
        // with the reason in error; the old file is then untouched.
        bool write (const juce::File& file, const juce::XmlElement& state, juce::String& error);
        bool write (const juce::File& file, const juce::XmlElement& state);

        // Reads a preset file into an element. Null with an error text for a missing or
        // oversized file and for text that is not XML.
        std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::String& error);

        // The preset files in the folder, sorted by name (ignoring case).
        juce::Array<juce::File> list();
    }
}
