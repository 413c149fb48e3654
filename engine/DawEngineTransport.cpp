/*
 * Starts, switches and stops sections, either at once or on a launch boundary. While playing,
 * queueSection only stores the request; nextLaunchBoundary gives the beat where it may take
 * effect, samplesToBoundary the distance to it in samples, and passLaunchBoundary carries it out
 * once the position is there. The state they share is held in atomics. Positions are in beats,
 * section starts and loop bounds in bars of four beats.
 */
#include "DawEngine.h"

#include <limits>

namespace zdaw
{
    void DawEngine::queueSection (int index)
    {
        if (index < 0 || index >= static_cast<int> (sections.size()))
            return;

        const auto& section = sections[static_cast<size_t> (index)];
        const int32_t start = section.start;
        // A zero or negative length also becomes 1, so the loop always spans at least one bar.
        const int32_t len = section.len < 2 ? 1 : section.len;

        queuedStart.store (start);
        queuedLen.store (len);
        // A pending stop would win in passLaunchBoundary, so a newly queued section cancels it.
        stopAtBoundary.store (false);

        if (playing.load())
        {
            queuedSection.store (index);
            return;
        }

        loopStart.store (start);
        loopEnd.store (start + len);
        loop.store (true);
        position.store (start * 4.0);
        currentSection.store (index);
        queuedSection.store (-1);
        playing.store (true);   // last, so the callback never sees a half-set loop
    }

    void DawEngine::stop()
    {
        // The first stop leaves the position where it is; a second one, when already stopped, goes
        // back to the loop's start or to zero.
        if (! playing.load())
            position.store (loop.load() ? loopStart.load() * 4.0 : 0.0);

        countInPending.store (false);
        countInCancel.store (true);
        playing.store (false);
        panicAll();
    }

    void DawEngine::panicAll()
    {
        for (const auto& track : tracks)
            if (track->instrument != nullptr)
                track->instrument->resetRequest.store (true);
    }

    double DawEngine::nextLaunchBoundary (double p) const noexcept
    {
        const int q = quantise.load (std::memory_order_relaxed);
        const bool looping = loop.load (std::memory_order_relaxed);
        const double end = loopEnd.load (std::memory_order_relaxed) * 4.0;

        if (q > 0)
        {
            const double grid = q * 4.0;

            // Inside a playing loop the grid counts from the loop's start, and a grid line past
            // the loop's end is never reached: the loop's end is the boundary then. So a loop
            // shorter than the grid still switches and stops.
            const double start = loopStart.load (std::memory_order_relaxed) * 4.0;
            if (looping && end > start && p >= start - 0.000000001 && p < end)
            {
                // With a loop over beats 8 to 20 and a grid of 8, position 10 gives 16, while 17
                // gives 24 and is held to 20. The tiny addition counts a position just short of a
                // line as on it, so the next line is returned.
                const double line = start + (std::floor ((p - start) / grid + 0.000000001) + 1.0) * grid;
                return std::min (line, end);
            }

            return (std::floor (p / grid + 0.000000001) + 1.0) * grid;
        }

        if (looping && end > p)
            return end;

        // Without a grid or a loop end ahead, the boundary is the next multiple of 8 bars.
        return (std::floor (p / 32.0 + 0.000000001) + 1.0) * 32.0;
    }

    int DawEngine::samplesToBoundary (double p, double boundary, double beatsPerSampleNow) noexcept
    {
        constexpr int most = std::numeric_limits<int>::max();
        if (! (beatsPerSampleNow > 0.0))
            return most;

        // Rounds up so that the boundary is reached, less a hair so that a rounding error doesn't
        // add a sample. One beat at 120 bpm and 48000 Hz gives 24000. The result is at least 1, so
        // the caller always moves on.
        const double samples = std::ceil ((boundary - p) / beatsPerSampleNow - 0.000000001);
        if (! (samples < static_cast<double> (most)))
            return most;
        return std::max (1, static_cast<int> (samples));
    }

    // Returns false until the position has reached the boundary. After that it carries out a stop
    // if one is pending, and otherwise jumps to the queued start without checking queuedSection,
    // so a request must be waiting when this is called.
    bool DawEngine::passLaunchBoundary (double boundary) noexcept
    {
        const double pos = position.load (std::memory_order_relaxed);
        if (pos < boundary - 0.000001)
            return false;

        if (stopAtBoundary.exchange (false))
        {
            playing.store (false);
            queuedSection.store (-1);
            for (const auto& track : tracks)
                if (track->instrument != nullptr)
                    track->instrument->resetRequest.store (true, std::memory_order_relaxed);
            return true;
        }

        const int32_t start = queuedStart.load (std::memory_order_relaxed);
        const int32_t len = queuedLen.load (std::memory_order_relaxed);
        // The overshoot is carried along to keep the timing: at 32.01 with boundary 32, a section
        // at bar 4 starts from beat 16.01.
        position.store (start * 4.0 + (pos - boundary));
        loopStart.store (start);
        loopEnd.store (start + len);
        loop.store (true);
        currentSection.store (queuedSection.exchange (-1));
        return true;
    }
}
