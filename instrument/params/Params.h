#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

namespace zavo
{
    // The instrument's parameter set: 370 parameters, created in index order.
    constexpr int numParams = 370;

    // Builds new parameter objects for every parameter, in index order, for one processor's tree.
    juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // "m" + slot + "_" + suffix, for example modId (0, "src") == "m0_src". The slot is not checked.
    juce::String modId (int slot, const char* suffix);

    // "s" + step + "_" + suffix, for example stepId (15, "slide") == "s15_slide". The step is not checked.
    juce::String stepId (int step, const char* suffix);

    // True for everything a synth preset sets: false for the drum machine, lo-fi stage, master
    // lock, mixer, sends, second output, rack effects, recording chain and the quality switch.
    bool isSynthParam (const juce::String& id);

    // True for the master section that the live lock protects (low cut, EQs, dynamics, width,
    // limiter and loudness target); not for the master level itself.
    bool isMasterParam (const juce::String& id);

    // Names of the eight drum voices ("Kick" ... "Cowbell"); empty text outside 0-7.
    const char* drumName (int voice);

    // Short names of the eight drum voices ("BD" ... "CB"); empty text outside 0-7.
    const char* drumShort (int voice);

    // The MIDI note that sounds a drum voice on channel 10 (36, 38, 39, 42, 46, 45, 50, 56);
    // voices outside 0-7 are clamped into that range.
    int noteForDrum (int voice);

    // Step length in beats of each item of the step-rate list ("1/8", "1/16", "1/32", "1/8T", "1/16T").
    // Clamp a raw choice index into 0-4 before looking it up.
    const std::array<double, 5>& seqRateTable();

    // Length in beats of each item of the division list ("1/32" ... "4/1").
    // Clamp a raw choice index into 0-13 before looking it up.
    const std::array<float, 14>& divisionTable();

    // Target loudness in LUFS of a `lufs_target` index; "Custom" (9) and any other index give custom.
    float lufsTargetValue (int index, float custom);

    // Suffixes of the mixer-channel parameters ("mx1_" / "mx2_" + suffix), in index order.
    inline constexpr std::array<const char*, 15> chIds { "level", "pan",   "mute", "solo", "sendA",
                                                         "sendB", "gain",  "hpf",  "hi",   "mfreq",
                                                         "mid",   "lo",    "filt", "xf",   "out" };

    // Value text of a `seq_root` value: the MIDI note name with octave, middle C being C3.
    juce::String rootNoteText (int note);

    // Value text of a step note (0-24 semitones above the root): pitch name plus ' per octave.
    juce::String stepNoteText (int semitones);

    // Frequency text of a graphic-EQ band (0-19): "25" ... "750", "1.1k" ... "16.0k".
    juce::String geqBandText (int band);

    // Centre frequency of a graphic-EQ band (0-19), 25 Hz to 16000 Hz.
    float geqBandFrequency (int band);
}
