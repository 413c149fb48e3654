#pragma once

#include "engine/Clip.h"

#include <juce_core/juce_core.h>

namespace zdaw::standin
{
    // Export naming and the clip's MIDI file, until the export and MIDI file parts of project/
    // give the engine its own: the first free "<name> xNN.wav" (01 to 9999) in the Export
    // folder, and one clip's notes written as a standard MIDI file beside the target and moved
    // over it (true when written).
    juce::File nextFreeExportFile (const juce::String& name);
    bool exportMidi (const Clip& clip, double bpm, bool drums, const juce::File& file);
}
