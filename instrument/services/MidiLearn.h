#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <cstdint>

namespace zavo
{
    // MIDI learn over a processor's controller map: 128 atomic entries, one per controller number,
    // each holding the index of the bound parameter in the processor's parameter list or -1. The
    // bindings are kept in "midilearn.xml", shared by every instance. All operations here run on the
    // message thread; the audio thread binds and applies controllers through bindController.
    class MidiLearn
    {
    public:
        using Map = std::array<std::atomic<int32_t>, 128>;

        MidiLearn (juce::AudioProcessor& processor, Map& learnMap, std::atomic<int32_t>& learnTarget);

        // Documents/ZavoVST/midilearn.xml.
        static juce::File defaultFile();

        // Adds the file's bindings to the map; a missing or broken file changes nothing.
        void load (const juce::File& file);

        // Writes the map to the file, keeping the bindings other instruments stored there for
        // controllers and parameters this map leaves unbound; a failed write is ignored.
        void save (const juce::File& file) const;

        // Arms learning for the parameter, or disarms it when no parameter has that ID.
        void startLearn (const juce::String& paramId);

        // Unbinds the parameter's controllers, then saves without the parameter.
        void forget (const juce::String& paramId, const juce::File& file);

        // Unbinds every controller (learning stays armed as it was), then saves an empty file.
        void forgetAll (const juce::File& file);

        // The lowest controller bound to the parameter, -1 when none or no such parameter.
        int ccForParam (const juce::String& paramId) const;

        // Position in the processor's parameter list of the first parameter with that ID, or -1.
        int findParameter (const juce::String& paramId) const;

        // Audio thread: a controller message arrives. An armed target takes this controller (and
        // loses any other); returns the parameter index now bound to the controller, or -1.
        static int bindController (Map& learnMap, std::atomic<int32_t>& learnTarget, std::atomic<bool>& learnChanged,
                                   int controller, int numParams) noexcept;

    private:
        juce::String idOf (int index) const;
        void write (const juce::File& file, const juce::String& forgottenId, bool forgetAll) const;

        juce::AudioProcessor& processor;
        Map& map;
        std::atomic<int32_t>& target;

        JUCE_DECLARE_NON_COPYABLE (MidiLearn)
    };
}
