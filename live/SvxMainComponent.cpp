/*
 * Runs the live module's main component: a header of controls, a row of tabs and one visible page.
 * The constructor wires pages, buttons and MIDI to the shared ctx, reconnects to the saved address
 * and restores page and style; tick then copies the switcher's state into labels, buttons and MIDI
 * lights, while clicks and MIDI actions send commands the other way. computeShellLayout is the
 * common source of geometry for resized, paint and minimumHeight. Page and window state live in
 * session.xml, the look in style.xml. The destructor stops timers, threads and callbacks before
 * the members they use go away.
 */
#include "live/SvxMainComponent.h"
#include "platform/TextFit.h"

#include "live/ui/SvxLinks.h"
#include "platform/Files.h"

#include <charconv>
#include <cmath>

namespace svx
{
    // The order must match the pages added in the constructor. The index of the page on view is
    // also saved in the session file, so a new order changes which page an old session opens.
    const char* const MainComponent::tabTexts[pageCount] = { "SWITCHER", "SCHERMEN", "AUDIO", "AUTO BEAT",
                                                             "STREAM & REC", "RESOLVE", "MIDI", "INFO" };

    // Cuts the bounds from the outside in: header, tab row, then the rest for the pages. Each cut
    // takes no more than what is left, so in a narrow window the pieces cut last, such as the
    // address field, lose their width first.
    ShellLayout computeShellLayout (juce::Rectangle<int> bounds, int tabCount)
    {
        ShellLayout l;
        auto area = bounds;
        // The header's controls from the right: STIJL, VIZORA, MINI-PANEEL, LOGO, VERBIND and the
        // address, 784 px with their gaps and the one before the status line. Where they leave the
        // logo and the status line too little room, they move to a row of their own under them.
        constexpr int controlsWidth = 784, logoWidth = 330, statusWidth = 120;
        // The 36 is the 18 px margin on both sides. One row needs 330 + 120 + 784 + 36 = 1270 px,
        // so a width of 1269 already gives two rows.
        const bool twoRows = bounds.getWidth() - 36 < logoWidth + statusWidth + controlsWidth;
        // 70 is a 42 px row with 14 px above and below it; 122 adds a 10 px gap and a second 42 px
        // row.
        l.header = area.removeFromTop (juce::jmin (twoRows ? 122 : 70, area.getHeight()));
        auto h = l.header.withTrimmedLeft (18).withTrimmedRight (18).withTrimmedTop (14).withTrimmedBottom (14);
        // Trimming can leave a negative size: a header 20 px wide would end at -16. The cuts below
        // have to start from zero at least.
        h.setWidth (juce::jmax (0, h.getWidth()));
        h.setHeight (juce::jmax (0, h.getHeight()));
        auto top = twoRows ? h.removeFromTop (juce::jmin (42, h.getHeight())) : h;
        if (twoRows)
            h.removeFromTop (juce::jmin (10, h.getHeight()));
        l.logoArea = top.removeFromLeft (logoWidth);
        auto controls = twoRows ? h : top;
        l.style = controls.removeFromRight (90);
        controls.removeFromRight (8);
        l.vizora = controls.removeFromRight (110);
        controls.removeFromRight (8);
        l.mini = controls.removeFromRight (130);
        controls.removeFromRight (8);
        l.logo = controls.removeFromRight (90);
        controls.removeFromRight (20);
        l.connect = controls.removeFromRight (130);
        controls.removeFromRight (8);
        l.ip = controls.removeFromRight (170);
        if (twoRows)
        {
            top.removeFromLeft (juce::jmin (12, top.getWidth()));
            l.status = top;
        }
        else
        {
            controls.removeFromRight (12);
            l.status = controls;
        }

        auto row = area.removeFromTop (54).reduced (14, 8);
        row.setHeight (juce::jmax (0, row.getHeight()));
        if (tabCount > 0)
        {
            // Whole pixels only, the remainder stays free on the right. At 1360 px with 8 tabs the
            // row is 1332 wide, which gives (1332 - 56) / 8 = 159 per tab and leaves 4 px.
            const int w = juce::jmax (0, (row.getWidth() - 8 * (tabCount - 1)) / tabCount);
            for (int i = 0; i < tabCount; ++i)
            {
                if (i > 0)
                    row.removeFromLeft (8);
                l.tabs.push_back (row.removeFromLeft (w));
            }
        }
        l.pages = area.reduced (10, 6);
        l.pages.setSize (juce::jmax (0, l.pages.getWidth()), juce::jmax (0, l.pages.getHeight()));
        return l;
    }

