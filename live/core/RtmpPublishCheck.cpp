/*
 * Lets an RTMP publisher's bytes through chunk by chunk until its connect and publish match the
 * expected application and key. take collects input in pending, copies the handshake on, then has
 * nextChunk cut off one chunk per turn. nextChunk rebuilds messages per chunk stream in streams
 * and gives finished ones to message, which reads commands through Amf and changes chunkSize,
 * connected or state. A connect has to come before the publish, and a new chunk size counts from
 * the next chunk on. Both passed and refused are final.
 */
#include "live/core/RtmpPublishCheck.h"
#include "platform/TextInput.h"

namespace zlive
{
    namespace
    {
        constexpr uint8_t setChunkSize = 1;
        constexpr uint8_t amf3Command = 17;
        constexpr uint8_t amf0Command = 20;
        // Bounds the recursion between skip and properties, so that deeply nested input fails
        // instead of using up the stack. The outermost value is depth 0; depth 16 is still read,
        // 17 fails.
        constexpr int maxDepth = 16;

        // Just enough of AMF0 to read a command's name, the connect object's "app" and the
        // publish's stream name, and to step over every other value.
        class Amf
        {
        public:
            Amf (const uint8_t* d, size_t n) : data (d), size (n) {}

            bool failed() const noexcept { return bad; }

            bool peek (uint8_t& marker)
            {
                if (at >= size)
                    return fail();
                marker = data[at];
                return true;
            }

            bool string (juce::String& out)
            {
                uint8_t marker = 0;
                if (! peek (marker) || (marker != 0x02 && marker != 0x0c))
                    return fail();
                ++at;
                uint32_t length = 0;
                if (! (marker == 0x02 ? number16 (length) : number32 (length)))
                    return false;
                return text (length, out);
            }

            bool skip (int depth = 0)
            {
                uint8_t marker = 0;
                if (depth > maxDepth || ! peek (marker))
                    return fail();
                ++at;
                uint32_t n = 0;
                switch (marker)
                {
                    case 0x00: return bytes (8);                                   // number
                    case 0x01: return bytes (1);                                   // boolean
                    case 0x02: return number16 (n) && bytes (n);                   // string
                    case 0x0c: return number32 (n) && bytes (n);                   // long string
                    case 0x05:                                                     // null
                    case 0x06: return true;                                        // undefined
                    case 0x0b: return bytes (10);                                  // date
                    case 0x03: return properties ({}, nullptr, depth);             // object
                    // The count is read only to get past it, as the pairs end at the same marker
                    // as an object's.
                    case 0x08: return number32 (n) && properties ({}, nullptr, depth);   // ECMA array
                    case 0x0a:                                                     // strict array
                        if (! number32 (n))
                            return false;
                        // A huge count cannot keep this running: each element takes at least its
                        // marker byte, so skip fails once the data runs out.
                        for (uint32_t i = 0; i < n; ++i)
                            if (! skip (depth + 1))
                                return false;
                        return true;
                    default: return fail();
                }
            }

            // An object's properties up to its end marker; the string value of the property named
            // wanted goes to found.
            bool properties (const juce::String& wanted, juce::String* found, int depth)
            {
                for (;;)
                {
                    uint32_t length = 0;
                    juce::String name;
                    if (! number16 (length) || ! text (length, name))
                        return false;
                    // An empty name announces the end and must be followed by 0x09, so the bytes
                    // 00 00 09 close an object.
                    if (length == 0)
                    {
                        uint8_t end = 0;
                        if (! peek (end) || end != 0x09)
                            return fail();
                        ++at;
                        return true;
                    }
                    uint8_t marker = 0;
                    // A wanted property that is not a string is skipped and leaves found as it
                    // was. If the name comes twice, the later string replaces the earlier one.
                    if (found != nullptr && name == wanted && peek (marker) && (marker == 0x02 || marker == 0x0c))
                    {
                        if (! string (*found))
                            return false;
                    }
                    else if (! skip (depth + 1))
                    {
                        return false;
                    }
                }
            }

            // Matches only the object's own properties: nested objects are walked by skip, which
            // passes no found.
            bool object (const juce::String& wanted, juce::String& found)
            {
                uint8_t marker = 0;
                if (! peek (marker) || marker != 0x03)
                    return fail();
                ++at;
                return properties (wanted, &found, 0);
            }

        private:
            bool fail() noexcept
            {
                bad = true;
                return false;
            }

            bool bytes (size_t n)
            {
                // at never exceeds size, so the subtraction cannot wrap, while at + n might for a
                // large claimed length.
                if (size - at < n)
                    return fail();
                at += n;
                return true;
            }

