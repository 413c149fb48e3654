/*
 * Fills a Music folder under the temporary HOME with small real and deliberately bad media, and
 * lets a test see which sound the engine's preview holds. The two writers create the parent folder
 * themselves, so files can be written in any order. They check with ASSERT, which returns from the
 * helper but not from the test that called it: a test goes on after a failed write, with the
 * failure recorded.
 */
#pragma once

#include "ShellFixture.h"
#include "tests/support/SmallAudio.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ztest
{
    // The browser's fixture folder under the temporary HOME: a few sounds, MIDI files with and
    // without notes, a damaged sound and a sub-folder.
    class BrowserTest : public ShellTest
    {
    protected:
        juce::File music() const { return home().getChildFile ("Music"); }

        static void writeWav (const juce::File& file, int frames)
        {
            file.getParentDirectory().createDirectory();
            const auto bytes = smallAudioFile ("wav", frames);
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        static void writeMidi (const juce::File& file, int notes)
        {
            // Times are in ticks, 480 to a quarter note: note i starts on beat i and lasts half a
            // beat. Four notes give pitches 60 to 63, the last one ending at 3 * 480 + 240 = 1680.
            // With 0 notes the track still holds its tempo event, so the file is valid but has
            // nothing to play.
            juce::MidiMessageSequence seq;
            seq.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
            for (int i = 0; i < notes; ++i)
            {
                seq.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 480.0);
                seq.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 480.0 + 240.0);
            }
            seq.updateMatchedPairs();
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (480);
            midi.addTrack (seq);
            file.getParentDirectory().createDirectory();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            // A FileOutputStream on an existing file starts at its end; without going back and
            // truncating, the new MIDI data would be appended to the old.
            out.setPosition (0);
            out.truncate();
            ASSERT_TRUE (midi.writeTo (out));
        }

        void writeFixture()
        {
            writeWav (music().getChildFile ("kick.wav"), 44100);
            writeWav (music().getChildFile ("loop.wav"), 88200);
            writeMidi (music().getChildFile ("riff.mid"), 4);
            writeMidi (music().getChildFile ("empty.mid"), 0);
            ASSERT_TRUE (music().getChildFile ("broken.wav").replaceWithText ("RIFF this is no sound"));
            ASSERT_TRUE (music().getChildFile ("clip.mp4").replaceWithText ("not really a video"));
            ASSERT_TRUE (music().getChildFile ("notes.txt").replaceWithText ("left out by the filter"));
            writeWav (music().getChildFile ("Drums/snare.wav"), 22050);
        }

        // The path the preview plays, or empty.
        static juce::String previewPath (zdaw::DawEngine& e)
        {
            // The null check and the copy of the path happen under one lock, so the preview cannot
            // be exchanged between them by code that takes the same lock.
            const juce::SpinLock::ScopedLockType sl (e.previewLock);
            return e.preview != nullptr ? e.preview->path : juce::String();
        }
    };
}
