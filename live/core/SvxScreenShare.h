#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <memory>

// Picture sharing between two PCs that run the module, over a small TCP protocol of its own:
// the viewer sends one hello line "QRTV1 <code>\n", the server answers "OK\n" or "NO\n" and then
// sends JPEG pictures, each behind the 8-byte header "QRTF" + big-endian payload length.
namespace svx::zavo
{
    // Reads one line of at most maxLineLength bytes before its line feed, a byte at a time into a
    // buffer of that size, checking running at least every 500 ms. Returns the line without its
    // line feed (a carriage return before it stays), or an empty text when the line is too long,
    // the peer closed, the socket failed, running turned false or, with a time limit
    // (timeoutMs >= 0), the line did not end in time. Bytes that are not whole UTF-8 characters,
    // and zero bytes, become "?". The socket's blocking mode is left as it is.
    juce::String readLine (juce::StreamingSocket& socket, std::atomic<bool>& running);
    juce::String readLine (juce::StreamingSocket& socket, std::atomic<bool>& running, int timeoutMs);

    static constexpr int maxLineLength = 199;

    // Writes all bytes without raising SIGPIPE on a peer that is gone, waiting for room in the
    // socket while the peer takes them; false when not all went, also when the peer took
    // nothing for stallMs.
    bool sendAll (juce::StreamingSocket& socket, const void* data, size_t size, int stallMs = 5000);

    // Ends the connection at once (the peer reads its end) without giving up the socket, which
    // its owner closes later.
    void hangUp (juce::StreamingSocket& socket);

    // True when both texts are the same, taking as long for every pair of the same lengths
    // whatever their contents (for access codes).
    bool sameSecret (const juce::String& a, const juce::String& b);

    // The sharing end: listens, admits at most four viewers that know the own access code and
    // sends each the latest picture offered through pushFrame.
    class ScreenServer : public juce::Thread
    {
    public:
        // One admitted (or about to be checked) viewer.
        class Conn : public juce::Thread
        {
        public:
            Conn (ScreenServer& owner, std::unique_ptr<juce::StreamingSocket> socket);
            ~Conn() override;

            ScreenServer& owner;
            std::unique_ptr<juce::StreamingSocket> socket;
            juce::WaitableEvent wake;
            // Set once the connection has ended (refused, gone or dropped), before its thread
            // has quite finished: it takes no viewer's place from then on.
            std::atomic<bool> ended { false };

        private:
            void run() override;
            void sendPictures();

            JUCE_DECLARE_NON_COPYABLE (Conn)
        };

        static constexpr int defaultPort = 9911;
        static constexpr int maxViewers = 4;
        static constexpr int maxWidth = 960;
        static constexpr float jpegQuality = 0.6f;
        static constexpr int helloWithinMs = 5000;      // a viewer has this long to say its hello
        static constexpr int maxWrongHellos = 5;        // refused hellos before an address is shut out
        static constexpr int shutOutMs = 60000;         // how long it then stays shut out
        static constexpr int refusalLogEveryMs = 10000; // at most one refusal line per address in this time
        static constexpr int writeStallMs = 5000;       // a viewer that takes nothing of a picture this long is dropped

        ScreenServer();
        ~ScreenServer() override;

        // Shares on the port with the own access code (trimmed). An empty code shares nothing:
        // the server stays off with a status that asks for a code.
        void start (int port, const juce::String& code);
        void stop();

        // Offers one picture (any thread): encoded only while someone watches, at most maxFps a
        // second, at most maxWidth pixels wide.
        void pushFrame (const juce::Image& picture);

        juce::String getStatus() const;
        int viewerCount() const;   // connections whose thread still runs
        int frameCount() const;
        juce::MemoryBlock latestJpeg() const;

        juce::CriticalSection lock;
        juce::StreamingSocket listener;
        juce::OwnedArray<Conn> conns;
        juce::String code;
        juce::String status { "Uit" };
        juce::MemoryBlock jpeg;
        int frames = 0;
        int port = defaultPort;
        std::atomic<bool> running { false };
        int maxFps = 12;
        double lastFrameMs = 0.0;

        static const char* const noCodeStatus;

    private:
        // What the server remembers of an address that sent refused hellos (under lock).
        struct Peer
        {
            int wrong = 0;
            double shutOutUntil = 0.0;
            double lastLogMs = -1.0e12;
        };

        void run() override;
        void stopSharing();
        bool isShutOut (const juce::String& host, double now);   // expects lock held
        void refused (const juce::String& host);
        void admitted (const juce::String& host);
        void logRefusal (Peer& peer, double now, const juce::String& text);   // expects lock

        std::map<juce::String, Peer> peers;

        friend class Conn;
        JUCE_DECLARE_NON_COPYABLE (ScreenServer)
    };

    // The viewing end: connects to another PC, keeps the latest picture and tries again 3 s after
    // any failure until stopped.
    class ScreenClient : public juce::Thread
    {
    public:
        static constexpr int maxPayload = 8388608;
        static constexpr int maxPictureSide = 4096;
        static constexpr int pictureStallMs = 5000;   // a picture begun that gets no byte this long: connect again

        ScreenClient();
        ~ScreenClient() override;

        void start (const juce::String& host, int port, const juce::String& code);
        void stop();

        juce::String getStatus() const;
        juce::Image getLatest() const;
        int frameCount() const;

        juce::CriticalSection lock;
        std::shared_ptr<juce::StreamingSocket> socket;
        juce::String host;
        juce::String code;
        juce::String status { "Uit" };
        juce::Image latest;
        int frames = 0;
        int port = ScreenServer::defaultPort;
        std::atomic<bool> running { false };

    private:
        void run() override;
        void stopViewing();
        void setStatus (const juce::String& text);
        void receivePictures (juce::StreamingSocket& s);
        bool readExactly (juce::StreamingSocket& s, void* dest, int size, bool begun);

        JUCE_DECLARE_NON_COPYABLE (ScreenClient)
    };
}
