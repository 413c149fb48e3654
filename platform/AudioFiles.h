#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace zplat
{
    // The frames an audio file really holds. A WAV or AIFF header may claim more (a cut-off
    // download, a recording that never finished): the reader would pad the missing part with
    // silence, and a damaged header could ask for gigabytes. Compressed formats report what
    // their stream says.
    juce::int64 framesInFile (const juce::AudioFormatReader& reader, const juce::File& file);
}
