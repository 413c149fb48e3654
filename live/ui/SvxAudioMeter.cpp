/*
 * Measures the loudness and peaks of an audio input. start picks and opens a device and registers
 * the callback; from then on the callback filters samples, sums them into blocks of about 100 ms
 * and hands each full block to pushBlock, which updates the momentary, short-term and gated
 * integrated values. The gating history is shared with start, reset and gatingBlocks under
 * gateLock. The audio side only tries that lock, so those calls cannot make it wait.
 */
#include "live/ui/SvxAudioMeter.h"

#include "live/ui/SvxServices.h"

#include <cmath>

namespace svx::zavo
{
    namespace
    {
        // Loudness of a weighted mean square (both channel weights 1).
        double lufsOf (double meanSquare) { return -0.691 + 10.0 * std::log10 (meanSquare); }
    }

    //==============================================================================
    AudioMeter::AudioMeter() = default;

    AudioMeter::~AudioMeter()
    {
        if (running.load())
            deviceManager.removeAudioCallback (this);
        deviceManager.closeAudioDevice();
        running = false;
        status = "Uit";
        noteShutdown ("~AudioMeter");
    }

    AudioMeter::DeviceTypes& AudioMeter::deviceTypes()
    {
        static DeviceTypes types;
        return types;
    }

    juce::StringArray AudioMeter::listInputs()
    {
        juce::StringArray names;
        juce::AudioDeviceManager manager;
        // Runs before the types are asked for, because JUCE creates the platform's own only for a
        // manager that has none yet.
        if (deviceTypes())
            deviceTypes() (manager);
        for (auto* type : manager.getAvailableDeviceTypes())
        {
            type->scanForDevices();
            for (const auto& name : type->getDeviceNames (true))
                names.addIfNotAlreadyThere (name);
        }
        return names;
    }

    juce::String AudioMeter::start (juce::String input)
    {
        // Also takes off an earlier callback and clears running, so a failed start leaves the
        // meter off.
        stop();

        if (input.isEmpty())
        {
            for (const auto& name : listInputs())
            {
                if (name.containsIgnoreCase ("blackmagic") || name.containsIgnoreCase ("atem"))
                {
                    input = name;
                    break;
                }
            }
            if (input.isEmpty())
            {
                status = "Geen ATEM-audio gevonden (USB)";
                return status;
            }
        }

        // deviceManager is kept between starts and the hook is applied at most once, so it has to
        // be set before the first start that gets this far.
        if (! typesAdded && deviceTypes())
            deviceTypes() (deviceManager);
        typesAdded = true;
        deviceManager.initialise (2, 0, nullptr, false, {}, nullptr);

        // The list offers the inputs of every device type: open the name with the type that has it.
        const auto* current = deviceManager.getCurrentDeviceTypeObject();
        if (current == nullptr || ! current->getDeviceNames (true).contains (input))
        {
            for (auto* type : deviceManager.getAvailableDeviceTypes())
            {
                if (type->getDeviceNames (true).contains (input))
                {
                    deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
                    break;
                }
            }
        }

        auto setup = deviceManager.getAudioDeviceSetup();
        setup.inputDeviceName = input;
        setup.outputDeviceName = {};
        setup.useDefaultInputChannels = true;
        const auto error = deviceManager.setAudioDeviceSetup (setup, true);
        if (error.isNotEmpty())
        {
            deviceManager.closeAudioDevice();
            status = "Kan " + input + " niet openen: " + error;
            return status;
        }

        // With a device open, JUCE calls audioDeviceAboutToStart from here, so the filter is
        // designed for its rate before samples arrive.
        deviceManager.addAudioCallback (this);
        running = true;
        {
            const juce::ScopedLock sl (gateLock);
            clearGating();
            maxPeak = noPeak;
            integrated = noLoudness;
        }
        status = "Meet: " + input;
        return status;
    }

    void AudioMeter::stop()
    {
        if (running.load())
            deviceManager.removeAudioCallback (this);
        deviceManager.closeAudioDevice();
        running = false;
        status = "Uit";
    }

    void AudioMeter::reset()
    {
        const juce::ScopedLock sl (gateLock);
        clearGating();
        integrated = noLoudness;
        maxPeak = noPeak;
    }

    int AudioMeter::gatingBlocks() const
    {
        const juce::ScopedLock sl (gateLock);
        return gateHist.size();
    }

    // Expects gateLock held; integrated and maxPeak are left to the caller.
    void AudioMeter::clearGating()
    {
        gateHist.clear();
    }

