// The commands that replace or store the whole project: new demo project, open, save and save
// as. None asks about unsaved changes; while an export renders, the replacing ones are refused.

#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "platform/Files.h"

namespace zdaw
{
    // A save without a dialog needs a known file: saveAs, or a project that has no file yet (as
    // one made from a template), goes to the dialog instead. The direct path leaves lastProject
    // and the recent list alone; projectOpened and saveProjectAs fill those.
    void MainComponent::saveProject (bool saveAs)
    {
        if (! saveAs && engine.projectFile != juce::File())
        {
            const auto file = engine.projectFile;
            status (engine.save (file) ? "Opgeslagen: " + file.getFileName() : juce::String ("Opslaan mislukt"));
            return;
        }
        showSaveDialog (proposedProjectFile());
    }

    void MainComponent::showSaveDialog (const juce::File& proposed)
    {
        saveProposal = proposed;
        // The chooser is a member because launchAsync returns at once and the object has to
        // outlive this call until the dialog closes.
        chooser = std::make_unique<juce::FileChooser> ("Project opslaan", proposed, "*.zavodaw");
        juce::Component::SafePointer<MainComponent> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe] (const juce::FileChooser& fc) {
                                  // Cancelling gives an empty File, and the SafePointer turns null
                                  // when the component was deleted while the dialog was open; both
                                  // end here without a save.
                                  if (safe != nullptr && fc.getResult() != juce::File())
                                      safe->saveProjectAs (fc.getResult());
                              });
    }

    // The extension is added after the name is made legal, so a project name with characters a
    // file name can't hold still gives a usable proposal.
    juce::File MainComponent::proposedProjectFile() const
    {
        return Settings::projectFolder().getChildFile (juce::File::createLegalFileName (engine.projectName) + ".zavodaw");
    }

    // Taken by value because the extension may be changed: "lied" becomes "lied.zavodaw". If that
    // file exists the dialog opens again; a name chosen there with the extension skips this branch
    // and is written.
    void MainComponent::saveProjectAs (juce::File file)
    {
        if (! file.hasFileExtension ("zavodaw"))
        {
            file = file.withFileExtension ("zavodaw");
            // The dialog warned about the name that was chosen, not about this one: it asks again,
            // proposing the file that would be replaced.
            if (file.exists())
            {
                showSaveDialog (file);
                return;
            }
        }
        if (engine.save (file))
        {
            // The settings change only after a successful write, so a failed save never enters the
            // recent list.
            settings.lastProject = file.getFullPathName();
            settings.addRecent (file);
            settings.save();
            status (TR ("Opgeslagen: ") + file.getFileName());
        }
        else
        {
            status (TR ("Opslaan mislukt"));
        }
    }

    // The order counts: editor windows close before the engine replaces its tracks, and
    // resetHistory runs after that, so that the new project is the first snapshot and undo can't
    // lead back to the previous one.
    void MainComponent::newProject()
    {
        if (projectReplaceRefused())
            return;
        closeEditorWindows();
        engine.newDefaultProject();
        resetHistory();
        engine.liveTrack.store (0);
        arrange.selectedClip = -1;
        editorsRefreshed();
        arrange.updateScroll();
        repaint();
    }

    void MainComponent::openProject()
    {
        if (projectReplaceRefused())
            return;
        chooser = std::make_unique<juce::FileChooser> ("Project openen", Settings::projectFolder(), "*.zavodaw");
        juce::Component::SafePointer<MainComponent> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& fc) {
                                  if (safe != nullptr && fc.getResult().existsAsFile())
                                      safe->openProjectFile (fc.getResult());
                              });
    }

    void MainComponent::projectOpened (const juce::File& file)
    {
        settings.lastProject = file.getFullPathName();
        settings.addRecent (file);
        settings.save();
        status (TR ("Geopend: ") + file.getFileName());
        resetHistory();
    }

    // The refusal is tested again although openProject did so before its dialog: an export may
    // have started while the dialog was open.
    void MainComponent::openProjectFile (const juce::File& file)
    {
        if (! zplat::isRegularFile (file) || projectReplaceRefused())
            return;
        closeEditorWindows();
        if (engine.load (file))
        {
            projectOpened (file);
        }
        else
        {
            // A failed load changes nothing: the project and its history stay.
            status (TR ("Kon ") + file.getFileName() + " niet openen");
        }
        // Runs after a failed load as well: the editor windows are closed by then, so the
        // selection and layout are set again in both cases.
        arrange.selectedClip = -1;
        selectTrack (0);
        arrange.updateScroll();
        resized();
        repaint();
    }
}
