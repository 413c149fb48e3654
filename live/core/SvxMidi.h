#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace svx::zavo
{
    // The MIDI ports the control opens, behind a small interface so tests can hand in device
    // lists and devices of their own (the platform's are JUCE's MIDI inputs and outputs).
    class MidiInputPort
    {
    public:
        virtual ~MidiInputPort() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    class MidiOutputPort
    {
    public:
        virtual ~MidiOutputPort() = default;
        virtual void send (const juce::MidiMessage& message) = 0;
    };

    class MidiDevices
    {
    public:
        virtual ~MidiDevices() = default;
        virtual juce::Array<juce::MidiDeviceInfo> inputs() = 0;
        virtual juce::Array<juce::MidiDeviceInfo> outputs() = 0;
        // Null when the device cannot be opened.
        virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) = 0;
        virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;

        // The platform's MIDI devices.
        static std::shared_ptr<MidiDevices> platform();
    };

    // Lets a MIDI controller play the live module: opens the inputs the user switched on and one
    // output for the lamps, learns a note or controller for each of the 52 actions, hands the
    // actions to the message thread, lights the lamps and measures an incoming MIDI clock. The
    // settings live in midi.xml in the module's data folder.
    //
    // The input callback runs on the MIDI input thread(s) and allocates nothing, does no I/O and
    // holds `lock` (a spin lock) only for fixed-size copies; the message thread also holds it only
    // for such copies. The hand-over to the message thread is a flag the message thread polls
    // every few milliseconds, so the input thread never touches the message queue.
    class MidiControl : public juce::MidiInputCallback, private juce::Timer
    {
    public:
        struct Binding
        {
            int type = -1;      // -1 none, 0 note, 1 controller
            int channel = 0;    // 1..16; 0 = any channel
            int number = 0;     // note or controller number 0..127

            bool operator== (const Binding& o) const { return type == o.type && channel == o.channel && number == o.number; }
        };

        static constexpr int actionCount = 52;
        static constexpr int firstFader = 42;
        static constexpr int queueCapacity = 512;
        static constexpr int pollMs = 4;

        // The devices default to the platform's; tests pass their own (and a clock in ms).
        MidiControl();
        explicit MidiControl (std::shared_ptr<MidiDevices> devices, std::function<double()> clock = {});
        ~MidiControl() override;

        void load();
        void save() const;
        static juce::File file();

        // Swaps the device layer (closing the open ports first) and opens the chosen devices on it.
        void setDevices (std::shared_ptr<MidiDevices> devices);
        MidiDevices& devices() const { return *deviceLayer; }

        void reopen();
        void closeAll();
        // Closes the ports without a word in the shutdown record (while callbacks are swapped, so
        // no input thread runs one that is being replaced).
        void closePorts();
        bool outputOpen() const { return output != nullptr; }
        int openInputCount() const { return (int) inputs.size(); }

        void setLed (int action, bool on);

        static juce::String actionName (int action);
        static juce::String bindingText (const Binding& b);

        // The binding of an action, read and written under `lock` (any action outside 0..51 reads
        // as none and is not written).
        Binding getBinding (int action) const;
        void setBinding (int action, const Binding& b);
        // "Nog niets ontvangen" or the last note or controller ("CC 7  kanaal 1  waarde 64").
        juce::String getLastMessage() const;

        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
        // Message thread: delivers what the input threads queued (the poll calls it; tests too).
        void handleAsyncUpdate();

        std::function<void (int action, float value)> onAction;   // message thread
        std::function<void()> onClock;                            // MIDI input thread, every clock tick
        std::function<void()> onStart;                            // MIDI input thread, every MIDI start

        juce::StringArray inputDeviceIds;
        juce::String outputDeviceId;
        std::atomic<int> learnIndex { -1 };
        std::atomic<float> clockBpm { 0.0f };

        using LockType = juce::SpinLock;
        mutable LockType lock;

    private:
        void timerCallback() override;
        double now() const;
        void clockTick();

        struct Received
        {
            int kind = -1;   // -1 nothing yet, 0 note, 1 controller
            int number = 0, channel = 0, value = 0;
        };

        std::shared_ptr<MidiDevices> deviceLayer;
        std::function<double()> clock;
        std::vector<std::unique_ptr<MidiInputPort>> inputs;
        std::unique_ptr<MidiOutputPort> output;

        // Under `lock`.
        Received last;
        std::array<Binding, actionCount> bindings {};
        std::array<std::pair<int, float>, queueCapacity> queue {};
        int queued = 0;
        bool bindingsChanged = false;
        // The clock's measurement; under `lock` too, since several open inputs may deliver ticks
        // on threads of their own.
        double lastClockMs = 0.0;
        double clockInterval = 0.0;

        std::atomic<bool> pending { false };
        std::array<int, actionCount> ledState {};    // message thread
        std::array<std::pair<int, float>, queueCapacity> taken {};   // message thread

        JUCE_DECLARE_NON_COPYABLE (MidiControl)
    };
}
