#include "live/core/AtemSession.h"

#include "platform/Outbound.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <thread>

namespace zatem
{
    namespace
    {
        // The switcher's address as the socket reports a sender: dotted IPv4. A host name is
        // looked up (first IPv4 address); empty when it cannot be.
        juce::String resolveIPv4 (const juce::String& host)
        {
            if (host.isEmpty())
                return {};

            in_addr numeric {};
            if (::inet_pton (AF_INET, host.toRawUTF8(), &numeric) == 1)
            {
                char text[INET_ADDRSTRLEN] {};
                return ::inet_ntop (AF_INET, &numeric, text, sizeof (text)) != nullptr ? juce::String (text) : juce::String();
            }

            addrinfo hints {};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_DGRAM;
            addrinfo* found = nullptr;
            if (::getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
                return {};

            juce::String result;
            char text[INET_ADDRSTRLEN] {};
            const auto* address = reinterpret_cast<const sockaddr_in*> (found->ai_addr);
            if (::inet_ntop (AF_INET, &address->sin_addr, text, sizeof (text)) != nullptr)
                result = text;
            ::freeaddrinfo (found);
            return result;
        }
    }

    // The switcher's address as a number, looked up on a thread of its own whenever the target
    // changes (and again, now and then, after a lookup that failed), so that neither the client
    // thread nor a sender ever waits on a name server. The lookup thread holds this record, not
    // the session: a lookup still running when the session goes ends harmlessly.
    struct AtemSession::AddressLookup
    {
        std::mutex mutex;
        NameLookup function;
        juce::String host;       // what is looked up
        juce::String address;    // the dotted IPv4 address; empty while unknown
        juce::uint64 generation = 0;
        bool pending = false;
        bool failed = false;
        juce::uint32 failedAtMs = 0;

        // Starts a lookup of host for generation; expects mutex held.
        void startLocked (std::shared_ptr<AddressLookup> self)
        {
            pending = true;
            failed = false;
            const auto wanted = generation;
            const auto name = host;
            auto fn = function;
            std::thread ([self = std::move (self), wanted, name, fn] {
                auto found = fn != nullptr ? fn (name) : resolveIPv4 (name);
                in_addr numeric {};
                if (::inet_pton (AF_INET, found.toRawUTF8(), &numeric) != 1)
                    found = {};
                const std::lock_guard<std::mutex> lock (self->mutex);
                if (self->generation != wanted)
                    return;
                self->pending = false;
                self->address = found;
                self->failed = found.isEmpty();
            }).detach();
        }
    };

