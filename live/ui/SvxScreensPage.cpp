/*
 * Lets the user choose between this PC's USB picture and another PC's shared picture, shows it cut
 * into tiles and optionally shares the USB picture onward. The constructor loads the settings
 * before filling the controls from them, then attaches the handlers; the button actions change the
 * state and mostly save it at once. The capture, viewer, server and network cameras live in ctx,
 * so refresh() polls them, copying picture and status under their locks and bringing buttons,
 * labels and tiles into line. Plain choices go to an XML file and the two access codes to the
 * secret store, written by the same save(). Layout depends on both width and mode, so a mode
 * change has to run resized() again.
 */
#include "live/ui/SvxScreensPage.h"

#include "live/core/SvxAtemSettings.h"
#include "live/ui/SvxLook.h"
#include "platform/Files.h"
#include "platform/SecretStore.h"
#include "platform/SecureRandom.h"
#include "platform/TextInput.h"

namespace svx
{
    // Sits in the device list under autoId; togglePreview() turns that choice into an empty device
    // name.
    const char* const ScreensPage::automaticItem = "Automatisch (Blackmagic / ATEM)";
    // The position in this array is the value of view.layout, and the combo box id is that value
    // plus one. Reordering the names would change what a saved layout number means, and
    // openLayoutEditor() relies on the own layout being number 3.
    const char* const ScreensPage::layoutNames[4] = {
        "ATEM Mini (4 camera's)",
        "ATEM met 8 camera's",
        "Volledig beeld",
        "Eigen indeling (kies per vak, ook Ring)",
    };
    const char* const ScreensPage::sourceTitle = "BRON";
    const char* const ScreensPage::shareTitle = "BEELD DELEN (OPTIONEEL)";
    const char* const ScreensPage::shareHint = "Optioneel: deel het USB-beeld met Sorvantix op een andere pc (via je VPN).";
    const char* const ScreensPage::rcodeEntry = "screens.rcode";
    const char* const ScreensPage::codeEntry = "screens.code";

    int ScreensPage::sharePort = zavo::ScreenServer::defaultPort;

    namespace
    {
        void styleEditor (juce::TextEditor& e, const juce::String& emptyText)
        {
            e.setTextToShowWhenEmpty (emptyText, zui::col::dim);
            e.setFont (juce::Font (15.0f, juce::Font::plain));
            e.setJustification (juce::Justification::centredLeft);
            e.setIndents (8, 0);
        }

        // Takes up to `width` from the left of the row (what is left when less).
        juce::Rectangle<int> take (juce::Rectangle<int>& row, int width) { return row.removeFromLeft (juce::jmax (0, width)); }

        // A panel's content: 12 in from the left and right, from 28 below its top.
        juce::Rectangle<int> contentOf (juce::Rectangle<int> panel)
        {
            // A panel of 600 by 106 at (0, 0) gives content of 576 by 78 at (12, 28). The jmax
            // keeps a panel that is too small at zero size instead of negative.
            return { panel.getX() + 12, panel.getY() + 28, juce::jmax (0, panel.getWidth() - 24), juce::jmax (0, panel.getHeight() - 28) };
        }
    }

