/*
 * Paints the main window's header rack, page-button row, browser strip and dock ground, and
 * handles presses and drags on the palette and the LCD. Painting has two layers: keptBackdrop
 * supplies a stored picture of everything that stands still, and paint draws the changing texts
 * and meters over it. The picture is chosen by the hash from backdropKey, and refreshHeader uses
 * hashes of the same kind to repaint just the parts whose content changed. Whatever a paint method
 * newly reads must therefore also enter the matching key, or the old image stays on screen. Both
 * layers work from the shared layout, which has to be set first.
 */
#include "app/MainComponent.h"

#include "app/HeaderReadouts.h"
#include "app/core/Lang.h"
#include "live/SvxMain.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/PictureKey.h"
#include "app/ui/StudioLogo.h"

#include <algorithm>

namespace zdaw
{
    namespace
    {
        juce::Font mono (float size)
        {
            return juce::Font (juce::Font::getDefaultMonospacedFontName(), size, juce::Font::plain);
        }

        juce::Font bold (float size)
        {
            return juce::Font (size, juce::Font::bold);
        }

        // The project name's face: at 16 px in the default bold face the dots of an i run into
        // its stem ("Acld Nlght"); the plain face at 17 px keeps them apart.
        juce::Font projectNameFont()
        {
            return juce::Font (17.0f, juce::Font::plain);
        }

        // A one-pixel line along the bottom row of r, across 0 .. width.
        void bottomLine (juce::Graphics& g, juce::Rectangle<int> r, int width)
        {
            if (r.getHeight() < 1)
                return;
            g.setColour (lineColour());
            // Only the bottom edge of r counts, not its x. A rectangle at y 50 with height 30 has
            // its exclusive bottom at 80, so the line fills row 79.
            g.fillRect (0, r.getBottom() - 1, width, 1);
        }
    }

    // Folds all inputs of the backdrop into one number. Two states with the same number share a
    // picture, so an input left out here would go on showing its old value until something else
    // changes.
    uint64_t MainComponent::backdropKey() const
    {
        // Everything paintBackdrop reads.
        const auto& l = layout;
        PictureKey key;
        key (getWidth());
        key (getHeight());
        key.lookAndLanguage();
        // Stands in for the photo's content, which is not hashed itself: another photo of the same
        // size must come with another count.
        key (backgroundLoads);
        key (background.isValid());
        // Without a photo the dimming has no effect, so it goes in as 0 and moving that setting
        // does not cause a new picture.
        key (background.isValid() ? settings.photoDim : 0.0f);
        for (const auto& r : { l.headerArea, l.menuBar, l.rowArea, l.lcdArea, l.meterArea, l.dockArea, l.mixerSmall,
                               l.transport[MainLayout::transportToStart], l.transport[MainLayout::transportRecord] })
            key (r);
        // Of the transport, the first pad and the record pad are enough: the shade behind the pads
        // is drawn around the union of those two.
        key (l.compactHeader);
        key (l.mixerSmallVisible);
        key (l.liveBoxShown());
        // The browser's panel, its cards and captions.
        for (const auto& r : { l.browserArea, l.paletteArea, l.presetList })
            key (r);
        key (browserTab);
        // A picture painted while texts are being recorded is kept apart from one painted without,
        // so neither is handed out for the other.
        key (zfit::recording());
        return key.h;
    }

