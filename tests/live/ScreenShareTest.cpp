#include "live/core/PublisherGate.h"
#include "live/core/SvxEventLog.h"
#include "live/core/SvxScreenShare.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>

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
        explicit RawViewer (int port) { connected = socket.connect ("127.0.0.1", port, 2000); }

        juce::String hello (const juce::String& line)
        {
            svx::zavo::sendAll (socket, line.toRawUTF8(), line.getNumBytesAsUTF8());
            return answer();
        }

        juce::String answer (int timeoutMs = 3000)
        {
            char reply[3] = {};
            int got = 0;
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (got < 3 && juce::Time::getMillisecondCounter() < until)
            {
                if (socket.waitUntilReady (true, 100) != 1)
                    continue;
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
        explicit FakeServer (std::function<void (juce::StreamingSocket&)> h) : juce::Thread ("fake share"), handler (std::move (h))
        {
            port = zlive::PublisherGate::freeLoopbackPort();
            listener.createListener (port, "127.0.0.1");
            startThread();
        }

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
                std::unique_ptr<juce::StreamingSocket> s (listener.waitForNextConnection());
                if (s == nullptr || threadShouldExit())
                    return;
                ++accepted;
                handler (*s);
            }
        }

        std::function<void (juce::StreamingSocket&)> handler;
        juce::StreamingSocket listener;
        int port = 0;
        std::atomic<int> accepted { 0 };
    };

    void drainHello (juce::StreamingSocket& s)
    {
        std::atomic<bool> on { true };
        svx::zavo::readLine (s, on, 2000);
    }

    juce::StringArray logLines()
    {
        return juce::StringArray::fromLines (svx::zavo::logFile().loadFileAsString().trim());
    }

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
        void startServer (const juce::String& code = "123456")
        {
            port = zlive::PublisherGate::freeLoopbackPort();
            server.start (port, code);
            ASSERT_TRUE (waitFor ([this] { return server.getStatus().startsWith ("Deelt"); }, 3000)) << server.getStatus();
        }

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
    EXPECT_EQ (linesContaining ("Beeld delen: kijker verbonden 127.0.0.1"), 2);
}

TEST_F (ScreenShareTest, AnEmptyOwnCodeSharesNothing)
{
    port = zlive::PublisherGate::freeLoopbackPort();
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
    EXPECT_EQ (shut.answer(), "NO\n");
    RawViewer right (port);
    EXPECT_EQ (right.hello ("QRTV1 123456\n"), "NO\n");
    EXPECT_EQ (linesContaining ("Beeld delen: geweigerd 127.0.0.1"), 1);
    EXPECT_EQ (linesContaining ("60 s geweerd"), 1);
    EXPECT_EQ (linesContaining ("000000"), 0);
}

TEST_F (ScreenShareTest, AHelloMustComeWithinFiveSeconds)
{
    startServer();
    RawViewer v (port);
    const auto t0 = juce::Time::getMillisecondCounter();
    EXPECT_EQ (v.answer (8000), "NO\n");
    const auto took = juce::Time::getMillisecondCounter() - t0;
    EXPECT_GE (took, 4500u);
    EXPECT_LE (took, 6500u);
}

TEST_F (ScreenShareTest, SecretsCompareWhole)
{
    using svx::zavo::sameSecret;
    EXPECT_TRUE (sameSecret ("123456", "123456"));
    EXPECT_FALSE (sameSecret ("123456", "12345"));
    EXPECT_FALSE (sameSecret ("12345", "123456"));
    EXPECT_FALSE (sameSecret ("123456", "123457"));
    EXPECT_FALSE (sameSecret ("", "1"));
    EXPECT_TRUE (sameSecret ("", ""));
}

TEST_F (ScreenShareTest, AFifthViewerIsRefusedAtOnce)
{
    startServer();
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
    client.start (" 127.0.0.1 ", port, " 123456 ");
    ASSERT_TRUE (waitFor ([&] { return client.getStatus() == "Live beeld van 127.0.0.1"; }, 5000)) << client.getStatus();
    ASSERT_TRUE (waitFor ([this] { return server.viewerCount() == 1; }, 2000));

    server.pushFrame (picture (1920, 1080));
    ASSERT_TRUE (waitFor ([&] { return client.frameCount() == 1; }, 3000));
    EXPECT_EQ (client.getLatest().getWidth(), 960);
    EXPECT_EQ (client.getLatest().getHeight(), 540);

    juce::Thread::sleep (100);
    server.pushFrame (picture (960, 200));
    ASSERT_TRUE (waitFor ([&] { return client.frameCount() == 2; }, 3000));
    EXPECT_EQ (client.getLatest().getWidth(), 960);
    EXPECT_EQ (client.getLatest().getHeight(), 200);

    // The server goes away: the viewer says so and tries again.
    server.stop();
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
            if (c.length <= 8388608)
            {
                juce::MemoryBlock garbage (c.length, true);
                svx::zavo::sendAll (s, garbage.getData(), garbage.getSize());
            }
            for (int i = 0; i < 100 && hold.load(); ++i)
                juce::Thread::sleep (20);
        });
        ScreenClient client;
        client.start ("127.0.0.1", fake.port, "1");
        if (c.keeps)
        {
            EXPECT_TRUE (waitFor ([&] { return client.getStatus() == "Live beeld van 127.0.0.1"; }, 3000));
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
    for (size_t i = 2; i + 8 < huge.getSize(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2))
        {
            b[i + 5] = 0x13; b[i + 6] = 0x88; b[i + 7] = 0x13; b[i + 8] = 0x88;
            break;
        }
    juce::MemoryBlock cut (good.getData(), good.getSize() / 2);
    juce::MemoryBlock png;
    {
        juce::MemoryOutputStream out (png, false);
        juce::PNGImageFormat().writeImageToStream (picture (40, 30), out);
    }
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
        juce::Thread::sleep (1000);
    });
    ScreenClient client;
    client.start ("127.0.0.1", fake.port, "1");
    ASSERT_TRUE (waitFor ([&] { return client.frameCount() >= 1; }, 4000));
    juce::Thread::sleep (100);
    EXPECT_EQ (client.frameCount(), 1);
    EXPECT_EQ (client.getLatest().getWidth(), 40);
    EXPECT_EQ (client.getStatus(), "Live beeld van 127.0.0.1");
    client.stop();
}

TEST_F (ScreenShareTest, ABusyPortIsReported)
{
    juce::StreamingSocket taken;
    port = zlive::PublisherGate::freeLoopbackPort();
    ASSERT_TRUE (taken.createListener (port));
    server.start (port, "123456");
    EXPECT_TRUE (waitFor ([this] { return ! server.running.load(); }, 3000));
    EXPECT_EQ (server.getStatus(), "Poort " + juce::String (port) + " is bezet");
}