    //==============================================================================
    ScreensPage::ScreensPage (Ctx& c)
        : Page (c),
          view (c),
          setup (c, [this] {
              view.zoom = -1;
              view.repaint();
          })
    {
        for (auto* b : { &usbButton, &vpnButton, &multiviewButton, &layoutButton })
            zui::styleButton (*b, zui::col::acc);
        for (auto* b : { &previewButton, &shareButton })
            zui::styleButton (*b, zui::col::red);
        zui::styleButton (connectButton, zui::col::green);
        for (auto* b : { &usbButton, &vpnButton, &previewButton, &multiviewButton, &connectButton, &shareButton, &layoutButton })
            addAndMakeVisible (b);

        styleEditor (hostEditor, "IP van de thuis-pc (via VPN)");
        styleEditor (rcodeEditor, "code");
        styleEditor (codeEditor, {});
        for (juce::Component* part : { (juce::Component*) &deviceBox, (juce::Component*) &layoutBox, (juce::Component*) &hostEditor,
                                       (juce::Component*) &rcodeEditor, (juce::Component*) &codeEditor })
            addAndMakeVisible (part);

        addLabel (codeLabel, "Code:", 13.0f, zui::col::dim);
        addLabel (layoutLabel, "Indeling:", 13.0f, zui::col::dim);
        addLabel (statusLabel, {}, 14.0f, zui::col::dim);
        addLabel (shareStatusLabel, {}, 13.0f, zui::col::dim);

        // Has to come before the boxes and editors are filled, because they take device,
        // view.layout, host and the codes from here. When it has to write a new file, the editors
        // are still empty and save() falls back on the members.
        load();
        addAndMakeVisible (view);

        usbButton.onClick = [this] { setMode (0); };
        vpnButton.onClick = [this] { setMode (1); };
        previewButton.onClick = [this] { togglePreview(); };
        multiviewButton.onClick = [this] { ctx.atem.setAuxSource (multiviewSource); };
        connectButton.onClick = [this] { toggleConnect(); };
        shareButton.onClick = [this] { toggleShare(); };
        layoutButton.onClick = [this] { openLayoutEditor(); };

        deviceBox.addItem (automaticItem, autoId);
        // The listed devices get ids from autoId + 1 upward, so an id of autoId or lower means no
        // particular device.
        deviceBox.addItemList (zavo::PcCapture::listVideoDevices(), autoId + 1);
        // The automatic item is the starting choice and stays when the saved device is not in the
        // list. The member device keeps the saved name in that case, so the name survives later
        // saves until the user picks something else.
        deviceBox.setSelectedId (autoId, juce::dontSendNotification);
        for (int i = 0; i < deviceBox.getNumItems(); ++i)
            if (device.isNotEmpty() && deviceBox.getItemText (i) == device)
            {
                deviceBox.setSelectedItemIndex (i, juce::dontSendNotification);
                break;
            }
        deviceBox.onChange = [this] {
            device = deviceBox.getText();
            save();
        };

        for (int i = 0; i < 4; ++i)
            layoutBox.addItem (layoutNames[i], i + 1);
        layoutBox.setSelectedId (view.layout + 1, juce::dontSendNotification);
        layoutBox.onChange = [this] {
            const int id = layoutBox.getSelectedId();
            // An id of 0 means that nothing is selected; without this check the layout would
            // become -1.
            if (id <= 0)
                return;
            view.layout = id - 1;
            save();
            view.repaint();
        };

        // Added hidden and after the view, so that it lies over the tiles once openLayoutEditor()
        // shows it.
        addChildComponent (setup);

        // The texts are set without a change message and before onTextChange is attached, so
        // filling in the loaded values does not cause a save.
        hostEditor.setText (host, false);
        rcodeEditor.setText (rcode, false);
        codeEditor.setText (code, false);
        codeEditor.onTextChange = [this] {
            code = codeEditor.getText();
            save();
        };

        // Every USB frame also goes to the sharing server, which encodes only while someone
        // watches; the server outlives the page.
        auto& server = ctx.screenServer;
        // The handler captures the server and not the page, so a frame handled on its way to the
        // server touches no member of the page.
        ctx.usbPreview.onFrame = [&server] (const juce::Image& frame) { server.pushFrame (frame); };

        // Sharing resumes as it was left; without an own code the server stays off and says so.
        if (share)
            ctx.screenServer.start (sharePort, code);

        showModeControls();
        resized();
    }

    ScreensPage::~ScreensPage()
    {
        ctx.usbPreview.onFrame = nullptr;
        // The cameras are started and stopped through refresh(), which no longer runs for this
        // page, so the running ones are ended here. The USB capture, the viewer and the sharing
        // server are not stopped.
        for (auto& cam : ctx.netCams.cams)
            if (cam.running.load())
                cam.stop();
    }

    //==============================================================================
    juce::File ScreensPage::file() { return zatem::AtemClient::folder().getChildFile ("screens.xml"); }

