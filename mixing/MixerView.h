#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <utility>
#include <functional>
#include <vector>

namespace zdaw
{
    // Where the parts of one console strip lie. Every rectangle is in the view's pixels; a part
    // that did not fit is empty.
    struct MixerStripRects
    {
        juce::Rectangle<float> strip, inner, name, row1, row2, row3, fader, db, buttons;

        juce::Rectangle<float> row2Left() const { return row2.withWidth (row2.getWidth() / 2.0f); }
        juce::Rectangle<float> row2Right() const { return row2.withTrimmedLeft (row2.getWidth() / 2.0f); }

        // The fader's thumb travel: the fader area less the thumb height.
        float travel() const { return fader.getHeight() - 16.0f; }
    };

    // The console's layout for a view of width x height with numTracks track strips (plus the
    // two effect returns and the master). Pure functions: the view paints and hit-tests with them.
    namespace mixerlayout
    {
        // The strip width: min(maximum, ((width - 16) - 5 (n + 2)) / (n + 3)), never below 0;
        // the maximum is 110 on the MIXER page (wide) and 86 in the compact mixer.
        float stripWidth (float width, int numTracks, bool wide);

        MixerStripRects strip (float width, float height, int numTracks, bool wide, int index);

        // The control id under a point inside strip rects r (0 .. 7, see MixerView).
        int controlAt (const MixerStripRects& r, juce::Point<float> p);
    }

    // The mixing console: a strip per track of the engine, then the reverb return "FX A REVERB",
    // the delay return "FX B DELAY" and "MASTER". One painted component without children: every
    // knob, fader and pad is drawn and hit-tested here, and every value lives in the engine,
    // which the view reads while painting and writes on mouse events.
    //
    // Control ids of a strip: 0 name field (and what lies above the fader area outside the rows),
    // 1 top row (pan / size / delay time / limiter text), 2 fader area with its dB read-out,
    // 3 and 4 bottom row (mute, solo), 5 and 6 the second row's knobs, 7 the third row's pad
    // (sidechain on a track, the sidechain key on MASTER).
    class MixerView : public juce::Component
    {
    public:
        explicit MixerView (DawEngine& engine);
        ~MixerView() override;

        enum StripKind
        {
            trackStrip,
            fxAStrip,
            fxBStrip,
            masterStrip
        };

        bool wide = false;

        int dragStrip = -1;
        int dragControl = 0;
        float dragStartValue = 0.0f;

        std::function<void (int)> onSelect;
        std::function<void (int)> onOpenInstrument;
        std::function<void (int)> onRemove;
        std::function<void (int)> onRename;
        std::function<void (int)> onOpenStrip;
        std::function<void (int)> onAddEffect;
        std::function<void()> onOpenMaster;

        int numStrips() const { return (int) engine.tracks.size() + 3; }
        StripKind kindOf (int strip) const;
        MixerStripRects rectsOf (int strip) const;

        // The strip under a point (or -1), with the control id under it.
        int stripAt (juce::Point<float> p, int& control) const;

        // Normalised values: knobs and pads 0 .. 1, the track pan -1 .. 1, faders 0 .. 1.2;
        // 0 for controls without a value. setValue clamps to the control's range.
        float valueOf (int strip, int control) const;
        void setValue (int strip, int control, float value);

        // The delay note names by dlyNote (clamped to 0 .. 4).
        static juce::String delayNoteName (int note);
        // The fader read-out: "-inf" at or below 0.1 % of the travel, else dB with one decimal.
        static juce::String dbText (float faderValue);
        // The next sidechain key after the current one: -1, then every track that is not audio.
        int nextKey() const;
        // The MASTER key pad: "KEY: " and the name of the track that keys the ducking, or "-".
        juce::String keyPadText() const;

        // The strip menu. What a menu acts on is fixed when it opens: the kind of strip and, for a
        // track strip, the track itself, found again by its uid when an item is chosen (the track
        // list may change while the menu is open; a track that is gone is left alone).
        struct MenuTarget
        {
            StripKind kind = trackStrip;
            uint64_t trackUid = 0;
        };
        MenuTarget menuTarget (int strip) const;
        juce::PopupMenu buildStripMenu (const MenuTarget& target) const;
        void stripMenuResult (const MenuTarget& target, int id);
        void stripMenu (int strip);

        // What the next frame must paint again: the strips whose values changed, each meter
        // whose lit segments changed, the load read-out; the whole view when its look, language,
        // size or strip count changed. It remembers what it reported, so asking again with
        // nothing changed gives an empty list.
        juce::RectangleList<int> changedAreas();
        // The interface timer's refresh: repaints the changed areas only.
        void refresh();

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

    private:
        DawEngine& engine;

        Track* trackOf (int strip) const;
        int indexOfUid (uint64_t uid) const;
        juce::Colour accentOf (int strip) const;
        // Painting in two layers: what changes only with an edit (panels, names, knobs, pads,
        // fader, dB text) is kept as a picture of the clip area and painted again only when one
        // of the values it shows changes; the meters and the load are painted on it every frame.
        void paintStrip (juce::Graphics& g, int strip);
        void paintLive (juce::Graphics& g, int strip);
        void drawMeter (juce::Graphics& g, juce::Rectangle<float> r, float level, float scale);
        uint64_t staticSignature (juce::Rectangle<int> area, float scale) const;
        uint64_t layoutSignature() const;
        // The part of the view its parents leave visible (all of it without a parent).
        juce::Rectangle<int> shownArea() const;
        // What of a strip's left (side 0) or right meter changes when its lit segments go from
        // litBefore (-1: never drawn) to litNow; empty when nothing does.
        juce::Rectangle<int> meterChange (const MixerStripRects& r, int side, int litBefore, int litNow) const;
        // The strip's meter levels, left and right, held to 0 .. 1 (0 when not finite), and as
        // lit segments.
        std::pair<float, float> levelsOf (int strip) const;
        std::pair<int, int> litOf (int strip) const;
        uint64_t stripSignature (int strip) const;

        struct MeterCache
        {
            juce::Image off, on;
            float height = -1.0f, scale = 0.0f;
            uint64_t lookKey = 0;
        };
        // The picture holds the strips stripsShown as their values were at stripKeys: a strip
        // whose values change is painted again alone.
        juce::Image staticLayer;
        uint64_t staticKey = 0;
        std::vector<int> stripsShown;
        std::vector<uint64_t> stripKeys;
        MeterCache meterCache;

        // What changedAreas last reported, to find what changed since.
        uint64_t reportedLayout = 0;
        std::vector<uint64_t> reportedStrips;
        std::vector<std::pair<int, int>> reportedLit;
        int reportedLoad = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerView)
    };
}
