#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

namespace zavo
{
    // The synth's step pattern as the MIDI export reads it: raw values of the sequencer
    // parameters and of the sixteen steps, before any rounding or clamping.
    struct MidiPattern
    {
        struct Step
        {
            float gate = 0.0f, note = 0.0f, accent = 0.0f, slide = 0.0f;
        };

        float length = 16.0f, root = 0.0f, rate = 1.0f, swing = 0.0f, gateFraction = 0.5f;
        std::array<Step, 16> steps {};
    };

    // The current raw values of the tree's sequencer and step parameters; missing ones keep
    // the record's defaults. Read without a lock, so an edit made meanwhile may show half.
    MidiPattern readMidiPattern (juce::AudioProcessorValueTreeState& state);

    // The pattern as a one-track MIDI sequence at 960 ticks per quarter note: tempo, 4/4 and
    // the track name "ZavoVST" at tick 0, a note per sounding step on channel 1 (slides tie into
    // the next sounding step), and the end of the loop. A tempo below 20 BPM, or one that is not
    // a number, is written as 20.
    juce::MidiFile patternToMidi (const MidiPattern& pattern, double bpm);
    juce::MidiFile patternToMidi (juce::AudioProcessorValueTreeState& state, double bpm);

    // The file name stem of an export: "ZavoVST" or "ZavoVST <name>" made a legal file name
    // with every blank turned into "_".
    juce::String patternMidiBase (const juce::String& presetName);

    // Writes the pattern into folder as "<base>_NN.mid" with the first free number from 01
    // (never over an existing file; past 99999 nothing is written). The folder is created when
    // missing. The written file, or an empty File when nothing could be written.
    juce::File writePatternMidiFile (juce::AudioProcessorValueTreeState& state, double bpm, const juce::File& folder,
                                     const juce::String& presetName);
} // namespace zavo

// The step sequencer's "MIDI" button: dragged 6 pixels or more it writes a new pattern file and
// drags it out of the window as a file; a plain click writes one and shows it in the file
// manager. The owner sets the text, tooltip and makeFile.
class MidiDragButton : public juce::TextButton
{
public:
    MidiDragButton();
    ~MidiDragButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void clicked() override;

    // Writes the file and returns it (an empty File on failure).
    std::function<juce::File()> makeFile;

    // Where a drag hands its file and where a click shows it; the defaults start the desktop's
    // external file drag and open the file's folder through zplat::openInShell. Tests record.
    std::function<void (const juce::File&)> startDrag, reveal;

    bool dragged = false;

    static constexpr int dragThreshold = 6;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragButton)
};
