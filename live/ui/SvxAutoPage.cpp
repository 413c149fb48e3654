/*
 * Builds the page for cutting on the beat and keeps it in step with the switcher client in ctx.
 * User changes travel one way: a control's handler copies the client's settings, changes the copy
 * and hands it back through setSettings, or calls the client directly for cuts, previews and
 * outputs. The other way, load puts the stored settings into the controls, while refresh, meant to
 * be called repeatedly, mirrors live values such as tempo, shares and beat. Lists and settings are
 * tied together by position, with item ids one above the stored value. resized fills the panel
 * list and beat-dot area that paint relies on, and its sizes are repeated in the height
 * calculations.
 */
#include "live/ui/SvxAutoPage.h"

#include "live/ui/SvxLook.h"

#include <cmath>

namespace svx
{
    namespace
    {
        // Source numbers for the fixed output row: a click passes one to setAuxSource, and refresh
        // compares them with auxSource to light the matching button.
        constexpr int multiview = 9001, programOut = 10010, previewOut = 10011;
        // An external beat must be less than this old for the MIDI clock to count as running; at
        // exactly 1000 ms it is already stale.
        constexpr double midiClockFreshMs = 1000.0;

        // Shows a state without notification, so mirroring the switcher does not run the button's
        // own onClick and send a command back.
        void setLit (juce::Button& b, bool lit)
        {
            if (b.getToggleState() != lit)
                b.setToggleState (lit, juce::dontSendNotification);
        }

        // Takes at most maxWidth from the left of the row.
        juce::Rectangle<int> take (juce::Rectangle<int>& row, int maxWidth)
        {
            return row.removeFromLeft (juce::jmin (maxWidth, row.getWidth()));
        }

        // The 1-based position of value in the interval lengths, 0 when it is not one of them.
        int positionOf (int value)
        {
            // indexOf gives -1 for an unknown length, which becomes 0, the id a ComboBox uses for
            // "nothing selected". The fourth length in the list gives id 4.
            return zatem::AtemSettings::beatChoices().indexOf (value) + 1;
        }

        // The interval length behind a chooser's id (no selection counts as the first item).
        int lengthAt (const juce::ComboBox& box)
        {
            // The inverse of positionOf: id 4 gives index 3, the fourth length. An id past the end
            // of the list gives 0 instead of reading outside it.
            const auto& choices = zatem::AtemSettings::beatChoices();
            const int position = juce::jmax (0, box.getSelectedId() - 1);
            return position < choices.size() ? choices[position] : 0;
        }

        // For lists whose stored value is simply the item's index: the third item has id 3 and is
        // stored as 2. An empty selection has id 0 and is stored as 0, the same as the first item.
        int valueOf (const juce::ComboBox& box)
        {
            return juce::jmax (0, box.getSelectedId() - 1);
        }

        // Ids start at 1 because a ComboBox keeps 0 for no selection. The order of the items
        // therefore fixes the stored values, and moving an item changes what existing settings
        // mean.
        void fill (juce::ComboBox& box, const juce::StringArray& items)
        {
            for (int i = 0; i < items.size(); ++i)
                box.addItem (items[i], i + 1);
        }
    }

    //==============================================================================
    int StarRating::starsAt (float x, int width)
    {
        // Splits the width into five equal zones. At width 100 each is 20 wide, so x = 45 gives k
        // = 2 and three stars. A width of 0 skips the division and picks one star.
        const float fifth = (float) width / 5.0f;
        const int k = fifth > 0.0f ? (int) (x / fifth) : 0;
        // Positions left of the widget count as the first star; the last line does the same on the
        // right, where x = width would otherwise give a sixth.
        if (k < 0)
            return 1;
        return k < 4 ? k + 1 : 5;
    }

    void StarRating::mouseDown (const juce::MouseEvent& e)
    {
        // The new value is stored and a repaint requested before onChange runs, so the handler
        // only has to save the number and need not update the widget.
        stars = starsAt (e.position.x, getWidth());
        repaint();
        if (onChange)
            onChange (stars);
    }

