#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace zdaw
{
    // The workstation's record of user preferences, kept as "settings.xml" in
    // Documents/ZavoStudio, and the standard folders below that one. The main component holds
    // one by value and loads it once at start; whoever changes a field calls save() at once.
    //
    // The key for the AI service is a field of the record but lives only in the user's
    // protected secret store, never in the file. Message thread only.
    class Settings
    {
    public:
        Settings();
        Settings (const Settings& other);
        Settings& operator= (const Settings& other);

        // The settings dialog's ranges of panelAlpha and photoDim: a stored value outside them
        // is clamped on load, one that is not a number reads as the default.
        static constexpr float minPanelAlpha = 0.18f, maxPanelAlpha = 0.95f;
        static constexpr float minPhotoDim = 0.0f, maxPhotoDim = 0.7f;
        static constexpr float defaultPanelAlpha = 0.72f, defaultPhotoDim = 0.5f;

        int theme = 3;                  // 0 CLASSIC, 1 ORANGE, 2 DELTA17, 3 ZAVO GROEN
        int photoMode = 1;              // 0 none, 1 facade, 2 instrument photo, 3 photoPath
        juce::String photoPath;
        float panelAlpha = defaultPanelAlpha;
        float photoDim = defaultPhotoDim;
        bool glow = true;
        int autosave = 2;               // minutes; 0 or less: off
        juce::String lastProject;
        juce::StringArray sampleFolders;
        juce::StringArray pluginFolders;
        juce::StringArray recent;       // newest first, at most maxRecent
        juce::String aiKey;
        juce::String planEndpoint;      // the song assistant's plan service (scheme and host); none built in
        int browserW = 220;
        int dockH = 340;
        juce::String midiOut;
        bool clockOut = false;
        bool clockIn = false;
        int lang = 0;                   // 0 Dutch, 1..5 the translations
        bool idleSilent = true;
        int renderThreads = -1;         // render pool workers: -1 automatic, 0 the one-thread render, at most 16
        juce::StringArray knobs;        // eight parameter ids of the built-in instrument
        std::array<int, 8> plugKnobs { { 0, 1, 2, 3, 4, 5, 6, 7 } };
        bool browserOpen = true;
        bool dockOpen = true;
        std::unique_ptr<juce::XmlElement> deviceSetup;   // the device manager's DEVICESETUP

        static constexpr int maxRecent = 10;

        // Reads settings.xml field by field, fetches the AI key from the secret store and sets
        // the interface language (uiLang) to `lang`. True when the file was read as XML. A
        // missing file leaves the record and the language as they are. A file that cannot be read as XML is kept
        // beside it as "settings.xml.bak" and the record keeps its values. A key found in clear
        // text in an older file goes into the store, and the file is rewritten without it at once.
        bool load();

        // Writes the whole record over settings.xml (through a temporary file, so a failed write
        // leaves the old file whole) and puts the AI key into the secret store; an empty key
        // removes the stored one. True when the file was written.
        bool save() const;

        // Puts the project at the front of `recent`, without duplicates, keeping at most
        // maxRecent entries. Does not save.
        void addRecent (const juce::File& file);

        // A notice for the user, given once, when the key cannot be kept beyond this session
        // (no reachable keyring); empty otherwise.
        static juce::String takeSecretNotice();

        // Documents/ZavoStudio, created when missing; its first call in a run moves the
        // former folder over (see migrateFormerFolder).
        static juce::File folder();
        static juce::File projectFolder();   // "Projecten"
        static juce::File exportFolder();    // "Export"
        static juce::File backupFolder();    // "Backups"
        static juce::File file();            // settings.xml

        // When Documents/ZavoStudio is no folder yet and the former Documents/ZavoDAW is one,
        // copies the former folder, with everything in it, to the new place; the former folder
        // stays. True when a copy was made.
        static bool migrateFormerFolder();

        // The secret store's names of the AI key.
        static const char* const secretProduct;
        static const char* const aiKeyEntry;

    private:
        void storeKey() const;

        // The key the secret store is known to hold (empty until loaded or stored), so that a
        // save that did not change the key leaves the store alone, and a store that could not
        // be read is never emptied by the next save.
        mutable juce::String keyInStore;
    };
}
