#include "engine/DawEngine.h"

#include <limits>

// The realtime audio callback: count-in, transport, tempo map, loop and launch boundaries, MIDI
// clock out, the mix of each sub-block, live mastering, metronome, idle guard and MIDI output.
// Everything here runs on the audio device thread: it allocates nothing (the MIDI buffers are
// reserved at construction), does no I/O and takes the engine's locks only by try-lock.

namespace zdaw
{
    namespace
    {
        constexpr double twoPi = 6.283185307179586;
        constexpr double firstClickHz = 1600.0;
        constexpr double otherClickHz = 1050.0;
        constexpr double clickSeconds = 0.035;
        constexpr double idleAfterMs = 4000.0;
        constexpr float idleLevelFloor = 0.0016f;

        float decayedPeak (const std::atomic<float>& meter, float peak) noexcept
        {
            return juce::jmax (meter.load (std::memory_order_relaxed) * 0.9f, peak);
        }

        float peakOf (const float* data, int n) noexcept
        {
            float peak = 0.0f;
            for (int k = 0; k < n; ++k)
                peak = juce::jmax (peak, std::abs (data[k]));
            return peak;
        }

        // Samples from beat u to beat `end` at d beats per sample, rounded up, at least 1, never
        // more than `most`.
        int samplesUntil (double u, double end, double d, int most) noexcept
        {
            const double count = std::ceil ((end - u) / d - 1e-9);
            if (! (count > 0.0))
                return 1;
            return count < (double) most ? (int) count : most;
        }

        // Clock ticks one device block may carry: far more than any real tempo needs, and few
        // enough that they always fit in the reserved output buffer.
        constexpr int maxClocksPerBlock = 1024;

        void clearOutputs (float* const* outputs, int numOutputs, int n) noexcept
        {
            for (int ch = 0; ch < numOutputs; ++ch)
                if (outputs[ch] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[ch], n);
        }
    }

