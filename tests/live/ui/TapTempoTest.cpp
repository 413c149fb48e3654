#include "ModuleFixture.h"

#include "live/ui/SvxCtx.h"

using namespace ztest;

namespace
{
    using TapTempoTest = ModuleTest;

    float bpmOnDisk (const juce::File& folder)
    {
        const auto xml = juce::parseXML (folder.getChildFile ("atem.xml"));
        return xml == nullptr ? -1.0f : (float) xml->getDoubleAttribute ("bpm", -1.0);
    }
}

// Taps set the tempo from the third on (the mean of the last eight intervals, 40..250, saved);
// a pause of more than two seconds starts a new series; every tap moves the own clock to just
// before the next beat.
TEST_F (TapTempoTest, TapsSetTheTempo)
{
    struct Case
    {
        const char* what;
        std::vector<double> gaps;   // ms between taps
        float bpm;                   // 0: unchanged from 100
        int kept;
    };
    const Case cases[] = {
        { "two taps", { 500 }, 0.0f, 2 },
        { "three taps 500 ms apart", { 500, 500 }, 120.0f, 3 },
        { "2000 ms apart is one series", { 2000, 2000 }, 40.0f, 3 },
        { "2001 ms starts a new series", { 500, 2001, 500 }, 0.0f, 2 },
        { "ten taps: the last eight count", { 1000, 1000, 500, 500, 500, 500, 500, 500, 500 }, 120.0f, 8 },
        { "taps 100 ms apart", { 100, 100, 100 }, 250.0f, 4 },
    };
    for (const auto& c : cases)
    {
        svx::Ctx ctx (options());
        auto s = ctx.atem.getSettings();
        s.bpm = 100.0f;
        ctx.atem.setSettings (s);

        double now = 1.0e6;
        ctx.atem.ownBeat = 7.25;
        ctx.tap (now);
        EXPECT_DOUBLE_EQ (ctx.atem.ownBeat.load(), 7.999) << c.what;
        for (double gap : c.gaps)
            ctx.tap (now += gap);

        const float expected = c.bpm == 0.0f ? 100.0f : c.bpm;
        EXPECT_FLOAT_EQ (ctx.atem.getSettings().bpm, expected) << c.what;
        EXPECT_FLOAT_EQ (bpmOnDisk (dataFolder()), expected) << c.what;
        EXPECT_EQ (ctx.taps.size(), c.kept) << c.what;
        EXPECT_DOUBLE_EQ (ctx.atem.ownBeat.load(), 7.999) << c.what;
    }
}

// The relay lets the switcher publish from the address the module reaches it at, read when the
// publisher connects, so a changed address counts at once.
TEST_F (TapTempoTest, TheRelayTakesTheSwitchersAddressFromItsSettings)
{
    svx::Ctx ctx (options());
    auto s = ctx.atem.getSettings();
    s.ip = " 10.20.30.40 ";
    ctx.atem.setSettings (s);
    EXPECT_EQ (ctx.restreamer.switcherAddress(), "10.20.30.40");
    s.ip = "10.20.30.41";
    ctx.atem.setSettings (s);
    EXPECT_EQ (ctx.restreamer.switcherAddress(), "10.20.30.41");
}
