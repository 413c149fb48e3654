#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zatem
{
    // The session layer that both switcher clients speak over UDP: a hello opens the session,
    // everything the switcher asks for is acknowledged before its records are applied, commands
    // leave one per packet with 15-bit ids, and silence ends the session. A client derives from
    // it, applies the records in handleCommand, writes its own log lines in connectionChanged
    // and calls connectionPass once per pass of its thread.
    //
    // Locks: sendLock serialises packet ids and socket writes (and replacing the socket);
    // stateLock guards the target address and whatever texts and records the client keeps.
    // When both are held, sendLock is taken first.
    class AtemSession
    {
    public:
        using Clock = std::function<juce::uint32()>;

        static constexpr int defaultPort = 9910;
        static constexpr juce::uint16 helloSessionId = 0x53AB;
        static constexpr juce::uint32 helloIntervalMs = 1500;
        static constexpr juce::uint32 lossTimeoutMs = 5000;
        static constexpr int receiveWaitMs = 2;
        static constexpr int maxDatagramBytes = 2048;
        static constexpr int maxPacketBytes = 2047;   // the 11-bit length field
        static constexpr int headerBytes = 12;
        static constexpr int commandHeaderBytes = 20;   // packet header and record header
        static constexpr int maxPayloadBytes = maxPacketBytes - commandHeaderBytes;

        enum Flags : juce::uint8
        {
            ackRequest = 0x08,
            hello = 0x10,
            ack = 0x80
        };

        // The switcher's UDP port, and the millisecond clock (the system's counter when empty).
        AtemSession (int switcherPort, Clock clock);
        virtual ~AtemSession();

        // Restarts the session numbering and writes the 20-byte hello to the target.
        void sendHello();

        // Acknowledges one of the switcher's packets.
        void sendAck (int ackedPacketId);

        // One command record in a packet of its own; dropped while no session is ready. The
        // payload holds at most maxPayloadBytes. Any thread.
        void sendCommand (const char* code, const void* payload, int length);

        // Applies one datagram from the switcher: session id, hello answers, acknowledgement,
        // then each record through handleCommand, in packet order. The session id is followed
        // until the switcher's first packet after the hello; from then on packets of any other
        // session are dropped whole. A packet the switcher sends again (the same id, because it
        // saw no acknowledgement in time) is acknowledged again but not applied twice.
        void handlePacket (const juce::uint8* data, int size);

        // The connection part of one pass of the client thread: hellos while connecting, loss
        // after silence, the connection log line, then a wait of at most receiveWaitMs for one
        // datagram, which is applied when it comes from the switcher's address and port.
        void connectionPass();

        // The session effects of a client's connectTo and disconnect. setTarget takes stateLock.
        void setTarget (const juce::String& address);
        void restartConnecting();
        void endSession();

        // The target as given to setTarget (trimmed); takes stateLock.
        juce::String getTarget() const;

        // The target as a dotted IPv4 address: at once for a number, else once a lookup that
        // setTarget starts on a thread of its own has found it; empty until then. Packets go to
        // this address and only datagrams from it count. Any thread.
        juce::String getSwitcherAddress() const;

        // How a name becomes an address (the system's lookup when empty); for tests, before the
        // first setTarget. Runs on the lookup's own thread and may take as long as it takes.
        using NameLookup = std::function<juce::String (const juce::String& host)>;
        void setNameLookup (NameLookup function);
        static constexpr juce::uint32 lookupRetryMs = 5000;

        int getSwitcherPort() const noexcept { return switcherPort; }
        juce::uint32 now() const;

        std::atomic<bool> wantConnect { false };
        std::atomic<bool> connected { false };
        std::atomic<bool> sessionReady { false };
        std::atomic<juce::uint16> sessionId { helloSessionId };
        std::atomic<juce::uint16> packetId { 0 };
        std::atomic<juce::uint32> lastReceiveMs { 0 };
        std::atomic<juce::uint32> lastHelloMs { 0 };

        mutable juce::CriticalSection stateLock;
        mutable juce::CriticalSection sendLock;

        // Applies one record. Called on the thread that handles the packet.
        virtual void handleCommand (const char* code, const juce::uint8* payload, int length) = 0;

    protected:
        // The client's log line for a connection that was made (true) or lost (false).
        virtual void connectionChanged (bool isConnected) = 0;

        // Called on the client thread before each hello (the instrument's client re-checks which
        // network card faces the switcher here).
        virtual void beforeHello() {}

        // Replaces the socket under sendLock (the old one is shut down); only from the client
        // thread or before it starts. Null leaves the session without a socket.
        void replaceSocket (std::unique_ptr<juce::DatagramSocket> newSocket);

        // Shuts the socket down under sendLock, ending a pending wait.
        void shutdownSocket();

    private:
        void write (const juce::uint8* bytes, int size);   // expects sendLock held

        // The switcher's session as the packets have shown it (the thread that handles packets,
        // which also sends the hellos): whether its id is fixed, and which of its packet ids
        // have come, the highest one and the 64 below it.
        void forgetSession();
        bool firstSight (juce::uint16 remotePacketId);
        bool sessionFixed = false;
        bool haveRemoteId = false;
        juce::uint16 highestRemoteId = 0;
        juce::uint64 seenBehind = 0;

        const int switcherPort;
        const Clock clock;
        std::unique_ptr<juce::DatagramSocket> socket;
        juce::String targetIp;          // under stateLock
        struct AddressLookup;
        const std::shared_ptr<AddressLookup> lookup;
        // Whether the address is known; after a failed lookup, starts another now and then.
        bool addressKnown (juce::uint32 now);
        bool lastLoggedConnected = false;

        JUCE_DECLARE_NON_COPYABLE (AtemSession)
    };

    // The switcher's texts on the wire: zero-padded fields of UTF-8, cut at the last whole
    // character that fits, and read through a decoder that accepts only valid UTF-8.
    namespace wire
    {
        inline juce::uint16 u16 (const juce::uint8* p) { return (juce::uint16) ((p[0] << 8) | p[1]); }
        inline juce::uint32 u32 (const juce::uint8* p)
        {
            return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
        }
        inline void put16 (juce::uint8* p, int value)
        {
            p[0] = (juce::uint8) ((value >> 8) & 0xFF);
            p[1] = (juce::uint8) (value & 0xFF);
        }
        inline void put32 (juce::uint8* p, juce::uint32 value)
        {
            p[0] = (juce::uint8) (value >> 24);
            p[1] = (juce::uint8) (value >> 16);
            p[2] = (juce::uint8) (value >> 8);
            p[3] = (juce::uint8) value;
        }

        // Writes the text's UTF-8 into dest, at most maxBytes, never part of a character; the
        // bytes after it are left as they are (zero in a fresh payload). Returns the bytes written.
        int putText (juce::uint8* dest, const juce::String& text, int maxBytes);

        // The text in a field of at most limit bytes, ending at the first zero byte. Bytes that are
        // not valid UTF-8 become U+FFFD; a character cut off at the field's end is left out.
        juce::String readText (const juce::uint8* src, int limit);
    }
}