            bool number16 (uint32_t& n)
            {
                if (size - at < 2)
                    return fail();
                n = (uint32_t) data[at] << 8 | data[at + 1];
                at += 2;
                return true;
            }

            bool number32 (uint32_t& n)
            {
                if (size - at < 4)
                    return fail();
                n = (uint32_t) data[at] << 24 | (uint32_t) data[at + 1] << 16 | (uint32_t) data[at + 2] << 8 | data[at + 3];
                at += 4;
                return true;
            }

            bool text (uint32_t n, juce::String& out)
            {
                if (size - at < n)
                    return fail();
                out = zplat::textFromUtf8 (data + at, n);
                at += n;
                return true;
            }

            const uint8_t* data;
            size_t size;
            size_t at = 0;
            bool bad = false;
        };

        uint32_t be24 (const uint8_t* p) { return (uint32_t) p[0] << 16 | (uint32_t) p[1] << 8 | p[2]; }

        // The application without a trailing slash or query, as clients differ there.
        juce::String plainApp (juce::String a)
        {
            // The query goes first, so that a slash before it becomes the last character:
            // "live/?a=1" turns into "live/" and then "live".
            a = a.upToFirstOccurrenceOf ("?", false, false);
            while (a.endsWithChar ('/'))
                a = a.dropLastCharacters (1);
            return a;
        }
    }

    // The expected application is reduced here and the received one in message, so both are
    // compared in the same form. The key stays as given and has to match exactly.
    RtmpPublishCheck::RtmpPublishCheck (juce::String a, juce::String k) : app (plainApp (std::move (a))), key (std::move (k)) {}

    // Empties pending, into which nextChunk's p points, so nothing may read through p or use old
    // offsets after this call.
    void RtmpPublishCheck::refuse (const juce::String& text)
    {
        state = Verdict::refused;
        why = text;
        pending.clear();
        streams.clear();
    }

    RtmpPublishCheck::Verdict RtmpPublishCheck::take (const void* data, size_t size, std::vector<uint8_t>& out)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        if (state == Verdict::passed)
        {
            out.insert (out.end(), bytes, bytes + size);
            return state;
        }
        if (state == Verdict::refused)
            return state;

        pending.insert (pending.end(), bytes, bytes + size);
        size_t used = 0;
        while (state == Verdict::reading && used < pending.size())
        {
            if (handshakeLeft > 0)
            {
                // C0 names the version (3); C1 and C2 are opaque.
                if (used == 0 && handshakeLeft == 1 + 1536 + 1536 && pending[0] != 3)
                {
                    refuse ("not an RTMP publisher");
                    return state;
                }
                // The handshake's 3073 bytes may be spread over several calls; handshakeLeft
                // carries the rest over, and chunk parsing starts only at 0.
                const auto n = std::min (handshakeLeft, pending.size() - used);
                out.insert (out.end(), pending.begin() + (std::ptrdiff_t) used, pending.begin() + (std::ptrdiff_t) (used + n));
                used += n;
                handshakeLeft -= n;
                continue;
            }

            const auto n = nextChunk (pending.data() + used, pending.size() - used);
            // Has to come before the test of n, because nextChunk returns 0 for a refusal as well
            // as for an incomplete chunk.
            if (state == Verdict::refused)
                return state;
            if (n == 0)
                break;
            out.insert (out.end(), pending.begin() + (std::ptrdiff_t) used, pending.begin() + (std::ptrdiff_t) (used + n));
            used += n;
        }

