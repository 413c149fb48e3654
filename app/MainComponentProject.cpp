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

        const auto proposed = Settings::projectFolder().getChildFile (juce::File::createLegalFileName (engine.projectName)
                                                                      + ".zavodaw");
        chooser = std::make_unique<juce::FileChooser> ("Project opslaan", proposed, "*.zavodaw");
        juce::Component::SafePointer<MainComponent> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safe] (const juce::FileChooser& fc) {
                                  if (safe == nullptr)
                                      return;
                                  auto file = fc.getResult();
                                  if (file == juce::File())
                                      return;
                                  if (! file.hasFileExtension ("zavodaw"))
                                      file = file.withFileExtension ("zavodaw");
                                  auto& self = *safe;
                                  if (self.engine.save (file))
                                  {
                                      self.settings.lastProject = file.getFullPathName();
                                      self.settings.addRecent (file);
                                      self.settings.save();
                                      self.status (TR ("Opgeslagen: ") + file.getFileName());
                                  }
                                  else
                                  {
                                      self.status (TR ("Opslaan mislukt"));
                                  }
                              });
    }

    void MainComponent::newProject()
    {
        closeEditorWindows();
        engine.newDefaultProject();
        undoStack.clear();
        redoStack.clear();
        lastSnapshot.clear();
        takeSnapshot (false);
        engine.liveTrack.store (0);
        editorsRefreshed();
        repaint();
    }
}
