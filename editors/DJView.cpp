#include "editors/DJView.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        struct ButtonRow
        {
            const char* text;
            float fontSize;
            juce::uint32 colour;   // 0: the kit's default
        };
        constexpr ButtonRow buttonTable[8] = {
            { "PLAY", 13.0f, 0xff2ee66b }, { "CUE", 13.0f, 0xffffa52e }, { "SYNC", 13.0f, 0 },
            { "LOOP 4", 10.0f, 0 },        { "LOOP 8", 10.0f, 0 },       { "LOOP UIT", 10.0f, 0 },
            { "LAAD", 10.0f, 0 },          { "\xc2\xb1" "8%", 10.0f, 0 },
        };
        const char* const knobLabels[5] = { "GAIN", "HIGH", "MID", "LOW", "FILTER" };

        const juce::String rangeNarrow = juce::String::fromUTF8 ("\xc2\xb1" "8%");
        const juce::String rangeWide = juce::String::fromUTF8 ("\xc2\xb1" "16%");
        const juce::Colour capTop (0xffd9dde3), capBottom (0xff5b616b);
        const juce::StringArray audioExtensions { "wav", "aif", "aiff", "flac", "mp3", "ogg" };

        juce::Colour deckColour (int deck)
        {
            return look().pal.slot (deck == 0 ? 6 : 9);
        }

        void fillCap (juce::Graphics& g, juce::Rectangle<float> r)
        {
            g.setGradientFill (juce::ColourGradient (capTop, 0.0f, r.getY(), capBottom, 0.0f, r.getBottom(), false));
            g.fillRoundedRectangle (r, 3.0f);
        }

        std::atomic<float>& knobTarget (DJDeck& d, int knob)
        {
            switch (knob)
            {
                case 0: return d.trim;
                case 1: return d.eqHigh;
                case 2: return d.eqMid;
                case 3: return d.eqLow;
                default: return d.filter;
            }
        }

        juce::String timeText (double seconds)
        {
            const int s = juce::jmax (0, (int) seconds);
            return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
        }
    }

    DJView::DJView (DawEngine& e) : engine (e)
    {
        for (int d = 0; d < 2; ++d)
        {
            auto& ui = decks[(size_t) d];
            for (int id = 0; id < 8; ++id)
            {
                const auto& row = buttonTable[id];
                auto* b = ui.buttons.add (new PadButton (juce::String::fromUTF8 (row.text)));
                b->fontSize = row.fontSize;
                if (row.colour != 0)
                    b->colour = juce::Colour (row.colour);
                b->onClick = [this, d, id] { button (d, id); };
                addAndMakeVisible (b);
            }
            for (int n = 0; n < DJDeck::numCues; ++n)
            {
                auto* pad = ui.cuePads.add (new CuePad (juce::String (n + 1)));
                pad->fontSize = 12.0f;
                pad->onClick = [this, d, n, pad] {
                    // The press's own buttons decide: a right click or a shift click clears.
                    const bool clear = pad->downMods.isRightButtonDown() || pad->downMods.isShiftDown();
                    hotCue (d, n, clear);
                    repaint();
                };
                addAndMakeVisible (pad);
            }
            for (int k = 0; k < 5; ++k)
            {
                auto* knob = ui.knobs.add (new KnobControl (knobLabels[k]));
                knob->value = 0.5f;
                knob->defaultValue = 0.5f;
                knob->bipolar = k == 4;
                knob->onChange = [this, d, k] (float v) { knobTarget (engine.dj.decks[(size_t) d], k).store (v); };
                addAndMakeVisible (knob);
            }
        }
        setWantsKeyboardFocus (true);
        startTimerHz (30);
    }

    DJView::~DJView()
    {
        stopTimer();
    }

    double DJView::beatLength (int deck) const
    {
        const double bpm = engine.dj.decks[(size_t) deck].bpm;
        return bpm > 0.0 ? 60.0 / bpm : 0.5;
    }

    double DJView::effectiveTempo (int deck) const
    {
        const auto& d = engine.dj.decks[(size_t) deck];
        return d.bpm * (1.0 + (double) d.pitch.load() * (double) d.pitchRange.load() + d.nudge.load());
    }

    double DJView::length (int deck) const
    {
        const auto& d = engine.dj.decks[(size_t) deck];
        if (d.sample == nullptr || d.sample->rate <= 0.0)
            return 0.0;
        return (double) d.sample->buffer.getNumSamples() / d.sample->rate;
    }

    void DJView::playPause (int deck)
    {
        auto& d = engine.dj.decks[(size_t) deck];
        if (d.sample == nullptr)
            return;
        d.playing.store (! d.playing.load());
        engine.dj.active.store (true);
    }

    void DJView::button (int deck, int code)
    {
        if (deck == 0 || deck == 1)
        {
            auto& d = engine.dj.decks[(size_t) deck];
            const double beat = beatLength (deck);
            switch (code)
            {
                case playButton:
                    playPause (deck);
                    break;
                case cueButton:
                    if (d.playing.load())
                    {
                        d.playing.store (false);
                        d.position.store (d.cuePoint.load());
                    }
                    else
                    {
                        // The cue snaps to the nearest beat of the grid.
                        const double k = std::round ((d.position.load() - d.firstBeat) / beat);
                        const double cue = juce::jmax (0.0, d.firstBeat + beat * k);
                        d.cuePoint.store (cue);
                        d.position.store (cue);
                    }
                    break;
                case syncButton:
                    engine.dj.sync (deck);
                    break;
                case loop4Button:
                case loop8Button:
                {
                    const double start = d.firstBeat + beat * std::floor ((d.position.load() - d.firstBeat) / beat + 0.000001);
                    d.loopStart.store (start);
                    d.loopEnd.store (start + (code == loop4Button ? 4.0 : 8.0) * beat);
                    break;
                }
                case loopOffButton:
                    d.loopStart.store (-1.0);
                    d.loopEnd.store (-1.0);
                    break;
                case loadButton:
                    if (browserFile)
                        load (deck, browserFile());
                    break;
                case rangeButton:
                    d.pitchRange.store (d.pitchRange.load() < 0.1f ? 0.16f : 0.08f);
                    break;
                default:
                    break;
            }
        }
        repaint();
    }

    void DJView::jog (int deck, int steps)
    {
        if (deck < 0 || deck > 1)
            return;
        auto& d = engine.dj.decks[(size_t) deck];
        if (d.playing.load())
            d.nudge.store (juce::jlimit (-0.12, 0.12, d.nudge.load() + 0.004 * steps));
        else
            d.position.store (juce::jmax (0.0, d.position.load() + 0.01 * steps));
    }

    void DJView::hotCue (int deck, int index, bool clear)
    {
        if (deck < 0 || deck > 1 || index < 0 || index >= DJDeck::numCues)
            return;
        auto& d = engine.dj.decks[(size_t) deck];
        const juce::SpinLock::ScopedLockType held (engine.djLock);
        auto& cue = d.cues[(size_t) index];
        if (clear)
            cue = -1.0;
        else if (cue < 0.0)
            cue = d.position.load();
        else
        {
            d.position.store (cue);
            if (! d.playing.load() && d.sample != nullptr)
                d.playing.store (true);
        }
    }

    void DJView::load (int deck, const juce::File& file)
    {
        if (file.isDirectory() || ! file.existsAsFile())
            return;
        if (engine.loadDeck (deck, file))
        {
            if (onStatus)
                onStatus ("Deck " + juce::String (deck == 0 ? "A" : "B") + ": " + file.getFileName() + "  "
                          + numText (engine.dj.decks[(size_t) (deck == 0 ? 0 : 1)].bpm, 2) + " BPM");
        }
        else if (onStatus)
            onStatus (TR ("Kon ") + file.getFileName() + TR (" niet laden"));
        repaint();
    }

    void DJView::tick()
    {
        for (auto& d : engine.dj.decks)
        {
            const double n = d.nudge.load();
            d.nudge.store (std::abs (n) > 0.0001 ? 0.85 * n : 0.0);
        }
    }

    void DJView::timerCallback()
    {
        tick();
        if (isShowing())
            repaint();
    }

    bool DJView::keyPressed (const juce::KeyPress& key)
    {
        switch (key.getTextCharacter())
        {
            case 'a': engine.dj.sync (0); break;
            case 'l': engine.dj.sync (1); break;
            case 'q': playPause (0); break;
            case 'p': playPause (1); break;
            default: return false;
        }
        repaint();
        return true;
    }

    //==============================================================================
    void DJView::resized()
    {
        const auto b = getLocalBounds();
        const int x = b.getX(), y = b.getY();
        const int W = juce::jmax (0, b.getWidth() - 24), H = juce::jmax (0, b.getHeight() - 20);
        const int e = (W - 220) / 2;

        mixerArea = { x + 12 + e, y + 10, 220, H };
        deckArea[0] = { x + 12, y + 10, juce::jmax (0, e - 10), H };
        deckArea[1] = { x + e + 242, y + 10, juce::jmax (0, W - e - 230), H };

        for (int d = 0; d < 2; ++d)
        {
            auto& ui = decks[(size_t) d];
            auto inner = deckArea[(size_t) d].reduced (12, 8);
            ui.header = inner.removeFromTop (44);
            ui.overview = inner.removeFromTop (46);
            inner.removeFromTop (6);
            ui.wave = inner.removeFromTop (juce::jmin (inner.getHeight() / 3, 150));
            inner.removeFromTop (10);

            const int column = juce::jmin (56, inner.getWidth());
            ui.pitchArea = d == 0 ? inner.removeFromRight (column) : inner.removeFromLeft (column);
            // The percentage under the fader stays inside the deck's frame.
            ui.pitchArea.removeFromBottom (juce::jmin (pitchTextHeight, ui.pitchArea.getHeight()));
            if (d == 0)
                inner.removeFromRight (10);
            else
                inner.removeFromLeft (10);

            auto controls = inner;
            const int cw = controls.getWidth();
            auto row = controls.removeFromTop (54);
            for (int i = 0; i < 3; ++i)
                ui.buttons[i]->setBounds (row.removeFromLeft (cw / 3).reduced (3));
            controls.removeFromTop (8);
            row = controls.removeFromTop (34);
            for (int i = 3; i < 8; ++i)
                ui.buttons[i]->setBounds (row.removeFromLeft (cw / 5).reduced (3));
            controls.removeFromTop (8);
            const int n = juce::jmin (controls.getHeight() / 2, 90);
            auto cues = controls.removeFromTop (n);
            for (int i = 0; i < DJDeck::numCues; ++i)
                ui.cuePads[i]->setBounds (cues.getX() + (i % 4) * (cw / 4), cues.getY() + (i / 4) * (n / 2), cw / 4, n / 2);
            for (auto* pad : ui.cuePads)
                pad->setBounds (pad->getBounds().reduced (3));
            controls.removeFromTop (8);
            row = controls.removeFromTop (juce::jmin (controls.getHeight(), 76));
            for (auto* knob : ui.knobs)
                knob->setBounds (row.removeFromLeft (cw / 5));
        }

        const float mx = (float) mixerArea.getX(), my = (float) mixerArea.getY();
        const int mh = juce::jmax (0, mixerArea.getHeight() - 24);
        const int xh = juce::jmin (mh, 44);
        xfadeArea = { mx + 14.0f, my + 12.0f + (float) (mh - xh), 192.0f, (float) xh };
        const int fh = juce::jmax (0, mh - 44 - juce::jmin (mh - 44, 12) - 60);
        faderArea[0] = { mx + 34.0f, my + 72.0f, 56.0f, (float) fh };
        faderArea[1] = { mx + 130.0f, my + 72.0f, 56.0f, (float) fh };
    }

    //==============================================================================
    void DJView::setPosition (int deck, double seconds)
    {
        engine.dj.decks[(size_t) deck].position.store (juce::jlimit (0.0, length (deck), seconds));
    }

    void DJView::mouseDown (const juce::MouseEvent& e)
    {
        if (isShowing())
            grabKeyboardFocus();
        dragType = 0;
        dragFrom = 0.0f;
        const auto p = e.position;
        const bool doubleClick = e.getNumberOfClicks() >= 2;

        for (int d = 0; d < 2; ++d)
        {
            auto& deck = engine.dj.decks[(size_t) d];
            const auto& ui = decks[(size_t) d];
            const auto& f = faderArea[(size_t) d];
            if (juce::Rectangle<float> (f.getX() - 20.0f, f.getY() - 10.0f, f.getWidth() + 40.0f, f.getHeight() + 20.0f)
                    .contains (p))
            {
                dragType = 1 + d;
                dragFrom = deck.volume.load();
                return;
            }
            if (ui.pitchArea.toFloat().contains (p))
            {
                dragType = 3 + d;
                dragFrom = deck.pitch.load();
                if (doubleClick)
                {
                    deck.pitch.store (0.0f);
                    dragFrom = 0.0f;
                    repaint();
                }
                return;
            }
            if (deck.sample != nullptr && ui.overview.toFloat().contains (p))
            {
                dragType = 5 + d;
                const auto o = ui.overview.toFloat();
                setPosition (d, (p.x - o.getX()) / o.getWidth() * length (d));
                repaint();
                return;
            }
            if (ui.wave.toFloat().contains (p))
            {
                dragType = 7 + d;
                dragFrom = (float) deck.position.load();
                return;
            }
        }

        const auto& c = xfadeArea;
        if (c.getWidth() > 0.0f && p.x >= c.getX() && p.x <= c.getRight() && p.y >= c.getY() - 10.0f
            && p.y <= c.getBottom() + 10.0f)
        {
            dragType = 9;
            engine.dj.crossfader.store (doubleClick ? 0.5f : juce::jlimit (0.0f, 1.0f, (p.x - c.getX()) / c.getWidth()));
            repaint();
        }
    }

    void DJView::mouseDrag (const juce::MouseEvent& e)
    {
        const float dx = (float) e.getDistanceFromDragStartX();
        const float dy = (float) e.getDistanceFromDragStartY();
        const auto& a = decks[0];
        switch (dragType)
        {
            case 1:
            case 2:
                if (faderArea[0].getHeight() > 0.0f)
                    engine.dj.decks[(size_t) (dragType - 1)].volume.store (
                        juce::jlimit (0.0f, 1.0f, dragFrom - dy / faderArea[0].getHeight()));
                break;
            case 3:
            case 4:
                if (a.pitchArea.getHeight() > 0)
                    engine.dj.decks[(size_t) (dragType - 3)].pitch.store (
                        juce::jlimit (-1.0f, 1.0f, dragFrom + dy / ((float) a.pitchArea.getHeight() / 2.0f)));
                break;
            case 5:
            case 6:
            {
                const int d = dragType - 5;
                const auto o = decks[(size_t) d].overview.toFloat();
                if (engine.dj.decks[(size_t) d].sample != nullptr && o.getWidth() > 0.0f)
                    setPosition (d, (e.position.x - o.getX()) / o.getWidth() * length (d));
                break;
            }
            case 7:
            case 8:
                if (a.wave.getWidth() > 0)
                    engine.dj.decks[(size_t) (dragType - 7)].position.store (
                        juce::jmax (0.0, (double) dragFrom - 8.0 * dx / a.wave.getWidth()));
                break;
            case 9:
                if (xfadeArea.getWidth() > 0.0f)
                    engine.dj.crossfader.store (
                        juce::jlimit (0.0f, 1.0f, (e.position.x - xfadeArea.getX()) / xfadeArea.getWidth()));
                break;
            default:
                break;
        }
        repaint();
    }

    void DJView::mouseUp (const juce::MouseEvent&)
    {
        dragType = 0;
    }

    //==============================================================================
    bool DJView::isInterestedInDragSource (const SourceDetails& details)
    {
        return details.description.toString() == "zdfile";
    }

    void DJView::itemDropped (const SourceDetails& details)
    {
        if (browserFile)
            load (details.localPosition.x < getWidth() / 2 ? 0 : 1, browserFile());
    }

    bool DJView::isInterestedInFileDrag (const juce::StringArray& files)
    {
        return ! files.isEmpty()
               && audioExtensions.contains (juce::File (files[0]).getFileExtension().trimCharactersAtStart ("."), true);
    }

    void DJView::filesDropped (const juce::StringArray& files, int x, int)
    {
        if (isInterestedInFileDrag (files))
            load (x < getWidth() / 2 ? 0 : 1, juce::File (files[0]));
    }

    //==============================================================================
    void DJView::updateControls (int deck)
    {
        auto& ui = decks[(size_t) deck];
        const auto& d = engine.dj.decks[(size_t) deck];
        const double beat = beatLength (deck);

        auto light = [] (PadButton& b, bool on) {
            if (b.lit != on)
            {
                b.lit = on;
                b.repaint();
            }
        };
        light (*ui.buttons[playButton], d.playing.load());
        const auto& a = engine.dj.decks[0];
        const auto& b = engine.dj.decks[1];
        light (*ui.buttons[syncButton],
               a.bpm > 0.0 && b.bpm > 0.0 && std::abs (effectiveTempo (0) - effectiveTempo (1)) < 0.05);
        const auto& rangeText = d.pitchRange.load() < 0.1f ? rangeNarrow : rangeWide;
        if (ui.buttons[rangeButton]->text != rangeText)
        {
            ui.buttons[rangeButton]->text = rangeText;
            ui.buttons[rangeButton]->repaint();
        }
        const double ls = d.loopStart.load(), le = d.loopEnd.load();
        light (*ui.buttons[loop4Button], ls >= 0.0 && std::abs (le - ls - 4.0 * beat) < 0.01);
        light (*ui.buttons[loop8Button], ls >= 0.0 && std::abs (le - ls - 8.0 * beat) < 0.01);

        const auto cueColour = look().pal.slot (13);
        for (int i = 0; i < DJDeck::numCues; ++i)
        {
            auto& pad = *ui.cuePads[i];
            const bool set = d.cues[(size_t) i] >= 0.0;
            const auto text = set && i < d.cueNames.size() && d.cueNames[i].isNotEmpty()
                                  ? d.cueNames[i].substring (0, 7)
                                  : juce::String (i + 1);
            if (pad.lit != set || pad.colour != cueColour || pad.text != text)
            {
                pad.lit = set;
                pad.colour = cueColour;
                pad.text = text;
                pad.repaint();
            }
        }
        const auto k = deckColour (deck);
        for (auto* knob : ui.knobs)
            if (knob->colour != k)
            {
                knob->colour = k;
                knob->repaint();
            }
    }

    void DJView::paint (juce::Graphics& g)
    {
        const auto& l = look();
        g.setColour (l.pal.panel2.withAlpha (0.94f));
        g.fillRect (getLocalBounds());

        paintDeck (g, 0);
        paintDeck (g, 1);

        const auto m = mixerArea.toFloat();
        fillRack (g, m);
        g.setColour (l.theme == 2 ? juce::Colours::white.withAlpha (0.16f) : l.pal.line.withAlpha (0.45f));
        g.drawRoundedRectangle (m, 12.0f, 1.0f);
        g.setColour (l.pal.text);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        zfit::drawText (g, TR ("MIXER"), juce::Rectangle<float> (m.getX(), m.getY(), 220.0f, 44.0f),
                        juce::Justification::centred, false);

        for (int d = 0; d < 2; ++d)
        {
            const auto& f = faderArea[(size_t) d];
            const auto& deck = engine.dj.decks[(size_t) d];
            const float meterX = d == 0 ? f.getX() - 14.0f : f.getRight() + 6.0f;
            drawSegments (g, { meterX, f.getY(), 8.0f, f.getHeight() }, juce::jmin (1.0f, 1.3f * deck.meter.load()), 20,
                          true);
            g.setColour (juce::Colours::black);
            g.fillRoundedRectangle (f.getCentreX() - 2.0f, f.getY(), 4.0f, f.getHeight(), 2.0f);
            const float capY = f.getY() + f.getHeight() * (1.0f - deck.volume.load()) - 9.0f;
            fillCap (g, { f.getCentreX() - 18.0f, capY, 36.0f, 18.0f });
            g.setColour (deckColour (d));
            g.fillRect (f.getCentreX() - 14.0f, capY + 8.0f, 28.0f, 2.0f);
            g.setColour (l.pal.dim);
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            zfit::drawText (g, d == 0 ? "A" : "B",
                            juce::Rectangle<float> (f.getX(), f.getY() - 26.0f, f.getWidth(), 20.0f),
                            juce::Justification::centred, false);
        }

        const auto& c = xfadeArea;
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (c.getX(), c.getY() + (c.getHeight() - 6.0f) / 2.0f, c.getWidth(), 6.0f, 3.0f);
        const float capX = c.getX() + engine.dj.crossfader.load() * c.getWidth();
        fillCap (g, { capX - 12.0f, c.getY() + c.getHeight() / 2.0f - 16.0f, 24.0f, 32.0f });
        g.setColour (l.pal.dim);
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        zfit::drawText (g, TR ("CROSSFADER"),
                        juce::Rectangle<float> (c.getX(), c.getY() - 14.0f, c.getWidth(), 12.0f),
                        juce::Justification::centred, false);
    }

    void DJView::paintDeck (juce::Graphics& g, int deck)
    {
        const auto& l = look();
        const auto k = deckColour (deck);
        auto& ui = decks[(size_t) deck];
        const auto& d = engine.dj.decks[(size_t) deck];
        const auto sample = d.sample;
        const double len = length (deck);
        const double pos = d.position.load();
        const double beat = beatLength (deck);
        const auto cueColour = l.pal.slot (13);

        const auto area = deckArea[(size_t) deck].toFloat();
        g.setColour (cardFill());
        g.fillRoundedRectangle (area, 12.0f);
        g.setColour (k.withAlpha (0.5f));
        g.drawRoundedRectangle (area, 12.0f, 1.2f);

        // Header: letter, name and LCD.
        const auto h = ui.header;
        g.setColour (k);
        g.setFont (juce::Font (22.0f, juce::Font::bold));
        zfit::drawText (g, deck == 0 ? "A" : "B",
                        juce::Rectangle<int> (h.getX(), h.getY(), 30, h.getHeight()),
                        juce::Justification::centredLeft, false);
        g.setColour (l.pal.text);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        zfit::drawText (
            g, sample != nullptr ? d.name : juce::String ("sleep een track hierheen of LAAD"),
            juce::Rectangle<int> (h.getX() + 34, h.getY(), juce::jmax (0, h.getWidth() - 234), h.getHeight()),
            juce::Justification::centredLeft, true);

        auto& lcd = lcdArea[(size_t) deck];
        lcd = { (float) h.getRight() - 190.0f, (float) h.getY() + 4.0f, 190.0f, juce::jmax (0.0f, (float) h.getHeight() - 8.0f) };
        drawLcd (g, lcd);
        const double remaining = sample != nullptr ? juce::jmax (0.0, len - pos) : 0.0;
        lcdText (g, juce::String (effectiveTempo (deck), 2) + "   -" + timeText (remaining), lcd.reduced (8.0f, 4.0f), 15.0f,
                 juce::Justification::centred);

        // Overview.
        const auto o = ui.overview.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (o, 5.0f);
        if (sample != nullptr && ! d.peaks.empty() && len > 0.0)
        {
            const int n = (int) d.peaks.size();
            const float bw = o.getWidth() / (float) n;
            const int played = (int) ((double) n * pos / len);
            for (int i = 0; i < n; ++i)
            {
                const float half = juce::jmin (d.peaks[(size_t) i], 1.0f) * o.getHeight() * 0.48f;
                g.setColour (i < played ? k.withAlpha (0.45f) : k);
                g.fillRect (o.getX() + (float) i * bw, o.getCentreY() - half, juce::jmax (bw, 1.0f), 2.0f * half);
            }
            g.setColour (cueColour);
            for (const double cue : d.cues)
                if (cue >= 0.0)
                    g.fillRect (o.getX() + (float) (cue / len) * o.getWidth(), o.getY(), 2.0f, 8.0f);
            const double ls = d.loopStart.load(), le = d.loopEnd.load();
            if (ls >= 0.0)
            {
                const float x0 = o.getX() + (float) (ls / len) * o.getWidth();
                const float x1 = o.getX() + (float) (le / len) * o.getWidth();
                g.setColour (juce::Colour (0x5532ff8c));
                g.fillRect (x0, o.getY(), juce::jmax (0.0f, x1 - x0), o.getHeight());
            }
            g.setColour (juce::Colours::white);
            g.fillRect (o.getX() + (float) (pos / len) * o.getWidth() - 1.0f, o.getY(), 2.0f, o.getHeight());
        }

        // Eight seconds of waveform around the play position.
        const auto w = ui.wave.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle (w, 6.0f);
        if (sample != nullptr)
        {
            const auto& buffer = sample->buffer;
            const int total = buffer.getNumSamples();
            const double rate = sample->rate;
            const int n = (int) w.getWidth();
            const bool clear = buffer.hasBeenCleared();
            const float* data = buffer.getNumChannels() > 0 ? buffer.getReadPointer (0) : nullptr;
            g.setColour (k.interpolatedWith (juce::Colours::white, 0.15f));
            for (int i = 0; i < n && data != nullptr; ++i)
            {
                const double t0 = pos - 4.0 + 8.0 * i / n;
                const auto from = (juce::int64) std::floor (t0 * rate);
                const auto to = (juce::int64) std::floor ((t0 + 8.0 / n) * rate);
                if (to <= 0 || from >= total)
                    continue;
                float peak = 0.0f;
                if (! clear)
                {
                    const int a = (int) juce::jlimit ((juce::int64) 0, (juce::int64) total - 1, from);
                    const int b = (int) juce::jlimit ((juce::int64) a + 1, (juce::int64) total, to);
                    for (int s = a; s < b; ++s)
                        peak = juce::jmax (peak, std::abs (data[s]));
                }
                const float half = juce::jmin (peak, 1.0f) * w.getHeight() * 0.46f;
                g.fillRect (w.getX() + (float) i, w.getCentreY() - half, 1.0f, 2.0f * half);
            }

            if (d.bpm > 0.0)
            {
                const double first = std::ceil ((pos - 4.0 - d.firstBeat) / beat);
                for (double j = first;; j += 1.0)
                {
                    const double t = d.firstBeat + j * beat;
                    if (t >= pos + 4.0)
                        break;
                    const float x = w.getX() + (float) ((t - (pos - 4.0)) / 8.0) * w.getWidth();
                    const bool barLine = (juce::roundToInt (j) % 4) == 0;
                    g.setColour (juce::Colours::white.withAlpha (barLine ? 0.55f : 0.18f));
                    g.fillRect (barLine ? x - 1.0f : x - 0.5f, w.getY(), barLine ? 2.0f : 1.0f, w.getHeight());
                }
            }

            g.setFont (juce::Font (10.0f, juce::Font::bold));
            for (int i = 0; i < DJDeck::numCues; ++i)
            {
                const double cue = d.cues[(size_t) i];
                if (cue < 0.0 || cue < pos - 4.0 || cue > pos + 4.0)
                    continue;
                const float x = w.getX() + (float) ((cue - (pos - 4.0)) / 8.0) * w.getWidth();
                g.setColour (cueColour);
                g.fillRect (x - 1.0f, w.getY(), 2.0f, w.getHeight());
                const auto name = i < d.cueNames.size() && d.cueNames[i].isNotEmpty() ? d.cueNames[i] : juce::String (i + 1);
                zfit::drawText (g, name, juce::Rectangle<float> (x + 4.0f, w.getY() + 2.0f, 80.0f, 12.0f),
                                juce::Justification::centredLeft, false);
            }
        }
        g.setColour (juce::Colours::white);
        g.fillRect (w.getCentreX() - 1.0f, w.getY(), 2.0f, w.getHeight());

        // Pitch fader: downwards is faster.
        const auto p = ui.pitchArea.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (p, 6.0f);
        g.setColour (l.pal.dim);
        g.fillRect (p.getX() + 6.0f, p.getCentreY(), juce::jmax (0.0f, p.getWidth() - 12.0f), 1.0f);
        const float c = p.getY() + p.getHeight() / 2.0f + (p.getHeight() / 2.0f - 12.0f) * d.pitch.load();
        fillCap (g, { p.getX() + 6.0f, c - 10.0f, juce::jmax (0.0f, p.getWidth() - 12.0f), 20.0f });
        g.setColour (l.pal.text);
        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain));
        const double shift = ((double) d.pitch.load() * d.pitchRange.load() + d.nudge.load()) * 100.0;
        zfit::drawText (g, juce::String (shift, 1) + "%",
                        juce::Rectangle<float> (p.getX(), p.getBottom() + 2.0f, p.getWidth(),
                                                (float) pitchTextHeight - 2.0f),
                        juce::Justification::centred, false);

        updateControls (deck);
    }
}