        if (state == Verdict::passed)
        {
            // The chunk with the publish went out in the loop; the bytes behind it follow here
            // unparsed.
            out.insert (out.end(), pending.begin() + (std::ptrdiff_t) used, pending.end());
            pending.clear();
            streams.clear();
        }
        else if (state == Verdict::reading)
        {
            // What stays is the start of an incomplete chunk, which the next call parses again
            // from its first byte.
            pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t) used);
        }
        return state;
    }

    // Works on a copy of the stream's state and stores it only when the whole chunk is there.
    // Returning 0 for missing bytes therefore changes nothing, and the same chunk can be parsed
    // again later.
    size_t RtmpPublishCheck::nextChunk (const uint8_t* p, size_t have)
    {
        if (have < 1)
            return 0;

        const int format = p[0] >> 6;
        uint32_t id = p[0] & 0x3fu;
        size_t at = 1;
        if (id == 0)
        {
            if (have < 2)
                return 0;
            id = 64u + p[1];
            at = 2;
        }
        else if (id == 1)
        {
            if (have < 3)
                return 0;
            // The low byte comes first: 0A 01 gives 64 + 10 + 256 = 330.
            id = 64u + p[1] + 256u * p[2];
            at = 3;
        }

        static constexpr size_t headerSizes[] = { 11, 7, 3, 0 };
        const size_t header = headerSizes[format];
        if (have < at + header)
            return 0;

        const auto known = streams.find (id);
        // Formats 1 to 3 leave out fields and take them from the stream's previous chunk, so they
        // need one.
        if (format != 0 && known == streams.end())
        {
            refuse ("a broken chunk stream");
            return 0;
        }
        ChunkStream current = known != streams.end() ? known->second : ChunkStream {};
        // A message is still open here, and only format 3 may continue it. A new, smaller length
        // would make length - received wrap below.
        if (format < 3 && current.received > 0)
        {
            refuse ("a broken chunk stream");
            return 0;
        }

        if (format < 3)
        {
            // A time field of all ones means four more bytes after the header. The flag stays with
            // the stream, as format 3 chunks have no time field of their own but are read with
            // those four bytes too.
            current.extendedTime = be24 (p + at) == 0xffffffu;
            if (format < 2)
            {
                current.length = be24 (p + at + 3);
                current.type = p[at + 6];
            }
        }
        at += header;
        if (current.extendedTime)
            at += 4;
        if (have < at)
            return 0;

        const bool kept = current.type == setChunkSize || current.type == amf0Command || current.type == amf3Command;
        // Tested on the announced length, before any payload is collected, so body stays within
        // maxCommandSize. Other types may be longer, as only their byte count is kept.
        if (kept && current.length > maxCommandSize)
        {
            refuse ("a command too large");
            return 0;
        }

        // A message of 300 bytes at chunk size 128 comes as 128, 128 and 44.
        const auto payload = std::min (chunkSize, current.length - current.received);
        if (have < at + payload)
            return 0;

        // The whole chunk is there: take it in.
        if (kept)
            current.body.insert (current.body.end(), p + at, p + at + payload);
        current.received += payload;
        const size_t chunkBytes = at + payload;

        if (current.received >= current.length)
        {
            const auto type = current.type;
            // The body is moved out and the stream stored before message runs, since a refusal
            // there clears streams. Length and type remain, so a format 3 chunk can start another
            // message with them.
            const auto body = std::move (current.body);
            current.body = {};
            current.received = 0;
            streams[id] = current;
            message (type, body);
        }
        else
        {
            streams[id] = std::move (current);
        }
        // Returning 0 after a refusal keeps the offending chunk from being appended to out.
        return state == Verdict::refused ? 0 : chunkBytes;
    }

    void RtmpPublishCheck::message (uint8_t type, const std::vector<uint8_t>& body)
    {
        if (type == setChunkSize)
        {
            if (body.size() < 4)
                return refuse ("a broken chunk size");
            const auto size = ((uint32_t) body[0] << 24 | (uint32_t) body[1] << 16 | (uint32_t) body[2] << 8 | body[3]) & 0x7fffffffu;
            // With a size of 0 no chunk would carry payload, and a message with a body would never
            // end.
            if (size == 0 || size > maxChunkSize)
                return refuse ("a chunk size out of range");
            chunkSize = size;
            return;
        }
        if (type != amf0Command && type != amf3Command)
            return;

        // An AMF3 command starts with one byte before its AMF0 values.
        const size_t skip = type == amf3Command ? 1 : 0;
        if (body.size() < skip)
            return refuse ("a broken command");
        Amf amf (body.data() + skip, body.size() - skip);
        juce::String name;
        if (! amf.string (name) || ! amf.skip())   // the name, then the transaction number
            return refuse ("a broken command");

        // Commands with other names match neither branch and go on unchanged.
        if (name == "connect")
        {
            juce::String named;
            if (! amf.object ("app", named))
                return refuse ("a broken connect");
            if (plainApp (named) != app)
                return refuse ("a wrong application");
            connected = true;
        }
        else if (name == "publish")
        {
            juce::String stream;
            if (! amf.skip() || ! amf.string (stream))   // a null, then the stream name
                return refuse ("a broken publish");
            if (! connected)
                return refuse ("a publish before its connect");
            if (stream != key)
                return refuse ("a wrong stream key");
            // nextChunk still returns this chunk's size, so take hands the publish on and then
            // leaves its loop.
            state = Verdict::passed;
        }
    }
}
