/*
 * Opens, raises and closes the separate windows for instruments, insert effects and the channel
 * strip. Instrument windows are kept by track pointer, effect windows by processor pointer, and
 * there is one strip window at most. An open request first looks for an existing window, except
 * for the strip, which is replaced. A window's close button leads to a posted callback that
 * removes it from its owner. Editors must be gone before the processor or track they show, so code
 * that removes those closes the windows first or reports the removal here.
 */
#include "app/MainComponent.h"

#include "app/SettingsDialog.h"
#include "app/core/Lang.h"
#include "platform/Files.h"

namespace zdaw
{
    namespace
    {
        // A separate window of the workstation: black, the close button only, placed on the
        // desktop. Its close button posts onClose, so the window is never deleted inside its own
        // handler. An editor it shows as content but owns apart goes first when it closes: the
        // content is cleared, then the editor is deleted.
        class EdWindow : public juce::DocumentWindow
        {
        public:
            explicit EdWindow (const juce::String& title)
                : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton)
            {
                setUsingNativeTitleBar (true);
            }

            // Content handed over with setContentOwned(), as the strip editor is, is deleted by
            // the first call and leaves editor empty. Content from showEditor() is only detached
            // there and is deleted by the second.
            ~EdWindow() override
            {
                clearContentComponent();
                editor.reset();
            }

            void closeButtonPressed() override
            {
                // callAsync() receives its own copy of the function, so the callback stays valid
                // while it destroys the window that holds the original.
                if (onClose)
                    juce::MessageManager::callAsync (onClose);
            }

            // Shows the editor, resizing the window to fit, and keeps it.
            void showEditor (juce::Component* shown)
            {
                editor.reset (shown);
                // The window does not own this component; the editor member does. Passing true
                // makes the window follow the size of its content.
                setContentNonOwned (shown, true);
            }

            std::function<void()> onClose;
            std::unique_ptr<juce::Component> editor;
        };