    void StarRating::paint (juce::Graphics& g)
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        // Star size is limited by both a fifth of the width and the height, with 2 pixels spare.
        // In a 100 by 28 widget it is min (18, 26) = 18, giving an outer radius of 9.
        const float s = juce::jmin (w / 5.0f - 2.0f, h - 2.0f);
        if (s <= 0.0f)
            return;
        for (int k = 1; k <= 5; ++k)
        {
            juce::Path star;
            // The centres lie in the middle of the zones starsAt uses: at width 100 they are 10,
            // 30, 50, 70 and 90. Changing one formula without the other makes clicks land on the
            // wrong star.
            star.addStar ({ (float) (2 * k - 1) * w / 10.0f, h / 2.0f }, 5, 0.22f * s, 0.5f * s);
            g.setColour (stars >= k ? zui::col::acc : zui::col::btn.brighter (0.3f));
            g.fillPath (star);
        }
    }

    //==============================================================================
    QuickSwitch::QuickSwitch (Ctx& c) : ctx (c)
    {
        // The handlers capture the client that this reference names, not the local name itself, so
        // they stay valid after the constructor returns for as long as ctx lives.
        auto& atem = ctx.atem;
        zui::styleButton (cutButton, zui::col::acc);
        zui::styleButton (autoButton, zui::col::red);
        cutButton.onClick = [&atem] { atem.cut(); };
        autoButton.onClick = [&atem] { atem.autoTransition(); };
        addAndMakeVisible (cutButton);
        addAndMakeVisible (autoButton);

        const std::pair<juce::Label*, const char*> labels[] = { { &programLabel, "PROGRAM" }, { &previewLabel, "PREVIEW" },
                                                                { &auxLabel, "USB / AUX" } };
        for (const auto& [label, text] : labels)
        {
            label->setText (text, juce::dontSendNotification);
            label->setFont (juce::Font (12.0f, juce::Font::bold));
            label->setColour (juce::Label::textColourId, zui::col::dim);
            addAndMakeVisible (label);
        }

        // This row does not depend on the switcher's inputs, so it is built once here and left
        // alone by the rebuild in refresh.
        const std::pair<const char*, int> outputs[] = { { "PROGRAM", programOut }, { "PREVIEW", previewOut }, { "MULTIVIEW", multiview } };
        for (const auto& [text, source] : outputs)
        {
            auto* b = auxButtons.add (new juce::TextButton (text));
            zui::styleButton (*b, zui::col::blue);
            // Structured bindings cannot be captured by name before C++20, hence the copy of
            // source into s.
            b->onClick = [&atem, s = source] { atem.setAuxSource (s); };
            // Added in step with auxButtons; refresh uses one index for both arrays.
            auxSources.add (source);
            addAndMakeVisible (b);
        }
    }

    QuickSwitch::~QuickSwitch() = default;

    void QuickSwitch::refresh()
    {
        auto& atem = ctx.atem;
        const auto list = atem.getExternalInputs();
        // The signature joins number and name of each input, for example "1CAM A;2CAM B;". A
        // renamed input changes it just as an added or removed one does, so button texts stay
        // current.
        juce::String sig;
        for (const int i : list)
            sig << i << atem.getInputName (i) << ";";
        // Rebuilding only on a difference keeps the existing buttons, with their mouse state,
        // alive between refreshes. At the start both strings are empty, so an empty input list
        // builds nothing.
        if (sig != signature)
        {
            signature = sig;
            programButtons.clear();
            previewButtons.clear();
            // Kept in the same order as both button rows, because the lighting below finds a
            // button's input by its index.
            inputs = list;
            for (const int i : list)
            {
                const auto name = atem.getInputName (i);
                auto* p = programButtons.add (new juce::TextButton (name));
                zui::styleButton (*p, zui::col::red);
                p->onClick = [&atem, i] { atem.setProgram (i); };
                addAndMakeVisible (p);
                auto* v = previewButtons.add (new juce::TextButton (name));
                zui::styleButton (*v, zui::col::green);
                v->onClick = [&atem, i] { atem.setPreview (i); };
                addAndMakeVisible (v);
            }
            // The component's own size has not changed, so no layout would follow by itself and
            // the new buttons would stay at zero size.
            resized();
        }

        // Each value is read once, so a whole row is compared with the same number even if the
        // switcher changes it meanwhile.
        const int program = atem.program.load(), preview = atem.preview.load(), aux = atem.auxSource.load();
        for (int i = 0; i < programButtons.size(); ++i)
            setLit (*programButtons[i], program == inputs[i]);
        for (int i = 0; i < previewButtons.size(); ++i)
            setLit (*previewButtons[i], preview == inputs[i]);
        for (int i = 0; i < auxButtons.size(); ++i)
            setLit (*auxButtons[i], aux == auxSources[i]);
        // AUTO has no selected source; it is lit for as long as the client reports a running
        // transition.
        setLit (autoButton, atem.inTransition.load());
    }

    void QuickSwitch::resized()
    {
        const int w = getWidth(), h = getHeight();
        const int bw = juce::jmin (150, w);
        // CUT takes the upper half and AUTO the lower, each with 3 pixels above and below. At a
        // height of 120 both are 54 high, at y = 3 and y = 63. The jmax keeps heights from going
        // negative in a very low component.
        cutButton.setBounds (w - bw, 3, bw, juce::jmax (0, h / 2 - 6));
        autoButton.setBounds (w - bw, h / 2 + 3, bw, juce::jmax (0, h - h / 2 - 6));

        const int restW = juce::jmax (0, w - bw - 10);
        const int rowH = h / 3;
        const std::pair<juce::Label*, juce::OwnedArray<juce::TextButton>*> rows[] = {
            { &programLabel, &programButtons }, { &previewLabel, &previewButtons }, { &auxLabel, &auxButtons }
        };
        for (int r = 0; r < 3; ++r)
        {
            auto row = juce::Rectangle<int> (0, r * rowH, restW, rowH).withTrimmedTop (3).withTrimmedBottom (3);
            rows[r].first->setBounds (take (row, 80));
            auto& buttons = *rows[r].second;
            const int n = buttons.size();
            // Before the first inputs arrive the program and preview rows are empty; skipping them
            // avoids a division by zero below.
            if (n == 0)
                continue;
            // The row is capped at 130 per button so that few inputs do not give very wide
            // buttons, then the gaps are taken off. Four buttons in 520 pixels or more share 520 -
            // 18 = 502 and become 125 wide each.
            const int rowW = juce::jmin (row.getWidth(), 130 * n);
            const int bwEach = juce::jmax (0, (rowW - 6 * (n - 1)) / n);
            for (auto* b : buttons)
            {
                b->setBounds (take (row, bwEach));
                row.removeFromLeft (6);
            }
        }
    }

    //==============================================================================
    AutoPage::AutoPage (Ctx& c) : Page (c), quickSwitch (c)
    {
        auto& atem = ctx.atem;
        addAndMakeVisible (quickSwitch);

        fill (clockChooser, { "Eigen klok / TAP", "MIDI clock (DJ-set / DAW)" });
        fill (targetChooser, { "ATEM", "DaVinci Resolve (multicam)", "ATEM + Resolve" });
        // These texts must match beatChoices in number and order, since the selected position, not
        // the text, decides the stored length.
        fill (intervalChooser, { "1 tel", "2 tellen", "3 tellen", "1 maat (4)", "6 tellen", "2 maten (8)", "3 maten (12)",
                                 "4 maten (16)", "8 maten (32)" });
        // The bounds of the random length take their items from beatChoices itself, so their texts
        // follow that list.
        for (auto* box : { &lowerChooser, &upperChooser })
        {
            int id = 1;
            for (const int v : zatem::AtemSettings::beatChoices())
                box->addItem (juce::String (v) + " tellen", id++);
        }
        fill (orderChooser, { "Op volgorde", "Willekeurig", "Op belang (sterren)" });
        fill (transitionChooser, { "Cut", "Mix (auto)" });
        for (auto* box : { &clockChooser, &targetChooser, &intervalChooser, &lowerChooser, &upperChooser, &orderChooser,
                           &transitionChooser })
        {
            // One handler serves all seven lists: store reads the complete set of controls, so it
            // need not know which one changed.
            box->onChange = [this] { store(); };
            addAndMakeVisible (box);
        }
        randomToggle.onClick = [this] { store(); };
        addAndMakeVisible (randomToggle);

        tempoSlider.setSliderStyle (juce::Slider::LinearBar);
        // The same limits that Ctx::tap applies to a tapped tempo, so the slider can show what
        // tapping produces.
        tempoSlider.setRange (40.0, 250.0, 0.1);
        tempoSlider.setTextValueSuffix (" BPM");
        tempoSlider.onValueChange = [this] { store(); };
        addAndMakeVisible (tempoSlider);

        zui::styleButton (liveAutoButton, zui::col::red);
        liveAutoButton.onClick = [&atem] { atem.setAutoSwitch (! atem.autoSwitch.load()); };
        zui::styleButton (tapButton, zui::col::acc);
        // Tapping changes the tempo in the settings, not the slider; the next refresh carries it
        // over.
        tapButton.onClick = [this] { ctx.tap(); };
        zui::styleButton (resetButton, zui::col::acc);
        resetButton.onClick = [&atem] { atem.resetShares(); };
        for (auto* b : { &liveAutoButton, &tapButton, &resetButton })
            addAndMakeVisible (b);

        for (int n = 1; n <= cameraCount; ++n)
        {
            auto* b = cameraButtons.add (new juce::TextButton ("CAM " + juce::String (n)));
            zui::styleButton (*b, zui::col::green);
            b->onClick = [this, n] {
                auto s = ctx.atem.getSettings();
                // Camera n owns bit n - 1. With mask 5 (cameras 1 and 3), a click on camera 3
                // flips bit 2, value 4, and leaves 1.
                s.mask ^= 1 << (n - 1);
                ctx.atem.setSettings (s);
                // Lights the button from the stored mask; load sends no notifications, so this
                // does not lead to another store.
                load();
            };
            addAndMakeVisible (b);

            auto* star = starWidgets.add (new StarRating());
            star->onChange = [this, n] (int value) {
                auto s = ctx.atem.getSettings();
                // The widget has already drawn its new stars, so unlike the camera button this
                // handler needs no load.
                s.stars[(size_t) (n - 1)] = value;
                ctx.atem.setSettings (s);
            };
            addAndMakeVisible (star);

            auto* line = shareLines.add (new juce::Label());
            line->setJustificationType (juce::Justification::centred);
            line->setFont (juce::Font (13.0f, juce::Font::plain));
            line->setColour (juce::Label::textColourId, zui::col::text);
            addAndMakeVisible (line);
        }

        const std::pair<juce::Label*, const char*> labels[] = {
            { &clockLabel, "Klok" }, { &targetLabel, "Schakelen naar" }, { &intervalLabel, "Elke" }, { &orderLabel, "Volgorde" },
            { &transitionLabel, "Overgang" }, { &andLabel, "en" }, { &tempoLine, "Tempo (eigen klok)" },
        };
        for (const auto& [label, text] : labels)
            addLabel (*label, text, 14.0f, zui::col::dim);
        // These two start empty because refresh writes their text.
        addLabel (infoLine, {}, 13.0f, zui::col::dim);
        addLabel (statusLine, {}, 22.0f, zui::col::acc);

        load();
    }

    AutoPage::~AutoPage() = default;

    void AutoPage::load()
    {
        // store returns at once while this is set, so a half-filled page cannot overwrite the
        // settings.
        loading = true;
        const auto s = ctx.atem.getSettings();
        targetChooser.setSelectedId (s.target + 1, juce::dontSendNotification);
        orderChooser.setSelectedId (s.mode + 1, juce::dontSendNotification);
        transitionChooser.setSelectedId (s.trans + 1, juce::dontSendNotification);
        clockChooser.setSelectedId (s.clock2 + 1, juce::dontSendNotification);
        // A length outside the list leaves this chooser without a selection, whereas the two
        // bounds below fall back to the first item.
        intervalChooser.setSelectedId (positionOf (s.beats), juce::dontSendNotification);
        lowerChooser.setSelectedId (juce::jmax (1, positionOf (s.rmin)), juce::dontSendNotification);
        upperChooser.setSelectedId (juce::jmax (1, positionOf (s.rmax)), juce::dontSendNotification);
        randomToggle.setToggleState (s.rnd, juce::dontSendNotification);
        tempoSlider.setValue (s.bpm, juce::dontSendNotification);
        for (int n = 0; n < cameraCount; ++n)
        {
            setLit (*cameraButtons[n], (s.mask & (1 << n)) != 0);
            starWidgets[n]->stars = s.stars[(size_t) n];
            starWidgets[n]->repaint();
        }
        loading = false;
    }

    void AutoPage::store()
    {
        if (loading)
            return;
        // Starting from a fresh copy preserves what this method does not edit, such as the camera
        // mask, the stars and the switcher's address.
        auto s = ctx.atem.getSettings();
        s.target = valueOf (targetChooser);
        s.beats = lengthAt (intervalChooser);
        s.rmin = lengthAt (lowerChooser);
        s.rmax = lengthAt (upperChooser);
        s.mode = valueOf (orderChooser);
        s.trans = valueOf (transitionChooser);
        s.clock2 = valueOf (clockChooser);
        s.rnd = randomToggle.getToggleState();
        // The tempo is always written along with the rest, at the slider's step of 0.1. Changing
        // any list after tapping 127.66 therefore stores the displayed 127.7.
        s.bpm = (float) tempoSlider.getValue();
        ctx.atem.setSettings (s);
    }

    // A negative count stands for automatic switching being off. Only 1 takes the singular: 1
    // gives "1 tel", while 0 and 2 give "tellen".
    juce::String AutoPage::statusText (int n)
    {
        if (n < 0)
            return "Auto switch staat uit";
        return "Volgende cut over " + juce::String (n) + (n == 1 ? " tel" : " tellen");
    }

    juce::String AutoPage::shareText (bool takesPart, double target, double actual)
    {
        if (! takesPart)
            return "doet niet mee";
        // Shares are fractions. nearbyint follows the current rounding mode, by default halves to
        // even: 0.125 becomes 12% and 0.375 becomes 38%.
        const auto percent = [] (double share) { return juce::String ((juce::int64) std::nearbyint (share * 100.0)); };
        return "doel " + percent (target) + "%   nu " + percent (actual) + "%";
    }

    juce::String AutoPage::infoText (int mode, double measuredBeats)
    {
        // The cast drops the fraction, so 17.9 measured beats read as 17.
        const auto measured = "   Gemeten: " + juce::String ((juce::int64) measuredBeats) + " tellen";
        // Mode 2 is the third item of orderChooser, the order by stars; in the other modes the
        // text tells the user how to select it.
        if (mode == 2)
            return "Volgorde staat op \"Op belang\": de schermtijd volgt de sterren." + measured;
        return "Zet \"Volgorde camera's\" op \"Op belang (sterren)\" om de sterren te gebruiken." + measured;
    }

    int AutoPage::beatInBar (double beat)
    {
        // Beat 6.7 is floored to 6 and gives 2, the third dot. fmod keeps the sign of its input,
        // so -1.5 gives -2, which matches no dot.
        return (int) std::fmod (std::floor (beat), 4.0);
    }

    void AutoPage::refresh()
    {
        auto& atem = ctx.atem;
        quickSwitch.refresh();

        auto s = atem.getSettings();
        // Leaves the slider alone while the mouse holds it, so a drag is not pulled back. The
        // tolerance is half the 0.1 step: a stored 127.66 shows as 127.7, differs by 0.04 and is
        // not set again on each refresh.
        if (! tempoSlider.isMouseButtonDown() && std::abs (tempoSlider.getValue() - s.bpm) > 0.05)
            tempoSlider.setValue (s.bpm, juce::dontSendNotification);

        const bool midiClock = s.clock2 == 1;
        if (midiClock)
        {
            // Compares the age of the last external beat with the limit; once beats stop coming,
            // the line changes from the measured tempo to the waiting text.
            const bool fresh = atem.beatNow() - atem.extBeatTime.load() < midiClockFreshMs;
            tempoLine.setText (fresh ? "MIDI clock: " + juce::String (ctx.midi.clockBpm.load(), 1) + " BPM"
                                     : juce::String ("Wacht op MIDI clock (MIDI-pagina)"),
                               juce::dontSendNotification);
        }
        else
        {
            tempoLine.setText ("Tempo (eigen klok)", juce::dontSendNotification);
        }
        // With the MIDI clock chosen, the page's own tempo and TAP are disabled. The comparison is
        // true only when the enabled state is wrong, so nothing is set on an ordinary refresh.
        if (tempoSlider.isEnabled() == midiClock)
            tempoSlider.setEnabled (! midiClock);
        if (tapButton.isEnabled() == midiClock)
            tapButton.setEnabled (! midiClock);

        const bool on = atem.autoSwitch.load();
        setLit (liveAutoButton, on);
        liveAutoButton.setButtonText (on ? "LIVE AUTO  AAN" : "LIVE AUTO  UIT");

        statusLine.setText (statusText (atem.getNextCutIn()), juce::dontSendNotification);

        // The camera rows and the info line below work from this one copy, so mask, target shares
        // and mode belong together.
        s = atem.getSettings();
        for (int n = 0; n < cameraCount; ++n)
        {
            const bool takesPart = (s.mask & (1 << n)) != 0;
            starWidgets[n]->setAlpha (takesPart ? 1.0f : 0.35f);
            // Mind the two numberings: targetShare takes the index from 0, getActualShare the
            // camera number from 1.
            shareLines[n]->setText (shareText (takesPart, s.targetShare (n), atem.getActualShare (n + 1)),
                                    juce::dontSendNotification);
        }

        infoLine.setText (infoText (s.mode, atem.getMeasuredBeats()), juce::dontSendNotification);

        const int k = beatInBar (atem.currentBeat.load());
        // Repaints the dots' area only when another dot is due, rather than the whole page on each
        // refresh. shownBeat must be updated because paint picks the lit dot from it.
        if (k != shownBeat)
        {
            shownBeat = k;
            repaint (beatDots);
        }
    }

    bool AutoPage::settingsInOneColumn (int width)
    {
        // The widest row of the right column: ORDE with its list, then OVERGANG with its list.
        const int columnW = (width - 8 - 28) / 2 - 10;
        // The sum is 570, the widths resized gives that row. The column loses the page margins
        // (8), the panel margins (28) and half the 20 pixel gap, so two columns start at a width
        // of 1196: 1160 / 2 - 10 = 570.
        return columnW < 160 + 180 + 10 + 110 + 110;
    }

    int AutoPage::settingsHeight (bool oneColumn)
    {
        // A title strip of 34, then 44 per row (34 plus a gap of 10) and 6 below: 172 for three
        // rows, 304 for six.
        return 34 + (oneColumn ? 6 : 3) * 44 + 6;
    }

    int AutoPage::minimumHeight (int width) const
    {
        // LIVE AUTO, the settings, the quick switch and the cameras' columns over their info row.
        const int cameras = 36 + 48 + 4 + 28 + 24 + 4 + 30 + 14;
        // Repeats, top to bottom, the heights and gaps resized takes off. The cameras need 188, so
        // the total is 652 with two columns and 784 with one. A height changed in resized must be
        // changed here too, or the cameras, which get what is left, run short.
        return 4 + 96 + 8 + settingsHeight (settingsInOneColumn (width)) + 8 + 164 + 8 + cameras + 4;
    }

    void AutoPage::resized()
    {
        // Each layout adds its panels again, so without this the list would grow with every
        // resize.
        panels.clear();
        auto area = getLocalBounds().reduced (4);
        // Gives the content area of a panel: 14 pixels in from both sides, with top measured from
        // the panel's upper edge and negative sizes cut to 0.
        const auto inner = [] (juce::Rectangle<int> panel, int top, int height) {
            return juce::Rectangle<int> (panel.getX() + 14, panel.getY() + top, juce::jmax (0, panel.getWidth() - 28),
                                         juce::jmax (0, height));
        };

        // LIVE AUTO, the beat dots and the status line.
        const auto livePanel = area.removeFromTop (96);
        panels.emplace_back (livePanel, "LIVE AUTO SWITCH OP DE BEAT");
        {
            auto row = inner (livePanel, 30, livePanel.getHeight() - 44);
            liveAutoButton.setBounds (take (row, 260));
            row.removeFromLeft (20);
            // The dots keep their full 224 pixels when the row is too narrow and move left by half
            // of what is missing: with 200 left they are 24 short and shift by 12.
            const int shortfall = juce::jmax (0, 224 - row.getWidth());
            beatDots = { row.getX() - shortfall / 2, row.getY() + (row.getHeight() - 44) / 2, 224, 44 };
            row.removeFromLeft (224 + 20);
            statusLine.setBounds (row);
        }
        area.removeFromTop (8);

        // INSTELLINGEN: two columns of three rows.
        // Where the right column's rows would not have their room, the six rows stack in one.
        const bool oneColumn = settingsInOneColumn (getWidth());
        const auto settingsPanel = area.removeFromTop (settingsHeight (oneColumn));
        panels.emplace_back (settingsPanel, "INSTELLINGEN");
        {
            const int rowH = juce::jmin (34, settingsPanel.getHeight() - 48);
            const auto all = inner (settingsPanel, 34, settingsPanel.getHeight() - 34);
            const int leftW = oneColumn ? all.getWidth() : juce::jmax (0, all.getWidth() / 2 - 10);
            // Rows are asked for by number and side, so the placing code below is the same for
            // both layouts. In one column the right-hand rows follow the left-hand three: row 1 on
            // the right becomes the fifth, 4 * 44 = 176 down.
            const auto rowAt = [&] (int i, bool right) {
                if (oneColumn)
                    return juce::Rectangle<int> (all.getX(), all.getY() + (i + (right ? 3 : 0)) * (rowH + 10), leftW,
                                                 juce::jmax (0, rowH));
                const int x = right ? all.getX() + leftW + 20 : all.getX();
                // Measured to the right edge, so the right column absorbs the pixel lost when
                // halving an odd width.
                const int w = right ? all.getRight() - x : leftW;
                return juce::Rectangle<int> (x, all.getY() + i * (rowH + 10), juce::jmax (0, w), juce::jmax (0, rowH));
            };

            // Each take shortens r from the left, so the order of these calls is the order on
            // screen, and in a narrow row the last controls are the first to lose their width.
            auto r = rowAt (0, false);
            targetLabel.setBounds (take (r, 160));
            targetChooser.setBounds (take (r, 290));
            r = rowAt (1, false);
            clockLabel.setBounds (take (r, 160));
            clockChooser.setBounds (take (r, 290));
            r = rowAt (2, false);
            tempoLine.setBounds (take (r, 160));
            tempoSlider.setBounds (take (r, 200));
            r.removeFromLeft (10);
            tapButton.setBounds (take (r, 80));

            r = rowAt (0, true);
            intervalLabel.setBounds (take (r, 160));
            intervalChooser.setBounds (take (r, 180));
            r = rowAt (1, true);
            randomToggle.setBounds (take (r, 220));
            lowerChooser.setBounds (take (r, 110));
            andLabel.setBounds (take (r, 30));
            upperChooser.setBounds (take (r, 110));
            r = rowAt (2, true);
            orderLabel.setBounds (take (r, 160));
            orderChooser.setBounds (take (r, 180));
            r.removeFromLeft (10);
            transitionLabel.setBounds (take (r, 110));
            transitionChooser.setBounds (take (r, 110));
        }
        area.removeFromTop (8);

        const auto quickPanel = area.removeFromTop (164);
        panels.emplace_back (quickPanel, "PROGRAM / PREVIEW / MULTIVIEW (ATEM)   -   Resolve-multicam staat op de RESOLVE-pagina");
        quickSwitch.setBounds (inner (quickPanel, 30, quickPanel.getHeight() - 44));
        area.removeFromTop (8);

        // The cameras: eight columns over a row with the info line and METING OPNIEUW.
        const auto cameraPanel = area;
        panels.emplace_back (cameraPanel, "CAMERA'S: MEEDOEN + BELANG (STERREN) + SCHERMTIJD");
        {
            const int rowH = juce::jmax (0, juce::jmin (30, cameraPanel.getHeight() - 50));
            // The bottom row is placed first because the camera columns get their height from
            // where it starts.
            auto row = inner (cameraPanel, cameraPanel.getHeight() - 14 - rowH, rowH);
            const int resetW = juce::jmin (190, row.getWidth());
            resetButton.setBounds (row.removeFromRight (resetW).withTrimmedTop (2).withHeight (juce::jmax (0, rowH - 4)));
            infoLine.setBounds (row);

            const auto columns = inner (cameraPanel, 36, row.getY() - (cameraPanel.getY() + 36));
            // The 42 pixels are the seven gaps of 6 between eight cameras, so it has to change
            // along with cameraCount. A page 1000 wide leaves 964, and (964 - 42) / 8 gives
            // columns of 115.
            const int colW = juce::jmax (0, (columns.getWidth() - 42) / cameraCount);
            for (int n = 0; n < cameraCount; ++n)
            {
                auto col = juce::Rectangle<int> (columns.getX() + n * (colW + 6), columns.getY(), colW, columns.getHeight());
                cameraButtons[n]->setBounds (col.removeFromTop (48));
                col.removeFromTop (4);
                starWidgets[n]->setBounds (col.removeFromTop (28));
                shareLines[n]->setBounds (col.removeFromTop (24));
            }
        }
    }

    void AutoPage::paint (juce::Graphics& g)
    {
        Page::paint (g);
        // Leaves 4 pixels around each dot: the 44 high area gives a diameter of 36. Before the
        // first layout the area is empty and the diameter is held at 0.
        const int d = juce::jmax (0, beatDots.getHeight() - 8);
        for (int k = 0; k < 4; ++k)
        {
            // The dots are 44 + 14 = 58 pixels apart, at 4, 62, 120 and 178. The last one ends at
            // 214, inside the 224 wide area that refresh repaints.
            const int x = beatDots.getX() + k * (beatDots.getHeight() + 14) + 4;
            juce::Colour colour = zui::col::btn;
            if (shownBeat == k)
                colour = k == 0 ? zui::col::red : zui::col::acc;
            g.setColour (colour);
            g.fillEllipse ((float) x, (float) (beatDots.getY() + 4), (float) d, (float) d);
        }
    }
}
