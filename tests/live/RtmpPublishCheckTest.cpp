/*
 * Feeds hand-built RTMP byte streams to RtmpPublishCheck and compares its verdict, its reason and
 * the bytes it lets through. The first test builds whole sessions from a Publisher and cuts them
 * into pieces of three sizes; the second builds broken input byte by byte, after a handshake or in
 * place of one. Both go through feed, and each run gets a new check, because a check carries its
 * state from one take to the next.
 */
#include "live/core/RtmpPublishCheck.h"
#include "tests/support/RtmpPublisher.h"

#include <gtest/gtest.h>

namespace
{
    using namespace ztest::rtmp;
    using Verdict = zlive::RtmpPublishCheck::Verdict;

    // Cuts the input into pieces of step bytes, the last one possibly shorter, and returns the
    // verdict of the last take. It does not stop at a refusal, so a refused verdict must hold
    // through the pieces that follow. Empty input returns reading; step must be above zero or the
    // loop would not advance.
    Verdict feed (zlive::RtmpPublishCheck& check, const Bytes& in, size_t step, Bytes& out)
    {
        Verdict v = Verdict::reading;
        for (size_t at = 0; at < in.size(); at += step)
            v = check.take (in.data() + at, std::min (step, in.size() - at), out);
        return v;
    }
}

// A publisher passes only with the expected application and key; what it sent reaches the relay
// unchanged, whatever pieces it arrives in, and a refused publish never reaches it whole.
TEST (RtmpPublishCheck, PassesOnlyTheExpectedApplicationAndKey)
{
    struct Case
    {
        const char* what;
        Publisher publisher;
        Verdict verdict;
        const char* reason;
    };
    const Case cases[] = {
        { "the switcher's publish", {}, Verdict::passed, "" },
        { "an application with a trailing slash", { "live/", "pelu" }, Verdict::passed, "" },
        { "a larger chunk size", { "live", "pelu", true, 4096 }, Verdict::passed, "" },
        { "extended timestamps", { "live", "pelu", true, 128, true }, Verdict::passed, "" },
        { "a wrong key", { "live", "guess" }, Verdict::refused, "a wrong stream key" },
        { "the key with more after it", { "live", "pelu2" }, Verdict::refused, "a wrong stream key" },
        { "an empty key", { "live", "" }, Verdict::refused, "a wrong stream key" },
        { "another application", { "live2", "pelu" }, Verdict::refused, "a wrong application" },
        { "a publish without a connect", { "live", "pelu", false }, Verdict::refused, "a publish before its connect" },
    };
    for (const auto& c : cases)
        for (const size_t step : { (size_t) 1, (size_t) 7, (size_t) 100000 })
        {
            SCOPED_TRACE (juce::String (c.what) + ", pieces of " + juce::String ((int) step));
            size_t publishEnds = 0;
            const auto in = session (c.publisher, &publishEnds);
            zlive::RtmpPublishCheck check ("live", "pelu");
            Bytes out;
            EXPECT_EQ (feed (check, in, step, out), c.verdict);
            EXPECT_EQ (check.reason(), juce::String (c.reason));
            // A pass demands the very same bytes; for a refusal the bound is the offset that
            // session stored in publishEnds.
            if (c.verdict == Verdict::passed)
                EXPECT_EQ (out, in);
            else
                EXPECT_LT (out.size(), publishEnds);
        }
}

// What no publisher sends is refused without reading on: another protocol, oversized commands
// and chunks, values nested past any real command, broken chunk streams and values cut short.
TEST (RtmpPublishCheck, RefusesWhatNoPublisherSends)
{
    const auto withConnect = [] (const Bytes& body, uint8_t type = 20, uint32_t chunkSize = 128)
    {
        auto b = handshake();
        chunks (b, type, body, chunkSize);
        return b;
    };
    // Each round below adds a one-letter key and the AMF0 object marker 0x03, so 1000 objects open
    // inside each other and none closes.
    Bytes nested = Amf().str ("connect").num (1).open().b;
    for (int i = 0; i < 1000; ++i)
        nested.insert (nested.end(), { 0, 1, 'x', 0x03 });
    // The string marker 0x02 announces 0x7fff = 32767 bytes, and a single one follows.
    Bytes cut = Amf().str ("connect").num (1).open().key ("app").b;
    cut.insert (cut.end(), { 0x02, 0x7f, 0xff, 'l' });

    Bytes http (4000, ' ');
    const std::string get = "GET / HTTP/1.1\r\n";
    std::copy (get.begin(), get.end(), http.begin());

    Bytes orphan = handshake();
    orphan.insert (orphan.end(), { 0xc5, 1, 2, 3 });   // a continuation on a stream never started

    auto hugeChunks = handshake();
    // Message type 1 sets the chunk size; the value here is 2147483647, one below 2 GiB.
    chunks (hugeChunks, 1, { 0x7f, 0xff, 0xff, 0xff }, 128, 2);

    struct Case
    {
        const char* what;
        Bytes in;
        const char* reason;
    };
    const Case cases[] = {
        { "another protocol", http, "not an RTMP publisher" },
        { "a command over 64 KiB", withConnect (Bytes (70000, 0x05), 20, 65536), "a command too large" },
        { "values nested 1000 deep", withConnect (nested), "a broken connect" },
        { "a string cut short", withConnect (cut), "a broken connect" },
        { "a command that is no AMF", withConnect ({ 0x42, 0x42 }), "a broken command" },
        { "a continuation first", orphan, "a broken chunk stream" },
        { "a chunk size of 2 GiB", hugeChunks, "a chunk size out of range" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        zlive::RtmpPublishCheck check ("live", "pelu");
        Bytes out;
        EXPECT_EQ (feed (check, c.in, 4096, out), Verdict::refused);
        EXPECT_EQ (check.reason(), juce::String (c.reason));
        // A refusal is final: 100 more bytes on the same check are refused again.
        const Bytes more (100, 0);
        EXPECT_EQ (check.take (more.data(), more.size(), out), Verdict::refused);
    }
}
