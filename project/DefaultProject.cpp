/*
 * Builds the project a new session starts from: three instrument tracks with pattern clips over a
 * 64-bar song. The engine is cleared first, then the transport, sections and tracks are filled in
 * directly. Because clips are pushed straight into the tracks, each track is synchronised at the
 * end and the tempo map rebuilt last.
 */
#include "engine/DawEngine.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/presets/FactoryPresets.h"

namespace zdaw
{
    namespace
    {
        void setParameter (ZavoVSTProcessor& processor, const char* id, float value)
        {
            // An unknown id is ignored. The value is given in the parameter's own units and
            // converted, as the host call expects 0..1.
            if (auto* p = processor.apvts.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        void choosePreset (ZavoVSTProcessor& processor, const char* name)
        {
            // A negative search result falls back to program 0.
            processor.setCurrentProgram (juce::jmax (0, zavo::findFactoryPreset (name)));
        }

        // Each triple is start bar, length in bars and pattern slot: { 34, 6, 3 } plays slot 3 in
        // bars 34 to 39.
        void addPatternClips (Track& track, std::initializer_list<std::array<int, 3>> clips)
        {
            for (const auto& c : clips)
            {
                Clip clip;
                clip.start = c[0];
                clip.len = c[1];
                clip.slot = c[2];
                track.clips.push_back (clip);
            }
        }
    }

    void DawEngine::newDefaultProject()
    {
        clear();
        projectName = "Acid Night";
        projectFile = juce::File();
        bpm.store (150.0);
        bars.store (64);
        loop.store (false);
        loopStart.store (16);
        loopEnd.store (32);
        position.store (0.0);

        // The sections join without gaps and end at 56 + 8 = 64, the bar count above; the loop
        // range matches DROP.
        sections = { { "INTRO", 0, 8, 3, 0.0, 0.0 },   { "BUILD", 8, 8, 5, 0.0, 0.0 },
                     { "DROP", 16, 16, 1, 0.0, 0.0 },  { "BREAK", 32, 8, 6, 0.0, 0.0 },
                     { "DROP 2", 40, 16, 4, 0.0, 0.0 }, { "OUTRO", 56, 8, 3, 0.0, 0.0 } };

        // The fixed seed gives the same variation every time.
        juce::Random random (2026);

        if (auto* acid = addTrack (0, "ACID 303", 0))
        {
            if (auto* p = acid->instrument.get())
            {
                choosePreset (*p, "Squelch Machine");
                // Set after the preset, so the preset cannot override it.
                setParameter (*p, "play_mode", 1.0f);
                // Slot 1 is a variation of slot 0: about a quarter of its steps rolled anew.
                p->slots.selectSeqSlot (1);
                // The generator is given no slot number, so slot 1 has to be selected first and
                // slot 0 restored afterwards.
                zavo::generateAcidPattern (p->apvts, random, true);
                p->slots.selectSeqSlot (0);
            }
            addPatternClips (*acid, { { 8, 8, 0 }, { 16, 16, 1 }, { 40, 16, 1 }, { 56, 4, 0 } });
        }

        if (auto* lead = addTrack (0, "ACID LEAD", 4))
        {
            if (auto* p = lead->instrument.get())
            {
                choosePreset (*p, "Acid Lead");
                setParameter (*p, "play_mode", 1.0f);
            }
            lead->vol.store (0.6f);
            lead->pan.store (0.15f);
            addPatternClips (*lead, { { 16, 16, 0 }, { 40, 16, 0 } });
        }

        if (auto* drums = addTrack (1, "DRUMS 909", 5))
        {
            if (auto* p = drums->instrument.get())
                setParameter (*p, "dm_model", 1.0f);
            addPatternClips (*drums, { { 0, 8, 0 }, { 8, 8, 1 }, { 16, 16, 2 }, { 34, 6, 3 }, { 40, 16, 2 }, { 56, 8, 0 } });
            drums->vol.store (0.85f);
        }

        for (size_t i = 0; i < tracks.size(); ++i)
            syncTrack ((int) i);
        rebuildTempo();
    }
}
