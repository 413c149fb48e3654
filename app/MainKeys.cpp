/*
 * Turns key presses into commands on the song and the window, and carries out the two longer ones,
 * deletion and tempo tapping, itself. A press is compared with a table of keys and actions, and
 * the first match runs at once. Deletion goes from the narrowest target to the widest: a group of
 * clips, then one clip, then the whole track after a question. The clip edits change the song
 * first and call scheduleSnapshot afterwards, so the order within an action matters.
 */
#include "app/MainComponent.h"

#include "app/core/Lang.h"

#include <cmath>

namespace zdaw
{
    // Returns true only when an action ran; false lets JUCE offer the key elsewhere. Home depends
    // on the loop: with it on and loopStart at 8 the position becomes 32, with it off 0.
    bool MainComponent::keyPressed (const juce::KeyPress& key)
    {
        // Every key counts as activity for the silence-when-idle rule, handled or not.
        engine.lastActivityMs.store (juce::Time::getMillisecondCounterHiRes());

        using K = juce::KeyPress;
        // This modifier is Cmd on macOS and Ctrl on the other platforms.
        const auto ctrl = juce::ModifierKeys::commandModifier;
        const auto shift = juce::ModifierKeys::shiftModifier;
        const juce::ModifierKeys none;

        // Checked in this order; the first match is carried out.
        const std::pair<K, std::function<void()>> table[] = {
            { K (K::spaceKey, none, 0), [this] { playPressed(); } },
            { K (K::homeKey, none, 0),
              [this] { engine.position.store (engine.loop.load() ? engine.loopStart.load() * 4.0 : 0.0); } },
            { K ('s', ctrl, 0), [this] { saveProject (false); } },
            { K ('o', ctrl, 0), [this] { openProject(); } },
            { K ('l', none, 0), [this] { engine.loop.store (! engine.loop.load()); } },
            { K ('r', none, 0), [this] { recordPressed(); } },
            { K ('z', ctrl, 0), [this] { undo(); } },
            { K ('y', ctrl, 0), [this] { redo(); } },
            { K ('z', ctrl | shift, 0), [this] { redo(); } },
            { K (K::deleteKey, none, 0), [this] { deleteSelection(); } },
            { K ('n', ctrl, 0), [this] { newProject(); } },
            { K ('e', ctrl, 0), [this] { exportProject(); } },
            { K ('s', ctrl | shift, 0), [this] { saveProject (true); } },
            { K ('d', ctrl, 0),
              [this] {
                  // Without a group to duplicate, the key falls back on menu command 204.
                  if (arrange.duplicateGroup())
                      scheduleSnapshot();
                  else
                      menuItemSelected (204, 0);
              } },
            { K ('a', ctrl, 0),
              [this] {
                  arrange.selectAll();
                  status (TR ("Alle clips geselecteerd"));
              } },
            { K (K::escapeKey, none, 0),
              [this] {
                  // Only the group is emptied; selectedClip keeps its value, so Delete can still
                  // remove that clip.
                  arrange.selection.clear();
                  arrange.repaint();
              } },
            { K ('k', none, 0),
              [this] {
                  if (clickButton.onClick)
                      clickButton.onClick();
              } },
            { K ('c', ctrl, 0),
              [this] {
                  if (arrange.copySelected (false))
                      status (TR ("Clip gekopieerd (Ctrl+V = plakken op de afspeelpositie)"));
              } },
            { K ('x', ctrl, 0),
              [this] {
                  // Cutting changes the song and so needs a snapshot, unlike the plain copy above.
                  if (arrange.copySelected (true))
                  {
                      status (TR ("Clip geknipt"));
                      scheduleSnapshot();
                  }
              } },
            { K ('v', ctrl, 0),
              [this] {
                  if (arrange.pasteAtPlayhead())
                  {
                      status (TR ("Geplakt op maat ") + juce::String (playheadBar (engine.position.load())));
                      scheduleSnapshot();
                  }
              } },
            { K ('t', none, 0), [this] { tapTempo(); } },
            { K (K::F1Key, none, 0),
              [this] {
                  // F1 toggles view 7. If prevView is 7 as well, view 0 is taken, otherwise the
                  // key could not leave the page.
                  if (view == 7)
                      setView (prevView == 7 ? 0 : prevView);
                  else
                      setView (7);
              } },
        };

        for (const auto& [k, action] : table)
        {
            // Modifiers must match exactly, so Ctrl+Shift+Z does not trigger the Ctrl+Z entry. The
            // text character 0 in the table matches any character.
            if (key == k)
            {
                action();
                return true;
            }
        }
        return false;
    }

    // The index must be a valid track; deleteSelection checks it before asking.
    juce::String MainComponent::deleteSelectionQuestion (int index) const
    {
        return "\"" + engine.tracks[(size_t) index]->name + TR ("\" en al zijn clips verwijderen? (Ctrl+Z zet het terug)");
    }

    void MainComponent::deleteSelection()
    {
        if (arrange.deleteGroup())
        {
            scheduleSnapshot();
            return;
        }
        const int i = engine.liveTrack.load();
        if (i < 0 || i >= trackCount())
            return;
        auto& clips = engine.tracks[(size_t) i]->clips;
        // An index into the live track's clips, so it is checked against that list; -1 leads on to
        // the track question.
        const int c = arrange.selectedClip;
        if (c >= 0 && c < (int) clips.size())
        {
            clips.erase (clips.begin() + c);
            // After clip 2 of 0 to 4 is erased, the old clip 3 has index 2, so a kept index would
            // select the wrong clip.
            arrange.selectedClip = -1;
            arrange.selection.clear();   // the clips after it moved up: a group would name others
            engine.syncTrack (i);
            arrange.repaint();
            piano.refresh();
            resized();
            scheduleSnapshot();
            status (TR ("Clip verwijderd (Ctrl+Z = terug)"));
            return;
        }

        // The answer names the track by identity: the list may change while the box is open.
        const Track* asked = engine.tracks[(size_t) i].get();
        // The box is asynchronous: this method returns before the answer, and the window may be
        // gone by then.
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, TR ("Spoor verwijderen"),
                                            deleteSelectionQuestion (i), TR ("Verwijderen"), TR ("Annuleren"), this,
                                            juce::ModalCallbackFunction::create ([safe, asked] (int result) {
                                                if (safe != nullptr)
                                                    safe->deleteTrackConfirmed (asked, result != 0);
                                            }));
    }

    void MainComponent::tapTempo()
    {
        const double t = now();
        // A pause of more than 2000 ms starts a new series, so it does not drag the average down.
        if (! tapTimes.empty() && t - tapTimes.back() > 2000.0)
            tapTimes.clear();
        tapTimes.push_back (t);
        // Six taps at most, so the average spans the last five intervals.
        if (tapTimes.size() > 6)
            tapTimes.erase (tapTimes.begin());
        if (tapTimes.size() < 2)
            return;
        // Taps at 0, 500, 1000 and 1500 ms give 1500 / 3 = 500 ms, which is 120 BPM. The tempo is
        // rounded to a tenth: 470 ms gives 127.7.
        const double interval = (tapTimes.back() - tapTimes.front()) / (double) (tapTimes.size() - 1);
        if (interval > 0.0)
            engine.bpm.store (juce::jlimit (40.0, 300.0, std::round (60000.0 / interval * 10.0) / 10.0));
    }
}
