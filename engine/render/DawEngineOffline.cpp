#include "engine/DawEngine.h"

namespace zdaw
{
    void DawEngine::prepareOfflineRender()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        for (int i = 0; i < (int) tracks.size(); ++i)
            syncTrack (i);
        rebuildTempo();
    }

    void DawEngine::renderOffline (double startBeat, double endBeat, double tailBeats, const OfflineConsumer& consume,
                                   const std::function<void (float)>& progress)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        // A job that renders several times (stems, bounces) may hold the engine offline across
        // its renders; the render gives back whatever it found.
        const bool wasOffline = offline.load();
        offline = true;

        const bool wasPlaying = playing.load();
        const double wasPosition = position.load();
        const double wasBpm = bpm.load();
        const double rate = sampleRate.load();
        const int n = juce::jlimit (1, 512, (int) blockSize.load());

        // Whatever leaves the render (its end, or an exception from the consumer) puts the
        // processors back into real-time use and gives the engine back to the audio callback.
        struct Done
        {
            DawEngine& e;
            bool wasPlaying, wasOffline;
            double wasPosition, wasBpm;
            int wasSpin;

            ~Done()
            {
                if (e.renderPool != nullptr)
                    e.renderPool->setSpinWindow (wasSpin);
                for (auto& t : e.tracks)
                {
                    if (t->instrument != nullptr)
                    {
                        t->instrument->setNonRealtime (false);
                        t->instrument->resetRequest = true;
                    }
                    if (t->plugin != nullptr && t->kind == Track::pluginKind)
                    {
                        t->plugin->setNonRealtime (false);
                        t->plugin->reset();
                    }
                    for (auto& insert : t->inserts)
                    {
                        if (insert != nullptr)
                        {
                            insert->setNonRealtime (false);
                            insert->reset();
                        }
                    }
                }
                e.position = wasPosition;
                e.playing = wasPlaying;
                e.bpm = wasBpm;
                e.offline = wasOffline;
            }
        } done { *this, wasPlaying, wasOffline, wasPosition, wasBpm,
                 renderPool != nullptr ? renderPool->spinWindow() : 0 };

        // The chunks follow each other at once: the workers stay awake between them rather than
        // being woken for each one.
        if (renderPool != nullptr)
            renderPool->setSpinWindow (offlineSpinMicros);

        const int deviceBlock = juce::jmax (1, (int) blockSize.load());
        for (auto& t : tracks)
        {
            if (auto* inst = t->instrument.get())
            {
                inst->setNonRealtime (true);
                inst->enableAllBuses();
                inst->setPlayHead (this);
                inst->setRateAndBufferSizeDetails (rate, deviceBlock);
                inst->prepareToPlay (rate, deviceBlock);
                inst->resetRequest = true;
            }
            if (t->plugin != nullptr && t->kind == Track::pluginKind)
            {
                t->plugin->setNonRealtime (true);
                t->plugin->reset();
            }
            if (t->kick != nullptr)
            {
                t->kick->prepare (rate);
                t->kick->phase = 0.0;
            }
            // Inserts and the strip start from silence too: an effect's tail from the live play or
            // an earlier render must not reach this one.
            for (auto& insert : t->inserts)
            {
                if (insert != nullptr)
                {
                    insert->setNonRealtime (true);
                    insert->reset();
                }
            }
            t->strip.reset();
            t->sounding[0] = t->sounding[1] = 0;
            t->lastEnd = -1.0;
        }

        // Every render starts from the same silent state, so two exports of one project match.
        ensureFxBuffers (n);
        masterBus.reset();
        sendReverb.setParameters (sendReverbParameters());
        sendReverb.setSampleRate (rate); // also settles the reverb's parameter smoothing
        sendReverb.reset();
        std::fill (delayL.begin(), delayL.end(), 0.0f);
        std::fill (delayR.begin(), delayR.end(), 0.0f);
        delayWrite = 0;
        delayTone[0] = delayTone[1] = 0.0f;
        duckEnv = duckFast = duckSlow = 0.0f;
        duckHold = 0;

        std::vector<float> left ((size_t) n), right ((size_t) n);
        juce::MidiBuffer none;
        const double stop = endBeat + juce::jmax (0.0, tailBeats);
        const double span = juce::jmax (stop - startBeat, 1.0e-9);
        double tempo = bpm.load();
        offlineProgress = 0.0f;

        // Rounding in the accumulated beat must not add a block at the end.
        for (double beat = startBeat; beat < stop - 1.0e-9;)
        {
            if (tempoCount.load() > 0)
                tempo = tempoAt (beat);
            bpm = tempo;
            playheadBeat = beat;
            playheadPlaying = beat < endBeat;

            // A broken tempo must not stall the job: it moves on at 1 BPM at the least.
            const double stepBpm = std::isfinite (tempo) ? juce::jmax (tempo, 1.0) : 120.0;
            const double beatsPerSampleNow = stepBpm / 60.0 / rate;

            // As live, a tempo step or a ramp's start or end cuts the block there.
            int m = n;
            const double edge = nextTempoEdge (beat);
            if (edge < beat + n * beatsPerSampleNow)
                m = juce::jlimit (1, n, (int) std::ceil ((edge - beat) / beatsPerSampleNow - 1e-9));

            renderChunk (left.data(), right.data(), m, false, none);
            consume (left.data(), right.data(), m);

            beat += beatsPerSampleNow * m;
            const auto done01 = (float) juce::jlimit (0.0, 1.0, (beat - startBeat) / span);
            offlineProgress = done01;
            if (progress)
                progress (done01);
        }
    }
}
