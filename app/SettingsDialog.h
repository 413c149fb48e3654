#pragma once

#include "app/ui/PadButton.h"
#include "video/resolume/ResolumeLink.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zdaw
{
    class MainComponent;

    // The texts of the Resolume tab's eight editors, as typed.
    struct ResolumeFields
    {
        juce::String host, port, leadMs, layer, firstColumn, sectionOsc, beatOsc, barOsc;
    };

    // The configuration with the typed fields taken in: the host trimmed ("127.0.0.1" when
    // empty); a port of 0, an empty or a non-numeric one gives 7000, others are kept within
    // 1..65535; layer 1..99, first column 1..999, look-ahead 0..500 ms; the section lines as
    // typed, the beat and bar lines trimmed. The other fields stay.
    ResolumeConfig applyResolumeFields (ResolumeConfig config, const ResolumeFields& fields);

    // The content of the settings dialog (900 x 720): a header with the tab pads and, below it,
    // the controls of the shown tab. Every choice takes effect and is saved at once; the dialog
    // has no OK or Cancel. Built anew at each opening; asynchronous answers (file chooser, name
    // box, learned binding) check the panel's weak reference first. Message thread only.
    class SettingsPanel : public juce::Component
    {
    public:
        // Tab ids.
        enum { audioTab = 0, lookTab = 1, filesTab = 3, resolumeTab = 4, controllerTab = 5 };

        // The controller tab's list: one row per controller action, with its binding.
        class ActModel : public juce::ListBoxModel
        {
        public:
            explicit ActModel (SettingsPanel& owner);
            int getNumRows() override;
            void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;

            SettingsPanel& panel;
            std::vector<int> ids;
        };

        explicit SettingsPanel (MainComponent& main);
        ~SettingsPanel() override;

        int tab = lookTab;

        // Shows the controls of the shown tab and sets every lit state from the settings, the
        // Resolume link and the controller map.
        void update();
        void paint (juce::Graphics& g) override;
        void resized() override;
        void selectTab (int id);

        // The stored maps, with the current map's name added when it is not among them.
        void fillMaps();
        // 0 .. 2 take effect at once; 3 asks for a photo file.
        void pickPhoto (int mode);
        // The photo picker's answer: an existing file becomes the own photo; anything else
        // (a cancelled chooser) changes nothing.
        void photoChosen (const juce::File& file);
        // The eight editors' texts into the Resolume configuration, saved to resolume.xml.
        void applyResolume();
        ResolumeFields resolumeFields() const;
        // The label under section pad i: the section's name (or "-"), "  > " and its column.
        juce::String sectionLabel (int i) const;
        // "LEREN": the selected action waits for the next controller message.
        void learn();
        // The controller map's answer once a learned binding is saved.
        void learned();
        // "LOSKOPPELEN": the selected action loses its bindings.
        void unbind();
        // The name box's answer: a name that is not empty once trimmed becomes the current map,
        // saved under it with the current bindings.
        void newMapNamed (const juce::String& name);
        void askNewMap();

        MainComponent& mc;
        juce::String message;

        PadButton tabAudio { "AUDIO & MIDI" }, tabLook { "UITERLIJK" }, tabFiles { "BESTANDEN" };
        PadButton tabResolume { "RESOLUME" }, tabController { "CONTROLLER" };

        std::unique_ptr<juce::AudioDeviceSelectorComponent> devices;

        juce::OwnedArray<PadButton> themeButtons, photoButtons, alphaButtons, dimButtons;
        std::vector<float> alphaValues, dimValues;
        PadButton glowButton { "GLOED + ANIMATIE" };

        PadButton projectFolderButton { "PROJECTMAP" }, exportFolderButton { "EXPORTMAP" }, backupFolderButton { "BACK-UPS" };

        PadButton resolumeOn { "RESOLUME AAN" }, testButton { "TEST" }, blankButton { "SCHERM LEEG" };
        juce::TextEditor hostEditor, portEditor, leadEditor, layerEditor, firstColumnEditor;
        juce::TextEditor sectionOscEditor, beatOscEditor, barOscEditor;
        PadButton sectionsToggle { "SECTIES" }, columnsButton { "> KOLOMMEN" }, clipsButton { "> CLIPS OP LAAG" };
        PadButton tempoToggle { "TEMPO (BPM)" }, resyncPlayToggle { "RESYNC BIJ PLAY" };
        PadButton resyncBarToggle { "RESYNC ELKE MAAT" }, blackOnStopToggle { "LEEG BIJ STOP" };
        juce::OwnedArray<PadButton> sectionButtons;

        juce::ComboBox mapBox;
        PadButton newMapButton { "NIEUWE MAPPING..." }, learnButton { "LEREN" }, unbindButton { "LOSKOPPELEN" };
        ActModel actModel { *this };
        juce::ListBox actionList;

    private:
        std::vector<juce::Component*> tabControls (int id);
        void changeResolume (std::function<void (ResolumeConfig&)> change);
        void lookChanged();
        void openFolder (const juce::File& folder);
        void mapChosen();

        std::unique_ptr<juce::FileChooser> chooser;
        juce::WeakReference<SettingsPanel>::Master masterReference;
        friend class juce::WeakReference<SettingsPanel>;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
    };

    // Opens the settings dialog "ZavoStudio - instellingen" without blocking: a new panel on
    // the look's background, at the given tab when it is 0 or more (else "UITERLIJK"). The
    // window owns the panel; over a main window too small for it, it scrolls the panel in a
    // window of the main window's size. Returns the panel.
    SettingsPanel* showSettingsDialog (MainComponent& main, int tab);
}
