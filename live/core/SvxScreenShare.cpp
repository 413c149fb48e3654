#include "live/core/SvxScreenShare.h"

#include "live/core/SvxEventLog.h"
#include "live/core/SvxShutdownLog.h"
#include "platform/Images.h"
#include "platform/Outbound.h"
#include "platform/TextInput.h"
#include "platform/Threads.h"

#include <cerrno>
#include <cmath>
#include <poll.h>
#include <sys/socket.h>

namespace svx::zavo
{
    namespace
    {
        double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

        const char helloPrefix[] = "QRTV1 ";
        const char pictureTag[] = "QRTF";
    }

    const char* const ScreenServer::noCodeStatus = "Geen eigen code: beeld delen staat uit";

    juce::String readLine (juce::StreamingSocket& socket, std::atomic<bool>& running)
    {
        return readLine (socket, running, -1);
    }

    juce::String readLine (juce::StreamingSocket& socket, std::atomic<bool>& running, int timeoutMs)
    {
        const auto deadline = nowMs() + timeoutMs;
        char line[maxLineLength];
        size_t used = 0;
        for (;;)
        {
            if (! running.load())
                return {};
            auto waitMs = 500;
            if (timeoutMs >= 0)
            {
                const auto left = deadline - nowMs();
                if (left <= 0.0)
                    return {};
                waitMs = juce::jlimit (1, 500, (int) std::ceil (left));
            }
            const auto ready = socket.waitUntilReady (true, waitMs);
            if (ready < 0)
                return {};
            if (ready == 0)
                continue;
            // Not the framework's read, which leaves the socket non-blocking for every later write.
            char byte = 0;
            const auto n = ::recv (socket.getRawSocketHandle(), &byte, 1, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0)
                return {};
            if (byte == '\n')
                return zplat::textFromUtf8 (line, used);
            if (used == sizeof (line))
                return {};   // a line feed was due by now
            line[used++] = byte;
        }
    }

