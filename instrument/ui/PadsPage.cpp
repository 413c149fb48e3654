/*
 * Plays and draws an 8 x 8 grid in which the row picks the kind of action and the column picks the
 * drum, slot, note or effect. A mouse press goes through padAt to press, which writes atomics,
 * parameters and keyboard notes on the processor. Most lights come back from that same state
 * through isLit, so the grid also follows changes made elsewhere. paint records what it drew in
 * shownLit, and the page's tick lets follow compare that record with isLit and repaint just the
 * pads that differ. Around the grid, the page adds effect settings and a help text.
 */
#include "instrument/ui/PadsPage.h"
#include "instrument/PluginProcessor.h"
#include "instrument/params/Params.h"
#include "platform/TextFit.h"

#include <cmath>

namespace zui
{
    namespace
    {
        // Indexed by column for row 6. The order must match the column cases in isLit and press,
        // or a pad would be labelled with one effect and run another.
        const char* const effectNames[] = {"STUTTER", "TAPE STOP",   "GATER",     "RISER",
                                           "FILL",    "FILTER DOWN", "FILTER UP", "DELAY THROW"};
        // The same for row 7: column 0 is the throw, 1 to 4 change the transpose, 5 toggles the
        // drums, 6 and 7 set the whole mute mask.
        const char* const controlNames[] = {"REVERB THROW", "OCT -",      "OCT +",    "-1",
                                            "+1",           "DRUMS PLAY", "MUTE ALL", "UNMUTE"};

        juce::Colour rowColour (int row)
        {
            switch (row)
            {
            case 0:
                return Colours::seq;
            case 1:
                return Colours::live;
            case 2:
                return Colours::osc;
            case 3:
                return Colours::mod;
            case 4:
            case 5:
                return Colours::filter;
            case 6:
                return Colours::fx;
            default:
                return Colours::voice;
            }
        }

        // Reads a parameter's plain value. An unknown id reads as 0, which the "> 0.5f" tests on
        // it take as off.
        float rawParam (const ZavoVSTProcessor& p, const char* id)
        {
            const auto* value = p.apvts.getRawParameterValue (id);
            return value != nullptr ? value->load() : 0.0f;
        }
    } // namespace

    LivePadsView::LivePadsView (ZavoVSTProcessor& p) : processor (p)
    {
        // -1 equals neither 0 nor 1, so follow asks for a repaint of any pad that paint has not
        // yet drawn whole.
        shownLit.fill (-1);
    }

    juce::Rectangle<int> LivePadsView::padArea (int row, int column, float w, float h)
    {
        // The shorter side sets the cell, so the grid stays square and sits at the top left. In a
        // view of 500 x 420 a cell is 52.5 wide, and column 1 spans 52.5 to 105, which widens to
        // whole pixels 52 to 105.
        const float cell = std::min (w, h) * 0.125f;
        return juce::Rectangle<float> ((float)column * cell, (float)row * cell, cell, cell).getSmallestIntegerContainer();
    }

    // Only compares and requests; shownLit changes in paint. A pad therefore keeps being requested
    // on later ticks until it has really been drawn.
    void LivePadsView::follow()
    {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (shownLit[(size_t)(row * 8 + column)] != (isLit (row, column) ? 1 : 0))
                    repaint (padArea (row, column, (float)getWidth(), (float)getHeight()));
    }

    int LivePadsView::synthNote (int row, int column)
    {
        // Rows 4 and 5 form one run of 16 scale degrees, seven to the octave. Row 4 column 0 is
        // degree 0, note 48; row 4 column 7 is degree 7, note 60; row 5 column 7 is degree 15, so
        // 48 + 24 + 2 = 74. The clamp keeps other rows inside that range.
        const int p = juce::jlimit (0, 15, row * 8 + column - 32);
        return 48 + 12 * (p / 7) + scaleNote[(size_t)(p % 7)];
    }

