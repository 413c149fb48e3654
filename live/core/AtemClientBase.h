#pragma once

#include "live/core/AtemSession.h"
#include "platform/Threads.h"

#include <cmath>
#include <cstring>

namespace zatem
{
    // The address and the automatic switching choices that both switcher clients keep, in the
    // order both settings files write them.
    struct AutoSwitchSettings
    {
        juce::String ip { "192.168.10.240" };
        int beats = 4;
        bool rnd = false;
        int rmin = 2;
        int rmax = 8;
        int mode = 1;
        int trans = 0;
        int mask = 15;

        // The intervals offered, in beats: 1, 2, 3, 4, 6, 8, 12, 16, 32.
        static const juce::Array<int>& beatChoices()
        {
            static const juce::Array<int> choices { 1, 2, 3, 4, 6, 8, 12, 16, 32 };
            return choices;
        }

        // Writes the attributes ip to mask, in this order.
        void writeAutoSwitchXml (juce::XmlElement& root) const
        {
            root.setAttribute ("ip", ip);
            root.setAttribute ("beats", beats);
            root.setAttribute ("rnd", rnd ? 1 : 0);
            root.setAttribute ("rmin", rmin);
            root.setAttribute ("rmax", rmax);
            root.setAttribute ("mode", mode);
            root.setAttribute ("trans", trans);
            root.setAttribute ("mask", mask);
        }

        // Reads the attributes ip to mask, each with the current value as its fallback but beats,
        // which falls back to beatsFallback; beats outside beatChoices becomes 4.
        void readAutoSwitchXml (const juce::XmlElement& root, int beatsFallback)
        {
            ip = root.getStringAttribute ("ip", ip);
            beats = root.getIntAttribute ("beats", beatsFallback);
            if (! beatChoices().contains (beats))
                beats = 4;
            rnd = root.getIntAttribute ("rnd", rnd ? 1 : 0) != 0;
            rmin = root.getIntAttribute ("rmin", rmin);
            rmax = root.getIntAttribute ("rmax", rmax);
            mode = root.getIntAttribute ("mode", mode);
            trans = root.getIntAttribute ("trans", trans);
            mask = root.getIntAttribute ("mask", mask);
        }
    };

    // What the instrument's and the live module's switcher clients share above the session: the
    // client thread and its loop, the settings record under stateLock, the mirror of program,
    // preview, recording, streaming and the product name, the automatic switching schedule, and
    // the commands both send the same way. Settings is the client's own settings record.
    template <typename Settings>
    class AtemClientBase : public juce::Thread, public AtemSession
    {
    public:
        static constexpr int stopTimeoutMs = 2000;

        // One pass of the thread's loop: the session's connection part, then the per-pass step.
        void runPass()
        {
            connectionPass();
            doAutoSwitch();
        }

        // The per-pass step, run on every pass whether or not a connection is wanted or a
        // datagram came: automatic switching on the beat. Client thread only.
        virtual void doAutoSwitch() = 0;

        // Writes the settings to the client's file; called by setSettings.
        virtual void saveSettings() const = 0;

        void setSettings (const Settings& s)
        {
            {
                const juce::ScopedLock sl (stateLock);
                settings = s;
            }
            saveSettings();
        }

        Settings getSettings() const
        {
            const juce::ScopedLock sl (stateLock);
            return settings;
        }

        juce::String getProductName() const
        {
            const juce::ScopedLock sl (stateLock);
            return productName;
        }

        // Whole beats to the next automatic cut, or -1 while none is scheduled.
        int getNextCutIn() const
        {
            const double next = nextCutBeat.load();
            if (next < 0.0 || ! autoSwitch.load())
                return -1;
            return juce::jmax (0, (int) std::ceil (next - currentBeat.load()));
        }

        // Commands; dropped while no session is ready. Any thread. cutTo goes through preview
        // and an auto transition when the settings ask for one (trans 1), else straight to program.
        void setProgram (int source) { sendSourceCommand ("CPgI", 0, source); }
        void setPreview (int source) { sendSourceCommand ("CPvI", 0, source); }
        void autoTransition() { send4 ("DAut", 0); }
        void setRecording (bool on) { send4 ("RcTM", on ? 1 : 0); }
        void setStreaming (bool on) { send4 ("StrR", on ? 1 : 0); }
        void setTransitionStyle (int style) { send4 ("CTTp", 0x01, 0, style); }

        void cutTo (int source)
        {
            if (getSettings().trans == 1)
            {
                setPreview (source);
                autoTransition();
            }
            else
            {
                setProgram (source);
            }
        }

        std::atomic<bool> recording { false };
        std::atomic<bool> streaming { false };
        std::atomic<bool> autoSwitch { false };
        std::atomic<int> program { -1 };
        std::atomic<int> preview { -1 };

        // The automatic switching schedule: the beat of the next cut (-1: none) and the beat now.
        std::atomic<double> nextCutBeat { -1.0 };
        std::atomic<double> currentBeat { 0.0 };

    protected:
        AtemClientBase (const juce::String& nameOfThread, int port, Clock clockToUse)
            : juce::Thread (zplat::threadName (nameOfThread)),
              AtemSession (port, std::move (clockToUse))
        {
        }

        // Ends the client thread. The most derived client calls it first thing in its destructor,
        // while everything a pass reads is still there.
        void stopClientThread()
        {
            signalThreadShouldExit();
            shutdownSocket();
            stopThread (stopTimeoutMs);
        }

        // The status line: idle, connectingTo plus the address and " ...", or connectedText with
        // " - " and the product's name when the switcher gave one.
        juce::String statusText (const char* idle, const char* connectingTo, const char* connectedText) const
        {
            if (! wantConnect.load())
                return idle;
            if (! connected.load())
                return connectingTo + getSettings().ip + " ...";
            const auto product = getProductName();
            return product.isEmpty() ? juce::String (connectedText) : connectedText + juce::String (" - ") + product;
        }

        // Applies the records both clients mirror alike: program, preview and the product name.
        // False for any other record.
        bool handleSharedRecord (const char* code, const juce::uint8* p, int length)
        {
            const auto is = [code] (const char* c) { return std::memcmp (code, c, 4) == 0; };
            if (is ("PrgI"))
            {
                if (length >= 4 && p[0] == 0)
                    program = wire::u16 (p + 2);
            }
            else if (is ("PrvI"))
            {
                if (length >= 4 && p[0] == 0)
                    preview = wire::u16 (p + 2);
            }
            else if (is ("_pin"))
            {
                if (length >= 1)
                {
                    auto name = wire::readText (p, juce::jmin (length, 44));
                    const juce::ScopedLock sl (stateLock);
                    productName = name;
                }
            }
            else
            {
                return false;
            }
            return true;
        }

        // A command of four bytes, and one whose last two bytes carry a source.
        void send4 (const char* code, int b0, int b1 = 0, int b2 = 0, int b3 = 0)
        {
            const juce::uint8 payload[4] = { (juce::uint8) b0, (juce::uint8) b1, (juce::uint8) b2, (juce::uint8) b3 };
            sendCommand (code, payload, 4);
        }

        void sendSourceCommand (const char* code, int first, int source)
        {
            juce::uint8 payload[4] = { (juce::uint8) first, 0, 0, 0 };
            wire::put16 (payload + 2, source);
            sendCommand (code, payload, 4);
        }

        Settings settings;          // under stateLock
        juce::String productName;   // under stateLock

    private:
        void run() override
        {
            while (! threadShouldExit())
                runPass();
        }
    };
}
