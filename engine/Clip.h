#pragma once

#include "editors/core/NoteShape.h"
#include "engine/Note.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace zdaw
{
    // A region of a track in whole bars. Depending on its track and members it plays a pattern
    // slot of the instrument, its own notes (noteClip), or an audio or video file.
    struct Clip
    {
        int32_t start = 0;        // first bar
        int32_t len = 4;          // bars, at least 1
        int32_t slot = 0;         // pattern slot 0..7
        juce::String file;        // audio or video file; empty for pattern and note clips
        float gain = 1.0f;
        bool loop = false;
        bool fit = false;
        double fadeIn = 0.0;      // beats from the clip start
        double fadeOut = 0.0;     // beats before the clip end
        double srcBpm = 0.0;      // 0 = not given
        double offset = 0.0;      // seconds into the file at the clip start
        bool noteClip = false;
        std::vector<Note> notes;  // beats relative to the clip start
        NoteShape shape;
        std::vector<Note> shapeBase; // the unshaped notes while a shape is in force

        // Re-derives the notes from the shape: while a switch is on, the notes are the shape
        // applied to the source notes (the current notes become the source on the first call);
        // with every switch off the source notes come back exactly and are forgotten. The caller
        // then synchronises the clip's track.
        void reshape (bool isDrum);
    };

    // The part of a clip that lies in the bar window a..b. With secondsPerBar above 0 the audio
    // offset of a file clip that is not stretched follows the cut; pass 0 to keep it.
    Clip trimClip (const Clip& clip, int a, int b, double secondsPerBar);
}
