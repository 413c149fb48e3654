/*
 * Plays the switcher's side of a UDP protocol on the loopback address, for a client under test.
 * Its thread records what arrives, answers a hello, sends the state dump once that answer is
 * acknowledged, and then acknowledges commands and reports the Fairlight changes they make. Tests
 * call the other methods from their own thread to set state, send packets or inspect the record,
 * so the shared lists and the client's address are guarded by one lock. The client has to speak
 * first: its address is learned from its datagrams, and until then nothing is sent.
 */
#include "AtemSimulator.h"

#include <sys/socket.h>

namespace ztest
{
    namespace
    {
        // The wire is big-endian: 01 02 reads as 258.
        int u16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }
        // The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does
        // not overflow a signed int. FF FF FF FE reads as -2.
        int s32 (const juce::uint8* p) { return (int) (juce::int32) (((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]); }
        // The low half passes through an unsigned type; sign extension would otherwise fill the
        // high half with ones whenever its top bit is set.
        juce::int64 s64 (const juce::uint8* p) { return (juce::int64) (((juce::uint64) (juce::uint32) s32 (p) << 32) | (juce::uint32) s32 (p + 4)); }

        // The put functions overwrite bytes and never grow the buffer, so the caller sizes it
        // first. Negative values are stored in two's complement: -2 becomes FF FE.
        void put16 (AtemSimulator::Bytes& b, size_t at, int v)
        {
            b[at] = (juce::uint8) (v >> 8);
            b[at + 1] = (juce::uint8) v;
        }
        void put32 (AtemSimulator::Bytes& b, size_t at, int v)
        {
            for (size_t i = 0; i < 4; ++i)
                b[at + i] = (juce::uint8) ((juce::uint32) v >> (24 - 8 * i));
        }
        void put64 (AtemSimulator::Bytes& b, size_t at, juce::int64 v)
        {
            put32 (b, at, (int) (juce::uint32) ((juce::uint64) v >> 32));
            put32 (b, at + 4, (int) (juce::uint32) ((juce::uint64) v & 0xFFFFFFFFu));
        }
        // Offsets are relative to at, so one layout serves the source report at 16 and the master
        // report at 0. It spans 24 bytes; those not written keep the buffer's zeros.
        void putCompressor (AtemSimulator::Bytes& b, size_t at, const AtemSimulator::FairlightDynamics& d)
        {
            b[at] = d.compOn ? 1 : 0;
            put32 (b, at + 4, d.compThreshold);
            put16 (b, at + 8, d.compRatio);
            put32 (b, at + 12, d.compAttack);
            put32 (b, at + 16, d.compHold);
            put32 (b, at + 20, d.compRelease);
        }
        // Spans 20 bytes from at, without the ratio field of the compressor, so the later fields
        // sit 4 bytes earlier.
        void putLimiter (AtemSimulator::Bytes& b, size_t at, const AtemSimulator::FairlightDynamics& d)
        {
            b[at] = d.limOn ? 1 : 0;
            put32 (b, at + 4, d.limThreshold);
            put32 (b, at + 8, d.limAttack);
            put32 (b, at + 12, d.limHold);
            put32 (b, at + 16, d.limRelease);
        }
    }

    AtemSimulator::AtemSimulator() : juce::Thread ("ATEM simulator")
    {
        // Port 0 lets the system pick a free one, so several simulators can run side by side.
        socket.bindToPort (0, "127.0.0.1");
        foreign.bindToPort (0, "127.0.0.1");
        // The two extra sockets stand for strangers: one differs from the real socket by port
        // only, this one by address as well.
        foreignAddress.bindToPort (0, "127.0.0.2");
        // Room for bursts of commands while the thread is busy recording.
        const int bytes = 4 << 20;
        const auto handle = socket.getRawSocketHandle();
        // The forced variant may exceed the system's limit but needs privileges; without them the
        // plain option asks for the same 4 MiB and takes what the system allows.
        if (::setsockopt (handle, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof (bytes)) != 0)
            ::setsockopt (handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof (bytes));
        // Started last, because the thread uses the socket at once.
        startThread();
    }

