#include "DawEngine.h"

namespace zdaw
{
    int32_t DawEngine::lastBar() const
    {
        int32_t last = 0;
        for (const auto& track : tracks)
            for (const auto& clip : track->clips)
                last = std::max (last, clip.start + clip.len);
        return last;
    }

    void DawEngine::forgetRecordClip() noexcept
    {
        // Track indices have changed: the clip that took the last recorded note is looked up afresh.
        recClipTrack = -1;
        recClipIndex = -1;
        recClipOwner = nullptr;
        recClipStart = 0;
        recClipLen = 0;
    }

    void DawEngine::removeTrack (int index)
    {
        if (index < 0 || index >= static_cast<int> (tracks.size()))
            return;

        drainRecording();   // recorded events name tracks by index: place them first

        const auto slot = static_cast<size_t> (index);
        if (onTrackRemoved)
            onTrackRemoved (tracks[slot].get());

        std::unique_ptr<Track> removed;
        int remaining = 0;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            removed = std::move (tracks[slot]);
            tracks.erase (tracks.begin() + index);
            remaining = static_cast<int> (tracks.size());
        }

        forgetRecordClip();

        const int live = liveTrack.load();
        liveTrack.store (live < 0 ? 0 : std::min (live, std::max (remaining, 1) - 1));

        removed.reset();   // plug-in and instrument destructors run outside the lock
    }

    void DawEngine::moveTrack (int index, int delta)
    {
        const int count = static_cast<int> (tracks.size());
        const auto target = static_cast<juce::int64> (index) + delta;
        if (index < 0 || index >= count || target < 0 || target >= count)
            return;

        drainRecording();   // recorded events name tracks by index: place them first

        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (tracks[static_cast<size_t> (index)], tracks[static_cast<size_t> (target)]);
        }
        forgetRecordClip();
    }

    void DawEngine::clear()
    {
        playing.store (false);

        std::vector<std::unique_ptr<Track>> taken;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            taken.swap (tracks);
        }

        sections.clear();
        liveTrack.store (0);

        // Recorded events and held notes belong to the project that is gone.
        recFifo.read (recFifo.getNumReady());
        recHeld.clear();
        forgetRecordClip();

        while (! taken.empty())
            taken.pop_back();
    }
}
