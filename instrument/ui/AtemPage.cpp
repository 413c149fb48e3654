/*
 * Builds the page that controls a video switcher through one shared LiveLink: the constructor
 * makes the controls once, and their callbacks send commands or edited settings to the link. The
 * page does not record the result of a press; tick() reads the state back from the link, lights
 * the buttons and calls follow() on the input, status and beat views. Those views remember what
 * they last asked to show and repaint on a difference, while their paint() reads the link afresh.
 * The setting controls take their positions from the link's settings at construction, and tick()
 * does not move them afterwards.
 */
#include "instrument/ui/AtemPage.h"
#include "instrument/PluginProcessor.h"
#include "platform/Files.h"
#include "platform/TextFit.h"

#include <cmath>

namespace zui
{
    namespace
    {
        // Both key colours are opaque ARGB values, which matters because paint() tells a keyed
        // input from an idle one by asking whether its colour is transparent.
        constexpr juce::uint32 programRed = 0xffff3030;
        constexpr juce::uint32 previewGreen = 0xff30d050;

        // The captions come from the same list that the segment callbacks index, so segment i
        // stands for beatChoices()[i]. A change to that list moves captions and stored values
        // together.
        juce::StringArray beatLabels()
        {
            juce::StringArray labels;
            for (auto b : zatem::AtemSettings::beatChoices())
                labels.add (juce::String (b));
            return labels;
        }

        // A component that only holds the CAM toggles; the page places them.
        class CamRow : public juce::Component
        {
        };
    } // namespace

    //==============================================================================
    InputButton::InputButton (LiveLink& l, int n) : link (l), input (n) {}

    // Program is tested before preview, so an input that is on both shows red. With program 2 and
    // preview 5, input 2 is red, input 5 green and input 3 transparent.
    juce::Colour InputButton::keyColour (int in, int program, int preview)
    {
        if (in == program)
            return juce::Colour (programRed);
        if (in == preview)
            return juce::Colour (previewGreen);
        return juce::Colours::transparentBlack;
    }

    // Acts on the press, not on the release, so the cut goes out as early as possible. Nothing is
    // recoloured here: the red key moves once the link reports the new program input and follow()
    // sees it.
    void InputButton::mouseDown (const juce::MouseEvent&) { link.cutTo (input); }

    void InputButton::follow()
    {
        const auto key = keyColour (input, link.programInput(), link.previewInput());
        const auto name = link.getInputName (input);
        // A fresh shownKey is transparent black, the same as the key of an idle input, so with an
        // empty name the first comparison could match by accident. The shownOnce flag forces the
        // first repaint through.
        if (shownOnce && key == shownKey && name == shownName)
            return;
        shownOnce = true;
        shownKey = key;
        shownName = name;
        repaint();
    }

    void InputButton::paint (juce::Graphics& g)
    {
        const auto r = getLocalBounds().toFloat().reduced (3.0f); // sizes stop at 0
        const auto key = keyColour (input, link.programInput(), link.previewInput());
        // Being keyed is read back from the colour itself, so keyColour() stays the one place that
        // decides between program, preview and idle.
        const bool keyed = ! key.isTransparent();
        if (keyed)
        {
            g.setColour (key.withAlpha (0.85f));
            g.fillRoundedRectangle (r, 6.0f);
            g.setColour (key);
            g.drawRoundedRectangle (r, 6.0f, 1.3f);
            g.setColour (juce::Colour (fixed::darkText));
        }
        else
        {
            g.setColour (fieldBg());
            g.fillRoundedRectangle (r, 6.0f);
            g.setColour (outlineCol());
            g.drawRoundedRectangle (r, 6.0f, 1.3f);
            g.setColour (Colours::text);
        }
        // The number gets the upper 55 percent and the name the rest. A button 100 high is 94
        // after the inset, which gives 51.7 to the number, set at the bottom of its part, and 42.3
        // to the name below it.
        const float top = 0.55f * r.getHeight();
        g.setFont (uiFont (20.0f, true));
        zfit::drawText (g, juce::String (input),
                        juce::Rectangle<float> (r.getX(), r.getY(), r.getWidth(), top),
                        juce::Justification::centredBottom, true);
        g.setFont (uiFont (11.0f, false));
        zfit::drawFittedText (
            g, link.getInputName (input),
            juce::Rectangle<float> (r.getX(), r.getY() + top, r.getWidth(), r.getHeight() - top)
                .toNearestInt(),
            juce::Justification::centredTop, 1, 0.7f);
    }

