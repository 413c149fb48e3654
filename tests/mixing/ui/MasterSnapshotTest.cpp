#include "tests/mixing/ui/MasterFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    using MasterSnapshot = ztest::MasterPageTest;

    // The page over the window background, as the shell shows it.
    struct Backdrop : juce::Component
    {
        explicit Backdrop (juce::Component& page) : content (page) { addAndMakeVisible (content); }
        void paint (juce::Graphics& g) override { g.fillAll (zdaw::look().pal.bg); }
        void resized() override { content.setBounds (getLocalBounds()); }
        juce::Component& content;
    };
}

// The page with a small song (one mix clip over eight bars, TECHNO at -9 LUFS, a star or two
// moved) before and after its analysis.
TEST_F (MasterSnapshot, MasterPageSnapshot)
{
    songClip();
    auto& s = engine.masterSettings;
    s.profile = 3;
    s.lufs = -9.0;
    s.bass = 4;
    s.punch = 4;
    useTheme (0);
    auto& p = makePage();
    Backdrop backdrop (p);

    const auto before = ztest::saveSnapshot (backdrop, "master_page_before", 1400, 820);
    ztest::saveSnapshot (backdrop, "master_page_smallest", 1000, 640);
    EXPECT_EQ (before.getWidth(), 1400);

    p.analyse();
    ASSERT_TRUE (waitForJob());
    ASSERT_TRUE (p.mixAnalysis.valid);
    engine.masterLive = true;
    p.refresh();
    const auto after = ztest::saveSnapshot (backdrop, "master_page_after", 1400, 820);

    // The report replaced the help text, and the mix and mastered curves came in.
    int differing = 0;
    for (int y = p.textArea.getY() + 16; y < p.textArea.getY() + 60; ++y)
        for (int x = p.textArea.getX(); x < p.textArea.getX() + 300; ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100);
}
