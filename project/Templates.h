#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zdaw
{
    class DawEngine;

    // Project templates: the built-in styles (an arrangement made by the song assistant, its
    // melodic parts emptied, a fixed EQ per kind of track) and the user's own templates, project
    // files in the "Sjablonen" folder that start a new project without a file.
    namespace templates
    {
        // The eleven built-in styles, in menu order (menu ids 800 + index).
        const juce::StringArray& builtInStyles();

        // Whether a built-in style starts with the rumble: styles holding "TECHNO" other than
        // "ACID TECHNO".
        bool rumbleFor (const juce::String& style);

        // "Nieuw " + the style in lower case + " project".
        juce::String projectNameFor (const juce::String& style);

        // Tracks whose names start with "ACID", "LEAD", "BAS", "PAD" or "FX" (the melodic parts).
        bool isMelodicName (const juce::String& trackName);

        // What a built-in template does to the generated song: the melodic tracks lose the notes
        // of every clip (clips, lengths and source notes stay) and get EQ on with a 150 Hz low cut
        // and flat bands; then kick tracks get 30 Hz, +2 dB low, -2 dB mid at 400 Hz, and drum
        // tracks 300 Hz and +2.5 dB high. Message thread; the caller syncs the tracks.
        void shapeTracks (DawEngine& engine);

        // Documents/ZavoStudio/"Sjablonen" (not created here).
        juce::File folder();

        // The ".zavodaw" files of the folder (files only, not recursive), in listing order.
        juce::Array<juce::File> list (const juce::File& folder);

        // The menu shows at most this many own templates.
        constexpr int maxListed = 40;

        // The name a template is saved under: the trimmed text, "Mijn sjabloon" when empty, made
        // legal for a file name.
        juce::String nameFor (const juce::String& typed);

        // folder / (name + ".zavodaw"), or while that exists name + " x02", " x03", ... : never a
        // file that exists.
        juce::File freeFile (const juce::File& folder, const juce::String& name);

        // The project as a template document: the project document, without every track's clips
        // unless withClips.
        std::unique_ptr<juce::XmlElement> document (const DawEngine& engine, bool withClips);

        // Writes the template into the folder (created when missing) under the first free file
        // for the typed name; the file is written beside and moved into place, never over an
        // existing one. On success `written` is the file. The project, its file and its history
        // are left alone.
        bool save (const DawEngine& engine, const juce::File& folder, const juce::String& typedName, bool withClips,
                   juce::File& written);
    }
}
