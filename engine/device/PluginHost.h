#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <optional>

namespace zdaw
{
    // Creates and prepares hosted plug-in instances. Only binaries the user vouched for are
    // loaded: plug-ins found by the user's own scan (the known-plug-in list) and files the user
    // picked in this session. A description from anywhere else (a project file, a preset) is
    // matched against those, and the matching stored entry is what gets loaded, so a
    // description naming some other binary is refused.
    class PluginHost
    {
    public:
        PluginHost (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& known);

        // Trusts one plug-in file the user chose, for the rest of the session.
        void allowUserFile (const juce::File& pluginFile);

        // The trusted description that the given one stands for: the known entry of the same
        // format, file and identifier; else the description itself when its file is one the
        // user chose; else the single known entry of the same format, identifier and name (the
        // plug-in as installed on this machine). Blacklisted files never match.
        std::optional<juce::PluginDescription> findTrusted (const juce::PluginDescription& description) const;

        // A new instance at the given rate and block size, or empty with the reason in error.
        std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& description,
                                                           double sampleRate, int blockSize,
                                                           juce::String& error) const;

        // The preparation every hosted processor gets: all buses on, the play head, rate and
        // block size, prepare to play.
        static void prepare (juce::AudioProcessor& processor, juce::AudioPlayHead* playHead,
                             double sampleRate, int blockSize);

        // Runs the processor over the whole buffer in pieces no longer than the block size it
        // was prepared for (a hosted plug-in must never be handed more: it would write past its
        // own buffers), giving each piece its MIDI events through scratch. Audio thread:
        // allocates nothing while scratch has room for the events.
        static void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                     juce::MidiBuffer& midi, juce::MidiBuffer& scratch);

        // Channels a work buffer needs for the processor: 2 or its larger bus total.
        static int channelNeed (const juce::AudioProcessor& processor);

        // Text of the refusal for a plug-in outside the trusted set.
        static const juce::String notTrustedError;

    private:
        juce::AudioPluginFormatManager& formats;
        juce::KnownPluginList& known;
        juce::StringArray userFiles;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHost)
    };
}
