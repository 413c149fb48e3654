/*
 * Tests ScreenServer and ScreenClient over real loopback sockets, mostly one at a time against a
 * hand-written peer: RawViewer speaks to the real server, FakeServer answers the real client. A
 * connection starts with a hello line, gets the three bytes "OK\n" or "NO\n", and after an OK
 * carries pictures, each behind an 8-byte header of "QRTF" and a big-endian length. Server and
 * client work on threads of their own, so the tests wait for a status or a count before the next
 * step. A picture pushed before the server counts a viewer is not encoded, which is why
 * viewerCount is awaited first.
 */
#include "live/core/PublisherGate.h"
#include "live/core/SvxEventLog.h"
#include "live/core/SvxScreenShare.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace
{
    using svx::zavo::ScreenClient;
    using svx::zavo::ScreenServer;

    using ztest::waitFor;

    juce::Image picture (int w, int h)
    {
        juce::Image im (juce::Image::RGB, w, h, true);
        juce::Graphics g (im);
        g.setGradientFill ({ juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, (float) w, (float) h, false });
        g.fillAll();
        return im;
    }

    juce::MemoryBlock jpegOf (const juce::Image& im)
    {
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (im, out);
        return out.getMemoryBlock();
    }

    // A raw viewer: connects, optionally says a hello, and reads the answer.
    struct RawViewer
    {
        // A failed connect is kept in connected instead of failing the test here, because one test
        // expects the connection to be refused.
        explicit RawViewer (int port) { connected = socket.connect ("127.0.0.1", port, 2000); }

        juce::String hello (const juce::String& line)
        {
            // The byte count leaves out the terminating zero, so nothing follows the line on the
            // wire. A failed send is not reported; it shows as an empty or short answer.
            svx::zavo::sendAll (socket, line.toRawUTF8(), line.getNumBytesAsUTF8());
            return answer();
        }

        // Collects at most three bytes, the length of "OK\n" and "NO\n", so that picture data
        // behind an OK stays in the socket for a later reader. On a timeout or a closed connection
        // it returns what has come so far, possibly an empty string.
        juce::String answer (int timeoutMs = 3000)
        {
            char reply[3] = {};
            int got = 0;
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (got < 3 && juce::Time::getMillisecondCounter() < until)
            {
                if (socket.waitUntilReady (true, 100) != 1)
                    continue;
                // Without blocking for the full count, a read may bring one or two bytes; got
                // moves the target along until the three are together.
                const auto n = socket.read (reply + got, 3 - got, false);
                if (n <= 0)
                    break;
                got += n;
            }
            return juce::String (reply, (size_t) got);
        }

        juce::StreamingSocket socket;
        bool connected = false;
    };

    // A stand-in server: accepts connections on a loopback port and hands each to a handler.
    struct FakeServer : juce::Thread
    {
        // The listener is up before the thread starts, so a client may connect as soon as the
        // constructor returns. The handler runs on this thread, and whatever it captures by
        // reference must outlive the server.
        explicit FakeServer (std::function<void (juce::StreamingSocket&)> h) : juce::Thread ("fake share"), handler (std::move (h))
        {
            port = zlive::PublisherGate::freeLoopbackPort();
            listener.createListener (port, "127.0.0.1");
            startThread();
        }

        // The flag goes up before the listener closes, so the wait for a connection that ends then
        // is followed by a return. A handler still running has 3000 ms to finish before stopThread
        // ends the thread by force; tests whose handler loops on a hold flag clear it first.
        ~FakeServer() override
        {
            signalThreadShouldExit();
            listener.close();
            stopThread (3000);
        }

        void run() override
        {
            while (! threadShouldExit())
            {
                // The connection is owned here and closes when the handler returns, so a handler
                // must stay in its body for as long as the peer should see it open. Connections
                // are served one after another.
                std::unique_ptr<juce::StreamingSocket> s (listener.waitForNextConnection());
                if (s == nullptr || threadShouldExit())
                    return;
                // Counted before the handler runs, so a test can see a reconnect while that
                // connection is still being served.
                ++accepted;
                handler (*s);
            }
        }

        std::function<void (juce::StreamingSocket&)> handler;
        juce::StreamingSocket listener;
        int port = 0;
        std::atomic<int> accepted { 0 };
    };

    // Takes the hello off the socket before a handler answers. Closing a TCP socket with unread
    // input can reset the connection and cost the peer the answer just sent.
    void drainHello (juce::StreamingSocket& s)
    {
        std::atomic<bool> on { true };
        svx::zavo::readLine (s, on, 2000);
    }

    // A picture whose JPEG is large (noise compresses badly): about 200 KB or more at the
    // server's size and quality.
    juce::Image noisePicture (int w, int h)
    {
        juce::Image im (juce::Image::RGB, w, h, false);
        // The fixed seed gives the same noise, and so the same JPEG size, on every run.
        juce::Random random (42);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                im.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        return im;
    }

    // Reads bytes as they come, at most bytesPerSecond, and counts the whole pictures in them
    // (header, then a payload from a JPEG start to a JPEG end); the end of the connection is
    // noted.
    struct ThrottledReader
    {
        // Holds the socket by reference, so the viewer that owns it must outlive the reader.
        ThrottledReader (juce::StreamingSocket& s, int rate) : socket (s), bytesPerSecond (rate)
        {
            // A small receive window, so the server's send buffer fills as over a slow link.
            const int small = 16384;
            ::setsockopt (socket.getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof (small));
        }

        // Reads for ms milliseconds; false once the server ended the connection.
        bool readFor (int ms)
        {
            const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
            while (juce::Time::getMillisecondCounterHiRes() < until)
            {
                char chunk[2048];
                const auto ready = socket.waitUntilReady (true, 20);
                if (ready == 0)
                    continue;
                // recv is called directly to tell an ended connection (0) from one with nothing to
                // read yet (EAGAIN). MSG_DONTWAIT keeps a mistaken readiness from blocking past
                // the deadline.
                const auto n = ready < 0 ? -1 : ::recv (socket.getRawSocketHandle(), chunk, sizeof (chunk), MSG_DONTWAIT);
                // ready is tested first because errno says nothing about this round when recv was
                // not called.
                if (ready < 0 || n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                {
                    ended = true;
                    return false;
                }
                if (n < 0)
                    continue;
                take (chunk, (size_t) n);
                // Sleeps for the time these bytes would take at the chosen rate: 2048 bytes at
                // 200000 a second give 10 ms.
                juce::Thread::sleep ((int) (1000 * n / bytesPerSecond));
            }
            return true;
        }

        void take (const char* bytes, size_t n)
        {
            // Reads end anywhere, in a header or in a payload, so bytes collect here until a
            // picture is complete. The loop then takes out as many pictures as are there.
            pending.append (bytes, n);
            for (;;)
            {
                const auto* p = static_cast<const unsigned char*> (pending.getData());
                if (pending.getSize() < 8)
                    return;
                // This also proves the pictures before it were whole: had the server left one
                // short, the next header would not stand where the length says.
                ASSERT_EQ (std::memcmp (p, "QRTF", 4), 0);
                // The bytes are widened to unsigned before the shift, since a high byte shifted by
                // 24 as an int would reach the sign bit. Example: 0, 3, 0x0d, 0x40 is 196608 +
                // 3328 + 64 = 200000.
                const auto length = (size_t) ((juce::uint32) p[4] << 24 | (juce::uint32) p[5] << 16 | (juce::uint32) p[6] << 8 | p[7]);
                if (pending.getSize() < 8 + length)
                    return;
                // A JPEG starts with ff d8 and ends with ff d9. The length check comes first so
                // that the two markers cannot overlap and the indexes near the end stay inside the
                // payload; a payload that fails is removed but not counted.
                if (length >= 4 && p[8] == 0xff && p[9] == 0xd8 && p[8 + length - 2] == 0xff && p[8 + length - 1] == 0xd9)
                {
                    ++whole;
                    largest = std::max (largest, length);
                }
                // Moves the remaining bytes to the front, which is why p is fetched again at the
                // top of each round.
                pending.removeSection (0, 8 + length);
            }
        }

        juce::StreamingSocket& socket;
        int bytesPerSecond;
        juce::MemoryBlock pending;
        int whole = 0;
        size_t largest = 0;
        bool ended = false;
    };

    // Offers the picture to the server every 100 ms from a thread of its own, unpaced.
    struct Pusher
    {
        // The thread keeps its own juce::Image, so a temporary may be passed, but only a reference
        // to the server, which must outlive the Pusher.
        Pusher (ScreenServer& s, const juce::Image& im)
            : thread ([this, &s, im] {
                  while (on.load())
                  {
                      // Makes the last picture look long past, so the pacing in pushFrame does not
                      // skip this one.
                      s.lastFrameMs = 0.0;
                      s.pushFrame (im);
                      juce::Thread::sleep (100);
                  }
              })
        {
        }

        ~Pusher()
        {
            // Cleared before the join, which would otherwise wait for ever.
            on = false;
            thread.join();
        }

        // Declared before thread, because members are initialised in this order and the thread
        // reads the flag from its first round.
        std::atomic<bool> on { true };
        std::thread thread;
    };

    // Whether the peer ended the connection within ms milliseconds (reading away what comes).
    bool endsWithin (juce::StreamingSocket& s, int ms)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < until)
        {
            char chunk[65536];
            const auto ready = s.waitUntilReady (true, 20);
            if (ready < 0)
                return true;
            if (ready == 0)
                continue;
            // Pictures already under way are read and thrown away, since recv reports the end only
            // after the bytes before it. A reset counts as an end too, through its errno.
            const auto n = ::recv (s.getRawSocketHandle(), chunk, sizeof (chunk), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return true;
        }
        return false;
    }

    juce::StringArray logLines()
    {
        return juce::StringArray::fromLines (svx::zavo::logFile().loadFileAsString().trim());
    }

    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int linesContaining (const juce::String& text)
    {
        int n = 0;
        for (const auto& l : logLines())
            n += l.contains (text) ? 1 : 0;
        return n;
    }

    class ScreenShareTest : public ztest::TempHomeTest
    {
    protected:
        // Returns once the status says the server is sharing, so that viewers can connect at once.
        // A failed ASSERT leaves only this method; the calling test goes on.
        void startServer (const juce::String& code = "123456")
        {
            port = zlive::PublisherGate::freeLoopbackPort();
            server.start (port, code);
            ASSERT_TRUE (waitFor ([this] { return server.getStatus().startsWith ("Deelt"); }, 3000)) << server.getStatus();
        }

        // GoogleTest builds a new fixture for each test, so this is a new server object each time.
        ScreenServer server;
        int port = 0;
    };
}

