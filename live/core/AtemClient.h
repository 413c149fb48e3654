#pragma once

#include "live/core/AtemClientBase.h"

#include <juce_core/juce_core.h>

#include <map>

namespace zatem
{
    // The instrument's switcher settings, kept in atem.xml (root "ZavoVSTAtem") in its folder.
    struct AtemSettings : AutoSwitchSettings
    {
        int clock = 1;   // 1: own tempo; otherwise the host's beat
        float bpm = 128.0f;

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
    class AtemClient : public AtemClientBase<AtemSettings>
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

        // Commands besides the shared ones; dropped while no session is ready. Any thread.
        void setLogo (bool on);
        void setAutoSwitch (bool on);

        juce::File settingsFile() const;
        void loadSettings();
        void saveSettings() const override;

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
        void doAutoSwitch() override;
        int pickNextInterval();
        int pickNextCamera();

        void handleCommand (const char* code, const juce::uint8* payload, int length) override;

        // The names the instrument's screens use.
        int programInput() const noexcept { return program.load(); }
        int previewInput() const noexcept { return preview.load(); }
        double beatNow() const noexcept { return currentBeat.load(); }
        bool logo() const noexcept { return logoOn.load(); }

        // The host's position in beats (installed by the owner, called on the client thread).
        std::function<double()> hostBeat;

        std::atomic<bool> logoOn { false };

    protected:
        void connectionChanged (bool isConnected) override;
        void beforeHello() override;

    private:
        void log (const juce::String& text) const;
        juce::Array<juce::IPAddress> locals() const;

        const std::function<double()> beatClock;
        const std::function<int (int)> nextInt;
        const LocalAddresses localAddresses;
        const LogFunction logFunction;
        const juce::File folder;

        juce::String boundFor, localAddress;      // under stateLock
        std::map<int, juce::String> inputNames;   // under stateLock
        juce::Random random;
        double ownBeat = 0.0, ownClockMs = 0.0;   // client thread

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtemClient)
    };
}
