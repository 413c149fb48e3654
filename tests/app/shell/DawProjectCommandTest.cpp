#include "ShellFixture.h"
#include "tests/support/SmallAudio.h"

#include "app/core/Settings.h"

#include <juce_audio_formats/juce_audio_formats.h>

using ztest::ShellTest;

namespace
{
    using ztest::sineWav;
}

// The command: a message for an empty project, nothing while an export runs; otherwise the
// start text, then on the message thread "Klaar: " with the archive's name, the Export folder
// shown, and the archive there. A second start while the first job runs does nothing.
TEST_F (ShellTest, DawProjectCommandReportsInTheStatusLine)
{
    auto& m = start();
    m.stopTimer();   // without an audio output the tick's warning would cover the outcome
    m.engine.clear();
    m.engine.projectName = "Lied";
    m.exportDawProject();
    EXPECT_EQ (m.statusText, "Er staan nog geen clips in het project");

    auto* track = m.engine.addTrack (zdaw::Track::audioKind, "Bas", 2);
    zdaw::Clip clip;
    clip.start = 0;
    clip.len = 1;
    clip.file = sineWav (home().getChildFile ("bas.wav")).getFullPathName();
    track->clips.push_back (clip);
    m.engine.syncTrack (0);

    m.engine.offline = true;
    m.status ("voor");
    m.exportDawProject();
    EXPECT_EQ (m.statusText, "voor");
    m.engine.offline = false;

    m.exportDawProject();
    EXPECT_EQ (m.statusText, "DAWproject maken: stems renderen...");
    m.status ("tussendoor");
    m.exportDawProject();   // the first job still runs (or its result is not yet back)
    EXPECT_EQ (m.statusText, "tussendoor");

    ASSERT_TRUE (ztest::pumpUntil ([&m] { return m.statusText.startsWith ("Klaar: "); }, 60000));
    EXPECT_EQ (m.statusText,
               "Klaar: Lied x01.dawproject - open hem in Bitwig, Studio One of Cubase (stems + MIDI + secties)");
    const auto archive = zdaw::Settings::exportFolder().getChildFile ("Lied x01.dawproject");
    EXPECT_TRUE (archive.existsAsFile());
    EXPECT_TRUE (opened.contains (zdaw::Settings::exportFolder().getFullPathName()));
    juce::ZipFile zip (archive);
    EXPECT_EQ (zip.getNumEntries(), 3);
    EXPECT_GE (zip.getIndexOfFileName ("audio/01 Bas.wav"), 0);
}

// A main component closed while the job runs waits for it before its engine goes; the archive
// is written all the same and the outcome is dropped.
TEST_F (ShellTest, ClosingWaitsForARunningDawProjectJob)
{
    auto& m = start();
    m.engine.clear();
    m.engine.projectName = "Lied";
    auto* track = m.engine.addTrack (zdaw::Track::audioKind, "Bas", 2);
    zdaw::Clip clip;
    clip.start = 0;
    clip.len = 2;
    clip.file = sineWav (home().getChildFile ("bas.wav")).getFullPathName();
    track->clips.push_back (clip);
    m.engine.syncTrack (0);

    m.exportDawProject();
    mc.reset();
    EXPECT_TRUE (zdaw::Settings::exportFolder().getChildFile ("Lied x01.dawproject").existsAsFile());
    ztest::pumpUntil ([] { return false; }, 200);   // the dropped outcome runs and does nothing
    EXPECT_TRUE (opened.isEmpty());
}
