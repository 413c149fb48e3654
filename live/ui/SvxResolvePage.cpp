/*
 * Puts the Resolve controls on screen: a block of camera and transport buttons, a small floating
 * window holding such a block, and the settings page with its own. Both blocks work on the same
 * ctx.resolve and read the key text at the moment of the click, so an edited slot takes effect at
 * once. The page writes mode, key and grid changes through to the link, which stores them, while
 * refresh() brings lamps and status texts up to date from the link's state. The forwarder at the
 * end carries automatic camera choices from the caller to the same keys on the message thread.
 */
#include "live/ui/SvxResolvePage.h"

#include "live/ui/SvxLook.h"
#include "platform/DesktopWindows.h"
#include "resources/QRTData.h"

namespace svx
{
    // Entry t belongs to transportSlots[t], which picks the key, so the two lists must keep the
    // same order.
    const char* const ResolveButtons::transportTexts[5] = { "<<  J", "PLAY / STOP", "L  >>", "|<  EDIT", "EDIT  >|" };

    // Makes the buttons once; resized() places them. Neither the block nor a button takes the
    // keyboard focus on a click, since sendKey() types into Resolve's window and that window needs
    // the focus.
    ResolveButtons::ResolveButtons (Ctx& c, int n) : ctx (c), count (n)
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
        const auto prepare = [this] (juce::TextButton& b, juce::Colour role) {
            zui::styleButton (b, role);
            b.setWantsKeyboardFocus (false);
            b.setMouseClickGrabsKeyboardFocus (false);
            addAndMakeVisible (b);
        };
        for (int i = 0; i < count; ++i)
        {
            auto* b = camButtons.add (new juce::TextButton (juce::String (i + 1)));
            prepare (*b, zui::col::red);
            b->onClick = [this, i] {
                // Slots 0 to 8 are the cameras and slot 9 is play/stop, so without this limit a
                // tenth button would send a transport key.
                if (i <= 8)
                {
                    // Set before the key is sent, as cam() does, so the lamp shows the choice even
                    // when the key cannot go out.
                    ctx.resolve.currentCam = i + 1;
                    ctx.resolve.sendKey (ctx.resolve.keys[(size_t) i]);
                }
            };
        }
        for (int t = 0; t < 5; ++t)
        {
            auto* b = transportButtons.add (new juce::TextButton (transportTexts[t]));
            prepare (*b, zui::col::acc);
            b->onClick = [this, t] {
                const int slot = transportSlots[t];
                // A slot number past the end becomes an empty text, which sendKey() turns down
                // when no hook is set, instead of a read outside the array.
                ctx.resolve.sendKey (slot < zavo::ResolveLink::slotCount ? ctx.resolve.keys[(size_t) slot] : juce::String());
            };
        }
    }

    // Transport keys take a row at the bottom, cameras the space above it. At 620 by 220 with nine
    // cameras the bottom row is 54 high and areaH is 220 - 54 - 8 = 158; buttons are (620 - 32) /
    // 5 = 117 wide and 158 / 2 - 4 = 75 high, and the second camera row starts at 83.
    void ResolveButtons::resized()
    {
        const int w = getWidth(), h = getHeight();
        const int rowH = juce::jmin (h / 3, 54);
        const int tw = (w - 32) / 5;
        for (int t = 0; t < transportButtons.size(); ++t)
            transportButtons[t]->setBounds (t * (tw + 8), h - rowH, juce::jmax (0, tw), rowH);

        const int areaH = juce::jmax (0, h - rowH - 8);
        if (count < 6)
        {
            // One row with a gap of 8 between buttons; a count of zero is caught before the
            // division.
            const int bw = count > 0 ? (w - 8 * (count - 1)) / count : 0;
            for (int i = 0; i < count; ++i)
                camButtons[i]->setBounds (i * (bw + 8), 0, juce::jmax (0, bw), areaH);
            return;
        }
        const int bw = (w - 8 * 4) / 5;
        const int bh = juce::jmax (0, areaH / 2 - 4);
        for (int i = 0; i < count; ++i)
        {
            // Buttons 0 to 4 fill the upper row and button 5 starts again at column 0 of the lower
            // one.
            const int col = i < 5 ? i : i - 5;
            camButtons[i]->setBounds (col * (bw + 8), i < 5 ? 0 : bh + 4 + 4, juce::jmax (0, bw), bh);
        }
    }

    // Camera 0 means none chosen and puts out the lamps. The state is set without notification
    // because JUCE would otherwise treat the change as a click, and that would send the camera's
    // key.
    void ResolveButtons::lightCamera (int currentCam)
    {
        for (int i = 0; i < camButtons.size(); ++i)
        {
            const bool lit = currentCam == i + 1;
            if (camButtons[i]->getToggleState() != lit)
                camButtons[i]->setToggleState (lit, juce::dontSendNotification);
        }
    }

    //==============================================================================
    MiniPanel::MiniPanel (Ctx& c, juce::Rectangle<int> moduleScreenBounds)
        : juce::DocumentWindow ("Sorvantix mini", zui::col::bg, juce::DocumentWindow::closeButton, true), buttons (c, 9)
    {
        // Comes before the native handle is used below, because changing the title bar can make
        // JUCE create the native window anew and a hint set on the old one would be lost.
        setUsingNativeTitleBar (true);
        // The block is a member of this window, so the window must not delete it; false keeps the
        // window's size independent of the content.
        setContentNonOwned (&buttons, false);
        setResizable (true, false);
        setResizeLimits (300, 140, 1600, 600);
        // In the middle of the screen that holds the module.
        const auto* screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (moduleScreenBounds);
        const auto area = screen != nullptr ? screen->userArea : juce::Rectangle<int> (0, 0, 620, 220);
        // place is the position open() restores. On a user area of 1920 by 1080 at the origin it
        // starts at x = (1920 - 620) / 2 = 650 and y = (1080 - 220) / 2 = 430.
        place = area.withSizeKeepingCentre (620, 220);
        setBounds (place);
        setAlwaysOnTop (c.resolve.onTop);
        setWantsKeyboardFocus (false);
        // On this desktop the window asks for no input before it is shown (the window manager
        // reads that when it maps it); clicks then leave the focus where it was.
        if (auto* peer = getPeer())
            zplat::desktop::neverTakeFocus (peer->getNativeHandle());
        open();
    }

    // Shows the window again after closeButtonPressed() hid it. One that is visible already is not
    // moved and its checks are not restarted.
    void MiniPanel::open()
    {
        // A window manager places a window anew each time it is shown: the panel asks for its
        // own place (where it was last, the middle of the screen at first) every time.
        if (! isVisible())
        {
            setBounds (place);
            // place holds the bounds without the frame, while this call gets the corner moved out
            // by the frame's left and top. With a frame of 4 and 30, a place at (650, 430) is
            // asked for as (646, 400).
            if (auto* peer = getPeer())
                zplat::desktop::placeAt (peer->getNativeHandle(),
                                         place.translated (-frame.getLeft(), -frame.getTop()));
            // Eight checks at 100 ms each watch the position for about 0.8 s; after that the
            // window stays where the user drags it.
            settleChecks = 8;
            startTimer (100);
        }
        setVisible (true);
    }

    void MiniPanel::timerCallback()
    {
        // A window manager that placed the window by its own rules all the same (it read other
        // hints first) is answered with a move, while the window has just been shown.
        if (getBounds() != place)
            setBounds (place);
        // The eighth callback brings the count to 0 and ends the checks.
        if (--settleChecks <= 0)
            stopTimer();
    }

    MiniPanel::~MiniPanel()
    {
        // JUCE wants a look-and-feel detached before it goes. The content is detached as well
        // while both sides still live, since the member buttons is destroyed before the window's
        // base class.
        setLookAndFeel (nullptr);
        clearContentComponent();
        zavo::noteShutdown ("~MiniPanel");
    }

    // Hides the window rather than deleting it, so open() can bring it back. The timer stops
    // first, or a late check could move a window that is being closed. Bounds and frame are
    // measured while it is still on screen, and the next open() uses both.
    void MiniPanel::closeButtonPressed()
    {
        stopTimer();
        place = getBounds();
        if (auto* peer = getPeer())
            frame = zplat::desktop::frameOf ((zplat::desktop::WindowId) (std::uintptr_t) peer->getNativeHandle());
        setVisible (false);
    }

    //==============================================================================
    const char* const ResolvePage::helpText =
        "In Resolve: zet een multicam-clip op de tijdlijn, zet de viewer op Multicam en kies bij de viewer \"Video & Audio\" "
        "zodat de audio meeschakelt. Druk op PLAY en schakel live met CAM 1-9. CUT knipt op de afspeelkop naar die hoek, "
        "SWITCH verandert de hoek van de clip onder de afspeelkop. Werkt een knop niet? Kijk in Resolve bij DaVinci Resolve > "
        "Keyboard Customization welke toets erbij hoort en vul die hieronder in.";

    // refresh() shows this when Resolve's window is there but the last key could not be typed into
    // it.
    const char* const ResolvePage::keysRefusedText = "Toetsen niet verstuurd: Resolve werd niet het actieve venster";

    const char* const ResolvePage::belangText =
        "BELANG-CUT VOOR OPNAMES: open in Resolve een sync-tijdlijn (V1 = CAM 1, V2 = CAM 2 ...). Het script maakt een "
        "NIEUWE tijdlijn \"... ZavoCut belang\" met cuts op tellen (tempo van AUTO BEAT / ZavoLIVE) of op de beats die het "
        "zelf in de muziek vindt (volgt tempowissels, geen afspelen nodig). De schermtijd volgt de sterren; er wordt nooit "
        "iets overschreven.";

    // Builds the controls and ties them to the link. The handlers keep a reference to ctx.resolve
    // itself, so it must outlive the page.
    ResolvePage::ResolvePage (Ctx& c) : Page (c), buttons (c, 9)
    {
        addAndMakeVisible (buttons);

        addLabel (statusLabel, "", 15.0f, zui::col::text);
        addLabel (helpLabel, helpText, 13.0f, zui::col::dim).setJustificationType (juce::Justification::topLeft);
        addLabel (scriptLabel, "", 13.0f, zui::col::acc);
        addLabel (belangLabel, belangText, 13.0f, zui::col::dim).setJustificationType (juce::Justification::topLeft);

        for (auto* b : { &installButton, &cutButton, &switchButton, &miniButton, &defaultsButton })
            zui::styleButton (*b, zui::col::acc);
        zui::styleButton (followButton, zui::col::green);
        for (auto* b : { &installButton, &cutButton, &switchButton, &followButton, &miniButton, &defaultsButton })
            addAndMakeVisible (b);

        auto& link = ctx.resolve;
        // setSwitchMode() may rewrite camera slots, so the editors are filled again afterwards.
        // The button's lamp follows at the next refresh().
        cutButton.onClick = [this, &link] {
            link.setSwitchMode (false);
            showKeys();
        };
        switchButton.onClick = [this, &link] {
            link.setSwitchMode (true);
            showKeys();
        };
        followButton.onClick = [&link] {
            link.mirror = ! link.mirror.load();
            link.save();
        };
        // The callback may be unset, in which case the click does nothing.
        miniButton.onClick = [this] {
            if (ctx.openMiniPanel)
                ctx.openMiniPanel();
        };
        defaultsButton.onClick = [this, &link] {
            link.resetDefaults();
            showKeys();
        };
        installButton.onClick = [this] { install(); };

        gridBox.addItem ("Knippen op tellen (vast tempo)", 1);
        gridBox.addItem ("Knippen op de beats uit de muziek", 2);
        // Any stored value other than "beats" selects the first item. The choice is made silently
        // and before onChange is attached, so opening the page does not write plan.json.
        gridBox.setSelectedId (zavo::ResolveLink::getPlanGrid() == "beats" ? 2 : 1, juce::dontSendNotification);
        gridBox.onChange = [this] { zavo::ResolveLink::setPlanGrid (gridBox.getSelectedId() == 2 ? "beats" : "tellen"); };
        addAndMakeVisible (gridBox);

        // Labels and editors are added in slot order, and slotEdited(), showKeys() and resized()
        // rely on the shared index.
        for (int i = 0; i < zavo::ResolveLink::slotCount; ++i)
        {
            auto* l = slotLabels.add (new juce::Label());
            addLabel (*l, zavo::ResolveLink::actionName (i), 13.0f, zui::col::dim);
            auto* e = slotEditors.add (new juce::TextEditor());
            e->setMultiLine (false);
            e->setJustification (juce::Justification::centredLeft);
            e->setText (link.keys[(size_t) i], false);
            // Return and loss of focus both store the text, so a key typed without Return is kept
            // too. Leaving the field after Return saves the same text once more.
            e->onReturnKey = [this, i] { slotEdited (i); };
            e->onFocusLost = [this, i] { slotEdited (i); };
            addAndMakeVisible (e);
        }
    }

    ResolvePage::~ResolvePage() = default;

    // Replaces what the editors hold with the stored keys, including text not yet stored. The
    // false argument sends no change message.
    void ResolvePage::showKeys()
    {
        for (int i = 0; i < slotEditors.size(); ++i)
            slotEditors[i]->setText (ctx.resolve.keys[(size_t) i], false);
    }

    void ResolvePage::slotEdited (int index)
    {
        // Lower case and trimming let a typed "Ctrl+3" match the default "ctrl+3" that
        // setSwitchMode() looks for. The text is not tested here: one that names no key is stored
        // and fails when it is sent.
        ctx.resolve.keys[(size_t) index] = slotEditors[index]->getText().trim().toLowerCase();
        ctx.resolve.save();
    }

    void ResolvePage::install()
    {
        // belang.json first, so the script finds the current AUTO BEAT settings.
        ctx.atem.saveSettings();
        // Either outcome fills the script label, and refresh() leaves a filled label alone, so the
        // result stays readable.
        const bool ok = zavo::ResolveLink::installBelangScript (QRTData::Sorvantix_Belang_py, QRTData::Sorvantix_Belang_pySize);
        scriptLabel.setText (ok ? "Geinstalleerd. In Resolve: Workspace > Scripts > Edit > Sorvantix_Belang"
                                : "Kon het script niet in de Resolve-map zetten.",
                             juce::dontSendNotification);
    }

    // Can be called repeatedly: texts and lamps are set when they differ from what is shown. The
    // window is looked up anew, so the status follows Resolve being started or closed.
    void ResolvePage::refresh()
    {
        auto& link = ctx.resolve;
        const auto window = zavo::ResolveLink::findResolve (link.editorProcess);
        // A refusal is reported while the window exists; once Resolve is gone, "not found" takes
        // its place.
        const bool refused = window.has_value() && link.keysRefused;
        const auto status = ! window.has_value() ? juce::String ("Resolve niet gevonden - start DaVinci Resolve")
                            : refused            ? juce::String (keysRefusedText)
                                                 : "Resolve gevonden:  " + window->title;
        if (statusLabel.getText() != status)
            statusLabel.setText (status, juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, window.has_value() && ! refused ? zui::col::green : zui::col::red);

        // The file is looked for while the label is empty; once a text stands there, the test on
        // disk is skipped.
        if (scriptLabel.getText().isEmpty() && zavo::ResolveLink::belangScriptInstalled())
            scriptLabel.setText ("Staat in Resolve: Workspace > Scripts > Edit > Sorvantix_Belang", juce::dontSendNotification);

        // Set without notification, so lighting a button does not run its onClick, which would
        // change the mode or the follow option and save it.
        const auto light = [] (juce::Button& b, bool on) {
            if (b.getToggleState() != on)
                b.setToggleState (on, juce::dontSendNotification);
        };
        light (cutButton, ! link.switchMode);
        light (switchButton, link.switchMode);
        light (followButton, link.mirror.load());
        buttons.lightCamera (link.currentCam.load());
    }

    // The limit is 784 px inside the panel, so a column of 811 puts the state on its own row and
    // one of 812 keeps it beside the list. minimumHeight() and resized() both ask here and so
    // agree on the extra row.
    bool ResolvePage::scriptOnItsOwnRow (int leftWidth)
    {
        // The installer and the grid list take 624 px; the script's state wants 160 beside them.
        return leftWidth - 28 < 300 + 12 + 300 + 12 + 160;
    }

    // Repeats the sums of resized() for the least height at which nothing is cut off; a change to
    // one must be made in the other. For a width of 1000 the left column is 1000 - 8 - 360 - 10 =
    // 622 and its texts wrap at 594.
    int ResolvePage::minimumHeight (int width) const
    {
        // The left column: the status panel, the cameras at their least and the help panel with
        // both texts whole; the right one: the key slots at their least pitch and the defaults.
        const int L = juce::jmax (0, width - 8 - juce::jmin (width - 8, 360) - 10);
        const int textW = juce::jmax (0, L - 28);
        const int left = 130 + 10 + minCameraHeight + 10 + 28 + heightFor (helpLabel, textW) + heightFor (belangLabel, textW) + 38
                         + (scriptOnItsOwnRow (L) ? scriptRow : 0);
        // 36 for the heading, 19 * 24 = 456 for the slots, then 6, 36 and 14 make 548. With the
        // margin of 8 the result is at least 556, and there resized() gets exactly (498 - 36 - 6)
        // / 19 = 24 per slot.
        const int right = 36 + zavo::ResolveLink::slotCount * 24 + 6 + 36 + 14;
        return 8 + juce::jmax (left, right);
    }

    void ResolvePage::resized()
    {
        const auto b = getLocalBounds();
        const int x0 = b.getX() + 4, y0 = b.getY() + 4;
        const int W = juce::jmax (0, b.getWidth() - 8), H = juce::jmax (0, b.getHeight() - 8);
        const int R = juce::jmin (W, 360);
        const int L = juce::jmax (0, W - R - 10);
        // The panel frames are collected afresh at each layout; without this the old ones would
        // remain in the list.
        panels.clear();

        const int T = juce::jmin (H, 130);
        panels.emplace_back (juce::Rectangle<int> (x0, y0, L, T), "DAVINCI RESOLVE LIVE MULTICAM");
        statusLabel.setBounds (x0 + 14, y0 + 34, juce::jmax (0, L - 28), juce::jmin (26, juce::jmax (0, T - 34)));
        const int rowY = y0 + 34 + 26 + 8;
        // 52 is the inset of 14 on both sides plus three gaps of 8. A column of 622 gives buttons
        // of 142.
        const int bw = juce::jmax (0, (L - 52) / 4);
        const int rowH = juce::jlimit (0, 44, y0 + T - rowY);
        int bx = x0 + 14;
        for (auto* btn : { &cutButton, &switchButton, &followButton, &miniButton })
        {
            btn->setBounds (bx, rowY, bw, rowH);
            bx += bw + 8;
        }

        // The cameras take up to 320 px of what the help texts and the installer row leave.
        const int camY = y0 + T + 10;
        const int helpH = heightFor (helpLabel, juce::jmax (0, L - 28));
        const int belangH = heightFor (belangLabel, juce::jmax (0, L - 28));
        const bool scriptBelow = scriptOnItsOwnRow (L);
        // The lower panel's needs are set aside first and the cameras get the rest. With H = 800,
        // texts of 150 together and the state beside the list, 800 - 140 - 10 - (28 + 150 + 38) =
        // 434, which is held to 320. Too little room gives 0.
        const int camH = juce::jlimit (0, 320, y0 + H - camY - 10 - (28 + helpH + belangH + 38 + (scriptBelow ? scriptRow : 0)));
        panels.emplace_back (juce::Rectangle<int> (x0, camY, L, camH), "CAMERA'S  (V1-V9 van de multicam-clip)");
        buttons.setBounds (x0 + 14, camY + 36, juce::jmax (0, L - 28), juce::jmax (0, camH - 50));

        const int restY = camY + camH + 10;
        const int restH = juce::jmax (0, y0 + H - restY);
        panels.emplace_back (juce::Rectangle<int> (x0, restY, L, restH), juce::String());
        // Strips are cut from the top in turn, so when height runs short the lowest ones shrink
        // first and the texts keep theirs longest.
        auto inner = juce::Rectangle<int> (x0 + 14, restY + 14, juce::jmax (0, L - 28), juce::jmax (0, restH - 28));
        helpLabel.setBounds (inner.removeFromTop (juce::jmin (helpH, inner.getHeight())));
        belangLabel.setBounds (inner.removeFromTop (juce::jmin (belangH, inner.getHeight())));
        auto row = inner.removeFromTop (juce::jmin (38, inner.getHeight()));
        installButton.setBounds (row.removeFromLeft (juce::jmin (300, row.getWidth())));
        row.removeFromLeft (juce::jmin (12, row.getWidth()));
        gridBox.setBounds (row.removeFromLeft (juce::jmin (300, row.getWidth())));
        row.removeFromLeft (juce::jmin (12, row.getWidth()));
        // On its own row the label takes a strip below the buttons; otherwise it gets what is left
        // of the row, at least 160 px as scriptOnItsOwnRow() sees to.
        scriptLabel.setBounds (scriptBelow ? inner.removeFromTop (juce::jmin (scriptRow, inner.getHeight())) : row);

        const int rx = x0 + W - R;
        panels.emplace_back (juce::Rectangle<int> (rx, y0, R, H), "SNELTOETSEN IN RESOLVE");
        const int defH = juce::jmin (36, juce::jmax (0, H - 28));
        // The defaults button is fixed to the bottom of the column and the slots share the space
        // above it.
        const int defY = y0 + H - 14 - defH;
        defaultsButton.setBounds (rx + 14, defY, juce::jmax (0, R - 28), defH);
        const int slotsTop = y0 + 36;
        // Slots are at most 30 high, and whole-number division leaves spare pixels above the
        // defaults button. A column that is too short gives 0 rather than a negative height.
        const int rowHeight = juce::jmax (0, juce::jmin (30, (defY - slotsTop - 6) / zavo::ResolveLink::slotCount));
        const int labelW = juce::jmin (150, juce::jmax (0, R - 28));
        for (int i = 0; i < slotLabels.size(); ++i)
        {
            const int y = slotsTop + i * rowHeight;
            slotLabels[i]->setBounds (rx + 14, y, labelW, rowHeight);
            slotEditors[i]->setBounds (rx + 14 + labelW, y + 2, juce::jmax (0, R - 28 - labelW), juce::jmax (0, rowHeight - 4));
        }
    }

    //==============================================================================
    std::function<void (int)> makeAutoCameraForwarder (const std::shared_ptr<std::atomic<bool>>& alive, Ctx& ctx)
    {
        // Held weakly, so the forwarder does not keep the flag alive. A flag that is gone or false
        // means ctx may no longer be used, so it is tested before ctx is touched.
        std::weak_ptr<std::atomic<bool>> weak = alive;
        return [weak, &ctx] (int cam) {
            const auto flag = weak.lock();
            if (flag == nullptr || ! flag->load())
                return;
            const int target = ctx.atem.getSettings().target;   // a copy under stateLock
            // Target 0 sends nothing to Resolve. Target 2 is skipped below just while following is
            // on and the switcher is connected, as the key would otherwise go out twice; in the
            // other cases it is sent from here.
            if (target == 0)
                return;
            // Switcher and Resolve, following the program: the follower sends the key when the
            // switcher's program changes.
            if (target == 2 && ctx.resolve.mirror.load() && ctx.atem.connected.load())
                return;
            // The link belongs to the message thread, so the camera number is copied and the key
            // is sent from there, after this call has returned.
            juce::MessageManager::callAsync ([weak, &ctx, cam] {
                // Tested again because the owner may have gone between posting and running. The
                // range test keeps cam - 1 within the camera slots 0 to 8.
                const auto stillAlive = weak.lock();
                if (stillAlive == nullptr || ! stillAlive->load() || cam < 1 || cam > 9)
                    return;
                ctx.resolve.currentCam = cam;
                ctx.resolve.sendKey (ctx.resolve.keys[(size_t) cam - 1]);
            });
        };
    }
}
