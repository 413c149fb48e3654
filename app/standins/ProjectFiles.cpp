/*
 * Picks an unused export name and writes one clip's notes as a single-track MIDI file.
 */
#include "app/standins/ProjectFiles.h"

#include "app/core/Settings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zdaw::standin
{
    // "Beat" gives "Beat x01.wav", and the hundredth try "Beat x100.wav", as the padding only
    // fills up to two digits. Nothing is reserved: a second call before the file exists returns
    // the same name.
    juce::File nextFreeExportFile (const juce::String& name)
    {
        const auto folder = Settings::exportFolder();
        const auto legal = juce::File::createLegalFileName (name);
        for (int n = 1; n <= 9999; ++n)
        {
            auto f = folder.getChildFile (legal + " x" + juce::String (n).paddedLeft ('0', 2) + ".wav");
            if (! f.exists())
                return f;
        }
        return folder.getNonexistentChildFile (legal, ".wav", false);
    }

    bool exportMidi (const Clip& clip, double bpm, bool drums, const juce::File& file)
    {
        constexpr int ppq = 960;
        juce::MidiMessageSequence seq;
        // Microseconds per quarter note: 120 bpm gives 500000. The floor of 20 bpm also avoids a
        // division by zero.
        seq.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::round (60000000.0 / juce::jmax (20.0, bpm))), 0.0);
        const int channel = drums ? 10 : 1;
        for (const auto& n : clip.notes)
        {
            // A start of 1.5 and a length of 0.25 become ticks 1440 and 1680.
            const auto on = std::round (n.start * ppq);
            const auto off = std::round ((n.start + juce::jmax (0.01, n.len)) * ppq);
            // Velocity stays at 1 or more because a note-on with velocity 0 means note-off in
            // MIDI.
            seq.addEvent (juce::MidiMessage::noteOn (channel, juce::jlimit (0, 127, n.pitch),
                                                     (juce::uint8) juce::jlimit (1, 127, n.vel)), on);
            seq.addEvent (juce::MidiMessage::noteOff (channel, juce::jlimit (0, 127, n.pitch)), off);
        }
        seq.updateMatchedPairs();
        juce::MidiFile mf;
        mf.setTicksPerQuarterNote (ppq);
        mf.addTrack (seq);

        file.getParentDirectory().createDirectory();
        juce::TemporaryFile temp (file);
        {
            // This block closes the stream before the temporary file replaces the target.
            juce::FileOutputStream out (temp.getFile());
            if (! out.openedOk() || ! mf.writeTo (out))
                return false;
        }
        return temp.overwriteTargetFileWithTemporary();
    }
}
