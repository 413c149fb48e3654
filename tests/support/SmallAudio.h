#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ztest
{
    // The bytes of a short stereo sine file in a given format ("wav", "aiff" or "flac"), for tests
    // that cut and damage audio headers.
    inline juce::MemoryBlock smallAudioFile (const juce::String& format, int frames = 2000)
    {
        std::unique_ptr<juce::AudioFormat> f;
        if (format == "wav")
            f = std::make_unique<juce::WavAudioFormat>();
        else if (format == "aiff")
            f = std::make_unique<juce::AiffAudioFormat>();
        else
            f = std::make_unique<juce::FlacAudioFormat>();

        juce::MemoryBlock bytes;
        {
            auto* stream = new juce::MemoryOutputStream (bytes, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (f->createWriterFor (stream, 44100.0, 2, 16, {}, 0));
            if (writer == nullptr)
            {
                delete stream;
                return {};
            }
            juce::AudioBuffer<float> buffer (2, frames);
            for (int i = 0; i < frames; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) i));
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        }
        return bytes;
    }

    // A 24-bit 48 kHz stereo WAV of a quiet sine, the given seconds long, written to file.
    inline juce::File sineWav (const juce::File& file, int seconds = 1)
    {
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> buffer (2, 48000 * seconds);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.25f * std::sin ((float) i * 0.05f));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }
}