    //==============================================================================
    void AudioMeter::audioDeviceAboutToStart (juce::AudioIODevice* device)
    {
        const double fs = device != nullptr && device->getCurrentSampleRate() > 0.0 ? device->getCurrentSampleRate() : 48000.0;
        filter.design (fs);
        left = {};
        right = {};
        // At 48000 Hz a block is 4800 samples; the lower limit keeps the length from becoming 0.
        blockLen = juce::jmax (1, (int) (fs * 0.1));
        blockSum = 0.0;
        blockCount = 0;
        // The gating history is not cleared here, so a device restart alone does not lose the
        // integrated measurement.
        shortHist.clear();
    }

    void AudioMeter::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                       int numOutputs, int n, const juce::AudioIODeviceCallbackContext&)
    {
        // Silence is written before the early return below, since the output buffers may hold old
        // data.
        if (outputs != nullptr)
            for (int c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[c], n);
        if (inputs == nullptr || numInputs < 1 || n < 1)
            return;

        // A one-channel device is measured as two identical channels.
        const float* l = inputs[0];
        const float* r = numInputs > 1 ? inputs[1] : inputs[0];
        float mL = 0.0f, mR = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float xl = l != nullptr ? l[i] : 0.0f;
            const float xr = r != nullptr ? r[i] : 0.0f;
            const double yl = filter.process (left, xl);
            const double yr = filter.process (right, xr);
            // Channel powers are added, not averaged, so the same signal on both reads 3 dB above
            // one channel alone. The sum carries over between callbacks: with 480-sample buffers
            // at 48000 Hz, ten fill one block.
            blockSum += yl * yl + yr * yr;
            if (++blockCount >= blockLen)
            {
                pushBlock (blockSum / blockCount);
                blockSum = 0.0;
                blockCount = 0;
            }
            mL = juce::jmax (mL, std::abs (xl));
            mR = juce::jmax (mR, std::abs (xr));
        }

        // Peaks come from the unfiltered samples; the held value shrinks by peakDecay once per
        // callback unless the new peak is higher.
        peakL = juce::jmax (mL, peakL.load() * peakDecay);
        peakR = juce::jmax (mR, peakR.load() * peakDecay);
        for (const float m : { mL, mR })
        {
            const float d = m > 0.0f ? juce::jmax (noPeak, 20.0f * std::log10 (m)) : noPeak;
            if (d > maxPeak.load())
                maxPeak = d;
        }
    }

    void AudioMeter::pushBlock (double z) noexcept
    {
        shortHist.push (z);
        const int entries = shortHist.size();

        const auto meanOfLast = [this] (int k)
        {
            double sum = 0.0;
            for (int i = 0; i < k; ++i)
                sum += shortHist.newest (i);
            return sum / k;
        };
        // Early on, the mean covers the blocks there are: after two blocks, momentary averages
        // those two.
        const double p400 = meanOfLast (juce::jmin (4, entries));
        momentary = p400 > 0.0 ? (float) lufsOf (p400) : noLoudness;
        const double p3s = meanOfLast (juce::jmin (shortBlocks, entries));
        shortTerm = p3s > 0.0 ? (float) lufsOf (p3s) : noLoudness;

        // Only full windows of four blocks enter the gating; from the fourth block on, each new
        // block adds one overlapping window.
        if (entries < 4)
            return;

        // The audio thread must not block: when another thread holds the lock, this window is left
        // out of the gating, though momentary and shortTerm are already updated.
        const juce::ScopedTryLock sl (gateLock);
        if (! sl.isLocked())
            return;

        // The loudness is stored beside the power, so the passes below need no logarithm per
        // entry.
        gateHist.push ({ p400, p400 > 0.0 ? (float) lufsOf (p400) : noLoudness });

        // Absolute gate at -70 LUFS, then the relative gate 10 LU under the mean of what passed.
        int passed = 0;
        double sum = 0.0;
        gateHist.forEach ([&] (const GateBlock& b) {
            if (b.meanSquare > 0.0 && b.loudness > noLoudness)
            {
                ++passed;
                sum += b.meanSquare;
            }
        });
        if (passed == 0)
            return;

        const double mean = sum / passed;
        const float gamma = mean > 0.0 ? (float) lufsOf (mean) - 10.0f : -80.0f;
        int kept = 0;
        double keptSum = 0.0;
        // Example: powers 0.01 and 0.0001 are about -20.7 and -40.7 LUFS; their mean gives a gamma
        // of -33.7, so the second is dropped and the result is -20.7. Powers are averaged, not
        // decibels.
        gateHist.forEach ([&] (const GateBlock& b) {
            if (b.loudness > gamma && b.loudness > noLoudness)
            {
                ++kept;
                keptSum += b.meanSquare;
            }
        });
        integrated = kept > 0 && keptSum / kept > 0.0 ? (float) lufsOf (keptSum / kept) : noLoudness;
    }
}
