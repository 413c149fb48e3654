#include "live/core/SvxScreenShare.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// What the sharing PC sends a viewer after its hello: the answer line and the pictures behind
// it, the input as it stands, then the connection closes. The viewer must see the end, keep
// at most one picture per "QRTF" header, never one larger than it takes, and stop when asked.
namespace
{
    using svx::zavo::ScreenClient;

    bool waitFor (const std::function<bool()>& condition, int ms)
    {
        for (int i = 0; i < ms; ++i)
        {
            if (condition())
                return true;
            juce::Thread::sleep (1);
        }
        return condition();
    }

    // The viewer's hello, up to its line feed.
    std::string helloFrom (juce::StreamingSocket& peer)
    {
        std::string line;
        const auto until = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        while (juce::Time::getMillisecondCounterHiRes() < until && (line.empty() || line.back() != '\n') && line.size() < 256)
        {
            if (peer.waitUntilReady (true, 100) != 1)
                continue;
            char c = 0;
            const int n = peer.read (&c, 1, false);
            if (n == 1)
                line += c;
            else if (! (n < 0 && errno == EINTR))
                break;
        }
        return line;
    }

    int headers (const uint8_t* data, size_t size)
    {
        int n = 0;
        for (size_t i = 0; i + 4 <= size; ++i)
            n += std::memcmp (data + i, "QRTF", 4) == 0 ? 1 : 0;
        return n;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* listener = []
    {
        auto* s = new juce::StreamingSocket();
        ZFUZZ_CHECK (s->createListener (0, "127.0.0.1"));
        return s;
    }();

    ScreenClient client;
    {
        const zfuzz::AlarmStaysHere alarm;
        client.start ("127.0.0.1", listener->getBoundPort(), "pelu");
    }
    std::unique_ptr<juce::StreamingSocket> peer;
    for (int i = 0; i < 100 && peer == nullptr; ++i)   // an accept the alarm ends comes back empty
        peer.reset (listener->waitForNextConnection());
    ZFUZZ_CHECK (peer != nullptr);
    ZFUZZ_CHECK (helloFrom (*peer) == "QRTV1 pelu\n");
    svx::zavo::sendAll (*peer, data, size);
    peer->close();

    // The viewer sees the end of the connection (or of the stream) at once.
    const auto ended = [&client]
    {
        const auto status = client.getStatus();
        return ! status.startsWith ("Verbinden met") && ! status.startsWith ("Live beeld") && status != "Uit";
    };
    ZFUZZ_CHECK (waitFor (ended, 5000), client.getStatus());
    // The viewer's thread closes its socket right after it says so, and a stop closes it too:
    // two closes at once race inside the framework's socket (it clears its host name), which is
    // the stop's matter, not the stream's. Give the thread's own close its moment.
    juce::Thread::sleep (5);

    const auto picture = client.getLatest();
    ZFUZZ_CHECK (client.frameCount() <= headers (data, size), juce::String (client.frameCount()));
    ZFUZZ_CHECK (! picture.isValid()
                     || (picture.getWidth() <= ScreenClient::maxPictureSide && picture.getHeight() <= ScreenClient::maxPictureSide),
                 juce::String (picture.getWidth()) + " x " + juce::String (picture.getHeight()));
    // Stopping waits for the viewer's thread; one that does not end in time is killed, and a
    // killed thread unwinds later over whatever then lives where its viewer was.
    const auto stopping = juce::Time::getMillisecondCounterHiRes();
    client.stop();
    const auto stopMs = juce::Time::getMillisecondCounterHiRes() - stopping;
    ZFUZZ_CHECK (stopMs < 2900.0, "the viewer took " + juce::String (stopMs) + " ms to stop");
    ZFUZZ_CHECK (client.getStatus() == "Uit");
    return 0;
}
