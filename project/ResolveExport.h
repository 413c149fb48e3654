#pragma once

#include "engine/Section.h"
#include "project/Export.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace zdaw
{
    class DawEngine;

    // What the DaVinci Resolve hand-off needs of the project, copied on the message thread
    // (ResolveJob::from): the job renders and writes "resolve.json" from this copy alone.
    struct ResolveJob
    {
        // A clip with a file on a video track.
        struct Video
        {
            juce::String file;      // full path
            int32_t start = 0;      // bar
            int32_t len = 0;        // bars
            double offset = 0.0;    // seconds into the video
            int32_t track = 1;      // 1 for the project's first video track, 2 for the second ...
        };

        ExportJob stems;                  // project name, song end and tracks of the renders
        int32_t bars = 0;                 // end bar of the last clip, video clips included
        int32_t markerEveryBars = 4;      // grid marker spacing for the script; 0 = none
        std::vector<Section> sections;    // in list order
        std::vector<Video> video;         // tracks in order, clips in clip order

        // Message thread: brings every play list and the tempo map up to date and copies.
        static ResolveJob from (DawEngine& engine);
    };

    // How a hand-off went. It succeeded only when the mix and every stem were rendered and
    // "resolve.json" names the new folder; otherwise "resolve.json" still names the previous one.
    struct ResolveOutcome
    {
        juce::File folder;     // the hand-off folder; empty when no mix could be rendered
        juce::File mix;
        StemResult stems;
        bool jobWritten = false;

        bool ok() const noexcept { return folder != juce::File() && stems.failed == 0 && jobWritten; }
    };

    // The files of the hand-off and the script Resolve runs on it.
    struct ResolveHandOff
    {
        static constexpr const char* scriptFileName = "ZavoStudio_Naar_Resolve.py";
        static constexpr const char* formerScriptFileName = "ZavoDAW_Naar_Resolve.py";

        // Documents/ZavoStudio/Resolve: every hand-off makes a new numbered folder here.
        static juce::File root();
        // Documents/ZavoStudio/resolve.json: the latest hand-off, the only one the script reads.
        static juce::File jobFile();
        // Resolve's per-user folder of Edit scripts on this platform (listed under Workspace >
        // Scripts > Edit): ~/.local/share/DaVinciResolve/Fusion/Scripts/Edit.
        static juce::File scriptFolder();

        // The ".wav" files directly in the stems folder, full paths in plain case-sensitive
        // order (which is track order: every stem name starts with its two-digit number).
        static juce::StringArray stemFiles (const juce::File& stemsFolder);

        // The job description: the keys in their fixed order, over several lines (CR LF).
        static juce::String jobText (const ResolveJob& job, const juce::File& folder, const juce::File& mix,
                                     const juce::StringArray& stems, double bpm);

        // Writes the script into the folder (created with its parents when missing) in place of
        // the one there, and deletes a script of the former name. True when the script was written.
        static bool installScript (const juce::File& folder, const void* data, size_t size);

        // The completion box's text for the hand-off folder (translated).
        static juce::String completionMessage (const juce::File& folder);
    };
}
