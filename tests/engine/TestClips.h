#pragma once

#include "engine/Clip.h"

#include <utility>
#include <vector>

namespace ztest
{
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
