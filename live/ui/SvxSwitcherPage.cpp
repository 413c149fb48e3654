/*
 * Runs the switcher's control surface: its controls send operations to the shared ATEM client, and
 * their lights are set later from the values the client mirrors. refresh() first builds a
 * signature of sources, keyer counts and macros and calls rebuild() when it differs, then lights
 * the buttons and moves the two sliders. The geometry comes from static functions that work on
 * plain numbers: computeLayout() yields the rectangles and resized() hands them to the controls.
 * minimumHeight() adds up the same row heights and gaps that computeLayout() cuts, so a change in
 * one must be made in the other.
 */
#include "live/ui/SvxSwitcherPage.h"

#include "live/ui/SvxLook.h"

#include <cmath>

namespace svx
{
    namespace
    {
        constexpr int black = 0, bars = 1000, colour1 = 2001, mediaPlayer1 = 3010;
        constexpr int multiview = 9001, programOut = 10010, previewOut = 10011;
        // Bounds the index into the client's uskOnAir, dskOnAir and dskTie arrays. The keyer
        // counts may be larger, so the loops over keyers test against this before they read a
        // mirror.
        constexpr int mirroredKeyers = 4;
        // The slider's range equals that of the client's transition position, so values pass both
        // ways unscaled.
        constexpr int tbarEnd = 10000;

        // Sends no notification, because a notified toggle change would run the button's onClick
        // and send a command back to the switcher.
        void setLit (juce::Button& b, bool lit)
        {
            if (b.getToggleState() != lit)
                b.setToggleState (lit, juce::dontSendNotification);
        }

        // A titled panel's content: 10 in at the sides and bottom, 26 below the title.
        juce::Rectangle<int> content (juce::Rectangle<int> panel)
        {
            // A panel 100 high leaves content 64 high: 100 - 26 - 10.
            return panel.withTrimmedLeft (10).withTrimmedRight (10).withTrimmedTop (26).withTrimmedBottom (10);
        }

        // count cells of the given width and height from (x, y), 6 apart.
        void addCells (std::vector<juce::Rectangle<int>>& out, int count, int x, int y, int w, int h)
        {
            // With w = 50 the cells start at x, x + 56 and x + 112. A negative width or height
            // gives an empty cell, so callers need not check a cramped panel first.
            for (int i = 0; i < count; ++i)
                out.emplace_back (x + i * (w + 6), y, juce::jmax (0, w), juce::jmax (0, h));
        }
    }

