#include "live/core/PublisherGate.h"
#include "live/core/RtmpPublishCheck.h"
#include "platform/Threads.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace zlive
{
    namespace
    {
        juce::String peerOf (const sockaddr_in& a)
        {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop (AF_INET, &a.sin_addr, text, sizeof (text));
            return text;
        }

        int connectLoopback (int port)
        {
            const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return -1;
            sockaddr_in a {};
            a.sin_family = AF_INET;
            a.sin_port = htons ((uint16_t) port);
            a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            if (::connect (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0)
            {
                ::close (fd);
                return -1;
            }
            return fd;
        }

        bool sendAll (int to, const void* data, size_t size)
        {
            const auto* bytes = static_cast<const char*> (data);
            for (size_t sent = 0; sent < size;)
            {
                const auto m = ::send (to, bytes + sent, size - sent, MSG_NOSIGNAL);
                if (m <= 0)
                {
                    if (m < 0 && errno == EINTR)
                        continue;
                    return false;
                }
                sent += (size_t) m;
            }
            return true;
        }

        // What is there to read, at most size bytes; -1 when the socket ended.
        ssize_t receive (int from, char* buffer, size_t size)
        {
            const auto n = ::recv (from, buffer, size, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return -1;
            return n < 0 ? 0 : n;
        }

        // Moves what is there from one socket to the other; false when either side ended.
        bool pass (int from, int to)
        {
            char buffer[16384];
            const auto n = receive (from, buffer, sizeof (buffer));
            return n >= 0 && sendAll (to, buffer, (size_t) n);
        }
    }

    PublisherGate::PublisherGate (std::function<bool (const juce::String&)> a,
                                  std::function<void (const juce::String&, const juce::String&)> r)
        : juce::Thread (zplat::threadName ("restream gate")), allowed (std::move (a)), refused (std::move (r))
    {
    }

    void PublisherGate::expect (const juce::String& application, const juce::String& streamKey)
    {
        app = application;
        key = streamKey;
    }

    PublisherGate::~PublisherGate()
    {
        close();
    }

    int PublisherGate::freeLoopbackPort()
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t len = sizeof (a);
        int port = 0;
        if (::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0
            && ::getsockname (fd, reinterpret_cast<sockaddr*> (&a), &len) == 0)
            port = ntohs (a.sin_port);
        ::close (fd);
        return port;
    }

    bool PublisherGate::open (const juce::String& address, int port, int innerPort)
    {
        close();
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((uint16_t) port);
        if (::inet_pton (AF_INET, address.toRawUTF8(), &a.sin_addr) != 1)
            return false;

        const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int yes = 1;
        ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        if (::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || ::listen (fd, 4) != 0)
        {
            ::close (fd);
            return false;
        }
        listener = fd;
        inner = innerPort;
        startThread();
        return true;
    }

    void PublisherGate::close()
    {
        signalThreadShouldExit();
        stopThread (2000);
        if (listener >= 0)
            ::close (listener);
        listener = -1;
    }

    namespace
    {
        // What the gate says to a publisher itself, in RTMP: AMF0 values and whole messages in
        // one chunk each (the gate sets its chunk size to 4096 first; nothing it sends is larger).
        struct Say
        {
            std::vector<uint8_t> b;

            Say& str (const char* s)
            {
                const auto n = std::strlen (s);
                b.push_back (0x02);
                b.push_back ((uint8_t) (n >> 8));
                b.push_back ((uint8_t) n);
                b.insert (b.end(), s, s + n);
                return *this;
            }
            Say& num (double v)
            {
                uint64_t bits = 0;
                std::memcpy (&bits, &v, sizeof (bits));
                b.push_back (0x00);
                for (int i = 7; i >= 0; --i)
                    b.push_back ((uint8_t) (bits >> (8 * i)));
                return *this;
            }
            Say& null()
            {
                b.push_back (0x05);
                return *this;
            }
            Say& open()
            {
                b.push_back (0x03);
                return *this;
            }
            Say& key (const char* k)
            {
                const auto n = std::strlen (k);
                b.push_back ((uint8_t) (n >> 8));
                b.push_back ((uint8_t) n);
                b.insert (b.end(), k, k + n);
                return *this;
            }
            Say& close()
            {
                b.insert (b.end(), { 0, 0, 0x09 });
                return *this;
            }
        };

        void message (std::vector<uint8_t>& out, uint8_t chunkStream, uint8_t type, uint32_t streamId, const std::vector<uint8_t>& body)
        {
            const auto n = (uint32_t) body.size();
            out.insert (out.end(), { chunkStream, 0, 0, 0, (uint8_t) (n >> 16), (uint8_t) (n >> 8), (uint8_t) n, type,
                                     (uint8_t) streamId, (uint8_t) (streamId >> 8), (uint8_t) (streamId >> 16), (uint8_t) (streamId >> 24) });
            out.insert (out.end(), body.begin(), body.end());
        }

        std::vector<uint8_t> be32 (uint32_t v) { return { (uint8_t) (v >> 24), (uint8_t) (v >> 16), (uint8_t) (v >> 8), (uint8_t) v }; }

        constexpr size_t handshakePart = 1536;
        constexpr uint32_t publishStream = 1;   // the stream the gate hands out (and FFmpeg too)

        // The gate's answers to a publisher's commands before its publish.
        std::vector<uint8_t> answer (const RtmpPublishCheck::Command& c)
        {
            std::vector<uint8_t> out;
            if (c.name == "connect")
            {
                message (out, 2, 5, 0, be32 (2500000));                 // window acknowledgement size
                auto bandwidth = be32 (2500000);
                bandwidth.push_back (2);                                // dynamic
                message (out, 2, 6, 0, bandwidth);
                message (out, 2, 1, 0, be32 (4096));                    // our chunk size
                message (out, 3, 20, 0, Say().str ("_result").num (c.transaction)
                                            .open().key ("fmsVer").str ("FMS/3,0,1,123").key ("capabilities").num (31).close()
                                            .open().key ("level").str ("status").key ("code").str ("NetConnection.Connect.Success")
                                            .key ("description").str ("Connection succeeded.").key ("objectEncoding").num (0).close().b);
            }
            else if (c.name == "releaseStream" || c.name == "FCPublish")
            {
                message (out, 3, 20, 0, Say().str ("_result").num (c.transaction).null().b);
            }
            else if (c.name == "createStream")
            {
                message (out, 3, 20, 0, Say().str ("_result").num (c.transaction).null().num (publishStream).b);
            }
            return out;
        }

        std::vector<uint8_t> publishStarted()
        {
            std::vector<uint8_t> out;
            message (out, 5, 20, publishStream, Say().str ("onStatus").num (0).null()
                                                    .open().key ("level").str ("status").key ("code").str ("NetStream.Publish.Start")
                                                    .key ("description").str ("Start publishing").close().b);
            return out;
        }
    }

    void PublisherGate::run()
    {
        // One publisher at a time. With a key to check, the gate itself answers the publisher's
        // handshake and commands up to its publish, so that a refused publisher never reaches
        // FFmpeg (which would end with it). Only a publish with the right application and key
        // is then handed on: the gate opens FFmpeg's side with a handshake of its own and
        // replays what the publisher sent after its handshake; FFmpeg's own answers to those
        // are dropped. Without a key the connection is passed on as it is.
        enum class Stage { idle, checking, reachingRelay, relayHandshake, passing };
        Stage stage = Stage::idle;
        int client = -1, upstream = -1;
        juce::String peer;
        std::unique_ptr<RtmpPublishCheck> check;
        juce::uint32 since = 0;            // accepted (checking) or passed (reaching the relay)
        std::vector<uint8_t> sent;         // what the publisher sent, through the check
        bool answeredHandshake = false;
        std::vector<uint8_t> relayHello;   // FFmpeg's S0, S1, S2
        bool dropRelay = false;            // FFmpeg's answers go nowhere (the gate answered)
        uint64_t fromPublisher = 0;        // bytes the publisher sent, for its acknowledgements
        uint64_t acknowledged = 0;
        uint32_t window = 0;               // the publisher's acknowledgement window

        const auto endPair = [&]
        {
            if (client >= 0)
                ::close (client);
            if (upstream >= 0)
                ::close (upstream);
            client = upstream = -1;
            check.reset();
            sent.clear();
            relayHello.clear();
            answeredHandshake = false;
            dropRelay = false;
            fromPublisher = acknowledged = 0;
            window = 0;
            stage = Stage::idle;
        };
        const auto say = [&] (const std::vector<uint8_t>& bytes) { return bytes.empty() || sendAll (client, bytes.data(), bytes.size()); };

        while (! threadShouldExit())
        {
            const bool readClient = stage == Stage::checking || stage == Stage::passing;
            const bool readRelay = stage == Stage::relayHandshake || stage == Stage::passing;
            pollfd fds[3] = { { listener, POLLIN, 0 }, { readClient ? client : -1, POLLIN, 0 }, { readRelay ? upstream : -1, POLLIN, 0 } };
            const int r = ::poll (fds, 3, stage == Stage::reachingRelay ? 20 : 100);
            const auto now = juce::Time::getMillisecondCounter();

            if (stage == Stage::checking && now - since > (juce::uint32) publishWithinMs)
            {
                refused (peer, "no publish in time");
                endPair();
                continue;
            }
            if (stage == Stage::reachingRelay)
            {
                // A publisher that came before FFmpeg listens waits for it, a while at most.
                if ((upstream = connectLoopback (inner)) >= 0)
                {
                    if (check == nullptr)
                    {
                        stage = Stage::passing;
                    }
                    else
                    {
                        std::vector<uint8_t> hello (1 + handshakePart, 0);
                        hello[0] = 3;
                        juce::Random random;
                        for (size_t i = 9; i < hello.size(); ++i)
                            hello[i] = (uint8_t) random.nextInt (256);
                        if (! sendAll (upstream, hello.data(), hello.size()))
                            endPair();
                        else
                            stage = Stage::relayHandshake;
                    }
                }
                else if (now - since > (juce::uint32) relayWait)
                {
                    refused (peer, "the stream server is not listening");
                    endPair();
                }
            }
            if (r <= 0)
                continue;

            if ((fds[0].revents & POLLIN) != 0)
            {
                sockaddr_in address {};
                socklen_t len = sizeof (address);
                const int fd = ::accept4 (listener, reinterpret_cast<sockaddr*> (&address), &len, SOCK_CLOEXEC);
                if (fd >= 0)
                {
                    const auto from = peerOf (address);
                    if (! allowed (from))
                    {
                        ::close (fd);
                        refused (from, {});
                    }
                    else if (client >= 0)
                    {
                        ::close (fd);   // FFmpeg takes one publisher
                    }
                    else
                    {
                        client = fd;
                        peer = from;
                        since = now;
                        if (key.isNotEmpty())
                        {
                            check = std::make_unique<RtmpPublishCheck> (app, key);
                            stage = Stage::checking;
                        }
                        else
                        {
                            stage = Stage::reachingRelay;
                        }
                    }
                }
            }

            const short ended = POLLIN | POLLHUP | POLLERR;
            if (stage == Stage::checking && (fds[1].revents & ended) != 0)
            {
                char buffer[16384];
                const auto n = receive (client, buffer, sizeof (buffer));
                if (n < 0)
                {
                    endPair();
                    continue;
                }
                fromPublisher += (uint64_t) n;
                const auto verdict = check->take (buffer, (size_t) n, sent);
                if (verdict == RtmpPublishCheck::Verdict::refused)
                {
                    refused (peer, check->reason());
                    endPair();
                    continue;
                }
                bool ok = true;
                if (! answeredHandshake && sent.size() >= 1 + handshakePart)
                {
                    // S0, S1 (our time and random), S2 (the publisher's C1 echoed).
                    std::vector<uint8_t> reply (1 + 2 * handshakePart, 0);
                    reply[0] = 3;
                    juce::Random random;
                    for (size_t i = 9; i < 1 + handshakePart; ++i)
                        reply[i] = (uint8_t) random.nextInt (256);
                    std::copy (sent.begin() + 1, sent.begin() + 1 + (std::ptrdiff_t) handshakePart, reply.begin() + 1 + (std::ptrdiff_t) handshakePart);
                    ok = say (reply);
                    answeredHandshake = true;
                }
                for (const auto& c : check->takeCommands())
                    if (c.name != "publish")
                        ok = ok && say (answer (c));
                if (! ok)
                    endPair();
                else if (verdict == RtmpPublishCheck::Verdict::passed)
                {
                    stage = Stage::reachingRelay;
                    since = now;
                }
                continue;
            }

            if (stage == Stage::relayHandshake && (fds[2].revents & ended) != 0)
            {
                char buffer[4096];
                const auto want = std::min (sizeof (buffer), 1 + 2 * handshakePart - relayHello.size());
                const auto n = receive (upstream, buffer, want);
                if (n < 0)
                {
                    endPair();
                    continue;
                }
                relayHello.insert (relayHello.end(), buffer, buffer + n);
                if (relayHello.size() == 1 + 2 * handshakePart)
                {
                    // C2 echoes FFmpeg's S1; then everything the publisher sent after its own
                    // handshake, and the publisher hears that its publish has started.
                    const std::vector<uint8_t> c2 (relayHello.begin() + 1, relayHello.begin() + 1 + (std::ptrdiff_t) handshakePart);
                    const auto afterHandshake = sent.begin() + (std::ptrdiff_t) juce::jmin (sent.size(), 1 + 2 * handshakePart);
                    if (! sendAll (upstream, c2.data(), c2.size())
                        || ! sendAll (upstream, &*afterHandshake, (size_t) (sent.end() - afterHandshake))
                        || ! say (publishStarted()))
                    {
                        endPair();
                        continue;
                    }
                    window = check->publisherWindow();
                    acknowledged = fromPublisher;
                    check.reset();
                    sent.clear();
                    dropRelay = true;
                    stage = Stage::passing;
                }
                continue;
            }

            if (stage == Stage::passing)
            {
                if ((fds[1].revents & ended) != 0)
                {
                    char buffer[16384];
                    const auto n = receive (client, buffer, sizeof (buffer));
                    if (n < 0 || ! sendAll (upstream, buffer, (size_t) n))
                    {
                        endPair();
                        continue;
                    }
                    // FFmpeg's acknowledgements are dropped with its other answers: the gate
                    // acknowledges what the publisher sent, as often as it asked.
                    fromPublisher += (uint64_t) n;
                    if (dropRelay && window > 0 && fromPublisher - acknowledged >= window)
                    {
                        acknowledged = fromPublisher;
                        std::vector<uint8_t> ack;
                        message (ack, 2, 3, 0, be32 ((uint32_t) fromPublisher));
                        if (! say (ack))
                        {
                            endPair();
                            continue;
                        }
                    }
                }
                if ((fds[2].revents & ended) != 0)
                {
                    if (dropRelay)
                    {
                        char buffer[16384];
                        if (receive (upstream, buffer, sizeof (buffer)) < 0)
                            endPair();
                    }
                    else if (! pass (upstream, client))
                    {
                        endPair();
                    }
                }
            }
        }
        endPair();
    }
}
