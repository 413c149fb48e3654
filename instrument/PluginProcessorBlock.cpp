// The instrument's block processing: everything here runs on the audio thread (or an offline
// render's worker) and allocates nothing in steady state, takes no lock but try-locks and does no I/O.

#include "instrument/PluginProcessor.h"

namespace
{
    // General MIDI drum notes of channel 10 to drum voices; -1 for notes the drum machine ignores.
    constexpr std::array<int8_t, 128> makeDrumMap()
    {
        std::array<int8_t, 128> map {};
        for (auto& v : map)
            v = -1;
        const struct { int note; int8_t voice; } rows[] {
            { 35, 0 }, { 36, 0 },
            { 38, 1 }, { 40, 1 },
            { 39, 2 },
            { 42, 3 }, { 44, 3 },
            { 46, 4 },
            { 41, 5 }, { 43, 5 }, { 45, 5 },
            { 47, 6 }, { 48, 6 }, { 50, 6 },
            { 37, 7 }, { 54, 7 }, { 56, 7 },
        };
        for (const auto& r : rows)
            map[static_cast<size_t> (r.note)] = r.voice;
        return map;
    }

    constexpr auto drumMap = makeDrumMap();

    template <typename Sample>
    void writeToFifo (juce::AbstractFifo& fifo, std::vector<float>& store, int count, Sample&& sampleAt)
    {
        const auto scope = fifo.write (std::min (count, fifo.getFreeSpace()));
        int done = 0;
        for (int i = 0; i < scope.blockSize1; ++i)
            store[static_cast<size_t> (scope.startIndex1 + i)] = sampleAt (done++);
        for (int i = 0; i < scope.blockSize2; ++i)
            store[static_cast<size_t> (scope.startIndex2 + i)] = sampleAt (done++);
    }
}

int ZavoVSTProcessor::drumVoiceForNote (int note) noexcept
{
    return note >= 0 && note < 128 ? drumMap[static_cast<size_t> (note)] : -1;
}

void ZavoVSTProcessor::announceRestoredValues() noexcept
{
    // The value is unchanged, so the tree and the voices see nothing new; only the listeners
    // (the wrapper among them) hear it, as they hear the host's own automation in this thread.
    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getValue());
}

void ZavoVSTProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const juce::AudioProcessLoadMeasurer::ScopedTimer timer (loadMeasurer, n);

    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;

    if (restoredValuesPending.exchange (false))
        announceRestoredValues();

    // 1. Keyboard merge.
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    // 2. Reset.
    if (resetRequest.exchange (false))
    {
        allNotesOff();
        engine.reset();
        midi.clear();
    }

    // A recording that has just started records from a cleared recording chain.
    if (recorder.takeStartRequest())
        recChain.prepare (rate);

    // 3. MIDI time.
    const int events = midi.getNumEvents();
    if (events > 0)
        lastMidiMs = juce::Time::getMillisecondCounterHiRes();

    // 4. Transport. The internal clock runs between 20 and 300 BPM, whatever tempo a state stored.
    double bpm = std::clamp (static_cast<double> (clockBpm.load()), 20.0, 300.0);
    if (std::isnan (bpm))
        bpm = 20.0;
    double hostPpq = 0.0;
    bool hostIsPlaying = false;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const double tempo = position->getBpm().orFallback (0.0);
            hostPpq = position->getPpqPosition().orFallback (0.0);
            hostIsPlaying = position->getIsPlaying();
            if (tempo > 1.0)
                bpm = hostIsPlaying ? tempo : std::max (tempo, 20.0);
        }
    }
    hostPlaying = hostIsPlaying;

    bool isPlaying = false;
    double ppq = 0.0;
    if (hostIsPlaying)
    {
        isPlaying = true;
        ppq = hostPpq;
    }
    else if (clockRunning.load())
    {
        isPlaying = true;
        ppq = clockPpq;
    }
    else
    {
        clockPpq = 0.0;
    }

    const double playFrom = song.playFromBeat.exchange (-1.0);
    if (playFrom >= 0.0 && ! hostIsPlaying)
    {
        clockPpq = playFrom;
        if (isPlaying)
            ppq = playFrom;
    }

    const double beatsPerSample = bpm / 60.0 / rate;

    playing = isPlaying;
    hostBpm = bpm;

    // 9. Buffers.
    if (static_cast<size_t> (n) > renderL.size())
    {
        renderL.resize (static_cast<size_t> (n));
        renderR.resize (static_cast<size_t> (n));
    }

    // 12. Output buses.
    float* outL = nullptr;
    float* outR = nullptr;
    // A caller's buffer with fewer channels than the main bus is played as far as it reaches.
    const auto* mainBus = getBus (false, 0);
    const int mainChannels = std::min (mainBus != nullptr ? mainBus->getNumberOfChannels() : 0, buffer.getNumChannels());
    if (mainChannels >= 2)
    {
        outL = buffer.getWritePointer (0);
        outR = buffer.getWritePointer (1);
    }
    else if (mainChannels == 1)
    {
        outL = buffer.getWritePointer (0);
        if (monoScratch.size() < static_cast<size_t> (n))
            monoScratch.resize (static_cast<size_t> (n));
        std::fill_n (monoScratch.begin(), n, 0.0f);
        outR = monoScratch.data();
    }

    float* out2L = nullptr;
    float* out2R = nullptr;
    if (auto* bus2 = getBus (false, 1); bus2 != nullptr && bus2->isEnabled() && bus2->getNumberOfChannels() >= 2)
    {
        const int first = bus2->getChannelIndexInProcessBlockBuffer (0);
        if (first + 1 < buffer.getNumChannels())
        {
            out2L = buffer.getWritePointer (first);
            out2R = buffer.getWritePointer (first + 1);
        }
    }

    if (outL == nullptr || n <= 0)
    {
        buffer.clear();
        ++silentBlocks; // an empty block never ends a silence
        return;
    }

    // Steps 5 to 13 run once per segment. A song block that starts inside this block splits it
    // there, so that no step of the next block plays under the previous block's sources.
    Segment segment { outL, outR, out2L, out2R, 0, n, ppq, beatsPerSample, bpm, isPlaying, hostIsPlaying, true };
    // The split is the first sample whose beat, as the step clocks compute it (ppq + i x
    // beatsPerSample), lies at or past the next block's start: a bar line exactly on a sample
    // (the usual case with a host counting samples) starts the new block on that sample.
    int split = n;
    if (isPlaying && beatsPerSample > 0.0)
    {
        const double next = zavo::SongPlayer::nextBlockStart (song, ppq);
        if (next > ppq)
        {
            const double estimate = std::ceil ((next - ppq) / beatsPerSample);
            split = estimate < static_cast<double> (n) ? std::max (0, static_cast<int> (estimate)) : n;
            while (split > 0 && ppq + (split - 1) * beatsPerSample >= next)
                --split;
            while (split < n && ppq + split * beatsPerSample < next)
                ++split;
        }
    }

    drumHitsInBlock = 0;
    if (split > 0 && split < n)
    {
        segment.end = split;
        segment.takesTail = false;
        renderSegment (midi, segment);
        segment.start = split;
        segment.end = n;
        segment.ppq = ppq + split * beatsPerSample;
        segment.takesTail = true;
    }
    renderSegment (midi, segment);
    seqStep.store (engine.displayStep.load(), std::memory_order_relaxed);

    // 14. Meters.
    engine.masterBus.publishDisplay();

    // 15. Recorder.
    recorder.write (renderL.data(), renderR.data(), n);

    // 16. Silence and the sound log.
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max ({ peak, std::abs (outL[i]), std::abs (outR[i]) });

    if (peak < 0.003f)
    {
        ++silentBlocks;
    }
    else
    {
        if (static_cast<double> (silentBlocks) * n / rate > 2.0 && ! soundLogPending.load())
        {
            soundSnapshot.peak = peak;
            soundSnapshot.ppq = ppq;
            soundSnapshot.bpm = bpm;
            soundSnapshot.hostPlaying = hostIsPlaying;
            soundSnapshot.clockRunning = clockRunning.load();
            soundSnapshot.playMode = engineParams.playMode;
            soundSnapshot.midiEvents = events;
            soundSnapshot.seqStep = engine.displayStep.load();
            soundSnapshot.drumStep = drumStep.load();
            soundSnapshot.roll = rollVoice.load();
            soundSnapshot.drumHits = drumHitsInBlock;
            soundSnapshot.msSinceMidi = lastMidiMs > 0.0 ? juce::Time::getMillisecondCounterHiRes() - lastMidiMs : -1.0;
            using Fx = zavo::SoundLogLine::LiveFx;
            const auto fxMask = (fxStutter.load() ? Fx::stutter : 0u) | (fxTape.load() ? Fx::tape : 0u)
                              | (fxGate.load() ? Fx::gate : 0u) | (fxRiser.load() ? Fx::riser : 0u)
                              | (fxFill.load() ? Fx::fill : 0u);
            soundLogFx = zavo::SoundLogLine::liveFxText (fxMask); // a shared text: no allocation here
            soundLogPending = true;
        }
        silentBlocks = 0;
    }

    // 17. Internal clock.
    if (clockRunning.load() && ! hostIsPlaying)
        clockPpq += n * beatsPerSample;

    // 18. Beat clock.
    beatClock = (isPlaying ? ppq : beatClock.load()) + n * beatsPerSample;

    // 19. Mono scope.
    writeToFifo (scopeFifo, scopeBuffer, n, [&] (int i) { return (outL[i] + outR[i]) * 0.5f; });

    // 20. Reference or loudness average.
    if (refOn.load())
    {
        playReference (outL, outR, n, rate);
    }
    else
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (static_cast<double> (outL[i]) * outL[i] + static_cast<double> (outR[i]) * outR[i]) * 0.5;
        const double ms = sum / std::max (n, 1);
        if (ms > 1.0e-8)
        {
            const double a = std::exp (n / (rate * -3.0));
            programMeanSquare = static_cast<float> (a * programMeanSquare.load() + (1.0 - a) * ms);
        }
    }

    // 21. Stereo scope.
    {
        const auto scope = stereoScopeFifo.write (std::min (n, stereoScopeFifo.getFreeSpace()));
        int frame = 0;
        auto put = [&] (int start, int size)
        {
            for (int i = 0; i < size; ++i, ++frame)
            {
                stereoScopeBuffer[static_cast<size_t> (2 * (start + i))] = outL[frame];
                stereoScopeBuffer[static_cast<size_t> (2 * (start + i) + 1)] = outR[frame];
            }
        };
        put (scope.startIndex1, scope.blockSize1);
        put (scope.startIndex2, scope.blockSize2);
    }

    // 22. Mono fold-down.
    if (mainChannels == 1)
        for (int i = 0; i < n; ++i)
            outL[i] = (outL[i] + outR[i]) * 0.5f;
}