    juce::String ScreensPage::drawCode()
    {
        // The draw is below 900000, so adding 100000 gives six digits throughout: 0 becomes 100000
        // and 899999 becomes 999999.
        std::uint32_t value = 0;
        if (! zplat::secureUniform (900000, value))
            return {};
        return juce::String (100000 + (int) value);
    }

    void ScreensPage::load()
    {
        // Drawn before anything is read because it serves twice: as the code of a new settings
        // file, and as the fallback when the store yields none.
        code = drawCode();

        const auto f = file();
        std::unique_ptr<juce::XmlElement> xml;
        if (zplat::isRegularFile (f))
            xml = zplat::parseXmlFile (f, zplat::textLimits::settings);
        if (xml == nullptr || ! xml->hasTagName ("ZavoPanelScreens"))
        {
            // A file that is there but cannot be read is kept beside the new one.
            if (f.existsAsFile())
                f.copyFileTo (f.getSiblingFile ("screens.xml.bak"));
            // With both marked unknown, the save() below writes both store entries as well as the
            // file, whatever the store held before.
            rcodeStored.reset();
            codeStored.reset();
            save();
            return;
        }

        // A value other than 1 counts as USB, so mode is 0 or 1 from here on, as the checks
        // elsewhere expect.
        mode = xml->getIntAttribute ("mode", 0) == 1 ? 1 : 0;
        // Clamped because the value picks a combo box id; a 7 in the file becomes 3, the own
        // layout.
        view.layout = juce::jlimit (0, 3, xml->getIntAttribute ("layout", 0));
        device = xml->getStringAttribute ("device");
        host = xml->getStringAttribute ("host");
        share = xml->getBoolAttribute ("share", false);

        // An older file may still hold a code in clear text: it is the code, and the next save
        // moves it into the store and leaves it out of the file.
        auto& store = zplat::SecretStore::user();
        const auto readCode = [&] (const char* attribute, const char* entry, juce::String& value, const juce::String& fallback,
                                   std::optional<juce::String>& stored)
        {
            juce::String fromStore;
            // The outcome is kept apart from the text, since an unreadable entry and an empty one
            // both leave no code here but must be treated differently at the next save.
            const bool readable = store.load (zatem::AtemSettings::secretProduct, entry, fromStore);
            if (xml->hasAttribute (attribute))
            {
                value = xml->getStringAttribute (attribute);
                stored.reset();   // goes into the store at the next save, whatever it holds
                return;
            }
            value = fromStore.isNotEmpty() ? fromStore : fallback;
            // An entry that could not be read is left alone until the code changes.
            stored = readable ? fromStore : value;
        };
        readCode ("rcode", rcodeEntry, rcode, {}, rcodeStored);
        // The fallback is passed as a copy because value refers to the same member, which the
        // lambda overwrites.
        readCode ("code", codeEntry, code, juce::String (code), codeStored);
    }

    void ScreensPage::save() const
    {
        // The host and the other PC's code are read from their editors, which have no change
        // handler of their own. An empty editor falls back on the loaded member, so clearing the
        // field does not clear the saved value.
        const auto hostText = hostEditor.getText().trim();
        const auto rcodeText = rcodeEditor.getText().trim();

        juce::XmlElement xml ("ZavoPanelScreens");
        xml.setAttribute ("mode", mode);
        xml.setAttribute ("layout", view.layout);
        xml.setAttribute ("device", device);
        xml.setAttribute ("host", hostText.isNotEmpty() ? hostText : host);
        xml.setAttribute ("share", share);

        auto& store = zplat::SecretStore::user();
        const auto keep = [&store] (const char* entry, const juce::String& value, std::optional<juce::String>& stored)
        {
            // Most saves concern a mode, layout or device, so the store is written only when a
            // code differs from what it is known to hold, or when that is unknown.
            if (! stored.has_value() || *stored != value)
            {
                store.store (zatem::AtemSettings::secretProduct, entry, value);
                stored = value;
            }
        };
        keep (rcodeEntry, rcodeText.isNotEmpty() ? rcodeText : rcode, rcodeStored);
        keep (codeEntry, code, codeStored);

        // Written after the codes have been handed to the store. An older file with a clear text
        // code is thus not replaced before its code has been passed on.
        zplat::replaceFileAtomically (file(), xml.toString());
    }