    AtemSimulator::~AtemSimulator()
    {
        // The exit flag goes up before the socket is shut down, so however the thread's wait ends,
        // its next loop test sees the flag.
        signalThreadShouldExit();
        socket.shutdown();
        stopThread (2000);
    }

    AtemSimulator::Datagram AtemSimulator::parse (const Bytes& bytes)
    {
        Datagram d;
        d.bytes = bytes;
        // Too short for a header: only the raw bytes are kept and the other fields stay at their
        // defaults.
        if (bytes.size() < 12)
            return d;
        const auto* p = bytes.data();
        // The first byte shares its bits: the upper five are flags, the lower three are the top of
        // an 11-bit length. 08 14 gives flag 0x08 and length 20.
        d.flags = p[0] & 0xF8;
        d.length = ((p[0] & 7) << 8) | p[1];
        d.sessionId = u16 (p + 2);
        d.ackedId = u16 (p + 4);
        d.packetId = u16 (p + 10);
        // What follows the header of a hello is not a list of records.
        if (d.isHello())
            return d;
        // The smaller of the received and the declared size, so neither a cut-off datagram nor a
        // false length leads to reading past the end.
        const int usable = juce::jmin ((int) bytes.size(), d.length);
        for (int offset = 12; offset + 8 <= usable;)
        {
            const int length = u16 (p + offset);
            // A length under 8 cannot hold the record's own header, and 0 would keep the loop on
            // the spot for good. Records read before a bad one are kept.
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
            // The short wait brings the loop round about every 10 ms without traffic, to resend
            // and to check for exit.
            const int ready = socket.waitUntilReady (true, 10);
            if (! silent.load())
                resendOverdue();
            if (ready != 1)
                continue;
            juce::String ip;
            int fromPort = 0;
            const int size = socket.read (buffer.data(), (int) buffer.size(), false, ip, fromPort);
            if (size <= 0)
                continue;

            const auto d = parse (Bytes (buffer.begin(), buffer.begin() + size));
            {
                // Recorded before anything is answered, so a silent simulator still shows what it
                // was sent. The latest sender becomes the client.
                const juce::ScopedLock sl (lock);
                datagrams.push_back (d);
                clientIp = ip;
                clientPort = fromPort;
            }
            if (silent.load())
                continue;

            if (d.isHello())
            {
                // The answer carries the hello's own session id; the session's own id follows.
                auto reply = packet (0x10, d.sessionId, 0, {});
                // The packet was built as a bare header with length 12, so after growing it to 20
                // bytes the length byte has to be set again.
                reply.resize (20, 0);
                reply[1] = 20;
                reply[12] = (juce::uint8) helloAnswer.load();
                {
                    const juce::ScopedLock sl (lock);
                    // A hello starts a new session; packets still waiting from the old one must
                    // not be resent into it.
                    unacknowledged.clear();
                }
                send (reply);
                // Only answer 2 leads on to a dump. The byte just sent is tested, as the setting
                // may have been changed by the test in the meantime.
                awaitingHelloAck = reply[12] == 2;
                continue;
            }
            if (d.isAck())
            {
                {
                    const juce::ScopedLock sl (lock);
                    acknowledgedIds.push_back (d.ackedId);
                    // While the hello is pending, an acknowledgement belongs to the handshake and
                    // must not strike a packet off the list.
                    if (! awaitingHelloAck)
                        unacknowledged.erase (d.ackedId);
                }
                if (awaitingHelloAck && d.ackedId == 0)
                {
                    // Cleared here so that a repeated acknowledgement of 0 does not send the dump
                    // again.
                    awaitingHelloAck = false;
                    sendDump();
                }
            }
            else if (d.isCommand() && acknowledges.load())
            {
                auto ackPacket = packet (0x80, sessionId.load(), 0, {});
                // Bytes 4 and 5 carry the id being acknowledged, the place where parse reads
                // ackedId: command 0x0123 gives 01 23.
                ackPacket[4] = (juce::uint8) (d.packetId >> 8);
                ackPacket[5] = (juce::uint8) d.packetId;
                send (ackPacket);
                // Reports follow the acknowledgement. With acknowledges off, a command is recorded
                // but neither acknowledged nor applied.
                if (answersFairlight.load())
                    for (const auto& r : d.records)
                        applyFairlight (r);
            }
        }
    }

