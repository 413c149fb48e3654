#pragma once

#include "platform/ChildProcess.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <memory>

namespace svx::zavo
{
    // What one tile shows: 0 nothing, 1 the switcher's preview, 2 its program, 3 switcher input
    // `index` (1 to 8), 4 network camera `index` (0 to 7). Text form "kind:index".
    struct TileSource
    {
        int kind = 0;
        int index = 0;

        juce::String toString() const;
        static TileSource fromString (const juce::String& text);

        bool operator== (const TileSource& o) const { return kind == o.kind && index == o.index; }
    };

    // One network camera: FFmpeg as a child process turns the camera's stream into JPEG pictures
    // on its standard output, which this thread cuts at their markers and decodes.
    class NetCam : public juce::Thread
    {
    public:
        static constexpr int readBlock = 65536;
        static constexpr int maxBuffered = 4194304;
        static constexpr int maxPictureSide = 4096;

        NetCam();
        ~NetCam() override;

        void stop();

        // The FFmpeg arguments for an address (the program first).
        static juce::StringArray buildArgs (const juce::String& exe, const juce::String& address);

        // Cuts complete pictures off the front of buffer (bytes before a start marker are
        // dropped), decoding each; returns how many decoded.
        int takePictures (juce::MemoryBlock& buffer);

        juce::String getStatus() const;
        juce::Image getLatest() const;
        int frameCount() const;

        // When it names an existing file, every camera runs it in place of the installed FFmpeg.
        static juce::File ffmpegForTest;

        juce::CriticalSection frameLock;
        juce::CriticalSection procLock;
        std::unique_ptr<zplat::ChildProcess> proc;
        juce::String url;
        juce::String status { "Uit" };
        juce::Image latest;
        int frames = 0;
        std::atomic<bool> running { false };

    private:
        void run() override;
        void setStatus (const juce::String& text);
        void pause (int ms);
        bool gotPicture = false;

        JUCE_DECLARE_NON_COPYABLE (NetCam)
    };

    // The 8 camera entries, the tile layout and its 16 tile sources, kept in cameras.xml in the
    // module's data folder; the user and password part of a camera address is kept in the
    // secret store, one entry per camera, and joined to the address only for FFmpeg.
    class NetCams
    {
    public:
        static constexpr int numCams = 8;
        static constexpr int numTiles = 16;

        struct Entry
        {
            juce::String name;
            juce::String url;     // the address without user and password
            juce::String login;   // "user:password" or "user"; empty when none
        };

        NetCams();
        ~NetCams();

        static juce::File file();

        void load();
        void save() const;

        bool isConfigured (int index) const;
        juce::String label (int index) const;

        // Sets entry i from an address as the user typed it; a user and password in it go to
        // the entry's login.
        void setEntry (int index, const juce::String& name, const juce::String& address);

        // The address FFmpeg opens for entry i: the address with its login joined in, trimmed.
        juce::String ffmpegAddress (int index) const;

        juce::Array<juce::Rectangle<int>> tileRects (juce::Rectangle<int> area) const;

        // Runs camera i exactly when bit i is set and entry i is configured.
        void setWanted (int mask);
        void stopAll();

        // Splits "scheme://user:pass@host/path" into the address without "user:pass@" and
        // "user:pass"; an address without them is returned as it is, with an empty login.
        static juce::String splitLogin (const juce::String& address, juce::String& login);
        static juce::String joinLogin (const juce::String& address, const juce::String& login);

        int cols = 3;
        int rows = 2;
        int mode = 0;
        std::array<TileSource, numTiles> sources {};
        juce::CriticalSection lock;
        std::array<Entry, numCams> entries {};
        std::array<NetCam, numCams> cams;

    private:
        JUCE_DECLARE_NON_COPYABLE (NetCams)
    };
}