    //==============================================================================
    void ScreensPage::setMode (int newMode)
    {
        // Only the choice changes here: a running capture or viewer keeps running, and refresh()
        // takes its picture from the other source from now on. The controls are switched first and
        // then laid out, since resized() places only those of the current mode.
        mode = newMode == 1 ? 1 : 0;
        save();
        showModeControls();
        resized();
    }

    void ScreensPage::showModeControls()
    {
        for (juce::Component* part : { (juce::Component*) &deviceBox, (juce::Component*) &previewButton, (juce::Component*) &multiviewButton })
            part->setVisible (mode == 0);
        for (juce::Component* part : { (juce::Component*) &hostEditor, (juce::Component*) &rcodeEditor, (juce::Component*) &connectButton })
            part->setVisible (mode == 1);
    }

    void ScreensPage::togglePreview()
    {
        auto& preview = ctx.usbPreview;
        if (preview.running.load())
        {
            // The flag is cleared first, then the thread gets up to 3000 ms to end. This runs on
            // the calling thread, so the interface can wait that long.
            preview.running = false;
            preview.stopThread (3000);
            return;
        }
        const auto name = deviceBox.getSelectedId() <= autoId ? juce::String() : deviceBox.getText();
        preview.running = false;
        // The flag can already be off while the thread is still finishing. It is waited for here
        // because startThread() does not begin a second run on a thread that is still active.
        preview.stopThread (3000);
        {
            // The device name is shared with the capture, so it is changed under the capture's
            // lock, and before the thread starts.
            const juce::ScopedLock sl (preview.lock);
            preview.device = name;
        }
        preview.running = true;
        preview.startThread();
    }

    void ScreensPage::toggleConnect()
    {
        auto& viewer = ctx.screenClient;
        if (viewer.running.load())
        {
            viewer.stop();
            return;
        }
        // Typing a host or code does not save by itself, so connecting is the moment at which they
        // are kept.
        save();
        viewer.start (hostEditor.getText(), sharePort, rcodeEditor.getText());
    }

    void ScreensPage::toggleShare()
    {
        // The wish is saved before the server is started or stopped; the constructor reads it back
        // to resume sharing at the next start.
        share = ! share;
        save();
        if (share)
            ctx.screenServer.start (sharePort, codeEditor.getText());
        else
            ctx.screenServer.stop();
    }

    void ScreensPage::openLayoutEditor()
    {
        // Tiles can be chosen only in the own layout, so that one is selected first. The box
        // changes silently, as layout 3 is id 4, and the save is done here instead of in its
        // handler.
        view.layout = 3;
        layoutBox.setSelectedId (4, juce::dontSendNotification);
        save();
        setup.setVisible (true);
        setup.toFront (false);
    }

    //==============================================================================
    int ScreensPage::wantedCameras() const
    {
        // An open layout editor counts as no cameras wanted, so the next refresh() passes 0 to
        // setWanted().
        if (! isShowing() || setup.isVisible())
            return 0;
        int mask = 0;
        for (const auto& tile : view.tiles())
            if (tile.source.kind == 4)
                mask |= 1 << (tile.source.index & 31);
        return mask;
    }

    void ScreensPage::setToggle (juce::Button& b, bool on)
    {
        // Set without notification, because a notified change would run the button's onClick:
        // refresh() would then call setMode() or toggle sharing by itself.
        if (b.getToggleState() != on)
            b.setToggleState (on, juce::dontSendNotification);
    }

    void ScreensPage::setText (juce::Button& b, const juce::String& text)
    {
        if (b.getButtonText() != text)
            b.setButtonText (text);
    }

