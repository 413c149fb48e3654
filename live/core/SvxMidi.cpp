/*
 * Incoming MIDI is turned into numbered actions in two stages. The input thread matches a note or
 * controller against the bindings, or learns it as a new one, and puts the hits in a fixed queue
 * under the spin lock; the timer on the message thread then empties that queue, saves learned
 * bindings and calls onAction. Clock and start messages skip the queue and reach their callbacks
 * directly on the input thread. Ports are opened from the stored device identifiers and must be
 * closed before the device layer or this object goes away, since the inputs call back into it.
 */
#include "live/core/SvxMidi.h"

#include "live/core/SvxShutdownLog.h"
#include "platform/Files.h"
#include "platform/TextInput.h"

#include <cmath>

namespace svx::zavo
{
    namespace
    {
        // Tick intervals outside 2 to 200 ms are not measured; at 24 ticks per beat these limits
        // correspond to 1250 and 12.5 BPM.
        constexpr double minClockIntervalMs = 2.0;
        constexpr double maxClockIntervalMs = 200.0;
        // Each new interval counts for 4 percent of the average, which evens out jitter but makes
        // a tempo change come through gradually.
        constexpr double clockKeep = 0.96;
        constexpr double clockTicksPerBeat = 24.0;

        // Owns an opened JUCE input; messages arrive only after start, which reopen calls.
        class PlatformInput : public MidiInputPort
        {
        public:
            explicit PlatformInput (std::unique_ptr<juce::MidiInput> in) : device (std::move (in)) {}
            void start() override { device->start(); }
            void stop() override { device->stop(); }

        private:
            std::unique_ptr<juce::MidiInput> device;
        };

        class PlatformOutput : public MidiOutputPort
        {
        public:
            explicit PlatformOutput (std::unique_ptr<juce::MidiOutput> out) : device (std::move (out)) {}
            void send (const juce::MidiMessage& message) override { device->sendMessageNow (message); }

        private:
            std::unique_ptr<juce::MidiOutput> device;
        };

        class PlatformDevices : public MidiDevices
        {
        public:
            juce::Array<juce::MidiDeviceInfo> inputs() override { return juce::MidiInput::getAvailableDevices(); }
            juce::Array<juce::MidiDeviceInfo> outputs() override { return juce::MidiOutput::getAvailableDevices(); }

            std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
            {
                auto in = juce::MidiInput::openDevice (identifier, &callback);
                if (in == nullptr)
                    return nullptr;
                return std::make_unique<PlatformInput> (std::move (in));
            }

            std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
            {
                auto out = juce::MidiOutput::openDevice (identifier);
                if (out == nullptr)
                    return nullptr;
                return std::make_unique<PlatformOutput> (std::move (out));
            }
        };

        // A binding on channel 0 accepts each channel. An empty binding has type -1 and never
        // matches, because the handler passes only kind 0 or 1.
        bool matches (const MidiControl::Binding& b, int kind, int channel, int number)
        {
            return b.type == kind && b.number == number && (b.channel == 0 || b.channel == channel);
        }
    }

    std::shared_ptr<MidiDevices> MidiDevices::platform()
    {
        return std::make_shared<PlatformDevices>();
    }

    //==============================================================================
    MidiControl::MidiControl() : MidiControl (MidiDevices::platform()) {}

    MidiControl::MidiControl (std::shared_ptr<MidiDevices> devices, std::function<double()> clockMs)
        : deviceLayer (std::move (devices)), clock (std::move (clockMs))
    {
        // A null device layer falls back to the platform's, so deviceLayer can be dereferenced
        // without a check elsewhere.
        if (deviceLayer == nullptr)
            deviceLayer = MidiDevices::platform();
        // This also opens the ports, so messages may arrive before the timer runs; they wait in
        // the queue until the first poll.
        load();
        startTimer (pollMs);
    }

