#include "tests/app/fit/FitFixture.h"

#include <cstdio>
#include <cstdlib>

// Every page of the main window at each window size the workstation allows, in each language:
// every text whole inside its box, every control with room. One case per size, so the sizes run
// side by side; within a case one window is built and its language and page switched.

namespace
{
    using ztest::FitSnapshot;

    // The workstation's own pages are held at every size. liveHeld: every fault on the live
    // module's pages fails the case too; otherwise only those of the mended kinds do, and the
    // rest are printed for the pages still to finish.
    void checkWindow (FitSnapshot& t, int width, int height, bool liveHeld)
    {
        auto& m = t.window (width, height);
        const juce::String size = juce::String (width) + "x" + juce::String (height);
        std::vector<zfit::Note> faults, liveFaults;
        for (int lang = 0; lang < zdaw::langCount; ++lang)
        {
            t.useLanguage (lang);
            for (const auto& page : FitSnapshot::pages())
            {
                t.showPage (page);
                t.append (page.livePage >= 0 ? liveFaults : faults,
                          ztest::textFaults (m, "Window-" + size + "-" + FitSnapshot::langCode (lang) + "-" +
                                                    page.name));
            }
        }
        juce::String reported, liveReported;
        auto failed = FitSnapshot::failing (faults, true, reported);
        FitSnapshot::append (failed, FitSnapshot::failing (liveFaults, liveHeld, liveReported));
        reported += liveReported;
        if (reported.isNotEmpty())
            std::printf ("Not mended yet at %s:\n%s", size.toRawUTF8(), reported.toRawUTF8());
        EXPECT_TRUE (failed.empty()) << failed.size() << " texts or controls do not fit at " << size << ":\n"
                                     << ztest::describe (
                                            failed, std::getenv ("ZTEST_FIT_DEBUG") != nullptr ? 100000 : 60);
    }
} // namespace

TEST_F (FitSnapshot, WindowAt960x600)
{
    checkWindow (*this, 960, 600, false);
}
TEST_F (FitSnapshot, WindowAt1280x800)
{
    checkWindow (*this, 1280, 800, false);
}
TEST_F (FitSnapshot, WindowAt1600x1000)
{
    checkWindow (*this, 1600, 1000, true);
}
TEST_F (FitSnapshot, WindowAt1920x1080)
{
    checkWindow (*this, 1920, 1080, true);
}