TEST_F (ScreenShareTest, HellosAreCheckedAgainstTheOwnCode)
{
    startServer();
    EXPECT_EQ (server.getStatus(), "Deelt beeld op poort " + juce::String (port));
    // Ordered so that no five refusals come in a row (that shuts the address out).
    struct Case { juce::String line; const char* answer; };
    // Of the six refusals three come before the second OK and three after it, so that OK must
    // clear the count. The first line shows that extra spaces and a carriage return are tolerated.
    // "QRTV1 123456" is 12 characters, so 187 spaces bring it to 199, the newline not counted.
    const Case cases[] = {
        { "QRTV1  123456 \r\n", "OK\n" },
        { "QRTV1 12345\n", "NO\n" },
        { "QRTV2 123456\n", "NO\n" },
        { "QRTV1123456\n", "NO\n" },
        { "QRTV1 123456" + juce::String::repeatedString (" ", 199 - 12) + "\n", "OK\n" },   // 199 characters
        { "\n", "NO\n" },
        { "QRTV1 123456" + juce::String::repeatedString (" ", 200 - 12) + "\n", "NO\n" },   // 200 characters
        { "QRTV1 \n", "NO\n" },
    };
    for (const auto& c : cases)
    {
        RawViewer v (port);
        ASSERT_TRUE (v.connected);
        EXPECT_EQ (v.hello (c.line), c.answer) << c.line.quoted();
    }
    // One line for each of the two accepted hellos; the refused ones add none.
    EXPECT_EQ (linesContaining ("Beeld delen: kijker verbonden 127.0.0.1"), 2);
}