    juce::String LivePadsView::padName (int row, int column)
    {
        const juce::String shortName = zavo::drumShort (column);
        switch (row)
        {
        case 0:
            return shortName;
        case 1:
            return "MUTE " + shortName;
        case 2:
            return "ROLL " + shortName;
        case 3:
            return "PAT " + juce::String (column + 1);
        case 4:
        case 5:
            // With middle C as octave 3, notes 48 to 74 have octaves 2 to 4, so the octave is one
            // digit and dropping one character leaves the bare name: 48 gives "C2", drawn as "C".
            return juce::MidiMessage::getMidiNoteName (synthNote (row, column), true, true, 3)
                .dropLastCharacters (1);
        case 6:
            return column >= 0 && column < 8 ? effectNames[column] : "";
        case 7:
            return column >= 0 && column < 8 ? controlNames[column] : "";
        default:
            return {};
        }
    }

    juce::Point<int> LivePadsView::padAt (juce::Point<float> p, float w, float h)
    {
        const float cell = std::min (w, h) * 0.125f;
        // A view without size has no pads to hit.
        if (! (cell > 0.0f))
            return {-1, -1};
        // floor matters left of and above the grid: -0.3 becomes -1 and misses, where a plain cast
        // would give 0 and hit the first pad. In a view of 800 x 400 the cell is 50, so x = 410
        // gives column 8, also a miss.
        const auto column = (int)std::floor (p.x / cell), row = (int)std::floor (p.y / cell);
        if (column < 0 || column > 7 || row < 0 || row > 7)
            return {-1, -1};
        return {column, row};
    }

    bool LivePadsView::latched() const
    {
        return rawParam (processor, "fx_live_latch") > 0.5f;
    }

    // Reads the processor for pads that stand for a lasting state and padDown for those that only
    // act while pressed: the synth notes and the row 7 pads other than columns 0 and 5. A position
    // outside the grid is never lit, which also keeps the array index and the shift in range.
    bool LivePadsView::isLit (int row, int column) const
    {
        if (row < 0 || row > 7 || column < 0 || column > 7)
            return false;
        const bool down = padDown[(size_t)(row * 8 + column)];
        const auto& p = processor;
        switch (row)
        {
        case 0:
            return p.drums.flash[column].load() > 0.2f;
        case 1:
            return ((p.drums.muteMask.load() >> column) & 1u) != 0;
        case 2:
            return p.rollVoice.load() == column;
        case 3:
            return p.slots.drumSlot == column;
        case 4:
        case 5:
            return down;
        case 6:
            switch (column)
            {
            case 0:
                return p.fxStutter.load();
            case 1:
                return p.fxTape.load();
            case 2:
                return p.fxGate.load();
            case 3:
                return p.fxRiser.load();
            case 4:
                return p.fxFill.load();
            case 5:
                // Both filter pads share one amount, negative for down and positive for up, so at
                // most one is lit and neither is near 0.
                return p.liveFilter.load() < -0.1f;
            case 6:
                return p.liveFilter.load() > 0.1f;
            default:
                return p.delayThrow.load() > 0.0f;
            }
        default:
            if (column == 0)
                return p.reverbThrow.load() > 0.0f;
            if (column == 5)
                return rawParam (p, "dm_play") > 0.5f;
            return down;
        }
    }

