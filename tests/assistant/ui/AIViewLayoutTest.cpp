#include "assistant/core/AIGenerator.h"
#include "tests/assistant/ui/AIViewFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    using ztest::AIViewTest;
    using R = juce::Rectangle<int>;

    float distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getFloatRed() - b.getFloatRed()) + std::abs (a.getFloatGreen() - b.getFloatGreen())
               + std::abs (a.getFloatBlue() - b.getFloatBlue());
    }
}

// The layout at the two sizes the window is used at, worked out by hand from the rules.
TEST (AIViewLayout, PlacesEveryControlByTheRules)
{
    struct Case
    {
        int w, h;
        R prompt, read, make, again, surprise, smart, key, good, bad, learn, forget, memory;
        R style0, style9, bpm, keyChoice, scale, length0, length4, count0, count6, switch0, shape, star0, star4, summary;
    };
    const Case cases[] = {
        { 1600, 900, { 18, 52, 1394, 70 }, { 1416, 62, 162, 50 }, { 1346, 828, 232, 52 }, { 1196, 832, 142, 44 },
          { 1046, 832, 142, 44 }, { 22, 832, 182, 44 }, { 214, 840, 348, 28 }, { 22, 780, 162, 32 }, { 192, 780, 182, 32 },
          { 382, 780, 162, 32 }, { 1466, 782, 112, 28 }, { 558, 774, 894, 44 }, { 18, 152, 103, 29 }, { 125, 184, 103, 29 },
          { 18, 242, 220, 32 }, { 250, 242, 80, 32 }, { 336, 242, 190, 32 }, { 20, 300, 168, 32 }, { 708, 300, 168, 32 },
          { 20, 360, 118, 46 }, { 752, 360, 118, 46 }, { 20, 412, 168, 34 }, { 18, 476, 860, 28 }, { 902, 152, 680, 46 },
          { 902, 336, 680, 46 }, { 902, 390, 680, 364 } },
        { 1040, 670, { 18, 52, 834, 70 }, { 856, 62, 162, 50 }, { 786, 598, 232, 52 }, { 636, 602, 142, 44 },
          { 486, 602, 142, 44 }, { 22, 602, 182, 44 }, { 214, 610, 262, 28 }, { 22, 550, 162, 32 }, { 192, 550, 182, 32 },
          { 382, 550, 162, 32 }, { 906, 552, 112, 28 }, { 558, 544, 334, 44 }, { 18, 152, 65, 29 }, { 87, 184, 65, 29 },
          { 18, 242, 220, 32 }, { 250, 242, 80, 32 }, { 336, 242, 190, 32 }, { 20, 300, 106, 32 }, { 460, 300, 106, 32 },
          { 20, 360, 74, 46 }, { 488, 360, 74, 46 }, { 20, 412, 106, 34 }, { 18, 476, 552, 28 }, { 594, 152, 428, 46 },
          { 594, 336, 428, 46 }, { 594, 390, 428, 134 } },
    };
    for (const auto& c : cases)
    {
        const auto l = zdaw::AIViewLayout::compute ({ 0, 0, c.w, c.h });
        const std::pair<R, R> checks[] = {
            { l.promptBox, c.prompt }, { l.readButton, c.read }, { l.makeButton, c.make }, { l.againButton, c.again },
            { l.surpriseButton, c.surprise }, { l.smartButton, c.smart }, { l.keyBox, c.key }, { l.goodButton, c.good },
            { l.badButton, c.bad }, { l.learnButton, c.learn }, { l.forgetButton, c.forget }, { l.memoryArea, c.memory },
            { l.stylePads[0], c.style0 }, { l.stylePads[9], c.style9 }, { l.bpmSlider, c.bpm }, { l.keyChoice, c.keyChoice },
            { l.scaleChoice, c.scale }, { l.lengthPads[0], c.length0 }, { l.lengthPads[4], c.length4 },
            { l.countPads[0], c.count0 }, { l.countPads[6], c.count6 }, { l.switchPads[0], c.switch0 },
            { l.shapeBar, c.shape }, { l.starRows[0], c.star0 }, { l.starRows[4], c.star4 }, { l.summaryArea, c.summary },
        };
        for (size_t i = 0; i < std::size (checks); ++i)
            EXPECT_EQ (checks[i].first, checks[i].second) << c.w << " x " << c.h << " check " << i << ": "
                                                          << checks[i].first.toString();
    }

    // Too small for anything: nothing negative, nothing outside the page.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (120, 90), juce::Point<int> (400, 300) })
    {
        const auto l = zdaw::AIViewLayout::compute ({ 0, 0, size.x, size.y });
        for (const auto& r : { l.promptBox, l.keyBox, l.memoryArea, l.summaryArea, l.shapeBar, l.starRows[4], l.countPads[6] })
        {
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
        }
    }
}

