#pragma once

#include "instrument/patterns/DrumPattern.h"
#include "instrument/patterns/SynthSlot.h"

namespace zdaw
{
    struct Clip;
    struct Track;

    // A read-only picture of one pattern slot of a track's built-in instrument: the drum masks on
    // a drums track, the parsed synth steps on any other. A fresh record (no instrument) has
    // isDrum false, the synth part not valid and every drum mask empty.
    struct SlotPreview
    {
        bool isDrum = false;
        zavo::SynthSlot synth;
        zavo::DrumPattern drums;
    };

    // The slot as the arrangement draws it: the stored slot (the index clamped to 0..7), or the
    // instrument's live pattern when the slot is the one it plays, so the picture follows edits
    // in the pattern editor. Message thread.
    SlotPreview previewFor (Track& track, int slot);

    // Turns a pattern clip into a note clip in place: the notes of the slot it plays (as
    // previewFor gives them) over the clip's length, one step a sixteenth note. Drum rows land on
    // keys 36, 38, 39, 42, 46, 45, 50 and 56 (127 accented, else 96), repeating after the
    // instrument's drum length; synth steps on their note plus the root (127 accented, else 92),
    // repeating after the slot's length. Leaves a note clip, or a clip on a track without the
    // built-in instrument, as it is. The caller publishes the track. Message thread.
    void patternToNotes (Track& track, Clip& clip);
}
