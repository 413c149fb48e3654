/*
 * Builds the panel's controls from the values in ctx.netCams and writes each edit straight back
 * there, so the controls are just a view of that state. Edits arrive through commitCamera,
 * templateChosen and tileChosen; each stores its change and then calls save(). Layout and tile
 * changes also call onChanged so the owner can follow, while a camera edit only refills the tile
 * boxes. Combo box item ids carry the meaning: templateId and idOf turn stored state into ids, and
 * templateChosen and sourceOf turn ids back into state. Code that fills a box does so without
 * notification, otherwise showing a value would count as choosing it.
 */
#include "live/ui/SvxLayoutSetup.h"

#include "live/ui/SvxLook.h"
#include "live/ui/SvxVideoView.h"

namespace svx
{
    namespace
    {
        // The position in this list is the value stored in cams.mode, and the item id is that
        // position plus one. templateChosen relies on the order: positions 0 and 1 have two large
        // tiles, 2 and 3 have one.
        const char* const templateTexts[] = { "2 groot boven + 4 eronder", "2 groot boven + 8 eronder",
                                              "1 groot links + 4 rechts", "1 groot boven + 4 eronder" };
    }

    LayoutSetup::LayoutSetup (Ctx& c, std::function<void()> changed) : ctx (c), onChanged (std::move (changed))
    {
        titleLabel.setText ("INDELING EN NETWERKCAMERA'S", juce::dontSendNotification);
        titleLabel.setFont (juce::Font (16.0f, juce::Font::bold));
        titleLabel.setColour (juce::Label::textColourId, zui::col::acc);
        addAndMakeVisible (titleLabel);

        tilesLabel.setText ("Vakken:", juce::dontSendNotification);
        tilesLabel.setColour (juce::Label::textColourId, zui::col::dim);
        addAndMakeVisible (tilesLabel);

        hintLabel.setText (hintText(), juce::dontSendNotification);
        hintLabel.setFont (juce::Font (13.0f));
        hintLabel.setColour (juce::Label::textColourId, zui::col::dim);
        hintLabel.setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (hintLabel);

        zui::styleButton (doneButton, zui::col::acc);
        doneButton.onClick = [this] { done(); };
        addAndMakeVisible (doneButton);

        // Templates take ids 1 to 4 and the grids bring their own from 11 up, so one id tells
        // which sort was picked. A ComboBox keeps id 0 for "nothing selected".
        for (int i = 0; i < 4; ++i)
            templateBox.addItem (templateTexts[i], i + 1);
        templateBox.addSeparator();
        for (const auto& grid : grids)
            templateBox.addItem (gridText (grid.cols, grid.rows), grid.id);
        templateBox.onChange = [this] { templateChosen(); };
        addAndMakeVisible (templateBox);

        auto& cams = ctx.netCams;
        for (int i = 0; i < zavo::NetCams::numCams; ++i)
        {
            // The entry is copied under the lock so that the editors can be created and filled
            // after it is released.
            zavo::NetCams::Entry entry;
            {
                const juce::ScopedLock sl (cams.lock);
                entry = cams.entries[(size_t) i];
            }
            auto* name = nameEditors.add (new juce::TextEditor ("name" + juce::String (i)));
            auto* url = urlEditors.add (new juce::TextEditor ("url" + juce::String (i)));
            name->setText (entry.name, false);
            url->setText (entry.url, false);
            name->setTextToShowWhenEmpty ("Netwerkcamera " + juce::String (i + 1), zui::col::dim);
            url->setTextToShowWhenEmpty ("rtsp://ip-van-je-nas:poort/...   (bijv. uit Scrypted)", zui::col::dim);
            for (auto* e : { name, url })
            {
                e->setJustification (juce::Justification::centredLeft);
                e->setIndents (6, 0);
                // Return and loss of focus both commit, so the same text is often committed twice.
                // commitCamera copes with that: the second time the address equals the stored one
                // and the login is kept.
                e->onReturnKey = [this, i] { commitCamera (i); };
                e->onFocusLost = [this, i] { commitCamera (i); };
                addAndMakeVisible (e);
            }
        }

        // A label and box exist for every possible tile from the start, but hidden; resized()
        // shows the ones the current layout uses.
        for (int i = 0; i < zavo::NetCams::numTiles; ++i)
        {
            auto* label = tileLabels.add (new juce::Label ({}, "Vak " + juce::String (i + 1)));
            label->setColour (juce::Label::textColourId, zui::col::dim);
            addChildComponent (label);
            auto* box = tileBoxes.add (new juce::ComboBox ("tile" + juce::String (i)));
            box->onChange = [this, i] { tileChosen (i); };
            addChildComponent (box);
        }

        // Selected silently, because a notification would run templateChosen and save while the
        // panel is still being built.
        templateBox.setSelectedId (templateId(), juce::dontSendNotification);
        rebuildChoices();
    }

    LayoutSetup::~LayoutSetup() = default;

