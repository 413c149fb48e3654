#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "platform/Files.h"
#include "project/ProjectXml.h"

#include <cmath>
#include <cstdio>

namespace zdaw
{
    //==============================================================================
    // Undo: whole-project texts. Edits only schedule a snapshot; the timer takes it 600 ms
    // after the last edit, and only a text that differs from the last one is a step.

    void MainComponent::scheduleSnapshot()
    {
        snapshotDue = now() + snapshotDelayMs;
    }

    juce::String MainComponent::projectText() const
    {
        const auto xml = engine.toXml();
        return xml != nullptr ? ProjectXml::toText (*xml) : juce::String();
    }

    void MainComponent::takeSnapshot (bool force)
    {
        snapshotDue = 0.0;
        settleSnapshot();
        const auto text = projectText();
        if (text.isEmpty())
            return;
        if (! force && text == lastSnapshot)
            return;
        storeStep (text);
    }

    void MainComponent::storeStep (const juce::String& text)
    {
        if (lastSnapshot.isNotEmpty())
        {
            undoStack.push_back (lastSnapshot);
            if ((int) undoStack.size() > maxUndoSteps)
                undoStack.erase (undoStack.begin());
            redoStack.clear();
        }
        lastSnapshot = text;
    }

    // The timer's snapshot: only the capture holds the message thread (a few milliseconds for a
    // project whose text takes a hundred); the text and its comparison run on snapshotJob.
    void MainComponent::startSnapshot()
    {
        snapshotDue = 0.0;
        settleSnapshot();
        auto captured = engine.captureXml();
        auto pending = std::make_shared<PendingSnapshot>();
        const auto last = lastSnapshot;
        const bool started = snapshotJob.start ([captured = std::move (captured), pending, last]() mutable {
            try
            {
                if (const auto xml = DawEngine::toXml (std::move (captured)))
                    pending->text = ProjectXml::toText (*xml);
                pending->same = pending->text == last;
            }
            catch (...)
            {
                pending->text = {};   // no text: no step, as when the engine gives none
            }
            pending->done.store (true);
        });
        if (started)
            pendingSnapshot = std::move (pending);
        else
            takeSnapshot (false);   // no thread to be had: taken here as before
    }

    bool MainComponent::storePendingSnapshot()
    {
        if (pendingSnapshot == nullptr)
            return true;
        if (! pendingSnapshot->done.load())
            return false;
        const auto pending = std::move (pendingSnapshot);
        pendingSnapshot = nullptr;
        if (pending->text.isNotEmpty() && ! pending->same)
            storeStep (pending->text);
        return true;
    }

    void MainComponent::settleSnapshot()
    {
        if (pendingSnapshot == nullptr)
            return;
        snapshotJob.wait();
        storePendingSnapshot();
    }

    void MainComponent::resetHistory()
    {
        settleSnapshot();
        undoStack.clear();
        redoStack.clear();
        lastSnapshot.clear();
        takeSnapshot (false);
    }

    void MainComponent::undo()
    {
        settleSnapshot();
        if (snapshotDue > 0.0)
            takeSnapshot (false);
        if (undoStack.empty())
        {
            status (TR ("Niets meer om ongedaan te maken"));
            return;
        }
        // A text that cannot be read leaves both stacks as they were.
        const auto shown = lastSnapshot;
        if (! restoreSnapshot (undoStack.back()))
        {
            status (TR ("Ongedaan maken mislukt: de vorige stap is onleesbaar"));
            return;
        }
        undoStack.pop_back();
        redoStack.push_back (shown);
        status (TR ("Ongedaan gemaakt (") + juce::String ((int) undoStack.size()) + " stappen terug mogelijk)");
    }

    void MainComponent::redo()
    {
        settleSnapshot();
        if (snapshotDue > 0.0)
            takeSnapshot (false);
        if (redoStack.empty())
        {
            status (TR ("Niets om opnieuw te doen"));
            return;
        }
        const auto shown = lastSnapshot;
        if (! restoreSnapshot (redoStack.back()))
        {
            status (TR ("Opnieuw doen mislukt: de volgende stap is onleesbaar"));
            return;
        }
        redoStack.pop_back();
        undoStack.push_back (shown);
        status (TR ("Opnieuw gedaan"));
    }

    bool MainComponent::restoreSnapshot (const juce::String& text)
    {
        settleSnapshot();
        arrange.selection.clear();
        const auto xml = ProjectXml::parse (text);
        if (xml == nullptr)
            return false;

        const bool wasPlaying = engine.playing.load();
        const double position = engine.position.load();
        const int selected = engine.liveTrack.load();
        closeEditorWindows();

        const auto file = engine.projectFile;
        if (! engine.fromXml (*xml))
            return false;
        engine.projectFile = file;

        engine.position.store (position);
        engine.playing.store (wasPlaying);
        lastSnapshot = text;

        const int n = (int) engine.tracks.size();
        engine.liveTrack.store (n == 0 || selected < 0 ? 0 : juce::jmin (selected, n - 1));
        arrange.selectedClip = -1;
        editorsRefreshed();
        arrange.updateScroll();
        repaint();
        return true;
    }

