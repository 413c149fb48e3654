/*
 * Builds the settings window: one panel with five tabs for audio, look, folders, Resolume and
 * controller mapping. All controls are children of the panel from the start; selectTab() stores
 * the tab, and update() shows the controls that tabControls() lists for it and lights the buttons
 * from the current settings, while paint() draws the headings and texts around them. Button clicks
 * and typed text go to the state held by MainComponent, are saved, and are then shown again
 * through update() or repaint(). Callbacks that can arrive after the panel has closed hold a weak
 * reference to it.
 */
#include "app/SettingsDialog.h"

#include "app/ControllerActions.h"
#include "app/MainComponent.h"
#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/ScrollWrap.h"
#include "app/ui/StudioLogo.h"

namespace zdaw
{
    namespace
    {
        const juce::Colour resolumeGreen { 0xff2ee6a6 };

        juce::Font monoFont (float size)
        {
            return juce::Font (juce::Font::getDefaultMonospacedFontName(), size, juce::Font::plain);
        }

        void heading (juce::Graphics& g, const juce::String& text, int y)
        {
            // The text is translated here, so callers pass the untranslated key and must not wrap
            // it in TR themselves.
            g.setColour (look().pal.dim);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            zfit::drawText (g, TR (text), 24, y, 860, 16, juce::Justification::centredLeft);
        }

        // Word-wrapped text from the top left of the area, at most maxLines lines.
        void wrapped (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float size, juce::Colour colour,
                      int maxLines)
        {
            juce::AttributedString s;
            s.append (text, juce::Font (size), colour);
            s.setWordWrap (juce::AttributedString::byWord);
            juce::TextLayout layout;
            layout.createLayout (s, (float) area.getWidth());
            // Restores the clip region on return, so the line limit set below does not cut off
            // what the caller draws next.
            juce::Graphics::ScopedSaveState state (g);
            const float lineHeight = juce::Font (size).getHeight();
            // The limit on lines is a clip, not a layout setting: size 13 with 6 lines gives a
            // height of 78, so in an area 120 high whatever falls below the first 78 pixels is not
            // drawn.
            g.reduceClipRegion (area.withHeight (juce::jmin (area.getHeight(), (int) std::ceil (lineHeight * (float) maxLines))));
            layout.draw (g, area.toFloat());
        }

        void label (juce::Graphics& g, const juce::String& text, int x, int y, int w)
        {
            g.setColour (look().pal.dim);
            g.setFont (juce::Font (10.5f, juce::Font::bold));
            zfit::drawText (g, TR (text), x, y, w, 14, juce::Justification::centredLeft);
        }
    }

    ResolumeConfig applyResolumeFields (ResolumeConfig config, const ResolumeFields& fields)
    {
        // The config comes in by value and only the typed fields are replaced, so settings without
        // a text field, such as enabled, mode and the sync switches, pass through unchanged.
        config.host = fields.host.trim();
        if (config.host.isEmpty())
            config.host = "127.0.0.1";
        const int port = fields.port.trim().getIntValue();
        // Text without a number reads as 0 and falls back to 7000, while a number that is too high
        // is clamped: "" gives 7000 and "70000" gives 65535.
        config.port = port <= 0 ? 7000 : juce::jlimit (1, 65535, port);
        // An empty field reads as 0 and is raised to 1, and the same goes for the first column
        // below. The lead time may be 0, so there an empty field means no lead.
        config.layer = juce::jlimit (1, 99, fields.layer.trim().getIntValue());
        config.firstColumn = juce::jlimit (1, 999, fields.firstColumn.trim().getIntValue());
        config.leadMs = juce::jlimit (0, 500, fields.leadMs.trim().getIntValue());
        // Taken over as typed, line breaks and outer spaces included, because it holds several
        // lines; the two single addresses below are trimmed.
        config.sectionOsc = fields.sectionOsc;
        config.beatOsc = fields.beatOsc.trim();
        config.barOsc = fields.barOsc.trim();
        return config;
    }

    //==============================================================================
    SettingsPanel::ActModel::ActModel (SettingsPanel& owner) : panel (owner), ids (allMidiActions()) {}

    // A row number is an index into ids, so learn() and unbind() can turn the selected row into an
    // action id by the same index.
    int SettingsPanel::ActModel::getNumRows() { return (int) ids.size(); }

    void SettingsPanel::ActModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
    {
        // JUCE may ask to paint rows past the end of the list, so the index is checked before ids
        // is read.
        if (row < 0 || row >= (int) ids.size())
            return;
        const auto& pal = look().pal;
        const int id = ids[(size_t) row];
        if (selected)
            g.fillAll (pal.lime.withAlpha (0.25f));
        g.setColour (pal.text);
        g.setFont (12.0f);
        zfit::drawText (g, midiActionName (id), 10, 0, width / 2 - 10, height,
                        juce::Justification::centredLeft);

        auto& map = panel.mc.engine.midiMap;
        g.setFont (monoFont (11.0f));
        juce::String text;
        // learn() stores the id of the action that waits for a controller in learnTarget. That row
        // shows the waiting text in red instead of its binding until the target changes.
        if (map.learnTarget.load() == id)
        {
            g.setColour (pal.red);
            text = TR ("... wacht op je controller");
        }
        else
        {
            text = map.bindingText (id);
            g.setColour (text.isEmpty() ? pal.dim : pal.lime);
            if (text.isEmpty())
                text = "-";
        }
        zfit::drawText (g, text, width / 2, 0, width / 2 - 10, height, juce::Justification::centredRight);
    }