    bool sendAll (juce::StreamingSocket& socket, const void* data, size_t size, int stallMs)
    {
        const auto handle = socket.getRawSocketHandle();
        if (handle < 0 || ! socket.isConnected())
            return false;
        const auto* bytes = static_cast<const char*> (data);
        auto lastProgress = nowMs();
        for (size_t sent = 0; sent < size;)
        {
            const auto n = ::send (handle, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
            {
                sent += (size_t) n;
                lastProgress = nowMs();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return false;

            // The peer reads slower than we write: wait for room, in short steps so that a close
            // from another thread is seen.
            const auto left = lastProgress + stallMs - nowMs();
            if (left <= 0.0 || socket.getRawSocketHandle() != handle)
                return false;
            pollfd p { handle, POLLOUT, 0 };
            const auto r = ::poll (&p, 1, juce::jlimit (1, 100, (int) std::ceil (left)));
            if (r < 0 && errno != EINTR)
                return false;
            if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                return false;
        }
        return true;
    }

    void hangUp (juce::StreamingSocket& socket)
    {
        const auto handle = socket.getRawSocketHandle();
        if (handle >= 0)
            ::shutdown (handle, SHUT_RDWR);
    }

    bool sameSecret (const juce::String& a, const juce::String& b)
    {
        const auto x = a.toStdString(), y = b.toStdString();
        const auto n = std::max (x.size(), y.size());
        auto diff = (unsigned) (x.size() != y.size());
        for (size_t i = 0; i < n; ++i)
        {
            const auto cx = i < x.size() ? (unsigned char) x[i] : 0u;
            const auto cy = i < y.size() ? (unsigned char) y[i] : 0u;
            diff |= cx ^ cy;
        }
        return diff == 0;
    }

    //==============================================================================
    ScreenServer::Conn::Conn (ScreenServer& o, std::unique_ptr<juce::StreamingSocket> s)
        : juce::Thread (zplat::threadName ("Sorvantix viewer")), owner (o), socket (std::move (s))
    {
    }

    ScreenServer::Conn::~Conn()
    {
        // Ended first and closed once the thread is gone, so the thread never writes to a
        // descriptor the system has handed on to another connection.
        hangUp (*socket);
        wake.signal();
        stopThread (2000);
        socket->close();
        socket.reset();
    }

    void ScreenServer::Conn::run()
    {
        const auto line = readLine (*socket, owner.running, helloWithinMs);
        const auto peer = socket->getHostName();
        juce::String own;
        {
            const juce::ScopedLock sl (owner.lock);
            own = owner.code;
        }
        const auto admit = own.isNotEmpty() && line.startsWith (helloPrefix)
                           && sameSecret (line.substring ((int) std::strlen (helloPrefix)).trim(), own);
        if (! admit)
        {
            // Counted before the answer, so a peer's next try already meets the count.
            owner.refused (peer);
            sendAll (*socket, "NO\n", 3);
        }
        else if (sendAll (*socket, "OK\n", 3))
        {
            owner.admitted (peer);
            sendPictures();
        }
        // A viewer that is refused, gone or too slow learns at once that the connection ended;
        // the socket itself goes with this object.
        ended = true;
        hangUp (*socket);
    }

    void ScreenServer::Conn::sendPictures()
    {
        auto lastSent = -1;
        while (owner.running.load() && ! threadShouldExit())
        {
            wake.wait (1000);
            juce::MemoryBlock picture;
            int counter = 0;
            {
                const juce::ScopedLock sl (owner.lock);
                picture = owner.jpeg;
                counter = owner.frames;
            }
            if (picture.isEmpty() || counter == lastSent)
                continue;
            const auto size = (juce::uint32) picture.getSize();
            const unsigned char header[8] = { 'Q', 'R', 'T', 'F', (unsigned char) (size >> 24), (unsigned char) (size >> 16),
                                              (unsigned char) (size >> 8), (unsigned char) size };
            // Header and picture go whole or not at all: a viewer that stalls for writeStallMs
            // is dropped; a slow one meanwhile skips the pictures that came while it read.
            if (! sendAll (*socket, header, sizeof (header), writeStallMs)
                || ! sendAll (*socket, picture.getData(), picture.getSize(), writeStallMs))
                return;
            lastSent = counter;
        }
    }

    //==============================================================================
    ScreenServer::ScreenServer() : juce::Thread (zplat::threadName ("Sorvantix screen server")) {}

    ScreenServer::~ScreenServer()
    {
        stopSharing();
        noteShutdown ("~ScreenServer");
    }

    void ScreenServer::start (int newPort, const juce::String& newCode)
    {
        stopSharing();
        {
            const juce::ScopedLock sl (lock);
            code = newCode.trim();
            if (code.isEmpty())
            {
                status = noCodeStatus;
                return;
            }
        }
        port = newPort;
        running = true;
        startThread();
    }

    void ScreenServer::stop()
    {
        noteShutdown ("ScreenServer::stop");
        stopSharing();
    }

    void ScreenServer::stopSharing()
    {
        running = false;
        listener.close();
        stopThread (3000);
        juce::OwnedArray<Conn> detached;
        {
            const juce::ScopedLock sl (lock);
            for (auto* c : conns)
                c->wake.signal();
            while (! conns.isEmpty())
                detached.add (conns.removeAndReturn (conns.size() - 1));
        }
        detached.clear();
        const juce::ScopedLock sl (lock);
        status = "Uit";
    }

    void ScreenServer::run()
    {
        if (! listener.createListener (port))
        {
            {
                const juce::ScopedLock sl (lock);
                status = "Poort " + juce::String (port) + " is bezet";
            }
            running = false;
            return;
        }
        {
            const juce::ScopedLock sl (lock);
            status = "Deelt beeld op poort " + juce::String (port);
        }
        while (running.load() && ! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> next (listener.waitForNextConnection());
            if (next == nullptr)
            {
                if (running.load() && ! threadShouldExit())
                    wait (50);   // a failed accept: no busy loop
                continue;
            }
            if (! running.load())
                break;
            const auto peer = next->getHostName();
            const juce::ScopedLock sl (lock);
            int viewers = 0;
            for (int i = conns.size(); --i >= 0;)
            {
                if (! conns[i]->isThreadRunning())
                    conns.remove (i);
                else if (! conns[i]->ended.load())
                    ++viewers;
            }
            const auto now = nowMs();
            if (viewers >= maxViewers || isShutOut (peer, now))
            {
                sendAll (*next, "NO\n", 3);
                next->close();
                continue;
            }
            auto* c = conns.add (std::make_unique<Conn> (*this, std::move (next)));
            c->startThread();
        }
    }

    bool ScreenServer::isShutOut (const juce::String& host, double now)
    {
        const auto found = peers.find (host);
        if (found == peers.end() || found->second.shutOutUntil <= now)
            return false;
        logRefusal (found->second, now, "Beeld delen: geweigerd " + host);
        return true;
    }

    void ScreenServer::logRefusal (Peer& peer, double now, const juce::String& text)
    {
        if (now - peer.lastLogMs < refusalLogEveryMs)
            return;
        peer.lastLogMs = now;
        logEvent (text);
    }

    void ScreenServer::refused (const juce::String& host)
    {
        const juce::ScopedLock sl (lock);
        const auto now = nowMs();
        // Forget addresses that are neither shut out nor recently refused, so a scan of many
        // addresses cannot grow the table without end.
        if (peers.size() > 256)
            for (auto it = peers.begin(); it != peers.end();)
                it = (it->second.shutOutUntil <= now && now - it->second.lastLogMs > shutOutMs) ? peers.erase (it) : std::next (it);
        auto& peer = peers[host];
        logRefusal (peer, now, "Beeld delen: geweigerd " + host);
        if (++peer.wrong >= maxWrongHellos)
        {
            peer.wrong = 0;
            peer.shutOutUntil = now + shutOutMs;
            logEvent ("Beeld delen: " + host + " " + juce::String (shutOutMs / 1000) + " s geweerd na "
                      + juce::String (maxWrongHellos) + " foute pogingen");
        }
    }

    void ScreenServer::admitted (const juce::String& host)
    {
        {
            const juce::ScopedLock sl (lock);
            peers.erase (host);
        }
        logEvent ("Beeld delen: kijker verbonden " + host);
    }

    void ScreenServer::pushFrame (const juce::Image& picture)
    {
        if (! running.load())
            return;
        {
            const juce::ScopedLock sl (lock);
            auto watching = 0;
            for (auto* c : conns)
                if (c->isThreadRunning())
                    ++watching;
            if (watching == 0 || ! picture.isValid())
                return;
            const auto now = nowMs();
            if (1000.0 / maxFps > now - lastFrameMs)
                return;
            lastFrameMs = now;
        }
        auto scaled = picture;
        if (picture.getWidth() > maxWidth)
            scaled = picture.rescaled (maxWidth, picture.getHeight() * maxWidth / picture.getWidth(), juce::Graphics::lowResamplingQuality);
        juce::MemoryOutputStream out (256);
        juce::JPEGImageFormat format;
        format.setQuality (jpegQuality);
        if (! format.writeImageToStream (scaled, out))
            return;
        const juce::ScopedLock sl (lock);
        jpeg.replaceAll (out.getData(), out.getDataSize());
        ++frames;
        for (auto* c : conns)
            c->wake.signal();
    }

    juce::String ScreenServer::getStatus() const
    {
        const juce::ScopedLock sl (lock);
        return status;
    }

    int ScreenServer::viewerCount() const
    {
        const juce::ScopedLock sl (lock);
        auto n = 0;
        for (auto* c : conns)
            if (c->isThreadRunning())
                ++n;
        return n;
    }

    int ScreenServer::frameCount() const
    {
        const juce::ScopedLock sl (lock);
        return frames;
    }

    juce::MemoryBlock ScreenServer::latestJpeg() const
    {
        const juce::ScopedLock sl (lock);
        return jpeg;
    }

    //==============================================================================
    ScreenClient::ScreenClient() : juce::Thread (zplat::threadName ("Sorvantix screen client")) {}

    ScreenClient::~ScreenClient()
    {
        stopViewing();
        noteShutdown ("~ScreenClient");
    }

    void ScreenClient::start (const juce::String& newHost, int newPort, const juce::String& newCode)
    {
        stopViewing();
        {
            const juce::ScopedLock sl (lock);
            host = newHost.trim();
            code = newCode.trim();
        }
        port = newPort;
        running = true;
        startThread();
    }

    void ScreenClient::stop()
    {
        noteShutdown ("ScreenClient::stop");
        stopViewing();
    }

    void ScreenClient::stopViewing()
    {
        running = false;
        {
            // Shut down only, which ends the thread's blocking reads: the thread closes its own
            // socket, as the framework's close is not safe from two threads at once.
            const juce::ScopedLock sl (lock);
            if (socket != nullptr)
                hangUp (*socket);
        }
        stopThread (3000);
        setStatus ("Uit");
    }

    void ScreenClient::setStatus (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        status = text;
    }

    juce::String ScreenClient::getStatus() const
    {
        const juce::ScopedLock sl (lock);
        return status;
    }

    juce::Image ScreenClient::getLatest() const
    {
        const juce::ScopedLock sl (lock);
        return latest;
    }

    int ScreenClient::frameCount() const
    {
        const juce::ScopedLock sl (lock);
        return frames;
    }

    void ScreenClient::run()
    {
        while (running.load())
        {
            if (threadShouldExit())
                return;
            juce::String h, c;
            {
                const juce::ScopedLock sl (lock);
                h = host;
                c = code;
            }
            const auto where = h + ":" + juce::String (port);
            setStatus ("Verbinden met " + where + " ...");
            auto s = std::make_shared<juce::StreamingSocket>();
            {
                const juce::ScopedLock sl (lock);
                socket = s;
            }
            if (! running.load())
                break;
            if (! zplat::outboundAllowed (h) || ! s->connect (h, port, 3000))
            {
                setStatus ("Kan " + where + " niet bereiken (VPN aan? beeld delen aan op de andere pc?)");
            }
            else
            {
                const auto hello = juce::String (helloPrefix) + c + "\n";
                sendAll (*s, hello.toRawUTF8(), hello.getNumBytesAsUTF8());
                const auto reply = readLine (*s, running);
                if (reply == "OK")
                {
                    setStatus ("Live beeld van " + h);
                    receivePictures (*s);
                    setStatus ("Verbinding verbroken - opnieuw proberen");
                }
                else if (reply == "NO")
                {
                    setStatus ("Code klopt niet (of te veel kijkers)");
                }
                else if (running.load())
                {
                    setStatus ("Geen Sorvantix op " + h);
                }
            }
            {
                // Under the lock that a stop shuts the socket down under, so the stop never
                // reaches a descriptor that is closed and handed on.
                const juce::ScopedLock sl (lock);
                s->close();
            }
            for (int i = 0; i < 30 && running.load() && ! threadShouldExit(); ++i)
                wait (100);
        }
    }

    bool ScreenClient::readExactly (juce::StreamingSocket& s, void* dest, int size, bool begun)
    {
        // Once a picture has begun, a server that sends nothing of it for pictureStallMs has
        // stalled: the caller connects again instead of showing a frozen picture for ever.
        auto* bytes = static_cast<char*> (dest);
        auto lastProgress = nowMs();
        for (int got = 0; got < size;)
        {
            if (! running.load() || threadShouldExit())
                return false;
            if ((begun || got > 0) && nowMs() - lastProgress > pictureStallMs)
                return false;
            const auto ready = s.waitUntilReady (true, 500);
            if (ready < 0)
                return false;
            if (ready == 0)
                continue;
            const auto n = ::recv (s.getRawSocketHandle(), bytes + got, (size_t) (size - got), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            got += (int) n;
            lastProgress = nowMs();
        }
        return true;
    }

    void ScreenClient::receivePictures (juce::StreamingSocket& s)
    {
        juce::HeapBlock<char> payload;
        while (running.load())
        {
            unsigned char header[8];
            if (! readExactly (s, header, sizeof (header), false))
                return;
            if (std::memcmp (header, pictureTag, 4) != 0)
                return;
            const auto length = ((juce::uint32) header[4] << 24) | ((juce::uint32) header[5] << 16)
                                | ((juce::uint32) header[6] << 8) | (juce::uint32) header[7];
            if (length < 1 || length > (juce::uint32) maxPayload)
                return;
            payload.realloc (length);
            if (! readExactly (s, payload.get(), (int) length, true))
                return;
            // Only a JPEG of a sensible size is decoded, through the guarded decoder.
            const auto* p = reinterpret_cast<const unsigned char*> (payload.get());
            if (length < 2 || p[0] != 0xFF || p[1] != 0xD8)
                continue;
            zplat::ImageLimits limits;
            limits.maxWidth = maxPictureSide;
            limits.maxHeight = maxPictureSide;
            limits.maxPixels = (juce::int64) maxPictureSide * maxPictureSide;
            auto picture = zplat::decodeImage (payload.get(), length, limits);
            if (! picture.isValid())
                continue;
            const juce::ScopedLock sl (lock);
            latest = picture;
            ++frames;
        }
    }
}
