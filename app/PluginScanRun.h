#pragma once

#include "platform/ChildProcess.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace zdaw
{
    // The VST3 scan as the workstation runs it: in the scanner process (the program started
    // with --scan-plugins), polled from the message thread, so a plug-in that crashes or hangs
    // while it is scanned takes only that process down. Each file's result is in "plugins.xml" as
    // soon as it is known; after a crash or a hang the file that caused it is named as failed
    // and the scanner starts again, which blacklists it and goes on with the files left.
    class PluginScanRun : private juce::Timer
    {
    public:
        PluginScanRun() = default;
        ~PluginScanRun() override;

        // Called with each file just before it is scanned.
        std::function<void (const juce::String& file)> onFile;
        // Called once when the scan has ended: the files that crashed or hung the scanner, and
        // whether the scanner got through every file (false when it could not be started or
        // kept failing).
        std::function<void (const juce::StringArray& failed, bool complete)> onDone;

        // The scanner program: this program unless set (tests set a scanner of their own).
        static juce::File& program();

        // Starts a scan of the default folders plus extraFolders; false (and nothing called)
        // while one runs or when the scanner cannot be started.
        bool start (const juce::StringArray& extraFolders);
        bool isRunning() const { return child != nullptr; }

        // A scanner that prints nothing for this long is stopped and its file counted as failed.
        int hangTimeoutMs = 60000;
        // Crashes or hangs after which the scan gives up.
        static constexpr int maxRestarts = 32;

    private:
        bool launch();
        void timerCallback() override;
        void takeLines();
        void ended();
        void finish (bool complete);

        std::unique_ptr<zplat::ChildProcess> child;
        juce::StringArray folders, failed;
        juce::MemoryBlock pending;
        juce::String current;
        double lastOutput = 0.0;
        int restarts = 0;

        JUCE_DECLARE_NON_COPYABLE (PluginScanRun)
    };
}