    //==============================================================================
    SettingsPanel::SettingsPanel (MainComponent& main) : mc (main)
    {
        // The tab buttons are visible at all times. The controls of the tabs are added below with
        // addChildComponent, which leaves them hidden until update() shows those of the current
        // tab.
        for (auto* b : { &tabAudio, &tabLook, &tabFiles, &tabResolume, &tabController })
            addAndMakeVisible (b);
        tabAudio.onClick = [this] { selectTab (audioTab); };
        tabLook.onClick = [this] { selectTab (lookTab); };
        tabFiles.onClick = [this] { selectTab (filesTab); };
        tabResolume.onClick = [this] { selectTab (resolumeTab); };
        tabController.onClick = [this] { selectTab (controllerTab); };

        // AUDIO & MIDI, with the framework's texts in the interface language.
        juce::LocalisedStrings::setCurrentMappings (frameworkTexts (uiLang()));
        // No audio inputs are offered, and one to two outputs. MIDI inputs are listed, the MIDI
        // output selector is left out, channels appear as stereo pairs, and the advanced options
        // are not hidden behind a button.
        devices = std::make_unique<juce::AudioDeviceSelectorComponent> (mc.engine.deviceManager, 0, 0, 1, 2, true, false,
                                                                        true, false);
        addChildComponent (*devices);

        // UITERLIJK
        for (int i = 0; i < 4; ++i)
        {
            // The index is also the value stored in settings.theme, so the button order must stay
            // that of themeNames(); another order would change what a saved setting selects.
            auto* b = themeButtons.add (new PadButton (themeNames()[(size_t) i]));
            b->onClick = [this, i] {
                mc.settings.theme = i;
                lookChanged();
            };
        }
        // The position in this list is the photoMode that gets stored, and pickPhoto() treats
        // index 3 as the one that asks for a file. A new entry in between would shift both.
        const char* photoNames[] = { "GEEN FOTO", "GEVEL (STANDAARD)", "ZAVOVST-FOTO", "EIGEN FOTO..." };
        for (int i = 0; i < 4; ++i)
            photoButtons.add (new PadButton (photoNames[i]))->onClick = [this, i] { pickPhoto (i); };
        const std::pair<const char*, float> alphas[] = { { "SOLID", 0.95f }, { "LICHT", 0.85f }, { "MEDIUM", 0.72f },
                                                         { "STERK", 0.55f }, { "GLAS", 0.35f },
                                                         { "BIJNA ONZICHTBAAR", 0.18f } };
        for (const auto& [name, value] : alphas)
        {
            // The values are pushed in step with the buttons, and update() pairs the two by index
            // to find the button to light. The dim values below work the same way.
            alphaValues.push_back (value);
            // The value is copied into the lambda under a new name: the click comes long after
            // this loop has ended, and before C++20 a structured binding cannot be captured
            // directly.
            alphaButtons.add (new PadButton (name))->onClick = [this, v = value] {
                mc.settings.panelAlpha = v;
                lookChanged();
            };
        }
        const std::pair<const char*, float> dims[] = { { "HELDER", 0.0f }, { "IETS DONKER", 0.15f }, { "DONKER", 0.3f },
                                                       { "DONKERDER", 0.5f }, { "HEEL DONKER", 0.7f } };
        for (const auto& [name, value] : dims)
        {
            dimValues.push_back (value);
            dimButtons.add (new PadButton (name))->onClick = [this, v = value] {
                mc.settings.photoDim = v;
                lookChanged();
            };
        }
        glowButton.onClick = [this] {
            mc.settings.glow = ! mc.settings.glow;
            lookChanged();
        };
        for (auto* row : { &themeButtons, &photoButtons, &alphaButtons, &dimButtons })
            for (auto* b : *row)
                addChildComponent (b);
        addChildComponent (glowButton);

        // BESTANDEN
        projectFolderButton.onClick = [this] { openFolder (Settings::projectFolder()); };
        exportFolderButton.onClick = [this] { openFolder (Settings::exportFolder()); };
        backupFolderButton.onClick = [this] { openFolder (Settings::backupFolder()); };
        for (auto* b : { &projectFolderButton, &exportFolderButton, &backupFolderButton })
            addChildComponent (b);

        // RESOLUME
        resolumeOn.colour = resolumeGreen;
        resolumeOn.onClick = [this] { changeResolume ([] (ResolumeConfig& c) { c.enabled = ! c.enabled; }); };
        testButton.onClick = [this] {
            if (mc.resolume == nullptr)
                return;
            // A test while the output is off first turns it on. That goes through
            // changeResolume(), so it is saved and stays on after the test.
            if (! mc.resolume->getConfig().enabled)
                changeResolume ([] (ResolumeConfig& c) { c.enabled = true; });
            mc.resolume->sendTest();
            update();
        };
        // Unlike the test, this leaves the enabled setting as it is. The repaint refreshes the
        // status text that paint() draws.
        blankButton.onClick = [this] {
            if (mc.resolume != nullptr)
                mc.resolume->blackout();
            repaint();
        };
        sectionsToggle.onClick = [this] { changeResolume ([] (ResolumeConfig& c) { c.sections = ! c.sections; }); };
        // Mode 0 steers columns and mode 1 steers clips. The layer applies to clips, so update()
        // enables its editor in mode 1 alone.
        columnsButton.onClick = [this] { changeResolume ([] (ResolumeConfig& c) { c.mode = 0; }); };
        clipsButton.onClick = [this] { changeResolume ([] (ResolumeConfig& c) { c.mode = 1; }); };
        tempoToggle.onClick = [this] { changeResolume ([] (ResolumeConfig& c) { c.tempo = ! c.tempo; }); };
        resyncPlayToggle.onClick = [this] { changeResolume ([] (ResolumeConfig& c) { c.resyncPlay = ! c.resyncPlay; }); };
        resyncBarToggle.onClick = [this] { changeResolume ([] (ResolumeConfig& c) { c.resyncBar = ! c.resyncBar; }); };
        blackOnStopToggle.onClick = [this] {
            changeResolume ([] (ResolumeConfig& c) { c.blackOnStop = ! c.blackOnStop; });
        };
        for (int i = 0; i < 8; ++i)
            sectionButtons.add (new PadButton (juce::String (i + 1)))->onClick = [this, i] {
                if (mc.resolume != nullptr)
                    mc.resolume->triggerSection (i);
                update();
            };

        // Without a Resolume link the fields show the defaults of ResolumeConfig, and edits to
        // them are dropped by applyResolume().
        const ResolumeConfig config = mc.resolume != nullptr ? mc.resolume->getConfig() : ResolumeConfig();
        // The false keeps setText from sending a change message, and onTextChange is attached
        // further down, so filling the fields does not write the config back while the panel is
        // being built.
        hostEditor.setText (config.host, false);
        portEditor.setText (juce::String (config.port), false);
        leadEditor.setText (juce::String (config.leadMs), false);
        layerEditor.setText (juce::String (config.layer), false);
        firstColumnEditor.setText (juce::String (config.firstColumn), false);
        sectionOscEditor.setText (config.sectionOsc, false);
        beatOscEditor.setText (config.beatOsc, false);
        barOscEditor.setText (config.barOsc, false);
        // These restrictions limit length and characters, not the range. Five digits still allow
        // 99999, which applyResolumeFields() brings down to 65535.
        portEditor.setInputRestrictions (5, "0123456789");
        leadEditor.setInputRestrictions (3, "0123456789");
        layerEditor.setInputRestrictions (2, "0123456789");
        firstColumnEditor.setInputRestrictions (3, "0123456789");
        // Several lines without word wrap: a long address scrolls sideways, so each line on screen
        // is one line of the text.
        sectionOscEditor.setMultiLine (true, false);
        sectionOscEditor.setReturnKeyStartsNewLine (true);
        sectionOscEditor.setTextToShowWhenEmpty (TR ("DROP = /composition/layers/3/clips/2/connect 1"), juce::Colours::grey);
        beatOscEditor.setTextToShowWhenEmpty (TR ("elke tel, bv. /composition/layers/4/clips/1/connect 1"), juce::Colours::grey);
        barOscEditor.setTextToShowWhenEmpty (TR ("elke maat, bv. /composition/layers/5/clips/1/connect 1"), juce::Colours::grey);
        for (auto* e : { &hostEditor, &portEditor, &leadEditor, &layerEditor, &firstColumnEditor })
            e->setFont (monoFont (15.0f));
        for (auto* e : { &sectionOscEditor, &beatOscEditor, &barOscEditor })
            e->setFont (monoFont (12.5f));
        for (auto* e : { &hostEditor, &portEditor, &leadEditor, &layerEditor, &firstColumnEditor, &sectionOscEditor,
                         &beatOscEditor, &barOscEditor })
        {
            // Runs on each edit, so a change is applied and saved while typing, without a confirm
            // button.
            e->onTextChange = [this] { applyResolume(); };
            addChildComponent (e);
        }
        for (auto* b : { &resolumeOn, &testButton, &blankButton, &sectionsToggle, &columnsButton, &clipsButton,
                         &tempoToggle, &resyncPlayToggle, &resyncBarToggle, &blackOnStopToggle })
            addChildComponent (b);
        for (auto* b : sectionButtons)
            addChildComponent (b);

        // CONTROLLER
        mapBox.onChange = [this] { mapChosen(); };
        newMapButton.fontSize = 11.0f;
        newMapButton.onClick = [this] { askNewMap(); };
        learnButton.fontSize = 11.0f;
        learnButton.colour = look().pal.red;
        learnButton.onClick = [this] { learn(); };
        unbindButton.fontSize = 11.0f;
        unbindButton.onClick = [this] { unbind(); };
        actionList.setModel (&actModel);
        actionList.setRowHeight (24);
        actionList.setColour (juce::ListBox::backgroundColourId, juce::Colours::black.withAlpha (0.3f));
        for (auto* c : std::initializer_list<juce::Component*> { &mapBox, &newMapButton, &learnButton, &unbindButton, &actionList })
            addChildComponent (c);

        // The map's notification outlives the panel; it holds only the weak reference.
        juce::WeakReference<SettingsPanel> weak (this);
        mc.engine.midiMap.learnedCallback = [weak] {
            if (auto* panel = weak.get())
                panel->learned();
        };

        fillMaps();
        // This calls resized(), which uses the device selector and the button rows, so it has to
        // come after they are created.
        setSize (900, 720);
        update();
    }