    //==============================================================================
    AtemStatus::AtemStatus (LiveLink& l) : link (l) {}

    void AtemStatus::follow()
    {
        const bool connected = link.connected();
        const auto text = link.getStatusText();
        // Both values are compared because the dot can change colour while the text stays the
        // same, and the other way round. The flag covers the first call, where a disconnected link
        // with an empty text would equal the initial members.
        if (shownOnce && connected == shownConnected && text == shownText)
            return;
        shownOnce = true;
        shownConnected = connected;
        shownText = text;
        repaint();
    }

    void AtemStatus::paint (juce::Graphics& g)
    {
        const int w = getWidth(), h = getHeight();
        g.setColour (link.connected() ? juce::Colour (previewGreen) : Colours::dimText);
        // The dot is 12 across and centred on the height: in a row 40 high it starts at y 14. It
        // ends at x 16, so the text at 24 keeps a gap of 8.
        g.fillEllipse (4.0f, (float) h / 2.0f - 6.0f, 12.0f, 12.0f);
        g.setColour (Colours::text);
        g.setFont (uiFont (13.0f, false));
        // The limit keeps the text width from going negative when the view is narrower than the 24
        // pixels reserved for the dot.
        zfit::drawFittedText (g, link.getStatusText(), 24, 0, std::max (w - 24, 0), h,
                              juce::Justification::centredLeft, 2);
    }

    //==============================================================================
    BeatView::BeatView (LiveLink& l) : link (l) {}

    void BeatView::follow()
    {
        const int dot = dotFor (link.beatNow());
        const auto now = text();
        // No first-time flag is needed here: shownDot starts at -2, a value dotFor() does not
        // return, so the first call is bound to find a difference.
        if (dot == shownDot && now == shownText)
            return;
        shownDot = dot;
        shownText = now;
        repaint();
    }

    int BeatView::dotFor (double beat)
    {
        // The test for a finite value comes before the conversion, because turning NaN or infinity
        // into an integer is undefined in C++. Such beats give -1 like negative ones, and no dot
        // lights.
        if (! std::isfinite (beat) || beat < 0.0)
            return -1;
        // Beat 5.7 is floored to 5 and gives dot 1. The remainder is taken in 64 bits, so a count
        // beyond the range of int still folds into 0 to 3 before it is narrowed.
        return (int) ((long long) std::floor (beat) % 4);
    }

    juce::String BeatView::text() const
    {
        const int n = link.getNextCutIn();
        // A negative count is how the link says that no cut is coming, so zero still reads as a
        // countdown, "0 BEATS".
        if (n < 0)
            return "AUTO SWITCH OFF";
        const auto s = link.getSettings();
        const bool own = s.clock == 1;
        // The tempo shown belongs to the clock in use: the settings' own bpm when clock is 1,
        // otherwise the host's. One beat left at 120 on the own clock reads "NEXT CUT IN 1 BEAT
        // -   120.0 BPM  (own clock)".
        const double bpm = own ? (double) s.bpm : link.hostBpm();
        return "NEXT CUT IN " + juce::String (n) + (n == 1 ? " BEAT" : " BEATS") + "   -   " + juce::String (bpm, 1)
               + " BPM" + (own ? "  (own clock)" : "  (DAW clock)");
    }

