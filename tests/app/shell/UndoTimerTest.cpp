#include "ShellFixture.h"

#include "project/ProjectXml.h"

using ztest::ShellTest;

namespace
{
    // An edit as the window makes one: the model changes, then a snapshot is scheduled.
    void edit (zdaw::MainComponent& m, const juce::String& name)
    {
        m.engine.tracks[0]->name = name;
        m.scheduleSnapshot();
    }
}

class UndoTest : public ShellTest
{
protected:
    // One timer tick after the clock moved on by ms, and the work it started off the message
    // thread (a snapshot's text, an autosave) waited for, as the ticks that follow would find it.
    void tickAfter (zdaw::MainComponent& m, double ms)
    {
        clockMs += ms;
        m.timerCallback();
        m.settleSnapshot();
        m.autosaveJob.wait();
    }
};

TEST_F (UndoTest, TheTimersSnapshotIsMadeOffTheTickWithTheStepsOfOneTakenAtOnce)
{
    auto& m = start();
    const auto first = m.lastSnapshot;

    // The tick captures the project and leaves its text to a worker; an edit right after it is
    // not part of that step but of the next.
    edit (m, "EEN");
    const auto one = m.projectText();
    clockMs += 601.0;
    m.timerCallback();
    EXPECT_NE (m.pendingSnapshot, nullptr);
    EXPECT_EQ (m.snapshotDue, 0.0);
    edit (m, "TWEE");
    const auto two = m.projectText();

    // Undo waits for it, takes the scheduled one, and steps back to the state of the first.
    m.undo();
    EXPECT_EQ (m.pendingSnapshot, nullptr);
    EXPECT_EQ (m.undoStack, std::vector<juce::String> { first });
    EXPECT_EQ (m.redoStack, std::vector<juce::String> { two });
    EXPECT_EQ (m.lastSnapshot, one);
    EXPECT_EQ (m.projectText(), one);

    // A stored step is found by a later tick; one of an unchanged project adds nothing.
    m.redo();
    m.scheduleSnapshot();
    clockMs += 601.0;
    m.timerCallback();
    m.snapshotJob.wait();
    m.timerCallback();
    EXPECT_EQ (m.pendingSnapshot, nullptr);
    EXPECT_EQ (m.undoStack, (std::vector<juce::String> { first, one }));
    EXPECT_EQ (m.lastSnapshot, two);
    edit (m, "DRIE");
    clockMs += 601.0;
    m.timerCallback();
    m.snapshotJob.wait();
    m.timerCallback();
    EXPECT_EQ (m.undoStack, (std::vector<juce::String> { first, one, two }));
    EXPECT_EQ (m.lastSnapshot, m.projectText());
    EXPECT_TRUE (m.redoStack.empty());
}

TEST_F (UndoTest, TheAutosaveWritesTheProjectAsItWasOnItsTick)
{
    writeSettings ("autosave=\"1\"");
    auto& m = start();
    const auto file = m.autosaveFile();
    m.engine.tracks[0]->name = "OP DE TIK";
    const auto onTheTick = m.projectText();
    clockMs += 60001.0;
    m.timerCallback();
    m.engine.tracks[0]->name = "ERNA";   // while the worker writes
    m.autosaveJob.wait();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(), onTheTick);
}

TEST_F (UndoTest, TheTimerTakesTheSnapshot600MsAfterTheLastEditOfABurst)
{
    auto& m = start();
    const auto first = m.lastSnapshot;
    ASSERT_EQ (first, m.projectText());

    edit (m, "EEN");
    tickAfter (m, 400.0);
    edit (m, "TWEE");   // within 600 ms: the due time moves, one step for both
    tickAfter (m, 500.0);
    EXPECT_TRUE (m.undoStack.empty());
    EXPECT_GT (m.snapshotDue, 0.0);
    tickAfter (m, 101.0);
    ASSERT_EQ (m.undoStack.size(), 1u);
    EXPECT_EQ (m.undoStack.back(), first);
    EXPECT_EQ (m.snapshotDue, 0.0);
    EXPECT_TRUE (m.lastSnapshot.contains ("TWEE"));

    // A scheduled snapshot of an unchanged project adds nothing and keeps the redo stack.
    m.undo();
    ASSERT_EQ (m.redoStack.size(), 1u);
    m.scheduleSnapshot();
    tickAfter (m, 700.0);
    EXPECT_TRUE (m.undoStack.empty());
    EXPECT_EQ (m.redoStack.size(), 1u);
}

// The tick the transport stops (or starts) on composes the arrangement again: a snapshot due
// then is captured on the next tick, with the project as it is then.
TEST_F (UndoTest, ASnapshotDueAsTheTransportTurnsWaitsATick)
{
    auto& m = start();
    for (const bool play : {true, false})
    {
        edit (m, play ? "VOOR HET SPELEN" : "VOOR HET STOPPEN");
        clockMs += 601.0;
        m.engine.playing.store (play);
        m.timerCallback();
        EXPECT_EQ (m.pendingSnapshot, nullptr) << play;
        EXPECT_GT (m.snapshotDue, 0.0) << play;
        tickAfter (m, 33.0);
        EXPECT_EQ (m.snapshotDue, 0.0) << play;
        EXPECT_TRUE (m.lastSnapshot.contains (play ? "VOOR HET SPELEN" : "VOOR HET STOPPEN")) << play;
    }
}

