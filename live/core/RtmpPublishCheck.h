#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zlive
{
    // Reads what an RTMP publisher sends, up to its publish command, and decides whether it may
    // reach the relay: its connect must name the expected application and its publish the
    // expected stream key. Until then, bytes are handed on a whole chunk at a time, and a chunk
    // that completes a command is handed on only once that command has been checked, so the relay
    // never sees a whole publish with a wrong key. After the verdict "passed" everything is handed
    // on as it comes.
    class RtmpPublishCheck
    {
    public:
        enum class Verdict
        {
            reading,
            passed,
            refused
        };

        // Larger chunks or commands before the publish are refused (no publisher needs them).
        static constexpr uint32_t maxChunkSize = 1u << 20;
        static constexpr uint32_t maxCommandSize = 64u * 1024u;

        RtmpPublishCheck (juce::String app, juce::String key);

        // Takes the next bytes from the publisher. What may go on to the relay is appended to out.
        Verdict take (const void* data, size_t size, std::vector<uint8_t>& out);

        Verdict verdict() const noexcept { return state; }

        // The commands read so far (name and transaction number), for whoever answers them;
        // taking them empties the list.
        struct Command
        {
            juce::String name;
            double transaction = 0.0;
        };
        std::vector<Command> takeCommands() { return std::exchange (commands, {}); }

        // The acknowledgement window the publisher asked for (its "window acknowledgement size"):
        // it expects an acknowledgement after every so many bytes it sends; 0 when it asked none.
        uint32_t publisherWindow() const noexcept { return window; }
        // Why it was refused, for the log; never holds the key that was sent.
        const juce::String& reason() const noexcept { return why; }

    private:
        struct ChunkStream
        {
            uint32_t length = 0;
            uint8_t type = 0;
            uint32_t received = 0;
            bool extendedTime = false;
            std::vector<uint8_t> body;
        };

        // Takes in the chunk that starts at p and returns its size; 0 when it is not all there yet.
        size_t nextChunk (const uint8_t* p, size_t have);
        void refuse (const juce::String& text);
        void message (uint8_t type, const std::vector<uint8_t>& body);

        juce::String app, key;
        Verdict state = Verdict::reading;
        juce::String why;
        std::vector<uint8_t> pending;
        size_t handshakeLeft = 1 + 1536 + 1536;
        uint32_t chunkSize = 128;
        bool connected = false;
        std::map<uint32_t, ChunkStream> streams;
        std::vector<Command> commands;
        uint32_t window = 0;
    };
}
