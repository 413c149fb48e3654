/*
 * Gives a kick's eleven values an index and an attribute name, fills them from named presets, and
 * writes them to or reads them from XML. valueTable ties index, name and field together, and
 * value, toXml and fromXml go through it, so they share one order. Presets are separate:
 * fromPreset finds a row by name and copies its fields one by one.
 */
#include "engine/dsp/KickParams.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        using Field = zdsp::RelaxedAtomic<float> KickParams::*;

        // The eleven values in their order, with their attribute names.
        struct ValueRow
        {
            const char* name;
            Field field;
        };

        // The length is fixed by numValues, so a row left out would still compile and leave a null
        // name and field at the end. A new value needs numValues raised, and one placed before
        // rumble also moves rumbleIndex.
        const ValueRow valueTable[KickParams::numValues] = {
            { "ps", &KickParams::ps },       { "pe", &KickParams::pe },       { "pd", &KickParams::pd },
            { "ad", &KickParams::ad },       { "drive", &KickParams::drive }, { "tone", &KickParams::tone },
            { "click", &KickParams::click }, { "tail", &KickParams::tail },   { "level", &KickParams::level },
            { "rumble", &KickParams::rumble }, { "crunch", &KickParams::crunch },
        };

        constexpr int rumbleIndex = 9; // rumble and crunch come after the preset name

        // A preset sets every value but level.
        struct PresetRow
        {
            const char* name;
            // These follow valueTable's order without level, so the ninth number in a row is
            // rumble, not level.
            float ps, pe, pd, ad, drive, tone, click, tail, rumble, crunch;
        };

        const PresetRow presetTable[] = {
            // name             ps     pe    pd    ad      drive  tone   click  tail   rumble crunch
            { "GABBER",         420.f, 52.f, 35.f, 900.f,  0.85f, 0.55f, 0.3f,  0.3f,  0.0f,  0.0f },
            { "HARDCORE",       360.f, 55.f, 30.f, 620.f,  0.72f, 0.62f, 0.4f,  0.2f,  0.0f,  0.0f },
            { "EARLY TERROR",   520.f, 62.f, 22.f, 420.f,  1.0f,  0.7f,  0.55f, 0.1f,  0.0f,  0.0f },
            { "RAWSTYLE",       300.f, 47.f, 48.f, 760.f,  0.92f, 0.4f,  0.2f,  0.35f, 0.0f,  0.0f },
            { "HARDSTYLE",      260.f, 50.f, 60.f, 520.f,  0.62f, 0.5f,  0.35f, 0.25f, 0.0f,  0.0f },
            { "909 THUMP",      180.f, 48.f, 40.f, 340.f,  0.12f, 0.85f, 0.5f,  0.05f, 0.0f,  0.0f },
            { "MILLENNIUM",     400.f, 58.f, 28.f, 560.f,  0.8f,  0.58f, 0.45f, 0.15f, 0.0f,  0.0f },
            { "INDUSTRIAL",     460.f, 44.f, 55.f, 1100.f, 0.95f, 0.35f, 0.25f, 0.45f, 0.2f,  0.3f },
            { "UPTEMPO",        540.f, 64.f, 16.f, 290.f,  0.95f, 0.66f, 0.55f, 0.12f, 0.0f,  0.6f },
            { "FRENCHCORE",     460.f, 57.f, 38.f, 980.f,  0.96f, 0.5f,  0.35f, 0.42f, 0.0f,  0.4f },
            { "TERRORCORE",     620.f, 72.f, 14.f, 220.f,  1.0f,  0.86f, 0.7f,  0.05f, 0.0f,  1.0f },
            { "HARDTECHNO",     300.f, 48.f, 36.f, 520.f,  0.76f, 0.45f, 0.35f, 0.3f,  0.4f,  0.3f },
            { "SCHRANZ",        380.f, 55.f, 24.f, 260.f,  0.9f,  0.8f,  0.6f,  0.05f, 0.0f,  0.8f },
            { "TECHNO",         215.f, 47.f, 44.f, 380.f,  0.25f, 0.6f,  0.35f, 0.15f, 0.25f, 0.0f },
            { "RUMBLE TECHNO",  200.f, 44.f, 50.f, 450.f,  0.35f, 0.4f,  0.25f, 0.22f, 0.85f, 0.0f },
            { "HARD TRANCE",    240.f, 50.f, 45.f, 420.f,  0.4f,  0.62f, 0.4f,  0.15f, 0.1f,  0.1f },
            { "808 BOOM",       150.f, 42.f, 60.f, 1400.f, 0.1f,  0.5f,  0.2f,  0.9f,  0.0f,  0.0f },
        };

        // The designer shows the presets in this order.
        const char* const designerOrder[] = {
            "GABBER", "HARDCORE", "EARLY TERROR", "MILLENNIUM", "UPTEMPO", "FRENCHCORE", "TERRORCORE",
            "INDUSTRIAL", "RAWSTYLE", "HARDSTYLE", "HARDTECHNO", "SCHRANZ", "TECHNO", "RUMBLE TECHNO",
            "HARD TRANCE", "909 THUMP", "808 BOOM",
        };
    }

    // An index out of range goes to the nearest end: -1 gives ps and 11 gives crunch. The
    // reference is to the live field, so a store through it changes this object at once.
    zdsp::RelaxedAtomic<float>& KickParams::value (int index) noexcept
    {
        return this->*valueTable[juce::jlimit (0, numValues - 1, index)].field;
    }

    float KickParams::value (int index) const noexcept
    {
        return (this->*valueTable[juce::jlimit (0, numValues - 1, index)].field).load();
    }

    // An unknown name is kept as the preset but leaves the default values. Level is 0.8 for any
    // name, since no row has it.
    KickParams KickParams::fromPreset (const juce::String& name)
    {
        KickParams p;
        p.preset = name;

        for (const auto& row : presetTable)
        {
            if (name == row.name)
            {
                p.ps = row.ps;
                p.pe = row.pe;
                p.pd = row.pd;
                p.ad = row.ad;
                p.drive = row.drive;
                p.tone = row.tone;
                p.click = row.click;
                p.tail = row.tail;
                p.rumble = row.rumble;
                p.crunch = row.crunch;
                break;
            }
        }

        return p;
    }

    // The list is built at the first call and shared after that. It comes from designerOrder, so a
    // row added to presetTable stays out of it until its name is added there too.
    const juce::StringArray& KickParams::presetNames()
    {
        static const juce::StringArray names (designerOrder, (int) std::size (designerOrder));
        return names;
    }

    // The comparison is exact, including case, so "uptempo" gets the empty string.
    juce::String KickParams::tempoHint (const juce::String& preset)
    {
        struct Hint
        {
            const char* preset;
            const char* text;
        };
        static constexpr Hint hints[] {
            { "UPTEMPO", "200 - 230 BPM" },       { "TERRORCORE", "220 - 300 BPM" },
            { "FRENCHCORE", "190 - 210 BPM" },    { "GABBER", "170 - 200 BPM" },
            { "EARLY TERROR", "170 - 200 BPM" },  { "INDUSTRIAL", "170 - 200 BPM" },
            { "HARDCORE", "160 - 180 BPM" },      { "MILLENNIUM", "160 - 180 BPM" },
            { "RAWSTYLE", "150 - 160 BPM" },      { "HARDSTYLE", "150 - 160 BPM" },
            { "HARDTECHNO", "145 - 165 BPM" },    { "SCHRANZ", "145 - 165 BPM" },
            { "HARD TRANCE", "140 - 150 BPM" },   { "TECHNO", "125 - 140 BPM" },
            { "RUMBLE TECHNO", "125 - 140 BPM" },
        };
        for (const auto& h : hints)
            if (preset == h.preset)
                return h.text;
        return {};
    }

    void KickParams::toXml (juce::XmlElement& kick) const
    {
        for (int i = 0; i < numValues; ++i)
        {
            // Writing the name at index 9 puts it between level and rumble.
            if (i == rumbleIndex)
                kick.setAttribute ("preset", preset);

            kick.setAttribute (valueTable[i].name, (double) value (i));
        }
    }

    // The result can depend on what the object held before: with ps at 300 and crunch at 0.6, an
    // element without attributes leaves ps at 300 and sets crunch to 0.
    void KickParams::fromXml (const juce::XmlElement& kick)
    {
        for (int i = 0; i < numValues; ++i)
        {
            const auto& row = valueTable[i];
            auto& field = this->*row.field;

            // Older projects have no rumble or crunch: those sound as 0, not as whatever was set.
            const float missing = i >= rumbleIndex ? 0.0f : field.load();
            float v = missing;

            if (kick.hasAttribute (row.name))
            {
                v = (float) kick.getDoubleAttribute (row.name, (double) missing);

                if (! std::isfinite (v))
                    v = missing;
            }

            // There is one store, of the finished value, so the audio thread never sees a rejected
            // number.
            field = v;
        }

        // The name is only a label here: its preset row is not applied, so edited values load as
        // saved under the name of the preset they started from.
        if (kick.hasAttribute ("preset"))
            preset = kick.getStringAttribute ("preset");
    }
}
