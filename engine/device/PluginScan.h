#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

namespace zdaw
{
    // The known-plug-in list on disk ("plugins.xml" in Documents/ZavoStudio) and the VST3 folder
    // scan that fills it. The scan keeps the framework's dead-man's file
    // "plugin-scan-crash.txt" beside the list: a plug-in that takes the program down while it
    // is being scanned stays listed there and is blacklisted by the next scan.
    class PluginScan
    {
    public:
        using Progress = std::function<void (const juce::String&)>;

        // Documents/ZavoStudio/plugins.xml; the folder is created when missing.
        static juce::File listFile();

        // The dead-man's file beside the list.
        static juce::File crashFile();

        // Rebuilds the list from "plugins.xml". A missing or unreadable file leaves the list
        // as it is and returns false.
        static bool load (juce::KnownPluginList& list);

        // Writes the whole list to "plugins.xml", replacing the old file only once the new one
        // is complete.
        static bool save (const juce::KnownPluginList& list);

        // Scans every VST3 format's default folders plus the extra folders (those not already
        // in the path), recursively, calling progress with each file's name before it is
        // scanned; files whose listing is up to date are skipped. Saves the list (after every
        // file too when saveEachFile) and returns the number of plug-in types it holds.
        static int scan (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list,
                         const Progress& progress, const juce::StringArray& extraFolders, bool saveEachFile = false);

        // The program's scanner process: `<program> --scan-plugins [extra folder...]` runs this
        // and nothing else. It scans from the saved list, keeps every file's result in the list
        // as soon as it is known, and prints "scan: <file>" before each file and "types: <n>" at
        // the end. A plug-in that takes the process down leaves itself in the dead-man's file,
        // which the next scan blacklists; the program itself stays up. Returns the exit code.
        static constexpr const char* scanArgument = "--scan-plugins";
        static int runScanProcess (const juce::StringArray& extraFolders);
    };
}