// The hello is read into a buffer of its fixed size, as text only once it is whole UTF-8:
// overlong forms (which the framework's string functions size wrongly), bytes behind a zero byte
// and a line of overlong pairs up to the limit are refused as any wrong hello, and the server
// goes on serving.
TEST_F (ScreenShareTest, AHelloOfOverlongBytesIsReadSafelyAndRefused)
{
    std::atomic<bool> on { true };
    juce::String seen;
    // Set after seen is written and awaited before seen is read, so the two threads do not touch
    // the string at the same time.
    std::atomic<bool> read { false };
    FakeServer fake ([&] (juce::StreamingSocket& s) {
        seen = svx::zavo::readLine (s, on, 2000);
        read = true;
    });
    RawViewer raw (fake.port);
    const char bytes[] = "QRTV1 \xc1\x81\0\xff\xe0\x80\xaf\n";
    // The size comes from the array, not from a string length, which would stop at the zero byte
    // in the middle.
    svx::zavo::sendAll (raw.socket, bytes, sizeof (bytes) - 1);
    ASSERT_TRUE (waitFor ([&] { return read.load(); }, 3000));
    // Seven bytes follow "QRTV1 ", the zero among them, and each becomes one question mark.
    EXPECT_EQ (seen, "QRTV1 ???????");

    startServer();
    std::string longest = "QRTV1 ";
    // Grows by whole pairs and stops before it would pass maxLineLength, so the line ends at the
    // limit or one byte short of it.
    while (longest.size() + 2 <= (size_t) svx::zavo::maxLineLength)
        longest += "\xc1\x81";
    // The pairs c0 b1 to c0 b6 are overlong forms of the digits 1 to 6, so a lenient decoder would
    // read the right code. The third hello needs its explicit length: cut at the zero byte, its
    // text would be the right hello.
    const std::string hellos[] = { longest + "\n", "QRTV1 \xc0\xb1\xc0\xb2\xc0\xb3\xc0\xb4\xc0\xb5\xc0\xb6\n",
                                   std::string ("QRTV1 123456\0\xc1\x81\n", 17) };
    for (const auto& hello : hellos)
    {
        RawViewer v (port);
        svx::zavo::sendAll (v.socket, hello.data(), hello.size());
        EXPECT_EQ (v.answer(), "NO\n");
    }
    // Three refusals are below the number that shuts an address out, so the right code must still
    // be accepted from here.
    RawViewer right (port);
    EXPECT_EQ (right.hello ("QRTV1 123456\n"), "OK\n");
}

