#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace zplat
{
    // SHA-256 over data fed in pieces, for checking downloads against a pinned digest.
    class Sha256
    {
    public:
        Sha256();

        void update (const void* data, size_t size);

        // The digest as 64 lower-case hexadecimal characters; ends this object's use.
        juce::String finishHex();

        // The digest of a whole file read in 16384-byte pieces; empty when it cannot be read.
        static juce::String ofFile (const juce::File& file);

        // The digest of a block in memory.
        static juce::String of (const void* data, size_t size);

    private:
        void block (const uint8_t* p);

        std::array<uint32_t, 8> h;
        uint8_t buffer[64];
        size_t used = 0;
        uint64_t length = 0;
    };
}