    void LivePadsView::paint (juce::Graphics& g)
    {
        const float cell = std::min ((float)getWidth(), (float)getHeight()) * 0.125f;
        // The pad is inset by 4 pixels on each side of its cell, which leaves room for the glow; a
        // cell of 50 gives a pad of 42. The lower limit stops a tiny view from producing a
        // negative size.
        const float d = std::max (cell - 8.0f, 0.0f);
        const auto font = uiFont (std::min (0.17f * cell, 13.5f), true);
        const auto clip = g.getClipBounds();
        for (int row = 0; row < 8; ++row)
        {
            const auto colour = rowColour (row);
            const auto outline = theme == 2 ? juce::Colours::white : colour;
            for (int column = 0; column < 8; ++column)
            {
                // Only the pads a repaint reaches are drawn; one reached in part is not known
                // as shown, so the next tick paints it whole.
                const auto area = padArea (row, column, (float)getWidth(), (float)getHeight());
                // The clip's bounding box can span pads between two distant dirty ones. Testing
                // the region itself skips those before shownLit is written, so their record still
                // matches the screen.
                if (! g.clipRegionIntersects (area))
                    continue;
                const float x = (float)column * cell + 4.0f, y = (float)row * cell + 4.0f;
                const bool lit = isLit (row, column);
                shownLit[(size_t)(row * 8 + column)] = clip.contains (area) ? (lit ? 1 : 0) : -1;
                if (lit)
                {
                    g.setColour (colour.withAlpha (0.9f));
                    g.fillRoundedRectangle (x, y, d, d, 7.0f);
                    g.setColour (colour.withAlpha (0.35f));
                    // The glow's stroke is centred 2 pixels outside the pad and 3 wide, so it
                    // reaches 3.5 pixels out and stays within the cell's 4 pixel margin. A wider
                    // one would spill into neighbours that follow does not repaint.
                    g.drawRoundedRectangle (x - 2.0f, y - 2.0f, d + 4.0f, d + 4.0f, 8.0f, 3.0f);
                }
                else
                {
                    // The added 0.12 keeps an unlit pad faintly tinted when panelAlpha is 0, and
                    // the clamp keeps the alpha in the 0 to 1 range that withAlpha expects.
                    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, panelAlpha * 0.35f + 0.12f)));
                    g.fillRoundedRectangle (x, y, d, d, 7.0f);
                }
                g.setColour (outline.withAlpha (0.8f));
                g.drawRoundedRectangle (x, y, d, d, 7.0f, 1.2f);

