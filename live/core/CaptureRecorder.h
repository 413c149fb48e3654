#pragma once

#include "platform/Capture.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zlive
{
    // The USB recorder: the switcher's USB output (a video capture device), joined where possible
    // with an audio capture device, recorded on a thread of its own into an MP4 file (H.264 at the
    // chosen bit rate, AAC 48 kHz stereo at 192 kbit/s) in the Recordings folder. The owner starts
    // and stops it and polls the status text, the elapsed media time and the file name.
    //
    // The module's svx::zavo::PcCapture and the instrument's zavo::PcCapture are this code with
    // their own variant (thread name, data folder).
    class CaptureRecorder : private juce::Thread
    {
    public:
        struct Variant
        {
            juce::String threadName; // "Sorvantix PC REC"
            juce::String product;    // the data folder below Documents
        };

        // Where devices, files and the time come from; tests put their own in.
        struct Backend
        {
            std::function<zplat::capture::Provider&()> provider;              // default: zplat::capture::provider()
            std::function<std::unique_ptr<zplat::capture::Writer>()> writer;  // default: an MP4 file
            std::function<juce::Time()> clock;                                // default: the local time now
            std::function<void (const juce::String&)> onStatus;                 // hears every status set (any thread)
        };

        static constexpr int stopTimeoutMs = 8000;
        static constexpr int defaultKbps = 16000;
        static constexpr int minKbps = 2000;
        static constexpr int maxKbps = 60000;
        static constexpr int audioBitRate = 192000;
        static constexpr int maxStreams = 8;
        // The audio device name that asks for no sound at all (never matched to a device).
        static constexpr const char* noAudioDevice = "no audio device";

        explicit CaptureRecorder (Variant variant, Backend backend = {});
        ~CaptureRecorder() override;

        // Ends a recording in progress (finalised, "Saved ...") and begins a new one with the
        // device names (empty: automatic) and the video bit rate in kbit/s (kept within
        // 2000..60000). Returns true.
        bool start (const juce::String& video, const juce::String& audio, int kbps);

        // Ends the recording; the thread finalises its file before it ends (at most 8 s).
        bool stop();

        // Documents/<product>/Recordings, created when missing.
        static juce::File recordingsFolderOf (const juce::String& product);
        juce::File recordingsFolder() const { return recordingsFolderOf (variant.product); }

        // The capture devices' names, in the system's order.
        static juce::StringArray listVideoDevices();
        static juce::StringArray listAudioDevices();

        static int clampKbps (int kbps);
        // "ATEM_<%Y-%m-%d_%H-%M-%S>.mp4" in the folder, else the same with "_2", "_3", ...
        static juce::File freeRecordingFile (const juce::File& folder, juce::Time when);

        void setStatus (const juce::String& text);
        juce::String getStatus() const;
        juce::File getOutputFile() const;
        int getKbps() const;

        // The owner counts the recorder as recording while this holds.
        bool isRecording() const { return isThreadRunning() && running.load(); }

        using juce::Thread::getThreadName;
        using juce::Thread::isThreadRunning;

        juce::CriticalSection lock; // guards status, videoDevice, audioDevice, outputFile and kbps
        juce::String status { "Idle" };
        juce::String videoDevice;
        juce::String audioDevice;
        juce::File outputFile;
        int kbps = defaultKbps;

        std::atomic<bool> running { false };
        std::atomic<double> elapsedSeconds { 0.0 }; // media time of the last written sample

        const Variant variant;

    private:
        void run() override;
        void finishRun (const juce::String& text);
        bool endThread();

        Backend backend;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureRecorder)
    };
}
