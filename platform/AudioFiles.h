#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace zplat
{
    // The frames an audio file really holds. A WAV or AIFF header may claim more (a cut-off
    // download, a recording that never finished): the reader would pad the missing part with
    // silence, and a damaged header could ask for gigabytes. Compressed formats report what
    // their stream says.
    juce::int64 framesInFile (const juce::AudioFormatReader& reader, const juce::File& file);

    // What an audio file from outside may be.
    struct AudioLimits
    {
        double maxSeconds = 600.0;      // longer files are cut here
        double minRate = 1000.0;
        double maxRate = 768000.0;
        int maxChannels = 64;
    };

    // The one way an audio file from outside (samples, clips, the decks, previews, the
    // instrument's reference track) is decoded. WAV (also RF64 and extensible), AIFF / AIFF-C,
    // FLAC and Ogg Vorbis are recognised by their content, under a name that fits it (".wav",
    // ".bwf", ".aif", ".aiff", ".aifc", ".flac", ".ogg", as the framework chose). Only a regular file
    // is opened; its header must give 1 to maxChannels channels, 8 to 32 bits per sample (or
    // floating point) and a rate between minRate and maxRate. The frames are what the file
    // really holds: for WAV and AIFF what its bytes hold, whatever the header claims; a FLAC or
    // Ogg stream is decoded to its real end, the buffer growing as it goes, so a length it only
    // claims is never allocated. Sizes are computed without overflow.
    struct DecodedAudio
    {
        juce::AudioBuffer<float> buffer;    // two channels: a mono file in both, else its first two
        double sampleRate = 0.0;
        int fileChannels = 0;
        juce::String format;                // "WAV", "AIFF", "FLAC" or "Ogg Vorbis"
    };

    // False with a short English reason in error when the file is refused or unreadable; a
    // file with no frames is read (a caller that needs some checks the length).
    bool decodeAudioFile (const juce::File& file, const AudioLimits& limits, DecodedAudio& out,
                          juce::String* error = nullptr);

    // A streaming reader of an uncompressed WAV or AIFF from outside, for files too long to
    // decode whole (a video's sound, an export read back): the same checks as decodeAudioFile
    // except the length cap, and lengthInSamples is what the file really holds. Samples come as
    // floats; the framework's own WAV and AIFF parsers are not involved. Null when refused.
    std::unique_ptr<juce::AudioFormatReader> openPcmReader (const juce::File& file, const AudioLimits& limits,
                                                            juce::String* error = nullptr);
}
