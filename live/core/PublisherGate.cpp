#include "live/core/PublisherGate.h"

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

        // Moves what is there from one socket to the other; false when either side ended.
        bool pass (int from, int to)
        {
            char buffer[16384];
            const auto n = ::recv (from, buffer, sizeof (buffer), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return false;
            for (ssize_t sent = 0; sent < n;)
            {
                const auto m = ::send (to, buffer + sent, (size_t) (n - sent), MSG_NOSIGNAL);
                if (m <= 0)
                {
                    if (m < 0 && errno == EINTR)
                        continue;
                    return false;
                }
                sent += m;
            }
            return true;
        }
    }

    PublisherGate::PublisherGate (std::function<bool (const juce::String&)> a, std::function<void (const juce::String&)> r)
        : juce::Thread ("restream gate"), allowed (std::move (a)), refused (std::move (r))
    {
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

    void PublisherGate::run()
    {
        int client = -1, upstream = -1;
        const auto endPair = [&client, &upstream]
        {
            if (client >= 0)
                ::close (client);
            if (upstream >= 0)
                ::close (upstream);
            client = upstream = -1;
        };

        while (! threadShouldExit())
        {
            pollfd fds[3] = { { listener, POLLIN, 0 }, { client, POLLIN, 0 }, { upstream, POLLIN, 0 } };
            const int r = ::poll (fds, 3, 100);
            if (r <= 0)
                continue;

            if ((fds[0].revents & POLLIN) != 0)
            {
                sockaddr_in peer {};
                socklen_t len = sizeof (peer);
                const int fd = ::accept4 (listener, reinterpret_cast<sockaddr*> (&peer), &len, SOCK_CLOEXEC);
                if (fd >= 0)
                {
                    const auto from = peerOf (peer);
                    if (! allowed (from))
                    {
                        ::close (fd);
                        refused (from);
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
                        client = fd;
                    }
                }
            }

            const short ended = POLLIN | POLLHUP | POLLERR;
            if (client >= 0 && (fds[1].revents & ended) != 0 && ! pass (client, upstream))
                endPair();
            if (client >= 0 && (fds[2].revents & ended) != 0 && ! pass (upstream, client))
                endPair();
        }
        endPair();
    }
}