TEST_F (UndoTest, FortyFiveEditsKeepTheLastFortySteps)
{
    auto& m = start();
    for (int i = 0; i < 45; ++i)
    {
        edit (m, "STAP " + juce::String (i));
        tickAfter (m, 601.0);
    }
    ASSERT_EQ ((int) m.undoStack.size(), zdaw::MainComponent::maxUndoSteps);
    EXPECT_TRUE (m.undoStack.front().contains ("STAP 4\""));   // the start and steps 0-3 are gone
    EXPECT_TRUE (m.undoStack.back().contains ("STAP 43\""));

    for (int i = 0; i < 40; ++i)
        m.undo();
    EXPECT_TRUE (m.engine.tracks[0]->name == "STAP 4");
    m.undo();
    EXPECT_EQ (m.statusText, "Niets meer om ongedaan te maken");
    EXPECT_EQ (m.engine.tracks[0]->name, "STAP 4");
}

TEST_F (UndoTest, UndoRightAfterAnEditUndoesThatEditAndRedoBringsItBackExactly)
{
    auto& m = start();
    const auto before = m.projectText();
    edit (m, "NIEUW");
    const auto after = m.projectText();
    clockMs += 100.0;   // the snapshot is not due yet: undo takes it first
    m.undo();
    EXPECT_EQ (m.projectText(), before);
    EXPECT_EQ (m.statusText, "Ongedaan gemaakt (0 stappen terug mogelijk)");
    EXPECT_EQ (m.snapshotDue, 0.0);

    m.redo();
    EXPECT_EQ (m.projectText(), after);
    EXPECT_EQ (m.lastSnapshot, after);
    EXPECT_EQ (m.statusText, "Opnieuw gedaan");
    m.redo();
    EXPECT_EQ (m.statusText, "Niets om opnieuw te doen");

    // Undo, then an edit, then redo: the edit empties the redo stack, so it is never lost.
    m.undo();
    edit (m, "ANDERS");
    m.redo();
    EXPECT_EQ (m.statusText, "Niets om opnieuw te doen");
    EXPECT_EQ (m.engine.tracks[0]->name, "ANDERS");
    m.undo();
    EXPECT_EQ (m.projectText(), before);
}

TEST_F (UndoTest, UndoKeepsTransportSelectionAndProjectFile)
{
    auto& m = start();
    const auto file = home().getChildFile ("Lied.zavodaw");
    ASSERT_TRUE (m.engine.save (file));
    m.resetHistory();
    m.engine.tracks.back()->name = "WEG";
    m.engine.removeTrack (1);
    m.takeSnapshot (false);

    m.engine.playing.store (true);
    m.engine.position.store (37.5);
    m.engine.liveTrack.store (1);
    m.arrange.selectedClip = 0;
    m.arrange.selection = { { 0, 0 }, { 1, 0 } };
    m.undo();
    EXPECT_EQ (m.engine.tracks.size(), 3u);
    EXPECT_TRUE (m.engine.playing.load());
    EXPECT_DOUBLE_EQ (m.engine.position.load(), 37.5);
    EXPECT_EQ (m.engine.liveTrack.load(), 1);
    EXPECT_EQ (m.engine.projectFile, file);
    EXPECT_EQ (m.arrange.selectedClip, -1);
    EXPECT_TRUE (m.arrange.selection.empty());

    // A selected track beyond the restored list is clamped to its last track.
    m.engine.liveTrack.store (2);
    m.redo();
    EXPECT_EQ (m.engine.tracks.size(), 2u);
    EXPECT_EQ (m.engine.liveTrack.load(), 1);
}

TEST_F (UndoTest, AnUnreadableStepLeavesBothStacksAndTheProjectAsTheyWere)
{
    auto& m = start();
    edit (m, "EEN");
    m.takeSnapshot (false);
    edit (m, "TWEE");
    m.takeSnapshot (false);
    ASSERT_EQ (m.undoStack.size(), 2u);
    m.undoStack.back() = "<ZavoStudioProject><Track";   // broken
    m.arrange.selection = { { 0, 0 } };
    const auto undoBefore = m.undoStack;
    const auto shown = m.projectText();

    m.undo();
    EXPECT_EQ (m.undoStack, undoBefore);
    EXPECT_TRUE (m.redoStack.empty());
    EXPECT_EQ (m.projectText(), shown);
    EXPECT_EQ (m.lastSnapshot, shown);
    EXPECT_TRUE (m.arrange.selection.empty());

    m.redoStack.push_back ("geen xml");
    m.redo();
    EXPECT_EQ (m.redoStack.size(), 1u);
    EXPECT_EQ (m.undoStack, undoBefore);
    EXPECT_EQ (m.projectText(), shown);
}

