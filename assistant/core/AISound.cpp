/*
 * Turns a request's style, star ratings and a variant number n into preset names, and loads a
 * named preset into a track's instrument. The name functions only read the request and return
 * text; setPreset alone changes a track. Each chain of style tests returns at its first match, so
 * the order of the tests is part of the result. Styles are compared case-sensitively with
 * upper-case names, and a style that no test catches gets the last return of its function.
 */
#include "assistant/core/AIGenerator.h"
#include "engine/Track.h"

namespace zdaw
{
    namespace
    {
        // SCHRANZ is named separately because it lacks the substring that catches HARDTECHNO,
        // RUMBLE TECHNO and ACID TECHNO.
        bool technoLike (const juce::String& style)
        {
            return style.contains ("TECHNO") || style == "SCHRANZ";
        }
    }

    // When no program matches, the instrument keeps its current one, but play_mode is still set to
    // 0. That step comes after the program change so that a loaded program cannot overwrite it.
    void AIGenerator::setPreset (Track& track, const juce::String& name)
    {
        auto* instrument = track.instrument.get();
        if (instrument == nullptr)
            return;

        // Drops a bracketed suffix before the search: "2000 Hard Trance Acid (150)" is looked up
        // as "2000 Hard Trance Acid".
        const auto key = name.contains (" (") ? name.upToFirstOccurrenceOf (" (", false, false) : name;
        const int count = instrument->getNumPrograms();
        for (int i = 0; i < count; ++i)
        {
            // A prefix match, so a program name may carry extra text. If several begin with the
            // key, the lowest program index wins.
            if (instrument->getProgramName (i).startsWithIgnoreCase (key))
            {
                instrument->setCurrentProgram (i);
                break;
            }
        }

        // Whatever the program stores, the track's notes are what plays.
        if (auto* playMode = instrument->apvts.getParameter ("play_mode"))
            playMode->setValueNotifyingHost (0.0f);
    }

    juce::String AIGenerator::acidPreset (const AISpec& spec)
    {
        const auto& s = spec.style;
        if (s == "UPTEMPO" || s == "TERRORCORE")
            return "Uptempo Acid Drill";
        if (s.contains ("HARDCORE") || s == "GABBER" || s == "EARLY TERROR" || s == "FRENCHCORE")
            return "Hardcore Acid";
        // Must stay ahead of the TECHNO substring test, which would otherwise claim HARDTECHNO and
        // give it "Techno Acid Line".
        if (s == "HARDTECHNO" || s == "SCHRANZ")
            return spec.darkness >= 4 ? "Hard Acid Loop" : "Hard Rave Acid";
        if (s.contains ("TECHNO"))
            return "Techno Acid Line";
        if (s == "HARD TRANCE")
            return "2000 Hard Trance Acid (150)";
        return spec.hardness >= 4 ? "Screaming 303" : "Squelch Machine";
    }

    juce::String AIGenerator::acidPresetFor (const AISpec& spec, int n)
    {
        switch (n)
        {
            case 0: return acidPreset (spec);
            case 1: return spec.hardness >= 4 ? "Distorted Warehouse" : "Rubber Squelch";
            case 2: return spec.style.contains ("TRANCE") ? "Acid Arp Lead" : "High Acid Line";
            // Takes every n other than 0, 1 and 2, so a larger n still yields a name.
            default: return spec.darkness >= 4 ? "Deep Hypnotic" : "Liquid Acid";
        }
    }

    juce::String AIGenerator::leadPreset (const AISpec& spec)
    {
        const auto& s = spec.style;
        if (s == "RAWSTYLE")
            return "FM Raw Lead";
        // Darkness 2 gives the euphoric sound, 3 already the screech.
        if (s == "HARDSTYLE")
            return spec.darkness < 3 ? "Euphoric Lead" : "Hardstyle Screech";
        if (s == "UPTEMPO" || s == "TERRORCORE" || s == "FRENCHCORE")
            return "Distorted Melody Lead";
        if (s.contains ("HARDCORE") || s == "GABBER" || s == "EARLY TERROR")
            return spec.darkness >= 4 ? "Mentasm Hoover" : "Rotterdam Piano";
        if (technoLike (s))
            return spec.darkness >= 4 ? "Warehouse Lead" : "Peak Time Stab";
        if (s == "HARD TRANCE")
            return "2023 Rave Trance Lead (155)";
        return "Supersaw-ish Lead";
    }

    juce::String AIGenerator::altLeadPreset (const AISpec& spec, int n)
    {
        const auto& s = spec.style;
        if (n == 1)
        {
            if (technoLike (s))
                return "Trance Gate Stab";
            // "STYLE" catches both RAWSTYLE and HARDSTYLE.
            return s.contains ("STYLE") ? "Hardstyle Pluck" : "Supersaw-ish Lead";
        }
        if (n == 2)
        {
            if (technoLike (s))
                return "Rave Hoover Lead";
            if (s == "RAWSTYLE")
                return "Raw Screech";
            return s.contains ("CORE") || s == "GABBER" ? "Hardcore Screech" : "Anthem Saw Lead";
        }
        return technoLike (s) ? "Hypnotic Sequence" : "FM Bell Lead";
    }

    juce::String AIGenerator::bassPreset (const AISpec& spec, int n)
    {
        if (n >= 2)
            return "Pure Sub";

        const auto& s = spec.style;
        // Only two cases are left here, since n of 2 or more has already returned the sub bass
        // whatever the style.
        const bool first = n <= 0;
        if (s == "RAWSTYLE")
            return first ? "Raw Tonal Bass" : "Reverse Bass";
        if (s == "HARDSTYLE")
            return first ? "Reverse Bass Melodic" : "Saw Bass";
        if (technoLike (s))
            return first ? "Rolling Techno Bass" : "Industrial Rolling Bass";
        if (s.contains ("CORE") || s == "GABBER" || s == "EARLY TERROR" || s == "MILLENNIUM")
            return first ? "Gabber Rolling Bass" : "Dirty Rave Bass";
        if (s.contains ("TRANCE"))
            return first ? "Punchy Seq Bass" : "Saw Bass";
        return first ? "Analog Bass" : "Reese Bass";
    }

    juce::String AIGenerator::padPreset (const AISpec& spec, int n)
    {
        if (n <= 0)
            return spec.darkness >= 4 ? "Dark Drone" : "Warm Pad";
        return spec.style == "RAWSTYLE" ? "Raw Atmos Pad" : "Sweep Pad";
    }

    juce::String AIGenerator::fxPreset (int n)
    {
        return n <= 0 ? "Riser" : "Down Sweep";
    }
}