        // Guards a posted close against hitting a newer window. The SafePointer turns null when
        // its window is deleted, so a new window that happens to get the same address is not
        // mistaken for the old one.
        bool sameWindow (const std::unique_ptr<juce::DocumentWindow>& held, const juce::Component::SafePointer<juce::Component>& window)
        {
            return held != nullptr && window != nullptr && held.get() == window.getComponent();
        }
    }

    // Returns -1 when no track carries the uid. Callbacks that outlive a change in the track list
    // keep the uid and ask for the index at the moment they need it.
    int MainComponent::trackIndexOf (uint64_t uid) const
    {
        for (size_t i = 0; i < engine.tracks.size(); ++i)
            if (engine.tracks[i] != nullptr && engine.tracks[i]->uid == uid)
                return (int) i;
        return -1;
    }

    // A track has at most one instrument window, and a second request brings it to the front. Bad
    // indices are ignored, and a track with neither instrument nor plug-in opens nothing; only a
    // plug-in track then explains why in the status line.
    void MainComponent::openZavoVST (int index)
    {
        if (index < 0 || index >= trackCount())
            return;
        Track* track = engine.tracks[(size_t) index].get();
        if (track->instrument == nullptr && track->plugin == nullptr)
        {
            if (track->kind == Track::pluginKind)
                status (TR ("Plugin \"") + track->pluginName + "\" staat niet op deze pc (of is niet gescand)");
            return;
        }
        if (auto open = edWindows.find (track); open != edWindows.end() && open->second != nullptr)
        {
            open->second->toFront (true);
            return;
        }

        const auto title = (track->plugin != nullptr ? track->pluginName : juce::String ("ZavoVST")) + " - " + track->name;
        auto window = std::make_unique<EdWindow> (title);
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::Component::SafePointer<juce::Component> self (window.get());
        // The track pointer serves purely as a lookup key here and is not dereferenced, so the
        // callback can still run after the track is gone. If the main window has gone, the
        // SafePointer is null and nothing happens.
        window->onClose = [safe, self, track] {
            if (safe == nullptr)
                return;
            // Only the window that asked: the track may have a new one by now.
            if (auto it = safe->edWindows.find (track); it != safe->edWindows.end() && sameWindow (it->second, self))
                safe->edWindows.erase (it);
        };

        // A fresh editor every time; the hosted plug-in takes precedence.
        juce::AudioProcessorEditor* editor = track->plugin != nullptr ? track->plugin->createEditorIfNeeded()
                                                                      : track->instrument->createEditor();
        // The window made above was not stored yet, so returning here destroys it without it
        // having been shown.
        if (editor == nullptr)
        {
            status (TR ("Deze plugin heeft geen eigen scherm"));
            return;
        }
        window->showEditor (editor);
        window->setResizable (true, false);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        // From here the map owns the window. Erasing the entry deletes the window, and the window
        // deletes its editor.
        edWindows[track] = std::move (window);
    }

    // There is one strip window for all tracks, so opening a strip closes the one before it, even
    // for the same track. Video tracks have no strip.
    void MainComponent::openStrip (int index)
    {
        if (index < 0 || index >= trackCount())
            return;
        Track* track = engine.tracks[(size_t) index].get();
        if (track->kind == Track::videoKind)
            return;

        stripWindow.reset();
        stripEditor = nullptr;

        auto window = std::make_unique<EdWindow> ("Kanaal - " + track->name);
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::Component::SafePointer<juce::Component> self (window.get());
        window->onClose = [safe, self] {
            if (safe == nullptr || ! sameWindow (safe->stripWindow, self))
                return;
            safe->stripWindow.reset();
            safe->stripEditor = nullptr;
        };

        auto* editor = new StripEditor (engine, track);
        // A second, non-owning reference to the editor the window will own. Wherever stripWindow
        // is reset, this is cleared with it.
        stripEditor = editor;
        // Each callback finds the track again: the list may have changed since the window opened.
        const auto uid = track->uid;
        editor->onAddEffect = [this, uid] {
            const int at = trackIndexOf (uid);
            if (at >= 0)
                effectMenu (at);
        };
        // If the track is gone the index is -1, which openInsert() rejects in its range check.
        editor->onOpenInsert = [this, uid] (int i) { openInsert (trackIndexOf (uid), i); };
        editor->onRemoveInsert = [this, uid] (int i) {
            const int at = trackIndexOf (uid);
            if (at < 0)
                return;
            auto& inserts = engine.tracks[(size_t) at]->inserts;
            // The effect's window must close while the processor still exists, because its editor
            // refers to it. Only then may the engine drop the insert.
            if (i >= 0 && i < (int) inserts.size())
                fxWindows.erase (inserts[(size_t) i].get());
            engine.removeInsert (at, i);
            scheduleSnapshot();
            if (stripEditor != nullptr)
                stripEditor->refresh();
        };
        editor->onMoveInsert = [this, uid] (int i, int step) {
            engine.moveInsert (trackIndexOf (uid), i, step);
            scheduleSnapshot();
            if (stripEditor != nullptr)
                stripEditor->refresh();
        };

        window->setContentOwned (editor, true);
        window->setResizable (true, false);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        stripWindow = std::move (window);
    }

    // Works like openZavoVST(), but keyed by the effect instance instead of the track. The window
    // therefore stays with its effect when inserts are reordered, and two effects on one track can
    // be open side by side.
    void MainComponent::openInsert (int index, int insert)
    {
        if (index < 0 || index >= trackCount())
            return;
        Track* track = engine.tracks[(size_t) index].get();
        if (insert < 0 || insert >= (int) track->inserts.size() || track->inserts[(size_t) insert] == nullptr)
            return;
        juce::AudioProcessor* instance = track->inserts[(size_t) insert].get();
        if (auto open = fxWindows.find (instance); open != fxWindows.end() && open->second != nullptr)
        {
            open->second->toFront (true);
            return;
        }

        // The editor is created before the window, so an effect without a screen of its own ends
        // in a status message and no window is built.
        auto* editor = instance->createEditorIfNeeded();
        if (editor == nullptr)
        {
            status (instance->getName() + " heeft geen eigen scherm");
            return;
        }
        auto window = std::make_unique<EdWindow> (instance->getName() + " - " + track->name);
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::Component::SafePointer<juce::Component> self (window.get());
        window->onClose = [safe, self, instance] {
            if (safe == nullptr)
                return;
            if (auto it = safe->fxWindows.find (instance); it != safe->fxWindows.end() && sameWindow (it->second, self))
                safe->fxWindows.erase (it);
        };
        window->showEditor (editor);
        window->setResizable (false, false);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        fxWindows[instance] = std::move (window);
    }

    // Called before the project or the track list is changed, while the processors behind the
    // editors still exist.
    void MainComponent::closeEditorWindows()
    {
        edWindows.clear();
        closeFxWindows();
    }

    void MainComponent::closeFxWindows()
    {
        fxWindows.clear();
        stripWindow.reset();
        stripEditor = nullptr;
    }

    // Sweeps out windows whose track or effect is no longer in the engine. It first collects the
    // pointers that still exist and then only compares the stored keys with them, so a key left by
    // a deleted object is not dereferenced.
    void MainComponent::checkFxWindows()
    {
        std::set<const Track*> tracks;
        std::set<const juce::AudioProcessor*> instances;
        for (const auto& t : engine.tracks)
        {
            tracks.insert (t.get());
            for (const auto& insert : t->inserts)
                instances.insert (insert.get());
        }
        // erase() returns the entry after the removed one, so the loop must not advance again in
        // that case.
        for (auto it = fxWindows.begin(); it != fxWindows.end();)
            it = instances.count (it->first) == 0 ? fxWindows.erase (it) : std::next (it);
        if (stripEditor != nullptr && tracks.count (stripEditor->track) == 0)
        {
            stripWindow.reset();
            stripEditor = nullptr;
        }
        for (auto it = edWindows.begin(); it != edWindows.end();)
            it = tracks.count (it->first) == 0 ? edWindows.erase (it) : std::next (it);
    }

    // Reads the track's inserts to find their windows, so it has to be called while the track
    // object is still alive. Effect windows, the strip and the instrument window are each closed
    // only if they belong to this track.
    void MainComponent::trackRemoved (Track* track)
    {
        if (track == nullptr)
            return;
        for (const auto& insert : track->inserts)
            fxWindows.erase (insert.get());
        if (stripEditor != nullptr && stripEditor->track == track)
        {
            stripWindow.reset();
            stripEditor = nullptr;
        }
        edWindows.erase (track);
    }

    void MainComponent::showSettingsPage (int tab) { showSettingsDialog (*this, tab); }
}