    //==============================================================================
    MainComponent::Migrate::Migrate()
    {
        const auto docs = zplat::documentsFolder();
        const auto oldDir = docs.getChildFile ("ZavoPanelLive");
        const auto newDir = docs.getChildFile ("Sorvantix");
        // The existence of the new folder marks the move as done, so a later start doesn't copy
        // old files over newer ones.
        if (oldDir.isDirectory() && ! newDir.exists())
            copyOldFolder (oldDir, newDir);
    }

    void MainComponent::Migrate::copyOldFolder (const juce::File& oldDir, const juce::File& newDir)
    {
        // Everything but tools/: an executable found there never passed the download's digest
        // check, so it is fetched and checked anew rather than carried over.
        if (! newDir.createDirectory())
            return;
        // One level is enough, because copyDirectoryTo brings a subfolder's contents along. The
        // check on the name tools therefore concerns a folder directly under oldDir.
        for (const auto& f : oldDir.findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            const auto target = newDir.getChildFile (f.getFileName());
            if (f.isDirectory())
            {
                if (f.getFileName() != "tools")
                    f.copyDirectoryTo (target);
            }
            else if (zplat::isRegularFile (f))
                f.copyFileTo (target);
        }
    }

    //==============================================================================
    MainComponent::MainComponent (const zatem::AtemClient::Options& switcherOptions) : ctx (switcherOptions)
    {
        // The controls below take their colours from zui::col while they are built, so a theme has
        // to be in place first. loadStyle retints them to the chosen theme at the end.
        zui::applyTheme (1);
        look.refresh();
        setLookAndFeel (&look);

        ctx.openMiniPanel = [this] {
            // The panel is made at the first request and then kept, so later requests reopen the
            // same one.
            if (miniPanel == nullptr)
            {
                miniPanel = std::make_unique<MiniPanel> (ctx, getScreenBounds());
                miniPanel->setLookAndFeel (&look);
            }
            miniPanel->open();
            miniPanel->toFront (false);
        };

        // The forwarder gets the alive flag, which the destructor sets to false as its first step,
        // so a call that comes late can tell that the component is going.
        ctx.atem.onAutoCamera = makeAutoCameraForwarder (alive, ctx);

        pages.add (new SwitcherPage (ctx));
        pages.add (new ScreensPage (ctx));
        pages.add (new AudioPage (ctx));
        pages.add (new AutoPage (ctx));
        pages.add (new StreamPage (ctx));
        pages.add (new ResolvePage (ctx));
        pages.add (new MidiPage (ctx));
        pages.add (new InfoPage (ctx));

        for (int i = 0; i < pages.size(); ++i)
        {
            // Added without being shown; showPage makes one of them visible further down.
            addChildComponent (pages[i]);
            auto* tab = tabs.add (new juce::TextButton (tabTexts[i]));
            zui::styleButton (*tab, zui::col::acc);
            tab->onClick = [this, i] { showPage (i); };
            // A hidden page doesn't ask the owner for a new layout. Its height counts once
            // showPage brings it into view, since that calls the same callback.
            pages[i]->onMinimumHeightChanged = [this, i] {
                if (i == currentPage && onMinimumHeightChanged)
                    onMinimumHeightChanged();
            };
            addAndMakeVisible (tab);
        }

        ipField.setText (ctx.atem.getSettings().ip, false);
        ipField.setJustification (juce::Justification::centred);
        ipField.setFont (juce::Font (16.0f));
        ipField.onReturnKey = [this] { ipReturn(); };
        addAndMakeVisible (ipField);

        zui::styleButton (connectButton, zui::col::green);
        zui::styleButton (logoButton, zui::col::red);
        zui::styleButton (miniButton, zui::col::acc);
        zui::styleButton (vizoraButton, zui::col::acc);
        zui::styleButton (styleMenuButton, zui::col::acc);
        connectButton.onClick = [this] { connectClicked(); };
        vizoraButton.onClick = [] { openWebTool(); };
        miniButton.onClick = [this] {
            if (ctx.openMiniPanel)
                ctx.openMiniPanel();
        };
        logoButton.onClick = [this] { logoClicked(); };
        styleMenuButton.onClick = [this] { showStyleMenu(); };
        for (auto* b : { &connectButton, &vizoraButton, &miniButton, &logoButton, &styleMenuButton })
            addAndMakeVisible (b);

        statusLabel.setFont (juce::Font (14.0f));
        statusLabel.setColour (juce::Label::textColourId, zui::col::dim);
        addAndMakeVisible (statusLabel);

        setupMidi();

        // The module reconnects to the last switcher at every start.
        const auto ip = ctx.atem.getSettings().ip;
        if (ip.isNotEmpty())
        {
            ctx.atem.connectTo (ip);
            // Gives the button its disconnect text while the attempt runs. tick clears the flag
            // when connected turns true, and from then on connected alone decides the text.
            connecting = true;
        }

        const int page = session().getIntAttribute ("page", 0);
        // The stored number may be out of range after an edit of the file; clamping opens the
        // first or last page instead of none.
        showPage (juce::jlimit (0, pageCount - 1, page));
        loadStyle();

        // This runs resized, which places the tabs and pages, so it comes after they have been
        // added.
        setSize (1360, 860);
        startTimerHz (20);
    }

