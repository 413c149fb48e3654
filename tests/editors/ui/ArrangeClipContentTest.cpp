#include "tests/editors/ui/ArrangeFixture.h"

namespace
{
    class ArrangeClipContentTest : public ztest::ArrangeTest
    {
    };

    TEST_F (ArrangeClipContentTest, APatternClipShowsSixteenStepsABarRepeatingTheSlotsLength)
    {
        // Slot 1 holds a line of length 3 whose first step is gated (note 12) and the next two
        // rest: over a 2-bar clip the 32 steps light every third one.
        auto& synth = add (0, "SYNTH", 0);
        synth.instrument->slots.seqSlots[1] = "12 . . 5 5 5 5 5 5 5 5 5 5 5 5 5 L3";
        auto c = clip (0, 2);
        c.slot = 1;
        synth.clips = {c};
        view.barWidth = 96.0f;
        const auto image = paintView();
        // Content area x 236 .. 420 (184 px), 5.75 px a step; note 12 sits at y 79 + 41 - 4 - 17.5.
        const float sw = 184.0f / 32.0f;
        const int y = (int) (79.0f + 41.0f - 4.0f - 12.0f / 24.0f * 35.0f + 1.5f);
        for (int k = 0; k < 32; ++k)
        {
            const int x = (int) (236.0f + sw * (float) k + 1.5f);
            EXPECT_EQ (image.getPixelAt (x, y).getBrightness() > 0.6f, k % 3 == 0) << "step " << k;
        }
    }

    TEST_F (ArrangeClipContentTest, ShowSlotSwitchesTheInstrumentAndReportsTheTrack)
    {
        auto& drums = add (1, "DRUMS", 0);
        auto& audio = add (2, "AUDIO", 0);
        engine.liveTrack = 1;
        juce::Array<int> reported;
        view.onSelectTrack = [&reported] (int t) { reported.add (t); };
        view.showSlot (drums, 3);
        EXPECT_EQ (drums.instrument->slots.drumSlot, 3);
        view.showSlot (audio, 5); // no instrument: only the report
        EXPECT_EQ (reported, juce::Array<int> ({1, 1}));

        auto& synth = add (0, "SYNTH", 0);
        view.showSlot (synth, 6);
        EXPECT_EQ (synth.instrument->slots.seqSlot, 6);
        EXPECT_EQ (drums.instrument->slots.drumSlot, 3);
    }
} // namespace