    void ScreensPage::refresh()
    {
        // 1. Cameras run only while their tile is on screen.
        ctx.netCams.setWanted (wantedCameras());

        // 2. The source picture.
        juce::Image picture;
        int frames = 0;
        juce::String sourceStatus;
        if (mode == 1)
        {
            auto& viewer = ctx.screenClient;
            // The lock covers only these copies and ends with the block. Copying a juce::Image
            // shares its pixels, so the source is held up only briefly, and no label or tile is
            // updated while it is held.
            const juce::ScopedLock sl (viewer.lock);
            picture = viewer.latest;
            frames = viewer.frames;
            sourceStatus = viewer.status;
        }
        else
        {
            auto& preview = ctx.usbPreview;
            const juce::ScopedLock sl (preview.lock);
            picture = preview.latest;
            frames = preview.frames;
            sourceStatus = preview.status;
        }
        // The frame counter tells whether there is a new picture. The mode is compared too,
        // because both sources may stand at the same count, say 120, and the old source's picture
        // would then stay after a switch. The initial -1 values let the first pass through.
        if (frames != lastFrames || mode != lastMode)
        {
            lastFrames = frames;
            lastMode = mode;
            view.picture = picture;
        }

        // 3. The tiles whose picture (the source's or a camera's, which change on their own),
        // tally, label or message changed are painted again.
        view.update();

        // 4. Toggle states.
        setToggle (usbButton, mode == 0);
        setToggle (vpnButton, mode == 1);
        const bool previewOn = ctx.usbPreview.running.load();
        setToggle (previewButton, previewOn);
        setText (previewButton, previewOn ? "STOP BEELD" : "START BEELD");
        const bool viewing = ctx.screenClient.running.load();
        setToggle (connectButton, viewing);
        setText (connectButton, viewing ? "VERBREEK" : "VERBIND");

        // 5. The source's status, and where the USB output is when not on the multiview.
        auto& atem = ctx.atem;
        const int aux = atem.auxSource.load();
        // The note is added only when the switcher is connected and has reported its output, so
        // that a value not yet received is not shown as a wrong setting.
        if (atem.connected.load() && atem.auxKnown.load() && aux != multiviewSource)
            sourceStatus << "   |   USB-uitgang staat op " << atem.getInputName (aux) << ", niet op Multiview";
        statusLabel.setText (sourceStatus, juce::dontSendNotification);

        // 6, 7.
        setToggle (multiviewButton, aux == multiviewSource);
        // Shows the saved wish, not whether the server really runs; the server's own status text
        // below tells that.
        setToggle (shareButton, share);
        setText (shareButton, share ? "BEELD DELEN  AAN" : "BEELD DELEN  UIT");

        // 8. Sharing.
        juce::String shareText = shareHint;
        if (share)
        {
            auto& server = ctx.screenServer;
            shareText = server.getStatus() + "   kijkers: " + juce::String (server.viewerCount()) + "   (deze pc: " + zavo::Restreamer::localIp() + ")";
        }
        shareStatusLabel.setText (shareText, juce::dontSendNotification);
    }

    void ScreensPage::visibilityChanged()
    {
        // Hiding the page stops the cameras at once instead of leaving it to a later refresh().
        // Showing it starts nothing here; refresh() does that through wantedCameras().
        if (isVisible())
            return;
        for (auto& cam : ctx.netCams.cams)
            if (cam.running.load())
                cam.stop();
    }

    //==============================================================================
    juce::RectangleList<int> ScreensPage::opaqueArea (juce::Rectangle<int> within)
    {
        if (! view.isVisible() || ! within.intersects (view.getBounds()))
            return {};
        // The view works in its own coordinates. With the view at (4, 120), a point (10, 130) of
        // the page is asked for as (6, 10), and the result is shifted back by the same offset.
        auto area = view.opaqueArea (within - view.getPosition());
        area.offsetAll (view.getPosition());
        return area;
    }

