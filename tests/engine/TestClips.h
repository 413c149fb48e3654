#pragma once

#include "engine/Clip.h"

#include <utility>
#include <vector>

namespace ztest
{
    // A pattern clip of len bars from bar start, playing the instrument's pattern slot.
    inline zdaw::Clip patternClip (int start, int len, int slot)
    {
        zdaw::Clip clip;
        clip.start = start;
        clip.len = len;
        clip.slot = slot;
        return clip;
    }

    // A note clip of len bars from bar start.
    inline zdaw::Clip noteClip (int start, int len, std::vector<zdaw::Note> notes)
    {
        zdaw::Clip clip;
        clip.start = start;
        clip.len = len;
        clip.noteClip = true;
        clip.notes = std::move (notes);
        return clip;
    }
}