// A refused viewer learns at once that the connection ended; its socket is not kept open
// until the next viewer comes.
TEST_F (ScreenShareTest, ARefusedViewersConnectionEndsAtOnce)
{
    startServer();
    RawViewer v (port);
    EXPECT_EQ (v.hello ("QRTV1 654321\n"), "NO\n");
    EXPECT_TRUE (endsWithin (v.socket, 1000));
}

// Two PCs over a slow link: a viewer that reads about 200 KB a second gets pictures of 200 KB
// and more whole, only fewer of them; the server's writes wait for the socket instead of
// failing once its send buffer is full.
TEST_F (ScreenShareTest, ASlowViewerGetsWholePicturesOnlyFewer)
{
    startServer();
    RawViewer v (port);
    // Made before the hello, so the small receive buffer is in place before any picture is sent.
    ThrottledReader reader (v.socket, 200000);
    ASSERT_EQ (v.hello ("QRTV1 123456\n"), "OK\n");
    ASSERT_TRUE (waitFor ([this] { return server.viewerCount() == 1; }, 2000));
    // Declared last and so destroyed first: the pushes stop before the viewer's socket closes. The
    // noise is already 960 wide, the most the server sends, so it is not scaled down.
    Pusher pusher (server, noisePicture (960, 540));

    // At 200000 bytes a second, pictures of about 200 KB arrive roughly once a second while ten
    // are offered, so 3 seconds leave room for about three.
    ASSERT_TRUE (reader.readFor (3000));
    const auto early = reader.whole;
    ASSERT_TRUE (reader.readFor (3000));
    EXPECT_GE (reader.largest, (size_t) 200000);
    EXPECT_GE (early, 1);
    EXPECT_GE (reader.whole - early, 1);   // still whole pictures after the buffers filled
    EXPECT_LT (reader.whole, server.frameCount());
    EXPECT_EQ (server.viewerCount(), 1);
}

