#pragma once

#include "live/core/SvxAtemAudio.h"
#include "live/core/SvxAtemSettings.h"

#include <array>
#include <map>
#include <vector>

namespace svx::zatem
{
    struct Macro
    {
        int index = 0;
        juce::String name;
    };

    // The live module's connection to one video switcher: its own thread "Sorvantix ATEM" runs
    // the session, keeps a mirror of the switcher's state that the pages read, and every switcher
    // action is one operation that sends its command and returns at once. The mirror changes only
    // through the switcher's reports. It also owns the module's switcher settings (atem.xml).
    class AtemClient : public ::zatem::AtemClientBase<AtemSettings>
    {
    public:
        // High-resolution milliseconds, for the beat clocks.
        using BeatClock = std::function<double()>;

        // The random draws of the interval and camera choices: nextInt (n) in 0..n-1, nextFloat
        // and nextDouble in [0, 1). Members left empty use the client's own generator.
        struct Draws
        {
            std::function<int (int)> nextInt;
            std::function<float()> nextFloat;
            std::function<double()> nextDouble;
        };

        struct Options
        {
            int port = defaultPort;    // the switcher's UDP port
            Clock clock;               // milliseconds; the system's counter when empty
            bool runThread = true;     // false: the owner drives runPass itself (tests)
            BeatClock beatClock;       // AUTO BEAT's high-resolution milliseconds; the system's when empty
            Draws draws;               // AUTO BEAT's random draws; a generator of the client's own when empty
        };

        AtemClient();
        explicit AtemClient (Options options);
        ~AtemClient() override;

        // Connection. connectTo also stores the address in the settings and saves them.
        void connectTo (const juce::String& address);
        void disconnect();

        // Readers (any thread).
        juce::String getStatusText() const;
        juce::String getInputName (int id) const;
        // Whether the switcher has announced a name for this source.
        bool hasInputName (int id) const;
        juce::Array<int> getExternalInputs() const;
        juce::Array<Macro> getMacros() const;

        // AUTO BEAT's screen-time accounts (any thread): the share of camera 1..8 in the measured
        // time, the measured time in beats, and clearing both.
        double getActualShare (int camera) const;
        double getMeasuredBeats() const;
        void resetShares();

        // The length of the next interval in beats and the next camera (-1: none takes part).
        // Switcher thread.
        int pickNextInterval();
        int pickNextCamera();
        juce::String getRecordingFilename() const;
        static juce::Array<int> videoModeChoices();
        static juce::String videoModeName (int mode);

        // Switcher actions besides the shared ones (any thread); commands while no session is
        // ready are dropped.
        void cut();
        void fadeToBlack();
        void setMixRate (int frames);
        void setTransitionPosition (int position);
        void setDskOnAir (int keyer, bool on);
        void dskAuto (int keyer);
        void setDskTie (int keyer, bool tie);
        void setUskOnAir (int keyer, bool on);
        void setDskSources (int keyer, int fill, int key);
        void setDskPremultiplied (int keyer, bool premultiplied);
        void setLogo (int keyer, bool on);
        void runMacro (int index);
        void stopMacro();
        void setAuxSource (int source);
        void setVideoMode (int mode);
        void setStreamService (const juce::String& name, const juce::String& url, const juce::String& key, int bitrate);
        void setRecordingFilename (const juce::String& name);
        void setAutoSwitch (bool on);

        // Fairlight audio (any thread). Each setter sends one command with only its own field
        // selected; the mirror changes when the switcher reports the source again, except the
        // dynamics, which are copied into the mirror at once so that pages see them.
        std::vector<AudioSource> getAudioSources() const;
        void setAudioFader (const AudioSource& source, int value);
        void setAudioMix (const AudioSource& source, int option);
        void setAudioGain (const AudioSource& source, int value);
        void setAudioBalance (const AudioSource& source, int value);
        void setAudioMakeUp (const AudioSource& source, int value);
        void setAudioEq (const AudioSource& source, bool on);
        void sendAudioSource (const AudioSource& source, int mask, int fader, int option);
        void setAudioDynamics (const AudioSource& source, const Dynamics& d);
        void setMasterDynamics (const Dynamics& d);
        void setMasterEq (bool on);
        void setMasterMakeUp (int value);
        void setMasterFader (int value);
        void setMasterFollowFtb (bool on);

        // Settings: the data folder Documents/Sorvantix (created when missing), atem.xml in it,
        // and the record, read once by the constructor and saved on every change.
        static juce::File folder();
        static juce::File settingsFile();
        void loadSettings();
        void saveSettings() const override;

