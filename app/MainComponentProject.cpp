#include "app/MainComponent.h"

#include "app/core/Lang.h"

namespace zdaw
{
    void MainComponent::saveProject (bool saveAs)
    {
        if (! saveAs && engine.projectFile != juce::File())
        {
            const auto file = engine.projectFile;
            status (engine.save (file) ? "Opgeslagen: " + file.getFileName() : juce::String ("Opslaan mislukt"));
            return;
        }

        chooser = std::make_unique<juce::FileChooser> ("Project opslaan", proposedProjectFile(), "*.zavodaw");
        juce::Component::SafePointer<MainComponent> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe] (const juce::FileChooser& fc) {
                                  if (safe != nullptr && fc.getResult() != juce::File())
                                      safe->saveProjectAs (fc.getResult());
                              });
    }

    juce::File MainComponent::proposedProjectFile() const
    {
        return Settings::projectFolder().getChildFile (juce::File::createLegalFileName (engine.projectName) + ".zavodaw");
    }

    void MainComponent::saveProjectAs (juce::File file)
    {
        if (! file.hasFileExtension ("zavodaw"))
            file = file.withFileExtension ("zavodaw");
        if (engine.save (file))
        {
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

    void MainComponent::newProject()
    {
        closeEditorWindows();
        engine.newDefaultProject();
        resetHistory();
        engine.liveTrack.store (0);
        editorsRefreshed();
        repaint();
    }
}
