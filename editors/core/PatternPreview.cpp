/*
 * Reads one pattern slot of a track's instrument into a drawable record and turns that same record
 * into notes when a pattern clip becomes a note clip. The conversion goes through previewFor, so
 * the notes match the picture. The slot supplies the steps, while the drum length and the synth
 * root come from the instrument's current parameters.
 */
#include "editors/core/PatternPreview.h"

#include "engine/Track.h"
#include "instrument/params/Params.h"
#include "instrument/patterns/PatternText.h"

#include <algorithm>
#include <array>

namespace zdaw
{
    namespace
    {
        constexpr int drumVoices = 8;
        constexpr int accentRow = 8;

        int roundedParameter (ZavoVSTProcessor& instrument, const char* id, int fallback)
        {
            if (const auto* value = instrument.apvts.getRawParameterValue (id))
                return juce::roundToInt (value->load());
            return fallback;
        }
    }

    SlotPreview previewFor (Track& track, int slot)
    {
        SlotPreview preview;
        preview.isDrum = track.kind == Track::drumsKind;

        if (track.instrument == nullptr)
            return preview;

        auto& instrument = *track.instrument;
        auto& slots = instrument.slots;
        // Only the stored lookup uses the clamped index; the live comparison below takes the slot
        // as given, so slot 9 reads stored slot 7.
        const int stored = juce::jlimit (0, zavo::PatternSlots::numSlots - 1, slot);

        if (preview.isDrum)
            preview.drums = slot == slots.drumSlot ? slots.getLivePattern() : slots.drumSlots[(size_t) stored];
        else
            preview.synth = zavo::parseSynthSlot (slot == slots.seqSlot ? zavo::captureSlot (instrument.apvts)
                                                                        : slots.seqSlots[(size_t) stored]);
        return preview;
    }

    void patternToNotes (Track& track, Clip& clip)
    {
        if (track.instrument == nullptr || clip.noteClip)
            return;

        auto& instrument = *track.instrument;
        const auto preview = previewFor (track, clip.slot);
        // Sixteen steps a bar, so 2 bars give 32; a length of 0 still gives one step. The 64-bit
        // product cannot overflow.
        const juce::int64 steps = std::max<juce::int64> (1, static_cast<juce::int64> (clip.len) * 16);

        // A leftover shape or its source notes would let a later reshape replace the converted
        // notes.
        clip.notes.clear();
        clip.shapeBase.clear();
        clip.shape.reset();

        if (preview.isDrum)
        {
            const int length = juce::jlimit (1, 16, roundedParameter (instrument, "dm_length", 16));
            for (juce::int64 i = 0; i < steps; ++i)
            {
                const int step = static_cast<int> (i % length);
                const int velocity = preview.drums.isSet (accentRow, step) ? 127 : 96;
                for (int row = 0; row < drumVoices; ++row)
                    if (preview.drums.isSet (row, step))
                        clip.notes.push_back ({ static_cast<double> (i) * 0.25, 0.25, zavo::noteForDrum (row), velocity });
            }
        }
        else if (preview.synth.valid)
        {
            const int length = juce::jlimit (1, 16, static_cast<int> (preview.synth.length));
            const int root = roundedParameter (instrument, "seq_root", 36);
            for (juce::int64 i = 0; i < steps; ++i)
            {
                const auto& step = preview.synth.steps[static_cast<size_t> (i % length)];
                if (! step.gate)
                    continue;
                // A slide step lasts 0.3 beats, longer than the 0.25 beat step, so it overlaps a
                // note on the next one; 0.18 leaves a gap.
                clip.notes.push_back ({ static_cast<double> (i) * 0.25, step.slide ? 0.3 : 0.18,
                                        juce::jlimit (0, 127, step.note + root), step.acc ? 127 : 92 });
            }
        }

        // Set even for an invalid synth slot, which yields an empty note clip; a second call then
        // returns early.
        clip.noteClip = true;
    }
}