TEST_F (UndoTest, TheSnapshotWaitsWhileAnExportHoldsTheEngine)
{
    auto& m = start();
    edit (m, "EXPORT");
    m.engine.offline.store (true);
    tickAfter (m, 5000.0);
    EXPECT_TRUE (m.undoStack.empty());
    m.engine.offline.store (false);
    tickAfter (m, 33.0);
    EXPECT_EQ (m.undoStack.size(), 1u);
}

TEST_F (UndoTest, TheAutosaveIsWrittenAtTheIntervalUnderTheProjectsName)
{
    writeSettings ("autosave=\"3\"");
    auto& m = start();
    m.engine.projectName = "Acid: Nacht";
    const auto file = m.autosaveFile();
    EXPECT_EQ (file, zdaw::Settings::backupFolder().getChildFile (juce::File::createLegalFileName ("Acid: Nacht")
                                                                   + " autosave.zavodaw"));
    tickAfter (m, 3 * 60000.0);   // not beyond the interval yet
    EXPECT_FALSE (file.exists());

    // An export delays it to the first tick after the export.
    m.engine.offline.store (true);
    tickAfter (m, 1.0);
    EXPECT_FALSE (file.exists());
    m.engine.offline.store (false);
    tickAfter (m, 1.0);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(), m.projectText());
    zdaw::DawEngine check;
    EXPECT_TRUE (check.load (file));
    EXPECT_EQ (check.projectName, "Acid: Nacht");

    // The next one follows a whole interval later, and replaces the file without leaving a
    // half-written one beside it.
    m.engine.tracks[0]->name = "LATER";
    tickAfter (m, 2 * 60000.0);
    EXPECT_FALSE (file.loadFileAsString().contains ("LATER"));
    tickAfter (m, 60001.0);
    EXPECT_TRUE (file.loadFileAsString().contains ("LATER"));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Off at 0 minutes.
    m.settings.autosave = 0;
    m.engine.tracks[0]->name = "UIT";
    tickAfter (m, 10 * 60000.0);
    EXPECT_FALSE (file.loadFileAsString().contains ("UIT"));
}

TEST_F (UndoTest, WithoutAudioOutputTheWarningShowsOnTheFirstTickThenEvery90)
{
    auto& m = start();
    m.engine.deviceManager.closeAudioDevice();
    const juce::String warning = "GEEN GELUID: geen audio-uitgang open. Tandwiel > AUDIO & MIDI";
    std::vector<int> ticksShown;
    for (int t = 1; t <= 200; ++t)
    {
        m.statusText.clear();
        m.timerCallback();
        if (m.statusText == warning)
            ticksShown.push_back (t);
    }
    EXPECT_EQ (ticksShown, (std::vector<int> { 1, 91, 181 }));
}

TEST_F (UndoTest, AnIdleSilencedTrackIsReportedOnceWithItsLevel)
{
    auto& m = start();
    m.timerCallback();   // past the first tick, which may warn of a missing audio output
    struct Case
    {
        float peak;
        const char* level;
    };
    for (const auto& c : { Case { 0.25f, "-12.0412" }, Case { 0.0f, "-100" }, Case { 1e-7f, "-100" }, Case { 1.0f, "0" } })
    {
        m.statusText.clear();
        m.engine.idleLoudestLevel.store (c.peak);
        m.engine.idleLoudestTrack.store (1);
        m.timerCallback();
        EXPECT_EQ (m.statusText, m.engine.tracks[1]->name + " gaf geluid terwijl er niets speelde (" + c.level
                                     + " dB): stilgezet");
        EXPECT_EQ (m.engine.idleLoudestTrack.load(), -1);
    }
    // Reported once; an index beyond the tracks is dropped.
    m.statusText.clear();
    m.timerCallback();
    m.engine.idleLoudestTrack.store (9);
    m.timerCallback();
    EXPECT_TRUE (m.statusText.isEmpty() || m.statusText.startsWith ("GEEN GELUID"));
    EXPECT_TRUE (zdaw::DawEngine::logFile().loadFileAsString().contains ("stil: " + m.engine.tracks[1]->name));
}

TEST_F (UndoTest, ClipTicksCountOnlyLoudTicksWhilePlaying)
{
    auto& m = start();
    m.engine.masterPeakR.store (0.95f);
    m.timerCallback();
    EXPECT_EQ (m.clipTicks, 0);
    m.engine.playing.store (true);
    m.timerCallback();
    m.engine.masterPeakR.store (0.94f);
    m.timerCallback();
    EXPECT_EQ (m.clipTicks, 1);
    m.engine.playing.store (false);
}

TEST_F (UndoTest, TheTickMirrorsTheTransportIntoTheLitButtons)
{
    auto& m = start();
    for (const bool on : { true, false })
    {
        m.engine.playing.store (on);
        m.engine.loop.store (on);
        m.engine.recording.store (on);
        m.engine.metronome.store (on);
        m.timerCallback();
        EXPECT_EQ (m.playButton.lit, on);
        EXPECT_EQ (m.loopButton.lit, on);
        EXPECT_EQ (m.loopTextButton.lit, on);
        EXPECT_EQ (m.recordButton.lit, on);
        EXPECT_EQ (m.clickButton.lit, on);
    }
}
