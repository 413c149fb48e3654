/*
 * Mixes one chunk of every track into a stereo pair. Tracks are first prepared one by one (buffer
 * cleared, MIDI gathered); then source, inserts and strip fill each track's work buffer, on pool
 * workers where possible. The buffers are summed in track order with gain, pan, ducking and sends,
 * the reverb and delay returns and any live extras join, and the master bus comes last. Notes and
 * clips take their position from the playhead atomics, so these must be set before the chunk.
 * Delay lines, envelopes and meters carry over from one chunk to the next.
 */
#include "engine/DawEngine.h"
#include "engine/render/LoopRemainder.h"

// The mixing core: everything here runs on the audio thread, or on an offline render's thread
// that holds the engine lock. Nothing allocates except a track's work buffer growing for a chunk
// longer than any before, and every lock is only tried.

namespace zdaw
{
    namespace
    {
        constexpr float sqrt2 = 1.41421356f;
        constexpr int maxDuckTriggers = 64;
        // Delay times in beats, picked by dlyNote. The clamp to 0..4 in renderTempoDelay must
        // change along with the number of entries.
        constexpr double delayNoteBeats[] = { 0.5, 0.75, 1.0, 1.0 / 3.0, 0.25 };

        // A meter jumps up to a new peak at once and otherwise loses a tenth per chunk: 0.5
        // followed by a peak of 0.2 shows 0.45. The fall is per call, so shorter chunks make it
        // faster.
        float decayed (const std::atomic<float>& meter, float peak) noexcept
        {
            return juce::jmax (meter.load (std::memory_order_relaxed) * 0.9f, peak);
        }

        void zeroNonFinite (float* data, int n) noexcept
        {
            for (int k = 0; k < n; ++k)
                if (! std::isfinite (data[k]))
                    data[k] = 0.0f;
        }

        // A setting as the mix uses it: one that is not a number (a broken project or controller
        // value) plays as its default, so it can never put a non-number into a filter state.
        float finiteOr (float value, float fallback) noexcept
        {
            return std::isfinite (value) ? value : fallback;
        }

    }