    void DawEngine::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                      float* const* outputs, int numOutputs,
                                                      int n, const juce::AudioIODeviceCallbackContext&)
    {
        if (n <= 0)
            return;

        const juce::AudioProcessLoadMeasurer::ScopedTimer timer (loadMeasurer, n);
        clearOutputs (outputs, numOutputs, n);

        const double now = nowMs();

        // The block's live input: held notes and activity are counted even when the block is silent.
        blockMidi.clear();
        midiCollector.removeNextBlockOfMessages (blockMidi, n, now);
        for (const auto meta : blockMidi)
        {
            const int status = meta.data[0];
            const int type = status & 0xf0;
            const int velocity = meta.numBytes > 2 ? meta.data[2] : 0;
            if (type == 0x90 && velocity > 0)
                ++heldNotes;
            else if (type == 0x80 || type == 0x90)
                heldNotes = juce::jmax (0, heldNotes - 1);

            if (status != 0xf8 && status != 0xfe)
                lastActivityMs.store (now, std::memory_order_relaxed);
        }

        // A block that ends before it is played keeps the releases of its live input.
        struct ReleaseKeeper
        {
            DawEngine& engine;
            bool played = false;
            ~ReleaseKeeper()
            {
                if (! played)
                    engine.keepMissedReleases();
            }
        } releases { *this };

        if (offline.load())
            return;

        const juce::SpinLock::ScopedTryLockType engineLock (lock);
        if (! engineLock.isLocked())
            return;

        if (mixL.size() < (size_t) n || mixR.size() < (size_t) n)
            return;

        midiOutBuffer.clear();
        clockRoom = maxClocksPerBlock;

        if (resetPending.exchange (false))
            raiseResetRequests();

        // The count-in plays straight into the outputs; the transport starts on the sample after it.
        int o = runCountIn (outputs, numOutputs, n);
        if (o < 0)
            return;
        const int firstOffset = o;

        // A count-in that ends with the block leaves nothing of it to play the input in.
        releases.played = o < n;
        if (releases.played)
            playMissedReleases();

        float* const outL = numOutputs > 0 ? outputs[0] : nullptr;
        float* const outR = numOutputs > 1 ? outputs[1] : nullptr;
        const double rate = sampleRate.load (std::memory_order_relaxed);

        while (o < n)
        {
            const bool t = playing.load();
            double u = position.load();

            const double loopStartBeat = loopStart.load() * 4.0;
            const double loopEndBeat = loopEnd.load() * 4.0;
            const bool looping = t && loop.load() && loopEndBeat > loopStartBeat;

            // A position moved meanwhile stays (u then holds it); the next sub-block wraps it.
            if (looping && (u >= loopEndBeat || u < loopStartBeat - 1e-9) && position.compare_exchange_strong (u, loopStartBeat))
                u = loopStartBeat;

            // The tempo of the beat the sub-block starts on: after a wrap, the loop start's.
            applyTempo (u);

            double d = bpm.load (std::memory_order_relaxed) / 60.0 / rate;
            if (! (d > 0.0) || ! std::isfinite (d))
                d = 20.0 / 60.0 / rate;

            int e = n - o;
            double boundary = 0.0;
            bool hasBoundary = false;
            double tickEnd = std::numeric_limits<double>::infinity();

            if (t)
            {
                if (looping)
                    e = juce::jmin (e, samplesUntil (u, loopEndBeat, d, e));

                // A tempo step or the start or end of a ramp inside the block cuts it there, so
                // the beats after it run at their own tempo (audio clips read their files at the
                // time those beats take).
                const double tempoEdge = nextTempoEdge (u);
                if (tempoEdge < u + e * d)
                    e = juce::jmin (e, samplesUntil (u, tempoEdge, d, e));

                if (queuedSection.load() >= 0 || stopAtBoundary.load())
                {
                    boundary = nextLaunchBoundary (u);
                    e = juce::jmin (e, samplesToBoundary (u, boundary, d));
                    hasBoundary = true;
                }

                // Beats from the loop end on are never played: the transport wraps there, so no
                // clock tick may fall on them (the wrap sends the tick of the loop start instead).
                // A launch boundary at or before the loop end carries its overshoot instead.
                if (looping && ! (hasBoundary && boundary <= loopEndBeat + 1e-9))
                    tickEnd = loopEndBeat;
            }

            playheadBeat.store (u, std::memory_order_relaxed);
            playheadPlaying.store (t, std::memory_order_relaxed);
            beatsPerSample.store (d, std::memory_order_relaxed);
            subBlockOffset = o;

            if (clockOut.load (std::memory_order_relaxed))
            {
                sendClock (t, u, e, d, o, juce::jmin (u + e * d, tickEnd));
            }
            else if (clockWasPlaying)
            {
                // Clock out switched off while running: the receiver stops once, and switching it
                // on again starts it with a Song Position and Continue.
                midiOutBuffer.addEvent (juce::MidiMessage::midiStop(), o);
                clockWasPlaying = false;
            }

            // This sub-block's share of the live input; what came before a count-in's end joins
            // the first sub-block.
            chunkMidi.clear();
            const int from = o == firstOffset ? 0 : o;
            for (const auto meta : blockMidi)
                if (meta.samplePosition >= from && meta.samplePosition < o + e)
                    chunkMidi.addEvent (meta.data, meta.numBytes, juce::jmax (0, meta.samplePosition - o));

            renderChunk (mixL.data(), mixR.data(), e, true, chunkMidi);

            if (masterLive.load (std::memory_order_relaxed) && ! masterCompare.load (std::memory_order_relaxed))
            {
                masterChain.process (mixL.data(), mixR.data(), e, true);
                masterPeakL.store (decayedPeak (masterPeakL, peakOf (mixL.data(), e)), std::memory_order_relaxed);
                masterPeakR.store (decayedPeak (masterPeakR, peakOf (mixR.data(), e)), std::memory_order_relaxed);
            }

            if (t && metronome.load (std::memory_order_relaxed))
                addClicks (mixL.data(), mixR.data(), e, u, d);

            if (outL != nullptr)
                juce::FloatVectorOperations::copy (outL + o, mixL.data(), e);
            if (outR != nullptr)
                juce::FloatVectorOperations::copy (outR + o, mixR.data(), e);

            // A locate, MIDI Start or Song Position that came while the sub-block rendered wins over
            // the advance; its boundary is worked out again from there.
            double rendered = u;
            if (t && position.compare_exchange_strong (rendered, u + e * d) && hasBoundary)
                passLaunchBoundary (boundary);

            o += e;
        }

        guardIdle (outputs, numOutputs, n, now);

        if (! midiOutBuffer.isEmpty())
        {
            const juce::SpinLock::ScopedTryLockType outLock (midiOutLock);
            if (outLock.isLocked() && midiOut != nullptr)
                midiOut->sendBlockOfMessages (midiOutBuffer, now + 1.0, rate);
        }

        cpuLoad.store ((float) loadMeasurer.getLoadAsProportion(), std::memory_order_relaxed);
    }

    void DawEngine::keepMissedReleases() noexcept
    {
        for (const auto meta : blockMidi)
        {
            if (meta.numBytes < 3)
                continue;

            const int type = meta.data[0] & 0xf0;
            const int channel = meta.data[0] & 0x0f;
            if (type == 0x80 || (type == 0x90 && meta.data[2] == 0))
            {
                const int bit = channel * 128 + (meta.data[1] & 0x7f);
                missedNoteOffs[(size_t) (bit >> 6)] |= uint64_t { 1 } << (bit & 63);
            }
            else if (type == 0xb0 && meta.data[1] == 64 && meta.data[2] < 64)
            {
                missedPedalUps |= 1u << channel;
            }
        }
    }

    void DawEngine::playMissedReleases() noexcept
    {
        bool any = missedPedalUps != 0;
        for (const auto word : missedNoteOffs)
            any = any || word != 0;
        if (! any)
            return;

        // They go ahead of the block's own input, so a key pressed again in this block sounds.
        chunkMidi.clear();
        for (int bit = 0; bit < 16 * 128; ++bit)
            if ((missedNoteOffs[(size_t) (bit >> 6)] >> (bit & 63)) & 1u)
                chunkMidi.addEvent (juce::MidiMessage::noteOff (bit / 128 + 1, bit % 128), 0);
        for (int channel = 0; channel < 16; ++channel)
            if ((missedPedalUps >> channel) & 1u)
                chunkMidi.addEvent (juce::MidiMessage::controllerEvent (channel + 1, 64, 0), 0);

        chunkMidi.addEvents (blockMidi, 0, -1, 0);
        blockMidi.swapWith (chunkMidi);
        missedNoteOffs.fill (0);
        missedPedalUps = 0;
    }

    void DawEngine::audioDeviceStopped()
    {
    }

    //==============================================================================
    int DawEngine::runCountIn (float* const* outputs, int numOutputs, int n) noexcept
    {
        const double rate = sampleRate.load (std::memory_order_relaxed);
        // A tempo that is not a number counts as the slowest, as everywhere in the callback.
        const double current = bpm.load (std::memory_order_relaxed);
        const double tempo = std::isnan (current) ? 20.0 : juce::jmax (current, 20.0);

        // A stop during the count-in ends it there: the transport does not start after all.
        if (countInCancel.exchange (false))
        {
            countInLeft = 0;
            clickLeft = 0;
        }

        if (countInPending.exchange (false))
        {
            countInLeft = (int) (240.0 / tempo * rate);
            countInDone = 0;
        }

        if (countInLeft <= 0)
            return 0;

        const int beat = juce::jmax (1, (int) (60.0 / tempo * rate));
        const int m = juce::jmin (countInLeft, n);
        float* const left = numOutputs > 0 ? outputs[0] : nullptr;
        float* const right = numOutputs > 1 ? outputs[1] : nullptr;

        int p = 0;
        while (p < m)
        {
            const int intoBeat = (countInDone + p) % beat;
            if (intoBeat == 0)
                startClick (countInDone + p == 0 ? firstClickHz : otherClickHz);

            const int next = juce::jmin (m, p + (beat - intoBeat));
            renderClick (left, right, p, next - p);
            p = next;
        }

        countInDone += m;
        countInLeft -= m;
        if (countInLeft > 0)
            return -1;

        playing.store (true);
        return m;
    }

    void DawEngine::startClick (double frequency) noexcept
    {
        clickLen = juce::jmax (1, (int) (sampleRate.load (std::memory_order_relaxed) * clickSeconds));
        clickLeft = clickLen;
        clickFreq = frequency;
        clickPhase = 0.0;
    }

    void DawEngine::renderClick (float* left, float* right, int start, int count) noexcept
    {
        const double step = twoPi * clickFreq / sampleRate.load (std::memory_order_relaxed);
        const double level = 0.6 * clickVolume.load (std::memory_order_relaxed);

        for (int k = start; k < start + count && clickLeft > 0; ++k)
        {
            const double e = (double) clickLeft / (double) clickLen;
            const auto s = (float) (std::sin (clickPhase) * level * e * e);
            clickPhase += step;
            --clickLeft;
            if (left != nullptr)
                left[k] += s;
            if (right != nullptr)
                right[k] += s;
        }
    }

    void DawEngine::addClicks (float* left, float* right, int n, double startBeat, double d) noexcept
    {
        if (n <= 0)
            return;
        if (! (d > 0.0))
        {
            renderClick (left, right, 0, n);
            return;
        }

        double b = std::ceil (startBeat - 1e-9);
        int p = 0;
        for (;;)
        {
            const double k = std::ceil ((b - startBeat) / d - 1e-9);
            if (k >= (double) n)
            {
                renderClick (left, right, p, n - p);
                return;
            }

            const int at = juce::jmax (0, (int) k);
            if (at > p)
                renderClick (left, right, p, at - p);
            p = juce::jmax (p, at);

            const double inBar = b - 4.0 * std::floor (b / 4.0);
            startClick (inBar < 0.5 ? firstClickHz : otherClickHz);
            b += 1.0;
            if (p >= n)
                return;
        }
    }

    //==============================================================================
    void DawEngine::sendClock (bool t, double u, int e, double d, int o, double tickEnd) noexcept
    {
        if (t && ! clockWasPlaying)
        {
            midiOutBuffer.addEvent (juce::MidiMessage::songPositionPointer (juce::roundToInt (u * 4.0)), o);
            midiOutBuffer.addEvent (u < 0.01 ? juce::MidiMessage::midiStart() : juce::MidiMessage::midiContinue(), o);
            lastClockTick = std::ceil (u * 24.0 - 1e-9) - 1.0;
        }
        else if (! t && clockWasPlaying)
        {
            midiOutBuffer.addEvent (juce::MidiMessage::midiStop(), o);
        }

        if (t)
        {
            double h = std::floor (lastClockTick) + 1.0;
            if (u * 24.0 - 1.0 > h || h - u * 24.0 > 1.0)
                h = std::ceil (u * 24.0);

            // An absurd tempo cannot flood the block or outgrow the reserved buffer.
            while (h / 24.0 < tickEnd && clockRoom > 0)
            {
                --clockRoom;
                const double at = (h / 24.0 - u) / d;
                const int offset = at > 0.0 ? juce::jmin (e - 1, (int) at) : 0;
                midiOutBuffer.addEvent (juce::MidiMessage::midiClock(), o + offset);
                lastClockTick = h;
                h += 1.0;
            }
        }

        clockWasPlaying = t;
    }

    //==============================================================================
    void DawEngine::guardIdle (float* const* outputs, int numOutputs, int n, double now) noexcept
    {
        bool sounding = playing.load() || heldNotes > 0 || countInLeft > 0;
        if (! sounding)
        {
            const juce::SpinLock::ScopedTryLockType previewTry (previewLock);
            sounding = ! previewTry.isLocked() || preview != nullptr;
        }

        const bool decksPlaying = dj.active.load() && (dj.decks[0].playing.load() || dj.decks[1].playing.load());

        if (decksPlaying || sounding)
        {
            lastActivityMs.store (now, std::memory_order_relaxed);
            idleDone = false;
            return;
        }

        if (! idleStop.load (std::memory_order_relaxed) || now - lastActivityMs.load (std::memory_order_relaxed) <= idleAfterMs)
        {
            idleDone = false;
            return;
        }

        if (! idleDone)
        {
            idleDone = true;

            int loudest = -1;
            float loudestLevel = idleLevelFloor;
            for (size_t i = 0; i < tracks.size(); ++i)
            {
                const auto& track = *tracks[i];
                const float level = juce::jmax (track.meterL.load (std::memory_order_relaxed),
                                                track.meterR.load (std::memory_order_relaxed));
                if (level > loudestLevel)
                {
                    loudest = (int) i;
                    loudestLevel = level;
                }
            }

            if (loudest >= 0)
            {
                idleLoudestLevel.store (loudestLevel);
                idleLoudestTrack.store (loudest);
            }

            raiseResetRequests();
            for (auto& track : tracks)
                if (track->plugin != nullptr)
                    track->sounding[0] = track->sounding[1] = ~uint64_t { 0 };
        }

        clearOutputs (outputs, numOutputs, n);
        masterPeakL.store (0.0f);
        masterPeakR.store (0.0f);
    }

    void DawEngine::raiseResetRequests() noexcept
    {
        for (const auto& track : tracks)
            if (track->instrument != nullptr)
                track->instrument->resetRequest.store (true);
    }
}