TEST_F (AIViewTest, ResizedAppliesTheLayout)
{
    page->setSize (1040, 670);
    const auto l = zdaw::AIViewLayout::compute ({ 0, 0, 1040, 670 });
    EXPECT_EQ (page->makeButton.getBounds(), l.makeButton);
    EXPECT_EQ (page->countPads[3]->getBounds(), l.countPads[3]);
    EXPECT_EQ (page->starRows[2]->getBounds(), l.starRows[2]);
    EXPECT_EQ (page->summaryArea, l.summaryArea);
    EXPECT_EQ (page->memoryArea, l.memoryArea);
}

// Lit stars are filled in the accent, unlit ones dimmed; a pad with a count lights.
TEST_F (AIViewTest, PaintShowsStarsAndLitPads)
{
    for (const bool glow : { true, false })
    {
        useTheme (0);
        zdaw::look().glow = glow;
        page->spec.acidity = 2;
        page->refresh();
        const auto image = ztest::paintPage (*page, 1600, 900);
        const auto lime = zdaw::look().pal.lime;

        auto& row = *page->starRows[2];
        const auto area = row.starArea;
        ASSERT_GT (area.getWidth(), 0.0f);
        const float s = area.getWidth() / 5.4f;
        EXPECT_NEAR (s, 34.0f, 0.01f);   // held at 34 px in a 680 x 46 row
        for (int k = 0; k < 5; ++k)
        {
            const auto centre = row.getPosition().toFloat()
                                + juce::Point<float> (area.getX() + 0.6f * s + 1.05f * s * (float) k, row.getHeight() * 0.5f);
            const auto c = image.getPixelAt ((int) centre.x, (int) centre.y);
            EXPECT_EQ (c == lime, k < 2) << k << " glow " << glow;
        }

        // KICK (1) lit, BAS (0) not: compare the same point of both faces.
        const auto face = [&] (int pad) {
            const auto b = page->countPads[pad]->getBounds();
            return image.getPixelAt (b.getX() + 5, b.getY() + b.getHeight() / 2);
        };
        EXPECT_LT (distance (face (0), lime), distance (face (4), lime));
        EXPECT_GT (distance (face (4), lime), 0.5f);
    }
}

// The page after a generated song, with a small memory: what people look at.
TEST_F (AIViewTest, AssistantPageSnapshot)
{
    useTheme (3);
    auto& memory = zdaw::aiMemory();
    memory.add (true, { "HARD", "goed", 1, { { 0, 1, 0, 100 }, { 1, 1, 3, 100 }, { 2, 1, 7, 100 } } });
    memory.add (false, { "HARD", "midi", 1, { { 0, 0.5, 0, 100 }, { 0.5, 0.5, 12, 100 }, { 1, 0.5, 3, 100 } } });
    memory.add (false, { "HARD", "niet", -1, { { 0, 0.25, 0, 100 }, { 1, 0.25, 1, 100 }, { 2, 0.25, 2, 100 } } });
    page->spec.bassTracks = 1;
    page->spec.leadTracks = 2;
    page->refresh();
    zdaw::AIGenerator::generate (engine, page->spec, juce::var());
    ASSERT_GT (engine.tracks.size(), 4u);
    page->promptBox.setText ("uptempo van 205 bpm in a mineur, donker en keihard, met acid en een lange break", false);

    const auto image = ztest::saveSnapshot (*page, "AssistantPage", 1600, 900);
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_TRUE (page->memoryText().startsWith ("geheugen: 1 goed, 1 niet, 1 uit MIDI, 0 opbouw/kick"));
    EXPECT_EQ (page->tracksText(), "6 sporen: 1x kick, 1x drums, 1x acid, 2x lead, 1x bas");
}
