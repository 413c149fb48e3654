#pragma once

#include "live/core/AtemSession.h"

#include <juce_core/juce_core.h>

#include <map>

namespace zatem
{
    // The instrument's switcher settings, kept in atem.xml (root "ZavoVSTAtem") in its folder.
    struct AtemSettings
    {
        juce::String ip { "192.168.10.240" };
        int beats = 4;
        bool rnd = false;
        int rmin = 2;
        int rmax = 8;
        int mode = 1;
        int trans = 0;
        int mask = 15;
        int clock = 1;   // 1: own tempo; otherwise the host's beat
        float bpm = 128.0f;

        // The intervals offered, in beats: 1, 2, 3, 4, 6, 8, 12, 16, 32.
        static const juce::Array<int>& beatChoices();

        static constexpr const char* rootTag = "ZavoVSTAtem";

        juce::XmlElement toXml() const;

        // Every attribute with the defaults as fallback; an older file's "bars" gives the
        // fallback for "beats" (4 x bars, bars below 2 counting as 1); beats outside
        // beatChoices becomes 4.
        static AtemSettings fromXml (const juce::XmlElement& root);
    };

    // The instrument's switcher client: the live module's session layer on a thread "ZavoVST
    // ATEM", mirroring program, preview, recording, streaming, the logo keyer, the product and the
    // input names, and cutting on the host's beat or its own tempo. Its socket is bound to the
    // network card that faces the switcher (checked again before each hello), so it still reaches
    // a switcher on the local network while a VPN owns the default route.
    class AtemClient : public juce::Thread, public AtemSession
    {
    public:
        using LogFunction = std::function<void (const juce::String&)>;
        using LocalAddresses = std::function<juce::Array<juce::IPAddress>()>;

        struct Options
        {
            int port = defaultPort;
            Clock clock;                            // session milliseconds; the system's when empty
            std::function<double()> beatClock;      // own tempo's high-resolution ms; the system's when empty
            std::function<int (int)> nextInt;       // random draw 0..n-1; the client's generator when empty
            LocalAddresses localAddresses;          // this machine's IPv4 addresses when empty
            LogFunction log;                        // the owner's event log; nothing is logged when empty
            juce::File folder;                      // where atem.xml lives; Documents/ZavoVST when unset
            bool runThread = true;                  // false: the owner drives runPass itself (tests)
        };

        AtemClient();
        explicit AtemClient (Options options);
        ~AtemClient() override;

        void connectTo (const juce::String& address);
        // Also ends automatic switching, without a log line.
        void disconnect();

        juce::String getStatusText() const;
        juce::String getInputName (int id) const;
        juce::String getProductName() const;
        int getNextCutIn() const;

        // Commands; dropped while no session is ready. Any thread.
        void cutTo (int source);
        void setPreview (int source);
        void autoTransition();
        void setRecording (bool on);
        void setStreaming (bool on);
        void setLogo (bool on);
        void setTransitionStyle (int style);
        void setAutoSwitch (bool on);

        juce::File settingsFile() const;
        void loadSettings();
        void saveSettings() const;
        void setSettings (const AtemSettings& s);
        AtemSettings getSettings() const;

        // The local IPv4 address that faces the switcher, or empty (any card): same first two
        // bytes required; the same third byte scores 3 (4 with the same fourth), a private
        // network with another third byte 2.
        static juce::String lanAddressFor (const juce::String& address);
        static juce::String lanAddressFor (const juce::String& address, const juce::Array<juce::IPAddress>& locals);

        // A new socket bound to the card facing the address (any card when none or when binding
        // fails) replaces the old one; logs the route for a non-empty address. Client thread, or
        // before it starts.
        void rebindFor (const juce::String& address);
        juce::String getBoundFor() const;
        juce::String getLocalAddress() const;

        // The per-pass step and its picks. Switcher thread.
        void doAutoSwitch();
        int pickNextInterval();
        int pickNextCamera();

        void runPass();
        void handleCommand (const char* code, const juce::uint8* payload, int length) override;

        // The names the instrument's screens use.
        int programInput() const noexcept { return program.load(); }
        int previewInput() const noexcept { return preview.load(); }
        double beatNow() const noexcept { return currentBeat.load(); }
        bool logo() const noexcept { return logoOn.load(); }

        static constexpr int stopTimeoutMs = 2000;

        // The host's position in beats (installed by the owner, called on the client thread).
        std::function<double()> hostBeat;

        std::atomic<bool> recording { false };
        std::atomic<bool> streaming { false };
        std::atomic<bool> logoOn { false };
        std::atomic<bool> autoSwitch { false };
        std::atomic<int> program { -1 };
        std::atomic<int> preview { -1 };
        std::atomic<double> nextCutBeat { -1.0 };
        std::atomic<double> currentBeat { 0.0 };

    protected:
        void connectionChanged (bool isConnected) override;
        void beforeHello() override;

    private:
        void run() override;
        void log (const juce::String& text) const;
        void send4 (const char* code, int b0, int b1 = 0, int b2 = 0, int b3 = 0);
        void sendSource (const char* code, int source);
        juce::Array<juce::IPAddress> locals() const;

        const std::function<double()> beatClock;
        const std::function<int (int)> nextInt;
        const LocalAddresses localAddresses;
        const LogFunction logFunction;
        const juce::File folder;

        juce::String boundFor, localAddress;      // under stateLock
        juce::String productName;                 // under stateLock
        AtemSettings settings;                    // under stateLock
        std::map<int, juce::String> inputNames;   // under stateLock
        juce::Random random;
        double ownBeat = 0.0, ownClockMs = 0.0;   // client thread

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtemClient)
    };
}