    // Overwrites left and right with n samples. With live false, the decks, the preview, the live
    // MIDI input and the external MIDI output are all left out.
    void DawEngine::renderChunk (float* left, float* right, int n, bool live, juce::MidiBuffer& midi)
    {
        const double rate = sampleRate.load();
        // Must be stored before prepareTrack runs, because the note scheduler and the recorder
        // turn beats into samples with it. At 120 BPM and 48000 Hz one sample is 1/24000 of a
        // beat.
        beatsPerSample = bpm.load() / 60.0 / rate;

        juce::FloatVectorOperations::clear (left, n);
        juce::FloatVectorOperations::clear (right, n);
        // Comes before the clears, which write n samples into these buffers. duckGain needs no
        // clear: renderDucking writes all n entries before the mix reads any.
        ensureFxBuffers (n);
        for (auto* buffer : { &sendABufL, &sendABufR, &sendBBufL, &sendBBufR })
            juce::FloatVectorOperations::clear (buffer->data(), n);

        const int numTracks = (int) tracks.size();
        bool anySolo = false, anyDuck = false, anyAudio = false;
        for (const auto& t : tracks)
        {
            anySolo = anySolo || t->solo.load();
            anyDuck = anyDuck || t->duck.load();
            anyAudio = anyAudio || t->kind == Track::audioKind;
        }
        const int liveInput = liveTrack.load();

        const int key = keyTrack();
        // Ducking needs both a valid key track and at least one track that asks for it; otherwise
        // the render order is plain track order.
        const bool ducking = key >= 0 && key < numTracks && anyDuck;

        // Render order: the ducking key first, then the others in track order. Item j of the
        // render is track trackOf (j); track i is item itemOf (i).
        const auto trackOf = [ducking, key] (int item) { return ! ducking ? item : (item == 0 ? key : (item <= key ? item - 1 : item)); };
        // The inverse of trackOf, used to wait for a given track. With key 2 and four tracks,
        // items 0 to 3 are tracks 2, 0, 1, 3, so track 0 is item 1 and track 3 stays item 3.
        const auto itemOf = [ducking, key] (int track) { return ! ducking ? track : (track == key ? 0 : (track < key ? track + 1 : track)); };

        // What touches shared state (MIDI out, the recording queue, work buffer sizes) runs here,
        // in render order; the sound sources, inserts and strips then run side by side.
        for (int item = 0; item < numTracks; ++item)
            prepareTrack (trackOf (item), n, live, midi, liveInput);

        // Audio clips read the tempo map: it is held for the whole render, so that every track
        // of the chunk sees it (or, while it is being rebuilt, every track the current tempo).
        const bool useMap = anyAudio && tempoCount.load (std::memory_order_relaxed) > 0 && tempoLock.tryEnter();

        // Carries the chunk's settings to the pool through a plain function pointer and a context
        // pointer. It lives on this stack frame, so it must outlast the workers' use of it.
        struct SourceJob
        {
            DawEngine& engine;
            int n;
            bool useMap;
            bool ducking;
            int key;

            static void render (void* context, int item, int thread) noexcept
            {
                auto& job = *static_cast<SourceJob*> (context);
                auto& e = job.engine;
                // The same mapping as trackOf above; the two must change together, or the mix
                // would wait for one track and read another.
                const int index = ! job.ducking ? item : (item == 0 ? job.key : (item <= job.key ? item - 1 : item));
                // Every thread has its own MIDI scratch buffer, so tracks rendered side by side
                // never share one. Thread 0 uses the engine's own, and so does the loop that runs
                // without a pool.
                auto& scratch = thread == 0 ? e.pluginMidiScratch : e.workerMidiScratch[(size_t) thread];
                auto& track = *e.tracks[(size_t) index];
                e.renderSource (track, job.n, scratch, job.useMap);
                e.processTrackFx (track, job.n, scratch);
            }
        } job { *this, n, useMap, ducking, key };

        auto* pool = renderPool.get();
        // One track gains nothing from workers, and more than maxItems do not fit the pool; in
        // both cases the tracks are rendered here in the same item order.
        const bool pooled = pool != nullptr && pool->workers() > 0 && numTracks >= 2 && numTracks <= RenderPool::maxItems;
        if (pooled)
            pool->start (&SourceJob::render, &job, numTracks);
        else
            for (int item = 0; item < numTracks; ++item)
                SourceJob::render (&job, item, 0);

        if (ducking)
        {
            if (pooled)
                pool->waitFor (0);
            // Reads the key's work buffer and MIDI, so item 0 has to be finished first. This
            // happens before any fader is applied: a muted key track still ducks the others.
            renderDucking (*tracks[(size_t) key], n);
        }

        // The sums run in track order whoever rendered the tracks.
        for (int i = 0; i < numTracks; ++i)
        {
            // The work buffer may only be read once its item is done. The fixed order of the sums
            // matters because float addition rounds differently in another order.
            if (pooled)
                pool->waitFor (itemOf (i));
            auto& track = *tracks[(size_t) i];

            float g = finiteOr (track.vol.load(), 0.0f);
            // Mute wins over solo: a track with both set stays silent.
            if (track.mute.load())
                g = 0.0f;
            else if (anySolo && ! track.solo.load())
                g = 0.0f;

            const float pan = juce::jlimit (-1.0f, 1.0f, std::isfinite (track.pan.load()) ? track.pan.load() : 0.0f);
            // Constant-power pan scaled so that the centre is unity: pan 0 gives 1 on both sides,
            // pan -1 gives about 1.414 left and 0 right. The clamp above keeps both square roots
            // away from negative values.
            const float gL = g * std::sqrt ((1.0f - pan) * 0.5f) * sqrt2;
            const float gR = g * std::sqrt ((1.0f + pan) * 0.5f) * sqrt2;
            const bool ducked = ducking && i != key && track.duck.load();
            const float sendA = finiteOr (track.sendA.load(), 0.0f), sendB = finiteOr (track.sendB.load(), 0.0f);

            const float* w0 = track.work.getReadPointer (0);
            const float* w1 = track.work.getReadPointer (1);
            float peakL = 0.0f, peakR = 0.0f;
            for (int k = 0; k < n; ++k)
            {
                const float d = ducked ? duckGain[(size_t) k] : 1.0f;
                const float l = w0[k] * gL * d;
                const float r = w1[k] * gR * d;
                left[k] += l;
                right[k] += r;
                // Both sends are taken after fader, pan and ducking, so a muted or ducked track
                // also drops out of the reverb and delay input.
                if (sendA > 0.0f)
                {
                    sendABufL[(size_t) k] += l * sendA;
                    sendABufR[(size_t) k] += r * sendA;
                }
                if (sendB > 0.0f)
                {
                    sendBBufL[(size_t) k] += l * sendB;
                    sendBBufR[(size_t) k] += r * sendB;
                }
                peakL = juce::jmax (peakL, std::abs (l));
                peakR = juce::jmax (peakR, std::abs (r));
            }
            track.meterL = decayed (track.meterL, peakL);
            track.meterR = decayed (track.meterR, peakR);
        }
        if (pooled)
            pool->finish();
        // useMap is true only if tryEnter was reached and succeeded, so it also tells whether
        // there is a lock to release. The pool finishes first because its workers read the map
        // under this lock.
        if (useMap)
            tempoLock.exit();

        // The send buses feed filters with memory: a sum that overflowed must not stay in them.
        for (auto* buffer : { &sendABufL, &sendABufR, &sendBBufL, &sendBBufR })
            zeroNonFinite (buffer->data(), n);

        // Send A: reverb.
        sendReverb.setParameters (sendReverbParameters());
        // Works in place. The parameters are fully wet, so afterwards the buffers hold only
        // reverb; the dry sound is already in left and right.
        sendReverb.processStereo (sendABufL.data(), sendABufR.data(), n);
        const float revGain = finiteOr (revReturn.load(), 0.8f);
        float returnPeak = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const float l = sendABufL[(size_t) k] * revGain;
            left[k] += l;
            right[k] += sendABufR[(size_t) k] * revGain;
            returnPeak = juce::jmax (returnPeak, std::abs (l));
        }
        if (! std::isfinite (returnPeak))
        {
            sendReverb.reset();
            returnPeak = 0.0f;
        }
        sendAPeak = decayed (sendAPeak, returnPeak);

