/*
 * Listens on a TCP address and relays one client at a time to a server on a loopback port. open
 * binds the listener and starts the thread, whose single poll loop accepts clients, connects each
 * accepted one upstream and moves bytes both ways; close ends the thread before the listener. With
 * a stream key set, the client's bytes first go through RtmpPublishCheck, which decides what is
 * sent on until it passes or refuses the publish. The thread reads app, key and inner without a
 * lock, so expect belongs before open.
 */
#include "live/core/PublisherGate.h"
#include "live/core/RtmpPublishCheck.h"
#include "platform/Threads.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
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

        // The caller owns the returned socket. On -1 nothing is left open.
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

        // One send may take only part of the data: if 10000 of 16384 bytes go out, the next round
        // sends the remaining 6384 from offset 10000. A size of 0 succeeds without sending.
        bool sendAll (int to, const void* data, size_t size)
        {
            const auto* bytes = static_cast<const char*> (data);
            for (size_t sent = 0; sent < size;)
            {
                // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
                // SIGPIPE, which by default ends the whole process.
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
            // The sockets are blocking, so without MSG_DONTWAIT a wake-up with nothing to read
            // would hold the whole loop.
            const auto n = ::recv (from, buffer, size, MSG_DONTWAIT);
            // An orderly end arrives as 0 from recv and leaves as -1, which frees 0 to mean that
            // nothing is there yet.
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

    // Port 0 in the zeroed address lets the system choose, and getsockname reads the choice back.
    // The socket is closed again so that a server can bind the port; 0 is returned on failure.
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
        // Ends an earlier thread before the listener and inner port it reads are replaced.
        close();
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((uint16_t) port);
        // Accepts dotted IPv4 only; a host name fails here, before a socket exists.
        if (::inet_pton (AF_INET, address.toRawUTF8(), &a.sin_addr) != 1)
            return false;

        const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Lets the port be bound again while connections of an earlier listener are still in
        // TIME_WAIT.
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
        // The thread polls the listener, so it ends first; a closed descriptor's number could
        // already belong to another socket. The poll limit lets it notice the request within about
        // 100 ms when idle.
        stopThread (2000);
        if (listener >= 0)
            ::close (listener);
        listener = -1;
    }

    void PublisherGate::run()
    {
        // Both are open or both are -1 at the start of every round.
        int client = -1, upstream = -1;
        juce::String peer;
        std::unique_ptr<RtmpPublishCheck> check;   // until the publish has been checked
        juce::uint32 acceptedAt = 0;
        std::vector<uint8_t> checked;
        const auto endPair = [&]
        {
            if (client >= 0)
                ::close (client);
            if (upstream >= 0)
                ::close (upstream);
            client = upstream = -1;
            check.reset();
        };

        while (! threadShouldExit())
        {
            // poll ignores negative descriptors and gives them no events, so the same array serves
            // with and without a client.
            pollfd fds[3] = { { listener, POLLIN, 0 }, { client, POLLIN, 0 }, { upstream, POLLIN, 0 } };
            const int r = ::poll (fds, 3, 100);

            // Tested before the poll result, so a client that sends nothing is ended too. The
            // unsigned difference survives the counter's wrap: accepted at 4294967000 and now 200
            // gives 496 ms.
            if (check != nullptr && juce::Time::getMillisecondCounter() - acceptedAt > (juce::uint32) publishWithinMs)
            {
                refused (peer, "no publish in time");
                endPair();
                // The poll results belong to the closed pair and must not be applied to a client
                // accepted in this round.
                continue;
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
                    else if ((upstream = connectLoopback (inner)) < 0)
                    {
                        ::close (fd);
                    }
                    else
                    {
                        // This round's poll ran without a client, so the new one's first bytes
                        // wait for the next round.
                        client = fd;
                        peer = from;
                        acceptedAt = juce::Time::getMillisecondCounter();
                        if (key.isNotEmpty())
                            check = std::make_unique<RtmpPublishCheck> (app, key);
                    }
                }
            }

            // A hang-up or error is handled by reading as well: bytes that came before it are
            // still moved, and the read then reports the end.
            const short ended = POLLIN | POLLHUP | POLLERR;
            if (client >= 0 && (fds[1].revents & ended) != 0)
            {
                if (check == nullptr)
                {
                    if (! pass (client, upstream))
                        endPair();
                }
                else
                {
                    char buffer[16384];
                    const auto n = receive (client, buffer, sizeof (buffer));
                    checked.clear();
                    // Without new bytes the verdict stands as it was. Upstream gets the contents
                    // of checked, not of buffer.
                    const auto verdict = n > 0 ? check->take (buffer, (size_t) n, checked) : check->verdict();
                    // Tested before sending, so nothing from the refused read goes upstream.
                    if (verdict == RtmpPublishCheck::Verdict::refused)
                    {
                        refused (peer, check->reason());
                        endPair();
                    }
                    else if (n < 0 || ! sendAll (upstream, checked.data(), checked.size()))
                    {
                        endPair();
                    }
                    else if (verdict == RtmpPublishCheck::Verdict::passed)
                    {
                        // The checked bytes have gone out by now, so what pass moves from the next
                        // round on follows them in order. The publish deadline ends with the
                        // check.
                        check.reset();
                    }
                }
            }
            // Replies flow back during the check too, because an RTMP client needs the server's
            // handshake before it can publish. client is tested again since the block above may
            // have ended the pair.
            if (client >= 0 && (fds[2].revents & ended) != 0 && ! pass (upstream, client))
                endPair();
        }
        endPair();
    }
}
