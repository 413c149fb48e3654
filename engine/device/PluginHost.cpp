/*
 * Decides which plug-in binaries may be loaded, creates instances of them and runs them within the
 * block size they were prepared for. create passes each description through findTrusted and loads
 * only the entry that returns. prepare sets the block size that processInBlocks later reads back
 * to decide whether a buffer must be split.
 */
#include "engine/device/PluginHost.h"

namespace zdaw
{
    const juce::String PluginHost::notTrustedError = "niet in de gescande pluginlijst; scan de plugin eerst";

    PluginHost::PluginHost (juce::AudioPluginFormatManager& f, juce::KnownPluginList& k)
        : formats (f), known (k)
    {
    }

    void PluginHost::allowUserFile (const juce::File& pluginFile)
    {
        // Stored as a full path, the same form findTrusted builds for its comparison.
        userFiles.addIfNotAlreadyThere (pluginFile.getFullPathName());
    }

    std::optional<juce::PluginDescription> PluginHost::findTrusted (const juce::PluginDescription& d) const
    {
        if (d.fileOrIdentifier.isEmpty() || known.getBlacklistedFiles().contains (d.fileOrIdentifier))
            return std::nullopt;

        // An identifier of 0 means unknown and never matches, so two entries lacking identifiers
        // aren't taken for the same plug-in. Either the current or the deprecated identifier is
        // enough.
        const auto sameId = [&d] (const juce::PluginDescription& k)
        {
            return k.pluginFormatName == d.pluginFormatName
                && ((d.uniqueId != 0 && k.uniqueId == d.uniqueId)
                    || (d.deprecatedUid != 0 && k.deprecatedUid == d.deprecatedUid));
        };

        const auto types = known.getTypes();
        for (const auto& k : types)
            if (sameId (k) && k.fileOrIdentifier == d.fileOrIdentifier)
                return k;

        // The path test comes first because some formats use identifiers that aren't file paths,
        // and juce::File expects an absolute one.
        if (juce::File::isAbsolutePath (d.fileOrIdentifier)
            && userFiles.contains (juce::File (d.fileOrIdentifier).getFullPathName()))
            return d;

        // Handles a plug-in installed at a different path than the description says. Exactly one
        // candidate must remain: with two entries of the same identifier and name the choice would
        // be a guess, so nothing is returned.
        std::optional<juce::PluginDescription> elsewhere;
        int count = 0;
        for (const auto& k : types)
        {
            if (sameId (k) && k.name == d.name)
            {
                elsewhere = k;
                ++count;
            }
        }
        // The blacklist check at the top covered the path in the description; this entry has its
        // own path and needs its own check.
        if (count == 1 && ! known.getBlacklistedFiles().contains (elsewhere->fileOrIdentifier))
            return elsewhere;

        return std::nullopt;
    }

    std::unique_ptr<juce::AudioPluginInstance> PluginHost::create (const juce::PluginDescription& description,
                                                                   double sampleRate, int blockSize,
                                                                   juce::String& error) const
    {
        const auto trusted = findTrusted (description);
        if (! trusted.has_value())
        {
            error = notTrustedError;
            return {};
        }
        error = {};
        // Loads the matched entry, not the description passed in, so the path that gets opened
        // comes from the known list or the user's choice.
        auto instance = formats.createPluginInstance (*trusted, sampleRate, blockSize, error);
        // Makes sure that a null result comes with a text the caller can show.
        if (instance == nullptr && error.isEmpty())
            error = "plugin kon niet worden gemaakt";
        return instance;
    }

    void PluginHost::prepare (juce::AudioProcessor& processor, juce::AudioPlayHead* playHead,
                              double sampleRate, int blockSize)
    {
        // Buses and block size are settled before prepareToPlay, because processors size their
        // buffers there from the layout and block size in force.
        processor.enableAllBuses();
        processor.setPlayHead (playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void PluginHost::processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                      juce::MidiBuffer& midi, juce::MidiBuffer& scratch)
    {
        const int n = buffer.getNumSamples();
        const int most = processor.getBlockSize();
        // A buffer that fits goes through in one call with the caller's own MIDI buffer, which the
        // processor may change.
        if (most <= 0 || n <= most)
        {
            processor.processBlock (buffer, midi);
            return;
        }

        // With 1100 samples and a limit of 512 the pieces are 512, 512 and 76 long; an event at
        // sample 600 reaches the second piece at position 88.
        for (int start = 0; start < n; start += most)
        {
            const int length = std::min (most, n - start);
            // Refers to the caller's samples without copying, so the processor's output lands in
            // the right part of buffer.
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            scratch.clear();
            for (const auto event : midi)
                if (event.samplePosition >= start && event.samplePosition < start + length)
                    scratch.addEvent (event.data, event.numBytes, event.samplePosition - start);
            processor.processBlock (piece, scratch);
        }
        scratch.clear();
    }

    int PluginHost::channelNeed (const juce::AudioProcessor& processor)
    {
        // Input and output share one buffer, so the larger side counts: four inputs and two
        // outputs need 4 channels.
        return juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    }
}