    void AtemSimulator::sendDump()
    {
        std::vector<std::vector<Record>> packets;
        std::vector<Record> audio;
        {
            // Everything needed is copied under the lock and sent after it is released, so a test
            // changing the state meanwhile cannot disturb the loop.
            const juce::ScopedLock sl (lock);
            packets = dump;
            if (hasFairlight)
            {
                for (const auto& source : fairlight)
                    audio.push_back (sourceReport (source));
                audio.push_back (masterReport (fairlightMaster));
            }
        }
        // A switcher's dump starts with its protocol version.
        if (packets.empty())
            packets.push_back ({});
        // An empty dump was given one empty packet above, so there is always a first packet to
        // hold the version.
        packets.front().insert (packets.front().begin(), versionReport (protocolVersion.load()));
        for (const auto& records : packets)
            sendRecords (records);
        // The audio reports travel in a packet of their own, sources first and the master last.
        if (! audio.empty())
            sendRecords (audio);
    }

    void AtemSimulator::resendOverdue()
    {
        // Zero or less turns automatic resending off.
        const int after = retransmitAfterMs.load();
        if (after <= 0)
            return;
        const auto now = juce::Time::getMillisecondCounter();
        std::vector<Bytes> again;
        {
            const juce::ScopedLock sl (lock);
            for (auto& [id, kept] : unacknowledged)
            {
                // The unsigned difference stays right when the millisecond counter wraps: sent at
                // 0xFFFFFFF0 and now 0x10 is 32 ms. After ten resends a packet is left alone,
                // though it stays listed for resend.
                if (now - kept.sentAt < (juce::uint32) after || kept.resends >= 10)
                    continue;
                kept.sentAt = now;
                ++kept.resends;
                // The flag 0x20, which marks a resend, goes on a copy, so 08 becomes 28 on the
                // wire while the stored packet stays as first sent.
                auto b = kept.bytes;
                b[0] |= 0x20;
                again.push_back (std::move (b));
            }
        }
        for (const auto& b : again)
        {
            ++resendCount;
            send (b);
        }
    }

    // Sends one packet again on request, with the resend mark. It returns false for an id that is
    // unknown or already acknowledged, and leaves the packet's timer and its count of ten
    // untouched.
    bool AtemSimulator::resend (int id)
    {
        Bytes b;
        {
            const juce::ScopedLock sl (lock);
            const auto found = unacknowledged.find (id);
            if (found == unacknowledged.end())
                return false;
            b = found->second.bytes;
        }
        b[0] |= 0x20;
        ++resendCount;
        send (b);
        return true;
    }

    bool AtemSimulator::acknowledgedByClient (int id) const
    {
        // Looks through the full history of acknowledgements, which neither clear nor a new hello
        // empties.
        const juce::ScopedLock sl (lock);
        return std::find (acknowledgedIds.begin(), acknowledgedIds.end(), id) != acknowledgedIds.end();
    }

    void AtemSimulator::setDumpAfterHello (std::vector<std::vector<Record>> packets)
    {
        // Used at the next completed handshake; a client already connected gets nothing from this
        // call.
        const juce::ScopedLock sl (lock);
        dump = std::move (packets);
    }

    std::vector<AtemSimulator::Datagram> AtemSimulator::received() const
    {
        // Returns a copy, so the caller can walk through it while the thread keeps adding.
        const juce::ScopedLock sl (lock);
        return datagrams;
    }

