#pragma once

#include "app/ui/Look.h"

#include <gtest/gtest.h>

namespace ztest
{
    // Keeps the process-wide look as it was before the test, whatever the test sets.
    class LookTest : public ::testing::Test
    {
    protected:
        LookTest() : saved (zdaw::look()) {}
        ~LookTest() override { zdaw::look() = saved; }

        // Selects a theme as the theme application does.
        static void useTheme (int theme, float panelAlpha = 0.72f, bool glow = true)
        {
            auto& l = zdaw::look();
            l.theme = theme;
            l.pal = zdaw::paletteFor (theme);
            l.panelAlpha = panelAlpha;
            l.glow = glow;
        }

    private:
        zdaw::Look saved;
    };
}
