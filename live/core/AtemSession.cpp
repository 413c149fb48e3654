#include "live/core/AtemSession.h"

#include "platform/Outbound.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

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

    AtemSession::AtemSession (int port, Clock clockToUse)
        : switcherPort (port),
          clock (clockToUse != nullptr ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounter(); }))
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
        const juce::ScopedLock sl (stateLock);
        targetIp = address.trim();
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
        const auto target = getTarget();   // stateLock inside sendLock, never the other way round
        if (socket == nullptr || target.isEmpty() || ! zplat::outboundAllowed (target))
            return;
        socket->write (target, switcherPort, bytes, size);   // not checked: silence shows a failure
    }

    void AtemSession::sendHello()
    {
        static constexpr juce::uint8 helloBytes[20] = { 0x10, 0x14, 0x53, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3A,
                                                        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
        const juce::ScopedLock sl (sendLock);
        sessionId = helloSessionId;
        packetId = 0;
        sessionReady = false;
        write (helloBytes, (int) sizeof (helloBytes));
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

        lastReceiveMs = now();
        sessionId = wire::u16 (data + 2);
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

        if ((flags & ackRequest) != 0)
            sendAck (wire::u16 (data + 10));   // before any record of the packet is applied
        sessionReady = true;
        connected = true;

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
            if (! connected.load() && (juce::uint32) (t - lastHelloMs.load()) > helloIntervalMs)
            {
                lastHelloMs = t;
                beforeHello();
                senderAddress = resolveIPv4 (getTarget());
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
        if (size > 0 && wantConnect.load() && sender == senderAddress && senderAddress.isNotEmpty()
            && senderPort == switcherPort)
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