    SettingsPanel::~SettingsPanel()
    {
        // The list holds a plain pointer to actModel. Cutting it here keeps the list from calling
        // a model that has been destroyed while the members are taken down.
        actionList.setModel (nullptr);
        // From here on the weak references held by the learn callback, the photo chooser and the
        // name box give null, so a late call does nothing.
        masterReference.clear();
    }

    //==============================================================================
    std::vector<juce::Component*> SettingsPanel::tabControls (int id)
    {
        // This list decides what is shown on each tab. A control that is a child of the panel but
        // missing here is not handled by update() and stays hidden.
        std::vector<juce::Component*> list;
        auto addRow = [&list] (juce::OwnedArray<PadButton>& row) {
            for (auto* b : row)
                list.push_back (b);
        };
        // An unknown id gives an empty list, and selecting one would hide the controls of all five
        // tabs.
        switch (id)
        {
            case audioTab: list.push_back (devices.get()); break;
            case lookTab:
                addRow (themeButtons);
                addRow (photoButtons);
                addRow (alphaButtons);
                addRow (dimButtons);
                list.push_back (&glowButton);
                break;
            case filesTab: list = { &projectFolderButton, &exportFolderButton, &backupFolderButton }; break;
            case resolumeTab:
                list = { &resolumeOn, &testButton, &blankButton, &hostEditor, &portEditor, &leadEditor, &sectionsToggle,
                         &columnsButton, &clipsButton, &layerEditor, &firstColumnEditor, &tempoToggle, &resyncPlayToggle,
                         &resyncBarToggle, &blackOnStopToggle, &sectionOscEditor, &beatOscEditor, &barOscEditor };
                addRow (sectionButtons);
                break;
            case controllerTab: list = { &mapBox, &newMapButton, &learnButton, &unbindButton, &actionList }; break;
            default: break;
        }
        return list;
    }