                g.setColour (lit ? juce::Colour (fixed::darkText) : Colours::text);
                g.setFont (font);
                const int side = std::max (juce::roundToInt (d - 10.0f), 0);
                zfit::drawFittedText (g, padName (row, column),
                                      {juce::roundToInt (x + 5.0f), juce::roundToInt (y + 5.0f), side, side},
                                      juce::Justification::centred, 2, 0.7f);
            }
        }
    }

    void LivePadsView::mouseDown (const juce::MouseEvent& e)
    {
        const auto pad = padAt (e.position, (float)getWidth(), (float)getHeight());
        if (pad.x < 0)
            return;
        // The pad is remembered so that mouseUp releases the one that was pressed, even when the
        // pointer has moved to another pad or off the grid. Without this a note or held effect
        // could stay on.
        pressedRow = pad.y;
        pressedColumn = pad.x;
        press (pad.y, pad.x, true);
        repaint();
    }

    void LivePadsView::mouseUp (const juce::MouseEvent&)
    {
        // A press that missed the grid left pressedRow at -1, so there is nothing to release.
        if (pressedRow >= 0)
            press (pressedRow, pressedColumn, false);
        pressedRow = pressedColumn = -1;
        repaint();
    }

    void LivePadsView::hold (std::atomic<bool>& flag, bool down)
    {
        // Latched, the release must be ignored or it would undo the toggle made by the press.
        // Otherwise press and release simply store true and false.
        if (latched())
        {
            if (down)
                flag.store (! flag.load());
        }
        else
            flag.store (down);
    }

    void LivePadsView::holdF (std::atomic<float>& amount, float value, bool down)
    {
        if (latched())
        {
            // The match has a small tolerance because it compares floats. With the filter latched
            // at -2.5, pressing the pad for 2.0 finds a difference of 4.5 and switches straight to
            // 2.0; pressing that pad again stores 0.
            if (down)
                amount.store (std::abs (amount.load() - value) < 0.001f ? 0.0f : value);
        }
        else
            amount.store (down ? value : 0.0f);
    }

    // Called once with down true and once with false for a press. Rows 1 and 3 act on the press
    // alone, the note rows need both calls to end their note, and the effects leave the choice to
    // hold and holdF.
    void LivePadsView::press (int row, int column, bool down)
    {
        if (row < 0 || row > 7 || column < 0 || column > 7)
            return;
        auto& p = processor;
        auto& padFlag = padDown[(size_t)(row * 8 + column)];
        switch (row)
        {
        case 0:
            if (down)
                p.keyboardState.noteOn (10, zavo::noteForDrum (column), 1.0f);
            else
                p.keyboardState.noteOff (10, zavo::noteForDrum (column), 0.0f);
            break;
        case 1:
            // Flips this drum's bit in one atomic step and leaves the other bits alone: column 2
            // flips the value 4.
            if (down)
                p.drums.muteMask.fetch_xor (1u << column);
            break;
        case 2:
            if (down)
                p.rollVoice.store (column);
            else
            {
                // Stops the roll only if it is still this pad's. If column 2 was pressed and then
                // column 5 took over, releasing column 2 finds 5 and leaves that roll running.
                int expected = column;
                p.rollVoice.compare_exchange_strong (expected, -1);
            }
            break;
        case 3:
            if (down)
                p.slots.selectSlot (column);
            break;
        case 4:
        case 5:
            // The note depends only on the pad, so the release computes the same number as the
            // press and ends the right note.
            padFlag = down;
            if (down)
                p.keyboardState.noteOn (1, synthNote (row, column), 0.9f);
            else
                p.keyboardState.noteOff (1, synthNote (row, column), 0.0f);
            break;
        case 6:
            switch (column)
            {
            case 0:
                hold (p.fxStutter, down);
                break;
            case 1:
                hold (p.fxTape, down);
                break;
            case 2:
                hold (p.fxGate, down);
                break;
            case 3:
                hold (p.fxRiser, down);
                break;
            case 4:
                hold (p.fxFill, down);
                break;
            case 5:
                holdF (p.liveFilter, -2.5f, down);
                break;
            case 6:
                holdF (p.liveFilter, 2.0f, down);
                break;
            default:
                holdF (p.delayThrow, 0.8f, down);
                break;
            }
            break;
        default:
            // Set before the branches below, which can leave early, so that a release clears the
            // flag in every column.
            padFlag = down;
            if (column == 0)
            {
                holdF (p.reverbThrow, 0.8f, down);
                break;
            }
            if (! down)
                break;
            {
                // Each case tests before it adds, so a transpose within -24 to 24 stays there.
                // From -15, an octave down gives -24 rather than -27; from 20, an octave up gives
                // 24.
                const int t = p.transpose.load();
                switch (column)
                {
                case 1:
                    p.transpose.store (t < -11 ? -24 : t - 12);
                    break;
                case 2:
                    p.transpose.store (t >= 12 ? 24 : t + 12);
                    break;
                case 3:
                    p.transpose.store (t < -22 ? -24 : t - 1);
                    break;
                case 4:
                    p.transpose.store (t >= 23 ? 24 : t + 1);
                    break;
                case 5:
                    if (auto* play = p.apvts.getParameter ("dm_play"))
                        play->setValueNotifyingHost (play->getValue() > 0.5f ? 0.0f : 1.0f);
                    break;
                case 6:
                    // 255 sets the eight low bits, one for each drum column, so all of row 1
                    // lights; 0 below clears them.
                    p.drums.muteMask.store (255);
                    break;
                default:
                    p.drums.muteMask.store (0);
                    break;
                }
            }
            break;
        }
    }

    //==============================================================================
    PadsPage::PadsPage (ZavoVSTProcessor& p) : PageBase (p)
    {
        // The order of the addModule calls matters: resized gives the modules the rectangles of
        // moduleBounds by index, so the pads must come first, then the effects, then the help.
        auto& pads = addModule ("Live Pads  -  8 x 8 MIDI Grid", Colours::seq, 1, {1});
        // The page owns the view through make; padsView is a plain pointer for tick and stays
        // valid as long as the page keeps its items.
        padsView = &make<LivePadsView> (processor);
        pads.add (*padsView, 0, 0);

        auto& tree = processor.apvts;
        const auto fx = Colours::fx;
        auto& live = addModule ("Live FX", fx, 3, {0.55f, 1, 1, 0.5f});
        live.add (make<Choice> (tree, "fx_live_tgt", "Target", fx), 0, 0);
        live.add (make<Choice> (tree, "fx_stut_div", "Stutter", fx), 1, 0);
        live.add (make<Choice> (tree, "fx_gate_div", "Gater", fx), 2, 0);
        live.add (make<Knob> (tree, "fx_tape_time", "Tape Stop", fx, false), 0, 1);
        live.add (make<Knob> (tree, "fx_gate_duty", "Gate Len", fx, false), 1, 1);
        live.add (make<Knob> (tree, "fx_gate_depth", "Gate Depth", fx, false), 2, 1);
        live.add (make<Knob> (tree, "fx_riser_time", "Riser", fx, false), 0, 2);
        live.add (make<Toggle> (tree, "fx_live_latch", "Latch", fx), 1, 2, 2, 1);
        rollSeg = &make<SimpleSeg> (juce::StringArray{"ROLL 1/8", "1/16", "1/32", "1/64"}, Colours::osc);
        // The roll rate is an atomic on the processor, not bound through the parameter tree like
        // the controls above, so its starting choice is copied in here and later choices are
        // written back by onChange.
        rollSeg->selected = juce::jlimit (0, 3, (int)processor.rollRate.load());
        rollSeg->repaint();
        rollSeg->onChange = [this] (int index) { processor.rollRate.store (juce::jlimit (0, 3, index)); };
        live.add (*rollSeg, 0, 3, 3, 1);

        auto& how = addModule ("How the pads work", Colours::mod, 1, {1});
        const juce::StringArray lines{
            "Row 1: drum hits (MIDI ch.10)",
            "Row 2: mute a drum (live only, never saved)",
            "Row 3: hold to roll a drum",
            "Row 4: switch drum pattern 1-8",
            "Row 5-6: play the synth / transpose the sequence",
            "Row 7: hold for stutter, tape stop, gater, riser, fill, filter and delay throw",
            "Row 8: reverb throw, octave and semitone transpose, drums on/off, mute all",
            "",
            "Turn on LATCH to make the FX pads stay on until you press them again.",
        };
        auto& help = make<juce::Label> (juce::String(), lines.joinIntoString ("\n"));
        help.setFont (uiFont (13.0f, false));
        help.setColour (juce::Label::textColourId, Colours::text);
        help.setJustificationType (juce::Justification::topLeft);
        how.add (help, 0, 0);
    }

    std::array<juce::Rectangle<int>, 3> PadsPage::moduleBounds (juce::Rectangle<int> r)
    {
        std::array<juce::Rectangle<int>, 3> out;
        const int w = r.getWidth(), h = r.getHeight();
        // The width follows the height so the square grid wastes little room. For 1000 x 500, 55%
        // is 550 but 500 - 40 is 460, so the pads get 482. After a gap of 8 the right column is
        // 510 wide, split into 290 for the effects, a gap of 10 and 200 for the help.
        const int padsWidth = juce::jlimit (0, std::max (w, 0), std::min ((int)(w * 0.55), h - 40) + 22);
        out[0] = r.removeFromLeft (padsWidth);
        r.removeFromLeft (std::min (8, r.getWidth()));
        out[1] = r.removeFromTop (std::min (h, h / 2 + 40));
        r.removeFromTop (std::min (10, r.getHeight()));
        out[2] = r;
        return out;
    }

    void PadsPage::resized()
    {
        const auto bounds = moduleBounds (getLocalBounds());
        for (size_t i = 0; i < modules.size() && i < bounds.size(); ++i)
            modules[i]->setBounds (bounds[i]);
    }

    void PadsPage::tick()
    {
        // Polling is needed because drum flashes, rolls and parameters can change without any
        // mouse event here.
        if (padsView != nullptr)
            padsView->follow();
    }
} // namespace zui
