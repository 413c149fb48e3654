// The export commands: each checks on the message thread that it may start, brings the play
// lists up to date, copies what its job reads (names, song end, tracks, sections, mastering
// settings), shows its start text and hands the render to the one background job. The outcome
// comes back on the message thread, in the status line or a message box, and the new file's
// folder is shown.

#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "project/DJExport.h"
#include "project/Export.h"
#include "project/MasterExport.h"

#include <memory>

namespace zdaw
{
    namespace
    {
        // Fixed to one decimal, so -9.04 reads as -9.0 and the figures in the status texts line
        // up.
        juce::String oneDecimal (double v) { return juce::String (v, 1); }
    }

    // True when any one of four things is running: a background job, the mastering page's own
    // work, an offline render in the engine, or the YouTube render. It covers more than
    // projectReplaceRefused, which lets a merely busy mastering page pass.
    bool MainComponent::exportBusy() const
    {
        return jobs.busy() || master.busy || engine.offline.load() || youTubeRendering.load();
    }

    bool MainComponent::projectReplaceRefused()
    {
        // The mastering page's analysis holds the engine only while it renders (offline).
        if (! jobs.busy() && ! engine.offline.load())
            return false;
        // The message is written here, so a caller only has to stop on true and must not add a
        // text of its own.
        status (TR ("Even geduld: eerst moet de export klaar zijn"));
        return true;
    }

    // The test has a side effect: an empty song also writes the status line. The commands
    // therefore put it last in their conditions, after exportBusy, so that a refused second export
    // does not wipe the running export's text.
    bool MainComponent::songIsEmpty()
    {
        if (engine.lastBar() >= 1)
            return false;
        status (TR ("Er staan nog geen clips in het project"));
        return true;
    }

    void MainComponent::showInShell (const juce::File& fileOrFolder)
    {
        // No handler set, or an empty File, means nothing is opened. A folder is opened as it is,
        // and a file is replaced by the folder that holds it.
        if (! shellOpen || fileOrFolder == juce::File())
            return;
        shellOpen ((fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory()).getFullPathName());
    }

    // Runs work on the job's thread and done afterwards on the message thread, with the component
    // handed in as a parameter. That is why the done steps of the commands capture only their
    // shared results and never this.
    bool MainComponent::startJob (std::function<void()> work, std::function<void (MainComponent&)> done)
    {
        // The pointer turns null when the component is deleted, so a job that ends after the
        // window has closed drops its done step instead of calling into a dead object.
        juce::Component::SafePointer<MainComponent> safe (this);
        const bool started = jobs.start (std::move (work), [safe, done = std::move (done)] {
            if (safe != nullptr && done)
                done (*safe);
        });
        // The commands test the flag first: a refusal here means no thread could be made.
        if (! started)
            status ("Export mislukt");
        // The export commands ignore this result, since the refusal already stands in the status
        // line and done is then not called.
        return started;
    }

    // Writes the whole song by one of two routes: through the live mastering chain when that is
    // what the user hears, else as a plain WAV. Both fill the same Outcome.
    void MainComponent::exportProject()
    {
        if (exportBusy() || songIsEmpty())
            return;

        // Done before the song end is read and before the job starts, because the render works
        // from what this call prepares.
        engine.prepareOfflineRender();
        // At least one bar, so the range from 0 to songEnd can never be empty.
        const int songEnd = juce::jmax (1, (int) engine.lastBar());
        const auto name = engine.projectName;
        // The job gets a plain pointer to the engine and does not go through the component. The
        // engine must stay alive for as long as the job runs.
        auto* e = &engine;

        struct Outcome
        {
            juce::File file;
            double before = -70.0, after = -70.0;
            bool ok = false;
        };
        // Shared by both lambdas: the job fills it, and the done step reads it only after the job
        // has ended, so it needs no lock.
        auto outcome = std::make_shared<Outcome>();

        // All three must hold: mastering switched on live, the before/after comparison not on
        // "before", and an analysis present. With the comparison on "before" the same command
        // writes the unmastered song, which is what the closing text tells the user.
        const bool mastered = engine.masterLive.load() && ! engine.masterCompare.load() && engine.masterSettings.analysed;
        if (mastered)
        {
            // A copy, so that turning a knob on the mastering page during the render cannot change
            // half of the file.
            const auto copy = engine.masterSettings;
            status (TR ("Exporteren met ZAVO MASTER (staat live aan)..."));
            startJob (
                [e, name, songEnd, copy, outcome] {
                    outcome->file = masterexport::writeZavoMaster (*e, name, songEnd, copy, {}, outcome->before,
                                                                   outcome->after);
                    // The writer reports failure by an empty File, and that alone decides ok; the
                    // loudness figures are not looked at.
                    outcome->ok = outcome->file != juce::File();
                },
                [outcome] (MainComponent& m) {
                    if (! outcome->ok)
                    {
                        m.status ("Export mislukt");
                        return;
                    }
                    m.status ("Klaar (gemasterd, " + oneDecimal (outcome->after) + " LUFS): " + outcome->file.getFileName()
                              + ". Origineel? Zet VOOR / NA op VOOR en exporteer opnieuw");
                    m.showInShell (outcome->file);
                });
            return;
        }

        // The free name is chosen before the start so that the status line can show it. On the
        // mastered route the name is known only when the writer returns.
        outcome->file = DawEngine::nextFreeExportFile (name);
        status (TR ("Exporteren naar ") + outcome->file.getFileName() + "...");
        startJob ([e, songEnd, outcome] { outcome->ok = e->exportWav (outcome->file, {}, 0, songEnd); },
                  [outcome] (MainComponent& m) {
                      if (! outcome->ok)
                      {
                          m.status ("Export mislukt");
                          return;
                      }
                      m.status ("Klaar: " + outcome->file.getFileName() + " (map Export)");
                      m.showInShell (outcome->file);
                  });
    }

