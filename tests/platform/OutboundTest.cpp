/*
 * Checks which hosts count as loopback, then installs the outbound guard and tries hosts, URLs and
 * argument lists against it. The guard is shared by the process, so the test puts the previous
 * callback back at the end, which also drops the reference to its local list.
 */
#include "platform/Outbound.h"

#include <gtest/gtest.h>

TEST (Outbound, OnlyLoopbackPassesWhileGuarded)
{
    struct Case { const char* host; bool loopback; };
    for (const auto& c : { Case { "127.0.0.1", true }, Case { "127.255.3.9", true }, Case { "localhost", true },
                           Case { "::1", true }, Case { " 127.0.0.1 ", true }, Case { "192.168.10.240", false },
                           Case { "128.0.0.1", false }, Case { "127.0.0", false }, Case { "127.0.0.256", false },
                           Case { "127.0.0.1.example.org", false }, Case { "", false }, Case { "a.127.0.0.1", false } })
        EXPECT_EQ (zplat::isLoopbackHost (c.host), c.loopback) << c.host;

    juce::StringArray refused;
    const auto previous = zplat::guardOutbound ([&refused] (const juce::String& host) { refused.add (host); });
    EXPECT_TRUE (zplat::outboundAllowed ("127.0.0.1"));
    EXPECT_FALSE (zplat::outboundAllowed ("192.168.10.240"));
    EXPECT_TRUE (zplat::outboundUrlAllowed ("rtmp://127.0.0.1:1935/live/key"));
    EXPECT_FALSE (zplat::outboundUrlAllowed ("rtmp://user@a.rtmp.youtube.com/live2"));
    EXPECT_FALSE (zplat::outboundUrlAllowed ("http://[2001:db8::1]:80/x"));
    EXPECT_TRUE (zplat::outboundArgumentsAllowed ({ "ffmpeg", "-i", "rtmp://127.0.0.1/live/x", "-f", "flv" }));
    EXPECT_FALSE (zplat::outboundArgumentsAllowed ({ "ffmpeg", "-i", "rtmp://127.0.0.1/live/x", "rtmps://live.example.com:443/app" }));
    // Refusals arrive in call order and name the bare host: user, port, path and the brackets of
    // an IPv6 address are stripped. Allowed calls add nothing.
    EXPECT_EQ (refused, (juce::StringArray { "192.168.10.240", "a.rtmp.youtube.com", "2001:db8::1", "live.example.com" }));

    // Off, everything passes.
    zplat::releaseOutboundGuard();
    EXPECT_TRUE (zplat::outboundAllowed ("192.168.10.240"));
    zplat::guardOutbound (previous);
}
