/*
 * Sets up and tears down the engine, swaps its render pool and answers processors that ask for the
 * play head. The destructor detaches the device callbacks before the tracks go. getPosition takes
 * no lock and reads only atomics, so it can run while a chunk renders.
 */
#include "DawEngine.h"

namespace zdaw
{
    DawEngine::DawEngine()
    {
        pluginFormats.addDefaultFormats();
        loadPluginList();
        audioFormats.registerBasicFormats();
        masterBus.prepare (static_cast<float> (sampleRate.load()));
        masterBus.setParams (zdsp::MasterParams::workstationDefaults());

        for (auto* buffer : { &midiOutBuffer, &blockMidi, &chunkMidi })
            buffer->ensureSize (midiReserveBytes);
    }

    void DawEngine::setRenderThreads (int workers)
    {
        const int wanted = workers < 0 ? RenderPool::automaticWorkers() : juce::jmin (workers, RenderPool::maxWorkers);
        // An unchanged count keeps the running pool and spares its threads a restart.
        if (wanted == renderWorkers())
            return;

        // Built and started here, handed over under the lock, and the old one stopped after it.
        std::unique_ptr<RenderPool> pool;
        // With 0 wanted, pool stays null and the swap below takes the current one out.
        if (wanted > 0)
        {
            for (auto& scratch : workerMidiScratch)
                scratch.ensureSize (Track::midiReserveBytes);
            pool = std::make_unique<RenderPool> (wanted);
        }

        {
            const juce::SpinLock::ScopedLockType sl (lock);
            std::swap (pool, renderPool);
        }
    }

    int DawEngine::renderWorkers() const noexcept
    {
        return renderPool != nullptr ? renderPool->workers() : 0;
    }

    DawEngine::~DawEngine()
    {
        // Detached first, so the device thread no longer calls into the members taken down below.
        deviceManager.removeAudioCallback (this);
        swapMidiOut (nullptr);   // its thread reads the clock, which goes before it

        for (const auto& device : juce::MidiInput::getAvailableDevices())
            deviceManager.removeMidiInputDeviceCallback (device.identifier, this);
        deviceManager.removeMidiInputDeviceCallback ({}, this);

        const juce::SpinLock::ScopedLockType sl (lock);
        tracks.clear();
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> DawEngine::getPosition() const
    {
        const double beat = playheadBeat.load (std::memory_order_relaxed);
        const double tempo = bpm.load (std::memory_order_relaxed);

        PositionInfo info;
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        // Beat 10 at 150 BPM gives 4 seconds. This assumes the current tempo since beat 0, so a
        // tempo change moves the result; the floor of 20 prevents a division by zero.
        info.setTimeInSeconds (beat * 60.0 / std::max (tempo, 20.0));
        // Beat 10 gives 8, the start of the third bar.
        info.setPpqPositionOfLastBarStart (std::floor (beat / 4.0) * 4.0);
        info.setPpqPosition (beat);
        info.setBpm (tempo);
        info.setIsPlaying (playheadPlaying.load (std::memory_order_relaxed));
        info.setIsRecording (false);
        info.setIsLooping (false);
        return info;
    }
}