        renderTempoDelay (left, right, n);

        if (live)
        {
            // Decks and preview join after the sends, so they get no reverb or delay from here but
            // do pass the master gain and bus. If the deck lock is busy, the decks are silent for
            // this chunk.
            if (dj.active.load())
            {
                const juce::SpinLock::ScopedTryLockType djTry (djLock);
                if (djTry.isLocked())
                    dj.renderDecks (left, right, n, rate);
            }
            renderPreview (left, right, n);
        }

        // One runaway value in a track or a send must not reach (and poison) the master bus.
        zeroNonFinite (left, n);
        zeroNonFinite (right, n);

        // The gain is applied ahead of masterBus, so it changes the level the bus works on as well
        // as the output level.
        const float gain = finiteOr (masterGain.load(), 1.0f);
        float outL = 0.0f, outR = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            float l = left[k] * gain, r = right[k] * gain;
            masterBus.process (l, r);
            left[k] = l;
            right[k] = r;
            outL = juce::jmax (outL, std::abs (l));
            outR = juce::jmax (outR, std::abs (r));
        }
        masterPeakL = decayed (masterPeakL, outL);
        masterPeakR = decayed (masterPeakR, outR);
    }

    // Used for every chunk and also by the offline render when it sets up the reverb, so an export
    // starts from the settings its chunks will use.
    juce::Reverb::Parameters DawEngine::sendReverbParameters() const noexcept
    {
        juce::Reverb::Parameters reverb;
        reverb.roomSize = finiteOr (revSize.load(), 0.7f);
        reverb.damping = finiteOr (revDamp.load(), 0.4f);
        reverb.wetLevel = 1.0f;
        reverb.dryLevel = 0.0f;
        reverb.width = finiteOr (revWidth.load(), 1.0f);
        reverb.freezeMode = 0.0f;
        return reverb;
    }

    // Fills duckGain from an envelope that jumps to 1 at each hit of the key track and then
    // decays. Hits come from notes where there are any, otherwise from jumps in the key's level.
    // The envelope, both followers and the hold counter persist between chunks, so a release runs
    // smoothly across the boundary.
    void DawEngine::renderDucking (Track& key, int n) noexcept
    {
        const double rate = sampleRate.load();
        // Per-sample factor of an exponential release: 180 ms at 48000 Hz is 8640 samples, after
        // which the envelope is down to about 37 percent. The 10 ms floor keeps the divisor above
        // zero.
        const auto r = (float) std::exp (-1.0 / (juce::jmax (finiteOr (scRelease.load(), 180.0f), 10.0f) * 0.001 * rate));
        const auto fast = (float) std::exp (-1.0 / (0.004 * rate));
        const auto slow = (float) std::exp (-1.0 / (0.12 * rate));
        const auto hold = (int32_t) (rate * 0.06);
        const float amount = finiteOr (scAmount.load(), 0.7f);
        const bool kickKey = key.kind == Track::kickKind;

        // A fixed array on the stack keeps this free of allocation; note-ons past the limit in one
        // chunk are ignored.
        int triggers[maxDuckTriggers];
        int numTriggers = 0;
        for (const auto meta : key.midi)
        {
            if (numTriggers >= maxDuckTriggers)
                break;
            const auto m = meta.getMessage();
            // On a kick track every note-on counts; on other tracks only notes 35 and 36 do.
            if (m.isNoteOn() && (kickKey || m.getNoteNumber() == 36 || m.getNoteNumber() == 35))
                triggers[numTriggers++] = meta.samplePosition;
        }

        // Chosen anew for each chunk. A kick track without notes simply goes on releasing, while
        // another track without trigger notes falls back to level detection.
        const bool triggerMode = kickKey || numTriggers > 0;
        const float* w0 = key.work.getReadPointer (0);
        const float* w1 = key.work.getReadPointer (1);
        int next = 0;

        for (int k = 0; k < n; ++k)
        {
            const float x = juce::jmax (std::abs (w0[k]), std::abs (w1[k]));
            // The fast follower takes a peak at once, the slow one closes 0.2 percent of the gap
            // per sample. A jump from silence to 0.5 gives 0.5 against 0.001, well past the 1.6
            // ratio below, while a steady level brings the two together and stops triggering.
            duckFast = x > duckFast ? x : duckFast * fast;
            duckSlow = x > duckSlow ? duckSlow + (x - duckSlow) * 0.002f : duckSlow * slow;
            // Counts down in both modes. A note trigger sets it too, so a following chunk that
            // uses level detection does not fire again on the same hit within 60 ms.
            if (duckHold > 0)
                --duckHold;

            if (triggerMode)
            {
                if (next < numTriggers && k >= triggers[next])
                {
                    // Steps over every trigger up to this sample, so several notes at one position
                    // make a single hit. It relies on the MIDI buffer being ordered by sample
                    // position.
                    while (next < numTriggers && triggers[next] <= k)
                        ++next;
                    duckEnv = 1.0f;
                    duckHold = hold;
                }
                else
                {
                    duckEnv *= r;
                }
            }
            else if (duckHold == 0 && duckFast > 0.05f && duckFast > 1.6f * duckSlow)
            {
                duckEnv = 1.0f;
                duckHold = hold;
            }
            else
            {
                duckEnv *= r;
            }

            // With an amount of 0.7 the gain is 0.3 at the hit and 0.65 once the envelope has
            // fallen to 0.5.
            duckGain[(size_t) k] = 1.0f - amount * duckEnv;
        }
    }

    // Feeds send B into a pair of circular lines and adds their delayed output to the mix. Both
    // lines share one write position and must have the same length.
    void DawEngine::renderTempoDelay (float* left, float* right, int n) noexcept
    {
        const double rate = sampleRate.load();
        const int lineLength = (int) delayL.size();
        // Index 1 is 0.75 beats: at 120 BPM that is 0.375 s, or 18000 samples at 48000 Hz.
        const double beats = delayNoteBeats[juce::jlimit (0, 4, (int) dlyNote.load())];
        const auto s = (int) (beats * 60.0 / juce::jmax (bpm.load(), 20.0) * rate);
        // A delay of 0 would read the slot about to be written, which holds the oldest sample,
        // hence at least 1. The longest note at the 20 BPM floor takes 3 s and fits the line of
        // just over 4 s.
        const int delay = s <= 0 ? 1 : juce::jmin (s, lineLength - 2);
        // Staying below 1 makes each repeat quieter than the last, so the echoes die away.
        const float fb = juce::jlimit (0.0f, 0.95f, finiteOr (dlyFb.load(), 0.4f));
        const float tone = finiteOr (dlyTone.load(), 0.6f);
        // Coefficient of a one-pole low-pass whose cutoff runs from 800 Hz at tone 0 to 15800 Hz
        // at tone 1; the default 0.6 gives 6200 Hz.
        const auto c = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * (tone * tone * 15000.0 + 800.0) / rate);
        const float back = finiteOr (dlyReturn.load(), 0.7f);

        float returnPeak = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            int read = delayWrite - delay;
            if (read < 0)
                read += lineLength;
            const float tapL = delayL[(size_t) read];
            const float tapR = delayR[(size_t) read];
            // The taps are crossed: right feeds the left line and left feeds the right, so repeats
            // bounce between the sides. The filter sits in the feedback path only, which leaves
            // the first echo unfiltered and makes each later one duller.
            delayTone[0] += (tapR - delayTone[0]) * (1.0f - c);
            delayTone[1] += (tapL - delayTone[1]) * (1.0f - c);
            delayL[(size_t) delayWrite] = delayTone[0] * fb + sendBBufL[(size_t) k];
            delayR[(size_t) delayWrite] = delayTone[1] * fb + 0.3f * sendBBufR[(size_t) k];
            if (++delayWrite >= lineLength)
                delayWrite = 0;
            left[k] += tapL * back;
            right[k] += tapR * back;
            returnPeak = juce::jmax (returnPeak, std::abs (tapL * back));
        }

        // An overflow that reached the feedback path would ring on for good: start the lines over.
        if (! std::isfinite (delayTone[0]) || ! std::isfinite (delayTone[1]) || ! std::isfinite (returnPeak))
        {
            // The write position can stay where it is, since every slot now holds silence.
            std::fill (delayL.begin(), delayL.end(), 0.0f);
            std::fill (delayR.begin(), delayR.end(), 0.0f);
            delayTone[0] = delayTone[1] = 0.0f;
            returnPeak = 0.0f;
        }
        sendBPeak = decayed (sendBPeak, returnPeak);
    }

    // Adds the preview sample to the mix from previewPos, which carries over between chunks. A
    // busy lock skips this chunk without moving the position.
    void DawEngine::renderPreview (float* left, float* right, int n) noexcept
    {
        const juce::SpinLock::ScopedTryLockType previewTry (previewLock);
        if (! previewTry.isLocked() || preview == nullptr)
            return;

        const auto& buffer = preview->buffer;
        const int frames = buffer.getNumSamples();
        const float* ch0 = buffer.getReadPointer (0);
        const float* ch1 = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : ch0;
        // Frames to advance per output sample: a 44100 Hz file in a 48000 Hz engine moves on by
        // 0.91875. The loop takes the frame at or below the position without interpolating.
        const double step = preview->rate / sampleRate.load();

        for (int k = 0; k < n && previewPos < frames - 1; ++k)
        {
            const auto i = (int) previewPos;
            left[k] += ch0[i] * 0.8f;
            right[k] += ch1[i] * 0.8f;
            previewPos += step;
        }

        // The sample is only released here when it is not shared; the cache keeps every preview.
        if (previewPos >= frames - 1)
            preview.reset();
    }

    // Renders one track's source alone, leaving the result in its work buffer without inserts,
    // strip, fader or sends. It uses the same scratch buffer as render thread 0, so the two must
    // not overlap.
    void DawEngine::renderTrack (int index, int n, bool live, juce::MidiBuffer& liveMidi, int liveTrackIndex)
    {
        prepareTrack (index, n, live, liveMidi, liveTrackIndex);

        const bool hasMap = tempoCount.load (std::memory_order_relaxed) > 0;
        const juce::SpinLock::ScopedTryLockType mapTry (tempoLock);
        renderSource (*tracks[(size_t) index], n, pluginMidiScratch, hasMap && mapTry.isLocked());
    }

    // Readies a track for renderSource: the work buffer is sized and silenced, and track.midi is
    // rebuilt from live input and arrangement notes. Tracks must pass through here one at a time,
    // because the recording queue and the MIDI output are shared.
    void DawEngine::prepareTrack (int index, int n, bool live, juce::MidiBuffer& liveMidi, int liveTrackIndex)
    {
        auto& track = *tracks[(size_t) index];

        int channels = 2;
        if (track.instrument != nullptr && (track.kind == Track::instrumentKind || track.kind == Track::drumsKind))
            channels = juce::jmax (2, track.instrument->getTotalNumOutputChannels());
        else if (track.plugin != nullptr && track.kind == Track::pluginKind)
            channels = juce::jmax (2, track.plugin->getTotalNumInputChannels(), track.plugin->getTotalNumOutputChannels());

        // Sized for at least a whole device block, so that shorter chunks first do not cause a
        // string of small growths.
        if (track.work.getNumChannels() < channels || track.work.getNumSamples() < n)
            track.work.setSize (channels, juce::jmax (blockSize.load(), n), false, true, true);

        juce::AudioBuffer<float> view (track.work.getArrayOfWritePointers(), channels, n);
        // Silence is required here because renderAudioClips adds to the buffer rather than
        // overwriting it.
        view.clear();

        if (track.kind == Track::videoKind || track.kind == Track::audioKind)
            return;

        track.midi.clear();
        const int ch = (track.kind == Track::instrumentKind || track.kind == Track::pluginKind) ? 1 : 10;

        if (live && index == liveTrackIndex)
        {
            const bool rec = recording.load() && playheadPlaying.load();
            const double bps = beatsPerSample.load(), start = playheadBeat.load();
            for (const auto meta : liveMidi)
            {
                auto m = meta.getMessage();
                // Only notes are moved to the track's channel and recorded; other messages pass to
                // the track unchanged.
                if (m.isNoteOnOrOff())
                {
                    m.setChannel (ch);
                    if (rec)
                    {
                        const auto scope = recFifo.write (1);
                        // A full queue drops the event instead of waiting. Velocity 0 marks a
                        // note-off, and the time is stored in beats: sample 256 at 120 BPM and
                        // 48000 Hz lies about 0.0107 beats after the chunk's start.
                        if (scope.blockSize1 > 0)
                            recEvents[(size_t) scope.startIndex1] = { index, m.getNoteNumber(),
                                                                       m.isNoteOn() ? (int) m.getVelocity() : 0,
                                                                       meta.samplePosition * bps + start };
                    }
                }
                track.midi.addEvent (m, meta.samplePosition);
            }
        }

        // Called while stopped as well, since that call sends the note-offs for whatever still
        // sounds.
        addArrangementNotes (track, track.midi, n, ch);

        if (live && track.extCh.load() > 0)
        {
            const int out = juce::jlimit (1, 16, (int) track.extCh.load());
            for (const auto meta : track.midi)
            {
                auto m = meta.getMessage();
                if (m.isNoteOnOrOff() || m.isController())
                {
                    m.setChannel (out);
                    // Positions in track.midi count from the chunk's start; subBlockOffset shifts
                    // them to their place in the outgoing buffer.
                    midiOutBuffer.addEvent (m, subBlockOffset + meta.samplePosition);
                }
            }
        }
    }

    // Expects prepareTrack to have run for the same track and n. The channel count below is worked
    // out the same way as there, and the view relies on the buffer having that many channels.
    void DawEngine::renderSource (Track& track, int n, juce::MidiBuffer& scratch, bool useTempoMap)
    {
        if (track.kind == Track::videoKind)
            return;

        if (track.kind == Track::audioKind)
        {
            renderAudioClips (track, track.work.getWritePointer (0), track.work.getWritePointer (1), n, useTempoMap);
            return;
        }

        int channels = 2;
        if (track.instrument != nullptr && (track.kind == Track::instrumentKind || track.kind == Track::drumsKind))
            channels = juce::jmax (2, track.instrument->getTotalNumOutputChannels());
        else if (track.plugin != nullptr && track.kind == Track::pluginKind)
            channels = juce::jmax (2, track.plugin->getTotalNumInputChannels(), track.plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> view (track.work.getArrayOfWritePointers(), channels, n);

        if (track.kick != nullptr)
            track.kick->render (track.midi, track.work.getWritePointer (0), track.work.getWritePointer (1), n);
        else if (track.instrument != nullptr)
            track.instrument->processBlock (view, track.midi);
        else if (track.plugin != nullptr)
        {
            PluginHost::processInBlocks (*track.plugin, view, track.midi, scratch);
            // The mix reads channels 0 and 1, so a mono plug-in is copied across to be heard on
            // both sides.
            if (track.plugin->getTotalNumOutputChannels() == 1)
                view.copyFrom (1, 0, view, 0, 0, n);
        }
    }

    void DawEngine::processTrackFx (Track& track, int n)
    {
        processTrackFx (track, n, pluginMidiScratch);
    }

    // Runs the inserts in slot order, each on the previous one's output in the same buffer, then
    // the strip. Inserts receive no notes.
    void DawEngine::processTrackFx (Track& track, int n, juce::MidiBuffer& scratch)
    {
        juce::MidiBuffer none;
        for (auto& insert : track.inserts)
        {
            if (insert == nullptr)
                continue;

            const int needed = juce::jmax (2, insert->getTotalNumInputChannels(), insert->getTotalNumOutputChannels());
            // An insert that needs more channels than the buffer has is passed over and the sound
            // goes on unchanged; the buffer is not resized at this stage.
            if (track.work.getNumChannels() < needed)
                continue;

            juce::AudioBuffer<float> view (track.work.getArrayOfWritePointers(), needed, n);
            // Channels above the first pair may still hold other outputs of the source or of an
            // earlier insert; they are silenced so that the insert does not take them as input.
            for (int c = 2; c < needed; ++c)
                view.clear (c, 0, n);
            PluginHost::processInBlocks (*insert, view, none, scratch);
        }

        if (track.strip.eq.load() || track.strip.comp.load())
            track.strip.process (track.work.getWritePointer (0), track.work.getWritePointer (1), n, sampleRate.load());
        else
            track.strip.grMeter = 0.0f;   // the strip is not run: its compressor reduces nothing

        // A plug-in that produced a non-number must not silence the rest of the mix.
        zeroNonFinite (track.work.getWritePointer (0), n);
        zeroNonFinite (track.work.getWritePointer (1), n);
    }

    // For callers that do not hold tempoLock. The lock is not re-entrant: if it is already held,
    // the try fails and the clips follow the current tempo.
    void DawEngine::renderAudioTrack (Track& track, float* left, float* right, int n)
    {
        const bool hasMap = tempoCount.load (std::memory_order_relaxed) > 0;
        const juce::SpinLock::ScopedTryLockType mapTry (tempoLock);
        renderAudioClips (track, left, right, n, hasMap && mapTry.isLocked());
    }

    // Adds the track's clips to left and right, so overlapping clips sum. Nothing is added while
    // the playhead stands still or while the play list is locked elsewhere.
    void DawEngine::renderAudioClips (Track& track, float* left, float* right, int n, bool useMap)
    {
        if (! playheadPlaying.load())
            return;

        const juce::SpinLock::ScopedTryLockType playTry (track.playLock);
        if (! playTry.isLocked())
            return;

        const double rate = sampleRate.load();
        const double B = juce::jmax (bpm.load(), 20.0);
        const double d = B / 60.0 / rate;
        const double u0 = playheadBeat.load();
        const double u1 = u0 + n * d;
        const double edge = 0.004 * rate; // 4 ms of de-click at both ends

        // A clip that plays its file at its own pace reads it at the time elapsed since the clip's
        // start through the tempo map (useMap: the caller holds tempoLock), so a tempo step or
        // ramp under it moves on without a jump. A busy map (being rebuilt) leaves the current
        // tempo for this chunk.

        for (const auto& clip : track.playClips)
        {
            // Chunk and clip are half-open ranges: a clip that ends exactly at u0 or starts
            // exactly at u1 has no sample here.
            if (clip.sample == nullptr || clip.endBeat <= u0 || clip.startBeat >= u1)
                continue;

            const auto& buffer = clip.sample->buffer;
            const int frames = buffer.getNumSamples();
            if (frames < 2)
                continue;

            const double fr = clip.sample->rate;
            const float* ch0 = buffer.getReadPointer (0);
            const float* ch1 = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : ch0;

            double speed = 1.0;
            // The clip's length in seconds at the current tempo. With srcBpm 100 at 120 BPM the
            // speed is 1.2; a fitted clip of 4 beats at 120 BPM lasts 2 s, so 3 s of material
            // plays at 1.5. Otherwise the speed stays 1.
            const double T = (clip.endBeat - clip.startBeat) * 60.0 / B;
            if (clip.srcBpm > 1.0)
                speed = B / clip.srcBpm;
            else if (clip.fit && T > 0.01)
                speed = (clip.sample->seconds - clip.offset) / T;

            const double offsetFrames = clip.offset * fr;
            // The loop runs from the offset to the last frame, not past it, so that interpolation
            // has a following frame to read.
            const double loopSpan = frames - 1 - offsetFrames;

            // Seconds into the clip at the chunk's start when it started earlier (the chunk runs
            // at one tempo, so sample k is k / rate later); -1 while it starts in this chunk.
            const bool ownPace = clip.srcBpm <= 1.0 && ! (clip.fit && T > 0.01);
            // The tempo map matters once the tempo has changed under the clip: after 4 beats at
            // 120 BPM and 2 at 60, 4 s have passed, while 6 beats at the current 60 BPM would give
            // 6 s and a jump in the file.
            const double elapsedAtStart = ownPace && useMap && clip.startBeat < u0
                                              ? secondsBetweenLocked (clip.startBeat, u0) : -1.0;

            // The chunk's samples inside the clip form one run: beat u0 + k d never falls as k rises.
            const auto beatAt = [u0, d] (int k) { return u0 + k * d; };
            // Finds the first sample from 'from' on whose beat reaches the given one, or n if none
            // does. The division gives a guess, compared as a double so a huge value is never
            // cast; the two loops then correct its rounding against beatAt, the same formula the
            // sample loop uses.
            const auto firstAtOrPast = [&beatAt, u0, d, n] (double beat, int from)
            {
                const double guess = std::ceil ((beat - u0) / d);
                int k = guess > (double) from ? (guess < (double) n ? (int) guess : n) : from;
                while (k > from && beatAt (k - 1) >= beat)
                    --k;
                while (k < n && beatAt (k) < beat)
                    ++k;
                return k;
            };
            const int kFirst = firstAtOrPast (clip.startBeat, 0);
            // Searching from kFirst keeps the end from falling before the start, so the run is
            // empty at worst.
            const int kEnd = firstAtOrPast (clip.endBeat, kFirst);

            // The de-click ramps reach only this far into the clip from either end (in beats, with
            // a margin far above any rounding), so elsewhere their divisions are left out.
            const double edgeBeats = edge * d * (1.0 + 1.0e-9);

            for (int k = kFirst; k < kEnd; ++k)
            {
                const double t = u0 + k * d;
                const double a = t - clip.startBeat;
                const double seconds = elapsedAtStart >= 0.0 ? elapsedAtStart + k / rate : a * 60.0 / B * speed;
                double P = (seconds + clip.offset) * fr;
                if (P >= frames - 1)
                {
                    // With 48001 frames and an offset of 8000 the span is 40000: position 50000
                    // lies 42000 past the offset, a remainder of 2000, and reading goes on at
                    // 10000. A clip that does not loop is silent past its file's end.
                    if (clip.loop && loopSpan >= 2.0)
                        P = offsetFrames + loopRemainder (P - offsetFrames, loopSpan);
                    else
                        continue;
                }
                if (! (P >= 0.0)) // before the file start (a negative offset) or not a number
                    continue;

                double gain = clip.gain;
                const double rest = clip.endBeat - t;
                if (a < edgeBeats)
                {
                    const double played = a / d;
                    // The exact test in samples; the one in beats outside only spares the
                    // division. At 48000 Hz the ramp is 192 samples long, so 48 samples in the
                    // gain is a quarter.
                    if (played < edge)
                        gain *= played / edge;
                }
                if (rest < edgeBeats)
                {
                    const double left4 = rest / d;
                    if (left4 < edge)
                        gain *= left4 / edge;
                }
                // Fade lengths are in beats and follow a quarter sine, about 0.707 halfway. Equal
                // fades laid over each other therefore keep constant power, and they multiply with
                // the de-click ramps.
                if (clip.fadeIn > 0.0 && a < clip.fadeIn)
                    gain *= std::sin (a * juce::MathConstants<double>::halfPi / clip.fadeIn);
                if (clip.fadeOut > 0.0 && rest < clip.fadeOut)
                    gain *= std::sin (rest * juce::MathConstants<double>::halfPi / clip.fadeOut);

                // Linear interpolation: position 100.25 takes three quarters of frame 100 and one
                // quarter of frame 101. The minimum keeps the second index inside the file.
                const auto i0 = (int) P;
                const int i1 = juce::jmin (i0 + 1, frames - 1);
                const double frac = P - i0;
                left[k] += (float) ((ch0[i0] + (ch0[i1] - ch0[i0]) * frac) * gain);
                right[k] += (float) ((ch1[i0] + (ch1[i1] - ch1[i0]) * frac) * gain);
            }
        }
    }
}
