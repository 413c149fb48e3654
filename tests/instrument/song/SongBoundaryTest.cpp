#include "instrument/PluginProcessor.h"
#include "tests/instrument/HostPlayHead.h"
#include "tests/support/TempHome.h"

namespace
{
    // A host transport that plays from a given beat at 120 BPM.
    struct HostAt : ztest::HostPlayHead
    {
        HostAt() { isPlaying = true; }
    };

    // A drum track's song as the workstation writes it: one bar of a pattern with the kick on
    // every step, then one bar without drums.
    class SongBoundary : public ztest::TempHomeTest
    {
    protected:
        float peakOfBlockAt (double ppq)
        {
            ZavoVSTProcessor proc;
            proc.enableAllBuses();
            head.ppq = ppq;
            proc.setPlayHead (&head);
            proc.setRateAndBufferSizeDetails (48000.0, 256);
            proc.prepareToPlay (48000.0, 256);

            std::array<zavo::SynthSlot, zavo::Song::numSlots> synth {};
            std::array<zavo::DrumPattern, zavo::Song::numSlots> drums {};
            for (int step = 0; step < zavo::DrumPattern::numSteps; ++step)
                drums[0].set (0, step, true);
            proc.song.replaceBlocks ({ { 1, -1, 0 }, { 1, -1, -1 } }, synth, drums);
            proc.song.loop = false;
            proc.song.on = true;

            juce::AudioBuffer<float> buffer (proc.getTotalNumOutputChannels(), 256);
            juce::MidiBuffer midi;
            buffer.clear();
            proc.processBlock (buffer, midi);
            return juce::jmax (buffer.getMagnitude (0, 0, 256), buffer.getMagnitude (1, 0, 256));
        }

        HostAt head;
    };
}

TEST_F (SongBoundary, APositionJustShortOfABarLinePlaysTheNewBlock)
{
    // Inside the pattern bar the kick plays.
    EXPECT_GT (peakOfBlockAt (3.745), 0.01f);

    // A host position summed from block lengths can land a rounding error before the bar line;
    // the step on the line belongs to the empty bar and must not play under the pattern.
    EXPECT_LT (peakOfBlockAt (4.0 - 1.0e-12), 1.0e-4f);
    EXPECT_LT (peakOfBlockAt (4.0), 1.0e-4f);
}

namespace
{
    // A host whose position is the time of its sample count: seconds = samples / rate, then beats
    // at its tempo, as hosts count it.
    struct SampleClockHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            const double seconds = (double) samples / rate;
            info.setTimeInSamples (samples);
            info.setTimeInSeconds (seconds);
            info.setPpqPosition (seconds * bpm / 60.0);
            info.setIsPlaying (true);
            return info;
        }

        double rate = 48000.0;
        double bpm = 120.0;
        int64_t samples = 0;
    };
}

// A looping song of two one-bar blocks: the first has the kick and synth note 0 on step 0, the
// second the closed hat and synth note 12 on step 0; every other step is silent. Whatever the
// rate, tempo and block size, the step on each bar line is the new block's: its hat or kick and
// its note play there, and nothing of the old block's patterns.
TEST_F (SongBoundary, TheStepOnABarLinePlaysTheNewBlockAtEveryRateTempoAndBlockSize)
{
    constexpr int kick = 0, hat = 3;
    constexpr int root = 36;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    for (const double bpm : { 120.0, 125.0, 140.0, 90.0 })
    for (const int block : { 512, 480, 64 })
    {
        const juce::String name = juce::String (rate) + " Hz, " + juce::String (bpm) + " BPM, " + juce::String (block);
        SCOPED_TRACE (name);

        ZavoVSTProcessor proc;
        proc.enableAllBuses();
        SampleClockHead host;
        host.rate = rate;
        host.bpm = bpm;
        proc.setPlayHead (&host);
        proc.setRateAndBufferSizeDetails (rate, block);
        proc.prepareToPlay (rate, block);

        std::array<zavo::SynthSlot, zavo::Song::numSlots> synth {};
        std::array<zavo::DrumPattern, zavo::Song::numSlots> drums {};
        for (const int slot : { 1, 2 })
        {
            synth[(size_t) slot].valid = true;
            for (auto& step : synth[(size_t) slot].steps)
                step.gate = false;
            synth[(size_t) slot].steps[0] = { slot == 1 ? 0 : 12, true, false, false };
        }
        drums[1].set (kick, 0, true);
        drums[2].set (hat, 0, true);
        proc.songSeqSlot = 7;
        proc.songDrumSlot = 7;
        proc.song.replaceBlocks ({ { 1, 1, 1 }, { 1, 2, 2 } }, synth, drums);
        proc.song.loop = true;
        proc.song.on = true;

        juce::AudioBuffer<float> buffer (proc.getTotalNumOutputChannels(), block);
        juce::MidiBuffer midi;
        auto run = [&] (int64_t blockIndex)
        {
            host.samples = blockIndex * block;
            buffer.clear();
            proc.processBlock (buffer, midi);
        };

        struct Line { double beat; int plays; int old; int note; };
        for (const Line line : { Line { 4.0, hat, kick, root + 12 }, Line { 8.0, kick, hat, root } })
        {
            SCOPED_TRACE (line.beat);
            const double lineSample = line.beat * 60.0 / bpm * rate;
            const auto lineBlock = (int64_t) std::floor (lineSample / block);
            for (int64_t b = juce::jmax ((int64_t) 0, lineBlock - 2); b < lineBlock; ++b)
                run (b);

            for (auto& f : proc.drums.flash)
                f = 0.0f;
            run (lineBlock);
            EXPECT_EQ (proc.drums.flash[line.plays].load(), 1.0f);
            EXPECT_EQ (proc.drums.flash[line.old].load(), 0.0f);
            EXPECT_EQ (proc.engine.currentNote, line.note);
        }
    }
}
