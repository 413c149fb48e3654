#include "app/MainComponent.h"

namespace zdaw
{
    void MainComponent::scheduleSnapshot()
    {
        snapshotDue = now() + 600.0;
    }

    // The undo snapshot: the project's text, kept when it differs from the last one (or always
    // with force). The first snapshot only records the state later edits are compared with.
    void MainComponent::takeSnapshot (bool force)
    {
        snapshotDue = 0.0;
        const auto xml = engine.toXml();
        const auto text = xml != nullptr ? xml->toString() : juce::String();
        if (lastSnapshot.isEmpty())
        {
            lastSnapshot = text;
            return;
        }
        if (! force && text == lastSnapshot)
            return;
        undoStack.push_back (lastSnapshot);
        if (undoStack.size() > 50)
            undoStack.erase (undoStack.begin());
        redoStack.clear();
        lastSnapshot = text;
    }

    void MainComponent::timerCallback()
    {
        ++ticks;
        engine.drainRecording();
        if (snapshotDue > 0.0 && now() >= snapshotDue)
            takeSnapshot (false);

        // The bottom editor follows the selected track and clip.
        const bool pianoShown = piano.isVisible();
        const bool kickShown = kickW.isVisible();
        if (! dockArea.isEmpty() && (pianoMode() != pianoShown || (kickMode() && ! pianoMode()) != kickShown))
        {
            if (pianoMode() != pianoShown)
                piano.refresh();
            else
                kick.refresh();
            resized();
        }

        if (ticks % 15 == 0)
            checkFxWindows();
        if (clickButton.lit != engine.metronome.load())
        {
            clickButton.lit = engine.metronome.load();
            clickButton.repaint();
        }
        if (view == 0)
            arrange.repaint();
        if (view == 1)
            mixerBig.repaint();
        if (mixerSmallW.isVisible())
            mixerSmall.repaint();
        repaint (headerArea);
    }
}