    SwitcherPage::SwitcherPage (Ctx& c) : Page (c), setupPanel (c)
    {
        // The callbacks below keep a reference to the client itself, so it has to outlive the
        // page's controls.
        auto& atem = ctx.atem;
        // These buttons live as long as the page; those that depend on what the switcher has are
        // made in rebuild().
        const std::pair<juce::TextButton*, juce::Colour> fixed[] = {
            { &logoButton, zui::col::red },   { &autoBeatButton, zui::col::red }, { &cutButton, zui::col::acc },
            { &autoButton, zui::col::red },   { &ftbButton, zui::col::red },      { &recButton, zui::col::red },
            { &streamButton, zui::col::red }, { &stopButton, zui::col::red },
        };
        for (const auto& [b, colour] : fixed)
        {
            zui::styleButton (*b, colour);
            addAndMakeVisible (b);
        }
        // The array position is the client's style number, 0 for MIX up to 4 for STING; refresh()
        // lights by the same position.
        for (int i = 0; i < 5; ++i)
        {
            zui::styleButton (styleButtons[i], zui::col::acc);
            styleButtons[i].onClick = [&atem, i] { atem.setTransitionStyle (i); };
            addAndMakeVisible (styleButtons[i]);
        }

        cutButton.onClick = [&atem] { atem.cut(); };
        autoButton.onClick = [&atem] { atem.autoTransition(); };
        ftbButton.onClick = [&atem] { atem.fadeToBlack(); };
        // The toggles ask for the opposite of the mirrored value, not of the button's light, so a
        // click is right even when the mirror has changed since the last refresh().
        recButton.onClick = [&atem] { atem.setRecording (! atem.recording.load()); };
        streamButton.onClick = [&atem] { atem.setStreaming (! atem.streaming.load()); };
        stopButton.onClick = [&atem] { atem.stopMacro(); };
        // LOGO works on downstream keyer 0, so it lights together with the ON AIR button of DSK 1.
        logoButton.onClick = [&atem] { atem.setLogo (0, ! atem.dskOnAir[0].load()); };
        autoBeatButton.onClick = [&atem] { atem.setAutoSwitch (! atem.autoSwitch.load()); };

        tbar.setSliderStyle (juce::Slider::LinearVertical);
        tbar.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        tbar.setRange (0.0, tbarEnd, 1.0);
        tbar.onDragStart = [this] { tbarHeld = true; };
        // Sends a position only while the operator holds the slider; either the drag flag or a
        // pressed mouse button counts as holding.
        tbar.onValueChange = [this, &atem] {
            if (tbarHeld || tbar.isMouseButtonDown())
                atem.setTransitionPosition ((int) tbar.getValue());
        };
        // Let go at 9999, the T-bar sends position 0; at 10000 it sends nothing. The slider itself
        // isn't moved here: with the flag cleared, the next refresh() brings it to the mirrored
        // position.
        tbar.onDragEnd = [this, &atem] {
            tbarHeld = false;
            // A T-bar let go before the end snaps back; at the end the transition has completed.
            if (tbar.getValue() < tbarEnd)
                atem.setTransitionPosition (0);
        };
        addAndMakeVisible (tbar);

        rateSlider.setSliderStyle (juce::Slider::LinearBar);
        rateSlider.setRange (1.0, 250.0, 1.0);
        rateSlider.setTextValueSuffix (" frames");
        // Starts from the client's rate without a notification, so opening the page sends no rate
        // to the switcher.
        rateSlider.setValue (atem.mixRate.load(), juce::dontSendNotification);
        rateSlider.onDragStart = [this] { rateHeld = true; };
        rateSlider.onValueChange = [this, &atem] {
            if (rateHeld || rateSlider.isMouseButtonDown())
                atem.setMixRate ((int) rateSlider.getValue());
        };
        // Sends the rate once more on release, so the value the slider rests at is the last one
        // sent.
        rateSlider.onDragEnd = [this, &atem] {
            rateHeld = false;
            atem.setMixRate ((int) rateSlider.getValue());
        };
        addAndMakeVisible (rateSlider);
        addLabel (rateLabel, "RATE", 12.0f, zui::col::dim);

        addAndMakeVisible (setupPanel);
    }

    SwitcherPage::~SwitcherPage() = default;

    juce::uint32 SwitcherPage::now() const
    {
        return clock ? clock() : juce::Time::getMillisecondCounter();
    }

    void SwitcherPage::flush()
    {
        setupPanel.store();
    }

    // The group owns the new button, so the returned pointer holds only until the group is cleared
    // by the next rebuild().
    juce::TextButton* SwitcherPage::addButton (juce::OwnedArray<juce::TextButton>& group, const juce::String& text,
                                               juce::Colour colour, std::function<void()> onClick)
    {
        auto* b = group.add (new juce::TextButton (text));
        zui::styleButton (*b, colour);
        b->onClick = std::move (onClick);
        addAndMakeVisible (b);
        return b;
    }

    // The order of this list is the order of the buttons in both the program and the preview row.
    juce::Array<int> SwitcherPage::sourceList() const
    {
        auto list = ctx.atem.getExternalInputs();
        list.add (black);
        list.add (bars);
        for (const int extra : { colour1, mediaPlayer1 })
            if (ctx.atem.hasInputName (extra))
                list.add (extra);
        return list;
    }

