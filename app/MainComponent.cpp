/*
 * Builds the running workstation out of its stored settings and takes it apart again in an order
 * that keeps the engine usable until nothing depends on it. Start-up is one long sequence in which
 * later steps read what earlier ones left: settings feed the look, the audio device and the MIDI
 * ports, and the project is in place before the pages are shown. A marker file written around the
 * project load carries the news of a crash from one run to the next. Shut-down stops timers and
 * jobs first, then closes windows, stores settings and finally closes the audio device.
 */
#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "live/SvxMain.h"
#include "app/ui/Look.h"
#include "instrument/presets/FactoryPresets.h"
#include "platform/Files.h"
#include "platform/TextInput.h"

namespace zdaw
{
    // The function lives in a local static made on the first call and is returned by reference, so
    // assigning to the result changes what every later now() reads.
    std::function<double()>& MainComponent::clock()
    {
        static std::function<double()> c = [] { return juce::Time::getMillisecondCounterHiRes(); };
        return c;
    }

    juce::File MainComponent::loadMarkerFile()
    {
        return Settings::folder().getChildFile ("project-laden.txt");
    }

    MainComponent::Activity::Activity (DawEngine& e) : engine (e) {}
    // Reads the real counter, not clock(), so replacing the clock leaves activity times untouched.
    void MainComponent::Activity::stamp() { engine.lastActivityMs.store (juce::Time::getMillisecondCounterHiRes()); }
    void MainComponent::Activity::mouseDown (const juce::MouseEvent&) { stamp(); }
    void MainComponent::Activity::mouseDrag (const juce::MouseEvent&) { stamp(); }
    void MainComponent::Activity::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) { stamp(); }

    MainComponent::MainComponent() : menuBar (this)
    {
        startUp();
    }

    // Runs once, from the constructor body, when all members already exist.
    void MainComponent::startUp()
    {
        // 1-3: settings, look, background photo.
        settings.load();
        AIGenerator::setPlanEndpoint (settings.planEndpoint);
        auto& lk = look();
        lk.theme = settings.theme;
        lk.pal = paletteFor (settings.theme);
        lk.photo = settings.photoMode != 0;
        // Without a photo the panels are fully opaque (1.0) and the stored alpha is left as it is
        // in the settings.
        lk.panelAlpha = settings.photoMode != 0 ? settings.panelAlpha : 1.0f;
        lk.glow = settings.glow;
        reloadBackground();
        setWantsKeyboardFocus (true);

        // 5-7: the demo project, the last project, audio.
        engine.newDefaultProject();
        // Comes after the default project, which therefore stays in place on each early return of
        // this call.
        loadLastProject();
        engine.renderThreads.store (settings.renderThreads);
        engine.startAudio (settings.deviceSetup.get());

        // 8-10: transport icons and callbacks, the assistant page, children.
        fillIcons();
        installTransportCallbacks();
        // Filled in without a notification, so that restoring the key does not count as an edit by
        // the user.
        ai.keyBox.setText (settings.aiKey, juce::dontSendNotification);
        for (auto* b : headerPads())
            addAndMakeVisible (*b);
        // Must follow the loop above, which makes the pads it adds visible.
        djButton.setVisible (false);
        // addChildComponent leaves a page hidden; of these three only the arrangement is shown
        // next.
        for (juce::Component* page : std::initializer_list<juce::Component*> { &arrange, &piano, &dj })
            addChildComponent (page);
        arrange.setVisible (true);

        // 11-12: mastering settings.
        loadMasterSettings();

        // 13-17: controller map, MIDI output, engine flags, activity listener.
        engine.midiMap.loadLast();
        if (settings.midiOut.isNotEmpty())
            engine.openMidiOut (settings.midiOut);
        engine.clockOut.store (settings.clockOut);
        engine.clockIn.store (settings.clockIn);
        engine.idleStop.store (settings.idleSilent);
        activity = std::make_unique<Activity> (engine);
        // The desktop keeps a plain pointer to the listener, so the destructor has to remove it
        // before the object goes.
        juce::Desktop::getInstance().addGlobalMouseListener (activity.get());
        // Start-up itself counts as activity; otherwise idle time would be measured from the
        // engine's initial value.
        engine.lastActivityMs.store (juce::Time::getMillisecondCounterHiRes());

        // 18-20: Resolume link, pages' callbacks.
        resolume = std::make_unique<ResolumeLink> (engine);
        resolumeButton.colour = juce::Colour (0xff2ee6a6);
        installPageCallbacks();
        installEditorCallbacks();

        // 21-22: menu bar and browser.
        addAndMakeVisible (menuBar);
        for (auto* b : { &tabInstr, &tabFiles, &tabPlugins, &addRootButton, &scanButton, &addVstFolderButton })
        {
            b->fontSize = 10.0f;
            addAndMakeVisible (*b);
        }
        installBrowserCallbacks();
        preview.onFailed = [this] (const juce::File& f) { status (TR ("Kon ") + f.getFileName() + TR (" niet openen")); };
        tabInstr.onClick = [this] { setBrowserTab (0); };
        tabFiles.onClick = [this] { setBrowserTab (1); };
        tabPlugins.onClick = [this] { setBrowserTab (2); };
        // The folder list was built on this thread and reads directories there, so it has to run
        // before the tree can fill.
        browserThread.startThread (juce::Thread::Priority::low);
        fileTree.addListener (this);
        fileTree.setDragAndDropDescription ("zdfile");
        fileTree.setItemHeight (22);
        fileTree.setColour (juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
        fileTree.setMultiSelectEnabled (true);
        addChildComponent (fileTree);
        addChildComponent (rootBox);
        rootBox.onChange = [this] { rootChosen(); };
        plugList.setModel (&plugModel);
        plugList.setRowHeight (34);
        plugList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        addChildComponent (plugList);
        presetList.setModel (&presetModel);
        presetList.setRowHeight (24);
        presetList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        presetList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
        addChildComponent (presetList);
        refreshRoots();
        refreshPlugins();
        setBrowserTab (0);

        // 23-24: video panel, mixers, scroll wrappers, splitters.
        mixerBig.wide = true;
        installMixerCallbacks (mixerBig);
        installMixerCallbacks (mixerSmall);
        for (auto* w : { &mixerBigW, &sessionW, &aiW, &masterW, &helpW, &patternW, &kickW, &videoW, &mixerSmallW })
            addChildComponent (*w);
        // The text sizes are recorded before setSize below causes the first layout, so a size
        // changed by a layout cannot end up as the base.
        for (auto* b : { &arrangeButton, &mixerButton, &livePageButton, &sessionButton, &djButton, &aiButton,
                         &masterButton, &helpButton, &clickButton, &addSynthButton, &addDrumsButton, &zoomInButton,
                         &zoomOutButton, &loopTextButton, &resolveButton, &resolumeButton })
            baseTextSizes[b] = b->fontSize;
        addAndMakeVisible (browserSplit);
        addAndMakeVisible (dockSplit);
        browserSplit.onDown = [this] { browserSplitDown(); };
        browserSplit.onDrag = [this] (int d) { browserSplitDrag (d); };
        browserSplit.onUp = [this] { splitDone(); };
        browserSplit.onDoubleClick = [this] {
            settings.browserOpen = ! settings.browserOpen;
            resized();
            repaint();
            settings.save();
        };
        dockSplit.onDown = [this] { dockSplitDown(); };
        dockSplit.onDrag = [this] (int d) { dockSplitDrag (d); };
        dockSplit.onUp = [this] { splitDone(); };
        dockSplit.onDoubleClick = [this] {
            settings.dockOpen = ! settings.dockOpen;
            resized();
            repaint();
            settings.save();
        };

        // 25-29.
        setSize (1600, 1000);
        autosaveAt = now();
        engine.liveTrack.store (0);
        editorsRefreshed();
        setView (0);
        takeSnapshot (false);
        // About one tick per 33 ms, started once the view and the first snapshot are in place.
        startTimerHz (30);
        DawEngine::log ("ZavoStudio 0.99.9 gestart: " + engine.projectName + " (" + engine.audioDescription() + ")");
    }

    // Leaves the current project alone when there is no stored path, the path is unusable or the
    // marker blames that same project.
    void MainComponent::loadLastProject()
    {
        // A load that ended the program leaves its marker behind: that project is not tried
        // again, so the program can start at all.
        const auto marker = loadMarkerFile();
        if (marker.existsAsFile())
        {
            juce::String crashed;
            zplat::readUtf8File (marker, crashed);
            // Deleted before the comparison, so one crash causes one skip. Example: loading A ends
            // the program; the next start finds A in the marker and skips it. A normal exit then
            // stores the project open at that time, but if that run is killed with A still in the
            // settings, the following start tries A again.
            marker.deleteFile();
            DawEngine::log ("Laatste project niet geopend: het programma stopte de vorige keer tijdens het laden van "
                            + crashed.trim() + "; het standaardproject wordt gebruikt");
            // Only a match stops the load: a marker naming A does not hold back a stored project
            // B.
            if (crashed.trim() == settings.lastProject)
                return;
        }

        if (settings.lastProject.isEmpty())
            return;
        // A relative path becomes an empty File, which the check below turns away, instead of
        // being resolved against the working directory.
        const juce::File last (juce::File::isAbsolutePath (settings.lastProject) ? settings.lastProject : juce::String());
        if (! zplat::isRegularFile (last))
            return;

        // Written before the load and deleted right after it, whether the load succeeded or
        // returned false. Only a program that ends in between leaves it behind.
        zplat::replaceFileAtomically (marker, last.getFullPathName());
        const bool loaded = engine.load (last);
        marker.deleteFile();
        if (! loaded)
            DawEngine::log ("Laatste project kon niet worden geopend: " + last.getFullPathName());
    }

    // A missing or unreadable file keeps the settings the engine already holds. They are published
    // to the chain either way, and the page is refreshed last so that it shows the result.
    void MainComponent::loadMasterSettings()
    {
        const auto file = Settings::folder().getChildFile ("master.xml");
        if (file.existsAsFile())
            if (auto xml = zplat::parseXmlFile (file))
                engine.masterSettings.fromXml (*xml);
        engine.masterChain.publish (engine.masterSettings);
        master.refresh();
    }

    // When no XML is made, nothing is written and an earlier file stays.
    void MainComponent::saveMaster()
    {
        if (auto xml = engine.masterSettings.toXml())
            zplat::replaceFileAtomically (Settings::folder().getChildFile ("master.xml"), xml->toString());
    }

    // The order matters: whatever can still call into this component or use the engine is stopped
    // before the members are destroyed. The engine is declared first among them and so goes last.
    MainComponent::~MainComponent()
    {
        if (activity != nullptr)
            juce::Desktop::getInstance().removeGlobalMouseListener (activity.get());
        stopTimer();
        jobs.wait();   // a running export finishes before its engine goes
        // Video jobs: an MP4 export still rendering its master is waited for; its MP4 writing
        // and sound extractions stop where they are, leaving no partial file.
        for (auto* videoJobs : { &youTubeJobs, &videoSoundJobs })
            for (auto& job : *videoJobs)
                job->signalThreadShouldExit();
        // Both lists were signalled in full before the first job is destroyed, so the jobs wind
        // down side by side instead of one after another.
        youTubeJobs.clear();
        videoSoundJobs.clear();
        // A thumbnail finished late must not call back into a component that is being destroyed.
        if (arrange.thumbs != nullptr)
            arrange.thumbs->onReady = nullptr;
        videoWindow.reset();
        closeEditorWindows();
        // The engine outlives the window maps declared after it, so a removal reported during its
        // own destruction would reach members that are already gone.
        engine.onTrackRemoved = nullptr;
        engine.onInsertRemoved = nullptr;

        // Only a device that opened is worth keeping: after a start without one, the manager's
        // state names whatever type was tried last, and the stored choice (a USB interface that
        // was not plugged in) stays for the next start.
        if (engine.audioDeviceEverStarted())
            if (auto state = engine.deviceManager.createStateXml())
                settings.deviceSetup = std::move (state);
        // A project never saved to a file stores an empty path, and the next start then stays with
        // the default project.
        settings.lastProject = engine.projectFile == juce::File() ? juce::String() : engine.projectFile.getFullPathName();
        settings.save();

        if (liveModule != nullptr)
        {
            // The module is saved while it still exists and the audio device is still open; the
            // reset follows.
            sorvantixSave (liveModule.get());
            liveModule.reset();
        }
        // Closing the device ends the audio callbacks before the destruction of the members
        // begins.
        engine.deviceManager.closeAudioDevice();
        fileTree.removeListener (this);
        preview.stop();
        DawEngine::log ("ZavoStudio gestopt");
    }
}