    void SettingsPanel::selectTab (int id)
    {
        // Stored first, because update() compares each tab's id with it.
        tab = id;
        update();
    }

    void SettingsPanel::update()
    {
        // Goes through all tabs, not just the new one, so the controls of the tab being left are
        // hidden in the same pass.
        for (int id : { audioTab, lookTab, filesTab, resolumeTab, controllerTab })
            for (auto* c : tabControls (id))
                c->setVisible (id == tab);

        tabAudio.lit = tab == audioTab;
        tabLook.lit = tab == lookTab;
        tabFiles.lit = tab == filesTab;
        tabResolume.lit = tab == resolumeTab;
        tabController.lit = tab == controllerTab;

        const auto& s = mc.settings;
        for (int i = 0; i < themeButtons.size(); ++i)
            themeButtons[i]->lit = s.theme == i;
        for (int i = 0; i < photoButtons.size(); ++i)
            photoButtons[i]->lit = s.photoMode == i;
        // Floats are compared with a margin, since a stored value need not come back bit for bit.
        // The choices lie at least 0.1 apart, so no more than one button lights: 0.72 lights the
        // third, and 0.80 lights none.
        for (int i = 0; i < alphaButtons.size(); ++i)
            alphaButtons[i]->lit = std::abs (alphaValues[(size_t) i] - s.panelAlpha) < 0.01f;
        for (int i = 0; i < dimButtons.size(); ++i)
            dimButtons[i]->lit = std::abs (dimValues[(size_t) i] - s.photoDim) < 0.01f;
        glowButton.lit = s.glow;

        const ResolumeConfig config = mc.resolume != nullptr ? mc.resolume->getConfig() : ResolumeConfig();
        resolumeOn.lit = config.enabled;
        resolumeOn.text = config.enabled ? "RESOLUME AAN" : "RESOLUME UIT";
        sectionsToggle.lit = config.sections;
        columnsButton.lit = config.mode == 0;
        clipsButton.lit = config.mode == 1;
        tempoToggle.lit = config.tempo;
        resyncPlayToggle.lit = config.resyncPlay;
        resyncBarToggle.lit = config.resyncBar;
        blackOnStopToggle.lit = config.blackOnStop;
        layerEditor.setEnabled (config.mode == 1);
        const int current = mc.resolume != nullptr ? mc.resolume->currentTarget() : 0;
        // The current target is a column number and the buttons count from the first column: with
        // firstColumn 5 and target 7, the third button (i = 2) lights.
        for (int i = 0; i < sectionButtons.size(); ++i)
            sectionButtons[i]->lit = current == config.firstColumn + i;

        // A target of 0 or higher is an action waiting for the controller; a negative one means
        // that nothing is being learned.
        learnButton.lit = mc.engine.midiMap.learnTarget.load() >= 0;

        repaint();
        for (auto* child : getChildren())
            child->repaint();
    }

