/*
 * A background thread repeats one cycle: find the clip under the play position, reopen the reader
 * when its path has changed, decode one frame and publish it under lock. While stopped, an
 * unchanged time costs no decoding. The project is read only inside target(), so the
 * message-manager lock is released before the slow opening and decoding starts.
 */
#include "video/VideoPlayer.h"
#include "platform/Threads.h"

#include <cmath>

namespace zdaw
{
    VideoPlayer::VideoPlayer (DawEngine& e)
        : juce::Thread (zplat::threadName ("ZavoStudio video")), engine (e)
    {
        startThread();
    }

    VideoPlayer::~VideoPlayer()
    {
        signalThreadShouldExit();
        // Wakes the thread from its wait between rounds, so stopping need not sit out the up to 80
        // ms. The wait after it has no time limit, because the thread uses this object's members
        // until run() returns.
        notify();
        waitForThreadToExit (-1);
    }

    bool VideoPlayer::findTarget (const DawEngine& engine, juce::String& path, double& seconds)
    {
        const double pos = engine.position.load();
        const double bar = pos / 4.0;
        for (const auto& track : engine.tracks)
        {
            if (track->kind != Track::videoKind || track->mute.load())
                continue;
            for (const auto& clip : track->clips)
            {
                if (clip.start <= bar && bar < clip.start + clip.len && clip.file.isNotEmpty())
                {
                    path = clip.file;
                    // Position counts beats, four to a bar. At position 10 and tempo 120, a clip
                    // starting at bar 2 is (10 - 8) * 60 / 120 = 1 second in, plus its offset.
                    seconds = (pos - clip.start * 4.0) * 60.0 / juce::jmax (engine.bpm.load(), 20.0) + clip.offset;
                    return true;
                }
            }
        }
        return false;
    }

    bool VideoPlayer::target (juce::String& path, double& seconds)
    {
        const juce::MessageManagerLock mml (this);
        if (! mml.lockWasGained())
            return false;
        return findTarget (engine, path, seconds);
    }

    void VideoPlayer::run()
    {
        while (! threadShouldExit())
        {
            juce::String path;
            double seconds = 0.0;
            if (! target (path, seconds))
            {
                {
                    const juce::ScopedLock sl (lock);
                    if (frame.isValid())
                    {
                        frame = juce::Image();
                        clipName.clear();
                    }
                }
                wait (noVideoWaitMs);
                continue;
            }

            const bool playing = engine.playing.load();
            if (path != openPath)
            {
                // A path from the project: the reader opens local regular files only.
                if (juce::File::isAbsolutePath (path))
                    reader.open (juce::File (path));
                else
                    reader.close();
                ++filesOpened;
                // Recorded even when opening failed, so a file that cannot be read is tried once
                // and not again every round.
                openPath = path;
                lastTime = -100.0;
            }

            if (! playing && path == lastPath && std::abs (seconds - lastTime) < 0.02)
            {
                wait (stoppedWaitMs);
                continue;
            }

            lastPath = path;
            lastTime = seconds;
            ++framesAsked;
            auto image = reader.frameAt (seconds, maxWidth.load());
            if (image.isValid())
            {
                {
                    const juce::ScopedLock sl (lock);
                    frame = image;
                    clipName = juce::File::isAbsolutePath (path) ? juce::File (path).getFileNameWithoutExtension() : path;
                }
                shownTime.store (seconds);
            }
            wait (playing ? playingWaitMs : stoppedWaitMs);
        }
    }
}
