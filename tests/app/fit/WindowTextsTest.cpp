#include "tests/app/fit/FitFixture.h"

#include <cstdlib>

// Every page of the main window at each window size the workstation allows, in each language:
// every text whole inside its box, every control with room. One case per size, so the sizes run
// side by side; within a case one window is built and its language and page switched.

namespace
{
    using ztest::FitTest;

    void checkWindow (FitTest& t, int width, int height)
    {
        auto& m = t.window (width, height);
        const juce::String size = juce::String (width) + "x" + juce::String (height);
        std::vector<zfit::Note> faults;
        for (int lang = 0; lang < zdaw::langCount; ++lang)
        {
            t.useLanguage (lang);
            for (const auto& page : FitTest::pages())
            {
                t.showPage (page);
                t.append (faults, ztest::textFaults (m, "Window-" + size + "-" + FitTest::langCode (lang) + "-" + page.name));
            }
        }
        EXPECT_TRUE (faults.empty()) << faults.size() << " texts or controls do not fit at " << size << ":\n"
                                     << ztest::describe (faults, std::getenv ("ZTEST_FIT_DEBUG") != nullptr ? 100000 : 60);
    }
}

TEST_F (FitTest, WindowAt960x600) { checkWindow (*this, 960, 600); }
TEST_F (FitTest, WindowAt1280x800) { checkWindow (*this, 1280, 800); }
TEST_F (FitTest, WindowAt1600x1000) { checkWindow (*this, 1600, 1000); }
TEST_F (FitTest, WindowAt1920x1080) { checkWindow (*this, 1920, 1080); }
