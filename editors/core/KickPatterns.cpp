/*
 * Builds the note lists of eight kick rhythms and supplies their menu texts. pattern walks the
 * clip beat by beat and a switch on the rhythm number adds that beat's notes, so the list comes
 * out in order of start without a sort. Menu texts and switch cases are tied only by that number,
 * and nothing is kept between calls.
 */
#include "editors/core/KickPatterns.h"

#include <algorithm>

namespace zdaw
{
    namespace
    {
        // Entry type - 1 must describe the switch case of the same number in pattern. A missing
        // entry would still compile and leave a null pointer.
        const char* const menuTexts[KickPatterns::count] = {
            "4/4 - elke tel",
            "4/4 + offbeat ghost (rawstyle / hardstyle)",
            "Uptempo gallop (16e voor de tel)",
            "Techno rolling (ghost-kicks)",
            "Halftime (tel 1 en 3)",
            "Build: 1/4 > 1/8 > 1/16 > 1/32 in de laatste 4 maten",
            "Breakbeat",
            "4/4 met fill elke 8e maat",
        };

        // Spacing of the build's notes in a bar with `following` bars after it.
        double buildSpacing (int following) noexcept
        {
            if (following > 2)
                return 1.0;
            if (following == 2)
                return 0.5;
            if (following == 1)
                return 0.25;
            return 0.125;
        }
    }

    std::vector<Note> KickPatterns::pattern (int type, int bars)
    {
        std::vector<Note> notes;
        if (bars <= 0)
            return notes;

        // Must come before beats is computed, so that 4 * bars cannot overflow.
        bars = std::min (bars, maxBars);
        if (type < 1 || type > count)
            type = 1;

        const int beats = 4 * bars;
        const auto limit = static_cast<double> (beats);
        auto add = [&] (double start, int velocity)
        {
            if (start < limit)
                notes.push_back ({ start, kickLength, kickKey, velocity });
        };

        notes.reserve (static_cast<size_t> (beats) * (type == 6 ? 2u : 3u));

        for (int i = 0; i < beats; ++i)
        {
            const double beat = i;
            switch (type)
            {
                case 2:
                    add (beat, 120);
                    add (beat + 0.5, 64);
                    break;
                case 3:
                    add (beat, 122);
                    // The fourth beat gets no pickup, so a full beat passes before the next bar's
                    // first kick.
                    if (i % 4 != 3)
                        add (beat + 0.75, 92);
                    break;
                case 4:
                    add (beat, 120);
                    add (beat + 0.5, 40);
                    add (beat + 0.75, 52);
                    break;
                case 5:
                    if (i % 2 == 0)
                        add (beat, 124);
                    break;
                case 6:
                {
                    // Bars left after this one. An 8-bar clip gives 3 in bar 5 and 0 in bar 8, so
                    // the spacing shrinks from bar 6 on; a 1-bar clip starts at the densest
                    // spacing.
                    const int following = bars - 1 - i / 4;
                    const double d = buildSpacing (following);
                    // Denser bars hit harder: spacings 1, 0.5, 0.25 and 0.125 give 90, 108, 117
                    // and 122.
                    const int velocity = std::min (37, static_cast<int> ((1.0 - d) * 37.0)) + 90;
                    for (int k = 0; k * d < 0.999999999; ++k)
                        add (beat + k * d, velocity);
                    break;
                }
                case 7:
                    // One bar gives starts 0, 1.5 and 2.5; the fourth beat stays silent.
                    if (i % 4 == 0)
                        add (beat, 124);
                    else if (i % 4 == 1)
                        add (beat + 0.5, 110);
                    else if (i % 4 == 2)
                        add (beat + 0.5, 116);
                    break;
                case 8:
                    // 32 beats are eight bars, so the fill takes the last two beats of each eighth
                    // bar; a shorter clip has none.
                    if (i % 32 == 30 || i % 32 == 31)
                    {
                        add (beat, 80);
                        add (beat + 0.25, 90);
                        add (beat + 0.5, 100);
                        add (beat + 0.75, 110);
                    }
                    else
                    {
                        add (beat, 120);
                    }
                    break;
                default:
                    add (beat, 120);
                    break;
            }
        }

        return notes;
    }

    juce::String KickPatterns::menuText (int type)
    {
        if (type < 1 || type > count)
            return {};
        return juce::String::fromUTF8 (menuTexts[type - 1]);
    }
}
