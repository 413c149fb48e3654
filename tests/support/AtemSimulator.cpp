#include "AtemSimulator.h"

#include <sys/socket.h>

namespace ztest
{
    namespace
    {
        int u16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }
    }

    AtemSimulator::AtemSimulator() : juce::Thread ("ATEM simulator")
    {
        socket.bindToPort (0, "127.0.0.1");
        foreign.bindToPort (0, "127.0.0.1");
        foreignAddress.bindToPort (0, "127.0.0.2");
        // Room for bursts of commands while the thread is busy recording.
        const int bytes = 4 << 20;
        const auto handle = socket.getRawSocketHandle();
        if (::setsockopt (handle, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof (bytes)) != 0)
            ::setsockopt (handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof (bytes));
        startThread();
    }

    AtemSimulator::~AtemSimulator()
    {
        signalThreadShouldExit();
        socket.shutdown();
        stopThread (2000);
    }

    AtemSimulator::Datagram AtemSimulator::parse (const Bytes& bytes)
    {
        Datagram d;
        d.bytes = bytes;
        if (bytes.size() < 12)
            return d;
        const auto* p = bytes.data();
        d.flags = p[0] & 0xF8;
        d.length = ((p[0] & 7) << 8) | p[1];
        d.sessionId = u16 (p + 2);
        d.ackedId = u16 (p + 4);
        d.packetId = u16 (p + 10);
        if (d.isHello())
            return d;
        const int usable = juce::jmin ((int) bytes.size(), d.length);
        for (int offset = 12; offset + 8 <= usable;)
        {
            const int length = u16 (p + offset);
            if (length < 8 || offset + length > usable)
                break;
            Record r;
            r.code = juce::String::fromUTF8 (reinterpret_cast<const char*> (p + offset + 4), 4);
            r.payload.assign (p + offset + 8, p + offset + length);
            d.records.push_back (std::move (r));
            offset += length;
        }
        return d;
    }

    void AtemSimulator::run()
    {
        std::vector<juce::uint8> buffer (4096);
        while (! threadShouldExit())
        {
            if (socket.waitUntilReady (true, 20) != 1)
                continue;
            juce::String ip;
            int fromPort = 0;
            const int size = socket.read (buffer.data(), (int) buffer.size(), false, ip, fromPort);
            if (size <= 0)
                continue;

            const auto d = parse (Bytes (buffer.begin(), buffer.begin() + size));
            {
                const juce::ScopedLock sl (lock);
                datagrams.push_back (d);
                clientIp = ip;
                clientPort = fromPort;
            }
            if (silent.load())
                continue;

            if (d.isHello())
            {
                auto reply = packet (0x10, sessionId.load(), 0, {});
                reply.resize (20, 0);
                reply[1] = 20;
                reply[12] = (juce::uint8) helloAnswer.load();
                send (reply);
                if (reply[12] == 2)
                {
                    std::vector<std::vector<Record>> packets;
                    {
                        const juce::ScopedLock sl (lock);
                        packets = dump;
                    }
                    for (const auto& records : packets)
                        sendRecords (records);
                }
            }
            else if (d.isCommand() && acknowledges.load())
            {
                auto ackPacket = packet (0x80, sessionId.load(), 0, {});
                ackPacket[4] = (juce::uint8) (d.packetId >> 8);
                ackPacket[5] = (juce::uint8) d.packetId;
                send (ackPacket);
            }
        }
    }

    void AtemSimulator::setDumpAfterHello (std::vector<std::vector<Record>> packets)
    {
        const juce::ScopedLock sl (lock);
        dump = std::move (packets);
    }

    std::vector<AtemSimulator::Datagram> AtemSimulator::received() const
    {
        const juce::ScopedLock sl (lock);
        return datagrams;
    }

    void AtemSimulator::clear()
    {
        const juce::ScopedLock sl (lock);
        datagrams.clear();
    }

    bool AtemSimulator::waitFor (std::function<bool (const std::vector<Datagram>&)> condition, int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition (received()))
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (1);
        }
        return true;
    }

    bool AtemSimulator::clientKnown() const
    {
        const juce::ScopedLock sl (lock);
        return clientPort != 0;
    }

    AtemSimulator::Bytes AtemSimulator::packet (int flags, int sessionIdToUse, int packetIdToUse, const std::vector<Record>& records)
    {
        Bytes bytes (12, 0);
        for (const auto& r : records)
        {
            const auto length = 8 + r.payload.size();
            bytes.push_back ((juce::uint8) (length >> 8));
            bytes.push_back ((juce::uint8) length);
            bytes.push_back (0);
            bytes.push_back (0);
            const auto* code = r.code.toRawUTF8();
            for (int i = 0; i < 4; ++i)
                bytes.push_back ((juce::uint8) code[i]);
            bytes.insert (bytes.end(), r.payload.begin(), r.payload.end());
        }
        const auto total = bytes.size();
        bytes[0] = (juce::uint8) ((flags & 0xF8) | ((total >> 8) & 7));
        bytes[1] = (juce::uint8) (total & 0xFF);
        bytes[2] = (juce::uint8) (sessionIdToUse >> 8);
        bytes[3] = (juce::uint8) sessionIdToUse;
        bytes[10] = (juce::uint8) (packetIdToUse >> 8);
        bytes[11] = (juce::uint8) packetIdToUse;
        return bytes;
    }

    AtemSimulator::Bytes AtemSimulator::bytesOf (std::initializer_list<int> values)
    {
        Bytes bytes;
        for (auto v : values)
            bytes.push_back ((juce::uint8) v);
        return bytes;
    }

    void AtemSimulator::sendRecords (const std::vector<Record>& records, bool askAck)
    {
        send (packet (askAck ? 0x08 : 0, sessionId.load(), askAck ? nextPacketId++ : 0, records));
    }

    void AtemSimulator::sendRaw (const Bytes& bytes)
    {
        send (bytes);
    }

    void AtemSimulator::send (const Bytes& bytes)
    {
        juce::String ip;
        int toPort = 0;
        {
            const juce::ScopedLock sl (lock);
            ip = clientIp;
            toPort = clientPort;
        }
        if (toPort != 0)
            socket.write (ip, toPort, bytes.data(), (int) bytes.size());
    }

    void AtemSimulator::sendAsForeign (const Bytes& bytes, bool otherAddress)
    {
        juce::String ip;
        int toPort = 0;
        {
            const juce::ScopedLock sl (lock);
            ip = clientIp;
            toPort = clientPort;
        }
        if (toPort != 0)
            (otherAddress ? foreignAddress : foreign).write (ip, toPort, bytes.data(), (int) bytes.size());
    }
}