    void SettingsPanel::resized()
    {
        const int tabs = 5;
        PadButton* tabButtons[] = { &tabAudio, &tabLook, &tabFiles, &tabResolume, &tabController };
        // The tabs stand 106 pixels apart and are 102 wide, so the fifth runs from 674 to 776,
        // within the panel's width of 900.
        for (int i = 0; i < tabs; ++i)
            tabButtons[i]->setBounds (250 + i * 106, 10, 102, 36);

        // The selector is the one control that follows the panel's size, 868 by 642 at 900 by 720;
        // the others have fixed places. The limit at 0 prevents a negative size when the panel is
        // very small.
        devices->setBounds (16, 72, juce::jmax (0, getWidth() - 32), juce::jmax (0, getHeight() - 78));

        // The rows on this tab start 20 pixels below their headings in paint(): heading at 76,
        // buttons at 96, and so on by steps of 90. Moving a row means moving its heading as well.
        for (int i = 0; i < themeButtons.size(); ++i)
            themeButtons[i]->setBounds (24 + 188 * i, 96, 180, 46);
        for (int i = 0; i < photoButtons.size(); ++i)
            photoButtons[i]->setBounds (24 + 208 * i, 186, 200, 46);
        for (int i = 0; i < alphaButtons.size(); ++i)
            alphaButtons[i]->setBounds (24 + 140 * i, 276, 132, 46);
        for (int i = 0; i < dimButtons.size(); ++i)
            dimButtons[i]->setBounds (24 + 168 * i, 366, 160, 46);
        glowButton.setBounds (24, 456, 200, 46);

        projectFolderButton.setBounds (24, 96, 200, 44);
        exportFolderButton.setBounds (234, 96, 200, 44);
        backupFolderButton.setBounds (444, 96, 200, 44);

        resolumeOn.setBounds (24, 96, 150, 34);
        testButton.setBounds (184, 96, 110, 34);
        blankButton.setBounds (304, 96, 130, 34);
        hostEditor.setBounds (24, 148, 230, 34);
        portEditor.setBounds (264, 148, 110, 34);
        leadEditor.setBounds (384, 148, 110, 34);
        sectionsToggle.setBounds (24, 216, 120, 44);
        columnsButton.setBounds (152, 216, 120, 44);
        clipsButton.setBounds (280, 216, 136, 44);
        // The layer and first column fields sit 16 pixels lower than the buttons beside them,
        // which leaves room for the labels that paint() draws at 220.
        layerEditor.setBounds (424, 236, 70, 30);
        firstColumnEditor.setBounds (504, 236, 90, 30);
        tempoToggle.setBounds (24, 310, 150, 44);
        resyncPlayToggle.setBounds (182, 310, 170, 44);
        resyncBarToggle.setBounds (360, 310, 170, 44);
        blackOnStopToggle.setBounds (538, 310, 170, 44);
        for (int i = 0; i < sectionButtons.size(); ++i)
            sectionButtons[i]->setBounds (24 + 78 * i, 400, 74, 48);
        sectionOscEditor.setBounds (24, 600, 520, 104);
        beatOscEditor.setBounds (556, 600, 320, 46);
        barOscEditor.setBounds (556, 658, 320, 46);

        mapBox.setBounds (24, 96, 300, 32);
        newMapButton.setBounds (334, 96, 170, 32);
        actionList.setBounds (24, 140, 560, 560);
        learnButton.setBounds (600, 140, 180, 54);
        unbindButton.setBounds (600, 204, 180, 40);
    }

    juce::String SettingsPanel::sectionLabel (int i) const
    {
        const auto& sections = mc.engine.sections;
        const int first = mc.resolume != nullptr ? mc.resolume->getConfig().firstColumn : 1;
        // A button without a section in the song gets "-" as its name but keeps its number. With
        // first column 5, index 2 and a section named Drop, the label is "Drop  > 7".
        const juce::String name = i >= 0 && i < (int) sections.size() ? sections[(size_t) i].name : juce::String ("-");
        return name + "  > " + juce::String (first + i);
    }