    // Draws from back to front, each step over the one before. The step numbers run on in paint,
    // which draws the parts that change by themselves. The key passed in is the one the picture
    // will be stored under, and it also files the browser's texts.
    void MainComponent::paintBackdrop (juce::Graphics& g, uint64_t key)
    {
        const auto& lk = look();
        const auto& pal = lk.pal;
        const int w = getWidth();
        const auto& l = layout;

        // 1. Background: the photo covering the window, dimmed; else the theme's background.
        // Kept as a picture of its own: the layout over it changes more often (a page with or
        // without the dock), and scaling the photo costs more than the rest.
        PictureKey photoKey;
        // A subset of backdropKey: size, theme background, photo and dimming. A switch between
        // pages changes the backdrop's key but not this one, so the scaled photo is used again.
        photoKey (getWidth());
        photoKey (getHeight());
        photoKey (pal.bg.getARGB());
        photoKey (backgroundLoads);
        photoKey (background.isValid());
        photoKey (background.isValid() ? settings.photoDim : 0.0f);
        if (! photoLayer.isValid() || photoLayer.getBounds() != getLocalBounds() || photoKey.h != photoLayerShows)
        {
            // Made without clearing, so both branches below have to fill the whole area before
            // anything else is drawn.
            photoLayer = juce::Image (juce::Image::RGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), false);
            juce::Graphics pg (photoLayer);
            if (background.isValid())
            {
                pg.fillAll (juce::Colours::black);
                // Scales by the larger of the two ratios, so no edge stays bare. A 4000 x 2000
                // photo in a 1000 x 1000 window is scaled by 0.5 to 2000 x 1000 and loses 500
                // pixels on each side.
                pg.drawImage (background, getLocalBounds().toFloat(),
                              juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
                // Black laid over the photo: at 0.4 the photo keeps 60 percent of its brightness.
                // The limit keeps a setting outside 0 to 1 from giving an invalid alpha.
                pg.setColour (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, settings.photoDim)));
                pg.fillRect (getLocalBounds());
            }
            else
            {
                pg.fillAll (pal.bg);
            }
            photoLayerShows = photoKey.h;
        }
        g.drawImageAt (photoLayer, 0, 0);

        // 2-3. Header rack and menu-bar strip.
        const auto header = l.headerArea;
        if (! header.isEmpty())
            fillRack (g, header.toFloat());
        bottomLine (g, header, w);
        if (! l.menuBar.isEmpty())
        {
            const auto bar = l.menuBar.toFloat();
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b1d22), 0.0f, bar.getY(), juce::Colour (0xff111216),
                                                     0.0f, bar.getBottom(), false));
            g.fillRect (bar);
            bottomLine (g, l.menuBar, w);
        }

        if (! header.isEmpty())
        {
            // 4-5. Screws and logo.
            const auto top = (float) header.getY();
            const auto bottom = (float) header.getBottom();
            screw (g, 9.0f, top + 9.0f);
            screw (g, 9.0f, bottom - 9.0f);
            screw (g, (float) w - 9.0f, top + 9.0f);
            screw (g, (float) w - 9.0f, bottom - 9.0f);

            const auto logo = studioLogo();
            if (logo.isValid())
                g.drawImage (logo, { 16.0f, top + 13.0f, 54.0f, 54.0f }, juce::RectanglePlacement::centred);

            // 7. The backdrop behind the transport pads.
            auto pads = l.transport[MainLayout::transportToStart];
            const auto rec = l.transport[MainLayout::transportRecord];
            // Without a record pad the shade covers the first pad alone.
            if (! rec.isEmpty())
                pads = pads.getUnion (rec);
            // Six pixels wider on the left and right, four higher above and below. Pads at (100,
            // 10) measuring 200 x 40 get a shade at (94, 6) of 212 x 48. The lower limits keep the
            // size from going negative.
            const auto behind = juce::Rectangle<int> (pads.getX() - 6, pads.getY() - 4, juce::jmax (pads.getWidth(), -12) + 12,
                                                      juce::jmax (pads.getHeight(), -8) + 8);
            g.setColour (shadeColour());
            g.fillRoundedRectangle (behind.toFloat(), 12.0f);

            // 8. The LCD's glass.
            if (! l.lcdArea.isEmpty())
                drawLcd (g, l.lcdArea.toFloat());

            // 10. The master box's shade.
            const auto m = l.meterArea;
            if (m.getWidth() > 0 && m.getHeight() > 0)
            {
                g.setColour (shadeColour());
                // The shade is inset by 6 pixels at the top and bottom, so a box 60 high gets one
                // of 48; a box lower than 12 gets height 0.
                g.fillRoundedRectangle (juce::Rectangle<int> (m.getX(), m.getY() + 6, m.getWidth(), juce::jmax (0, m.getHeight() - 12)).toFloat(),
                                        8.0f);
            }
        }

        // 11-12. The page-button row's strip and the live module's status box.
        if (! l.rowArea.isEmpty())
        {
            g.setColour (panelFill());
            g.fillRect (l.rowArea);
            bottomLine (g, l.rowArea, w);
            if (l.liveBoxShown())
            {
                // Only the fill and the outline belong here. The status text in the box changes
                // without a new layout, so paint draws it.
                const auto box = l.liveBox().toFloat();
                g.setColour (pal.lime.withAlpha (0.1f));
                g.fillRoundedRectangle (box, 7.0f);
                g.setColour (pal.lime.withAlpha (0.5f));
                g.drawRoundedRectangle (box.reduced (0.5f), 7.0f, 1.0f);
            }
        }

        // 13. Browser panel, with its texts kept for this backdrop (it ends above the dock's
        // shade).
        {
            // The browser's texts are stored per backdrop because a picture that is reused does
            // not run paintBrowser again. Paint replays the list that belongs to the picture on
            // screen.
            auto texts = std::find_if (browserTexts.begin(), browserTexts.end(),
                                       [key] (const auto& e) { return e.first == key; });
            if (texts == browserTexts.end())
            {
                // New lists go in front, so the resize below drops the one added longest ago.
                browserTexts.insert (browserTexts.begin(), { key, {} });
                if (browserTexts.size() > keptBrowserTexts)
                    browserTexts.resize (keptBrowserTexts);
                // Inserting and resizing invalidate iterators, so the new entry is looked up again
                // at the front.
                texts = browserTexts.begin();
            }
            // Has to live until paintBrowser is done: the texts drawn during its lifetime are what
            // lands in this entry.
            const zfit::KeptNotes::Keep keep (texts->second);
            paintBrowser (g);
        }

        // 14. Dock.
        const auto dock = l.dockArea;
        if (dock.getWidth() >= 1 && dock.getHeight() >= 1)
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillRect (dock.getX(), dock.getY() - 6, dock.getWidth(), 6);
            g.setColour (panelFill());
            g.fillRect (dock);
            g.setColour (lineColour());
            g.fillRect (0, dock.getY(), w, 1);
            // Drawn in the line colour that is still set from the dock's top edge.
            if (l.mixerSmallVisible && ! l.mixerSmall.isEmpty())
                g.fillRect (l.mixerSmall.getX(), dock.getY(), 1, dock.getHeight());
        }
    }

    // Lets a page draw the same ground under itself: the picture, the page's own top-left corner
    // in window coordinates, and the picture's key. A page placed at (220, 120) gets exactly that
    // point as its offset.
    Underlay MainComponent::underlayOf (juce::Component& page)
    {
        // Fetched first, because this call may renew backdropShows, which the next line hands out
        // together with the picture.
        const auto& picture = keptBackdrop();
        return {picture, getLocalPoint (&page, juce::Point<int>()), backdropShows};
    }

    const juce::Image& MainComponent::keptBackdrop()
    {
        // What does not move is kept as one picture, painted again when what it shows changes;
        // the texts and meters over it are drawn each within their own box, so that a frame
        // with many small areas to repaint costs what they hold.
        // The last two layouts' pictures are kept too, so that going back and forth between
        // pages with and without the dock paints none of them again.
        const auto key = backdropKey();
        // A missing picture, another window size or another key each start the search below;
        // otherwise the stored picture is returned at once.
        if (! backdrop.isValid() || backdrop.getBounds() != getLocalBounds() || key != backdropShows)
        {
            // With A on screen and B and C spare, a call for B takes B out, puts A in front and
            // leaves A and C spare, with nothing painted. A call for a new D makes the spares A,
            // B, C, cuts them to A and B, and paints D.
            juce::Image found;
            for (auto it = spareBackdrops.begin(); it != spareBackdrops.end(); ++it)
                if (it->first == key && it->second.getBounds() == getLocalBounds())
                {
                    found = it->second;
                    // The found picture leaves the list, so it is never both current and spare.
                    // The erase invalidates the iterator, hence the immediate break.
                    spareBackdrops.erase (it);
                    break;
                }
            // Must come before backdropShows is overwritten further down, as the outgoing picture
            // is stored under its own old key.
            if (backdrop.isValid())
                spareBackdrops.insert (spareBackdrops.begin(), { backdropShows, backdrop });
            if (spareBackdrops.size() > 2)
                spareBackdrops.resize (2);
            backdrop = found;
            // At zero width or height no picture can be made. It then stays invalid, and the next
            // call tries again even if the key is the same.
            if (! backdrop.isValid() && getWidth() > 0 && getHeight() > 0)
            {
                // Needs no clearing, because paintBackdrop begins with a photo layer that covers
                // the whole window.
                backdrop = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
                juce::Graphics bg (backdrop);
                paintBackdrop (bg, key);
            }
            backdropShows = key;
        }
        return backdrop;
    }

    void MainComponent::paint (juce::Graphics& g)
    {
        const auto& lk = look();
        const auto& pal = lk.pal;
        const auto& l = layout;

        // Comes first for two reasons: it covers the whole area under the texts, and it sets
        // backdropShows, by which the browser's texts are picked at the end.
        drawPicture (g, keptBackdrop(), 0, 0);

        const auto header = l.headerArea;
        if (! header.isEmpty())
        {
            // 6. Brand.
            const auto top = (float) header.getY();
            if (! l.compactHeader)
            {
                // Restores the clip at the end of the block, so the brand's limits do not cut off
                // the parts drawn after it.
                const juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (juce::Rectangle<int> (78, (int) top + 12, 112, 46));
                g.setFont (bold (21.0f));
                g.setColour (pal.text);
                zfit::drawText (g, "ZAVO", juce::Rectangle<float> (78.0f, top + 12.0f, 110.0f, 24.0f),
                                juce::Justification::centredLeft);
                if (lk.glow)
                {
                    // The glow is a faint copy one pixel to the right and below, drawn before the
                    // solid text so that the text stays on top.
                    g.setColour (pal.lime.withAlpha (0.3f));
                    zfit::drawText (g, "STUDIO", juce::Rectangle<float> (79.0f, top + 34.0f, 110.0f, 24.0f),
                                    juce::Justification::centredLeft);
                }
                g.setColour (pal.lime);
                zfit::drawText (g, "STUDIO", juce::Rectangle<float> (78.0f, top + 33.0f, 110.0f, 24.0f),
                                juce::Justification::centredLeft);
            }

            // 8. The LCD's four readouts.
            {
                const juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (l.lcdArea);
                paintLcd (g);
            }

            // 9. Project line.
            paintProjectLine (g);

            // 10. Master box.
            {
                const juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (l.meterArea);
                paintMasterBox (g);
            }
        }
        // Stands outside the header test, because its strip lies in the menu bar and can be there
        // without a header.
        paintStatusStrip (g);

        // 12. The live module's status.
        if (! l.rowArea.isEmpty() && l.liveBoxShown())
        {
            const auto box = l.liveBox().toFloat();
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (l.liveBox());
            g.setColour (pal.text);
            g.setFont (bold (11.5f));
            zfit::drawText (g, sorvantixStatus (liveModule.get()),
                            box.withX (box.getX() + 52.0f).withWidth (356.0f),
                            juce::Justification::centredLeft, true);
        }

        // 13. Browser panel: drawn into the backdrop, its texts noted as shown.
        for (const auto& [shown, texts] : browserTexts)
            if (shown == backdropShows)
                texts.replay();
    }

    // Works out what each part would show now and compares it with what was last noted, so it can
    // be called often at little cost. It draws nothing itself.
    void MainComponent::refreshHeader()
    {
        // What each moving part of the header shows, as its key: the LCD's readouts, the
        // master box's lit segments and load, the project line and status text, the live
        // module's status. A part is repainted when its key changed.
        const auto& l = layout;
        HeaderShown now;
        {
            const double beats = engine.position.load();
            const double bpm = engine.bpm.load();
            const auto fourth = readouts::fourth (engine.offline.load(), engine.offlineProgress.load(), engine.loop.load(),
                                                  engine.loopStart.load(), engine.loopEnd.load());
            PictureKey key;
            key.lookAndLanguage();
            key (l.lcdArea);
            // The finished texts are hashed, not the raw position and tempo. While the transport
            // moves by less than the last digit shown, the key stays equal and the LCD is left
            // alone.
            key.text (readouts::position (beats));
            key.text (readouts::time (beats, bpm));
            key.text (readouts::tempo (bpm));
            key.text (fourth.label);
            key.text (fourth.value);
            now.lcd = key.h;
        }
        {
            PictureKey key;
            key.lookAndLanguage();
            key (l.meterArea);
            // Counts segments, not levels, so a peak that moves within one segment causes no
            // repaint. The 26 has to match the number of segments in paintMasterBox.
            key (litSegments (engine.masterPeakL.load(), 26));
            key (litSegments (engine.masterPeakR.load(), 26));
            // Rounded just as paintMasterBox writes it: loads of 0.421 and 0.424 both read 42
            // percent and give the same key.
            key (juce::roundToInt (100.0f * juce::jlimit (0.0f, 1.0f, engine.cpuLoad.load())));
            now.master = key.h;
        }
        {
            PictureKey key;
            key.lookAndLanguage();
            key (l.infoArea);
            key (l.statusLine);
            key.text (shownStatus());
            key.text (engine.projectName);
            key.text (projectSummary());
            now.project = key.h;
        }
        {
            PictureKey key;
            key.lookAndLanguage();
            key (l.liveBoxShown());
            // The module is asked for its status only while its box is visible; a hidden box
            // counts as an empty text.
            key.text (l.liveBoxShown() ? sorvantixStatus (liveModule.get()) : juce::String());
            now.live = key.h;
        }
        // Repaint only marks the area. Paint reads the engine again later, so the picture may
        // already be newer than the value compared here.
        if (now.lcd != headerShown.lcd)
            repaint (l.lcdArea);
        if (now.master != headerShown.master)
            repaint (l.meterArea);
        if (now.project != headerShown.project)
        {
            // Both places are marked, as a status message may stand in either one, depending on
            // the layout.
            repaint (l.infoArea);
            repaint (l.statusLine);
        }
        if (now.live != headerShown.live && l.liveBoxShown())
            repaint (l.liveBox());
        headerShown = now;
    }

    // Uses the same readouts functions as refreshHeader. A value added here needs its text in the
    // LCD key there as well, or the LCD will not follow it.
    void MainComponent::paintLcd (juce::Graphics& g)
    {
        const auto lcd = layout.lcdArea;
        if (lcd.isEmpty())
            return;
        const auto& pal = look().pal;

        const double beats = engine.position.load();
        const double bpm = engine.bpm.load();
        const auto fourth = readouts::fourth (engine.offline.load(), engine.offlineProgress.load(), engine.loop.load(),
                                              engine.loopStart.load(), engine.loopEnd.load());
        // The labels and values are paired by index with the columns below, so there may be no
        // more columns than these four entries.
        const juce::String labels[] = { TR ("POSITIE"), TR ("TIJD"), TR ("BPM"), TR (fourth.label) };
        const juce::String values[] = { readouts::position (beats), readouts::time (beats, bpm), readouts::tempo (bpm),
                                        fourth.value };
        const auto columns = readouts::lcdColumns (lcd);
        for (size_t i = 0; i < columns.size(); ++i)
        {
            const auto& c = columns[i];
            g.setFont (mono (9.0f));
            g.setColour (pal.lime.withAlpha (0.45f));
            zfit::drawText (g, labels[i], c.label, juce::Justification::centredLeft, true);
            // In a low display a column can have no room for its value; its label is still drawn.
            if (! c.value.isEmpty())
                lcdText (g, values[i], c.value, c.size, juce::Justification::centredLeft);
            // The first column has no neighbour on its left, so the dividers begin at the second.
            // They stop 10 pixels short of the top and bottom: an LCD 60 high gets a line of 40.
            if (i > 0)
            {
                // The divider stands on the border between two columns.
                const float x = c.label.getX() - (lcd.getWidth() >= 300 ? 8.0f : 4.0f);
                g.setColour (pal.lime.withAlpha (0.15f));
                g.fillRect (juce::Rectangle<float> (x, (float) lcd.getY() + 10.0f, 1.0f,
                                                    juce::jmax (0.0f, (float) lcd.getHeight() - 20.0f)));
            }
        }
    }

    // Looks on disk at each call, so a project whose file was moved or deleted reads as not saved
    // from the next refresh on.
    juce::String MainComponent::projectSummary() const
    {
        auto text = juce::String (trackCount()) + TR (" sporen");
        if (engine.projectFile != juce::File() && engine.projectFile.existsAsFile())
            return text + "  -  " + engine.projectFile.getFileName();
        return text + TR ("  -  niet opgeslagen");
    }

    void MainComponent::paintProjectLine (juce::Graphics& g)
    {
        const auto info = layout.infoArea;
        if (info.getWidth() < 1 || info.getHeight() < 1)
            return;
        const auto& pal = look().pal;
        // The line under the name starts at 58 percent and the name ends at 55. In a height of 40
        // the name takes rows 0 to 22 and the line begins at 23, so they cannot overlap.
        const int lineY = (int) ((float) info.getHeight() * 0.58f);
        const auto line = info.withTrimmedTop (lineY);
        const auto shown = shownStatus();
        const juce::Font lineFont (11.0f);

        // A status message is a warning the user must be able to read: when it does not fit on
        // the line under the name, it takes the whole project line for its few seconds, wrapped.
        if (shown.isNotEmpty() && ! zfit::fits (lineFont, shown, line.toFloat(), 1))
        {
            // In this case the project name and the summary are not drawn at all, hence the early
            // return.
            g.setColour (pal.lime);
            g.setFont (lineFont);
            zfit::drawFitting (g, shown, info.toFloat(), juce::Justification::centred, 4);
            return;
        }

        const int nameH = (int) ((float) info.getHeight() * 0.55f);
        g.setColour (pal.text);
        g.setFont (projectNameFont());
        zfit::drawText (g, engine.projectName, info.withHeight (nameH), juce::Justification::centredBottom,
                        true);

        g.setFont (lineFont);
        // Lime sets a message apart from the ordinary summary, which is dim and takes the same
        // place when there is no message.
        g.setColour (shown.isNotEmpty() ? pal.lime : pal.dim);
        zfit::drawFittedText (g, shown.isNotEmpty() ? shown : projectSummary(), line,
                              juce::Justification::centredTop, 1, 0.8f);
    }

    // Where the rack has no room for the project line, a status message stands in the menu
    // bar's strip beside the names, on two lines where one does not hold it.
    void MainComponent::paintStatusStrip (juce::Graphics& g)
    {
        const auto strip = layout.statusLine;
        const auto shown = shownStatus();
        if (strip.isEmpty() || shown.isEmpty())
            return;
        g.setColour (look().pal.lime);
        g.setFont (juce::Font (11.0f));
        zfit::drawFitting (g, shown, strip.toFloat(), juce::Justification::centredLeft, 2);
    }

    juce::String MainComponent::getTooltip()
    {
        // The status text whole under the mouse, for one the line cannot hold.
        const auto at = getMouseXYRelative();
        // With no message the returned text is empty, and then no tooltip appears.
        if (layout.statusLine.contains (at) || layout.infoArea.contains (at))
            return shownStatus();
        return {};
    }

    void MainComponent::paintMasterBox (juce::Graphics& g)
    {
        const auto m = layout.meterArea;
        if (m.getWidth() <= 0 || m.getHeight() <= 0)
            return;
        const auto& pal = look().pal;

        const auto parts = readouts::masterBox (m);
        g.setColour (pal.dim);
        g.setFont (mono (9.0f));
        zfit::drawText (g, TR ("MASTER"), parts.label, juce::Justification::centredLeft, true);
        // Limited to 0 to 1 before rounding, so the display stays between 0 and 100 percent even
        // when the measured load goes over.
        const int load = juce::roundToInt (100.0f * juce::jlimit (0.0f, 1.0f, engine.cpuLoad.load()));
        zfit::drawText (g, "CPU " + juce::String (load) + "%",
                        parts.label.withTop (parts.label.getBottom() - 12), juce::Justification::centredRight,
                        true);

        const float levels[] = { engine.masterPeakL.load(), engine.masterPeakR.load() };
        for (size_t i = 0; i < parts.meters.size(); ++i)
        {
            const auto r = parts.meters[i];
            // The finite test comes before the limit because a NaN would slip through the
            // comparisons in jlimit. A level that is not finite is drawn as silence.
            if (r.getWidth() > 0 && r.getHeight() > 0)
                drawSegments (g, r.toFloat(), juce::jlimit (0.0f, 1.0f, std::isfinite (levels[i]) ? levels[i] : 0.0f), 26, false);
        }
    }

    // Runs only as part of paintBackdrop, so nothing that changes from moment to moment belongs
    // here: it would appear only once the backdrop's key changes.
    void MainComponent::paintBrowser (juce::Graphics& g)
    {
        const auto b = layout.browserArea;
        if (b.getWidth() <= 0 || b.getHeight() <= 0)
            return;
        const auto& lk = look();
        const auto& pal = lk.pal;
        // Nothing of the browser reaches past its own strip: in a low window the preset
        // caption's place lies under the dock.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (b);
        g.setColour (panelFill());
        g.fillRect (b);
        g.setColour (lineColour());
        g.fillRect (b.getRight() - 1, b.getY(), 1, b.getHeight());

        // Tab 1 gets just a hint at the bottom, and tabs other than 0 and 1 only the ground and
        // the edge.
        if (browserTab == 1)
        {
            g.setColour (pal.dim);
            g.setFont (9.5f);
            zfit::drawFittedText (
                g, TR ("klik = beluisteren, dubbelklik = in project, of sleep naar de tijdlijn"),
                {b.getX() + 8, b.getBottom() - 30, juce::jmax (0, b.getWidth() - 16), 28},
                juce::Justification::centred, 2);
            return;
        }
        if (browserTab != 0)
            return;

        const auto palette = layout.paletteArea;
        g.setColour (pal.dim);
        g.setFont (bold (10.0f));
        zfit::drawText (g, TR ("INSTRUMENTEN  (klik = nieuw spoor)"),
                        palette.withHeight (juce::jmin (palette.getHeight(), cards::titleHeight)),
                        juce::Justification::centredLeft, true);

        // Theme 2 takes a faint white outline in place of its line colour.
        const auto outline = lk.theme == 2 ? juce::Colours::white.withAlpha (0.16f) : pal.line.withAlpha (0.45f);
        for (int i = 0; i < cards::count; ++i)
        {
            // Filled in by cards::card along with the card's place. Zero or less means there is no
            // room for the cards, and drawing stops.
            int slot = 0;
            const auto card = cards::card (palette, i, slot).toFloat();
            if (slot <= 0)
                break;
            const auto& entry = instrumentCards()[(size_t) i];
            const auto colour = pal.slot (entry.colourSlot);
            g.setColour (cardFill());
            g.fillRoundedRectangle (card, 8.0f);
            g.setColour (outline);
            g.drawRoundedRectangle (card.reduced (0.5f), 8.0f, 1.0f);

            // The swatch is at most 22 pixels and leaves 8 of the card's height free: a card of 40
            // gets 22, one of 24 gets 16, and one of 8 or less gets none.
            const float side = juce::jmax (0.0f, juce::jmin (card.getHeight() - 8.0f, 22.0f));
            const juce::Rectangle<float> swatch (card.getX() + 7.0f, card.getCentreY() - side / 2.0f, side, side);
            g.setColour (colour.withAlpha (0.14f));
            g.fillRoundedRectangle (swatch, 6.0f);
            g.setColour (colour);
            g.drawRoundedRectangle (swatch.reduced (0.5f), 6.0f, 1.0f);

            const float tx = card.getX() + 36.0f;
            // The text begins 36 pixels into the card, so subtracting 40 leaves 4 free on the
            // right when the card starts at the palette's edge.
            const float tw = juce::jmax (0.0f, (float) palette.getWidth() - 40.0f);
            g.setColour (pal.text);
            // Two lines need 32 pixels: the name takes 3 to 19 and the description 18 to 32. At a
            // slot of 33 or less only the name is shown, centred over the card's full height.
            if (slot > 33)
            {
                g.setFont (bold (12.0f));
                zfit::drawText (g, TR (entry.name),
                                juce::Rectangle<float> (tx, card.getY() + 3.0f, tw, 16.0f),
                                juce::Justification::centredLeft, true);
                g.setColour (pal.dim);
                g.setFont (9.5f);
                zfit::drawText (g, TR (entry.description),
                                juce::Rectangle<float> (tx, card.getY() + 18.0f, tw, 14.0f),
                                juce::Justification::centredLeft, true);
            }
            else
            {
                g.setFont (bold (11.5f));
                zfit::drawFitting (g, TR (entry.name),
                                   juce::Rectangle<float> (tx, card.getY(), tw, card.getHeight()),
                                   juce::Justification::centredLeft, 1);
            }
        }

        // The caption stands 20 pixels above the preset list, outside the list's own area, so it
        // has to be dropped when the list gets no height.
        if (layout.presetList.getHeight() <= 0)
            return;
        g.setColour (pal.dim);
        g.setFont (bold (10.0f));
        zfit::drawFittedText (
            g, TR ("ZAVOVST PRESETS  (klik = op synth-spoor)"),
            {b.getX() + 10, layout.presetList.getY() - 20, juce::jmax (0, b.getWidth() - 14), 16},
            juce::Justification::centredLeft, 1, 0.75f);
    }

    //==============================================================================
    void MainComponent::mouseDown (const juce::MouseEvent& e)
    {
        const auto at = e.getPosition();
        if (browserTab == 0 && layout.paletteArea.contains (at))
        {
            // Only the height of the press counts. An index that belongs to no card ends in the
            // default branch of cardClicked and does nothing.
            cardClicked (cards::indexAt (layout.paletteArea, at.y));
            return;
        }
        if (layout.lcdArea.contains (at))
        {
            lcdDrag = true;
            // The starting height and tempo are kept so that each drag step is worked out from the
            // press, not from the step before.
            lcdDownY = at.y;
            lcdDownTempo = engine.bpm.load();
            return;
        }
        lcdDrag = false;
    }

    void MainComponent::mouseDrag (const juce::MouseEvent& e)
    {
        if (! lcdDrag)
            return;
        // Because the whole distance since the press is used, small rounding differences do not
        // add up over a long drag.
        engine.bpm.store (readouts::dragTempo (lcdDownTempo, lcdDownY, e.getPosition().y));
        // Called at once, so the LCD follows the hand without waiting for the next regular
        // refresh.
        refreshHeader();
    }

    // The numbers are places in the palette, so the cases must stay in the same order as
    // instrumentCards, which paintBrowser draws from.
    void MainComponent::cardClicked (int index)
    {
        switch (index)
        {
            case 0:
                // Passes the click on to the button's own handler, so card and button do the same
                // thing. Calling an empty std::function would throw, hence the test.
                if (addSynthButton.onClick)
                    addSynthButton.onClick();
                return;
            case 1:
                if (addDrumsButton.onClick)
                    addDrumsButton.onClick();
                return;
            case 2:
            case 3:
            {
                // Named before the track is added: with four tracks present, the new audio track
                // is called "AUDIO 5".
                const auto name = index == 2 ? juce::String ("SAMPLES") : "AUDIO " + juce::String (trackCount() + 1);
                if (engine.addTrack (Track::audioKind, name, index == 2 ? 2 : 5) == nullptr)
                    return;
                // Read after the add, when the new track is the last one. Before it, this index
                // would have pointed at the old last track.
                const int added = trackCount() - 1;
                engine.liveTrack.store (added);
                editorsRefreshed();
                scheduleSnapshot();
                // As a double-click on the new track's empty lane with no bar: the clip goes
                // to the play position's bar, and an audio lane asks for its sample.
                arrange.pendingBar = (int) std::floor (juce::jmax (0.0, engine.position.load()) / 4.0);
                // The bar is stored before the handler is called, so it is ready when the sample
                // is placed. At beat 9.5 it is floor (9.5 / 4) = 2, counted from 0 and so the
                // third bar; a negative position gives 0.
                if (arrange.onPickSample)
                    arrange.onPickSample (added);
                return;
            }
            case 4:
                addKickTrack();
                scheduleSnapshot();
                return;
            case 5: pluginMenu(); return;
            case 6:
            {
                if (engine.addTrack (Track::videoKind, "VIDEO", 1) == nullptr)
                    return;
                const int added = trackCount() - 1;
                selectTrack (added);
                arrange.updateScroll();
                scheduleSnapshot();
                // Comes last, so the track is already selected, scrolled to and due for its
                // snapshot when the video is asked for.
                loadVideo (added);
                return;
            }
            default: return;
        }
    }
}