// A viewer that takes nothing at all is dropped once a picture has stalled for writeStallMs,
// and its connection ends then, not at the next viewer.
TEST_F (ScreenShareTest, AViewerThatStopsReadingIsDroppedAndItsConnectionEnds)
{
    startServer();
    RawViewer v (port);
    const int small = 16384;
    ::setsockopt (v.socket.getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof (small));
    ASSERT_EQ (v.hello ("QRTV1 123456\n"), "OK\n");
    ASSERT_TRUE (waitFor ([this] { return server.viewerCount() == 1; }, 2000));
    Pusher pusher (server, noisePicture (960, 540));
    // The picture first has to fill the send buffer and the small receive buffer before a write
    // stalls, hence the margin on top of writeStallMs.
    EXPECT_TRUE (waitFor ([this] { return server.viewerCount() == 0; }, ScreenServer::writeStallMs + 4000));
    EXPECT_TRUE (endsWithin (v.socket, 3000));
}

// A picture that stops coming half-way makes the viewer give up after pictureStallMs and
// connect again, rather than wait on a frozen picture without limit.
TEST_F (ScreenShareTest, AViewerGivesUpOnAStalledPictureAndConnectsAgain)
{
    std::atomic<bool> hold { true };
    FakeServer fake ([&] (juce::StreamingSocket& s) {
        drainHello (s);
        svx::zavo::sendAll (s, "OK\n", 3);
        const juce::uint32 length = 100000;
        // 100000 is 0x0186a0, so the bytes are 0, 1, 0x86, 0xa0; the top one is a constant 0
        // because the length stays below 2^24.
        const unsigned char header[8] = { 'Q', 'R', 'T', 'F', 0, (unsigned char) (length >> 16), (unsigned char) (length >> 8),
                                          (unsigned char) length };
        svx::zavo::sendAll (s, header, 8);
        // Only 1000 of the promised 100000 bytes are sent, which leaves the client waiting for
        // 99000.
        const juce::MemoryBlock start (1000, true);
        svx::zavo::sendAll (s, start.getData(), start.getSize());
        // Keeps the connection open for up to 10 seconds; if it closed here, the client would see
        // an ended connection and not a stall.
        for (int i = 0; i < 500 && hold.load(); ++i)
            juce::Thread::sleep (20);
    });
    ScreenClient client;
    client.start ("127.0.0.1", fake.port, "1");
    ASSERT_TRUE (waitFor ([&] { return client.getStatus() == "Live beeld van 127.0.0.1"; }, 3000)) << client.getStatus();
    const auto t0 = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (waitFor ([&] { return client.getStatus() == "Verbinding verbroken - opnieuw proberen"; },
                          ScreenClient::pictureStallMs + 3000)) << client.getStatus();
    // The client's wait may have begun a little before t0 was taken, so a second less than the
    // full time is accepted.
    EXPECT_GE (juce::Time::getMillisecondCounter() - t0, (juce::uint32) ScreenClient::pictureStallMs - 1000);
    // Lets the handler return; only then can the fake server accept the second connection awaited
    // next.
    hold = false;
    EXPECT_TRUE (waitFor ([&] { return fake.accepted.load() >= 2; }, 6000));
    client.stop();
}

TEST_F (ScreenShareTest, AnEmptyOwnCodeSharesNothing)
{
    port = zlive::PublisherGate::freeLoopbackPort();
    // A code of spaces alone counts as empty. start decides this before it returns, so the checks
    // below need no wait.
    server.start (port, "   ");
    EXPECT_FALSE (server.running.load());
    EXPECT_EQ (server.getStatus(), ScreenServer::noCodeStatus);
    RawViewer v (port);
    EXPECT_FALSE (v.connected);
}

TEST_F (ScreenShareTest, FiveRefusedHellosShutTheAddressOutAndRefusalsAreLoggedSparingly)
{
    startServer();
    for (int i = 0; i < ScreenServer::maxWrongHellos; ++i)
    {
        RawViewer v (port);
        EXPECT_EQ (v.hello ("QRTV1 000000\n"), "NO\n");
    }
    // Now even the right code is refused at once, before any hello.
    RawViewer shut (port);
    // The default wait of 3 seconds is shorter than the time allowed for a hello, so a NO here
    // cannot come from a hello that ran out of time.
    EXPECT_EQ (shut.answer(), "NO\n");
    RawViewer right (port);
    EXPECT_EQ (right.hello ("QRTV1 123456\n"), "NO\n");
    // Five wrong hellos and two connections refused while shut out leave a single line.
    EXPECT_EQ (linesContaining ("Beeld delen: geweigerd 127.0.0.1"), 1);
    EXPECT_EQ (linesContaining ("60 s geweerd"), 1);
    // The code a viewer tried must not appear in the log.
    EXPECT_EQ (linesContaining ("000000"), 0);
}

