#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The one check that every address the live module sends to passes before anything leaves:
// datagram sends, connects, URLs and the addresses in a child process's arguments. In normal
// use every host passes. The test programs switch the guard on, so that only loopback hosts
// (127.0.0.0/8, "localhost", "::1") pass; any other host is refused, nothing is sent, and the
// guard's handler (which fails the running test) is told.
namespace zplat
{
    // True for a numeric 127.x.x.x address, "localhost" and "::1".
    bool isLoopbackHost (const juce::String& host);

    // Whether traffic to the host may leave. Any thread.
    bool outboundAllowed (const juce::String& host);

    // As outboundAllowed, for the host of a URL ("rtmp://host:1935/live", "http://host/path").
    bool outboundUrlAllowed (const juce::String& url);

    // Every argument of a child process that is a URL ("scheme://host...") must be allowed.
    bool outboundArgumentsAllowed (const juce::StringArray& arguments);

    // Switches the guard on: from now on only loopback hosts pass, and each refused host is
    // handed to onRefused (any thread). Meant for test mains; returns the handler it replaces.
    std::function<void (const juce::String& host)> guardOutbound (std::function<void (const juce::String& host)> onRefused);

    // Switches the guard off again.
    void releaseOutboundGuard();
}