    // There are three endings: no folder means that nothing was written, a folder with failures is
    // reported as incomplete, and a folder without failures as done.
    void MainComponent::exportStems()
    {
        if (exportBusy() || engine.lastBar() < 1)
            return;

        // The job's data sits behind a shared pointer because both the lambda and the
        // std::function holding it may be copied; the copies then share one ExportJob.
        auto job = std::make_shared<ExportJob> (engine.exportJob());
        auto result = std::make_shared<StemResult>();
        auto* e = &engine;
        status (TR ("Stems exporteren..."));
        startJob ([e, job, result] { *result = e->exportStems (*job, {}); },
                  [result] (MainComponent& m) {
                      if (result->folder == juce::File())
                      {
                          m.status (TR ("Export mislukt"));
                          return;
                      }
                      if (result->ok())
                          m.status (TR ("Stems klaar: ") + result->folder.getFileName());
                      else
                          m.status (TR ("Stems onvolledig: ") + result->folder.getFileName() + " ("
                                    + juce::String (result->failed) + TR (" mislukt)"));
                      // An incomplete set is shown too, as the stems that did succeed are in that
                      // folder. With two failures the text ends in "(2 mislukt)".
                      m.showInShell (result->folder);
                  });
    }

    void MainComponent::exportMastered (double targetLufs)
    {
        if (exportBusy() || songIsEmpty())
            return;

        engine.prepareOfflineRender();
        const int songEnd = juce::jmax (1, (int) engine.lastBar());
        const auto name = engine.projectName;
        auto* e = &engine;
        struct Outcome
        {
            juce::File file;
            double before = -70.0, after = -70.0, truePeak = -100.0;
        };
        auto outcome = std::make_shared<Outcome>();
        // Only the text is rounded: for a target of -13.6 the line says -14, while the render
        // below still gets -13.6.
        status (TR ("Masteren naar ") + juce::String (juce::roundToInt (targetLufs)) + " LUFS...");
        startJob (
            [e, name, songEnd, targetLufs, outcome] {
                outcome->file = masterexport::writeLoudnessMaster (*e, name, songEnd, targetLufs, {}, outcome->before,
                                                                   outcome->after, &outcome->truePeak);
            },
            [outcome] (MainComponent& m) {
                if (outcome->file == juce::File())
                {
                    m.status (TR ("Masteren mislukt"));
                    return;
                }
                m.status (TR ("Klaar: ") + outcome->file.getFileName() + "  (" + oneDecimal (outcome->before) + " -> "
                          + oneDecimal (outcome->after) + TR (" LUFS, pieken max ") + oneDecimal (outcome->truePeak)
                          + " dB)");
                m.showInShell (outcome->file);
            });
    }

    // The collection text stands alone on its line, so the user can read it off while choosing the
    // file in Rekordbox.
    juce::String MainComponent::djExportMessage (const juce::File& djFile, const juce::String& collection)
    {
        return "Klaar: " + djFile.getFileName()
               + "\n(club master -9 LUFS, BPM + beatgrid, een hot cue per sectie)\n\nRekordbox: Voorkeuren > "
                 "Geavanceerd > Database > rekordbox xml > kies\n"
               + collection
               + "\ndaarna links 'rekordbox xml' > ZavoStudio.\n\nEngine DJ (Denon): Instellingen > Library > "
                 "Rekordbox importeren, zelfde bestand.\nOf laad hem hier in de DJ-weergave: de cues komen mee.";
    }