    juce::String LayoutSetup::gridText (int cols, int rows)
    {
        return "Raster " + juce::String (cols) + " x " + juce::String (rows);
    }

    juce::String LayoutSetup::hintText()
    {
        return juce::String ("Ring: Ring geeft zelf geen camerastream. Gebruik Scrypted (draait op je pc: ") + bridgeAddress
             + ") met de Ring-plugin. Bij elke camera staat dan onder Rebroadcast een RTSP-adres: plak dat hierboven. "
               "Een netwerkcamera staat alleen live zolang zijn vak op het scherm staat (spaart de batterij van "
               "Ring-camera's). Dubbelklik op een netwerkcamera = groot; klik = terug.";
    }

    int LayoutSetup::templateId() const
    {
        // A mode of 0 or more means a template and wins over cols and rows, which then may hold an
        // older grid. Mode 2 gives id 3; mode -1 with 3 columns and 2 rows gives id 13.
        const auto& cams = ctx.netCams;
        if (cams.mode >= 0)
            return cams.mode + 1;
        for (const auto& grid : grids)
            if (grid.cols == cams.cols && grid.rows == cams.rows)
                return grid.id;
        return 0;
    }

    // Ids are 1 for empty, 2 and 3 for preview and program, 11 to 18 for switcher inputs 1 to 8
    // and 20 up for network cameras counted from 0. So { 3, 5 } becomes 15 and { 4, 0 } becomes
    // 20. An unknown kind or an index out of range falls back to 1, so the box always has an item
    // to select.
    int LayoutSetup::idOf (const zavo::TileSource& source)
    {
        switch (source.kind)
        {
            case 1: return 2;
            case 2: return 3;
            case 3: return source.index >= 1 && source.index <= 8 ? 10 + source.index : 1;
            case 4: return source.index >= 0 && source.index < zavo::NetCams::numCams ? 20 + source.index : 1;
            default: break;
        }
        return 1;
    }

    // The inverse of idOf, to be changed together with it: 15 gives { 3, 5 } and 20 gives { 4, 0
    // }. Id 1, the gap at 19 and any other id give a default TileSource.
    zavo::TileSource LayoutSetup::sourceOf (int id)
    {
        if (id == 2)
            return { 1, 0 };
        if (id == 3)
            return { 2, 0 };
        if (id >= 11 && id <= 18)
            return { 3, id - 10 };
        if (id >= 20 && id < 20 + zavo::NetCams::numCams)
            return { 4, id - 20 };
        return {};
    }

    void LayoutSetup::rebuildChoices()
    {
        auto& cams = ctx.netCams;
        for (int i = 0; i < tileBoxes.size(); ++i)
        {
            auto& box = *tileBoxes[i];
            // Both the clear and the later selection are silent; otherwise tileChosen would write
            // to the sources while they are being read.
            box.clear (juce::dontSendNotification);
            box.addItem ("(leeg)", 1);
            box.addItem ("ATEM preview", 2);
            box.addItem ("ATEM program", 3);
            for (int k = 1; k <= 8; ++k)
                box.addItem ("ATEM " + ctx.atem.getInputName (k), 10 + k);
            // A camera without an address stays selectable and is only marked as such, so a tile
            // can be assigned before the address is known.
            for (int j = 0; j < zavo::NetCams::numCams; ++j)
                box.addItem (cams.label (j) + (cams.isConfigured (j) ? juce::String() : juce::String ("  (geen URL)")), 20 + j);
            box.setSelectedId (idOf (cams.sources[(size_t) i]), juce::dontSendNotification);
        }
    }

    void LayoutSetup::visibilityChanged()
    {
        // Camera and input names may have changed while the panel was hidden, and the item texts
        // are copies of them.
        if (isVisible())
            rebuildChoices();
    }

    void LayoutSetup::commitCamera (int index)
    {
        if (index < 0 || index >= zavo::NetCams::numCams)
            return;
        auto& cams = ctx.netCams;
        const auto name = nameEditors[index]->getText().trim();
        juce::String login;
        // Any login typed inside the address is split off into its own string, so the url compared
        // and stored below is the bare address.
        const auto url = zavo::NetCams::splitLogin (urlEditors[index]->getText().trim(), login);
        {
            // The lock covers just the writes to the entry; updating the editor, stopping the
            // camera and saving happen after its release.
            const juce::ScopedLock sl (cams.lock);
            auto& entry = cams.entries[(size_t) index];
            // The editor shows the address without its login (that lives in the secret store):
            // the same address typed again keeps it.
            if (login.isNotEmpty() || url != entry.url)
                entry.login = login;
            entry.name = name;
            entry.url = url;
        }
        // Puts the bare address back in the editor, so a typed login does not stay readable on
        // screen. Text that already matches is left alone.
        if (urlEditors[index]->getText() != url)
            urlEditors[index]->setText (url, false);
        cams.cams[(size_t) index].stop();
        cams.save();
        rebuildChoices();
    }

