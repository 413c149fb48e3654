#pragma once

#include "tests/support/SmallAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <vector>

namespace ztest
{
    // Small audio files whose headers are hostile, written byte by byte: each broke a reader
    // of the framework once (memory corruption, a hang, a division by zero, gigabytes asked
    // for). Every reader of outside audio must refuse them or read only what they hold.
    namespace hostileAudio
    {
        inline void put16le (juce::MemoryOutputStream& o, int v) { o.writeShort ((short) v); }
        inline void put32le (juce::MemoryOutputStream& o, juce::uint32 v) { o.writeInt ((int) v); }
        inline void put16be (juce::MemoryOutputStream& o, int v) { o.writeShortBigEndian ((short) v); }
        inline void put32be (juce::MemoryOutputStream& o, juce::uint32 v) { o.writeIntBigEndian ((int) v); }

        // A PCM WAV with any header fields; dataBytes of ramp bytes follow, while the data
        // chunk claims claimedData bytes (-1: what is there).
        inline juce::MemoryBlock wav (int channels, int bits, juce::uint32 rate, int dataBytes, juce::int64 claimedData = -1,
                                      int tag = 1)
        {
            juce::MemoryOutputStream o;
            o.write ("RIFF", 4);
            put32le (o, (juce::uint32) (36 + dataBytes));
            o.write ("WAVEfmt ", 8);
            put32le (o, 16);
            put16le (o, tag);
            put16le (o, channels);
            put32le (o, rate);
            put32le (o, rate * (juce::uint32) (channels * bits / 8));
            put16le (o, channels * bits / 8);
            put16le (o, bits);
            o.write ("data", 4);
            put32le (o, claimedData < 0 ? (juce::uint32) dataBytes : (juce::uint32) claimedData);
            for (int i = 0; i < dataBytes; ++i)
                o.writeByte ((char) (i * 7));
            return o.getMemoryBlock();
        }

        // An AIFF; the sound chunk may come before the header chunk.
        inline juce::MemoryBlock aiff (int channels, int bits, juce::uint32 frames, int dataBytes, bool soundFirst = false)
        {
            juce::MemoryOutputStream comm;
            comm.write ("COMM", 4);
            put32be (comm, 18);
            put16be (comm, channels);
            put32be (comm, frames);
            put16be (comm, bits);
            const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
            comm.write (rate44100, 10);

            juce::MemoryOutputStream ssnd;
            ssnd.write ("SSND", 4);
            put32be (ssnd, (juce::uint32) (8 + dataBytes));
            put32be (ssnd, 0);
            put32be (ssnd, 0);
            for (int i = 0; i < dataBytes; ++i)
                ssnd.writeByte ((char) (i * 5));

            juce::MemoryOutputStream o;
            o.write ("FORM", 4);
            put32be (o, (juce::uint32) (4 + comm.getDataSize() + ssnd.getDataSize()));
            o.write ("AIFF", 4);
            const auto& first = soundFirst ? ssnd : comm;
            const auto& second = soundFirst ? comm : ssnd;
            o.write (first.getData(), first.getDataSize());
            o.write (second.getData(), second.getDataSize());
            return o.getMemoryBlock();
        }

        // A real FLAC of the given length whose stream header claims about 68 billion frames.
        inline juce::MemoryBlock flacClaimingTooMuch (int frames)
        {
            auto bytes = smallAudioFile ("flac", frames);
            auto* b = static_cast<unsigned char*> (bytes.getData());
            // "fLaC", the block header, then 18 bytes of sizes, rate, channels and bits: the
            // 36-bit frame count starts at bit 172.
            b[21] |= 0x0f;
            for (int i = 22; i < 26; ++i)
                b[i] = 0xff;
            return bytes;
        }

        // 42 bytes: a FLAC stream header alone, claiming an hour of audio at 48 kHz.
        inline juce::MemoryBlock flacHeaderOnly()
        {
            auto bytes = flacClaimingTooMuch (4096);
            bytes.setSize (42);
            auto* b = static_cast<unsigned char*> (bytes.getData());
            b[4] = 0x80;   // last metadata block
            const juce::uint64 frames = 48000ull * 3600ull;
            b[21] = (unsigned char) ((b[21] & 0xf0) | ((frames >> 32) & 0x0f));
            for (int i = 0; i < 4; ++i)
                b[22 + i] = (unsigned char) (frames >> (24 - 8 * i));
            return bytes;
        }

        // The Ogg page checksum (polynomial 0x04c11db7, not reflected, over the page with its
        // own checksum field zeroed).
        inline juce::uint32 oggCrc (const unsigned char* data, size_t size)
        {
            juce::uint32 crc = 0;
            for (size_t i = 0; i < size; ++i)
            {
                crc ^= (juce::uint32) data[i] << 24;
                for (int k = 0; k < 8; ++k)
                    crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
            }
            return crc;
        }

        // A real Ogg Vorbis of the given length whose last page claims a huge position, with
        // its checksum mended so the claim stands.
        inline juce::MemoryBlock oggClaimingTooMuch (int frames)
        {
            juce::MemoryBlock bytes;
            {
                juce::OggVorbisAudioFormat ogg;
                auto* stream = new juce::MemoryOutputStream (bytes, false);
                std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (stream, 44100.0, 2, 16, {}, 0));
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

            auto* b = static_cast<unsigned char*> (bytes.getData());
            const auto size = bytes.getSize();
            size_t last = 0;
            for (size_t at = 0; at + 27 <= size; ++at)
                if (std::memcmp (b + at, "OggS", 4) == 0)
                    last = at;
            auto* page = b + last;
            const juce::uint64 claimed = 1ull << 40;
            for (int i = 0; i < 8; ++i)
                page[6 + i] = (unsigned char) (claimed >> (8 * i));
            size_t pageSize = 27 + page[26];
            for (int i = 0; i < page[26]; ++i)
                pageSize += page[27 + i];
            std::memset (page + 22, 0, 4);
            const auto crc = oggCrc (page, pageSize);
            for (int i = 0; i < 4; ++i)
                page[22 + i] = (unsigned char) (crc >> (8 * i));
            return bytes;
        }

        struct Case
        {
            const char* name;
            juce::MemoryBlock bytes;
        };

        // Headers every reader must refuse.
        inline std::vector<Case> refused()
        {
            return {
                { "channels-32768.wav", wav (32768, 16, 44100, 4800) },
                { "channels-65535.wav", wav (65535, 16, 44100, 4800) },
                { "channels-4000.wav", wav (4000, 16, 44100, 48000) },
                { "channels-4000.aiff", aiff (4000, 16, 6, 48000) },
                { "sound-before-header-4bit.aiff", aiff (2, 4, 4800, 4800, true) },
                { "bits-4.aiff", aiff (2, 4, 4800, 4800) },
                { "bits-0.wav", wav (2, 0, 44100, 4800) },
                { "bits-48.wav", wav (2, 48, 44100, 4800) },
                { "rate-0.wav", wav (2, 16, 0, 4800) },
                { "rate-huge.wav", wav (2, 16, 0xffffffffu, 4800) },
                { "alaw.wav", wav (2, 8, 44100, 4800, -1, 6) },
                { "channels-0.wav", wav (0, 16, 44100, 4800) },
            };
        }
    }
}