    void SettingsPanel::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        g.fillAll (pal.bg);
        fillRack (g, juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 56.0f));
        const auto logo = studioLogo();
        if (logo.isValid())
        {
            // Opaque: the rack's fill leaves its faint colour in the context.
            g.setOpacity (1.0f);
            g.drawImage (logo, juce::Rectangle<float> (14.0f, 10.0f, 36.0f, 36.0f), juce::RectanglePlacement::centred);
        }
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.setColour (pal.text);
        const juce::String zavo = TR ("ZAVO"), studio = TR ("STUDIO");
        // The second word starts where the first ends, so the width is measured in the font set
        // above, after translation, with 4 pixels to spare.
        const int zavoW = g.getCurrentFont().getStringWidth (zavo) + 4;
        zfit::drawText (g, zavo, 58, 8, zavoW, 24, juce::Justification::centredLeft);
        g.setColour (pal.lime);
        zfit::drawText (g, studio, 58 + zavoW, 8, 120, 24, juce::Justification::centredLeft);
        g.setFont (12.0f);
        g.setColour (pal.dim);
        zfit::drawText (g, TR ("Instellingen"), 58, 32, 180, 16, juce::Justification::centredLeft);

        if (tab == lookTab)
        {
            heading (g, "KLEURSCHEMA (UIT ZAVOVST)", 76);
            heading (g, "ACHTERGRONDFOTO", 166);
            heading (g, "PANEELDOORZICHTIGHEID", 256);
            heading (g, "FOTOHELDERHEID", 346);
            heading (g, "EFFECTEN", 436);
        }
        else if (tab == filesTab)
        {
            heading (g, "MAPPEN", 76);
            const auto& s = mc.settings;
            const juce::String text = TR ("Projecten: ") + Settings::projectFolder().getFullPathName() + "\nExport: "
                                      + Settings::exportFolder().getFullPathName() + "\nBack-ups (autosave elke "
                                      + juce::String (s.autosave) + " min): " + Settings::backupFolder().getFullPathName()
                                      + "\n\n"
                                      + TR ("Export overschrijft nooit: elk bestand krijgt het volgende vrije nummer (x01, x02 ...).");
            // The text has five lines of its own, one of them blank. The limit of six leaves room
            // for one wrapped line, such as a long folder path.
            wrapped (g, text, { 24, 150, 840, 120 }, 13.0f, pal.dim, 6);
        }
        else if (tab == resolumeTab)
        {
            heading (g, "RESOLUME ARENA / AVENUE  (OSC)", 76);
            label (g, "IP-ADRES VJ-PC", 24, 132, 230);
            label (g, "POORT", 264, 132, 110);
            label (g, "VOORLOOP MS", 384, 132, 110);
            heading (g, "SECTIES STUREN", 196);
            label (g, "LAAG", 424, 220, 70);
            label (g, "SECTIE 1 =", 504, 220, 90);
            heading (g, "SYNC", 290);
            heading (g, "HANDMATIG  (SECTIE > KOLOM/CLIP)", 380);
            g.setFont (9.5f);
            g.setColour (pal.dim);
            for (int i = 0; i < 8; ++i)
                zfit::drawFittedText (g, sectionLabel (i), 24 + 78 * i, 450, 74, 14,
                                      juce::Justification::centred, 1, 0.8f);

            const bool on = mc.resolume != nullptr && mc.resolume->getConfig().enabled;
            // Without a Resolume link the status stays empty. The message count is read atomically
            // and is as old as the last repaint, since nothing here polls it.
            const juce::String status = mc.resolume != nullptr ? mc.resolume->statusText() + "   ("
                                                                     + juce::String (mc.resolume->sent.load()) + " berichten)"
                                                               : juce::String();
            g.setFont (13.0f);
            g.setColour (on ? resolumeGreen : pal.dim);
            zfit::drawText (g, status, 24, 476, 840, 20, juce::Justification::centredLeft);

            wrapped (
                g,
                TR ("In Resolume: Preferences > OSC > OSC Input aan, poort 7000. Zelfde pc = 127.0.0.1, anders het IP van de "
                    "VJ-pc. Zet je clips per sectie in kolommen (Intro = kolom 1, Build = 2 ...): ZavoStudio start ze precies "
                    "op de maat, en Resolume loopt op het tempo en de beat van ZavoStudio mee."),
                { 24, 504, 850, 60 }, 12.0f, pal.dim, 4);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            zfit::drawFittedText (
                g,
                TR ("EXTRA OSC PER SECTIE  (naam = adres waarde; * = elke sectie; adres kopieer je in "
                    "Resolume via Shortcuts > Edit OSC)"),
                24, 580, 860, 16, juce::Justification::centredLeft, 1, 0.8f);
        }
        else if (tab == controllerTab)
        {
            heading (g, "CONTROLLER-MAPPING  (MIDI LEARN)", 76);
            // Empty until learn() or learned() sets it; this is where the user sees the next step
            // of the mapping.
            wrapped (g, message, { 600, 260, 280, 60 }, 12.0f, pal.lime, 4);
            wrapped (
                g,
                TR ("Zet je Denon (SC LIVE / Prime) in computer- of MIDI-modus en kies hem onder AUDIO & MIDI als "
                    "MIDI-ingang. Kies links een functie, druk LEREN en beweeg de knop, fader of toets: klaar. Jog wheels: "
                    "koppel aan 'jog wheel' (duwt het tempo even, of verschuift als het deck stilstaat). Een gekoppelde "
                    "toets speelt geen noot meer. Mappings staan in Documents\\ZavoStudio\\Controllers."),
                { 600, 330, 280, 260 }, 11.5f, pal.dim, 14);
        }
    }

    //==============================================================================
    void SettingsPanel::lookChanged()
    {
        // The caller has already changed mc.settings. The new look is applied, then saved, and
        // update() comes last to light the button that now matches.
        mc.applyLook();
        mc.settings.save();
        update();
    }

    void SettingsPanel::pickPhoto (int mode)
    {
        // The first three modes need no file and take effect at once. Mode 3 changes no setting
        // until photoChosen() has a file, so a cancelled choice leaves the current background and
        // its lit button alone.
        if (mode != 3)
        {
            mc.settings.photoMode = mode;
            mc.reloadBackground();
            mc.applyLook();
            mc.settings.save();
            update();
            return;
        }
        // launchAsync() returns at once, so the chooser is kept in a member; as a local it would
        // be destroyed while its window is still open.
        chooser = std::make_unique<juce::FileChooser> (TR ("Kies een achtergrondfoto"),
                                                       juce::File::getSpecialLocation (juce::File::userPicturesDirectory),
                                                       "*.jpg;*.jpeg;*.png");
        juce::WeakReference<SettingsPanel> weak (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weak] (const juce::FileChooser& fc) {
                                  if (auto* panel = weak.get())
                                      panel->photoChosen (fc.getResult());
                              });
    }

    void SettingsPanel::photoChosen (const juce::File& file)
    {
        // A cancelled chooser gives an empty File, which ends here before any setting is touched.
        if (file == juce::File() || ! file.existsAsFile())
            return;
        // Mode and path are set together before the background is reloaded, so the reload does not
        // run with the new mode and the old path.
        mc.settings.photoMode = 3;
        mc.settings.photoPath = file.getFullPathName();
        mc.reloadBackground();
        mc.applyLook();
        mc.settings.save();
        update();
    }

    void SettingsPanel::openFolder (const juce::File& folder)
    {
        // Creating a folder that exists does nothing, so this just makes sure there is something
        // to open on first use.
        folder.createDirectory();
        if (mc.shellOpen)
            mc.shellOpen (folder.getFullPathName());
    }

    //==============================================================================
    void SettingsPanel::changeResolume (std::function<void (ResolumeConfig&)> change)
    {
        if (mc.resolume == nullptr)
            return;
        // The change works on a copy, and the whole config is then handed back, saved and shown.
        // The callers' lambdas therefore set fields only and need no saving or repainting of their
        // own.
        auto config = mc.resolume->getConfig();
        change (config);
        mc.resolume->setConfig (config);
        config.save();
        update();
    }

    ResolumeFields SettingsPanel::resolumeFields() const
    {
        // The braces fill ResolumeFields by position. All values are text, so two swapped entries
        // would still compile and put, say, the port in the lead time.
        return { hostEditor.getText(),       portEditor.getText(),       leadEditor.getText(),
                 layerEditor.getText(),      firstColumnEditor.getText(), sectionOscEditor.getText(),
                 beatOscEditor.getText(),    barOscEditor.getText() };
    }

    void SettingsPanel::applyResolume()
    {
        if (mc.resolume == nullptr)
            return;
        // Starts from the current config, so that typing in a field does not reset the switches.
        // The clamped result is not written back into the editors, which would disturb someone
        // halfway through a number.
        const auto config = applyResolumeFields (mc.resolume->getConfig(), resolumeFields());
        mc.resolume->setConfig (config);
        config.save();
        repaint();
    }

    //==============================================================================
    void SettingsPanel::fillMaps()
    {
        auto& map = mc.engine.midiMap;
        auto names = map.presets();
        // The map in use need not be among the presets. It is added so that it can be selected:
        // with presets A and B and a current map C, C becomes the third item.
        if (! names.contains (map.name))
            names.add (map.name);
        // Refilling must not notify: onChange is mapChosen(), which would load and save a map each
        // time the list is rebuilt.
        mapBox.clear (juce::dontSendNotification);
        // Item ids start at 1 because a JUCE ComboBox uses 0 for no selection; the same offset
        // returns in the line that selects the current map.
        for (int i = 0; i < names.size(); ++i)
            mapBox.addItem (names[i], i + 1);
        mapBox.setSelectedId (names.indexOf (map.name) + 1, juce::dontSendNotification);
    }

    void SettingsPanel::mapChosen()
    {
        const auto name = mapBox.getText();
        if (name.isEmpty())
            return;
        auto& map = mc.engine.midiMap;
        // The order matters: the save has to run with the chosen map in place, not with the one
        // before it.
        map.load (name);
        map.save();
        actionList.repaint();
        update();
    }

    void SettingsPanel::learn()
    {
        const int row = actionList.getSelectedRow();
        // JUCE gives -1 when no row is selected; the user is then told to pick a function first,
        // and no target is set.
        if (row < 0 || row >= actModel.getNumRows())
        {
            message = TR ("Kies eerst links een functie");
            repaint();
            return;
        }
        const int id = actModel.ids[(size_t) row];
        // From here the panel waits. The midi map reports the binding through learnedCallback,
        // which arrives in learned(); until then the row is painted in red and the learn button is
        // lit.
        mc.engine.midiMap.learnTarget.store (id);
        message = TR ("Beweeg nu de knop / fader of druk de toets op je controller voor: ") + midiActionName (id);
        update();
    }

    void SettingsPanel::learned()
    {
        message = TR ("Gekoppeld. Kies de volgende functie en druk LEREN.");
        actionList.repaint();
        const int row = actionList.getSelectedRow();
        // Moves on to the next action so that a whole controller can be mapped from top to bottom.
        // The last row stays selected: with 10 rows, row 9 does not move. No new target is set, so
        // the user presses the learn button again for each action.
        if (row >= 0 && row < actModel.getNumRows() - 1)
            actionList.selectRow (row + 1);
        update();
    }

    void SettingsPanel::unbind()
    {
        const int row = actionList.getSelectedRow();
        if (row < 0 || row >= actModel.getNumRows())
            return;
        // The binding is cleared by action id, looked up from the row as in learn().
        mc.engine.midiMap.clear (actModel.ids[(size_t) row]);
        actionList.repaint();
    }

    void SettingsPanel::newMapNamed (const juce::String& typed)
    {
        const auto name = typed.trim();
        // A name of spaces alone counts as empty and leaves the current map as it is.
        if (name.isEmpty())
            return;
        auto& map = mc.engine.midiMap;
        map.name = name;
        map.save();
        map.load (name);
        // Comes after the rename, because the box is rebuilt around map.name and selects it.
        fillMaps();
        actionList.repaint();
    }

    void SettingsPanel::askNewMap()
    {
        auto* box = new juce::AlertWindow (TR ("Nieuwe controller-mapping"), TR ("Naam (bijv. Denon SC LIVE 4)"),
                                           juce::MessageBoxIconType::NoIcon);
        box->addTextEditor ("name", "Denon SC LIVE");
        box->addButton (TR ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton (TR ("Annuleren"), 0);
        juce::WeakReference<SettingsPanel> weak (this);
        // The last argument makes JUCE delete the box once it is dismissed. The callback runs
        // before that, so box can still be read in it, while the panel may be gone and is checked
        // through the weak reference.
        box->enterModalState (true, juce::ModalCallbackFunction::create ([weak, box] (int result) {
                                  // 1 is the value given to the OK button above; Cancel returns 0
                                  // and nothing is changed.
                                  if (auto* panel = weak.get(); panel != nullptr && result == 1)
                                      panel->newMapNamed (box->getTextEditorContents ("name"));
                              }),
                              true);
    }

    //==============================================================================
    namespace
    {
        // The panel at its full size in a window smaller than it, scrolled.
        struct ScrolledPanel : public juce::Component
        {
            // The panel's size is taken once, before the wrap lays it out: its bottom right corner
            // at (900, 720) equals its full size, because it still stands at the origin.
            explicit ScrolledPanel (SettingsPanel* p)
                : panel (p), wrap (*p, [size = p->getBounds().getBottomRight()] { return size; })
            {
                addAndMakeVisible (wrap);
            }
            void resized() override { wrap.setBounds (getLocalBounds()); }

            // Declared before the wrap, which refers to it: members are destroyed in reverse
            // order, so the wrap goes first and the panel is still there while it does.
            std::unique_ptr<SettingsPanel> panel;
            ScrollWrap wrap;
        };
    } // namespace

    // Opens the panel in a dialog without waiting for it to close. The dialog owns the panel,
    // directly or through ScrolledPanel, so the returned pointer is valid only as long as the
    // dialog exists and must not be deleted by the caller. A negative tab keeps the one the panel
    // starts with.
    SettingsPanel* showSettingsDialog (MainComponent& main, int tab)
    {
        auto* panel = new SettingsPanel (main);
        if (tab >= 0)
            panel->selectTab (tab);
        juce::DialogWindow::LaunchOptions options;
        // Over a main window smaller than the panel (and its title bar), the dialog takes the
        // window's size and scrolls the panel.
        const int roomW = main.getWidth(), roomH = main.getHeight() - 40;
        juce::Rectangle<int> scrolledSize;
        // A main window without a size yet gives no room to measure against, so the panel is then
        // used at its full size.
        if (roomW > 0 && roomH > 0 && (panel->getWidth() > roomW || panel->getHeight() > roomH))
        {
            // The bar's thickness is added because a bar for one direction takes space from the
            // other. For a main window of 800 by 600 the room is 800 by 560, and the dialog gets
            // exactly that; at 1200 by 700 the height is cut to 660.
            scrolledSize = { juce::jmin (panel->getWidth() + ScrollWrap::barThickness, roomW),
                             juce::jmin (panel->getHeight() + ScrollWrap::barThickness, roomH) };
            auto* scrolled = new ScrolledPanel (panel);
            scrolled->setSize (scrolledSize.getWidth(), scrolledSize.getHeight());
            options.content.setOwned (scrolled);
        }
        else
            options.content.setOwned (panel);
        options.dialogTitle = TR ("ZavoStudio - instellingen");
        options.dialogBackgroundColour = look().pal.bg;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        auto* window = options.launchAsync();
        // The title bar chosen after the content was set leaves the content the window's old
        // frame: it gets its size back.
        if (window != nullptr && ! scrolledSize.isEmpty())
            window->setContentComponentSize (scrolledSize.getWidth(), scrolledSize.getHeight());
        return panel;
    }
}