    MainComponent::~MainComponent()
    {
        alive->store (false);
        if (onDestroying)
            onDestroying();
        // tick uses the mini panel and ctx, so the timer stops before either is taken down.
        stopTimer();
        // The panel was built on ctx and borrows look, so it goes while both still exist.
        miniPanel.reset();
        // The flag goes down first, then stopThread waits up to 3 seconds for the thread to end.
        ctx.usbPreview.running = false;
        ctx.usbPreview.stopThread (3000);
        ctx.screenClient.stop();
        ctx.screenServer.stop();
        if (ctx.meter.running.load())
            zavo::noteShutdown ("AudioMeter::stop");
        ctx.meter.stop();
        // The inputs close first: their threads call onClock and onStart.
        ctx.midi.closeAll();
        ctx.midi.onAction = nullptr;
        ctx.midi.onClock = nullptr;
        ctx.midi.onStart = nullptr;
        ctx.atem.setAutoSwitch (false);
        // look is a member, and a look-and-feel must not be destroyed while a component still
        // points to it.
        setLookAndFeel (nullptr);
    }

    //==============================================================================
    void MainComponent::resized()
    {
        const auto l = computeShellLayout (getLocalBounds(), tabs.size());
        statusLabel.setBounds (l.status);
        ipField.setBounds (l.ip);
        connectButton.setBounds (l.connect);
        logoButton.setBounds (l.logo);
        miniButton.setBounds (l.mini);
        vizoraButton.setBounds (l.vizora);
        styleMenuButton.setBounds (l.style);
        for (int i = 0; i < tabs.size(); ++i)
            tabs[i]->setBounds (l.tabs[(size_t) i]);
        for (auto* p : pages)
            p->setBounds (l.pages);
    }

    // Lays the shell out in a height so large that nothing is squeezed, then adds what the current
    // page needs at the width it would get. The width matters twice: it decides between one and
    // two header rows, and it is passed on to the page.
    int MainComponent::minimumHeight (int width) const
    {
        const auto l = computeShellLayout ({ 0, 0, width, 100000 }, tabs.size());
        // The top of the pages counts the header, the tab row and 6 px; the other 6 are the margin
        // below. With one header row that makes 70 + 54 + 6 + 6 = 136 px, with two 188.
        const int chrome = l.pages.getY() + 6;
        // The cast turns a negative index into a huge one, so a single comparison rejects both
        // ends of the range.
        const auto* page = (unsigned) currentPage < (unsigned) pages.size() ? pages[currentPage] : nullptr;
        return chrome + (page != nullptr ? page->minimumHeight (l.pages.getWidth()) : 0);
    }

