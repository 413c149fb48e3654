#pragma once

#include "engine/DawEngine.h"
#include "video/core/VideoMF.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace zdaw
{
    // The thread "ZavoStudio video": it follows the engine's play position, takes the topmost
    // unmuted video clip under it, decodes the frame shown there with a reader of its own and
    // keeps it for the screens. It reads the project only under the message-manager lock; the
    // play position, playing flag and tempo are the engine's atomics.
    class VideoPlayer : public juce::Thread
    {
    public:
        explicit VideoPlayer (DawEngine& engine);
        // Asks the thread to stop and waits until it has ended: its message-manager lock and the
        // video layer's reads give up once it is asked, so it is never killed with the reader.
        ~VideoPlayer() override;

        // The file and the time in it shown at the play position: the first clip with a file
        // under the bar on the first unmuted video track that has one. Message thread (or with
        // the message-manager lock held). The time is (position - start x 4) x 60 / max(tempo, 20)
        // + the clip's offset; tempo ramps are not integrated.
        static bool findTarget (const DawEngine& engine, juce::String& path, double& seconds);

        // findTarget under the message-manager lock, taken for this thread; false without a
        // clip or when the lock was not obtained (the thread is being stopped).
        bool target (juce::String& path, double& seconds);

        void run() override;

        // Width frames are decoded at; each screen sets it (320 .. 1920) when it is resized.
        std::atomic<int> maxWidth { 960 };

        // The latest frame (null when no video lies under the play position) and the name of
        // the clip's file without extension, both under lock.
        juce::CriticalSection lock;
        juce::Image frame;
        juce::String clipName;
        // Time in the video of the latest request that gave a frame.
        std::atomic<double> shownTime { 0.0 };

        // How often the thread opened a file and asked its reader for a frame (for tests).
        std::atomic<int> filesOpened { 0 };
        std::atomic<int> framesAsked { 0 };

        static constexpr int playingWaitMs = 15;
        static constexpr int stoppedWaitMs = 40;
        static constexpr int noVideoWaitMs = 80;

    private:
        DawEngine& engine;
        juce::String openPath;
        VideoReader reader;   // the player thread's alone
        double lastTime = -100.0;
        juce::String lastPath;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoPlayer)
    };
}