    void LayoutSetup::templateChosen()
    {
        // Id 0 means no selection, as when the stored layout matches no item.
        const int id = templateBox.getSelectedId();
        if (id <= 0)
            return;
        auto& cams = ctx.netCams;
        bool known = false;
        for (const auto& grid : grids)
        {
            if (grid.id == id)
            {
                // Mode -1 marks the layout as a grid, which makes templateId look at cols and
                // rows. The sources are left as they are, so tiles keep their picture when the
                // grid size changes.
                cams.mode = -1;
                cams.cols = grid.cols;
                cams.rows = grid.rows;
                known = true;
            }
        }
        if (id >= 1 && id <= 4)
        {
            known = true;
            const int mode = id - 1;
            // The sources are reset only when the template really changes; choosing the current
            // one again keeps tiles that were assigned by hand.
            if (mode != cams.mode)
            {
                cams.mode = mode;
                // The new mode has to be stored before this call, since the tile count is worked
                // out from cams.
                const int count = VideoView::tileCount (cams);
                if (mode <= 1)
                {
                    // Preview and program fill the two large tiles and the inputs follow from 1.
                    // With six tiles, tiles 2 to 5 get inputs 1 to 4.
                    cams.sources[0] = { 1, 0 };
                    cams.sources[1] = { 2, 0 };
                    for (int i = 2; i < count; ++i)
                        cams.sources[(size_t) i] = { 3, i - 1 };
                }
                else
                {
                    // Program fills the one large tile, so here the tile index equals the input
                    // number: with five tiles, tiles 1 to 4 get inputs 1 to 4.
                    cams.sources[0] = { 2, 0 };
                    for (int i = 1; i < count; ++i)
                        cams.sources[(size_t) i] = { 3, i };
                }
            }
            rebuildChoices();
        }
        if (! known)
            return;
        cams.save();
        // The panel keeps its size, so the framework would not lay it out again by itself, yet the
        // number of visible tile rows may have changed.
        resized();
        if (onChanged)
            onChanged();
    }

    void LayoutSetup::tileChosen (int index)
    {
        if (index < 0 || index >= tileBoxes.size())
            return;
        const int id = tileBoxes[index]->getSelectedId();
        if (id <= 0)
            return;
        auto& cams = ctx.netCams;
        // The box index is the tile index, so the choice goes straight into that tile's source.
        cams.sources[(size_t) index] = sourceOf (id);
        cams.save();
        if (onChanged)
            onChanged();
    }

    void LayoutSetup::done()
    {
        // There is nothing to save here, as the edit handlers save for themselves. The owner is
        // told so that it can react to the panel closing.
        setVisible (false);
        if (onChanged)
            onChanged();
    }

    void LayoutSetup::paint (juce::Graphics& g)
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (zui::col::panel.withAlpha (0.97f));
        g.fillRoundedRectangle (bounds, 10.0f);
        g.setColour (zui::col::acc);
        // The outline is moved in by half a pixel to keep more of the stroke inside the component,
        // and the sizes are held at 0 or more for a very small panel.
        g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                juce::jmax (0.0f, bounds.getHeight() - 1.0f), 10.0f, 1.5f);
    }

    void LayoutSetup::resized()
    {
        auto area = getLocalBounds().reduced (16);
        const int w = area.getWidth();

        auto top = area.removeFromTop (30);
        titleLabel.setBounds (top.removeFromLeft (juce::jmax (0, w - 120)));
        doneButton.setBounds (top.removeFromLeft (120));
        area.removeFromTop (8);

        // The cameras take 58 percent of the width and the tile choices the rest after a 16 pixel
        // gap: of 1000 pixels, 580 go left and 404 remain.
        const int u = w * 58 / 100;
        auto left = area.removeFromLeft (u);
        for (int i = 0; i < zavo::NetCams::numCams; ++i)
        {
            if (i > 0)
                left.removeFromTop (4);
            auto row = left.removeFromTop (32);
            nameEditors[i]->setBounds (row.removeFromLeft (170));
            row.removeFromLeft (6);
            urlEditors[i]->setBounds (row);
        }
        left.removeFromTop (8);
        hintLabel.setBounds (left);

        area.removeFromLeft (16);
        auto row = area.removeFromTop (30);
        tilesLabel.setBounds (row.removeFromLeft (70));
        templateBox.setBounds (row.removeFromLeft (260));
        area.removeFromTop (8);

        const int count = VideoView::tileCount (ctx.netCams);
        for (int i = 0; i < tileBoxes.size(); ++i)
        {
            const bool shown = i < count;
            tileLabels[i]->setVisible (shown);
            tileBoxes[i]->setVisible (shown);
            // Hidden tiles take no height, so the visible rows stay together at the top.
            if (! shown)
                continue;
            if (i > 0)
                area.removeFromTop (3);
            auto tileRow = area.removeFromTop (28);
            tileLabels[i]->setBounds (tileRow.removeFromLeft (70));
            tileBoxes[i]->setBounds (tileRow);
        }
    }
}
