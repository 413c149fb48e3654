#pragma once

#include "tests/engine/EngineFixture.h"
#include "tests/support/StubAudioDevice.h"

#include <atomic>
#include <thread>
#include <vector>

namespace ztest
{
    // An engine started on a fake 48 kHz device, with a test clock and stereo output buffers that
    // the tests run the audio callback on directly.
    class CallbackTest : public EngineTest
    {
    protected:
        static constexpr double rate = 48000.0;
        static constexpr int maxBlock = 1024;

        CallbackTest()
        {
            engine.nowMs = [this] { return clockMs.load(); };
            engine.idleStop = false;
            engine.loop = false;
            start (512);
        }

        void start (int block)
        {
            StubAudioDevice device ("Fake", "Test", rate, block);
            engine.audioDeviceAboutToStart (&device);
        }

        // One device block of n samples (at most maxBlock); the clock does not move.
        void runBlock (int n)
        {
            left.assign ((size_t) n, 0.5f);
            right.assign ((size_t) n, 0.5f);
            float* outs[] = { left.data(), right.data() };
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, n, {});
        }

        // Runs `blocks` blocks of n samples, appending both outputs and the MIDI output (at
        // absolute sample positions) to the recordings.
        void record (int blocks, int n)
        {
            for (int b = 0; b < blocks; ++b)
            {
                runBlock (n);
                tapeL.insert (tapeL.end(), left.begin(), left.end());
                tapeR.insert (tapeR.end(), right.begin(), right.end());
                for (const auto meta : engine.midiOutBuffer)
                    sent.push_back ({ meta.getMessage(), recorded + meta.samplePosition });
                recorded += n;
            }
        }

        // An instrument whose reset request stays visible: it sits on an audio track, where the
        // render never plays it (a played instrument takes the request in its next block).
        ZavoVSTProcessor& resetProbe()
        {
            auto& track = appendTrack (2, "PROBE");
            track.instrument = std::make_unique<ZavoVSTProcessor>();
            return *track.instrument;
        }

        // Hands each message to the engine on a second thread, as the MIDI input does.
        void sendMidi (std::vector<juce::MidiMessage> messages, double msBetween = 0.0)
        {
            std::thread midi ([&]
            {
                for (const auto& m : messages)
                {
                    engine.handleIncomingMidiMessage (nullptr, m);
                    clockMs.store (clockMs.load() + msBetween);
                }
            });
            midi.join();
        }

        struct Sent
        {
            juce::MidiMessage message;
            int64_t sample;
        };

        std::vector<int64_t> samplesOf (bool (juce::MidiMessage::*is) () const noexcept) const
        {
            std::vector<int64_t> result;
            for (const auto& s : sent)
                if ((s.message.*is)())
                    result.push_back (s.sample);
            return result;
        }

        std::atomic<double> clockMs { 100000.0 };
        std::vector<float> left, right, tapeL, tapeR;
        std::vector<Sent> sent;
        int64_t recorded = 0;
    };
}