    void BeatView::paint (juce::Graphics& g)
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        const int b = dotFor (link.beatNow());
        // Dots shrink with a low view but stop growing at 26. At that size they sit 34 apart, and
        // the text starts at 4 * 34 + 10 = 146.
        const float d = std::min (26.0f, h);
        const float top = h / 2.0f - d / 2.0f;
        for (int k = 0; k < 4; ++k)
        {
            // A value of -1 equals none of the four indices, so without a usable beat the whole
            // row is drawn unlit.
            g.setColour (b == k ? Colours::filter : fieldBg());
            g.fillEllipse ((float) k * (d + 8.0f), top, d, d);
        }
        g.setColour (Colours::text);
        g.setFont (uiFont (14.0f, true));
        const float x = 4.0f * (d + 8.0f) + 10.0f;
        zfit::drawText (g, text(), juce::Rectangle<float> (x, 0.0f, std::max (w - x, 0.0f), h),
                        juce::Justification::centredLeft, true);
    }

    //==============================================================================
    AtemPage::AtemPage (ZavoVSTProcessor& p, std::shared_ptr<LiveLink> l) : PageBase (p), link (std::move (l))
    {
        openFolder = [] (const juce::File& folder) { zplat::openInShell (folder.getFullPathName()); };
        // This copy only gives the controls their starting positions. The callbacks do not use it;
        // they go through change(), which fetches the settings again.
        const auto settings = link->getSettings();
        const auto& choices = zatem::AtemSettings::beatChoices();

        // 1: connection.
        auto& connection = addModule ("ATEM Connection", Colours::osc, 2, {0.6f, 0.5f, 0.6f});
        ipEditor.setText (settings.ip, false);
        ipEditor.setFont (uiFont (16.0f, false));
        ipEditor.setJustification (juce::Justification::centred);
        connection.add (ipEditor, 0, 0, 2, 1);
        // The address is read from the editor at the press, so typing alone does not reach the
        // link.
        connectButton.onClick = [this] { link->connectTo (ipEditor.getText()); };
        disconnectButton.onClick = [this] { link->disconnect(); };
        connection.add (connectButton, 0, 1);
        connection.add (disconnectButton, 1, 1);
        status = &make<AtemStatus> (*link);
        connection.add (*status, 0, 2, 2, 1);

        // 2: program inputs.
        auto& program = addModule ("Program  (click = switch now)", Colours::osc, 8, {1});
        for (int i = 1; i <= 8; ++i)
        {
            // Inputs count from 1 while the columns count from 0, so input 1 lands in column 0.
            // The pointers are kept in input order for tick() to walk through.
            inputButtons.push_back (&make<InputButton> (*link, i));
            program.add (*inputButtons.back(), i - 1, 0);
        }

        // 3: record, stream, logo; pressed on mouse down.
        auto& switches = addModule ("Record / Stream / Logo", Colours::osc, 3, {1});
        recButton = &make<HoldButton> ("REC\n(ATEM USB disk)", Colours::live);
        // Asks for the opposite of what the link reports at the moment of the press. The lamp is
        // left alone here and changes when tick() reads the new state back, so a request that has
        // no effect does not light it. STREAM and LOGO work the same way.
        recButton->onPress = [this] { link->setRecording (! link->recording()); };
        streamButton = &make<HoldButton> ("STREAM", Colours::mod);
        streamButton->onPress = [this] { link->setStreaming (! link->streaming()); };
        logoButton = &make<HoldButton> ("LOGO\n(DSK 1)", Colours::seq);
        logoButton->onPress = [this] { link->setLogo (! link->logo()); };
        switches.add (*recButton, 0, 0);
        switches.add (*streamButton, 1, 0);
        switches.add (*logoButton, 2, 0);

        // 4: automatic switching.
        const auto filter = Colours::filter;
        auto& autoSwitch = addModule ("Auto Switch  -  Beat Synced Camera Cuts", filter, 6,
                                      {1, 0.5f, 0.55f, 0.5f, 0.55f, 0.5f, 0.55f, 0.5f, 0.6f});
        autoOnButton = &make<HoldButton> ("AUTO SWITCH ON", filter);
        // The on and off buttons send a fixed state instead of toggling, so pressing one twice
        // repeats the same request. tick() lights one of the two.
        autoOnButton->onPress = [this] { link->setAutoSwitch (true); };
        autoOffButton = &make<HoldButton> ("AUTO SWITCH OFF", Colours::live);
        autoOffButton->onPress = [this] { link->setAutoSwitch (false); };
        autoSwitch.add (*autoOnButton, 0, 0, 3, 1);
        autoSwitch.add (*autoOffButton, 3, 0, 3, 1);
        beatView = &make<BeatView> (*link);
        autoSwitch.add (*beatView, 0, 1, 6, 1);

        autoSwitch.add (label ("SWITCH EVERY (BEATS)"), 0, 2, 2, 1);
        beatsSeg = &make<SimpleSeg> (beatLabels(), filter);
        // The setting holds a number of beats, not a position, so it is looked up in the list of
        // choices. A value missing from the list gives -1 here, whereas the MIN and MAX selectors
        // below fall back to the first segment.
        beatsSeg->selected = choices.indexOf (settings.beats);
        beatsSeg->onChange = [this] (int i)
        {
            change ([i] (zatem::AtemSettings& s) { s.beats = zatem::AtemSettings::beatChoices()[i]; });
        };
        autoSwitch.add (*beatsSeg, 2, 2, 4, 1);

        randomToggle = &make<juce::ToggleButton> ("RANDOM INTERVAL");
        randomToggle->setColour (juce::ToggleButton::tickColourId, filter);
        // The state is set without a notification, so opening the page writes nothing back to the
        // link. The other setting controls are filled on the same principle.
        randomToggle->setToggleState (settings.rnd, juce::dontSendNotification);
        randomToggle->onClick = [this]
        {
            const bool on = randomToggle->getToggleState();
            change ([on] (zatem::AtemSettings& s) { s.rnd = on; });
        };
        autoSwitch.add (*randomToggle, 0, 3, 2, 1);
        autoSwitch.add (label ("MIN"), 2, 3);
        autoSwitch.add (label ("MAX"), 4, 3);

        minSeg = &make<SimpleSeg> (beatLabels(), filter);
        // A stored minimum that is not among the choices shows the first segment; the setting
        // itself keeps its value until the user picks one.
        minSeg->selected = std::max (choices.indexOf (settings.rmin), 0);
        minSeg->onChange = [this] (int i)
        {
            change ([i] (zatem::AtemSettings& s) { s.rmin = zatem::AtemSettings::beatChoices()[i]; });
        };
        autoSwitch.add (*minSeg, 0, 4, 3, 1);
        maxSeg = &make<SimpleSeg> (beatLabels(), filter);
        maxSeg->selected = std::max (choices.indexOf (settings.rmax), 0);
        maxSeg->onChange = [this] (int i)
        {
            change ([i] (zatem::AtemSettings& s) { s.rmax = zatem::AtemSettings::beatChoices()[i]; });
        };
        autoSwitch.add (*maxSeg, 3, 4, 3, 1);

        autoSwitch.add (label ("CAMERA ORDER"), 0, 5);
        orderSeg = &make<SimpleSeg> (juce::StringArray {"IN ORDER", "RANDOM"}, filter);
        // Mode and transition are stored as the segment's index: 0 is IN ORDER or CUT, 1 is RANDOM
        // or MIX. Reordering these captions would change what a stored number means.
        orderSeg->selected = settings.mode;
        orderSeg->onChange = [this] (int i) { change ([i] (zatem::AtemSettings& s) { s.mode = i; }); };
        autoSwitch.add (*orderSeg, 1, 5, 2, 1);
        autoSwitch.add (label ("TRANSITION"), 3, 5);
        transSeg = &make<SimpleSeg> (juce::StringArray {"CUT", "MIX"}, filter);
        transSeg->selected = settings.trans;
        transSeg->onChange = [this] (int i)
        {
            change ([i] (zatem::AtemSettings& s) { s.trans = i; });
            // The switcher's next transition is a mix either way; CUT cuts without one.
            link->setTransitionStyle (0);
        };
        autoSwitch.add (*transSeg, 4, 5, 2, 1);

        autoSwitch.add (label ("CAMERAS IN THE AUTO SWITCH"), 0, 6, 6, 1);
        camRow = &make<CamRow>();
        for (int i = 0; i < 8; ++i)
        {
            auto& toggle = make<juce::ToggleButton> ("CAM " + juce::String (i + 1));
            toggle.setColour (juce::ToggleButton::tickColourId, filter);
            // The captions count from 1 and the mask bits from 0, so CAM 1 is bit 0. A mask of 5
            // ticks CAM 1 and CAM 3.
            toggle.setToggleState ((settings.mask & (1 << i)) != 0, juce::dontSendNotification);
            // The reference to the toggle cannot dangle, because the callback is a member of that
            // same toggle and goes with it. The index is copied, as the loop variable is gone by
            // the time of a click.
            toggle.onClick = [this, i, &toggle]
            {
                const bool on = toggle.getToggleState();
                // Touches one bit and leaves the other cameras as they are: from mask 5, ticking
                // CAM 2 gives 5 | 2 = 7 and clearing CAM 3 gives 5 & ~4 = 1.
                change ([i, on] (zatem::AtemSettings& s) { s.mask = on ? (s.mask | (1 << i)) : (s.mask & ~(1 << i)); });
            };
            // The toggles are children of the row and not cells of the module's grid, so resized()
            // has to place them itself.
            camRow->addAndMakeVisible (toggle);
            camToggles.push_back (&toggle);
        }
        autoSwitch.add (*camRow, 0, 7, 6, 1);

        autoSwitch.add (label ("BEAT CLOCK"), 0, 8);
        clockSeg = &make<SimpleSeg> (juce::StringArray {"OWN BPM", "FOLLOW DAW"}, filter);
        // The segment order is the reverse of the stored number: clock 1, the own tempo, is
        // segment 0, and any other value shows FOLLOW DAW. The callback below makes the same swap
        // backwards and stores 1 or 0.
        clockSeg->selected = settings.clock == 1 ? 0 : 1;
        clockSeg->onChange = [this] (int i) { change ([i] (zatem::AtemSettings& s) { s.clock = i == 0 ? 1 : 0; }); };
        autoSwitch.add (*clockSeg, 1, 8, 3, 1);
        bpmSlider = &make<juce::Slider> (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
        bpmSlider->setRange (40.0, 250.0, 0.5);
        bpmSlider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 26);
        bpmSlider->setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
        bpmSlider->setColour (juce::Slider::textBoxTextColourId, Colours::text);
        bpmSlider->setColour (juce::Slider::textBoxBackgroundColourId, fieldBg());
        // The range must already be set, since a slider limits its value to it. A stored tempo
        // outside 40 to 250 is shown at the nearer end, and without a notification that limited
        // value is not written back.
        bpmSlider->setValue ((double) settings.bpm, juce::dontSendNotification);
        bpmSlider->onValueChange = [this]
        {
            const auto bpm = (float) bpmSlider->getValue();
            change ([bpm] (zatem::AtemSettings& s) { s.bpm = bpm; });
        };
        autoSwitch.add (*bpmSlider, 4, 8, 2, 1);

        // 5: recording the switcher's USB output on this PC.
        auto& pcRec = addModule ("PC REC  -  record the ATEM on this PC (USB)", Colours::live, 2,
                                 {0.55f, 0.55f, 0.55f, 0.9f, 0.6f, 0.5f});
        pcRec.add (label ("VIDEO (ATEM USB WEBCAM)"), 0, 0, 2, 1);
        pcRec.add (videoBox, 0, 1, 2, 1);
        pcRec.add (audioBox, 0, 2, 2, 1);
        pcRecButton = &make<HoldButton> ("PC REC", Colours::live);
        pcRecButton->onPress = [this] { pressPcRec(); };
        pcRec.add (*pcRecButton, 0, 3, 2, 1);
        pcStatusLabel = &make<juce::Label>();
        pcStatusLabel->setFont (uiFont (12.0f, false));
        pcStatusLabel->setColour (juce::Label::textColourId, Colours::text);
        pcRec.add (*pcStatusLabel, 0, 4, 2, 1);
        refreshButton.onClick = [this] { refreshDevices(); };
        openFolderButton.onClick = [this]
        {
            // The function can be replaced from outside, and calling an empty std::function
            // throws, so it is tested first.
            if (openFolder)
                openFolder (link->recordingsFolder());
        };
        pcRec.add (refreshButton, 0, 5);
        pcRec.add (openFolderButton, 1, 5);

        // Without the recorder's device lists and start, what needs them stays disabled.
        const bool capture = link->canCapture();
        // Decided once for the life of the page. The PC REC button is the exception: tick() asks
        // about capture again and sets that button by itself.
        videoBox.setEnabled (capture);
        audioBox.setEnabled (capture);
        refreshButton.setEnabled (capture);
        refreshDevices();
        // Comes last because tick() dereferences the buttons, the status view and the label made
        // above. It gives them their real state before the first timer tick.
        tick();
    }

    juce::Label& AtemPage::label (const juce::String& text)
    {
        auto& l = make<juce::Label>();
        l.setText (text, juce::dontSendNotification);
        l.setFont (uiFont (11.5f, true));
        l.setColour (juce::Label::textColourId, Colours::dimText.brighter (0.4f));
        return l;
    }

    void AtemPage::refreshDevices()
    {
        // Filling the boxes again drops the user's choice: after a refresh both return to their
        // first entry, the automatic one.
        videoBox.clear (juce::dontSendNotification);
        audioBox.clear (juce::dontSendNotification);
        videoBox.addItem (autoDeviceText, 1);
        // Item ids start at 1 because a ComboBox uses 0 for no selection. Video has one fixed
        // entry, so two cameras get ids 2 and 3; audio has two fixed entries, so its devices start
        // at 3.
        int id = 2;
        for (const auto& name : link->listVideoDevices())
            videoBox.addItem (name, id++);
        audioBox.addItem (autoDeviceText, 1);
        audioBox.addItem (noAudioText, 2);
        id = 3;
        for (const auto& name : link->listAudioDevices())
            audioBox.addItem (name, id++);
        videoBox.setSelectedItemIndex (0, juce::dontSendNotification);
        audioBox.setSelectedItemIndex (0, juce::dontSendNotification);
    }

    juce::String AtemPage::pcRecText (bool active, double elapsed)
    {
        if (! active)
            return "PC REC";
        // Negative and non-finite times become 0 before the conversion to an integer. An elapsed
        // time of 3725.9 is cut to 3725 and shows as 01:02:05; the hours are not wrapped at a day.
        const auto s = (long long) std::max (0.0, std::isfinite (elapsed) ? elapsed : 0.0);
        return juce::String::formatted ("STOP PC REC  %02d:%02d:%02d", (int) (s / 3600), (int) (s / 60 % 60),
                                        (int) (s % 60));
    }

    void AtemPage::pressPcRec()
    {
        // Stopping is tried before canCapture() is asked, so a running recording can still be
        // ended when a new one could not be started. tick() keeps the button enabled by the same
        // rule.
        if (link->captureActive())
        {
            link->stopCapture();
            return;
        }
        if (! link->canCapture())
            return;
        const auto videoText = videoBox.getText();
        const auto audioText = audioBox.getText();
        // The box's visible text is what travels on, since the item ids say nothing about the
        // device. The fixed entries are translated first, so that their captions are not sent as
        // device names.
        const auto video = videoText == autoDeviceText ? juce::String() : videoText;
        // "No audio" asks for a recording without sound, not for the recorder's own choice.
        const auto audio = audioText == autoDeviceText ? juce::String()
                           : audioText == noAudioText  ? juce::String (LiveLink::noAudioDevice)
                                                       : audioText;
        link->startCapture (video, audio, 16000);
    }

    void AtemPage::change (const std::function<void (zatem::AtemSettings&)>& edit)
    {
        // Starts from the settings as they are at this moment. Editing the constructor's older
        // copy would write outdated values back into the fields this edit does not touch.
        auto s = link->getSettings();
        edit (s);
        link->setSettings (s);
    }

    void AtemPage::setLit (HoldButton& button, bool lit)
    {
        // tick() calls this over and over with mostly unchanged values, so an equal state returns
        // before it costs a repaint.
        if (button.lit == lit)
            return;
        button.lit = lit;
        button.repaint();
    }

    void AtemPage::resized()
    {
        layoutRows (getLocalBounds(), {{230, {330, 760, 370}}, {0, {900, 560}}});
        if (camRow != nullptr && ! camToggles.empty())
        {
            // The layout above must run first, as the row's width is read here. A row 800 wide
            // gives a pitch of 100 with toggles 96 wide; in a row narrower than 8 both pitch and
            // width become 0, not negative.
            const int q = camRow->getWidth() / 8;
            for (size_t i = 0; i < camToggles.size(); ++i)
                camToggles[i]->setBounds ((int) i * q, 0, std::max (q - 4, 0), camRow->getHeight());
        }
    }

    void AtemPage::tick()
    {
        // Each part repaints only when what it shows changes.
        for (auto* b : inputButtons)
            b->follow();
        // The lamps show what the link reports, not what was pressed last, so a change that did
        // not come from this page's buttons shows as well.
        setLit (*recButton, link->recording());
        setLit (*streamButton, link->streaming());
        setLit (*logoButton, link->logo());
        const bool autoOn = link->autoSwitch();
        setLit (*autoOnButton, autoOn);
        setLit (*autoOffButton, ! autoOn);

        const bool active = link->captureActive();
        pcRecButton->show (pcRecText (active, link->elapsedSeconds()), active);
        // A running recording keeps the button usable even if capture has become unavailable,
        // since this button is also the way to stop it.
        const bool canPress = active || link->canCapture();
        if (pcRecButton->isEnabled() != canPress)
        {
            // Enabling and dimming change together and only on a difference, so the two cannot
            // drift apart between ticks.
            pcRecButton->setEnabled (canPress);
            pcRecButton->setAlpha (canPress ? 1.0f : 0.45f);
        }
        pcStatusLabel->setText (link->captureStatus(), juce::dontSendNotification);

        status->follow();
        if (beatView != nullptr)
            beatView->follow();
    }
} // namespace zui
