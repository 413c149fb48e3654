/*
 * Runs the stream server installer against small loopback HTTP servers and a temporary documents
 * folder, then checks what reached the disk, the callback and the status text. A test puts a known
 * program in place, serves an archive or an error, and starts the install on a relay whose
 * settings carry the expected SHA-256. The result comes back through the message queue, so the
 * test thread has to pump messages until the callback has filled a shared Outcome. Request counts
 * on the servers tell a refusal made before fetching from one made afterwards.
 */
#include "live/core/PublisherGate.h"
#include "live/core/Restreamer.h"
#include "platform/Sha256.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
    // Serves one body to every GET on a loopback address and counts the requests; the status
    // line and extra header lines can be chosen (a redirect, an error).
    class FileServer : private juce::Thread
    {
    public:
        // The listener is open before the thread starts, so a client may connect as soon as the
        // constructor returns: the system queues the connection until run() accepts it.
        explicit FileServer (juce::MemoryBlock b, int stallMs = 0, juce::String statusLine = "200 OK", juce::String extraHeaders = {},
                             juce::String address = "127.0.0.1")
            : juce::Thread ("test file server"), body (std::move (b)), stall (stallMs), status (std::move (statusLine)),
              extra (std::move (extraHeaders)), host (std::move (address))
        {
            port = zlive::PublisherGate::freeLoopbackPort();
            listener.createListener (port, host);
            startThread();
        }

        // A server that answers every request with a redirect to location.
        static std::unique_ptr<FileServer> redirectTo (const juce::String& location)
        {
            // The extra text is pasted into the head as it stands, between Content-Length and
            // Connection, so a header line passed here must bring its own line end.
            return std::make_unique<FileServer> (juce::MemoryBlock ("moved", 5), 0, "302 Found", "Location: " + location + "\r\n");
        }

        // run() uses the listener and the strings, so the thread must have ended before the
        // members go. The exit flag is set first, then the socket is closed, then the thread is
        // joined. The longest wait inside run() for a silent client is 2 seconds, which fits in
        // the 5 seconds allowed.
        ~FileServer() override
        {
            signalThreadShouldExit();
            listener.close();
            stopThread (5000);
        }

        // The path is only there to look like a real download; run() answers any path alike.
        juce::String url() const { return "http://" + host + ":" + juce::String (port) + "/ffmpeg.zip"; }

        // Written by the server thread and read by the test thread, hence atomic.
        std::atomic<int> requests { 0 };

    private:
        // Serves one connection at a time. Each accepted socket lives for one turn of the loop and
        // closes when its unique_ptr goes, which is what the "Connection: close" header announces.
        void run() override
        {
            while (! threadShouldExit())
            {
                // The wait is cut into 100 ms pieces so that the exit flag is seen even when no
                // client ever connects.
                if (listener.waitUntilReady (true, 100) != 1)
                    continue;
                std::unique_ptr<juce::StreamingSocket> c (listener.waitForNextConnection());
                if (c == nullptr)
                    continue;
                juce::String request;
                char ch;
                // Reads byte by byte up to the blank line that ends the request head. A client
                // that closes or stays quiet for 2 seconds ends the loop too, and still counts as
                // a request.
                while (! request.endsWith ("\r\n\r\n") && c->waitUntilReady (true, 2000) == 1 && c->read (&ch, 1, false) == 1)
                    request << juce::String::charToString ((juce::juce_wchar) (uint8_t) ch);
                // Counted before the answer is sent, so a client that has its response is already
                // in the count.
                ++requests;
                const juce::String head = "HTTP/1.1 " + status + "\r\nContent-Type: application/zip\r\nContent-Length: " + juce::String ((juce::int64) body.getSize())
                                          + "\r\n" + extra + "Connection: close\r\n\r\n";
                c->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
                // The stall falls between head and body: the client knows the download has begun
                // but gets no data. Sleeping in 10 ms steps lets the destructor cut it short.
                for (int waited = 0; waited < stall && ! threadShouldExit(); waited += 10)
                    juce::Thread::sleep (10);
                c->write (body.getData(), (int) body.getSize());
            }
        }

        juce::StreamingSocket listener;
        juce::MemoryBlock body;
        int stall = 0;
        // extra is either empty or whole header lines, each with its line end.
        juce::String status, extra, host;
        int port = 0;
    };

    // Builds the archive in memory from name and text pairs, keeping their order, which matters
    // where two entries match.
    juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        juce::ZipFile::Builder b;
        for (const auto& [name, text] : entries)
        {
            // The builder takes ownership of the stream, so it is not deleted here. The last
            // argument makes the stream keep its own copy of the text.
            auto* in = new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
            // Level 0 stores the text without compression.
            b.addEntry (in, 0, name, juce::Time::getCurrentTime());
        }
        juce::MemoryOutputStream out;
        b.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    struct InstallTest : ::testing::Test
    {
        ztest::TempHome home;

        // What the callback reported. The fields are plain because the callback is expected on the
        // message thread, which is also the thread that reads them; onMessageThread records
        // whether that held.
        struct Outcome
        {
            int calls = 0;
            bool ok = false;
            juce::String message;
            bool onMessageThread = false;
        };

        // The callback holds a share of the Outcome, so it may still be called after the relay
        // that was given it has been destroyed.
        static std::function<void (bool, juce::String)> recordInto (std::shared_ptr<Outcome> o)
        {
            return [o] (bool ok, juce::String m)
            {
                ++o->calls;
                o->ok = ok;
                o->message = m;
                o->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            };
        }

        // Dispatches messages instead of sleeping, since a callback posted to this thread would
        // otherwise never run. Running out of time is not reported here; the caller notices
        // because calls is still 0.
        static void pumpUntil (const std::function<bool()>& condition, int ms = 10000)
        {
            for (int waited = 0; waited < ms && ! condition(); waited += 10)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);   // a second call would come now
        }

        // The installed name has no suffix, even when the archive entry was called ffmpeg.exe.
        juce::File target() const { return home.documents().getChildFile ("ZavoVST/tools/ffmpeg/ffmpeg"); }
        // The archive lies beside the ffmpeg folder and not in it, so counting that folder's
        // children does not see it.
        juce::File zipFile() const { return home.documents().getChildFile ("ZavoVST/tools/ffmpeg-download.zip"); }

        std::shared_ptr<Outcome> install (zavo::Restreamer& relay, const FileServer& server)
        {
            return install (relay, server.url());
        }

        // Returns after the first callback or the 10 second limit, so tests check calls as well as
        // the result.
        std::shared_ptr<Outcome> install (zavo::Restreamer& relay, const juce::String& url)
        {
            auto o = std::make_shared<Outcome>();
            relay.installFrom (url, recordInto (o));
            pumpUntil ([o] { return o->calls > 0; });
            return o;
        }
    };
}

