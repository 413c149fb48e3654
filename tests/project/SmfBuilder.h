#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

namespace ztest
{
    // Standard MIDI files byte by byte, for import fixtures: tracks are written event by event
    // with the delta before each, and the file wraps them with any header the test wants.
    struct SmfTrack
    {
        juce::MemoryOutputStream bytes;

        static void vlq (juce::MemoryOutputStream& out, uint32_t v)
        {
            uint8_t tmp[5];
            int n = 0;
            tmp[n++] = (uint8_t) (v & 0x7f);
            while ((v >>= 7) != 0)
                tmp[n++] = (uint8_t) ((v & 0x7f) | 0x80);
            while (n > 0)
                out.writeByte ((char) tmp[--n]);
        }

        // An event of raw bytes after a delta (running status: leave the status out).
        SmfTrack& ev (uint32_t delta, std::initializer_list<int> data)
        {
            vlq (bytes, delta);
            for (int b : data)
                bytes.writeByte ((char) (uint8_t) b);
            return *this;
        }

        SmfTrack& meta (uint32_t delta, int type, const juce::MemoryBlock& body)
        {
            vlq (bytes, delta);
            bytes.writeByte ((char) 0xff);
            bytes.writeByte ((char) type);
            vlq (bytes, (uint32_t) body.getSize());
            bytes.write (body.getData(), body.getSize());
            return *this;
        }

        SmfTrack& text (uint32_t delta, int type, const juce::String& s)
        {
            return meta (delta, type, juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()));
        }

        SmfTrack& tempo (uint32_t delta, uint32_t micros)
        {
            const char b[3] = { (char) (micros >> 16), (char) (micros >> 8), (char) micros };
            return meta (delta, 0x51, juce::MemoryBlock (b, 3));
        }

        SmfTrack& on (uint32_t delta, int channel, int key, int vel) { return ev (delta, { 0x90 | (channel - 1), key, vel }); }
        SmfTrack& off (uint32_t delta, int channel, int key) { return ev (delta, { 0x80 | (channel - 1), key, 64 }); }
        SmfTrack& end (uint32_t delta = 0) { return ev (delta, { 0xff, 0x2f, 0x00 }); }

        // The MTrk chunk; a length other than -1 is written in place of the true one.
        juce::MemoryBlock chunk (int64_t length = -1) const
        {
            juce::MemoryOutputStream out;
            out.write ("MTrk", 4);
            out.writeIntBigEndian ((int) (length < 0 ? (int64_t) bytes.getDataSize() : length));
            out.write (bytes.getData(), bytes.getDataSize());
            return out.getMemoryBlock();
        }
    };

    // Header and chunks; declaredTracks -1 counts the chunks.
    inline juce::MemoryBlock smfFile (int format, int division, const std::vector<juce::MemoryBlock>& chunks,
                                      int declaredTracks = -1)
    {
        juce::MemoryOutputStream out;
        out.write ("MThd", 4);
        out.writeIntBigEndian (6);
        out.writeShortBigEndian ((short) format);
        out.writeShortBigEndian ((short) (declaredTracks < 0 ? (int) chunks.size() : declaredTracks));
        out.writeShortBigEndian ((short) division);
        for (const auto& c : chunks)
            out.write (c.getData(), c.getSize());
        return out.getMemoryBlock();
    }

    // SMPTE timing: frames per second and ticks per frame.
    inline int smpteDivision (int fps, int ticksPerFrame) { return ((256 - fps) << 8) | ticksPerFrame; }
}
