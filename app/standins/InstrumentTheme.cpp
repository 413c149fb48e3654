/*
 * Holds the instruments' theme number; applyTheme() clamps it, so 7 becomes 3 and -1 becomes 0.
 */
#include "app/standins/InstrumentTheme.h"

#include <juce_core/juce_core.h>

namespace zui
{
    int dawTheme = 3;

    void applyTheme (int theme)
    {
        dawTheme = juce::jlimit (0, 3, theme);
    }
}