        // Applies one report of the switcher to the mirror.
        void handleCommand (const char* code, const juce::uint8* payload, int length) override;

        struct StreamService
        {
            juce::String name, url, key;
            int bitrate1 = 0, bitrate2 = 0;
            bool valid = false;
        };
        StreamService getStreamService() const;

        std::function<void (int)> onAutoCamera;

        std::atomic<bool> ftbFullyBlack { false };
        std::atomic<bool> ftbInTransition { false };
        std::atomic<bool> inTransition { false };
        std::atomic<bool> auxKnown { false };
        std::atomic<bool> fairlightKnown { false };
        std::array<std::atomic<bool>, 4> dskOnAir {}, dskTie {}, uskOnAir {}, dskPremultiplied {};
        std::array<std::atomic<int>, 4> dskFill { { -1, -1, -1, -1 } }, dskKey { { -1, -1, -1, -1 } };
        std::atomic<int> transitionPosition { 0 };
        std::atomic<int> transitionStyle { 0 };
        std::atomic<int> mixRate { 25 };
        std::atomic<int> dskCount { 0 };
        std::atomic<int> uskCount { 0 };
        std::atomic<int> auxSource { -1 };
        std::atomic<int> runningMacro { -1 };
        std::atomic<int> masterFader { 0 };

        // The master bus as the switcher last reported it (kept across connectTo; under stateLock).
        int masterMakeUp = 0;
        bool masterEqOn = false;
        bool masterFollowFtb = true;
        Dynamics masterDynamics;
        // The switcher's protocol version from "_ver" (major in the high 16 bits, minor in the
        // low); 0 until it has been reported.
        std::atomic<juce::uint32> protocolVersion { 0 };
        static constexpr juce::uint32 firstMaskedDskAutoVersion = 0x0002001D;   // 2.29

        // Whether the master's compressor and limiter have been reported since connectTo.
        std::atomic<bool> masterCompressorKnown { false };
        std::atomic<bool> masterLimiterKnown { false };

        std::atomic<int> autoCamera { 0 };
        std::atomic<int> videoMode { -1 };
        std::atomic<int> recordStatus { -1 };
        std::atomic<int> streamStatus { -1 };

        // AUTO BEAT's beat sources (written by the beat feeder and the MIDI clock).
        std::atomic<double> extBeat { 0.0 };
        std::atomic<double> extBeatTime { 0.0 };
        std::atomic<bool> dawPlaying { false };

        // The MIDI clock's feed (MIDI input thread): a timing clock adds 1/24 beat, a start
        // returns the beat to 0 and unschedules the next cut.
        void midiClockTick();
        void midiStart();

        // The own clock's beat position (the switcher thread advances it, a tap moves it).
        std::atomic<double> ownBeat { 0.0 };

        // AUTO BEAT's per-pass step: the beat clocks, the screen-time accounts and the cuts.
        void doAutoSwitch() override;

        // The high-resolution milliseconds of the beat clocks.
        double beatNow() const;

    protected:

        void connectionChanged (bool isConnected) override;

    private:
        bool handleAudioCommand (const char* code, const juce::uint8* payload, int length);
        void sendMaster (int mask, bool eqOn, int makeUp, int fader, bool followFtb);
        int autoCurrentCamera (const AtemSettings& s) const;
        int drawInt (int n);
        float drawFloat();
        double drawDouble();

        const BeatClock beatClock;
        const Draws draws;
        juce::Random random;
        std::array<double, 9> screenBeats {};      // under stateLock; index 0 stays 0
        double lastExtBeat = 0.0;                  // switcher thread
        double lastAccrualBeat = -1.0;             // switcher thread
        double ownClockMs = 0.0;                   // switcher thread

        std::vector<AudioSource> audioSources;     // under stateLock, sorted by input then source id

        std::map<int, juce::String> inputNames;    // under stateLock
        std::map<int, juce::String> macros;        // under stateLock
        StreamService streamService;               // under stateLock
        juce::String recordingFilename;            // under stateLock

        // The stream keys as the protected store holds them, and the clear-text attributes of an
        // older atem.xml that stay in the file until the store keeps the keys durably.
        mutable juce::String bridgeKeyStored, customKeyStored;
        mutable juce::String legacyBridgeKey, legacyCustomKey;
        mutable bool legacyBridgePending = false, legacyCustomPending = false;
        mutable juce::CriticalSection saveLock;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtemClient)
    };
}