    //==============================================================================
    // The autosave file of the project: one per project name, in the backup folder.
    juce::File MainComponent::autosaveFile() const
    {
        return Settings::backupFolder().getChildFile (juce::File::createLegalFileName (engine.projectName)
                                                      + " autosave.zavodaw");
    }

    void MainComponent::autosave()
    {
        const double t = now();
        const int minutes = settings.autosave;
        if (minutes <= 0 || t - autosaveAt <= minutes * 60000.0)
            return;
        // An export holds the engine: the autosave follows on the first tick after it.
        if (engine.offline.load())
            return;
        // The last autosave still writing: this one follows on a later tick.
        if (autosaveJob.running())
            return;
        autosaveAt = t;
        // The project is captured here; its text is made and written on autosaveJob, so that a
        // large project's text does not hold the message thread.
        auto captured = engine.captureXml();
        const auto file = autosaveFile();
        const auto write = [file] (std::shared_ptr<DawEngine::XmlCapture> project) {
            const auto xml = DawEngine::toXml (std::move (project));
            const auto text = xml != nullptr ? ProjectXml::toText (*xml) : juce::String();
            if (text.isEmpty())
                return;
            // Written beside the target and moved over it: a crash mid-write keeps the last backup.
            zplat::replaceFileAtomically (file, text);
        };
        if (! autosaveJob.start ([write, captured]() mutable { write (std::move (captured)); }))
            write (std::move (captured));   // no thread to be had: written here as before
    }

    void MainComponent::reportIdleSilence()
    {
        const int silenced = engine.idleLoudestTrack.exchange (-1);
        if (silenced < 0 || silenced >= (int) engine.tracks.size())
            return;
        const float peak = engine.idleLoudestLevel.load();
        const double level = peak > 0.0f ? juce::jmax (-100.0, 20.0 * std::log10 ((double) peak)) : -100.0;
        char number[32];
        std::snprintf (number, sizeof (number), "%g", level);
        const auto text = engine.tracks[(size_t) silenced]->name + " gaf geluid terwijl er niets speelde ("
                          + juce::String (number) + " dB): stilgezet";
        DawEngine::log ("stil: " + text);
        status (text);
    }

    namespace
    {
        void mirror (PadButton& button, bool on)
        {
            if (button.lit == on)
                return;
            button.lit = on;
            button.repaint();
        }
    }

    void MainComponent::timerCallback()
    {
        if (++ticks % 15 == 0)
            checkFxWindows();

        reportIdleSilence();

        const float peak = juce::jmax (engine.masterPeakL.load(), engine.masterPeakR.load());
        if (peak > 0.94f && engine.playing.load())
            ++clipTicks;

        if (resolume != nullptr)
            mirror (resolumeButton, resolume->getConfig().enabled);
        mirror (recordButton, engine.recording.load());

        engine.drainRecording();

        // While an export runs the snapshot waits; so does it while the last one's text is made.
        storePendingSnapshot();
        const bool playing = engine.playing.load();
        const bool transportTurned = playing != playedAtLastTick;
        playedAtLastTick = playing;
        if (snapshotDue > 0.0 && now() > snapshotDue && ! engine.offline.load() && pendingSnapshot == nullptr
            && ! transportTurned)
            startSnapshot();

        // The bottom editor follows the selected track and clip (not while the dock is closed,
        // where no editor shows whatever the mode).
        if (! dockArea.isEmpty())
        {
            if (piano.isVisible() != pianoMode())
            {
                piano.refresh();
                resized();
            }
            if (kickW.isVisible() != (kickMode() && ! pianoMode()))
            {
                kick.refresh();
                resized();
            }
            if (videoW.isVisible() != videoMode() && (view == 0 || view == 1 || view == 3))
                resized();
        }

        if (engine.recording.load() && engine.playing.load())
        {
            arrange.repaint();
            if (piano.isVisible())
                piano.repaint();
        }

        if (engine.deviceManager.getCurrentAudioDevice() != nullptr)
            noAudioTicks = 0;
        else if (++noAudioTicks % 90 == 1)
            status (TR ("GEEN GELUID: geen audio-uitgang open. Tandwiel > AUDIO & MIDI"));

        mirror (playButton, engine.playing.load());
        mirror (loopButton, engine.loop.load());
        mirror (loopTextButton, engine.loop.load());
        mirror (clickButton, engine.metronome.load());

        refreshHeader();
        if (view == 0)
            arrange.refresh();
        if (view == 1)
            mixerBig.refresh();
        if (mixerSmallW.isVisible())
            mixerSmall.refresh();
        if (patternW.isVisible())
            pattern.tick();

        if (++slowTicks % 15 == 0)
        {
            repaint (pageRowArea);
            if (mixerSmallW.isVisible())
                resized();
        }

        autosave();
    }
}
