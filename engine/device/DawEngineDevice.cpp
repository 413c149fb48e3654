/*
 * Connects the engine to the sound device, the MIDI inputs and the hosted plug-ins. Opening a
 * device leads to audioDeviceAboutToStart, which publishes the rate and block size and then
 * prepares buses, sound sources, inserts and buffers for them. Plug-ins added later go through the
 * same preparation with the published values before they join a track. Changes to the track list
 * and insert chains take the engine's lock, while creating and destroying plug-ins happens outside
 * it.
 */
#include "engine/DawEngine.h"

#include "engine/device/PluginScan.h"


namespace zdaw
{
    namespace
    {
        const juce::String noDeviceText = "GEEN audio-uitgang";
    }

    //==============================================================================
    void DawEngine::startAudio (const juce::XmlElement* savedState)
    {
        log ("ZavoStudio 0.99.9 start");

        // The render workers run before the device calls back for the first time.
        setRenderThreads (renderThreads.load());

        auto error = deviceManager.initialise (0, 2, savedState, true, {}, nullptr);
        // An empty error text isn't enough: initialise can succeed without opening a device, so
        // the current device is checked too.
        if (error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr)
        {
            log ("audio: opgeslagen apparaat werkt niet (" + error + "), standaard-uitgang proberen");
            error = deviceManager.initialise (0, 2, nullptr, true, {}, nullptr);
        }

        // Stops at the first type that yields an open device, so the order of the available types
        // decides which one wins.
        if (deviceManager.getCurrentAudioDevice() == nullptr)
        {
            for (auto* type : deviceManager.getAvailableDeviceTypes())
            {
                deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
                if (deviceManager.getCurrentAudioDevice() != nullptr)
                    break;
            }
        }

        auto line = "audio: " + audioDescription();
        // The text comes from the last initialise call, so it can appear beside a device that the
        // loop over the types opened afterwards.
        if (error.isNotEmpty())
            line << "  (" << error << ")";
        log (line);

        // Registered after the search, so the failed attempts above don't reach the engine. With a
        // device open, JUCE calls audioDeviceAboutToStart from here.
        deviceManager.addAudioCallback (this);

        for (const auto& input : juce::MidiInput::getAvailableDevices())
        {
            // Without saved state every input is switched on; otherwise the state restored by
            // initialise decides. The callback is registered for each input either way, so one
            // enabled later is heard without registering again.
            if (savedState == nullptr)
                deviceManager.setMidiInputDeviceEnabled (input.identifier, true);
            deviceManager.addMidiInputDeviceCallback (input.identifier, this);
        }
    }

    // Accepts null, which gives the text for a missing output.
    juce::String DawEngine::describeDevice (juce::AudioIODevice* device)
    {
        if (device == nullptr)
            return noDeviceText;
        return device->getName() + " / " + device->getTypeName() + " / "
             + juce::String (juce::roundToInt (device->getCurrentSampleRate())) + " Hz / "
             + juce::String (device->getCurrentBufferSizeSamples()) + " samples";
    }

    juce::String DawEngine::audioDescription() const
    {
        return describeDevice (deviceManager.getCurrentAudioDevice());
    }

    //==============================================================================
    void DawEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
    {
        if (device == nullptr)
            return;
        deviceStarted.store (true);

        // This may run off the message thread: the log line is written there.
        const auto description = describeDevice (device);
        // Captures the finished text, not the device pointer, because the device may be gone by
        // the time the message thread runs this.
        juce::MessageManager::callAsync ([description] { log ("audio start: " + description); });

        const double rate = device->getCurrentSampleRate();
        // Devices with very small blocks are treated as 64 samples: a device block of 32 gives
        // block = 64 and work buffers of 128 samples.
        const int block = std::max (64, device->getCurrentBufferSizeSamples());
        // Stored before the preparation below, because preparePlug and sizeWorkBuffer read both
        // values back from these atomics and not from the device.
        sampleRate.store (rate);
        blockSize.store (block);

        midiCollector.reset (rate);
        loadMeasurer.reset (rate, block);

        // Held to the end of the method, so tracks and inserts can't be added, moved or removed
        // while they are prepared and their buffers resized.
        const juce::SpinLock::ScopedLockType sl (lock);

        masterBus.prepare (static_cast<float> (rate));
        masterChain.prepare (rate);
        sendReverb.setSampleRate (rate);
        sendReverb.reset();
        delayL.clear();
        ensureFxBuffers (2 * block);

        for (auto& t : tracks)
            if (t->kick != nullptr)
                t->kick->prepare (rate);

        for (auto& t : tracks)
            if (t->plugin != nullptr)
                preparePlug (*t->plugin);

        for (auto& t : tracks)
            for (auto& insert : t->inserts)
                preparePlug (*insert);

        // Twice the block size, like the track work buffers. mixR copies its length from mixL and
        // so has to follow it.
        mixL.assign (static_cast<size_t> (2 * block), 0.0f);
        mixR.assign (mixL.size(), 0.0f);

        for (auto& t : tracks)
        {
            if (t->instrument != nullptr)
                preparePlug (*t->instrument);
            sizeWorkBuffer (*t);
        }
    }

    //==============================================================================
    juce::File DawEngine::pluginListFile()
    {
        return PluginScan::listFile();
    }

    void DawEngine::loadPluginList()
    {
        PluginScan::load (knownPlugins);
    }

    int DawEngine::scanPlugins (std::function<void (const juce::String&)> progress, const juce::StringArray& extraFolders)
    {
        const int types = PluginScan::scan (pluginFormats, knownPlugins, progress, extraFolders);
        log ("plugins gescand: " + juce::String (types));
        return types;
    }