// An entry matches by the end of its path, bin/ffmpeg or bin/ffmpeg.exe, in any case of letters.
// With a/bin/ffmpeg holding "first" and b/bin/ffmpeg.exe holding "second", the file ends up as
// "second". ffprobe and ffmpeg.txt do not match, so the old program must stay.
TEST_F (InstallTest, VerifiedArchiveInstallsTheLastMatchingEntry)
{
    struct Case { const char* what; std::vector<std::pair<juce::String, juce::String>> entries; bool ok; const char* installed; };
    const Case cases[] = {
        { "one entry", { { "ffmpeg-7/README", "x" }, { "ffmpeg-7/bin/ffmpeg", "new program" } }, true, "new program" },
        { "two entries: the later stays", { { "a/bin/ffmpeg", "first" }, { "b/bin/ffmpeg.exe", "second" } }, true, "second" },
        { "capital suffix", { { "X/BIN/FFMPEG.EXE", "caps" } }, true, "caps" },
        { "no entry", { { "ffmpeg/bin/ffprobe", "probe" }, { "ffmpeg/bin/ffmpeg.txt", "t" } }, false, "old" },
    };
    for (const auto& c : cases)
    {
        // Each case starts from "old" again, because a successful case before it has replaced the
        // file.
        target().getParentDirectory().createDirectory();
        target().replaceWithText ("old");
        const auto body = zipOf (c.entries);
        FileServer server (body);
        zavo::Restreamer relay;
        // Spaces around the digest and capital hex digits must not count as a mismatch.
        relay.settings.downloadSha256 = "  " + zplat::Sha256::of (body.getData(), body.getSize()).toUpperCase() + " ";
        const auto o = install (relay, server);
        EXPECT_EQ (o->calls, 1) << c.what;
        EXPECT_TRUE (o->onMessageThread) << c.what;
        EXPECT_EQ (o->ok, c.ok) << c.what;
        EXPECT_EQ (o->message, c.ok ? "Stream server installed." : "Download finished but ffmpeg.exe was not found in it.") << c.what;
        EXPECT_EQ (relay.getStatus(), o->message) << c.what;
        EXPECT_EQ (target().loadFileAsString(), c.installed) << c.what;
        EXPECT_FALSE (zipFile().exists()) << c.what;
        if (c.ok)
        {
            // Archive text carries no promise of a usable mode, so the installer has to leave the
            // file executable.
            EXPECT_EQ (::access (target().getFullPathName().toRawUTF8(), X_OK), 0) << c.what;
        }
        EXPECT_EQ (server.requests.load(), 1) << c.what;
        EXPECT_EQ (target().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << c.what;   // no temporary left
    }
}

// A refusal at any stage must leave the old program and no archive behind. The request count shows
// the stage: 0 for a refusal before the network, 1 for one after the download.
TEST_F (InstallTest, RefusedDownloadsLeaveTheProgramAlone)
{
    target().getParentDirectory().createDirectory();
    target().replaceWithText ("old");
    const auto good = zipOf ({ { "f/bin/ffmpeg", "new" } });
    const juce::MemoryBlock notZip ("this is no archive", 18);

    struct Case { const char* what; juce::MemoryBlock body; juce::String digest; int requests; const char* message; };
    // The mismatch digest is "ab" 32 times, 64 hex digits, so it has the right length and fails
    // only on its value. The last case has the correct digest for its 18 bytes, so it passes the
    // checksum and fails at unpacking.
    const Case cases[] = {
        { "no digest: nothing fetched", good, "", 0, "No checksum is configured for the stream server download; nothing was downloaded." },
        { "mismatch", good, juce::String::repeatedString ("ab", 32), 1, "The download did not match the configured checksum and was discarded." },
        { "not a zip", notZip, zplat::Sha256::of (notZip.getData(), notZip.getSize()), 1, "Download finished but ffmpeg.exe was not found in it." },
    };
    for (const auto& c : cases)
    {
        FileServer server (c.body);
        zavo::Restreamer relay;
        relay.settings.downloadSha256 = c.digest;
        const auto o = install (relay, server);
        EXPECT_EQ (o->calls, 1) << c.what;
        EXPECT_FALSE (o->ok) << c.what;
        EXPECT_EQ (o->message, c.message) << c.what;
        EXPECT_EQ (server.requests.load(), c.requests) << c.what;
        EXPECT_EQ (target().loadFileAsString(), "old") << c.what;
        EXPECT_FALSE (zipFile().exists()) << c.what;
    }

    // Nothing listens: no connection.
    zavo::Restreamer relay;
    // Some digest has to be set, or the install would stop at the missing checksum before trying
    // to connect.
    relay.settings.downloadSha256 = juce::String::repeatedString ("ab", 32);
    auto o = std::make_shared<Outcome>();
    relay.installFrom ("http://127.0.0.1:" + juce::String (zlive::PublisherGate::freeLoopbackPort()) + "/x.zip", recordInto (o));
    // A failed connection may take longer to report than a local answer, so this wait gets 30
    // seconds.
    pumpUntil ([o] { return o->calls > 0; }, 30000);
    EXPECT_EQ (o->calls, 1);
    EXPECT_EQ (o->message, "Could not download the stream server (no internet?).");
    EXPECT_EQ (target().loadFileAsString(), "old");

    // The public entry takes https only: a plain http location is never fetched.
    FileServer server (good);
    // installServer() takes its address from the settings, unlike installFrom(). The server is up
    // and the digest is right, so only the address can be the reason for the refusal.
    relay.settings.downloadUrl = server.url();
    relay.settings.downloadSha256 = zplat::Sha256::of (good.getData(), good.getSize());
    o = std::make_shared<Outcome>();
    relay.installServer (recordInto (o));
    pumpUntil ([o] { return o->calls > 0; });
    EXPECT_EQ (o->calls, 1);
    EXPECT_FALSE (o->ok);
    EXPECT_EQ (server.requests.load(), 0);
    EXPECT_EQ (target().loadFileAsString(), "old");
}

// One relay runs one install at a time, and a running install does not depend on the relay staying
// alive.
TEST_F (InstallTest, SecondInstallIsRefusedAndARelayMayGoMidDownload)
{
    const auto body = zipOf ({ { "f/bin/ffmpeg", "new" } });
    // The 1500 ms stall keeps the first install busy while the second is asked for and the relay
    // is destroyed. The server is declared outside the inner scope so that it outlives the relay.
    FileServer server (body, 1500);
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    {
        zavo::Restreamer relay;
        relay.settings.downloadSha256 = zplat::Sha256::of (body.getData(), body.getSize());
        relay.installFrom (server.url(), recordInto (first));
        relay.installFrom (server.url(), recordInto (second));
        pumpUntil ([second] { return second->calls > 0; });
        EXPECT_EQ (second->message, "The stream server is already being installed.");
        EXPECT_FALSE (second->ok);
        // The refusal goes to the second callback only; the status keeps describing the running
        // download.
        EXPECT_EQ (relay.getStatus(), "Downloading stream server (ffmpeg, about 100 MB)...");
    }   // destroyed while the download stalls
    pumpUntil ([first] { return first->calls > 0; });
    EXPECT_EQ (first->calls, 1);
    EXPECT_TRUE (first->ok);
    EXPECT_EQ (target().loadFileAsString(), "new");
    // Checked again at the end: the first install finishing must not call the second callback
    // another time.
    EXPECT_EQ (second->calls, 1);
    EXPECT_EQ (server.requests.load(), 1);
}

// The module shares the instrument's program when there is one, so an install has to replace that
// copy and must not put a second one in the module's own folder.
TEST_F (InstallTest, ModuleReplacesTheInstrumentCopyItUses)
{
    target().getParentDirectory().createDirectory();
    target().replaceWithText ("instrument's");
    // The permission decides where the install goes. FailuresSayWhatFailed leaves a plain file
    // here and expects the module to head for its own Sorvantix folder.
    target().setExecutePermission (true);
    const auto body = zipOf ({ { "f/bin/ffmpeg", "new" } });
    FileServer server (body);
    svx::zavo::Restreamer relay;
    relay.settings.downloadSha256 = zplat::Sha256::of (body.getData(), body.getSize());
    auto o = std::make_shared<Outcome>();
    relay.installFrom (server.url(), recordInto (o));
    pumpUntil ([o] { return o->calls > 0; });
    EXPECT_TRUE (o->ok);
    EXPECT_EQ (target().loadFileAsString(), "new");
    EXPECT_FALSE (home.documents().getChildFile ("Sorvantix/tools/ffmpeg/ffmpeg").exists());
}

// Every redirect is held to the first address's rule (https, or plain http to 127.0.0.1 in
// tests): a hop to plain http elsewhere or to ftp is not followed, and the program stays.
TEST_F (InstallTest, RedirectsStayOnHttps)
{
    // The digest fits the body that each HTTP server here would deliver, so a followed hop would
    // install "new" and show up at once.
    target().getParentDirectory().createDirectory();
    target().replaceWithText ("old");
    const auto body = zipOf ({ { "f/bin/ffmpeg", "new" } });
    const auto digest = zplat::Sha256::of (body.getData(), body.getSize());

    // An allowed hop is followed.
    {
        FileServer final (body);
        const auto first = FileServer::redirectTo (final.url());
        zavo::Restreamer relay;
        relay.settings.downloadSha256 = digest;
        const auto o = install (relay, *first);
        EXPECT_TRUE (o->ok) << o->message;
        EXPECT_EQ (final.requests.load(), 1);
        EXPECT_EQ (target().loadFileAsString(), "new");
    }

    // The allowed hop above has installed "new", so the starting state is put back.
    target().replaceWithText ("old");
    FileServer elsewhere (body, 0, "200 OK", {}, "127.0.0.2");   // plain http, not 127.0.0.1
    // This socket never accepts. A connection attempt would stay pending and make it readable,
    // which is checked after the loop.
    juce::StreamingSocket ftp;
    const int ftpPort = zlive::PublisherGate::freeLoopbackPort();
    ASSERT_TRUE (ftp.createListener (ftpPort, "127.0.0.1"));
    const juce::String refusedHops[] = { elsewhere.url(), "ftp://127.0.0.1:" + juce::String (ftpPort) + "/ffmpeg.zip",
                                         "file:///etc/passwd" };
    for (const auto& hop : refusedHops)
    {
        const auto first = FileServer::redirectTo (hop);
        zavo::Restreamer relay;
        relay.settings.downloadSha256 = digest;
        const auto o = install (relay, *first);
        // The first address is fetched once, so the refusal belongs to the hop and not to the
        // starting address.
        EXPECT_EQ (first->requests.load(), 1) << hop;
        EXPECT_FALSE (o->ok) << hop;
        EXPECT_EQ (o->message, "The stream server download was refused: it went to an address that is not https; nothing was installed.") << hop;
        EXPECT_EQ (target().loadFileAsString(), "old") << hop;
        EXPECT_FALSE (zipFile().exists()) << hop;
    }
    EXPECT_EQ (elsewhere.requests.load(), 0);
    EXPECT_NE (ftp.waitUntilReady (true, 0), 1);   // nobody knocked
}

// Each failure says what failed: an error page is no checksum mismatch, a folder that cannot be
// written is named, and a download larger than an FFmpeg archive can be stops at the cap.
TEST_F (InstallTest, FailuresSayWhatFailed)
{
    target().getParentDirectory().createDirectory();
    target().replaceWithText ("old");
    const auto good = zipOf ({ { "f/bin/ffmpeg", "new" } });
    // 1 << 20 is 1048576 bytes, 16 times the cap of 64 * 1024 = 65536 set in the loop.
    juce::MemoryBlock junk (1 << 20);
    junk.fillWith (0x5a);

    struct Case
    {
        const char* what;
        juce::MemoryBlock body;
        juce::String status;
        // Sets up the obstacle for a case, after the leftovers of the previous one are gone and
        // before the install starts.
        std::function<void()> prepare;
        juce::String message;
    };
    // In the second case, creating a file below the archive's path turns that path into a folder,
    // so the archive cannot be opened for writing there.
    const Case cases[] = {
        { "HTTP 404", juce::MemoryBlock ("not here", 8), "404 Not Found", [] {},
          "The stream server download failed: the server answered HTTP 404; nothing was installed." },
        { "the archive cannot be written", good, "200 OK", [this] { zipFile().getChildFile ("in the way").create(); },
          "Could not write the stream server download to " + zipFile().getFullPathName() + "; nothing was installed." },
        { "larger than the cap", junk, "200 OK", [] {},
          "The stream server download was larger than 64 KB and was stopped; nothing was installed." },
    };
    for (const auto& c : cases)
    {
        // Removes the folder the second case leaves at the archive's path; otherwise the third
        // would fail on writing and never reach the cap.
        zipFile().deleteRecursively();
        c.prepare();
        FileServer server (c.body, 0, c.status);
        zavo::Restreamer relay;
        // The digest is right for every body, including the error page, so a checksum message
        // could not be the honest answer in any case.
        relay.settings.downloadSha256 = zplat::Sha256::of (c.body.getData(), c.body.getSize());
        relay.settings.maxDownloadBytes = 64 * 1024;
        const auto o = install (relay, server);
        EXPECT_EQ (o->calls, 1) << c.what;
        EXPECT_FALSE (o->ok) << c.what;
        EXPECT_EQ (o->message, c.message) << c.what;
        EXPECT_EQ (relay.getStatus(), c.message) << c.what;
        EXPECT_EQ (target().loadFileAsString(), "old") << c.what;
        // Asks for a file only, because in the second case the obstructing folder is still there.
        EXPECT_FALSE (zipFile().existsAsFile()) << c.what;
    }
    zipFile().deleteRecursively();

    // The folder itself cannot be made: a file stands where it would go.
    const auto tools = home.documents().getChildFile ("Sorvantix/tools");
    tools.getParentDirectory().createDirectory();
    // A file named tools blocks the creation of a folder with that name, so the module cannot make
    // the path for its download.
    tools.replaceWithText ("in the way");
    FileServer server (good);
    svx::zavo::Restreamer module;
    module.settings.downloadSha256 = zplat::Sha256::of (good.getData(), good.getSize());
    auto o = std::make_shared<Outcome>();
    module.installFrom (server.url(), recordInto (o));
    pumpUntil ([o] { return o->calls > 0; });
    EXPECT_EQ (o->message, "Could not create the folder " + tools.getFullPathName() + " for the stream server download; nothing was downloaded.");
    // The folder is tried before the network: the server is ready, yet no request reaches it.
    EXPECT_EQ (server.requests.load(), 0);
}

// Without a configured download the public entry fetches nothing and names the system's package.
TEST_F (InstallTest, NothingConfiguredNamesThePackage)
{
    // Settings are left at their defaults, which hold no usable download. The callback still has
    // to arrive, so a caller waiting for it is not left hanging.
    zavo::Restreamer relay;
    EXPECT_FALSE (relay.downloadConfigured());
    auto o = std::make_shared<Outcome>();
    relay.installServer (recordInto (o));
    pumpUntil ([o] { return o->calls > 0; });
    EXPECT_FALSE (o->ok);
    EXPECT_EQ (o->message, "No download is configured for the stream server: install the system's ffmpeg package (sudo apt install ffmpeg).");
}