    // Clearing a group deletes its buttons, and a deleted JUCE component leaves its parent by
    // itself. Pointers to buttons in these groups must therefore not be kept across a rebuild.
    void SwitcherPage::rebuild (const juce::Array<int>& inputs, const juce::Array<zatem::Macro>& macros)
    {
        for (auto* group : { &programButtons, &previewButtons, &auxButtons, &keyButtons, &dskOnAirButtons, &dskTieButtons,
                             &dskAutoButtons, &macroButtons })
            group->clear();

        auto& atem = ctx.atem;
        // Keeps the same order and length as both rows, since refresh() finds a button's source by
        // the button's position.
        inputIds = inputs;
        for (const int s : inputs)
        {
            const auto name = atem.getInputName (s);
            addButton (programButtons, name, zui::col::red, [&atem, s] { atem.setProgram (s); });
            addButton (previewButtons, name, zui::col::green, [&atem, s] { atem.setPreview (s); });
        }

        // The program, preview and multiview outputs come first, then the external inputs. auxIds
        // runs parallel to auxButtons, as inputIds does to the source rows.
        auxIds = { programOut, previewOut, multiview };
        auxIds.addArray (atem.getExternalInputs());
        for (const int s : auxIds)
            addButton (auxButtons, atem.getInputName (s), zui::col::blue, [&atem, s] { atem.setAuxSource (s); });

        // The client mirrors four keyers of each kind; a toggle beyond them always asks for on.
        const auto toggled = [] (const auto& mirror, int k) { return k >= mirroredKeyers || ! mirror[(size_t) k].load(); };
        // At least one button is made even when the count is 0. The signature holds the raw count,
        // so going from 0 to 1 still causes a rebuild.
        for (int k = 0; k < juce::jmax (1, atem.uskCount.load()); ++k)
            addButton (keyButtons, "KEY " + juce::String (k + 1) + "\nON AIR", zui::col::red,
                       [&atem, k, toggled] { atem.setUskOnAir (k, toggled (atem.uskOnAir, k)); });
        // The three downstream groups grow together; refresh() and resized() read all of them with
        // one index and would run past the end of a shorter one.
        for (int d = 0; d < juce::jmax (1, atem.dskCount.load()); ++d)
        {
            const auto prefix = "DSK " + juce::String (d + 1) + "\n";
            addButton (dskTieButtons, prefix + "TIE", zui::col::acc,
                       [&atem, d, toggled] { atem.setDskTie (d, toggled (atem.dskTie, d)); });
            addButton (dskOnAirButtons, prefix + "ON AIR", zui::col::red,
                       [&atem, d, toggled] { atem.setDskOnAir (d, toggled (atem.dskOnAir, d)); });
            addButton (dskAutoButtons, prefix + "AUTO", zui::col::red, [&atem, d] { atem.dskAuto (d); });
        }

        macroIndices.clearQuick();
        for (const auto& m : macros)
        {
            // Macros past the sixteenth get no button, though their names still count in the
            // signature.
            if (macroButtons.size() >= maxMacroButtons)
                break;
            macroIndices.add (m.index);
            // Copied, because m belongs to the caller's array while the click comes later. The
            // label counts from 1, so index 0 reads "1".
            const int index = m.index;
            addButton (macroButtons, juce::String (index + 1) + " " + m.name, zui::col::acc,
                       [&atem, index] { atem.runMacro (index); });
        }

        // The page's size hasn't changed, so JUCE wouldn't lay out the new buttons by itself. The
        // owner is told afterwards, because the button counts feed minimumHeight().
        resized();
        if (onMinimumHeightChanged)
            onMinimumHeightChanged();
    }