    // Returns null with the reason in error when the host refuses the description or can't load
    // it. The instance is created for the current rate and block size but still needs preparePlug.
    std::unique_ptr<juce::AudioPluginInstance> DawEngine::createPlugin (const juce::PluginDescription& description,
                                                                        juce::String& error)
    {
        return pluginHost.create (description, sampleRate.load(), blockSize.load(), error);
    }

    void DawEngine::preparePlug (juce::AudioProcessor& processor)
    {
        PluginHost::prepare (processor, this, sampleRate.load(), blockSize.load());
        // Reserves room for the events that processInBlocks copies into its scratch buffer, so
        // that splitting a block doesn't have to allocate while audio runs.
        pluginMidiScratch.ensureSize (Track::midiReserveBytes);
    }

    //==============================================================================
    int DawEngine::workChannels (const Track& track)
    {
        int channels = 2;
        if (track.instrument != nullptr)
            channels = std::max (2, track.instrument->getTotalNumOutputChannels());
        else if (track.plugin != nullptr)
            channels = PluginHost::channelNeed (*track.plugin);

        // An insert with a side input needs its extra channels in the work buffer, or the render
        // skips it: a device restart must not take such an effect out of the sound.
        for (const auto& insert : track.inserts)
            if (insert != nullptr)
                channels = std::max (channels, PluginHost::channelNeed (*insert));
        return channels;
    }

    void DawEngine::sizeWorkBuffer (Track& track) const
    {
        const int channels = workChannels (track);
        const int samples = 2 * blockSize.load();
        // An unchanged size leaves the buffer and its contents alone. A real resize doesn't
        // preserve the old samples.
        if (track.work.getNumChannels() != channels || track.work.getNumSamples() != samples)
            track.work.setSize (channels, samples);
    }

    Track* DawEngine::addPluginTrack (const juce::PluginDescription& description, juce::String& error)
    {
        auto instance = createPlugin (description, error);
        if (instance == nullptr)
        {
            log ("plugin laden mislukt: " + description.name + " (" + error + ")");
            return nullptr;
        }

        // The track is completed before the lock is taken, so the audio side never meets a
        // half-prepared one and the lock covers only the push_back.
        auto track = std::make_unique<Track>();
        track->kind = Track::pluginKind;
        track->name = description.name.toUpperCase().substring (0, 16);
        track->colour = 2;
        track->pluginName = description.name;
        track->midi.ensureSize (Track::midiReserveBytes);
        track->plugin = std::move (instance);
        preparePlug (*track->plugin);
        sizeWorkBuffer (*track);

        // Fetched before the move below, which leaves track empty. The engine owns the track;
        // callers get a plain pointer.
        auto* added = track.get();
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            tracks.push_back (std::move (track));
        }
        log ("plugin geladen: " + description.name);
        return added;
    }

    // Returns false with the reason in error for an unknown track or a plug-in that can't be
    // created; the chain is then unchanged.
    bool DawEngine::addInsert (int track, const juce::PluginDescription& description, juce::String& error)
    {
        if (track < 0 || track >= static_cast<int> (tracks.size()))
        {
            error = "geen spoor";
            return false;
        }

        auto instance = createPlugin (description, error);
        if (instance == nullptr)
            return false;
        preparePlug (*instance);

        auto& t = *tracks[static_cast<size_t> (track)];
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            const int channels = PluginHost::channelNeed (*instance);
            // Widening and adding the insert share one lock, so no render sees the effect without
            // the channels it needs. The buffer only grows here: going from 2 to 4 channels keeps
            // the existing samples and clears the new ones.
            if (t.work.getNumChannels() < channels)
                t.work.setSize (channels, std::max (2 * blockSize.load(), t.work.getNumSamples()), true, true, true);
            t.inserts.push_back (std::move (instance));
        }
        // Written after the lock is left, so the audio callback never waits on the disk.
        log ("effect op " + t.name + ": " + description.name);
        return true;
    }

    void DawEngine::removeInsert (int track, int index)
    {
        if (track < 0 || track >= static_cast<int> (tracks.size()))
            return;

        auto& chain = tracks[static_cast<size_t> (track)]->inserts;
        // Called while the insert is still in the chain and alive, so the listener can let go of
        // anything tied to that pointer.
        if (onInsertRemoved && index >= 0 && index < static_cast<int> (chain.size()))
            onInsertRemoved (chain[static_cast<size_t> (index)].get());

        // Declared outside the locked scope so that the plug-in is only moved out under the lock.
        // Its destructor, which can be slow, runs after the lock is released.
        std::unique_ptr<juce::AudioPluginInstance> removed;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            if (index >= 0 && index < static_cast<int> (chain.size()))
            {
                removed = std::move (chain[static_cast<size_t> (index)]);
                chain.erase (chain.begin() + index);
            }
        }
        removed.reset();
    }

    // Swaps two places and doesn't shift those between: with A, B, C, index 0 and delta 2 give C,
    // B, A. A target outside the chain, such as index 0 with delta -1, changes nothing.
    void DawEngine::moveInsert (int track, int index, int delta)
    {
        if (track < 0 || track >= static_cast<int> (tracks.size()))
            return;

        auto& chain = tracks[static_cast<size_t> (track)]->inserts;
        const juce::SpinLock::ScopedLockType sl (lock);
        const int j = index + delta;
        const int count = static_cast<int> (chain.size());
        if (index >= 0 && index < count && j >= 0 && j < count)
            std::swap (chain[static_cast<size_t> (index)], chain[static_cast<size_t> (j)]);
    }
}