    void AtemSimulator::clear()
    {
        // Forgets the datagrams only: the client's address, the acknowledgements and the packets
        // awaiting one remain.
        const juce::ScopedLock sl (lock);
        datagrams.clear();
    }

    bool AtemSimulator::waitFor (std::function<bool (const std::vector<Datagram>&)> condition, int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        // The condition runs on a copy and outside the lock, so it may call other methods here. It
        // is tested at least once, even with a timeout of 0.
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
            // The length counts the record's own 8 header bytes, so a 4-byte payload gives 12.
            const auto length = 8 + r.payload.size();
            bytes.push_back ((juce::uint8) (length >> 8));
            bytes.push_back ((juce::uint8) length);
            bytes.push_back (0);
            bytes.push_back (0);
            const auto* code = r.code.toRawUTF8();
            // Four bytes are read whatever the text holds, so a code has to be four characters
            // long.
            for (int i = 0; i < 4; ++i)
                bytes.push_back ((juce::uint8) code[i]);
            bytes.insert (bytes.end(), r.payload.begin(), r.payload.end());
        }
        const auto total = bytes.size();
        // The header is filled in last, once the size is known. With flag 0x08 and 300 bytes in
        // all (0x12C) it starts 09 2C. Eleven bits hold at most 2047.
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
        // A packet that asks for no acknowledgement has id 0 and uses up no number, so the
        // numbered ones stay consecutive.
        const int id = askAck ? nextPacketId++ : 0;
        auto bytes = packet (askAck ? 0x08 : 0, sessionId.load(), id, records);
        if (askAck)
        {
            const juce::ScopedLock sl (lock);
            // Listed before it is sent: a fast client's acknowledgement could otherwise be handled
            // first, find nothing to remove, and leave the packet to be resent.
            unacknowledged[id] = { bytes, juce::Time::getMillisecondCounter(), 0 };
        }
        send (bytes);
    }

    void AtemSimulator::sendRaw (const Bytes& bytes)
    {
        // The bytes go out as given, without an id of their own or a place on the resend list.
        send (bytes);
    }

    void AtemSimulator::send (const Bytes& bytes)
    {
        juce::String ip;
        int toPort = 0;
        {
            // The address is copied under the lock and the write happens outside it, so the lock
            // is not held during socket work.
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

    //==============================================================================
    void AtemSimulator::setFairlight (std::vector<FairlightSource> sources)
    {
        setFairlight (std::move (sources), FairlightMaster {});
    }

    void AtemSimulator::setFairlight (std::vector<FairlightSource> sources, FairlightMaster master)
    {
        const juce::ScopedLock sl (lock);
        fairlight = std::move (sources);
        fairlightMaster = master;
        // From now on dumps carry audio reports and audio commands are answered. An empty source
        // list still yields the master report.
        hasFairlight = true;
    }

    std::vector<AtemSimulator::FairlightSource> AtemSimulator::fairlightSources() const
    {
        const juce::ScopedLock sl (lock);
        return fairlight;
    }

    void AtemSimulator::applyFairlight (const Record& command)
    {
        const auto& p = command.payload;
        std::vector<Record> answer;
        {
            const juce::ScopedLock sl (lock);
            if (! hasFairlight)
                return;
        }
        // The size is checked once for the whole command, as the reads below reach offset 44.
        if (command.code == "CFSP" && p.size() >= 48)
        {
            const int mask = u16 (p.data());
            const int input = u16 (p.data() + 2);
            const auto source = s64 (p.data() + 8);
            const juce::ScopedLock sl (lock);
            for (auto& s : fairlight)
            {
                // Input and source id must both match, since one input can have several sources.
                // Without a match there is no answer.
                if (s.input != input || s.source != source)
                    continue;
                // Each mask bit says that its field counts; the others are ignored whatever bytes
                // they hold. Mask 0x0082 sets gain and fader and leaves the rest.
                if (mask & 0x0002) s.gain = s32 (p.data() + 20);
                if (mask & 0x0008) s.eqOn = p[26] != 0;
                if (mask & 0x0020) s.makeUp = s32 (p.data() + 32);
                // The 16-bit value is turned back into a signed one: FF 9C is -100, not 65436.
                if (mask & 0x0040) s.balance = (juce::int16) u16 (p.data() + 36);
                if (mask & 0x0080) s.fader = s32 (p.data() + 40);
                if (mask & 0x0100) s.mixOption = p[44];
                // The report gives the full state after the change, including the fields the
                // command did not touch.
                answer.push_back (sourceReport (s));
            }
        }
        else if (command.code == "CFMP" && p.size() >= 20)
        {
            // The master's mask is a single byte, followed directly by the equaliser switch in
            // byte 1.
            const int mask = p[0];
            const juce::ScopedLock sl (lock);
            auto& m = fairlightMaster;
            if (mask & 0x01) m.eqOn = p[1] != 0;
            if (mask & 0x04) m.makeUp = s32 (p.data() + 8);
            if (mask & 0x08) m.fader = s32 (p.data() + 12);
            if (mask & 0x10) m.followFtb = p[16] != 0;
            answer.push_back (masterReport (m));
        }
        if (! answer.empty())
            sendRecords (answer);
    }

    AtemSimulator::Record AtemSimulator::sourceReport (const FairlightSource& s)
    {
        // The layout differs from the command's: the fader is read at 40 but reported at 44, and
        // the equaliser switch moves from 26 to 29.
        Bytes b (56, 0);
        put16 (b, 0, s.input);
        put64 (b, 8, s.source);
        put32 (b, 20, s.gain);
        b[29] = s.eqOn ? 1 : 0;
        put32 (b, 36, s.makeUp);
        put16 (b, 40, s.balance);
        put32 (b, 44, s.fader);
        b[49] = (juce::uint8) s.mixOption;
        return { "FASP", b };
    }

    AtemSimulator::Record AtemSimulator::masterReport (const FairlightMaster& m)
    {
        // Here the offsets do match those of the master command.
        Bytes b (20, 0);
        b[1] = m.eqOn ? 1 : 0;
        put32 (b, 8, m.makeUp);
        put32 (b, 12, m.fader);
        b[16] = m.followFtb ? 1 : 0;
        return { "FAMP", b };
    }

    AtemSimulator::Record AtemSimulator::compressorReport (int input, juce::int64 source, const FairlightDynamics& d)
    {
        // 16 bytes naming the source plus the 24 of the compressor block.
        Bytes b (40, 0);
        put16 (b, 0, input);
        put64 (b, 8, source);
        putCompressor (b, 16, d);
        return { "AICP", b };
    }

    AtemSimulator::Record AtemSimulator::limiterReport (int input, juce::int64 source, const FairlightDynamics& d)
    {
        Bytes b (36, 0);
        put16 (b, 0, input);
        put64 (b, 8, source);
        putLimiter (b, 16, d);
        return { "AILP", b };
    }

    AtemSimulator::Record AtemSimulator::masterCompressorReport (const FairlightDynamics& d)
    {
        // There is one master, so no input or source comes first and the block starts at 0.
        Bytes b (24, 0);
        putCompressor (b, 0, d);
        return { "MOCP", b };
    }

    AtemSimulator::Record AtemSimulator::masterLimiterReport (const FairlightDynamics& d)
    {
        Bytes b (20, 0);
        putLimiter (b, 0, d);
        return { "AMLP", b };
    }

    AtemSimulator::Record AtemSimulator::versionReport (juce::uint32 version)
    {
        Bytes b (4, 0);
        // The cast to int keeps all 32 bits, and put32 writes them out unsigned again.
        put32 (b, 0, (int) version);
        return { "_ver", b };
    }
}
