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
