#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ztest
{
    // The VST3 test plug-ins built beside this test program, and copies of them in temporary
    // folders (tests never scan or load the build tree's own bundles).
    struct TestPlugins
    {
        // The bundle folder (<name>.vst3) around a plug-in binary path.
        static juce::File bundleOf (const char* binary)
        {
            return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
        }

        // Copies the bundle of the binary into the folder; returns the copy.
        static juce::File copyInto (const char* binary, const juce::File& folder)
        {
            const auto bundle = bundleOf (binary);
            const auto copy = folder.getChildFile (bundle.getFileName());
            folder.createDirectory();
            bundle.copyDirectoryTo (copy);
            return copy;
        }

        static const char* gain() { return ZTEST_GAIN_SO; }
        static const char* synth() { return ZTEST_SYNTH_SO; }
        static const char* sidechain() { return ZTEST_SIDECHAIN_SO; }
        static const char* crash() { return ZTEST_CRASH_SO; }
        static const char* scanChild() { return ZTEST_SCAN_CHILD; }

        // A hosted test plug-in's own state element, from inside the host's VST3 state wrapper.
        static std::unique_ptr<juce::XmlElement> ownState (juce::AudioPluginInstance& p)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            auto wrapper = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
                return {};
            juce::MemoryBlock component;
            component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
            return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
        }

        // Plays one note into a hosted test synth, which counts it in its own state.
        static void playNote (juce::AudioPluginInstance& p)
        {
            juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumOutputChannels()), 64);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);
        }
    };

    // A play head that reports a fixed position, for checking what hosted plug-ins receive.
    class FixedPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setPpqPosition (ppq);
            info.setBpm (bpm);
            info.setIsPlaying (playing);
            info.setTimeSignature (TimeSignature { 4, 4 });
            return info;
        }

        double ppq = 7.5;
        double bpm = 128.0;
        bool playing = true;
    };
}
