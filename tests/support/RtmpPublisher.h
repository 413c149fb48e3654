/*
 * Appends bytes to growing buffers and reads nothing back. Amf collects the values of one message
 * body, chunks() cuts such a body up behind its headers, and session() runs the handshake and the
 * messages into a single buffer in sending order, without waiting for a server's replies.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// What an RTMP publisher writes, byte for byte: AMF0 values, chunks, the handshake and a whole
// publishing session up to its first media.
namespace ztest::rtmp
{
    using Bytes = std::vector<uint8_t>;
    // AMF0 values and RTMP chunks as a publisher writes them.
    struct Amf
    {
        Bytes b;
        Amf& str (const std::string& s)
        {
            b.push_back (0x02);
            b.push_back ((uint8_t) (s.size() >> 8));
            b.push_back ((uint8_t) s.size());
            b.insert (b.end(), s.begin(), s.end());
            return *this;
        }
        // The argument is ignored: num (1) and num (5) both write the number marker and eight zero
        // bytes, which read as 0.0.
        Amf& num (double)
        {
            b.push_back (0x00);
            b.insert (b.end(), 8, 0);
            return *this;
        }
        Amf& null()
        {
            b.push_back (0x05);
            return *this;
        }
        // A property name carries no type marker, unlike str(), so it belongs between open() and
        // close() with its value right after it.
        Amf& key (const std::string& k)
        {
            b.push_back ((uint8_t) (k.size() >> 8));
            b.push_back ((uint8_t) k.size());
            b.insert (b.end(), k.begin(), k.end());
            return *this;
        }
        Amf& open()
        {
            b.push_back (0x03);
            return *this;
        }
        Amf& close()
        {
            b.insert (b.end(), { 0, 0, 0x09 });
            return *this;
        }
    };

    inline Bytes connect (const std::string& app)
    {
        return Amf().str ("connect").num (1).open().key ("app").str (app).key ("type").str ("nonprivate")
            .key ("flashVer").str ("FMLE/3.0 (compatible; FMSc/1.0)").key ("tcUrl").str ("rtmp://10.0.0.2:1935/" + app)
            .close().b;
    }

    inline Bytes command (const std::string& name, const std::string& stream)
    {
        auto a = Amf().str (name).num (2).null();
        if (! stream.empty())
            a.str (stream);
        return a.b;
    }

    // A message in chunks of chunkSize on chunk stream csid: a type-0 header, then type-3 ones.
    inline void chunks (Bytes& out, uint8_t type, const Bytes& body, uint32_t chunkSize = 128, uint8_t csid = 3, bool extended = false)
    {
        // With the default size, a 300-byte body leaves as pieces of 128, 128 and 44 bytes behind
        // 12 header bytes and two one-byte type-3 headers, 314 bytes in all. An empty body writes
        // its header alone, and chunkSize must be above zero for the loop to advance.
        const auto n = (uint32_t) body.size();
        out.push_back (csid);
        // 0xffffff in the 24-bit time field says that a four-byte extended time follows, here
        // after the first header and again after each type-3 byte.
        const uint32_t time = extended ? 0xffffff : 0;
        out.insert (out.end(), { (uint8_t) (time >> 16), (uint8_t) (time >> 8), (uint8_t) time,
                                 (uint8_t) (n >> 16), (uint8_t) (n >> 8), (uint8_t) n, type, 0, 0, 0, 0 });
        if (extended)
            out.insert (out.end(), { 0, 0, 0x12, 0x34 });
        for (uint32_t at = 0; at < n; at += chunkSize)
        {
            if (at > 0)
            {
                out.push_back ((uint8_t) (0xc0 | csid));
                if (extended)
                    out.insert (out.end(), { 0, 0, 0x12, 0x34 });
            }
            const auto part = std::min (chunkSize, n - at);
            out.insert (out.end(), body.begin() + at, body.begin() + at + part);
        }
    }

    inline Bytes handshake()
    {
        Bytes b (1 + 1536 + 1536, 0x5a);
        b[0] = 3;
        return b;
    }

    struct Publisher
    {
        std::string app = "live", key = "pelu";
        bool connectFirst = true;
        uint32_t chunkSize = 128;
        bool extended = false;
    };

    // Handshake, connect, the usual commands before the publish, the publish, then media.
    inline Bytes session (const Publisher& p, size_t* publishEnds = nullptr)
    {
        auto b = handshake();
        // An RTMP stream starts at 128 bytes per chunk, so another size is announced first, in a
        // message still cut at 128. A size of 4096 goes out as 0, 0, 0x10, 0.
        if (p.chunkSize != 128)
        {
            const auto c = p.chunkSize;
            chunks (b, 1, { (uint8_t) (c >> 24), (uint8_t) (c >> 16), (uint8_t) (c >> 8), (uint8_t) c }, 128, 2);
        }
        if (p.connectFirst)
            chunks (b, 20, connect (p.app), p.chunkSize, 3, p.extended);
        chunks (b, 20, command ("releaseStream", p.key), p.chunkSize);
        chunks (b, 20, command ("FCPublish", p.key), p.chunkSize);
        chunks (b, 20, command ("createStream", {}), p.chunkSize);
        chunks (b, 20, Amf().str ("publish").num (5).null().str (p.key).str ("live").b, p.chunkSize, 8);
        // The offset just past the publish message, where the media begins, lets a caller split
        // the session there.
        if (publishEnds != nullptr)
            *publishEnds = b.size();
        chunks (b, 9, Bytes (3000, 0x17), p.chunkSize, 6);
        return b;
    }
}