TEST_F (ScreenShareTest, AHelloMustComeWithinFiveSeconds)
{
    startServer();
    RawViewer v (port);
    const auto t0 = juce::Time::getMillisecondCounter();
    // Sends nothing and waits 8 seconds, longer than the limit under test, so the bounds below
    // measure the server's limit and not this timeout.
    EXPECT_EQ (v.answer (8000), "NO\n");
    const auto took = juce::Time::getMillisecondCounter() - t0;
    EXPECT_GE (took, 4500u);
    EXPECT_LE (took, 6500u);
}

TEST_F (ScreenShareTest, SecretsCompareWhole)
{
    using svx::zavo::sameSecret;
    EXPECT_TRUE (sameSecret ("123456", "123456"));
    // Unequal lengths are tried in both orders, since a comparison over the length of one argument
    // alone would take a prefix for a match.
    EXPECT_FALSE (sameSecret ("123456", "12345"));
    EXPECT_FALSE (sameSecret ("12345", "123456"));
    EXPECT_FALSE (sameSecret ("123456", "123457"));
    EXPECT_FALSE (sameSecret ("", "1"));
    EXPECT_TRUE (sameSecret ("", ""));
}

TEST_F (ScreenShareTest, AFifthViewerIsRefusedAtOnce)
{
    startServer();
    // Keeps the viewers alive: destroying one closes its socket and would free its place.
    std::vector<std::unique_ptr<RawViewer>> viewers;
    for (int i = 0; i < 4; ++i)
    {
        viewers.push_back (std::make_unique<RawViewer> (port));
        EXPECT_EQ (viewers.back()->hello ("QRTV1 123456\n"), "OK\n");
    }
    EXPECT_TRUE (waitFor ([this] { return server.viewerCount() == 4; }, 2000));
    RawViewer fifth (port);
    EXPECT_EQ (fifth.answer(), "NO\n");

    // A viewer that left is noticed at a failed write; then a new one is admitted.
    viewers[0].reset();
    // The first write after a peer has closed often still succeeds, so several pictures may be
    // needed before one fails; the loop allows 20, about 2 seconds.
    for (int i = 0; i < 20 && server.viewerCount() == 4; ++i)
    {
        server.lastFrameMs = 0.0;
        server.pushFrame (picture (64, 48));
        juce::Thread::sleep (100);
    }
    EXPECT_EQ (server.viewerCount(), 3);
    RawViewer again (port);
    EXPECT_EQ (again.hello ("QRTV1 123456\n"), "OK\n");

    const auto t0 = juce::Time::getMillisecondCounter();
    // Four viewers are connected at this point, and none of them may hold up the stop.
    server.stop();
    EXPECT_LT (juce::Time::getMillisecondCounter() - t0, 5000u);
    EXPECT_EQ (server.getStatus(), "Uit");
    EXPECT_EQ (server.viewerCount(), 0);
}

TEST_F (ScreenShareTest, PicturesArePacedAndEncodedOnlyWhileWatched)
{
    startServer();
    server.pushFrame (picture (320, 240));
    EXPECT_EQ (server.frameCount(), 0);

    RawViewer v (port);
    ASSERT_EQ (v.hello ("QRTV1 123456\n"), "OK\n");
    ASSERT_TRUE (waitFor ([this] { return server.viewerCount() == 1; }, 2000));
    server.pushFrame (picture (320, 240));
    EXPECT_EQ (server.frameCount(), 1);
    // The pushes fall at about 0, 50 and 110 ms: the second is too soon after the first and is
    // dropped, the third is far enough from it.
    juce::Thread::sleep (50);
    server.pushFrame (picture (320, 240));
    EXPECT_EQ (server.frameCount(), 1);
    juce::Thread::sleep (60);
    server.pushFrame (picture (320, 240));
    EXPECT_EQ (server.frameCount(), 2);
}