    void SwitcherPage::refresh()
    {
        auto& atem = ctx.atem;

        const auto list = sourceList();
        const auto macros = atem.getMacros();
        // Names are part of the signature because a button's text is set only when it is built; a
        // renamed input or macro needs a rebuild to show.
        juce::String sig;
        for (const int s : list)
            sig << s << ":" << atem.getInputName (s) << ";";
        sig << "|" << atem.uskCount.load() << "|" << atem.dskCount.load();
        for (const auto& m : macros)
            sig << "m" << m.index << m.name;
        // Must come before the lighting loops, which expect buttons and id lists made from the
        // same data. The signature holds at least its separators and counts, so it never equals
        // the empty initial one and the first refresh() always rebuilds.
        if (sig != signature)
        {
            signature = sig;
            rebuild (list, macros);
        }

        // Loaded once, so that a change made by the client halfway through can't light two buttons
        // in one row.
        const int program = atem.program.load(), preview = atem.preview.load();
        for (int i = 0; i < programButtons.size(); ++i)
            setLit (*programButtons[i], program == inputIds[i]);
        for (int i = 0; i < previewButtons.size(); ++i)
            setLit (*previewButtons[i], preview == inputIds[i]);
        const int aux = atem.auxSource.load();
        for (int i = 0; i < auxButtons.size(); ++i)
            setLit (*auxButtons[i], aux == auxIds[i]);
        const int style = atem.transitionStyle.load();
        for (int i = 0; i < 5; ++i)
            setLit (styleButtons[i], style == i);

        // KEY 5 (k = 4) stays dark, since the bound is tested before the array is read.
        for (int k = 0; k < keyButtons.size(); ++k)
            setLit (*keyButtons[k], k < mirroredKeyers && atem.uskOnAir[(size_t) k].load());
        for (int d = 0; d < dskOnAirButtons.size(); ++d)
        {
            const bool mirrored = d < mirroredKeyers;
            setLit (*dskOnAirButtons[d], mirrored && atem.dskOnAir[(size_t) d].load());
            setLit (*dskTieButtons[d], mirrored && atem.dskTie[(size_t) d].load());
            setLit (*dskAutoButtons[d], false);
        }
        // Compared with the macro's own index rather than the button's position, which differ as
        // soon as the macro list skips an index.
        const int running = atem.runningMacro.load();
        for (int i = 0; i < macroButtons.size(); ++i)
            setLit (*macroButtons[i], running == macroIndices[i]);

        setLit (autoButton, atem.inTransition.load());
        const bool fading = atem.ftbInTransition.load();
        // Steady while the fade runs, then blinking once fully black: at 900 ms, 900 / 400 = 2 is
        // even and lights it; at 1300 ms, 3 is odd and darkens it. The blink shows only as often
        // as refresh() is called.
        setLit (ftbButton, fading || (atem.ftbFullyBlack.load() && (now() / (juce::uint32) blinkMs) % 2 == 0));
        setLit (logoButton, atem.dskOnAir[0].load());
        const bool autoOn = atem.autoSwitch.load();
        setLit (autoBeatButton, autoOn);
        setLit (recButton, atem.recording.load());
        setLit (streamButton, atem.streaming.load());

        juce::String autoText = "AUTO BEAT\n";
        if (autoOn)
        {
            autoText << "AAN";
            // A count of 0 is still shown; a negative one leaves just the word for on.
            const int n = atem.getNextCutIn();
            if (n >= 0)
                autoText << "  (" << n << ")";
        }
        else
        {
            autoText << "UIT";
        }
        autoBeatButton.setButtonText (autoText);

        // A held slider is left alone; otherwise a mirrored position that lags behind the hand
        // would pull the thumb back.
        if (! (tbarHeld || tbar.isMouseButtonDown()))
        {
            const double position = atem.transitionPosition.load();
            if (tbar.getValue() != position)
                tbar.setValue (position, juce::dontSendNotification);
        }
        if (! (rateHeld || rateSlider.isMouseButtonDown()))
        {
            const double rate = atem.mixRate.load();
            if (rateSlider.getValue() != rate)
                rateSlider.setValue (rate, juce::dontSendNotification);
        }
    }

