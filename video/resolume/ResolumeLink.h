#pragma once

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <vector>

namespace zdaw
{
    class DawEngine;

    // Settings of the Resolume link, kept as "resolume.xml" in the settings folder.
    struct ResolumeConfig
    {
        bool enabled = false;
        juce::String host { "127.0.0.1" };
        int port = 7000;
        int mode = 0;            // 0: a section launches a column; 1: a clip on `layer`
        int layer = 1;           // 1..99
        int firstColumn = 1;     // column or clip of the first section, 1..999
        bool tempo = true;       // follow the tempo
        bool resyncPlay = true;  // resync Resolume's beat at play start
        bool resyncBar = false;  // ... and at every bar
        bool sections = true;    // launch by section
        bool blackOnStop = false;
        int leadMs = 0;          // look-ahead, 0..500 ms
        juce::String sectionOsc; // lines "key = /address value"; key: a name, a number from 1, or *
        juce::String beatOsc;    // one OSC line per beat
        juce::String barOsc;     // one OSC line per bar

        // Reads resolume.xml; an absent attribute keeps the field (the three line fields become
        // empty). A missing or malformed file leaves the record. Then applies the ranges.
        void load();

        // Writes the record to resolume.xml, replacing the file in one step.
        bool save() const;

        // Brings every field into its range: host trimmed ("127.0.0.1" when empty), port
        // 1..65535, mode 0 or 1 (any value above 0 gives 1), layer 1..99, first column 1..999,
        // look-ahead 0..500.
        void applyRanges();

        // resolume.xml in the settings folder (created when missing).
        static juce::File file();
    };

    // Makes Resolume follow the transport over OSC: tempo, beat resync at play start and per
    // bar, one column (or clip) per arrangement section launched `leadMs` ahead, the user's
    // section, beat and bar lines, and a blank output on stop when chosen.
    //
    // The tick runs every 2 ms on the timer's own thread, under the link's lock; every other
    // operation runs on the message thread. The engine's transport is read from its atomics.
    // The section list is read under the engine's lock, which the tick only tries: when the
    // lock is busy the section step waits for the next tick. Section names come from a copy
    // that the message thread refreshes (refreshSectionNames, every 250 ms).
    class ResolumeLink : public juce::HighResolutionTimer, private juce::Timer
    {
    public:
        // Loads resolume.xml and, with runTimer, starts the 2 ms tick (a test drives the tick
        // itself, with the engine's transport as its clock).
        explicit ResolumeLink (DawEngine& engine, bool runTimer = true);
        ~ResolumeLink() override;

        void hiResTimerCallback() override;

        ResolumeConfig getConfig() const;
        // Takes the configuration (in range), and connects afresh before the next send.
        void setConfig (const ResolumeConfig& newConfig);
        // Switches the link on or off and saves resolume.xml.
        void setEnabled (bool on);

        // Sends the tempo and a resync, also while the link is off if the sender is connected.
        void sendTest();
        // Blanks Resolume's output.
        void blackout();
        // Launches the section's column or clip and its extra lines.
        void triggerSection (int index);

        // "Resolume uit", "OSC > host:port  kolom n" or "Resolume: kan host:port niet openen".
        juce::String statusText() const;
        // The column or clip last launched; 0 for none (after a blank).
        int currentTarget() const;

        // Copies the names of the engine's sections for the section lines (message thread).
        void refreshSectionNames();

        // Messages sent successfully since the start.
        std::atomic<int> sent { 0 };

        // The tempo's value on Resolume's scale: (bpm - 20) / 480 within 0..1.
        static float tempoValue (double bpm);

    private:
        void timerCallback() override;

        // The sending steps; the lock must be held.
        void connectIfAsked();
        void fire (int index);
        void sendSectionExtras (int index);
        void sendLine (const juce::String& line);
        void send (const juce::String& address, int value);
        void sendF (const juce::String& address, float value);
        void sendMessage (const juce::OSCMessage& message);
        int findSection (double bar, bool& looked);

        DawEngine& engine;
        juce::CriticalSection lock;
        ResolumeConfig config;
        juce::OSCSender sender;
        std::vector<juce::String> sectionNames;
        bool connected = false;
        bool reconnect = true;
        bool wasPlaying = false;
        double lastTempo = -1.0;
        int lastSection = -2;   // -1 outside every section, -2 not seen yet
        int lastBar = -1;
        int lastBeat = -1;
        int current = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResolumeLink)
    };
}