TEST_F (ScreenShareTest, AViewerGetsPicturesAtMost960Wide)
{
    startServer();
    ScreenClient client;
    // The spaces around address and code are trimmed, as the status below shows.
    client.start (" 127.0.0.1 ", port, " 123456 ");
    ASSERT_TRUE (waitFor ([&] { return client.getStatus() == "Live beeld van 127.0.0.1"; }, 5000)) << client.getStatus();
    // The client turns live on the OK, which does not prove that the server already counts it; a
    // picture pushed too early would be skipped.
    ASSERT_TRUE (waitFor ([this] { return server.viewerCount() == 1; }, 2000));

    // Scaled by 960 / 1920 = 0.5, so 1080 becomes 540. The second picture is already 960 wide and
    // keeps its height of 200.
    server.pushFrame (picture (1920, 1080));
    ASSERT_TRUE (waitFor ([&] { return client.frameCount() == 1; }, 3000));
    EXPECT_EQ (client.getLatest().getWidth(), 960);
    EXPECT_EQ (client.getLatest().getHeight(), 540);

    // Gives the pacing time to admit the next picture.
    juce::Thread::sleep (100);
    server.pushFrame (picture (960, 200));
    ASSERT_TRUE (waitFor ([&] { return client.frameCount() == 2; }, 3000));
    EXPECT_EQ (client.getLatest().getWidth(), 960);
    EXPECT_EQ (client.getLatest().getHeight(), 200);

    // The server goes away: the viewer says so and tries again.
    server.stop();
    // Both statuses are right: the client may still report the lost connection, or already a
    // failed attempt to reconnect.
    EXPECT_TRUE (waitFor ([&] { return client.getStatus().startsWith ("Verbinding verbroken") || client.getStatus().startsWith ("Kan "); }, 3000))
        << client.getStatus();
    const auto t0 = juce::Time::getMillisecondCounter();
    client.stop();
    EXPECT_LT (juce::Time::getMillisecondCounter() - t0, 4000u);
    EXPECT_EQ (client.getStatus(), "Uit");
}

TEST_F (ScreenShareTest, ViewerStatusesForWrongCodeNoServerAndAStranger)
{
    startServer();
    {
        ScreenClient client;
        client.start ("127.0.0.1", port, "999999");
        EXPECT_TRUE (waitFor ([&] { return client.getStatus() == "Code klopt niet (of te veel kijkers)"; }, 5000)) << client.getStatus();
    }
    {
        const auto nobody = zlive::PublisherGate::freeLoopbackPort();
        ScreenClient client;
        client.start ("127.0.0.1", nobody, "1");
        EXPECT_TRUE (waitFor ([&] {
            return client.getStatus() == "Kan 127.0.0.1:" + juce::String (nobody) + " niet bereiken (VPN aan? beeld delen aan op de andere pc?)";
        }, 5000)) << client.getStatus();
    }
    {
        // Answers a valid hello with text whose first three bytes, "HEL", are neither OK nor NO,
        // then closes by returning.
        FakeServer stranger ([] (juce::StreamingSocket& s) {
            drainHello (s);
            svx::zavo::sendAll (s, "HELLO THERE\n", 12);
        });
        ScreenClient client;
        client.start ("127.0.0.1", stranger.port, "1");
        EXPECT_TRUE (waitFor ([&] { return client.getStatus() == "Geen Sorvantix op 127.0.0.1"; }, 5000)) << client.getStatus();
        EXPECT_TRUE (waitFor ([&] { return stranger.accepted.load() >= 2; }, 5000));   // tried again after 3 s
        client.stop();
    }
}

TEST_F (ScreenShareTest, ViewerChecksEveryPictureHeader)
{
    // Sends "OK", then one header with the given length and that many bytes, then stays.
    struct Case { juce::uint32 length; bool keeps; };
    // 8388608 is 8 * 1024 * 1024, the largest length accepted. One byte more and zero are refused.
    const Case cases[] = { { 0, false }, { 8388609, false }, { 8388608, true } };
    for (const auto& c : cases)
    {
        std::atomic<bool> hold { true };
        FakeServer fake ([&] (juce::StreamingSocket& s) {
            drainHello (s);
            svx::zavo::sendAll (s, "OK\n", 3);
            const unsigned char header[8] = { 'Q', 'R', 'T', 'F', (unsigned char) (c.length >> 24), (unsigned char) (c.length >> 16),
                                              (unsigned char) (c.length >> 8), (unsigned char) c.length };
            svx::zavo::sendAll (s, header, 8);
            // For the oversized length no payload is sent, so the client must refuse on the header
            // alone.
            if (c.length <= 8388608)
            {
                juce::MemoryBlock garbage (c.length, true);
                svx::zavo::sendAll (s, garbage.getData(), garbage.getSize());
            }
            // Stays for up to 2 seconds, so that a quick disconnect is the client's decision and
            // not the end of the handler.
            for (int i = 0; i < 100 && hold.load(); ++i)
                juce::Thread::sleep (20);
        });
        ScreenClient client;
        client.start ("127.0.0.1", fake.port, "1");
        if (c.keeps)
        {
            EXPECT_TRUE (waitFor ([&] { return client.getStatus() == "Live beeld van 127.0.0.1"; }, 3000));
            // Time for the zero bytes to arrive and be tried as a picture before the status is
            // checked again.
            juce::Thread::sleep (500);
            EXPECT_EQ (client.getStatus(), "Live beeld van 127.0.0.1");
            EXPECT_EQ (client.frameCount(), 0);   // not a picture: skipped, connection kept
        }
        else
        {
            EXPECT_TRUE (waitFor ([&] { return client.getStatus() == "Verbinding verbroken - opnieuw proberen"; }, 3000)) << c.length;
        }
        hold = false;
        client.stop();
    }
}