    // Ten buttons in 600 px are (600 - 54) / 10 = 54 wide. In a wide area the row stops at 126 px
    // per button including gaps, so ten buttons are at most (1260 - 54) / 10 = 120 wide. A count
    // of 0 returns before the division.
    std::vector<juce::Rectangle<int>> SwitcherPage::buttonRow (int count, juce::Rectangle<int> area)
    {
        std::vector<juce::Rectangle<int>> cells;
        if (count <= 0)
            return cells;
        auto row = area.withWidth (juce::jmin (area.getWidth(), 126 * count));
        const int w = juce::jmax (0, (row.getWidth() - 6 * (count - 1)) / count);
        for (int i = 0; i < count; ++i)
        {
            cells.push_back (row.removeFromLeft (w));
            row.removeFromLeft (6);
        }
        return cells;
    }

    void SwitcherPage::layoutButtons (juce::OwnedArray<juce::TextButton>& buttons, juce::Rectangle<int> area)
    {
        const auto cells = buttonRow (buttons.size(), area);
        for (size_t i = 0; i < cells.size(); ++i)
            buttons[(int) i]->setBounds (cells[i]);
    }

    namespace
    {
        // The keyer panel holding count buttons of the given width, 6 apart inside 10 px margins.
        int keyerPanelFor (int count, int buttonWidth) { return 20 + count * buttonWidth + 6 * (count - 1); }
    }

    int SwitcherPage::keyerPanelWidth (int middleWidth, int keyRowCount)
    {
        // Half of the row while that holds the keyers at their least width; else the AUTO BEAT
        // panel narrows towards its least and the keyers take the rest.
        const int half = middleWidth / 2;
        if (keyRowCount <= 0 || keyerPanelFor (keyRowCount, minKeyerWidth) <= half)
            return half;
        // Shares the width by number of buttons, the 4 being those of AUTO BEAT. With 8 keyer
        // buttons in 1000 px, half is 500 but they need 574; their share of 661 is cut to 594,
        // which leaves AUTO BEAT exactly its 398 after the gap of 8.
        const int shared = (middleWidth - 8) * keyRowCount / (keyRowCount + 4);
        const int least = keyerPanelFor (keyRowCount, minKeyerWidth);
        return juce::jmax (half, juce::jlimit (least, juce::jmax (least, middleWidth - 8 - minAutoPanelWidth), shared));
    }

    bool SwitcherPage::stacksKeyers (int width, int keyRowCount)
    {
        // The row beside TRANSITIE: the keyers beside AUTO BEAT while the panel that holds them
        // at their least width leaves AUTO BEAT its least.
        const int middle = width - 8 - juce::jmin (250, width - 8) - 10;
        // Eight keyer buttons need 574 px. A page 1248 wide has a middle of 980, and 980 - 8 - 398
        // = 574 just holds them; at 1247 they stack. The middle must be worked out as
        // computeLayout() cuts it, or this choice and the panels disagree.
        return keyRowCount > 0 && keyerPanelFor (keyRowCount, minKeyerWidth) > juce::jmax (middle / 2, middle - 8 - minAutoPanelWidth);
    }

    int SwitcherPage::macroRows (int available, int macroCount)
    {
        // Up to eight in a row, fewer where eight would be narrower than minMacroWidth.
        const int perRow = juce::jlimit (1, 8, (available + 6) / (minMacroWidth + 6));
        // With 500 px available, 506 / 106 gives 4 in a row, so 16 macros take 4 rows. Without
        // macros one row is still counted, which keeps room for STOP.
        return juce::jmax (1, (macroCount + perRow - 1) / perRow);
    }

    int SwitcherPage::macroHeight (int rows)
    {
        const int chrome = 100 - content ({0, 0, 100, 100}).getHeight();
        // One row takes 36 + 36 + 8 = 80, two take 122. The last 8 is the gap above the set-up
        // panel, which computeLayout() cuts out of this height.
        return chrome + rows * 36 + (rows - 1) * 6 + 8;
    }

    int SwitcherPage::macroRows (juce::Rectangle<int> bounds, int macroCount)
    {
        // The macro panel's content beside TRANSITIE, less STOP and its gap.
        const int left = bounds.getWidth() - 8 - juce::jmin (250, bounds.getWidth() - 8) - 10;
        const int inner = juce::jmax (0, left - 20);
        // A page 1000 wide leaves 732 beside TRANSITIE, 712 inside the margins and 616 beside
        // STOP. This has to equal the available width in computeLayout(), where the buttons are
        // placed.
        return macroRows (juce::jmax (0, inner - juce::jmin (90, inner) - 6), macroCount);
    }