void ZavoVSTProcessor::renderSegment (juce::MidiBuffer& midi, const Segment& seg) noexcept
{
    // 5. Snapshots.
    zavo::SongPlayer::Context context;
    context.positionBeats = seg.ppq;
    context.playing = seg.isPlaying;
    context.hostPlaying = seg.hostPlaying;
    context.seqSlot = songSeqSlot.load();
    context.drumSlot = songDrumSlot.load();
    context.livePattern = &slots.livePattern;
    context.recorder = &songRecorder;
    if (songPlayer.applySong (song, context))
        clockRunning = false;
    updateEngineParams();
    updateRackParams();

    // 6. Song overrides of the synth.
    switch (songPlayer.synthSource)
    {
        case zavo::SongPlayer::synthFromLiveSteps:
            engineParams.playMode = zavo::Engine::sequencerMode;
            break;
        case zavo::SongPlayer::synthFromSongSteps:
            for (size_t s = 0; s < engineParams.steps.size(); ++s)
            {
                const auto& step = songPlayer.steps.steps[s];
                engineParams.steps[s].note = step.note;
                engineParams.steps[s].gate = step.gate;
                engineParams.steps[s].accent = step.acc;
                engineParams.steps[s].slide = step.slide;
            }
            engineParams.seqLen = songPlayer.steps.length;
            engineParams.playMode = zavo::Engine::sequencerMode;
            break;
        case zavo::SongPlayer::synthNone:
            if (engineParams.playMode == zavo::Engine::sequencerMode)
                for (auto& step : engineParams.steps)
                    step.gate = false;
            break;
        default:
            break;
    }

    // 7. Engine and master parameters.
    applyEngineParams();

    // 8. Transport state. A change from a sequenced play mode back to Keys (a pattern clip
    // ending, the song moving on) releases the voice as the stop edge does, so no note hangs.
    if (seg.bpm > 1.0)
        engine.bpm = seg.bpm;

    if (seg.isPlaying && ! engine.playing)
        engine.transportStarted();
    else if (engine.playing && ! seg.isPlaying)
        engine.transportStopped();

    const int playMode = engine.params.playMode;
    if (playMode == zavo::Engine::keysMode && previousPlayMode != zavo::Engine::keysMode)
    {
        engine.releaseVoice();
        engine.lastStep = -1;
    }
    previousPlayMode = playMode;

    engine.playing = seg.isPlaying;
    engine.setSequencerBeat (seg.ppq);

    pendingDrums.clear();

    // 10. MIDI events of this segment, in buffer order; the last segment also takes events placed
    // at or past the block's end.
    const int n = seg.end;
    int rendered = seg.start;
    for (const auto metadata : midi)
    {
        const int position = std::max (0, metadata.samplePosition);
        if (position < seg.start || (position >= seg.end && ! seg.takesTail))
            continue;

        const auto& m = metadata.getMessage();
        const int at = std::min (position, n);

        if (m.isController())
        {
            const auto& params = getParameters();
            const int index = zavo::MidiLearn::bindController (learnMap, learnTarget, learnChanged,
                                                               m.getControllerNumber(), params.size());
            if (index >= 0)
                params[index]->setValueNotifyingHost (static_cast<float> (m.getControllerValue()) / 127.0f);
        }

        if (m.getChannel() == 10)
        {
            if (m.isNoteOn() && m.getVelocity() > 0)
            {
                const int voice = drumVoiceForNote (m.getNoteNumber());
                if (voice >= 0 && drumHitsInBlock < maxDrumHitsPerBlock)
                {
                    pendingDrums.push_back ({ at, voice, m.getFloatVelocity() });
                    ++drumHitsInBlock;
                }
            }
            continue;
        }

        if (at > rendered)
        {
            renderSynth (rendered, at - rendered);
            rendered = at;
        }
        handleSynthMessage (m);
    }

    // 11. Synth tail.
    if (rendered < n)
        renderSynth (rendered, n - rendered);

    // 13. Rack.
    renderRack (renderL.data(), renderR.data(), seg.outL, seg.outR, seg.out2L, seg.out2R, seg.start,
                seg.end - seg.start, seg.ppq, seg.beatsPerSample, seg.isPlaying, seg.bpm);
}