    MidiControl::~MidiControl()
    {
        // The poll stops first, so no action is delivered while the ports are being closed.
        stopTimer();
        closePorts();
        noteShutdown ("~MidiControl");
    }

    double MidiControl::now() const
    {
        return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
    }

    juce::File MidiControl::file()
    {
        return zplat::documentsFolder().getChildFile ("Sorvantix").getChildFile ("midi.xml");
    }

    void MidiControl::load()
    {
        // A missing or unreadable file leaves the present settings as they are, and the ports are
        // still opened below.
        if (auto xml = zplat::parseXmlFile (file(), zplat::textLimits::settings))
        {
            for (const auto& id : juce::StringArray::fromTokens (xml->getStringAttribute ("inputs"), "|", ""))
                if (id.isNotEmpty())
                    inputDeviceIds.add (id);
            outputDeviceId = xml->getStringAttribute ("output");
            const LockType::ScopedLockType sl (lock);
            for (int i = 0; i < actionCount; ++i)
                if (auto* e = xml->getChildByName ("a" + juce::String (i)))
                {
                    // A kind other than note or controller, a channel outside 0 (any) to 16 or a
                    // number outside 0 to 127 (a damaged file) binds nothing: no message could
                    // ever match it.
                    const int type = e->getIntAttribute ("t", -1);
                    const int channel = e->getIntAttribute ("c", 0);
                    const int number = e->getIntAttribute ("n", 0);
                    if ((type == 0 || type == 1) && channel >= 0 && channel <= 16 && number >= 0 && number <= 127)
                        bindings[(size_t) i] = { type, channel, number };
                }
        }
        reopen();
    }

    void MidiControl::save() const
    {
        juce::XmlElement root ("SorvantixMidi");
        root.setAttribute ("inputs", inputDeviceIds.joinIntoString ("|"));
        root.setAttribute ("output", outputDeviceId);
        std::array<Binding, actionCount> copy;
        {
            // Only the copy is made under the lock; building the XML and writing the file would
            // keep an input thread spinning.
            const LockType::ScopedLockType sl (lock);
            copy = bindings;
        }
        for (int i = 0; i < actionCount; ++i)
        {
            const auto& b = copy[(size_t) i];
            // Unbound actions get no element, and load skips an action whose element is absent.
            if (b.type < 0)
                continue;
            auto* e = root.createNewChildElement ("a" + juce::String (i));
            e->setAttribute ("t", b.type);
            e->setAttribute ("c", b.channel);
            e->setAttribute ("n", b.number);
        }
        const auto target = file();
        target.getParentDirectory().createDirectory();
        zplat::replaceFileAtomically (target, root.toString());
    }

    void MidiControl::setDevices (std::shared_ptr<MidiDevices> devices)
    {
        // The ports belong to the old layer and go before it is replaced.
        closePorts();
        deviceLayer = devices != nullptr ? std::move (devices) : MidiDevices::platform();
        reopen();
    }

    void MidiControl::reopen()
    {
        closePorts();
        for (const auto& info : deviceLayer->inputs())
        {
            // Only devices present now are opened. The identifier of an absent device stays in the
            // list, so a later reopen can pick it up again.
            if (! inputDeviceIds.contains (info.identifier))
                continue;
            if (auto in = deviceLayer->openInput (info.identifier, *this))
            {
                in->start();
                inputs.push_back (std::move (in));
            }
        }
        if (outputDeviceId.isNotEmpty())
            output = deviceLayer->openOutput (outputDeviceId);
    }

    void MidiControl::closeAll()
    {
        noteShutdown ("MidiControl::closeAll");
        closePorts();
    }

    void MidiControl::closePorts()
    {
        // Every input is stopped before one is destroyed, so the callbacks end while the ports
        // still exist.
        for (auto& in : inputs)
            in->stop();
        inputs.clear();
        output.reset();
    }