    int SwitcherPage::setupHeight (juce::Rectangle<int> bounds)
    {
        // The set-up panel's content is as wide as the macro panel's: the left side less 20.
        const int left = bounds.getWidth() - 8 - juce::jmin (250, bounds.getWidth() - 8) - 10;
        const int chrome = 100 - content ({0, 0, 100, 100}).getHeight();
        return juce::jmax (150, chrome + AtemSetupPanel::neededHeight (juce::jmax (0, left - 20)) + 4);
    }

    int SwitcherPage::minimumHeight (int width, int keyRowCount, int macroCount)
    {
        // PROGRAM, PREVIEW, the keyers beside or above AUTO BEAT, USB / AUX, the macros and the
        // set-up panel at its full height, in 4 px margins.
        const int rows = 100 + 8 + 100 + 8 + (stacksKeyers (width, keyRowCount) ? 110 + 8 + 110 : 110) + 8 + 90 + 8;
        // Unstacked, the fixed rows add up to 432; with one row of macros (80) and a set-up panel
        // of 150 the page needs 670. Only the width of the rectangles is read here, so their
        // height may be 0.
        return 4 + rows + macroHeight (macroRows ({ 0, 0, width, 0 }, macroCount)) + setupHeight ({ 0, 0, width, 0 }) + 4;
    }

    int SwitcherPage::minimumHeight (int width) const
    {
        return minimumHeight (width, keyRowCount(), macroButtons.size());
    }

    // One keyer and one DSK make 1 + 1 + 3 = 5. Before the first rebuild() only LOGO counts.
    int SwitcherPage::keyRowCount() const
    {
        return 1 + keyButtons.size() + 3 * dskOnAirButtons.size();
    }