void ZavoVSTProcessor::playReference (float* left, float* right, int n, double rate) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (refLock);
    if (! lock.isLocked())
        return;

    const int length = refBuffer.getNumSamples();
    if (length < 2 || refBuffer.getNumChannels() < 1)
        return;

    const float* refL = refBuffer.getReadPointer (0);
    const float* refR = refBuffer.getReadPointer (refBuffer.getNumChannels() > 1 ? 1 : 0);
    const float gain = refGain.load();
    const double step = refSampleRate / rate;

    for (int i = 0; i < n; ++i)
    {
        const int k = juce::jlimit (0, length - 1, static_cast<int> (refPos));
        const int next = (k + 1) % length;
        const float f = static_cast<float> (refPos - k);
        left[i] = (refL[k] + (refL[next] - refL[k]) * f) * gain;
        right[i] = (refR[k] + (refR[next] - refR[k]) * f) * gain;
        refPos += step;
        if (refPos >= length)
            refPos -= length;
    }
}

void ZavoVSTProcessor::updateEngineParams() noexcept
{
    zavo::updateEngineParams (engineParams, engineParamSource, transpose.load(), liveFilter.load());
}

void ZavoVSTProcessor::applyEngineParams() noexcept
{
    engine.params = engineParams;
    auto master = engineParams.masterParams;
    master.outGain = engineParams.masterGain;
    engine.masterBus.setParams (master);
}

void ZavoVSTProcessor::allNotesOff() noexcept
{
    engine.heldCount = 0;
    engine.freeRun = false;
    engine.releaseVoice();
}

void ZavoVSTProcessor::renderSynth (int start, int count) noexcept
{
    engine.process (renderL.data() + start, renderR.data() + start, count);
}

void ZavoVSTProcessor::handleSynthMessage (const juce::MidiMessage& m) noexcept
{
    if (m.isNoteOn() && m.getVelocity() > 0)
        engine.noteOn (m.getNoteNumber(), m.getFloatVelocity());
    else if (m.isNoteOff() || m.isNoteOn())
        engine.noteOff (m.getNoteNumber());
    else if (m.isAllNotesOff() || m.isAllSoundOff())
        allNotesOff();
    else if (m.isPitchWheel())
        engine.pitchBend = static_cast<float> (m.getPitchWheelValue() - 8192) / 8192.0f;
    else if (m.isControllerOfType (1))
        engine.modWheel = static_cast<float> (m.getControllerValue()) / 127.0f;
    else if (m.isChannelPressure())
        engine.pressure = static_cast<float> (m.getChannelPressureValue()) / 127.0f;
}