    //==============================================================================
    juce::String MidiControl::actionName (int action)
    {
        static const char* const fixed[] = { "CUT", "AUTO", "FTB", "AUTO BEAT aan/uit", "TAP tempo",
                                             "LOGO", "ATEM REC", "ATEM STREAM", "Resolve PLAY/STOP" };
        if (action >= 0 && action <= 8)
            return fixed[action];
        if (action >= 9 && action <= 16)
            return "Program " + juce::String (action - 8);
        if (action >= 17 && action <= 24)
            return "Preview " + juce::String (action - 16);
        if (action >= 25 && action <= 33)
            return "Resolve CAM " + juce::String (action - 24);
        if (action >= 34 && action <= 41)
            return "Macro " + juce::String (action - 33);
        if (action == 42)
            return "T-bar (CC)";
        if (action == 43)
            return "Master fader (CC)";
        if (action >= 44 && action <= 51)
            return "Audio fader " + juce::String (action - 43);
        return {};
    }

    juce::String MidiControl::bindingText (const Binding& b)
    {
        if (b.type < 0)
            return "-";
        juce::String t = (b.type == 1 ? "CC " : "Noot ") + juce::String (b.number);
        if (b.channel >= 1)
            t << "  kan. " << b.channel;
        return t;
    }

    MidiControl::Binding MidiControl::getBinding (int action) const
    {
        if (action < 0 || action >= actionCount)
            return {};
        const LockType::ScopedLockType sl (lock);
        return bindings[(size_t) action];
    }

    // Changes the binding in memory only; save must be called to keep it.
    void MidiControl::setBinding (int action, const Binding& b)
    {
        if (action < 0 || action >= actionCount)
            return;
        const LockType::ScopedLockType sl (lock);
        bindings[(size_t) action] = b;
    }

    juce::String MidiControl::getLastMessage() const
    {
        // The text is built from a copy, because making strings allocates and does not belong
        // under the spin lock.
        Received r;
        {
            const LockType::ScopedLockType sl (lock);
            r = last;
        }
        if (r.kind < 0)
            return "Nog niets ontvangen";
        return (r.kind == 0 ? "Noot " : "CC ") + juce::String (r.number) + "  kanaal " + juce::String (r.channel)
             + "  waarde " + juce::String (r.value);
    }

    //==============================================================================
    void MidiControl::clockTick()
    {
        float bpm = -1.0f;
        {
            // The time is read under the lock too, so ticks of two inputs are measured in order.
            const LockType::ScopedLockType sl (lock);
            const double t = now();
            const double d = t - lastClockMs;
            if (lastClockMs > 0.0 && d > minClockIntervalMs && d < maxClockIntervalMs)
            {
                clockInterval = clockInterval <= 0.0 ? d : clockKeep * clockInterval + (1.0 - clockKeep) * d;
                bpm = (float) (60000.0 / (clockInterval * clockTicksPerBeat));
            }
            // Moved on even when the interval was rejected, so after a pause the second tick can
            // be measured again.
            lastClockMs = t;
        }
        if (bpm > 0.0f)
            clockBpm = bpm;
        // Called after the lock is released, so the callback may use methods that take this
        // non-recursive lock.
        if (onClock)
            onClock();
    }