    // Cuts the page piece by piece, so the order decides who keeps room: TRANSITIE first over the
    // full height, then the rows from the top, the set-up panel from the bottom, and the macros
    // get the rest. Each cut takes at most what is left, so panels in a page that is too small
    // shrink to nothing instead of overlapping.
    SwitcherLayout SwitcherPage::computeLayout (juce::Rectangle<int> bounds, int keyRowCount, int macroCount)
    {
        SwitcherLayout l;
        auto area = bounds.reduced (4);

        const auto transition = area.removeFromRight (juce::jmin (250, area.getWidth()));
        area.removeFromRight (10);

        const auto programPanel = area.removeFromTop (100);
        l.panels.emplace_back (programPanel, "PROGRAM");
        l.program = content (programPanel);
        area.removeFromTop (8);
        const auto previewPanel = area.removeFromTop (100);
        l.panels.emplace_back (previewPanel, "PREVIEW");
        l.preview = content (previewPanel);
        area.removeFromTop (8);
        juce::Rectangle<int> keyPanel, autoPanel;
        if (stacksKeyers (bounds.getWidth(), keyRowCount))
        {
            keyPanel = area.removeFromTop (110);
            area.removeFromTop (8);
            autoPanel = area.removeFromTop (110);
        }
        else
        {
            auto middle = area.removeFromTop (110);
            keyPanel = middle.removeFromLeft (keyerPanelWidth (middle.getWidth(), keyRowCount));
            middle.removeFromLeft (8);
            autoPanel = middle;
        }
        l.panels.emplace_back (keyPanel, "KEYERS  (UPSTREAM / DOWNSTREAM)");
        l.panels.emplace_back (autoPanel, "AUTO BEAT / OPNAME / STREAM / FTB");
        area.removeFromTop (8);
        const auto auxPanel = area.removeFromTop (90);
        l.panels.emplace_back (auxPanel, "USB / AUX OUT  (wat de pc via USB krijgt)");
        l.aux = content (auxPanel);
        l.aux.setHeight (juce::jmin (50, l.aux.getHeight()));
        area.removeFromTop (8);
        // The set-up panel gives way to the macros: two rows of them need their height.
        const int macroLines = macroRows (bounds, macroCount);
        const int macroNeed = macroHeight (macroLines);
        // With 220 left, one row of macros (80) and a full height of 150, the set-up panel gets
        // 140; after the gap the macro panel keeps 72, whose content is the 36 its row needs.
        const auto setupPanel = area.removeFromBottom (juce::jlimit (0, setupHeight (bounds), area.getHeight() - macroNeed));
        area.removeFromBottom (8);
        const auto macroPanel = area;
        l.panels.emplace_back (macroPanel, "MACRO'S");
        l.panels.emplace_back (setupPanel, "ATEM OPNAME & STREAM  (beeldformaat, kwaliteit = stream en opname, Streaming Bridge)");
        l.panels.emplace_back (transition, "TRANSITIE");
        l.setup = content (setupPanel);

        // The keyer row and the AUTO BEAT row: equal buttons 6 apart.
        const auto rowHeight = [] (juce::Rectangle<int> panel) { return juce::jmin (56, juce::jmax (36, panel.getHeight()) - 36); };
        if (keyRowCount > 0)
        {
            // Eight buttons in a panel of 594 are (594 - 20 - 42) / 8 = 66 wide. The panel counts
            // as at least 20 wide, so the margins alone never make this more negative than the
            // gaps do.
            const int w = (juce::jmax (20, keyPanel.getWidth()) - 20 - 6 * (keyRowCount - 1)) / keyRowCount;
            addCells (l.keyRow, keyRowCount, keyPanel.getX() + 10, keyPanel.getY() + 26, w, rowHeight (keyPanel));
        }
        // The 38 is two margins of 10 and three gaps of 6; the least panel of 398 gives buttons of
        // 90.
        addCells (l.autoRow, 4, autoPanel.getX() + 10, autoPanel.getY() + 26,
                  (juce::jmax (20, autoPanel.getWidth()) - 38) / 4, rowHeight (autoPanel));

        // Macros: STOP at the right, the macro buttons in one row (up to 8) or two, or where they
        // would be too narrow, in more.
        const auto mc = content (macroPanel);
        const int stopW = juce::jmin (90, mc.getWidth());
        l.stop = { mc.getRight() - stopW, mc.getY(), stopW, juce::jmin (50, mc.getHeight()) };
        const int available = juce::jmax (0, mc.getWidth() - stopW - 6);
        // With two rows the first leaves the second at least 30 px, sharing the height when short.
        const bool shareRows = macroCount > 8 && mc.getHeight() - 56 < 30;
        // Content 80 high is shared as 37 and 37 around the gap of 6; content 100 high gives a
        // first row of 50 and a second of 44.
        const int h1 = shareRows ? juce::jmax (0, mc.getHeight() - 6) / 2 : juce::jmin (50, mc.getHeight());
        // Rows are evened out: 12 macros in 616 px need 3 rows at 5 per row, but are placed as 4,
        // 4 and 4, each 149 wide.
        if (macroLines > (macroCount > 8 ? 2 : 1))
        {
            // Narrow: as many rows as keep each macro its least width, sharing the height.
            const int perRow = (macroCount + macroLines - 1) / macroLines;
            const int w = (available - 6 * (perRow - 1)) / perRow;
            const int rowH = juce::jmin (50, juce::jmax (0, mc.getHeight() - 6 * (macroLines - 1)) / macroLines);
            for (int i = 0; i < macroCount; ++i)
                l.macros.push_back ({ mc.getX() + (i % perRow) * (w + 6), mc.getY() + (i / perRow) * (rowH + 6), w, rowH });
        }
        else if (macroCount > 0 && macroCount <= 8)
        {
            // At most 130 px per macro including gaps, so three macros don't stretch over the
            // whole row but become 126 wide.
            const int rowW = juce::jmin (available, 130 * macroCount);
            addCells (l.macros, macroCount, mc.getX(), mc.getY(), (rowW - 6 * (macroCount - 1)) / macroCount, h1);
        }
        else if (macroCount > 8)
        {
            // An odd count puts the extra macro in the first row: 13 become 7 and 6. Each row
            // divides the full width by its own count, so the second row's buttons are then wider.
            const int first = (macroCount + 1) / 2, second = macroCount - first;
            addCells (l.macros, first, mc.getX(), mc.getY(), (available - 6 * (first - 1)) / first, h1);
            const int h2 = juce::jmin (50, juce::jmax (0, mc.getHeight() - h1 - 6));
            addCells (l.macros, second, mc.getX(), mc.getY() + h1 + 6, (available - 6 * (second - 1)) / second, h2);
        }

        // TRANSITIE: the style column, RATE, then CUT and AUTO beside the T-bar.
        auto tc = content (transition);
        auto styles = tc.removeFromTop (juce::jmin (200, tc.getHeight()));
        // Five cells are added even when the height runs out, which resized() relies on when it
        // indexes them unchecked.
        for (int i = 0; i < 5; ++i)
            l.styles.push_back (styles.removeFromTop (40).withTrimmedTop (3).withTrimmedBottom (3));
        tc.removeFromTop (8);
        l.rateLabel = tc.removeFromTop (16);
        l.rateSlider = tc.removeFromTop (28);
        tc.removeFromTop (10);
        const int h = tc.getHeight();
        // In a panel 250 wide, CUT and AUTO run from 10 to 170 and the T-bar from 178 to 232,
        // measured from the panel's left edge.
        l.tbar = { tc.getRight() - 8 - 54, tc.getY(), 54, h };
        const int cutW = juce::jmax (0, transition.getWidth() - 90);
        l.cut = { tc.getX(), tc.getY() + 4, cutW, juce::jmax (0, h / 2 - 8) };
        l.autoTransition = { tc.getX(), tc.getY() + h / 2 + 4, cutW, juce::jmax (0, h - h / 2 - 8) };
        return l;
    }

