#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

namespace ztest
{
    // A video switcher of our own for the switcher clients' tests: a UDP peer bound to
    // 127.0.0.1 on a free port, running on its own thread from construction. Like a switcher it
    // answers a hello under the hello's own session id, waits for the client's acknowledgement
    // of that answer, and then sends its state dump and everything else under a session id of
    // its own, starting with its protocol version ("_ver"). It acknowledges what the client asks
    // it to, sends scripted state reports (several records per packet), keeps each packet that
    // asked for an acknowledgement until the client has given one and can send it again (flag
    // 0x20) by itself after a while or when told, records every datagram it gets (raw bytes,
    // then the header and the records), and can fall silent, change its session id, send
    // malformed datagrams and send from a second socket as a foreign sender.
    class AtemSimulator : private juce::Thread
    {
    public:
        using Bytes = std::vector<juce::uint8>;

        struct Record
        {
            juce::String code;   // four characters
            Bytes payload;
        };

        struct Datagram
        {
            Bytes bytes;                 // as received
            int flags = 0;               // bits 7..3 of byte 0
            int length = 0;              // the 11-bit length field
            int sessionId = 0;
            int ackedId = 0;             // bytes 4..5
            int packetId = 0;            // bytes 10..11
            std::vector<Record> records; // parsed within the length field

            bool isHello() const { return (flags & 0x10) != 0; }
            bool isAck() const { return (flags & 0x80) != 0; }
            bool isCommand() const { return (flags & 0x08) != 0 && ! isHello(); }
        };

        AtemSimulator();
        ~AtemSimulator() override;

        int port() const { return socket.getBoundPort(); }

        // The session id of everything after the hello's answer, and the answer byte (2
        // accepted, 3 refused).
        std::atomic<int> sessionId { 0x8001 };
        std::atomic<int> helloAnswer { 2 };
        // The version the dump starts with ("_ver": major << 16 | minor).
        std::atomic<juce::uint32> protocolVersion { 0x0002001E };
        // Packets the client has not acknowledged after this long are sent again (0: never).
        std::atomic<int> retransmitAfterMs { 0 };
        // Silent: nothing is answered or acknowledged (datagrams are still recorded).
        std::atomic<bool> silent { false };
        std::atomic<bool> acknowledges { true };

        // The state dump sent after each accepted hello, one packet per entry (a real switcher
        // sends its whole state this way before anything else).
        void setDumpAfterHello (std::vector<std::vector<Record>> packets);

        // Every datagram received so far, in order.
        std::vector<Datagram> received() const;
        void clear();
        // Waits (real time) until the condition holds on the received datagrams.
        bool waitFor (std::function<bool (const std::vector<Datagram>&)> condition, int timeoutMs = 3000) const;
        bool clientKnown() const;

        // One packet of records to the client (the address of its last datagram), with the
        // acknowledgement-request flag and the simulator's next packet id unless stated.
        void sendRecords (const std::vector<Record>& records, bool askAck = true);
        // Raw bytes to the client, from the simulator's socket.
        void sendRaw (const Bytes& bytes);
        // Raw bytes to the client from another socket: another port of 127.0.0.1, or 127.0.0.2.
        void sendAsForeign (const Bytes& bytes, bool otherAddress);

        int lastSentPacketId() const { return nextPacketId.load() - 1; }

        // Sends an earlier packet that asked for an acknowledgement once more, as a switcher
        // does when it saw none (flag 0x20 added); false when it is not kept (acknowledged).
        bool resend (int packetId);
        // Whether the client has acknowledged this packet of ours.
        bool acknowledgedByClient (int packetId) const;
        // How many packets were sent again.
        int resent() const { return resendCount.load(); }

        // The Fairlight audio mixer: its sources and master as the switcher reports them.
        struct FairlightSource
        {
            int input = 1;
            juce::int64 source = -65280;   // a source as a whole; -256 and -255 are a dual-mono pair
            int gain = 0, balance = 0, fader = 0, makeUp = 0, mixOption = 2;
            bool eqOn = false;
        };
        struct FairlightMaster
        {
            int fader = 0, makeUp = 0;
            bool eqOn = false, followFtb = true;
        };
        struct FairlightDynamics
        {
            bool compOn = false;
            int compThreshold = -1000, compRatio = 200, compAttack = 140, compHold = 0, compRelease = 9300;
            bool limOn = false;
            int limThreshold = -100, limAttack = 70, limHold = 0, limRelease = 9300;
        };

        // Sets the mixer; after each accepted hello its dump follows the scripted one (one packet
        // with a "FASP" per source and the master's "FAMP"). While answersFairlight is set, every
        // "CFSP" and "CFMP" the client sends is applied by its mask and the source or master is
        // reported again, as a switcher does.
        void setFairlight (std::vector<FairlightSource> sources);
        void setFairlight (std::vector<FairlightSource> sources, FairlightMaster master);
        std::vector<FairlightSource> fairlightSources() const;
        std::atomic<bool> answersFairlight { true };

        static Record sourceReport (const FairlightSource& s);                       // "FASP"
        static Record masterReport (const FairlightMaster& m);                       // "FAMP"
        static Record compressorReport (int input, juce::int64 source, const FairlightDynamics& d);   // "AICP"
        static Record limiterReport (int input, juce::int64 source, const FairlightDynamics& d);      // "AILP"
        static Record masterCompressorReport (const FairlightDynamics& d);           // "MOCP"
        static Record masterLimiterReport (const FairlightDynamics& d);              // "AMLP"
        static Record versionReport (juce::uint32 version);                          // "_ver"

        // A packet as the switcher frames one: 12-byte header, then the records.
        static Bytes packet (int flags, int sessionIdToUse, int packetIdToUse, const std::vector<Record>& records);
        static Bytes bytesOf (std::initializer_list<int> values);

    private:
        void run() override;
        void send (const Bytes& bytes);
        void applyFairlight (const Record& command);
        static Datagram parse (const Bytes& bytes);

        juce::DatagramSocket socket { false };
        juce::DatagramSocket foreign { false };
        juce::DatagramSocket foreignAddress { false };
        mutable juce::CriticalSection lock;
        std::vector<Datagram> datagrams;
        std::vector<std::vector<Record>> dump;
        std::vector<FairlightSource> fairlight;
        FairlightMaster fairlightMaster;
        bool hasFairlight = false;
        juce::String clientIp;
        int clientPort = 0;
        std::atomic<int> nextPacketId { 1 };
        struct Kept
        {
            Bytes bytes;
            juce::uint32 sentAt = 0;
            int resends = 0;
        };
        std::map<int, Kept> unacknowledged;   // under lock
        std::vector<int> acknowledgedIds;     // under lock
        bool awaitingHelloAck = false;        // simulator thread
        std::atomic<int> resendCount { 0 };
        void sendDump();
        void resendOverdue();

        JUCE_DECLARE_NON_COPYABLE (AtemSimulator)
    };
}