    AtemSession::AtemSession (int port, Clock clockToUse)
        : switcherPort (port),
          clock (clockToUse != nullptr ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounter(); })),
          lookup (std::make_shared<AddressLookup>())
    {
        socket = std::make_unique<juce::DatagramSocket> (false);
        socket->bindToPort (0);
    }

    AtemSession::~AtemSession()
    {
        shutdownSocket();
    }

    juce::uint32 AtemSession::now() const
    {
        return clock();
    }

    void AtemSession::setTarget (const juce::String& address)
    {
        const auto trimmed = address.trim();
        {
            const juce::ScopedLock sl (stateLock);
            targetIp = trimmed;
        }

        const std::lock_guard<std::mutex> lock (lookup->mutex);
        ++lookup->generation;
        lookup->host = trimmed;
        lookup->pending = false;
        lookup->failed = false;
        in_addr numeric {};
        if (::inet_pton (AF_INET, trimmed.toRawUTF8(), &numeric) == 1)
        {
            lookup->address = resolveIPv4 (trimmed);   // a number needs no name server
        }
        else
        {
            lookup->address = {};
            if (trimmed.isNotEmpty())
                lookup->startLocked (lookup);
        }
    }

    void AtemSession::setNameLookup (NameLookup function)
    {
        const std::lock_guard<std::mutex> lock (lookup->mutex);
        lookup->function = std::move (function);
    }

    juce::String AtemSession::getSwitcherAddress() const
    {
        const std::lock_guard<std::mutex> lock (lookup->mutex);
        return lookup->address;
    }

    bool AtemSession::addressKnown (juce::uint32 t)
    {
        const std::lock_guard<std::mutex> lock (lookup->mutex);
        if (lookup->address.isNotEmpty())
            return true;
        if (lookup->failed && ! lookup->pending && lookup->host.isNotEmpty())
        {
            if (lookup->failedAtMs == 0)
                lookup->failedAtMs = t == 0 ? 1 : t;
            else if ((juce::uint32) (t - lookup->failedAtMs) > lookupRetryMs)
            {
                lookup->failedAtMs = 0;
                lookup->startLocked (lookup);
            }
        }
        return false;
    }

    juce::String AtemSession::getTarget() const
    {
        const juce::ScopedLock sl (stateLock);
        return targetIp;
    }

    void AtemSession::restartConnecting()
    {
        connected = false;
        sessionReady = false;
        lastHelloMs = 0;
        wantConnect = getTarget().isNotEmpty();
    }

    void AtemSession::endSession()
    {
        wantConnect = false;
        connected = false;
        sessionReady = false;
    }

    void AtemSession::replaceSocket (std::unique_ptr<juce::DatagramSocket> newSocket)
    {
        const juce::ScopedLock sl (sendLock);
        if (socket != nullptr)
            socket->shutdown();
        socket = std::move (newSocket);
    }

    void AtemSession::shutdownSocket()
    {
        const juce::ScopedLock sl (sendLock);
        if (socket != nullptr)
            socket->shutdown();
    }

    void AtemSession::write (const juce::uint8* bytes, int size)
    {
        // The address as looked up (a number: the socket does no lookup of its own).
        const auto address = getSwitcherAddress();
        if (socket == nullptr || address.isEmpty() || ! zplat::outboundAllowed (address))
            return;
        socket->write (address, switcherPort, bytes, size);   // not checked: silence shows a failure
    }

    void AtemSession::sendHello()
    {
        static constexpr juce::uint8 helloBytes[20] = { 0x10, 0x14, 0x53, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3A,
                                                        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
        const juce::ScopedLock sl (sendLock);
        sessionId = helloSessionId;
        packetId = 0;
        sessionReady = false;
        forgetSession();
        write (helloBytes, (int) sizeof (helloBytes));
    }

    void AtemSession::forgetSession()
    {
        sessionFixed = false;
        haveRemoteId = false;
        highestRemoteId = 0;
        seenBehind = 0;
    }

    bool AtemSession::firstSight (juce::uint16 id)
    {
        if (! haveRemoteId)
        {
            haveRemoteId = true;
            highestRemoteId = id;
            seenBehind = 0;
            return true;
        }
        const auto ahead = (juce::uint16) ((id - highestRemoteId) & 0x7FFF);
        if (ahead == 0)
            return false;
        if (ahead < 0x4000)
        {
            // Newer than any so far: the window moves up. Bit k - 1 stands for the id k below
            // the highest.
            if (ahead > 64)
                seenBehind = 0;
            else if (ahead == 64)
                seenBehind = (juce::uint64) 1 << 63;
            else
                seenBehind = (seenBehind << ahead) | ((juce::uint64) 1 << (ahead - 1));
            highestRemoteId = id;
            return true;
        }
        // Older than the highest: new only when it lies within the window and was not seen (a
        // packet that overtook another on the way); anything older counts as seen.
        const auto behind = (juce::uint16) ((highestRemoteId - id) & 0x7FFF);
        if (behind > 64)
            return false;
        const auto bit = (juce::uint64) 1 << (behind - 1);
        if ((seenBehind & bit) != 0)
            return false;
        seenBehind |= bit;
        return true;
    }

    void AtemSession::sendAck (int ackedPacketId)
    {
        juce::uint8 bytes[headerBytes] {};
        bytes[0] = ack;
        bytes[1] = headerBytes;
        wire::put16 (bytes + 2, sessionId.load());
        wire::put16 (bytes + 4, ackedPacketId);
        const juce::ScopedLock sl (sendLock);
        write (bytes, headerBytes);
    }

    void AtemSession::sendCommand (const char* code, const void* payload, int length)
    {
        if (! sessionReady.load())
            return;
        if (length < 0 || length > maxPayloadBytes || (length > 0 && payload == nullptr))
        {
            jassertfalse;
            return;
        }

        const int total = commandHeaderBytes + length;
        juce::HeapBlock<juce::uint8> bytes ((size_t) total, true);
        bytes[0] = (juce::uint8) (ackRequest | ((total >> 8) & 7));
        bytes[1] = (juce::uint8) (total & 0xFF);
        wire::put16 (bytes + headerBytes, 8 + length);
        std::memcpy (bytes + headerBytes + 4, code, 4);
        if (length > 0)
            std::memcpy (bytes + commandHeaderBytes, payload, (size_t) length);

        const juce::ScopedLock sl (sendLock);
        const auto id = (juce::uint16) ((packetId.load() + 1) & 0x7FFF);
        packetId = id;
        wire::put16 (bytes + 2, sessionId.load());
        wire::put16 (bytes + 10, id);
        write (bytes, total);
    }

    void AtemSession::handlePacket (const juce::uint8* data, int size)
    {
        if (data == nullptr || size < headerBytes)
            return;

        // Once the switcher has opened its session, a packet of any other session is not ours:
        // a late one of an earlier session, or another client's.
        const auto packetSession = wire::u16 (data + 2);
        if (sessionFixed && packetSession != sessionId.load())
            return;

        lastReceiveMs = now();
        sessionId = packetSession;
        const auto flags = data[0];

        if ((flags & hello) != 0)
        {
            if (size == headerBytes)
                return;
            if (data[12] == 3)
            {
                connected = false;   // refused; sessionReady stays as it is
            }
            else if (data[12] == 2)
            {
                sendAck (0);
                sessionReady = true;
                connected = true;
            }
            return;
        }

        sessionFixed = true;
        bool repeated = false;
        if ((flags & ackRequest) != 0)
        {
            const auto remoteId = wire::u16 (data + 10);
            sendAck (remoteId);   // before any record of the packet is applied; a repeat is acknowledged again
            repeated = ! firstSight ((juce::uint16) (remoteId & 0x7FFF));
        }
        sessionReady = true;
        connected = true;
        if (repeated)
            return;   // applied when it first came: the switcher resends what it saw no answer to

        const int usable = juce::jmin (size, ((data[0] & 7) << 8) | data[1]);
        int offset = headerBytes;
        while (offset + 8 <= usable)
        {
            const int length = wire::u16 (data + offset);
            if (length < 8 || offset + length > usable)
                break;
            char code[5] {};
            std::memcpy (code, data + offset + 4, 4);
            handleCommand (code, data + offset + 8, length - 8);
            offset += length;
        }
    }

    void AtemSession::connectionPass()
    {
        const auto t = now();
        if (wantConnect.load())
        {
            // A name is looked up elsewhere; the hello waits for its address.
            if (! connected.load() && (juce::uint32) (t - lastHelloMs.load()) > helloIntervalMs && addressKnown (t))
            {
                lastHelloMs = t;
                beforeHello();
                sendHello();
            }
            if (connected.load() && (juce::uint32) (t - lastReceiveMs.load()) > lossTimeoutMs)
            {
                connected = false;
                sessionReady = false;
            }
            const bool isConnected = connected.load();
            if (isConnected != lastLoggedConnected)
            {
                lastLoggedConnected = isConnected;
                connectionChanged (isConnected);
            }
        }

        auto* s = socket.get();   // replaced only on this thread
        const int ready = s != nullptr ? s->waitUntilReady (true, receiveWaitMs) : -1;
        if (ready < 0)
            juce::Thread::sleep (receiveWaitMs);   // no socket, or shut down: keep the pace
        if (ready != 1)
            return;

        juce::uint8 buffer[maxDatagramBytes];
        juce::String sender;
        int senderPort = 0;
        // Never blocks: a datagram that was announced but is gone again reads as nothing.
        const int size = s->read (buffer, maxDatagramBytes, false, sender, senderPort);
        if (size <= 0 || ! wantConnect.load() || senderPort != switcherPort)
            return;
        const auto switcher = getSwitcherAddress();
        if (switcher.isNotEmpty() && sender == switcher)
            handlePacket (buffer, size);
    }

    namespace wire
    {
        int putText (juce::uint8* dest, const juce::String& text, int maxBytes)
        {
            int written = 0;
            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                auto next = p;
                next.getAndAdvance();
                const auto bytes = (int) (next.getAddress() - p.getAddress());
                if (written + bytes > maxBytes)
                    break;
                std::memcpy (dest + written, p.getAddress(), (size_t) bytes);
                written += bytes;
                p = next;
            }
            return written;
        }

        juce::String readText (const juce::uint8* src, int limit)
        {
            int end = 0;
            while (end < limit && src[end] != 0)
                ++end;

            juce::String result;
            result.preallocateBytes ((size_t) end + 1);
            int i = 0;
            while (i < end)
            {
                const auto b = src[i];
                int extra = 0;
                juce::uint32 c = 0, min = 0;
                if (b < 0x80)            { c = b; }
                else if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1Fu; min = 0x80; }
                else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0Fu; min = 0x800; }
                else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07u; min = 0x10000; }
                else
                {
                    result += juce::String::charToString ((juce::juce_wchar) 0xFFFD);
                    ++i;
                    continue;
                }

                if (i + extra >= end && extra > 0)
                {
                    // Runs past the field: a character the sender cut off, or a damaged one.
                    bool continuations = true;
                    for (int k = i + 1; k < end; ++k)
                        continuations = continuations && (src[k] & 0xC0) == 0x80;
                    if (continuations && end == limit)
                        break;
                }

                bool valid = i + extra < end || extra == 0;
                for (int k = 1; valid && k <= extra; ++k)
                {
                    if ((src[i + k] & 0xC0) != 0x80)
                        valid = false;
                    else
                        c = (c << 6) | (src[i + k] & 0x3Fu);
                }
                if (valid && extra > 0 && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
                    valid = false;

                if (! valid)
                {
                    result += juce::String::charToString ((juce::juce_wchar) 0xFFFD);
                    ++i;
                    continue;
                }
                result += juce::String::charToString ((juce::juce_wchar) c);
                i += extra + 1;
            }
            return result;
        }
    }
}
