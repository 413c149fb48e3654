#pragma once

#include "engine/dsp/KWeighting.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <vector>

namespace svx::zavo
{
    // A fixed-capacity history of block values, oldest first; pushing onto a full one drops the
    // oldest. Its storage is made once, so the audio thread can push without allocating.
    template <typename T>
    class BlockRing
    {
    public:
        explicit BlockRing (int capacityToUse) : values ((size_t) juce::jmax (1, capacityToUse)) {}

        void push (const T& value) noexcept
        {
            const int cap = capacity();
            if (count < cap)
                values[(size_t) ((head + count++) % cap)] = value;
            else
            {
                values[(size_t) head] = value;
                head = (head + 1) % cap;
            }
        }
        void clear() noexcept { count = 0; }
        int size() const noexcept { return count; }
        int capacity() const noexcept { return (int) values.size(); }
        // Entry back steps before the newest (0 is the newest).
        const T& newest (int back = 0) const noexcept { return values[(size_t) ((head + count - 1 - back) % capacity())]; }

        // Calls f for every entry, oldest first, over the storage's two contiguous runs.
        template <typename F>
        void forEach (F&& f) const noexcept
        {
            const int firstRun = juce::jmin (count, capacity() - head);
            const T* v = values.data();
            for (int i = 0; i < firstRun; ++i)
                f (v[head + i]);
            for (int i = 0; i < count - firstRun; ++i)
                f (v[i]);
        }

    private:
        std::vector<T> values;
        int head = 0, count = 0;
    };

    // The loudness meter of the switcher's USB audio on this PC: momentary, short-term and gated
    // integrated loudness as EBU R128 measures them (BS.1770 K-weighting, the channels summed with
    // weight 1), a decaying sample peak per channel for the bars and the highest sample peak since
    // the last start or reset. It opens its input through a device manager of its own, apart from
    // the workstation's engine, and measures inside that device's audio callback.
    //
    // Threads: start, stop and reset on the message thread; the callback and the device start on
    // the device's threads. The published values are atomics; the gating history is guarded by
    // gateLock, which the audio thread only tries (a block that meets a reset in progress belongs
    // to the audio before the reset and is left out of the integration).
    class AudioMeter : public juce::AudioIODeviceCallback
    {
    public:
        AudioMeter();
        ~AudioMeter() override;

        // The names of every audio input device of every device type, each name once.
        static juce::StringArray listInputs();

        // (Re)opens the named input (empty: the first whose name holds "blackmagic" or "atem") and
        // starts measuring; returns the new status, which also stays in status.
        juce::String start (juce::String input);
        // Off the device manager, device closed, status "Uit".
        void stop();
        // Empties the integration and the maximum peak; momentary and short-term stay.
        void reset();
        juce::String getStatus() const { return status; }

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                               int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceStopped() override {}

        // Where the device types of the meter's managers come from: the platform's own when
        // empty. Tests put stand-in types here before the first start or listing.
        using DeviceTypes = std::function<void (juce::AudioDeviceManager&)>;
        static DeviceTypes& deviceTypes();

        // The K-weighting in use (designed at the device start) and the histories' sizes.
        const zdsp::KWeighting& weighting() const noexcept { return filter; }
        int gatingBlocks() const;
        int blockLength() const noexcept { return blockLen; }

        static constexpr int shortBlocks = 30;        // 3 s of 100 ms sub-blocks
        static constexpr int maxGatingBlocks = 36000; // one hour of 400 ms blocks every 100 ms
        static constexpr float noLoudness = -70.0f;
        static constexpr float noPeak = -100.0f;
        static constexpr float peakDecay = 0.92f;

        juce::AudioDeviceManager deviceManager;
        juce::String status { "Uit" };   // message thread
        std::atomic<bool> running { false };

        std::atomic<float> peakL { 0.0f }, peakR { 0.0f };
        std::atomic<float> momentary { noLoudness };
        std::atomic<float> shortTerm { noLoudness };
        std::atomic<float> integrated { noLoudness };
        std::atomic<float> maxPeak { noPeak };

        juce::CriticalSection gateLock;

    private:
        void pushBlock (double meanSquare) noexcept;
        void clearGating();   // expects gateLock held

        zdsp::KWeighting filter;
        zdsp::KWeighting::ChannelState left, right;
        int blockLen = 4800;
        int blockCount = 0;
        double blockSum = 0.0;
        BlockRing<double> shortHist { shortBlocks };
        // A gating block's mean square and its loudness (single precision), computed once.
        struct GateBlock
        {
            double meanSquare = 0.0;
            float loudness = noLoudness;
        };
        BlockRing<GateBlock> gateHist { maxGatingBlocks };
        bool typesAdded = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMeter)
    };
}