    void SwitcherPage::resized()
    {
        const auto l = computeLayout (getLocalBounds(), keyRowCount(), macroButtons.size());
        panels = l.panels;

        layoutButtons (programButtons, l.program);
        layoutButtons (previewButtons, l.preview);
        layoutButtons (auxButtons, l.aux);

        // Collected in the order in which computeLayout() numbers its cells, and as many as
        // keyRowCount() counts. A new button in this row has to be added in both places.
        std::vector<juce::Button*> keyRow { &logoButton };
        for (auto* b : keyButtons)
            keyRow.push_back (b);
        for (int d = 0; d < dskOnAirButtons.size(); ++d)
            for (auto* b : { dskTieButtons[d], dskOnAirButtons[d], dskAutoButtons[d] })
                keyRow.push_back (b);
        for (size_t i = 0; i < keyRow.size() && i < l.keyRow.size(); ++i)
            keyRow[i]->setBounds (l.keyRow[i]);

        // computeLayout() always makes four cells for this row, so they are indexed without a
        // check.
        juce::Button* autoRow[] = { &autoBeatButton, &recButton, &streamButton, &ftbButton };
        for (size_t i = 0; i < 4; ++i)
            autoRow[i]->setBounds (l.autoRow[i]);

        stopButton.setBounds (l.stop);
        for (size_t i = 0; i < l.macros.size() && (int) i < macroButtons.size(); ++i)
            macroButtons[(int) i]->setBounds (l.macros[i]);

        for (int i = 0; i < 5; ++i)
            styleButtons[i].setBounds (l.styles[(size_t) i]);
        rateLabel.setBounds (l.rateLabel);
        rateSlider.setBounds (l.rateSlider);
        tbar.setBounds (l.tbar);
        cutButton.setBounds (l.cut);
        autoButton.setBounds (l.autoTransition);
        setupPanel.setBounds (l.setup);
    }
}
