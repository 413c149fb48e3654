/*
 * Lays out a song's sections in bars from the requested length and the break and build switches,
 * and supplies a random title and a colour number for each section name. structureFor sizes each
 * section as a share of the length through quarterRound, and the outro takes what the others
 * leave. colourFor recognises the names structureFor gives by their beginnings.
 */
#include "assistant/core/AIGenerator.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        const char* const firstWords[10] = { "Dark", "Acid", "Neon", "Iron", "Warehouse",
                                             "Midnight", "Toxic", "Steel", "Rave", "Zavo" };
        const char* const secondWords[10] = { "Pulse", "Machine", "Terror", "Signal", "Ritual",
                                              "Engine", "Riot", "Storm", "Code", "Frequency" };

        // 4 x the nearest whole number of x / 4 (halves away from zero), at least `least`.
        int quarterRound (double x, int least)
        {
            const double q = 4.0 * std::round (x / 4.0);
            // Keeps the cast within int range and leaves room for the running total: even seven
            // sections at this limit add up to less than the largest int32_t.
            const double limit = static_cast<double> (std::numeric_limits<int32_t>::max() / 8);
            const int bars = static_cast<int> (juce::jlimit (-limit, limit, q));
            return bars < least + 1 ? least : bars;
        }
    }

    std::vector<SecPlan> AIGenerator::structureFor (const AISpec& spec)
    {
        // At 96 bars with break and builds the plan is 12, 8, 24, 12, 8, 24 and an outro of 8,
        // exactly 96.
        const double length = std::max (32, static_cast<int> (spec.length));
        const double dropShare = spec.useBreak ? 0.25 : 0.35;

        std::vector<SecPlan> plan;
        int total = 0;
        auto add = [&] (const char* name, int bars)
        {
            SecPlan entry;
            entry.name = name;
            entry.bars = bars;
            plan.push_back (entry);
            total += bars;
        };

        const int intro = quarterRound (length * 0.125, 4);
        add ("INTRO", intro);
        if (spec.useBuild)
            add ("BUILD", quarterRound (length * 0.0625, 4));
        add ("DROP", quarterRound (length * dropShare, 4));
        if (spec.useBreak)
            add ("BREAK", intro);
        if (spec.useBuild)
            add ("BUILD 2", quarterRound (length * 0.0625, 4));
        add ("DROP 2", quarterRound (length * dropShare, 4));
        // The outro absorbs the rounding of the others but never drops below 8 bars, so a plan can
        // exceed the request: at 32 bars with everything on, the earlier sections fill 32 and the
        // total is 40.
        add ("OUTRO", quarterRound (length - total, 8));
        return plan;
    }

    juce::String AIGenerator::titleFor (const AISpec& spec, juce::Random& random)
    {
        // Two separate statements fix the order of the draws, so the same random state gives the
        // same title. Within one expression that order would not be guaranteed.
        const int first = random.nextInt (10);
        const int second = random.nextInt (10);
        return juce::String (firstWords[first]) + " " + secondWords[second] + " (" + spec.style.toLowerCase() + ")";
    }

    int AIGenerator::colourFor (const juce::String& name)
    {
        if (name.startsWith ("INTRO"))
            return 0;
        if (name.startsWith ("BUILD"))
            return 5;
        // Must come before the "DROP" test, which also matches "DROP 2".
        if (name.startsWith ("DROP 2"))
            return 4;
        if (name.startsWith ("DROP"))
            return 1;
        if (name.startsWith ("BREAK"))
            return 3;
        return 6;
    }
}
