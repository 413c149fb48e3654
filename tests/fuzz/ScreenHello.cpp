#include "live/core/SvxScreenShare.h"
#include "tests/fuzz/FuzzSupport.h"

#include <sys/socket.h>

ZAVO_FUZZ_INIT

// What a viewer says to the picture-sharing server, from its first byte: a server of its own
// for every input (it shuts an address out after a few wrong hellos) with the access code
// "pelu", on a loopback port. The server answers within its hello time, admits only the line
// "QRTV1 pelu" (spaces around the code aside), and shares on for the next viewer.
namespace
{
    using svx::zavo::ScreenServer;

    bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 5000; ++i)
        {
            if (condition())
                return true;
            juce::Thread::sleep (1);
        }
        return condition();
    }

    // The server's answer to the bytes, up to the peer's close.
    juce::String answerTo (int port, const void* bytes, size_t size)
    {
        juce::StreamingSocket viewer;
        bool connected = false;
        for (int i = 0; i < 20 && ! connected; ++i)   // a connect the alarm ends fails
            connected = viewer.connect ("127.0.0.1", port, 2000);
        ZFUZZ_CHECK (connected);
        svx::zavo::sendAll (viewer, bytes, size);
        ::shutdown (viewer.getRawSocketHandle(), SHUT_WR);   // the hello ends here
        juce::MemoryBlock answer;
        const auto until = juce::Time::getMillisecondCounterHiRes() + 1000.0 * (ScreenServer::helloWithinMs / 1000 + 2);
        while (answer.getSize() < 3 && juce::Time::getMillisecondCounterHiRes() < until)
        {
            if (viewer.waitUntilReady (true, 100) != 1)
                continue;
            char part[16];
            const int n = viewer.read (part, (int) sizeof (part), false);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            answer.append (part, (size_t) n);
        }
        return answer.toString();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    ScreenServer server;
    {
        const zfuzz::AlarmStaysHere alarm;
        server.start (0, "pelu");
    }
    ZFUZZ_CHECK (waitFor ([&server] { return server.getStatus().startsWith ("Deelt beeld"); }), server.getStatus());
    const int port = server.listener.getBoundPort();

    const auto answer = answerTo (port, data, size);
    ZFUZZ_CHECK (answer == "OK\n" || answer == "NO\n", answer.quoted());

    const std::string sent (reinterpret_cast<const char*> (data), size);
    const auto line = sent.substr (0, sent.find ('\n'));
    if (answer == "OK\n")
        ZFUZZ_CHECK (sent.find ('\n') != std::string::npos && line.rfind ("QRTV1 ", 0) == 0 && line.find ("pelu") != std::string::npos
                         && line.size() <= (size_t) svx::zavo::maxLineLength,
                     juce::String (line).quoted());
    if (line == "QRTV1 pelu" && sent.size() > line.size())
        ZFUZZ_CHECK (answer == "OK\n");

    // Still sharing: a viewer that knows the code comes in.
    const char hello[] = "QRTV1 pelu\n";
    ZFUZZ_CHECK (answerTo (port, hello, sizeof (hello) - 1) == "OK\n");

    // Stopping waits for the server's threads; one that does not end in time is killed.
    const auto stopping = juce::Time::getMillisecondCounterHiRes();
    server.stop();
    const auto stopMs = juce::Time::getMillisecondCounterHiRes() - stopping;
    ZFUZZ_CHECK (stopMs < 2900.0, "the server took " + juce::String (stopMs) + " ms to stop");
    return 0;
}