TEST_F (ScreenShareTest, ViewerDecodesOnlySensibleJpegs)
{
    auto good = jpegOf (picture (40, 30));
    // The same picture claiming 5000 x 5000 pixels in its frame header.
    auto huge = good;
    auto* b = static_cast<unsigned char*> (huge.getData());
    // Looks for a baseline (c0) or progressive (c2) frame header, past the two start bytes. After
    // the marker come two bytes of length and one of precision, so height is at i + 5 and width at
    // i + 7; 0x1388 is 5000. The bound keeps i + 8 inside the block.
    for (size_t i = 2; i + 8 < huge.getSize(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2))
        {
            b[i + 5] = 0x13; b[i + 6] = 0x88; b[i + 7] = 0x13; b[i + 8] = 0x88;
            break;
        }
    // The first half starts as a JPEG but has no end marker.
    juce::MemoryBlock cut (good.getData(), good.getSize() / 2);
    juce::MemoryBlock png;
    {
        // Writes into png; the inner scope ends the stream, which trims the block to the bytes
        // written before it is copied below.
        juce::MemoryOutputStream out (png, false);
        juce::PNGImageFormat().writeImageToStream (picture (40, 30), out);
    }
    // The good picture comes last, so it can arrive only if the client skipped the three before it
    // and kept the connection.
    const juce::MemoryBlock payloads[] = { huge, cut, png, good };
    FakeServer fake ([&] (juce::StreamingSocket& s) {
        drainHello (s);
        svx::zavo::sendAll (s, "OK\n", 3);
        for (const auto& p : payloads)
        {
            const auto n = (juce::uint32) p.getSize();
            const unsigned char header[8] = { 'Q', 'R', 'T', 'F', (unsigned char) (n >> 24), (unsigned char) (n >> 16), (unsigned char) (n >> 8), (unsigned char) n };
            svx::zavo::sendAll (s, header, 8);
            svx::zavo::sendAll (s, p.getData(), p.getSize());
        }
        // Holds the connection open while the status is checked; returning at once would make the
        // client report a lost one.
        juce::Thread::sleep (1000);
    });
    ScreenClient client;
    client.start ("127.0.0.1", fake.port, "1");
    ASSERT_TRUE (waitFor ([&] { return client.frameCount() >= 1; }, 4000));
    juce::Thread::sleep (100);
    // Exactly one, since the PNG is 40 wide as well and only the count shows that it was not
    // taken.
    EXPECT_EQ (client.frameCount(), 1);
    EXPECT_EQ (client.getLatest().getWidth(), 40);
    EXPECT_EQ (client.getStatus(), "Live beeld van 127.0.0.1");
    client.stop();
}

TEST_F (ScreenShareTest, ABusyPortIsReported)
{
    juce::StreamingSocket taken;
    port = zlive::PublisherGate::freeLoopbackPort();
    // Listens on the port for the whole test, so the server's own attempt must fail.
    ASSERT_TRUE (taken.createListener (port));
    server.start (port, "123456");
    // The failure is found after start has returned, so running is awaited here, unlike with an
    // empty code.
    EXPECT_TRUE (waitFor ([this] { return ! server.running.load(); }, 3000));
    EXPECT_EQ (server.getStatus(), "Poort " + juce::String (port) + " is bezet");
}