    void MainComponent::paint (juce::Graphics& g)
    {
        const int w = getWidth(), h = getHeight();
        // Not below the pictures the page covers whole (the tile view's), and the plain fill
        // only where no photo covers it.
        g.saveState();
        if (auto* page = (unsigned) currentPage < (unsigned) pages.size() ? pages[currentPage] : nullptr; page != nullptr && page->isVisible())
            for (const auto& r : page->opaqueArea (g.getClipBounds() - page->getPosition()))
                g.excludeClipRegion (r + page->getPosition());
        if (! background.isValid() || w <= 0 || h <= 0)
            g.fillAll (zui::col::bg);
        if (background.isValid() && w > 0 && h > 0)
        {
            // Scaling a photo costs far more than copying one, so the scaled and dimmed picture is
            // kept until the photo, the dimming or the size changes. Copies of a juce::Image share
            // their pixel data, which makes that pointer a cheap test for the same photo.
            if (scaledFrom != background.getPixelData() || scaledDim != zui::bgDim || scaledBackground.getWidth() != w
                || scaledBackground.getHeight() != h)
            {
                scaledBackground = juce::Image (juce::Image::RGB, w, h, false);
                juce::Graphics sg (scaledBackground);
                sg.fillAll (zui::col::bg);
                sg.drawImage (background, 0, 0, w, h, 0, 0, background.getWidth(), background.getHeight());
                sg.fillAll (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, zui::bgDim)));
                scaledFrom = background.getPixelData();
                scaledDim = zui::bgDim;
            }
            g.drawImageAt (scaledBackground, 0, 0);
        }
        // Ends the exclusion of the page's opaque parts, so the header band and texts are drawn
        // with the full clip.
        g.restoreState();
        const int headerH = computeShellLayout (getLocalBounds(), tabs.size()).header.getHeight();
        g.setColour (zui::col::bg.withAlpha (zui::headerAlpha()));
        g.fillRect (0, 0, w, headerH);

        static const juce::uint32 letterColours[] = { 0xFFFF3D3D, 0xFFFFC21C, 0xFF35D65A, 0xFF3DA5FF, 0xFFB36BFF };
        const juce::Font logoFont (30.0f, juce::Font::bold);
        g.setFont (logoFont);
        // x moves on by the measured width of each letter plus 2 px, so that LIVE follows the name
        // whatever width the font gives it.
        float x = 18.0f;
        const juce::String name ("SORVANTIX");
        for (int k = 0; k < name.length(); ++k)
        {
            const auto letter = name.substring (k, k + 1);
            const float lw = logoFont.getStringWidthFloat (letter);
            // Five colours repeat over nine letters: the sixth, N, takes the first colour again.
            g.setColour (juce::Colour (letterColours[k % 5]));
            zfit::drawText (g, letter, juce::Rectangle<float> (x, 6.0f, lw + 4.0f, 36.0f),
                            juce::Justification::centredLeft, false);
            x += lw + 2.0f;
        }
        g.setColour (zui::col::text);
        zfit::drawText (g, "LIVE", juce::Rectangle<float> (x + 8.0f, 6.0f, 80.0f, 36.0f),
                        juce::Justification::centredLeft, false);

        g.setColour (zui::col::dim);
        g.setFont (juce::Font (12.0f));
        zfit::drawText (g, "live-regie: switcher, beat, stream en Resolve", 18, 42, 300, 16,
                        juce::Justification::centredLeft, true);

        g.setColour (zui::col::line);
        g.drawHorizontalLine (headerH, 0.0f, (float) w);
    }

    //==============================================================================
    void MainComponent::showPage (int n)
    {
        // Set before the callback at the end, through which the owner measures the height of this
        // page.
        currentPage = n;
        for (int i = 0; i < pages.size(); ++i)
        {
            pages[i]->setVisible (i == n);
            // Without a notification the change doesn't run the tab's onClick, which would call
            // showPage again.
            if (tabs[i]->getToggleState() != (i == n))
                tabs[i]->setToggleState (i == n, juce::dontSendNotification);
        }
        if (onMinimumHeightChanged)
            onMinimumHeightChanged();
    }

    // Polls the switcher's state and carries it to the controls. The toggles change without
    // notification, so showing a state never sends a command back.
    void MainComponent::tick()
    {
        auto& atem = ctx.atem;
        const bool connected = atem.connected.load();
        statusLabel.setText ("ATEM: " + atem.getStatusText(), juce::dontSendNotification);
        statusLabel.setColour (juce::Label::textColourId, connected ? zui::col::green : zui::col::dim);

        if (connected)
            connecting = false;
        const juce::String connectText = connected || connecting ? "VERBREEK" : "VERBIND";
        if (connectButton.getButtonText() != connectText)
            connectButton.setButtonText (connectText);
        if (connectButton.getToggleState() != connected)
            connectButton.setToggleState (connected, juce::dontSendNotification);

        const bool logoOn = atem.dskOnAir[0].load();
        if (logoButton.getToggleState() != logoOn)
            logoButton.setToggleState (logoOn, juce::dontSendNotification);

        const int p = atem.program.load();
        if (p != lastProgram)
        {
            // A change away from -2 is noted but not passed on, so the first program seen doesn't
            // move the mirrored camera. After that, with mirror on, a change from 2 to 3 calls cam
            // (3); numbers outside 1 to 9 are left out.
            if (lastProgram != -2 && p >= 1 && p <= 9 && ctx.resolve.mirror.load())
                ctx.resolve.cam (p);
            lastProgram = p;
        }

        // Only the page on view is refreshed; a page that was hidden catches up at the first tick
        // after it is shown.
        if ((unsigned) currentPage < (unsigned) pages.size())
            pages[currentPage]->refresh();

        if (miniPanel != nullptr && miniPanel->isVisible())
            miniPanel->buttons.lightCamera (ctx.resolve.currentCam.load());

        updateMidiLeds();
    }

    // Maps a fader position to a level. The power of 0.6 makes the steps finer towards the top: 1
    // gives 1000, 0.5 about -1382, and a position just above 0.001 about -5889. At or below 0.001
    // the level drops straight to -10000.
    int MainComponent::faderLevel (float v)
    {
        if (v <= 0.001f)
            return -10000;
        return (int) std::lround ((std::pow ((double) v, 0.6) * 70.0 - 60.0) * 100.0);
    }

    void MainComponent::setupMidi()
    {
        // The inputs are already open: they close while the callbacks they call are set.
        auto& atem = ctx.atem;
        ctx.midi.closePorts();
        // The clock and start callbacks run on the inputs' own threads, so they capture the client
        // alone and touch no component state.
        ctx.midi.onClock = [&atem] { atem.midiClockTick(); };
        ctx.midi.onStart = [&atem] { atem.midiStart(); };
        ctx.midi.onAction = [this] (int action, float value) { midiAction (action, value); };
        ctx.midi.reopen();
    }

    // Carries out one action by number. updateMidiLeds uses the same numbers for its lights, so a
    // renumbering has to be made in both. The on/off actions read the present state and send its
    // opposite.
    void MainComponent::midiAction (int action, float value)
    {
        auto& atem = ctx.atem;
        const auto ext = atem.getExternalInputs();
        // Slot k is the switcher's k-th external input, or simply k + 1 where the list is shorter.
        // With inputs 1, 2 and 5, slot 2 gives 5 and slot 3 gives 4.
        const auto source = [&ext] (int k) { return k < ext.size() ? ext[k] : k + 1; };

        switch (action)
        {
            case 0: atem.cut(); return;
            case 1: atem.autoTransition(); return;
            case 2: atem.fadeToBlack(); return;
            case 3: atem.setAutoSwitch (! atem.autoSwitch.load()); return;
            case 4: ctx.tap(); return;
            case 5: atem.setLogo (0, ! atem.dskOnAir[0].load()); return;
            case 6: atem.setRecording (! atem.recording.load()); return;
            case 7: atem.setStreaming (! atem.streaming.load()); return;
            case 8: ctx.resolve.sendKey (ctx.resolve.keys[9]); return;
            // The position goes out in ten-thousandths: a value of 0.5 sends 5000.
            case 42: atem.setTransitionPosition ((int) std::lround (value * 10000.0f)); return;
            case 43: atem.setMasterFader (faderLevel (value)); return;
            default: break;
        }
        // The ranges don't overlap, and a number outside them is ignored. Slots and macros count
        // from 0, so 9 is slot 0 and 34 is macro 0, while cameras count from 1: 25 is camera 1 and
        // 33 camera 9.
        if (action >= 9 && action <= 16)
            atem.setProgram (source (action - 9));
        else if (action >= 17 && action <= 24)
            atem.setPreview (source (action - 17));
        else if (action >= 25 && action <= 33)
            ctx.resolve.cam (action - 24);
        else if (action >= 34 && action <= 41)
            atem.runMacro (action - 34);
        else if (action >= 44 && action <= 51)
        {
            const auto sources = atem.getAudioSources();
            const auto k = (size_t) (action - 44);
            // Unlike the inputs above, a fader without a matching audio source does nothing.
            if (k < sources.size())
                atem.setAudioFader (sources[k], faderLevel (value));
        }
    }

    void MainComponent::updateMidiLeds()
    {
        auto& atem = ctx.atem;
        auto& midi = ctx.midi;
        const auto ext = atem.getExternalInputs();
        const int program = atem.program.load(), preview = atem.preview.load();
        for (int k = 0; k < 8; ++k)
        {
            // The same rule as source in midiAction, so a lit button is the one that selects the
            // source now on program or preview.
            const int s = k < ext.size() ? ext[k] : k + 1;
            midi.setLed (9 + k, s == program);
            midi.setLed (17 + k, s == preview);
        }
        const int cam = ctx.resolve.currentCam.load();
        for (int n = 1; n <= 9; ++n)
            midi.setLed (24 + n, cam == n);

        const bool autoOn = atem.autoSwitch.load();
        const double beat = atem.currentBeat.load();
        midi.setLed (3, autoOn);
        midi.setLed (5, atem.dskOnAir[0].load());
        midi.setLed (6, atem.recording.load());
        midi.setLed (7, atem.streaming.load());
        midi.setLed (2, atem.ftbFullyBlack.load());
        midi.setLed (1, atem.inTransition.load());
        // Blinks with the beat while auto switching is on: lit in the first quarter, so at beat
        // 12.1 but not at 12.3.
        midi.setLed (4, autoOn && beat - std::floor (beat) < 0.25);
    }

    void MainComponent::connectClicked()
    {
        // During an attempt the button already offers to disconnect, so a click then gives up the
        // attempt instead of starting a second one.
        if (ctx.atem.connected.load() || connecting)
        {
            ctx.atem.disconnect();
            connecting = false;
        }
        else
        {
            ctx.atem.connectTo (ipField.getText());
            connecting = true;
        }
    }

    void MainComponent::ipReturn() { ctx.atem.connectTo (ipField.getText()); }

    // Asks for the opposite of the reported state. The button itself follows in tick, once
    // dskOnAir has changed.
    void MainComponent::logoClicked() { ctx.atem.setLogo (0, ! ctx.atem.dskOnAir[0].load()); }

    //==============================================================================
    juce::File MainComponent::sessionFile() { return zatem::AtemClient::folder().getChildFile ("session.xml"); }
    juce::File MainComponent::styleFile() { return zatem::AtemClient::folder().getChildFile ("style.xml"); }

    zatem::AtemClient::Options& MainComponent::entryOptions()
    {
        // One set for the whole process, handed out by reference, so that it can be changed before
        // createSorvantix reads it.
        static zatem::AtemClient::Options options;
        return options;
    }

    juce::XmlElement MainComponent::session()
    {
        if (auto xml = zplat::parseXmlFile (sessionFile()))
            return *xml;
        // Without a readable file the callers get an empty element, and their reads fall back to
        // defaults such as page 0.
        return juce::XmlElement ("SorvantixSession");
    }

    // Saves in a fixed order: the pages hand in their pending edits first, then the settings are
    // read, completed with the address and stored, and the two files follow.
    void MainComponent::saveAll()
    {
        // Taking the focus away gives a field that is being typed in its focus-lost call, so that
        // it can hand over its text before the pages are flushed.
        juce::Component::unfocusAllComponents();
        for (auto* p : pages)
            p->flush();

        auto s = ctx.atem.getSettings();
        const auto ip = ipField.getText().trim();
        // An empty address field keeps the stored address, so clearing the field doesn't undo the
        // reconnect at the next start.
        if (ip.isNotEmpty())
            s.ip = ip;
        ctx.atem.setSettings (s);

        saveStyle();

        juce::XmlElement xml ("SorvantixSession");
        xml.setAttribute ("page", currentPage);
        auto* top = getTopLevelComponent();
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (top); window != nullptr && top != this)
            xml.setAttribute ("window", window->getWindowStateAsString());
        else
        {
            // The file is replaced whole, so without a window to ask, the earlier window state is
            // read back first or it would be lost.
            const auto old = session();
            if (old.hasAttribute ("window"))
                xml.setAttribute ("window", old.getStringAttribute ("window"));
        }
        zplat::replaceFileAtomically (sessionFile(), xml.toString());
    }

    //==============================================================================
    void MainComponent::setTheme (int n)
    {
        // The controls hold copies of the palette's colours, which applyTheme doesn't reach.
        // retint swaps each old colour for the new one at the same place, so both arrays need the
        // same order, and this one must be filled before applyTheme changes the palette.
        const juce::Colour before[] = { zui::col::text, zui::col::dim, zui::col::acc, zui::col::green, zui::col::red };
        zui::applyTheme (n);
        const juce::Colour after[] = { zui::col::text, zui::col::dim, zui::col::acc, zui::col::green, zui::col::red };
        zui::retint (*this, before, after, 5);
        look.refresh();
        sendLookAndFeelChange();
        repaint();
    }

    void MainComponent::loadStyle()
    {
        int t = 1, mode = 1;
        juce::String path;
        if (auto xml = zplat::parseXmlFile (styleFile()))
        {
            t = xml->getIntAttribute ("theme", 1);
            mode = xml->getIntAttribute ("bgMode", 1);
            path = xml->getStringAttribute ("bgPath");
            // Limiting alone would let a NaN through, because comparisons with it are false, so a
            // value that isn't finite becomes the fallback. A stored 1.7 becomes 1.
            const auto clampAlpha = [] (double v, float fallback) {
                return std::isfinite (v) ? (float) juce::jlimit (0.0, 1.0, v) : fallback;
            };
            zui::panelAlpha = clampAlpha (xml->getDoubleAttribute ("panelAlpha", 0.35), 0.35f);
            zui::bgDim = clampAlpha (xml->getDoubleAttribute ("bgDim", 0.3), 0.3f);
        }
        setTheme (zui::dawTheme >= 0 ? zui::dawTheme : t);
        // juce::File expects an absolute path, so an empty or relative one becomes an empty File
        // here.
        setBackground (mode, juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    }

    juce::String MainComponent::shortestText (float value)
    {
        // The fewest digits that read back as the same float: 0.18, not 0.1800000071525574.
        char text[32] {};
        const auto result = std::to_chars (text, text + sizeof (text) - 1, value);
        return result.ec == std::errc() ? juce::String (text, (size_t) (result.ptr - text)) : juce::String (value);
    }

    void MainComponent::saveStyle() const
    {
        juce::XmlElement xml ("ZavoPanelStyle");
        xml.setAttribute ("theme", zui::theme);
        xml.setAttribute ("bgMode", bgMode);
        xml.setAttribute ("bgPath", bgPath == juce::File() ? juce::String() : bgPath.getFullPathName());
        xml.setAttribute ("panelAlpha", shortestText (zui::panelAlpha));
        xml.setAttribute ("bgDim", shortestText (zui::bgDim));
        zplat::replaceFileAtomically (styleFile(), xml.toString());
    }

    // Mode 2 shows the given file, 1 the default photo, and other modes none. bgMode and bgPath
    // end up describing what is shown, not what was asked: a file that doesn't load leaves mode 1
    // and an empty path, and saveStyle writes those.
    void MainComponent::setBackground (int mode, const juce::File& file)
    {
        bgMode = mode;
        bgPath = juce::File();
        background = {};
        if (mode == 2)
        {
            auto photo = zui::loadPhoto (file);
            if (photo.isValid())
            {
                background = photo;
                bgPath = file;
            }
            else
            {
                bgMode = 1;
                background = zui::defaultPhoto();
            }
        }
        else if (mode == 1)
            background = zui::defaultPhoto();
        repaint();
    }

    juce::PopupMenu MainComponent::buildStyleMenu() const
    {
        // The settings are floats that may come from the file, so a row is ticked when it lies
        // within 0.01; a value between the rows ticks none.
        const auto near = [] (float v, float target) { return std::abs (v - target) < 0.01f; };

        juce::PopupMenu schemes;
        schemes.addItem (100, "Classic", true, zui::theme == 0);
        schemes.addItem (101, juce::String ("Orange") + "  (standaard)", true, zui::theme == 1);
        schemes.addItem (102, juce::String ("Delta17") + "  (alles doorzichtig, wit + groen)", true, zui::theme == 2);
        schemes.addItem (103, "Zavo Groen", true, zui::theme == 3);

        juce::PopupMenu panelsMenu;
        const std::pair<const char*, float> alphas[] = { { "Dichte panelen", 0.95f }, { "Licht doorzichtig", 0.85f },
                                                         { "Half doorzichtig", 0.72f }, { "Sterk doorzichtig", 0.55f },
                                                         { "Glas (standaard)", 0.35f }, { "Bijna onzichtbaar", 0.18f } };
        // Row i has the id 10 + i, and handleStyleMenu looks its value up again as alphas[id -
        // 10]. The tables here and there must hold the same values in the same order, as must
        // those for the photo, which start at 20.
        for (int i = 0; i < 6; ++i)
            panelsMenu.addItem (10 + i, alphas[i].first, true, near (zui::panelAlpha, alphas[i].second));

        // Dimming affects the photo alone, so without one its rows and submenu are greyed out.
        const bool photo = background.isValid();
        juce::PopupMenu dimMenu;
        const std::pair<const char*, float> dims[] = { { "Foto: helder", 0.0f }, { "Foto: iets donker", 0.15f },
                                                       { "Foto: donker (standaard)", 0.3f }, { "Foto: donkerder", 0.5f },
                                                       { "Foto: heel donker", 0.7f } };
        for (int i = 0; i < 5; ++i)
            dimMenu.addItem (20 + i, dims[i].first, photo, near (zui::bgDim, dims[i].second));

        juce::PopupMenu m;
        m.addSubMenu ("Kleurenschema", schemes);
        m.addSeparator();
        m.addItem (1, "Achtergrondfoto kiezen...");
        m.addItem (2, "Standaardfoto (ZavoVST)", true, bgMode == 1);
        m.addItem (3, "Geen foto", true, bgMode == 0);
        m.addSubMenu ("Doorzichtigheid panelen", panelsMenu);
        m.addSubMenu ("Helderheid foto", dimMenu, photo);
        return m;
    }

    void MainComponent::handleStyleMenu (int id)
    {
        static const float alphas[] = { 0.95f, 0.85f, 0.72f, 0.55f, 0.35f, 0.18f };
        static const float dims[] = { 0.0f, 0.15f, 0.3f, 0.5f, 0.7f };
        if (id == 1)
        {
            // The file dialog answers later, and its callback saves by itself, so nothing below
            // applies yet.
            choosePhoto();
            return;
        }
        if (id == 2)
            setBackground (1, {});
        else if (id == 3)
        {
            bgMode = 0;
            bgPath = juce::File();
            background = {};
        }
        else if (id >= 10 && id <= 15)
            zui::panelAlpha = alphas[id - 10];
        else if (id >= 20 && id <= 24)
            zui::bgDim = dims[id - 20];
        else if (id >= 100 && id <= 103)
        {
            setTheme (id - 100);
            // Theme 2 is meant for clear panels: 0.35 drops to 0.18, while a setting of 0.3 or
            // less stays as chosen.
            if (zui::theme == 2 && zui::panelAlpha > 0.3f)
                zui::panelAlpha = 0.18f;
        }
        else
            return;
        // The branches that changed something meet here, so the look is refreshed and the style
        // saved in one place; an unknown id has already returned.
        look.refresh();
        sendLookAndFeelChange();
        saveStyle();
        repaint();
    }

    void MainComponent::showStyleMenu()
    {
        // The menu answers after this method has returned, when the component may be gone; the
        // SafePointer is null by then. An id of 0 means that the menu was closed without a choice.
        juce::Component::SafePointer<MainComponent> self (this);
        buildStyleMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&styleMenuButton), [self] (int id) {
            if (self != nullptr && id != 0)
                self->handleStyleMenu (id);
        });
    }

    void MainComponent::choosePhoto()
    {
        // Kept as a member, because launchAsync returns at once and the chooser has to live until
        // the dialog is done.
        chooser = std::make_unique<juce::FileChooser> ("Kies een achtergrondfoto",
                                                       juce::File::getSpecialLocation (juce::File::userPicturesDirectory),
                                                       "*.jpg;*.jpeg;*.png;*.gif");
        juce::Component::SafePointer<MainComponent> self (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& fc) {
                                  const auto file = fc.getResult();
                                  // A cancelled dialog gives an empty File, which doesn't exist as
                                  // a file, so the background stays as it is.
                                  if (self != nullptr && file.existsAsFile())
                                  {
                                      self->setBackground (2, file);
                                      self->saveStyle();
                                  }
                              });
    }
}