    void ScreensPage::paint (juce::Graphics& g)
    {
        // The panels are not painted below the tile view's pictures, which cover them whole.
        g.saveState();
        for (const auto& r : opaqueArea (g.getClipBounds()))
            g.excludeClipRegion (r);
        Page::paint (g);
        g.restoreState();
    }

    // Follows the arithmetic of resized(): 8 for the outer margins, 62 percent for the source
    // panel, 24 for its content margins. The row needs 792, so a width of 1324 gives 791 and
    // stacks, while 1325 gives 792 and stays side by side. A changed button width in resized() has
    // to be changed here too.
    bool ScreensPage::stacksHeader (int width)
    {
        // The source row wants its two buttons, the device list, PREVIEW and a MULTIVIEW of 110.
        return (width - 8) * 62 / 100 - 24 < 150 + 6 + 170 + 14 + 200 + 6 + 130 + 6 + 110;
    }

    int ScreensPage::minimumHeight (int width) const
    {
        // Adds up the same pieces as resized(): side by side 4 + 106 + 10 + 240 + 4 = 364, and
        // stacked another 10 + 96, which makes 470.
        return 4 + 106 + (stacksHeader (width) ? 10 + shareHeight : 0) + 10 + minViewHeight + 4;
    }

    void ScreensPage::resized()
    {
        panels.clear();
        auto area = getLocalBounds().reduced (4);
        const bool stacked = stacksHeader (getWidth());
        auto header = area.removeFromTop (stacked ? 106 + 10 + shareHeight : 106);
        area.removeFromTop (10);
        view.setBounds (area);
        setup.setBounds (area.reduced (20, 10));

        // Side by side, an area 1400 wide gives the source panel 868, a gap of 10 and the sharing
        // panel the remaining 522.
        const auto sourcePanel = stacked ? header.removeFromTop (106) : header.removeFromLeft (header.getWidth() * 62 / 100);
        if (stacked)
            header.removeFromTop (10);
        else
            header.removeFromLeft (10);
        const auto sharePanel = header;
        panels.emplace_back (sourcePanel, sourceTitle);
        panels.emplace_back (sharePanel, shareTitle);

        auto content = contentOf (sourcePanel);
        auto row = content.removeFromTop (36);
        usbButton.setBounds (take (row, 150));
        take (row, 6);
        vpnButton.setBounds (take (row, 170));
        take (row, 14);
        if (mode == 1)
        {
            // The 270 leaves 6 + 110 + 6 for the code and gaps and 148 for the connect button: a
            // row of 500 gives the host 230. Below 391 the host stays at 120 and the button takes
            // whatever is left.
            hostEditor.setBounds (take (row, row.getWidth() < 391 ? 120 : row.getWidth() - 270));
            take (row, 6);
            rcodeEditor.setBounds (take (row, 110));
            take (row, 6);
            connectButton.setBounds (row);
        }
        else
        {
            // Here 320 is 6 + 130 + 6 plus 178 for the multiview button, so a row of 600 gives the
            // list 280. Below 521 the list stays at 200 and the last button shrinks.
            deviceBox.setBounds (take (row, row.getWidth() < 521 ? 200 : row.getWidth() - 320));
            take (row, 6);
            previewButton.setBounds (take (row, 130));
            take (row, 6);
            multiviewButton.setBounds (row);
        }
        content.removeFromTop (8);
        row = content.removeFromTop (26);
        layoutLabel.setBounds (take (row, 70));
        layoutBox.setBounds (take (row, 230));
        take (row, 8);
        layoutButton.setBounds (take (row, 110));
        take (row, 12);
        statusLabel.setBounds (row);

        // The content uses 36 + 6 + 26 = 68 in height, exactly what shareHeight of 96 leaves below
        // the 28 of the title; a taller row needs a larger shareHeight.
        content = contentOf (sharePanel);
        row = content.removeFromTop (36);
        shareButton.setBounds (take (row, 200));
        take (row, 10);
        codeLabel.setBounds (take (row, 44));
        codeEditor.setBounds (take (row, 110));
        content.removeFromTop (6);
        shareStatusLabel.setBounds (content.removeFromTop (26));
    }
}
