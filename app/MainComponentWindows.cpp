#include "app/MainComponent.h"

#include "app/SettingsDialog.h"
#include "app/core/Lang.h"
#include "platform/Files.h"

namespace zdaw
{
    namespace
    {
        // A plug-in or instrument window whose close button asks its owner to close it.
        class EditorWindow : public juce::DocumentWindow
        {
        public:
            EditorWindow (const juce::String& title, std::function<void()> closed)
                : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton),
                  onClosed (std::move (closed))
            {
                setUsingNativeTitleBar (true);
                setResizable (true, false);
            }
            void closeButtonPressed() override
            {
                if (onClosed)
                    juce::MessageManager::callAsync (onClosed);
            }

        private:
            std::function<void()> onClosed;
        };
    }

    void MainComponent::openZavoVST (int index)
    {
        if (index < 0 || index >= (int) engine.tracks.size())
            return;
        Track* track = engine.tracks[(size_t) index].get();
        auto& window = vstWindows[track];
        if (window != nullptr)
        {
            window->toFront (true);
            return;
        }
        juce::AudioProcessor* processor = track->instrument != nullptr ? static_cast<juce::AudioProcessor*> (track->instrument.get())
                                                                        : track->plugin.get();
        auto* editor = processor != nullptr ? processor->createEditorIfNeeded() : nullptr;
        if (editor == nullptr)
        {
            vstWindows.erase (track);
            return;
        }
        juce::Component::SafePointer<MainComponent> safe (this);
        window = std::make_unique<EditorWindow> (track->name, [safe, track] {
            if (safe != nullptr)
                safe->vstWindows.erase (track);
        });
        window->setContentOwned (editor, true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
    }

    void MainComponent::closeEditorWindows()
    {
        vstWindows.clear();
        closeFxWindows();
    }

    void MainComponent::closeFxWindows()
    {
        fxWindows.clear();
        stripWindow.reset();
        stripTrack = -1;
    }

    void MainComponent::checkFxWindows()
    {
        // Instrument windows of tracks that are gone are closed by the track-removed callback;
        // the strip window goes with its track.
        if (stripWindow != nullptr && (stripTrack < 0 || stripTrack >= (int) engine.tracks.size()))
            closeFxWindows();
    }

    void MainComponent::scanPlugins()
    {
        if (scanning.exchange (true))
            return;
        status ("VST3-plugins zoeken...");
        juce::Component::SafePointer<MainComponent> safe (this);
        const auto folders = settings.pluginFolders;
        auto* e = &engine;
        if (scanJob != nullptr && scanJob->joinable())
            scanJob->join();
        scanJob = std::make_unique<std::thread> ([safe, folders, e] {
            const int found = e->scanPlugins (
                [safe] (const juce::String& name) {
                    juce::MessageManager::callAsync ([safe, name] {
                        if (safe != nullptr)
                            safe->status ("Scannen: " + name);
                    });
                },
                folders);
            juce::MessageManager::callAsync ([safe, found] {
                if (safe == nullptr)
                    return;
                safe->scanning.store (false);
                safe->refreshPlugins();
                safe->status (juce::String (found) + " VST3-plugins gevonden");
            });
        });
    }

    void MainComponent::openStrip (int) {}
    void MainComponent::effectMenu (int) {}
    void MainComponent::knobMenu (int) {}
    void MainComponent::showSettingsPage (int tab) { showSettingsDialog (*this, tab); }
    void MainComponent::sendToResolve() {}
    void MainComponent::loadVideo (int) {}
    std::vector<Advice> MainComponent::buildAdvice() { return {}; }

    void MainComponent::refreshPlugins()
    {
        plugModel.names.clear();
        for (const auto& d : engine.knownPlugins.getTypes())
            plugModel.names.add (d.name);
        plugModel.names.sortNatural();
        plugList.updateContent();
        plugList.repaint();
    }

    void MainComponent::refreshRoots()
    {
        rootBox.clear (juce::dontSendNotification);
        int id = 1;
        auto add = [&] (const juce::String& label, const juce::File& f) {
            if (f.isDirectory())
                rootBox.addItem (label + " | " + f.getFullPathName(), id++);
        };
        add ("Muziek", juce::File::getSpecialLocation (juce::File::userMusicDirectory));
        add ("Thuis", juce::File::getSpecialLocation (juce::File::userHomeDirectory));
        for (const auto& s : settings.sampleFolders)
            if (juce::File::isAbsolutePath (s))
                add ("Map", juce::File (s));
        if (rootBox.getNumItems() > 0)
            rootBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    }

    void MainComponent::selectionChanged() {}
    void MainComponent::fileClicked (const juce::File& file, const juce::MouseEvent&)
    {
        if (file.existsAsFile())
            engine.previewFile (file);
    }
    void MainComponent::fileDoubleClicked (const juce::File&) {}
}