    void MainComponent::exportForDJ()
    {
        if (exportBusy() || songIsEmpty())
            return;

        engine.prepareOfflineRender();
        // Captured by value in the job, so later edits to the project do not reach it.
        const auto input = djExportInput (engine);
        auto* e = &engine;
        struct Outcome
        {
            juce::File file;
            juce::String text;
        };
        auto outcome = std::make_shared<Outcome>();
        status (TR ("Club master (-9 LUFS) + rekordbox.xml maken..."));
        startJob ([e, input, outcome] { outcome->file = e->exportForDJ (input, {}, outcome->text); },
                  [outcome] (MainComponent& m) {
                      if (outcome->file == juce::File())
                      {
                          m.status (TR ("DJ-export mislukt"));
                          return;
                      }
                      // Asynchronous, so the message thread does not wait for the user to close
                      // the box and the folder opens right behind it.
                      juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                              TR ("Naar Rekordbox / Engine DJ"),
                                                              djExportMessage (outcome->file, outcome->text), {}, &m);
                      m.showInShell (outcome->file);
                  });
    }

    // Loop bounds are bars counted from 0 with the end excluded. Clips are not required, so a loop
    // over silence is written as well.
    void MainComponent::exportLoop()
    {
        if (exportBusy())
            return;
        // Both bounds are read once, so the check, the file name and the render agree even if the
        // loop is moved in the meantime.
        const int from = engine.loopStart.load();
        const int to = engine.loopEnd.load();
        if (! engine.loop.load() || from >= to)
        {
            status (TR ("Zet eerst een loop (shift + slepen in de liniaal)"));
            return;
        }

        engine.prepareOfflineRender();
        // Written as the user counts bars: from 4 and to 8 are the four bars 5, 6, 7 and 8, so the
        // name says "5-8".
        const auto range = juce::String (from + 1) + "-" + juce::String (to);
        auto file = std::make_shared<juce::File> (DawEngine::nextFreeExportFile (engine.projectName + " maat " + range));
        auto ok = std::make_shared<bool> (false);
        auto* e = &engine;
        status (TR ("Loop exporteren: maat ") + range + "...");
        startJob ([e, file, ok, from, to] { *ok = e->exportWav (*file, {}, from, to); },
                  [file, ok] (MainComponent& m) {
                      if (! *ok)
                      {
                          m.status ("Export mislukt");
                          return;
                      }
                      m.status ("Klaar: " + file->getFileName());
                      m.showInShell (*file);
                  });
    }

    void MainComponent::exportFlac()
    {
        if (exportBusy() || songIsEmpty())
            return;

        auto job = std::make_shared<ExportJob> (engine.exportJob());
        // Filled in by the job, which picks the file itself; that is why the start text names no
        // file.
        auto file = std::make_shared<juce::File>();
        auto ok = std::make_shared<bool> (false);
        auto* e = &engine;
        status (TR ("FLAC exporteren..."));
        startJob ([e, job, file, ok] { *ok = e->exportFlac (*job, *file); },
                  [file, ok] (MainComponent& m) {
                      if (! *ok)
                      {
                          m.status ("FLAC-export mislukt");
                          return;
                      }
                      m.status ("Klaar: " + file->getFileName());
                      m.showInShell (*file);
                  });
    }

    // Renders one track in the job, then adds the result to the project on the message thread. The
    // index is checked before anything uses it, and songIsEmpty comes last because it writes to
    // the status line.
    void MainComponent::bounceTrack (int index)
    {
        if (index < 0 || exportBusy() || index >= trackCount() || songIsEmpty())
            return;

        auto job = std::make_shared<ExportJob> (engine.exportJob());
        // Carries two different things: the path of the new audio file when ok is true, and an
        // error text, possibly empty, when it is false.
        auto text = std::make_shared<juce::String>();
        auto ok = std::make_shared<bool> (false);
        auto* e = &engine;
        status (TR ("Renderen naar audio: ") + job->tracks[(size_t) index].name + "...");
        startJob ([e, job, index, text, ok] { *ok = e->bounceTrack (*job, index, *text); },
                  [job, index, text, ok] (MainComponent& m) {
                      if (! *ok)
                      {
                          m.status (text->isNotEmpty() ? *text : juce::String ("Renderen mislukt"));
                          return;
                      }
                      const juce::File file (*text);
                      // The project is changed here and not in the job. The same job copy and
                      // index go in again, so the new track is built from the track as it was when
                      // the render began. Null means that no track was added.
                      if (m.engine.bounceAdd (*job, index, file) == nullptr)
                      {
                          m.status (TR ("Kon het audiospoor niet maken"));
                          return;
                      }
                      // The new track is taken to be the last one. It is selected before the
                      // layout and the snapshot, so both see the finished state.
                      m.selectTrack (m.trackCount() - 1);
                      m.arrange.updateScroll();
                      m.resized();
                      m.repaint();
                      m.scheduleSnapshot();
                      m.status (TR ("Gerenderd: ") + file.getFileName()
                                + TR (". Het origineel staat op mute (rechtsklik > Mixer > Mute om terug te gaan)"));
                  });
    }
}