    void MidiControl::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m)
    {
        if (m.isMidiClock())
        {
            clockTick();
            return;
        }
        if (m.isMidiStart())
        {
            if (onStart)
                onStart();
            return;
        }

        int kind = -1, number = 0;
        float value = 0.0f;
        if (m.isNoteOn())
        {
            kind = 0;
            number = m.getNoteNumber();
            // Velocity is ignored: each pressed note counts as fully on.
            value = 1.0f;
        }
        else if (m.isNoteOff())   // also a note on with velocity 0
        {
            kind = 0;
            number = m.getNoteNumber();
        }
        else if (m.isController())
        {
            kind = 1;
            number = m.getControllerNumber();
            value = (float) m.getControllerValue() / 127.0f;
        }
        else
            return;
        const int channel = m.getChannel();

        {
            const LockType::ScopedLockType sl (lock);
            // Kept for getLastMessage, whether or not the message matches a binding. The value is
            // scaled back to 0..127, so a pressed note shows 127.
            last = { kind, number, channel, (int) std::lround (127.0f * value) };

            // While an action is being learned, messages trigger nothing. Otherwise one message
            // may trigger several actions that share a binding.
            if (learnIndex.load() < 0)
            {
                for (int i = 0; i < actionCount; ++i)
                {
                    if (! matches (bindings[(size_t) i], kind, channel, number))
                        continue;
                    // Releasing a note or a controller at 0 must not fire a button a second time;
                    // faders do need the 0 to reach their lowest position.
                    if (value <= 0.0f && i < firstFader)
                        continue;
                    if (queued < queueCapacity)   // a full queue (the message thread stalled) drops the newest
                        queue[(size_t) queued++] = { i, value };
                }
            }
            else if (kind == 1 || value > 0.0f)
            {
                // The exchange takes the request in one atomic step, so with several inputs only
                // one message can answer it.
                const int target = learnIndex.exchange (-1);
                if (target >= 0 && target < actionCount)
                {
                    // The learned control is first taken from every action it would trigger,
                    // including those bound to any channel, so it drives only the new one. Saving
                    // is left to the message thread through bindingsChanged.
                    for (auto& b : bindings)
                        if (matches (b, kind, channel, number))
                            b = {};
                    bindings[(size_t) target] = { kind, channel, number };
                    bindingsChanged = true;
                }
            }
        }
        // Set after the queue is filled, so a poll that sees the flag also finds the entries.
        pending = true;
    }

    void MidiControl::timerCallback()
    {
        if (pending.load())
            handleAsyncUpdate();
    }

    void MidiControl::handleAsyncUpdate()
    {
        // Cleared before the queue is read: a message that arrives after the copy sets it again
        // and is handled at the next poll.
        pending = false;
        int count = 0;
        bool learned = false;
        {
            const LockType::ScopedLockType sl (lock);
            // The entries move to a second fixed array, so the callbacks run without the lock and
            // new messages can queue meanwhile.
            count = queued;
            for (int i = 0; i < count; ++i)
                taken[(size_t) i] = queue[(size_t) i];
            queued = 0;
            learned = bindingsChanged;
            bindingsChanged = false;
        }
        if (learned)
            save();
        // Without a handler the entries taken are dropped.
        if (! onAction)
            return;
        for (int i = 0; i < count; ++i)
        {
            const auto [action, value] = taken[(size_t) i];
            // Of several values for one fader in a batch only the last is delivered: 0.2, 0.5 and
            // 0.9 give one call with 0.9. Button presses are all delivered, in order.
            if (action >= firstFader)
            {
                bool later = false;
                for (int j = i + 1; j < count && ! later; ++j)
                    later = taken[(size_t) j].first == action;
                if (later)
                    continue;
            }
            // Checked on each turn, since an earlier call may have cleared the handler.
            if (onAction)
                onAction (action, value);
        }
    }

    //==============================================================================
    void MidiControl::setLed (int action, bool on)
    {
        if (action < 0 || action >= actionCount || output == nullptr)
            return;
        const auto b = getBinding (action);
        const int state = on ? 1 : 0;
        // Only a change of state is sent, so callers may repeat the same state without flooding
        // the output.
        if (b.type < 0 || ledState[(size_t) action] == state)
            return;
        ledState[(size_t) action] = state;
        // A binding for any channel has no channel to send on, so its lamp uses channel 1.
        const int channel = b.channel >= 1 ? b.channel : 1;
        const auto v = (juce::uint8) (on ? 127 : 0);
        // The lamp is addressed by the same note or controller that triggers the action; a note on
        // with velocity 0 counts as note off and turns it out.
        output->send (b.type == 1 ? juce::MidiMessage::controllerEvent (channel, b.number, v)
                                  : juce::MidiMessage::noteOn (channel, b.number, v));
    }
}
