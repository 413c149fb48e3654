// The video commands: adding, cutting, nudging and fitting video clips, their sound on an audio
// track, the beat montage and the big-screen window.

#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "platform/Files.h"
#include "video/core/VideoMF.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Shared by the dialogs for adding videos and for the montage, so both offer the same
        // types.
        const char* const videoPattern = "*.mp4;*.mov;*.m4v;*.mkv;*.avi;*.mts;*.wmv";

        // The side record of an extracted sound: which video it came from.
        juce::File recordOf (const juce::File& wav) { return wav.withFileExtension ("bron"); }

        // Three lines: full path, size in bytes and modification time in milliseconds. A video
        // exported again under the same name differs in size or time, so its old sound no longer
        // matches.
        juce::String sourceRecord (const juce::File& video)
        {
            return video.getFullPathName() + "\n" + juce::String (video.getSize()) + "\n"
                   + juce::String (video.getLastModificationTime().toMilliseconds()) + "\n";
        }

        // Tells whether an existing sound can be used again for this video. A missing record
        // counts as no.
        bool cameFrom (const juce::File& wav, const juce::File& video)
        {
            const auto record = recordOf (wav);
            // A real record is a few short lines; the size limit avoids loading a large file that
            // happens to have this name.
            if (! zplat::isRegularFile (record) || record.getSize() > 65536)
                return false;
            // Compared line by line after trimming the end, so that a different line ending
            // doesn't make equal records differ.
            return juce::StringArray::fromLines (record.loadFileAsString().trimEnd())
                   == juce::StringArray::fromLines (sourceRecord (video).trimEnd());
        }

        // Four beats of 60 / bpm seconds: 2 s at 120 BPM. The lower limit of 1 keeps the division
        // away from zero.
        double secondsPerBar (const DawEngine& engine) { return 240.0 / juce::jmax (engine.bpm.load(), 1.0); }
    }

    // Returns null after telling the user what to select, so callers just return. The pointer goes
    // into the track's clip vector and is valid only until clips are added or removed there. The
    // track index is written only on success.
    Clip* MainComponent::selectedVideoClip (int* trackIndexOut)
    {
        const int t = engine.liveTrack.load();
        if (t >= 0 && t < trackCount() && engine.tracks[(size_t) t]->kind == Track::videoKind)
        {
            auto& track = *engine.tracks[(size_t) t];
            const int c = arrange.selectedClip;
            if (c >= 0 && c < (int) track.clips.size())
            {
                if (trackIndexOut != nullptr)
                    *trackIndexOut = t;
                return &track.clips[(size_t) c];
            }
            // A video track is selected but no clip on it; the other message is for when the
            // selected track is no video track.
            status (TR ("Klik eerst op een videoclip"));
            return nullptr;
        }
        status (TR ("Selecteer eerst een videoclip"));
        return nullptr;
    }

    // Zero stands for an unknown duration. An empty or relative path stops here, as juce::File
    // expects an absolute one.
    double MainComponent::videoDuration (const juce::String& file) const
    {
        if (! juce::File::isAbsolutePath (file))
            return 0.0;
        return DawEngine::videoDuration (juce::File (file));
    }

    void MainComponent::videoNudge (int beats)
    {
        auto* clip = selectedVideoClip();
        if (clip == nullptr)
            return;
        // Shifts the picture inside the clip, not the clip on the timeline: at 120 BPM one beat is
        // 0.5 s. Negative beats go back, no further than the start of the video.
        clip->offset = juce::jmax (0.0, clip->offset + beats * 60.0 / juce::jmax (1.0, engine.bpm.load()));
        arrange.repaint();
        scheduleSnapshot();
        status (TR ("Beeld ") + juce::String (clip->offset, 2) + " s in de video");
    }

    void MainComponent::fitVideo()
    {
        auto* clip = selectedVideoClip();
        if (clip == nullptr)
            return;
        const double d = videoDuration (clip->file);
        if (d <= 0.0)
            return;
        // The rest of the video after the offset, in whole bars rounded up. The 0.02 forgives a
        // tiny excess: 10.03 s at 120 BPM is 5.015 bars, which gives 5 and not 6.
        const double bars = std::ceil ((d - clip->offset) * engine.bpm.load() / 240.0 - 0.02);
        // An offset past the end gives zero or less and becomes one bar. Limits and the finite
        // test come before the cast, because casting an out-of-range double to int is undefined.
        clip->len = (int) juce::jlimit (1.0, 1.0e6, std::isfinite (bars) ? bars : 1.0);
        arrange.updateScroll();
        arrange.repaint();
        scheduleSnapshot();
    }

    //==============================================================================
    void MainComponent::loadVideo (int track)
    {
        chooser = std::make_unique<juce::FileChooser> ("Video toevoegen",
                                                       juce::File::getSpecialLocation (juce::File::userMoviesDirectory),
                                                       videoPattern);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [this, track] (const juce::FileChooser& fc) { addVideos (track, fc.getResults()); });
    }

    void MainComponent::addVideos (int track, const juce::Array<juce::File>& files)
    {
        // A bar set in the arrangement goes first, otherwise the bar under the playhead: the
        // position counts in beats, so 9.5 gives bar 2, counted from 0.
        int bar = arrange.pendingBar >= 1 ? arrange.pendingBar
                                          : (int) std::floor (juce::jmax (0.0, engine.position.load()) / 4.0);
        // Used once; the next addition follows the playhead unless a bar is set again.
        arrange.pendingBar = 0;

        int t = track;
        for (const auto& f : files)
        {
            auto* added = engine.addVideoClip (t, f, bar);
            // The clip may land on another track than was asked for. Looking up its index sends
            // the following files to that same track.
            for (size_t i = 0; i < engine.tracks.size(); ++i)
                if (engine.tracks[i].get() == added)
                    t = (int) i;
            selectTrack (t);
            arrange.selectedClip = (int) added->clips.size() - 1;
            // Places the videos end to end: a clip of 3 bars at bar 4 puts the next one at bar 7.
            bar += added->clips.back().len;
        }

        if (! files.isEmpty())
        {
            if (DawEngine::videoDuration (files.getFirst()) <= 0.0)
                status (TR ("Kon de video niet lezen: ") + VideoReader::lastError());
            // Scheduled once for the whole batch, so the added videos form one undo step.
            scheduleSnapshot();
        }
        arrange.updateScroll();
        resized();
        repaint();
    }

    void MainComponent::cutVideo (int bars)
    {
        int t = -1;
        auto* clip = selectedVideoClip (&t);
        // A piece as long as the clip or longer would cut nothing, so the clip stays untouched.
        if (clip == nullptr || bars < 1 || bars >= clip->len)
            return;

        auto& track = *engine.tracks[(size_t) t];
        // Copied first, because the erase below leaves the clip pointer dangling.
        const Clip copy = *clip;
        track.clips.erase (track.clips.begin() + arrange.selectedClip);
        const int end = copy.start + copy.len;
        // A clip at bar 4 of 10 bars, cut by 4, gives 4-8, 8-12 and 12-14: jmin shortens the last
        // piece. The bar length in seconds goes along because start and len count bars while
        // offset counts seconds.
        for (int p = copy.start; p < end; p += bars)
            track.clips.push_back (trimClip (copy, p, juce::jmin (p + bars, end), secondsPerBar (engine)));

        // The old index would now point at another clip, so nothing stays selected.
        arrange.selectedClip = -1;
        arrange.repaint();
        scheduleSnapshot();
        status (TR ("Geknipt in stukken van ") + juce::String (bars) + (bars == 1 ? " maat" : " maten")
                + " (schuif of verwijder ze los)");
    }

    //==============================================================================
    juce::File MainComponent::videoSoundFile (const juce::File& video, bool& reuse)
    {
        // Candidates are "name.wav", "name (2).wav" and so on up to 999. The first that is free or
        // already holds this video's sound is taken; reuse tells the caller which of the two it
        // is.
        const auto folder = Settings::folder().getChildFile ("VideoAudio");
        folder.createDirectory();
        const auto base = juce::File::createLegalFileName (video.getFileNameWithoutExtension());
        reuse = false;
        for (int i = 1; i <= 999; ++i)
        {
            const auto wav = folder.getChildFile (base + (i == 1 ? juce::String() : " (" + juce::String (i) + ")") + ".wav");
            // Free means that the record is gone as well: a leftover record next to a new sound
            // could link it to the wrong video.
            if (! wav.exists() && ! recordOf (wav).exists())
                return wav;
            if (zplat::isRegularFile (wav) && cameFrom (wav, video))
            {
                reuse = true;
                return wav;
            }
        }
        return folder.getNonexistentChildFile (base, ".wav", false);
    }

    // Called only after the extraction succeeded. A sound left half written has no record, so a
    // later attempt doesn't reuse it and moves on to the next number.
    void MainComponent::recordVideoSound (const juce::File& video, const juce::File& wav)
    {
        zplat::replaceFileAtomically (recordOf (wav), sourceRecord (video));
    }

    void MainComponent::videoSound()
    {
        int t = -1;
        auto* clip = selectedVideoClip (&t);
        if (clip == nullptr)
            return;
        // The job outlives this call and the clip may move or vanish meanwhile, so it works on a
        // copy.
        const Clip copy = *clip;
        // A path that isn't absolute becomes an empty File, which the job reports as a video that
        // can't be opened.
        const juce::File film (juce::File::isAbsolutePath (copy.file) ? copy.file : juce::String());
        bool reuse = false;
        const auto wav = videoSoundFile (film, reuse);
        status (TR ("Geluid uit ") + film.getFileName() + " halen...");

        VideoJob::prune (videoSoundJobs);
        juce::Component::SafePointer<MainComponent> safe (this);
        // The slow extraction runs on the job's thread. Everything that touches the engine or the
        // interface is posted back to the message thread, and the job itself only uses what it
        // captured by value.
        auto job = std::make_unique<VideoJob> ("ZavoStudio video sound", [safe, copy, film, wav, reuse] {
            bool ok = reuse;
            juce::String error;
            if (! ok)
            {
                ok = film != juce::File() && VideoReader::extractAudio (film, wav, {});
                if (ok)
                    recordVideoSound (film, wav);
                else
                    error = film == juce::File() ? juce::String ("Kan video niet openen") : VideoReader::lastError();
            }
            juce::MessageManager::callAsync ([safe, copy, wav, ok, error] {
                // Tested on the message thread, where components are deleted, so the pointer can't
                // turn null halfway through this function.
                if (safe == nullptr)
                    return;
                auto& m = *safe;
                if (! ok)
                {
                    m.status (TR ("Geen geluid: ") + error);
                    return;
                }
                auto* track = m.engine.addAudioClip (-1, wav, copy.start);
                if (track != nullptr)
                {
                    auto& last = track->clips.back();
                    // Same start, offset and length as the video clip had when the command was
                    // given, which puts the sound in step with the picture.
                    last.offset = copy.offset;
                    last.len = copy.len;
                    track->name = "VIDEO GELUID";
                    // syncTrack takes an index, so the track is looked up again after its clip and
                    // name have changed.
                    for (size_t i = 0; i < m.engine.tracks.size(); ++i)
                        if (m.engine.tracks[i].get() == track)
                            m.engine.syncTrack ((int) i);
                    m.scheduleSnapshot();
                }
                m.arrange.updateScroll();
                m.resized();
                m.repaint();
                if (track != nullptr)
                    m.status (TR ("Het geluid van de video staat op een audiospoor, precies onder het beeld"));
                else
                    m.status (TR ("Kon ") + wav.getFileName() + " niet lezen");
            });
        });
        job->startThread();
        // Keeping the job in the list keeps the thread object alive after this method returns.
        videoSoundJobs.push_back (std::move (job));
    }

    //==============================================================================
    juce::PopupMenu MainComponent::montageMenu()
    {
        // The item number carries both choices that montageChosen reads back: the last two digits
        // are the bars per shot, and 100 or more means in order. A new item has to follow this.
        juce::PopupMenu menu;
        menu.addSectionHeader ("Nieuw shot ...");
        menu.addItem (1, "elke maat (willekeurig)");
        menu.addItem (2, "elke 2 maten (willekeurig)");
        menu.addItem (4, "elke 4 maten (willekeurig)");
        menu.addItem (8, "elke 8 maten (willekeurig)");
        menu.addSeparator();
        menu.addItem (102, "elke 2 maten, op volgorde");
        menu.addItem (104, "elke 4 maten, op volgorde");
        return menu;
    }

    void MainComponent::videoMontage()
    {
        chooser = std::make_unique<juce::FileChooser> ("Kies de video's voor de montage (meerdere)",
                                                       juce::File::getSpecialLocation (juce::File::userMoviesDirectory),
                                                       videoPattern);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [this] (const juce::FileChooser& fc) {
                                  juce::StringArray files;
                                  for (const auto& f : fc.getResults())
                                      files.add (f.getFullPathName());
                                  // No files means the dialog was cancelled, and the menu is not
                                  // shown.
                                  if (files.isEmpty())
                                      return;
                                  juce::Component::SafePointer<MainComponent> safe (this);
                                  montageMenu().showMenuAsync (juce::PopupMenu::Options(), [safe, files] (int id) {
                                      // A menu closed without a choice gives 0.
                                      if (safe != nullptr && id > 0)
                                          safe->montageChosen (id, files);
                                  });
                              });
    }

    void MainComponent::montageChosen (int id, const juce::StringArray& files)
    {
        // 104 gives 4 bars per shot in order; 4 gives 4 bars at random.
        const int barsPerShot = id % 100;
        const bool random = id < 100;
        if (barsPerShot < 1 || files.isEmpty())
            return;

        const bool looped = engine.loop.load();
        int from = 0;
        int to = 8;
        if (looped)
        {
            from = engine.loopStart.load();
            to = engine.loopEnd.load();
        }
        else
        {
            // Without a loop the montage runs to the end of the last clip that isn't video, with a
            // minimum of 8 bars: a clip at bar 60 of 4 bars gives 64. Video clips don't count, so
            // an earlier montage can't stretch the range.
            for (const auto& track : engine.tracks)
                if (track->kind != Track::videoKind)
                    for (const auto& c : track->clips)
                        to = juce::jmax (to, c.start + c.len);
        }

        const int selected = engine.liveTrack.load();
        const bool onVideo = selected >= 0 && selected < trackCount() && engine.tracks[(size_t) selected]->kind == Track::videoKind;
        // A selected video track receives the shots; otherwise -1 names no track.
        engine.videoMontage (onVideo ? selected : -1, files, from, to, barsPerShot, random);

        for (int i = 0; i < trackCount(); ++i)
            if (engine.tracks[(size_t) i]->kind == Track::videoKind)
            {
                selectTrack (i);
                break;
            }
        arrange.updateScroll();
        resized();
        repaint();
        scheduleSnapshot();
        // Bars count from 0 with an exclusive end, so only the start gets 1 added: 0 to 8 is shown
        // as 1-8.
        status (TR ("Montage: maat ") + juce::String (from + 1) + "-" + juce::String (to)
                + (looped ? " (de loop)" : " (hele nummer)") + ", elke " + juce::String (barsPerShot)
                + " maten een ander shot");
    }

    //==============================================================================
    void MainComponent::showVideoWindow()
    {
        // There is at most one such window; asking again brings it to the front.
        if (videoWindow != nullptr)
        {
            videoWindow->toFront (true);
            return;
        }

        // The big-screen window; its close button hands the closing to the message loop, so the
        // window is not deleted inside its own event.
        class VW : public juce::DocumentWindow
        {
        public:
            using juce::DocumentWindow::DocumentWindow;
            std::function<void()> onClose;
            void closeButtonPressed() override
            {
                if (onClose)
                    juce::MessageManager::callAsync (onClose);
            }
        };

        auto window = std::make_unique<VW> ("ZavoStudio video", juce::Colours::black,
                                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton
                                                | juce::DocumentWindow::closeButton);
        juce::Component::SafePointer<MainComponent> safe (this);
        auto* raw = window.get();
        // The closing arrives later through the message loop. Comparing with raw makes a second
        // click on close, or a window opened since, harmless: only the window that asked is
        // deleted, and raw itself is never dereferenced.
        window->onClose = [safe, raw] {
            if (safe != nullptr && safe->videoWindow.get() == raw)
                safe->videoWindow.reset();
        };
        // The window owns the screen component. False keeps it from taking over the content's
        // size, which is set below by centreWithSize.
        window->setContentOwned (new VideoScreen (&videoPlayer, true), false);
        window->setUsingNativeTitleBar (true);
        window->setResizable (true, false);
        window->centreWithSize (960, 540);
        window->setVisible (true);
        videoWindow = std::move (window);
        status (TR ("Sleep het venster naar je tweede scherm / beamer; maximaliseren = volledig scherm"));
    }
}
