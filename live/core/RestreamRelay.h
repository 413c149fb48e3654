#pragma once

#include "platform/ChildProcess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zlive
{
    class PublisherGate;

    // The restream relay: this PC as the switcher's streaming server. FFmpeg runs as a child
    // process listening for the switcher's RTMP stream and copies it, without re-encoding, to up
    // to six streaming platforms through its tee muxer. The relay keeps the six slots in
    // restream.xml (their keys in the user's secret store), restarts FFmpeg whenever it ends and
    // reports a short status text.
    //
    // FFmpeg's RTMP listener takes any application name and key, so it listens on loopback only;
    // the relay's own gate listens on the public port and passes a connection to FFmpeg only when
    // it comes from the switcher's address or from this PC.
    //
    // The module's svx::zavo::Restreamer and the instrument's zavo::Restreamer are this code with
    // their own variant (data folder, log, names).
    class RestreamRelay : private juce::Thread
    {
    public:
        struct Variant
        {
            juce::String threadName;     // "Sorvantix restream"
            juce::String product;        // data folder below Documents and secret-store product
            juce::String serviceName;    // the switcher file's service name
            juce::String atemFileName;   // the switcher file's name in the data folder
            bool alsoInstrumentTools = false;   // look for the instrument's FFmpeg copy too
            std::function<void (const juce::String&)> log;
        };

        // What the owner configures. Default URLs are ingest addresses of the platforms; the
        // relay key is the key under which the switcher publishes to this PC.
        struct Settings
        {
            juce::String relayKey { "pelu" };
            juce::StringArray defaultUrls = standardUrls();
            juce::String listenAddress { "0.0.0.0" };
            int listenPort = 1935;
            juce::String switcherAddress;   // besides loopback, the one peer that may publish
            // Where INSTALL SERVER fetches FFmpeg from, and the archive's SHA-256. Both empty
            // unless configured (see configuredDownload); without both there is no download.
            juce::String downloadUrl;       // https only
            juce::String downloadSha256;    // 64 hex digits
            juce::int64 maxDownloadBytes = juce::int64 { 256 } << 20;   // an FFmpeg archive is about 100 MB
        };

        struct Slot
        {
            bool on = false;
            int platform = 0;
            juce::String key;
            juce::String url;
        };

        struct Platform
        {
            juce::String name;
            juce::String url;
        };

        static constexpr int numSlots = 6;
        static constexpr int customPlatform = 16;
        static constexpr int liveAfterMs = 3000;
        static constexpr int stopTimeoutMs = 4000;

        explicit RestreamRelay (Variant variant);
        RestreamRelay (Variant variant, Settings settings);
        ~RestreamRelay() override;

        // The platform table (17 rows) and its names.
        static const juce::Array<Platform>& platforms();
        static juce::StringArray platformNames();
        static juce::StringArray standardUrls();

        // The default URL of row i from the settings; empty for a row without one or out of range.
        juce::String defaultUrl (int i) const;

        // Documents/<product>, created if missing.
        juce::File folder() const;

        // The PC's LAN address: the first 192.168.x or 10.x address, else the first that is not
        // 127.x, else 127.0.0.1.
        static juce::String localIp();
        static juce::String pickLocalIp (const juce::StringArray& ipv4Addresses);

        // "rtmp://" + localIp() + ":" + port + "/live": where the switcher streams to.
        juce::String ingestUrl() const;
        juce::String streamKey() const { return settings.relayKey; }

        // The FFmpeg program, looked for in this order:
        //  1. the own tools folder, Documents/<product>/tools/ffmpeg/ffmpeg (what INSTALL SERVER
        //     writes);
        //  2. for the module, the instrument's copy in Documents/ZavoVST/tools/ffmpeg/ffmpeg;
        //  3. the first executable "ffmpeg" in an absolute folder of PATH. On Linux this is where
        //     FFmpeg normally is: it comes from the system's package (the set-up installs it), so
        //     no download is needed.
        // When none exists, the own tools path (which does not exist).
        juce::File ffmpegExe() const;
        juce::File ownToolsExe() const;

        // Whether the program was found (ffmpegExe names an existing file).
        bool ffmpegFound() const;

        // Whether INSTALL SERVER can fetch FFmpeg: an https download address and a SHA-256 of
        // 64 hexadecimal digits are configured.
        bool downloadConfigured() const;

        // The download address and digest as configured: the file ffmpeg-download.txt in the
        // data folder (the address on its first line, the digest on its second) when it holds an
        // https address, else the build's settings ZAVO_FFMPEG_DOWNLOAD_URL and
        // ZAVO_FFMPEG_DOWNLOAD_SHA256 (both empty unless the build was configured with them).
        static void configuredDownload (const juce::File& dataFolder, juce::String& url, juce::String& sha256);

        void load();
        void save() const;

        // Switches the relay on when the FFmpeg program exists (else only the status says so).
        void start();

        // Switches off, kills FFmpeg, ends the thread (at most stopTimeoutMs), status "Off".
        void stop();

        // The FFmpeg arguments, empty when no slot can be sent. inputPort is where FFmpeg listens
        // on loopback (the gate's inner port while running).
        // urls, when given, receives each output's address (unescaped), one per platform.
        juce::StringArray buildArgs (int inputPort = -1, juce::StringArray* urls = nullptr) const;

        // Stores the status; a change is written to the log, never with a key in it.
        void setStatus (const juce::String& text);
        juce::String getStatus() const;

        // Fetches FFmpeg from the download location (https only, every redirect too; at most
        // maxDownloadBytes), checks the archive against the pinned SHA-256 digest and installs
        // its bin/ffmpeg entry over the program only once it is written whole. Runs on its own
        // thread; done (may be empty) is called once on the message thread with the outcome,
        // which the status shows too; a failure says what failed. One installation at a time.
        void installServer (std::function<void (bool, juce::String)> done);

        // The same from the given address (the tests serve the archive on loopback).
        void installFrom (const juce::String& url, std::function<void (bool, juce::String)> done);

        // Where the switcher's address is read each time a publisher connects (the owner's switcher
        // settings); without one, Settings::switcherAddress. Any thread.
        void setSwitcherAddressSource (std::function<juce::String()> source);
        juce::String switcherAddress() const;

        // The application a publisher names: the path of ingestUrl.
        static constexpr const char* relayApp = "live";

        // Writes the switcher's streaming-service file and returns it.
        juce::File writeAtemXml() const;

        // The texts the relay shows, with each stream key and custom URL masked.
        juce::String maskSecrets (const juce::String& text) const;

        using juce::Thread::getThreadName;
        using juce::Thread::isThreadRunning;

        juce::CriticalSection lock;   // guards slots and status
        juce::CriticalSection procLock;   // guards proc
        Slot slots[numSlots];
        juce::String status { "Off" };
        std::unique_ptr<zplat::ChildProcess> proc;
        std::atomic<bool> running { false };
        std::atomic<bool> live { false };

        const Variant variant;
        Settings settings;

    private:
        void run() override;
        juce::String secretEntry (int slot, const char* what) const;

        struct StatusSink;
        std::shared_ptr<StatusSink> sink;
        mutable juce::String clearKeyInFile[numSlots];   // keys an older file held in the clear
        std::unique_ptr<PublisherGate> gate;
        mutable juce::CriticalSection addressLock;
        std::function<juce::String()> addressSource;   // under addressLock

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestreamRelay)
    };
}
