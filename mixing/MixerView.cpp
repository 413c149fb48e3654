/*
 * Shows the mixer console and turns mouse gestures and menu choices into values in the engine's
 * atomics, so the view holds no mix settings of its own. Strips are numbered tracks first, then
 * the two effect returns, then the master, and painting and hit testing both take their rectangles
 * from the same layout functions, so what is seen and what is hit agree. A press finds strip and
 * control and stores the start value; the drag computes from that value and writes through
 * setValue. Painting has two layers: a cached picture of panels, knobs and faders, renewed strip
 * by strip when signatures change, and meters and CPU load drawn over it. refresh compares the
 * current state with what was last reported and asks for a repaint of only the areas that differ.
 */
#include "mixing/MixerView.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/PictureKey.h"

#include <cmath>

namespace zdaw
{
    namespace mixerlayout
    {
        // Shares the width among the tracks plus three fixed strips, after 8 px at each side and a
        // 5 px gap between neighbours. With 1000 px and 8 tracks that is (984 - 50) / 11 = 84.9
        // px, just under the compact maximum of 86. With too many tracks for the width the result
        // stops at 0, and the paint functions skip strips of width 0.
        float stripWidth (float width, int numTracks, bool wide)
        {
            const float maximum = wide ? 110.0f : 86.0f;
            const float n = (float) numTracks;
            return juce::jmax (0.0f, juce::jmin (maximum, ((width - 16.0f) - 5.0f * (n + 2.0f)) / (n + 3.0f)));
        }

        // Cuts one strip into its parts from the outside in: the rows from the top, the buttons
        // and read-out from the bottom, and the fader takes what is left. The fixed parts use 156
        // px and the margins 26, so a 400 px high page leaves 218 px of fader. On a low page the
        // fader is therefore the first to shrink to nothing. Every strip has the same height and
        // the same vertical positions, which the shared meter cache relies on.
        MixerStripRects strip (float width, float height, int numTracks, bool wide, int index)
        {
            MixerStripRects r;
            const float w = stripWidth (width, numTracks, wide);
            r.strip = { 8.0f + (float) index * (w + 5.0f), 6.0f, w, juce::jmax (0.0f, height - 12.0f) };

            auto in = r.strip.reduced (6.0f, 7.0f);
            if (in.getWidth() < 0.0f || in.getHeight() < 0.0f)
                in = r.strip.withSizeKeepingCentre (juce::jmax (0.0f, r.strip.getWidth() - 12.0f),
                                                    juce::jmax (0.0f, r.strip.getHeight() - 14.0f));
            r.inner = in;
            r.name = in.removeFromTop (18.0f);
            in.removeFromTop (5.0f);
            r.row1 = in.removeFromTop (34.0f);
            in.removeFromTop (3.0f);
            r.row2 = in.removeFromTop (34.0f);
            in.removeFromTop (2.0f);
            r.row3 = in.removeFromTop (16.0f);
            in.removeFromTop (6.0f);
            // The bottom parts are taken before the fader is assigned, because the fader is simply
            // the remainder. removeFromBottom never takes more than is left, so the rectangles get
            // empty on a low page instead of overlapping.
            r.buttons = in.removeFromBottom (24.0f);
            r.db = in.removeFromBottom (14.0f);
            r.fader = in;
            return r;
        }

        // Gives the control numbers that valueOf, setValue and the mouse handlers share: 1 is the
        // first row, 5 and 6 the halves of the second, 7 the third, 3 and 4 the halves of the
        // buttons, 2 the fader and 0 nothing. What a number means depends on the kind of strip.
        int controlAt (const MixerStripRects& r, juce::Point<float> p)
        {
            if (r.row1.contains (p))
                return 1;
            if (r.row2.contains (p))
                return p.x < r.row2.getCentreX() ? 5 : 6;
            if (r.row3.contains (p))
                return 7;
            if (r.buttons.contains (p))
                return p.x < r.buttons.getCentreX() ? 3 : 4;
            // This test comes after the buttons because it accepts everything lower than the third
            // row: the fader, the read-out and the padding beside them. A press next to the narrow
            // fader still grabs it. The name field and the gaps between the rows fall through to
            // 0.
            if (p.y >= r.row3.getBottom())
                return 2;
            return 0;
        }
    }

    namespace
    {
        // Toggles an atomic flag by exchanging in its inverse.
        void toggle (std::atomic<bool>& flag) { flag.exchange (! flag.load()); }

        // Dark text for lit pads, whose fill is a bright colour; unlit pads use the palette's text
        // colour.
        const juce::Colour padText { 0xff0b0c0f };
    }

    MixerView::MixerView (DawEngine& e) : engine (e) {}
    MixerView::~MixerView() = default;

    // Depends on the track count at the time of the call, so the same index can change kind when a
    // track is added or removed. With 4 tracks, strips 0 to 3 are tracks, 4 and 5 the returns and
    // 6 the master. There is no range check: a negative index counts as a track and anything past
    // the end as the master, so callers check the index first.
    MixerView::StripKind MixerView::kindOf (int strip) const
    {
        const int n = (int) engine.tracks.size();
        if (strip < n)
            return trackStrip;
        if (strip == n)
            return fxAStrip;
        if (strip == n + 1)
            return fxBStrip;
        return masterStrip;
    }

    MixerStripRects MixerView::rectsOf (int strip) const
    {
        return mixerlayout::strip ((float) getWidth(), (float) getHeight(), (int) engine.tracks.size(), wide, strip);
    }

    // Returns null for the returns and the master as well as for an index out of range. The
    // pointer belongs to the engine's track list and must not be kept across a call that can
    // change that list.
    Track* MixerView::trackOf (int strip) const
    {
        if (strip < 0 || strip >= (int) engine.tracks.size())
            return nullptr;
        return engine.tracks[(size_t) strip].get();
    }

    // Turns a track's lasting identity back into its present position, or -1 when the track is
    // gone. The menus use it because positions can shift while a menu is open.
    int MixerView::indexOfUid (uint64_t uid) const
    {
        for (size_t i = 0; i < engine.tracks.size(); ++i)
            if (engine.tracks[i]->uid == uid)
                return (int) i;
        return -1;
    }

    // Returns the strip under the point, or -1 in the outer margins and in the gaps between
    // strips. The control is set to 0 first, so it is defined even when no strip is found.
    int MixerView::stripAt (juce::Point<float> p, int& control) const
    {
        control = 0;
        const float h = (float) getHeight();
        if (p.y < 6.0f || p.y > h - 6.0f)
            return -1;
        for (int i = 0; i < numStrips(); ++i)
        {
            const auto r = rectsOf (i);
            if (p.x >= r.strip.getX() && p.x < r.strip.getRight())
            {
                control = mixerlayout::controlAt (r, p);
                return i;
            }
        }
        return -1;
    }

    // Reads a control in the units the drag code works in: pan from -1 to 1, faders from 0 to 1.2,
    // knobs from 0 to 1, switches as 0 or 1. It is the inverse of setValue, and the two must
    // change together, or a value would jump at the start of a drag.
    float MixerView::valueOf (int strip, int control) const
    {
        switch (kindOf (strip))
        {
            case trackStrip:
            {
                const auto* t = trackOf (strip);
                if (t == nullptr)
                    return 0.0f;
                switch (control)
                {
                    case 1: return t->pan.load();
                    case 2: return t->vol.load();
                    case 3: return t->mute.load() ? 1.0f : 0.0f;
                    case 4: return t->solo.load() ? 1.0f : 0.0f;
                    case 5: return t->sendA.load();
                    case 6: return t->sendB.load();
                    case 7: return t->duck.load() ? 1.0f : 0.0f;
                    default: return 0.0f;
                }
            }
            case fxAStrip:
                switch (control)
                {
                    case 1: return engine.revSize.load();
                    case 2: return engine.revReturn.load();
                    case 5: return engine.revDamp.load();
                    case 6: return engine.revWidth.load();
                    default: return 0.0f;
                }
            case fxBStrip:
                switch (control)
                {
                    case 2: return engine.dlyReturn.load();
                    // The engine's feedback reaches at most 0.95, which the knob shows as fully
                    // turned; 0.475 reads as 0.5.
                    case 5: return engine.dlyFb.load() / 0.95f;
                    case 6: return engine.dlyTone.load();
                    default: return 0.0f;
                }
            case masterStrip:
                switch (control)
                {
                    case 2: return engine.masterGain.load();
                    case 5: return engine.scAmount.load();
                    // The release runs from 30 to 600, so 315 puts the knob at (315 - 30) / 570 =
                    // 0.5.
                    case 6: return (engine.scRelease.load() - 30.0f) / 570.0f;
                    default: return 0.0f;
                }
        }
        return 0.0f;
    }

    // Writes a control in the units of valueOf, after holding it to the range of that control.
    // Numbers that mean nothing on the given strip are ignored, so a drag can pass on its control
    // without checking the kind first.
    void MixerView::setValue (int strip, int control, float value)
    {
        // jlimit lets a NaN through, since both its comparisons are false for it. Without this
        // line one bad number would go straight into the engine's values.
        if (! std::isfinite (value))
            return;
        const float unit = juce::jlimit (0.0f, 1.0f, value);
        const float fader = juce::jlimit (0.0f, 1.2f, value);
        switch (kindOf (strip))
        {
            case trackStrip:
            {
                auto* t = trackOf (strip);
                if (t == nullptr)
                    return;
                switch (control)
                {
                    case 1: t->pan.exchange (juce::jlimit (-1.0f, 1.0f, value)); break;
                    case 2: t->vol.exchange (fader); break;
                    // A switch has no in-between state, so any value above a half turns it on.
                    case 3: t->mute.exchange (value > 0.5f); break;
                    case 4: t->solo.exchange (value > 0.5f); break;
                    case 5: t->sendA.exchange (unit); break;
                    case 6: t->sendB.exchange (unit); break;
                    case 7: t->duck.exchange (value > 0.5f); break;
                    default: break;
                }
                return;
            }
            case fxAStrip:
                switch (control)
                {
                    case 1: engine.revSize.exchange (unit); break;
                    case 2: engine.revReturn.exchange (fader); break;
                    case 5: engine.revDamp.exchange (unit); break;
                    case 6: engine.revWidth.exchange (unit); break;
                    default: break;
                }
                return;
            case fxBStrip:
                switch (control)
                {
                    case 2: engine.dlyReturn.exchange (fader); break;
                    // Scales the knob's 0 to 1 back to the engine's range, so a full turn stores
                    // 0.95 and never a feedback of 1.
                    case 5: engine.dlyFb.exchange (unit * 0.95f); break;
                    case 6: engine.dlyTone.exchange (unit); break;
                    default: break;
                }
                return;
            case masterStrip:
                switch (control)
                {
                    case 2: engine.masterGain.exchange (fader); break;
                    case 5: engine.scAmount.exchange (unit); break;
                    case 6: engine.scRelease.exchange (unit * 570.0f + 30.0f); break;
                    default: break;
                }
                return;
        }
    }

    // The index is clamped, so a stored value outside 0 to 4 still gives a valid name. The number
    // of names must match the modulo in mouseDown, which steps through them.
    juce::String MixerView::delayNoteName (int note)
    {
        static const char* const names[] = { "1/8", "3/16", "1/4", "1/8T", "1/16" };
        return names[juce::jlimit (0, 4, note)];
    }

    // Converts a linear fader value to decibels with one decimal: 1.0 gives 0.0, 0.5 gives -6.0
    // and the top of the travel, 1.2, gives 1.6.
    juce::String MixerView::dbText (float faderValue)
    {
        // The comparison is negated on purpose of its effect on NaN: a NaN fails it and reads as
        // -inf, just like values up to 0.0012. It also keeps zero and negative values away from
        // the logarithm.
        if (! (faderValue / 1.2f > 0.001f))
            return "-inf";
        return juce::String (juce::jmax (20.0f * std::log10 (faderValue), -100.0f), 1);
    }

    // Gives the next sidechain source in a cycle that starts at -1, the automatic choice, and
    // passes through the tracks that are not audio tracks. With three tracks of which number 1 is
    // audio, the list is -1, 0, 2, so 0 leads to 2 and 2 back to -1. A stored key that is no
    // longer in the list also leads to -1.
    int MixerView::nextKey() const
    {
        juce::Array<int> keys { -1 };
        for (size_t i = 0; i < engine.tracks.size(); ++i)
            if (engine.tracks[i]->kind != Track::audioKind)
                keys.add ((int) i);
        const int at = keys.indexOf (engine.scKey.load());
        return (at < 0 || at == keys.size() - 1) ? keys[0] : keys[at + 1];
    }

    // Names the track that engine.keyTrack() reports and not the stored scKey, which is -1 when
    // the choice is automatic. The pad thus names the source in use in both cases, or shows a dash
    // when there is none.
    juce::String MixerView::keyPadText() const
    {
        const int key = engine.keyTrack();
        return "KEY: " + (key >= 0 ? engine.tracks[(size_t) key]->name : juce::String ("-"));
    }

    //==============================================================================
    void MixerView::mouseDown (const juce::MouseEvent& e)
    {
        int control = 0;
        const int strip = stripAt (e.position, control);
        // Cleared before any early return, so a press in a gap or one that opens a menu leaves no
        // strip from an earlier press for mouseDrag to act on.
        dragStrip = -1;
        if (strip < 0)
            return;

        const auto kind = kindOf (strip);
        if (kind == trackStrip && onSelect)
            onSelect (strip);
        // The selection may have changed the track list (a page that reacts to it): look again.
        if (strip >= numStrips() || kindOf (strip) != kind)
            return;

        // The menu opens before the drag state is set, and a right click changes no value.
        // Selecting the track has already happened, so the menu belongs to the selected strip.
        if (e.mods.isPopupMenu())
        {
            stripMenu (strip);
            return;
        }

        // The drag keeps the value from the moment of the press. mouseDrag works from it and the
        // total distance, so rounding and clamping do not add up over many small moves.
        dragStrip = strip;
        dragControl = control;
        dragStartValue = valueOf (strip, control);

        // Switches act on the press itself. mouseDrag ignores controls 3, 4 and 7, so moving the
        // mouse afterwards does not flip them again.
        if (kind == trackStrip)
        {
            auto& t = *engine.tracks[(size_t) strip];
            if (control == 3)
                toggle (t.mute);
            else if (control == 4)
                toggle (t.solo);
            else if (control == 7)
                toggle (t.duck);
        }
        else if (kind == masterStrip && control == 7)
        {
            engine.scKey.exchange (nextKey());
        }
        else if (kind == fxBStrip && control == 1)
        {
            // Steps through the five note values and wraps from 4 to 0.
            engine.dlyNote.exchange ((engine.dlyNote.load() + 1) % 5);
        }
        repaint();
    }

    // Recomputes the value from the start of the gesture on each move. Upward movement gives a
    // negative dy, so subtracting it raises the value.
    void MixerView::mouseDrag (const juce::MouseEvent& e)
    {
        // The strip is tested again on each move because the track list can get shorter while the
        // button is held.
        if (dragStrip < 0 || dragStrip >= numStrips())
            return;
        const float dy = (float) e.getDistanceFromDragStartY();
        const auto kind = kindOf (dragStrip);
        float v = 0.0f;
        switch (dragControl)
        {
            case 5:
            case 6:
                // A knob takes 140 px for its whole range: from 0.5, moving up 35 px gives 0.75.
                v = juce::jlimit (0.0f, 1.0f, dragStartValue - dy / 140.0f);
                break;
            case 1:
                // Pan spans two units, at 80 px each: 40 px up from the centre gives 0.5, and 160
                // px covers left to right. The other branch serves the reverb size. On the delay
                // and master strips setValue ignores control 1.
                v = kind == trackStrip ? juce::jlimit (-1.0f, 1.0f, dragStartValue - dy / 80.0f)
                                       : juce::jlimit (0.0f, 1.0f, dragStartValue - dy / 140.0f);
                break;
            case 2:
            {
                // One full travel of the thumb equals the fader's range of 1.2, so the thumb keeps
                // up with the mouse. With a travel of 200 px, 50 px up from 0.8 gives 0.8 + 50 /
                // 200 * 1.2 = 1.1. The minimum of 40 prevents a division by zero and keeps a very
                // short fader from leaping at the slightest move.
                const float travel = rectsOf (dragStrip).travel();
                v = juce::jlimit (0.0f, 1.2f, dragStartValue - dy / juce::jmax (travel, 40.0f) * 1.2f);
                break;
            }
            default:
                return;
        }
        setValue (dragStrip, dragControl, v);
        repaint();
    }

    // Puts the control under the mouse back to a fixed value: faders to 0.8 on tracks and returns
    // and to 1.0 on the master, pan and sends to 0. The knobs of the returns and the master have
    // no reset and stay as they are, as do the switches.
    void MixerView::mouseDoubleClick (const juce::MouseEvent& e)
    {
        int control = 0;
        const int strip = stripAt (e.position, control);
        if (strip < 0)
            return;
        switch (kindOf (strip))
        {
            case trackStrip:
                if (control == 2)
                    setValue (strip, 2, 0.8f);
                else if (control == 1 || control == 5 || control == 6)
                    setValue (strip, control, 0.0f);
                break;
            case fxAStrip:
            case fxBStrip:
                if (control == 2)
                    setValue (strip, 2, 0.8f);
                break;
            case masterStrip:
                if (control == 2)
                    setValue (strip, 2, 1.0f);
                break;
        }
        repaint();
    }

    //==============================================================================
    MixerView::MenuTarget MixerView::menuTarget (int strip) const
    {
        MenuTarget target;
        target.kind = kindOf (strip);
        if (const auto* t = trackOf (strip))
            target.trackUid = t->uid;
        return target;
    }

    // Builds the menu from the state at this moment, with ticks that show the current switches.
    // The item numbers are the contract with stripMenuResult and must stay the same on both sides;
    // 0 is not available, as JUCE returns it for a menu closed without a choice. A track that no
    // longer exists gives an empty menu.
    juce::PopupMenu MixerView::buildStripMenu (const MenuTarget& target) const
    {
        juce::PopupMenu m;
        switch (target.kind)
        {
            case trackStrip:
            {
                const int index = indexOfUid (target.trackUid);
                if (index < 0)
                    return m;
                const auto& t = *engine.tracks[(size_t) index];
                m.addItem (1, "Volume terug naar 0 dB");
                m.addItem (2, "Pan midden");
                m.addItem (3, "Mute", true, t.mute.load());
                m.addItem (4, "Solo", true, t.solo.load());
                m.addItem (5, "Sidechain (duikt weg op de kick)", true, t.duck.load());
                // Audio tracks show this item greyed out, in line with nextKey, which leaves them
                // out of its cycle. The tick follows the stored key, so it stays off while the
                // source is automatic, even if this track is the one in use.
                m.addItem (6, "Als sidechain-bron gebruiken (key)", t.kind != Track::audioKind,
                           engine.scKey.load() == index);
                m.addSeparator();
                juce::PopupMenu sends;
                sends.addItem (10, "Geen reverb");
                sends.addItem (11, "Reverb 25 %");
                sends.addItem (12, "Reverb 50 %");
                sends.addSeparator();
                sends.addItem (13, "Geen delay");
                sends.addItem (14, "Delay 20 %");
                sends.addItem (15, "Delay 40 %");
                m.addSubMenu ("Effecten (sends)", sends);
                m.addItem (16, "Alle andere sporen solo uit / mute uit");
                m.addSeparator();
                // Video tracks get no channel or effect items.
                if (t.kind != Track::videoKind)
                {
                    m.addItem (23, "Kanaal: EQ, compressor en effecten...");
                    m.addItem (24, "VST3-effect toevoegen...");
                    m.addSeparator();
                }
                if (t.instrument != nullptr || t.plugin != nullptr)
                    m.addItem (20, "Instrument openen");
                m.addItem (21, "Naam wijzigen...");
                m.addItem (22, "Spoor verwijderen");
                break;
            }
            case fxAStrip:
            case fxBStrip:
                m.addItem (40, "Alle sends naar dit effect op 0");
                break;
            case masterStrip:
                m.addItem (30, "ZAVO MASTER openen");
                m.addItem (31, "Sidechain-bron: automatisch (de kick)", true, engine.scKey.load() < 0);
                break;
        }
        return m;
    }

    // Carries out a menu choice, which arrives some time after the menu was built. The track is
    // looked up again by its uid, and the choice is dropped when it has gone.
    void MixerView::stripMenuResult (const MenuTarget& target, int id)
    {
        if (id == 0)
            return;
        switch (target.kind)
        {
            case trackStrip:
            {
                const int index = indexOfUid (target.trackUid);
                if (index < 0)
                    return;
                auto& t = *engine.tracks[(size_t) index];
                switch (id)
                {
                    case 1: t.vol.exchange (0.8f); break;
                    case 2: t.pan.exchange (0.0f); break;
                    case 3: toggle (t.mute); break;
                    case 4: toggle (t.solo); break;
                    case 5: toggle (t.duck); break;
                    case 6:
                        // The kind is tested here as well as in the menu, so an audio track cannot
                        // become the key through a direct call.
                        if (t.kind != Track::audioKind)
                            engine.scKey.exchange (index);
                        break;
                    case 10: t.sendA.exchange (0.0f); break;
                    case 11: t.sendA.exchange (0.25f); break;
                    case 12: t.sendA.exchange (0.5f); break;
                    case 13: t.sendB.exchange (0.0f); break;
                    case 14: t.sendB.exchange (0.2f); break;
                    case 15: t.sendB.exchange (0.4f); break;
                    case 16:
                        for (auto& other : engine.tracks)
                        {
                            other->solo.exchange (false);
                            other->mute.exchange (false);
                        }
                        break;
                    case 20: if (onOpenInstrument) onOpenInstrument (index); break;
                    case 21: if (onRename) onRename (index); break;
                    // The callback may remove the track that t refers to, so t must not be used
                    // after it; the code below only repaints.
                    case 22: if (onRemove) onRemove (index); break;
                    case 23: if (onOpenStrip) onOpenStrip (index); break;
                    case 24: if (onAddEffect) onAddEffect (index); break;
                    default: break;
                }
                break;
            }
            case fxAStrip:
            case fxBStrip:
                // Empties the send of every track to the chosen effect and leaves the other send
                // alone. The return level of the effect itself stays as it was.
                if (id == 40)
                    for (auto& t : engine.tracks)
                        (target.kind == fxAStrip ? t->sendA : t->sendB).exchange (0.0f);
                break;
            case masterStrip:
                if (id == 30 && onOpenMaster)
                    onOpenMaster();
                else if (id == 31)
                    engine.scKey.exchange (-1);
                break;
        }
        repaint();
    }

    // The menu is asynchronous: this function returns while it is still open. The callback
    // therefore holds a safe pointer, which turns null when the view is deleted, and a copy of the
    // target in place of the index.
    void MixerView::stripMenu (int strip)
    {
        if (strip < 0 || strip >= numStrips())
            return;
        const auto target = menuTarget (strip);
        juce::Component::SafePointer<MixerView> safe (this);
        buildStripMenu (target).showMenuAsync (juce::PopupMenu::Options(), [safe, target] (int result) {
            if (safe != nullptr)
                safe->stripMenuResult (target, result);
        });
    }

    //==============================================================================
    juce::Colour MixerView::accentOf (int strip) const
    {
        const auto& pal = look().pal;
        switch (kindOf (strip))
        {
            case trackStrip: return trackColour (engine.tracks[(size_t) strip]->colour);
            case fxAStrip: return pal.cyan;
            case fxBStrip: return pal.violet;
            case masterStrip: return pal.lime;
        }
        return pal.lime;
    }

    namespace
    {
        // A key for the look and language alone. drawMeter uses it, because its pictures do not
        // depend on the page's size or the tracks.
        uint64_t lookKey()
        {
            PictureKey k;
            k.lookAndLanguage();
            return k.h;
        }
    }

    namespace
    {
        // The cached meter pictures, the count of lit segments and the split position all use this
        // number; with different counts the boundary between dark and lit would cut through a
        // segment.
        constexpr int meterSegments = 18;

        // Segments light from the bottom while level >= i / (count - 1), as the kit draws them.
        int litSegments (float level) { return zdaw::litSegments (level, meterSegments); }

        // A NaN or infinite level shows as a dark meter, and levels above 1 as a full one.
        float meterLevel (float v) { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f; }

        // Draws, of an unscaled picture whose top left lies at origin, only the part inside area
        // that the clip region touches. Against a region of many small areas (a frame of moving
        // meters) the renderer clips a picture's whole placement against every one of them; a
        // picture cut to the touched bounds first costs it only what it fills.
        void drawTouched (juce::Graphics& g, const juce::Image& image, juce::Point<int> origin, juce::Rectangle<int> area)
        {
            // The saved state puts the clip region back on return, so the next picture is not
            // limited to this one's area.
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (area);
            // Here the part is in the component's coordinates; subtracting the origin turns it
            // into picture coordinates. getClippedImage refers to the same pixels without copying
            // them, which makes the cut cheap enough for each frame.
            const auto part = g.getClipBounds().getIntersection (image.getBounds() + origin);
            if (! part.isEmpty())
                g.drawImageAt (image.getClippedImage (part - origin), part.getX(), part.getY());
        }

        // Where the lit part of a meter in r begins, from the top; below the meter when none is.
        float meterSplit (juce::Rectangle<float> r, int lit)
        {
            // The height of one segment, with 2 px gaps between them. For a meter of 214 px it is
            // (214 - 34) / 18 = 10. With three segments lit the split is 2 * 12 + 10 + 1 = 35 px
            // above the bottom, one pixel above the third segment and so in the middle of a gap.
            const float along = juce::jmax (0.0f, (r.getHeight() - 2.0f * (float) (meterSegments - 1)) / (float) meterSegments);
            return lit == 0 ? r.getBottom() + 1.0f : r.getBottom() - (float) (lit - 1) * (along + 2.0f) - along - 1.0f;
        }

        // The meters of a strip whose centre is at x, left and right, as drawMeter is given them.
        juce::Rectangle<float> meterRect (const MixerStripRects& r, int side)
        {
            // The centre is rounded so that the meters start on a whole pixel at scale 1, where
            // drawMeter can then copy its picture without scaling. The left meter covers 22 to 15
            // px left of the centre and the right one 11 to 4 px, which leaves the fader its place
            // on the other side.
            const float x = std::round (r.strip.getCentreX());
            return { x - (side == 0 ? 22.0f : 11.0f), r.fader.getY(), 7.0f, r.fader.getHeight() };
        }
    }

    // Sums up what affects all strips together: look, language, size, strip width mode and track
    // count. When it changes, both the reported state and the cached picture are renewed as a
    // whole.
    uint64_t MixerView::layoutSignature() const
    {
        PictureKey k;
        k.lookAndLanguage();
        k (getWidth());
        k (getHeight());
        k (wide);
        k (engine.tracks.size());
        return k.h;
    }

    uint64_t MixerView::staticSignature (juce::Rectangle<int> area, float scale) const
    {
        // What every strip's picture shares; each strip's own values are in stripSignature.
        PictureKey k;
        k (layoutSignature());
        k (area);
        k (scale);
        return k.h;
    }

    // Intersects the view with the bounds of each parent up to the top, all converted to this
    // view's coordinates. In a scrolled console this is the part inside the viewport, so the
    // cached picture need not be as large as the whole console.
    juce::Rectangle<int> MixerView::shownArea() const
    {
        auto area = getLocalBounds();
        for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
            area = area.getIntersection (getLocalArea (p, p->getLocalBounds()));
        return area;
    }

    // Returns the smallest area to repaint when a meter goes from one count of lit segments to
    // another, or an empty one when the count is equal. A litBefore of -1 means the meter was
    // never reported.
    juce::Rectangle<int> MixerView::meterChange (const MixerStripRects& r, int side, int litBefore, int litNow) const
    {
        if (litBefore == litNow || r.strip.getWidth() <= 0.0f || r.fader.getHeight() <= 0.0f)
            return {};
        // The meter is its dark picture above the split and its lit one below: only the rows
        // between the two splits change (the whole meter when it was never drawn).
        const auto m = meterRect (r, side);
        // For a 214 px meter going from 3 to 5 lit segments the splits lie 35 and 59 px above the
        // bottom, so only those 24 rows and a small margin are repainted. Taking the smaller and
        // the larger split makes rising and falling levels work alike.
        const float top = litBefore < 0 ? m.getY() - 1.0f : juce::jmin (meterSplit (m, litBefore), meterSplit (m, litNow));
        const float bottom = litBefore < 0 ? m.getBottom() + 1.0f
                                           : juce::jmax (meterSplit (m, litBefore), meterSplit (m, litNow));
        return juce::Rectangle<float> (m.getX() - 2.0f, top - 2.0f, m.getWidth() + 4.0f, bottom - top + 4.0f)
            .getSmallestIntegerContainer();
    }

    // Fetches the levels for the left and right meter, already held to 0 to 1. The returns have
    // one peak each, which both their meters show.
    std::pair<float, float> MixerView::levelsOf (int strip) const
    {
        float levelL = 0.0f, levelR = 0.0f;
        switch (kindOf (strip))
        {
            case trackStrip:
                levelL = engine.tracks[(size_t) strip]->meterL.load();
                levelR = engine.tracks[(size_t) strip]->meterR.load();
                break;
            case fxAStrip: levelL = levelR = engine.sendAPeak.load(); break;
            case fxBStrip: levelL = levelR = engine.sendBPeak.load(); break;
            case masterStrip: levelL = engine.masterPeakL.load(); levelR = engine.masterPeakR.load(); break;
        }
        return { meterLevel (levelL), meterLevel (levelR) };
    }

    // Repainting depends on lit segments and not on raw levels, so a level that moves within one
    // segment causes no work.
    std::pair<int, int> MixerView::litOf (int strip) const
    {
        const auto [left, right] = levelsOf (strip);
        return { litSegments (left), litSegments (right) };
    }

    // Lists what differs from the previous call and then stores the present state as reported.
    // Each change is thus returned once, and the caller must repaint the areas it gets. Calling
    // this without repainting would leave old pixels on the screen.
    juce::RectangleList<int> MixerView::changedAreas()
    {
        juce::RectangleList<int> areas;
        const int n = numStrips();
        const auto layout = layoutSignature();
        const int load = juce::roundToInt (engine.cpuLoad.load() * 100.0f);
        // This must be worked out before the next lines overwrite the stored layout and resize the
        // lists, or a changed track count would go unnoticed.
        const bool whole = layout != reportedLayout || (int) reportedStrips.size() != n;
        reportedLayout = layout;
        reportedStrips.resize ((size_t) n, 0);
        reportedLit.resize ((size_t) n, { -1, -1 });
        if (whole)
            areas.add (getLocalBounds());

        // The loop also runs when the whole view is already listed, because it must store the
        // current keys and counts; otherwise the next call would report each strip again.
        for (int i = 0; i < n; ++i)
        {
            const auto key = stripSignature (i);
            const auto lit = litOf (i);
            const auto r = rectsOf (i);
            // A changed strip is listed in full, which includes its meters, so they need no areas
            // of their own. The extra 2 px take in the outline and the soft edges.
            if (! whole && key != reportedStrips[(size_t) i])
                areas.add (r.strip.expanded (2.0f).getSmallestIntegerContainer());
            else if (! whole)
            {
                const auto before = reportedLit[(size_t) i];
                areas.add (meterChange (r, 0, before.first, lit.first));
                areas.add (meterChange (r, 1, before.second, lit.second));
            }
            // The load is compared as a whole percentage, so a move from 42.1 to 42.3 repaints
            // nothing. The last strip is the master, whose bottom row holds the figure.
            if (! whole && i == n - 1 && load != reportedLoad)
                areas.add (r.buttons.expanded (1.0f).getSmallestIntegerContainer());
            reportedStrips[(size_t) i] = key;
            reportedLit[(size_t) i] = lit;
        }
        reportedLoad = load;
        areas.clipTo (getLocalBounds());
        return areas;
    }

    // Asks for each area separately, so that paint gets a clip region made of small pieces and can
    // skip the strips and meters outside them.
    void MixerView::refresh()
    {
        for (const auto& r : changedAreas())
            repaint (r);
    }

    // Covers the strip's own values that paintStrip shows. A value newly drawn there must be added
    // here too, or the cached picture would keep showing the old one. Meter levels and CPU load
    // are left out because paintLive draws them outside the cache.
    uint64_t MixerView::stripSignature (int strip) const
    {
        PictureKey k;
        k (strip);
        switch (kindOf (strip))
        {
            case trackStrip:
            {
                const auto& t = *engine.tracks[(size_t) strip];
                // Selecting another track changes this for two strips, the one that loses the
                // coloured outline and the one that gains it.
                k (strip == engine.liveTrack.load());
                k.text (t.name);
                k (t.colour);
                for (const auto* a : { &t.vol, &t.pan, &t.sendA, &t.sendB })
                    k (a->load());
                k (t.mute.load());
                k (t.solo.load());
                k (t.duck.load());
                break;
            }
            case fxAStrip:
            case fxBStrip:
            case masterStrip:
                // The three fixed strips share one list of values, so a change to any of them
                // repaints all three. That costs a little more than a list for each, but no value
                // can be forgotten on one of them.
                for (const auto* a : { &engine.masterGain, &engine.revSize, &engine.revDamp, &engine.revReturn,
                                       &engine.revWidth, &engine.dlyFb, &engine.dlyReturn, &engine.dlyTone,
                                       &engine.scAmount, &engine.scRelease })
                    k (a->load());
                k (engine.dlyNote.load());
                k (engine.scKey.load());
                // The text is included beside scKey because it can change while scKey stays the
                // same, for instance when the key track is renamed.
                k.text (keyPadText());
                break;
        }
        return k.h;
    }

    // Brings the cached picture up to date, copies the touched columns of it and draws the meters
    // on top. Nothing but the picture and its keys is stored, so a frame with unchanged values
    // costs only the copying and the meters.
    void MixerView::paint (juce::Graphics& g)
    {
        // Only the strips the clip region touches: the scroll wrap shows a part of a wide console.
        const auto clip = g.getClipBounds();
        if (clip.isEmpty())
            return;
        const float scale = juce::jlimit (1.0f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        // The picture covers what the parents leave visible, so a frame that paints only a
        // meter or a strip uses it as it is.
        auto area = shownArea();
        // A snapshot or an unusual parent can ask for more than the parents leave visible. The
        // picture then grows to cover the request, so no part of the clip is left without pixels.
        if (! area.contains (clip))
            area = area.getUnion (clip);
        const auto key = staticSignature (area, scale);
        std::vector<int> shown;
        std::vector<uint64_t> keys;
        // Strips are chosen by the picture's area and not by the clip. The list then stays the
        // same from frame to frame, whichever meter is being repainted, and the cache is not
        // thrown away.
        for (int i = 0; i < numStrips(); ++i)
            if (rectsOf (i).strip.expanded (2.0f).intersects (area.toFloat()))
            {
                shown.push_back (i);
                keys.push_back (stripSignature (i));
            }
        // Converts from the view's coordinates to pixels of the picture, rounded outwards. At
        // scale 2 with the area starting at x = 100, a span from 110 to 195 becomes 20 to 190.
        const auto toLayer = [&] (juce::Rectangle<float> r) {
            return ((r - area.getPosition().toFloat()) * scale).getSmallestIntegerContainer();
        };

        // The picture is drawn anew when its size, scale, look or set of strips differs. Changed
        // values alone are handled in the other branch.
        if (! staticLayer.isValid() || key != staticKey || shown != stripsShown)
        {
            staticLayer = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                                       juce::roundToInt ((float) area.getHeight() * scale), true);
            juce::Graphics cg (staticLayer);
            cg.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
            for (const int i : shown)
                paintStrip (cg, i);
            staticKey = key;
        }
        else
        {
            // A fader dragged, a knob turned: only the strips whose values changed are painted
            // again, with the strips their panels touch, clipped to the changed strips' area.
            juce::RectangleList<int> changed;
            // The new and the stored keys can be compared by position because this branch is
            // reached only when both lists hold the same strips in the same order.
            for (size_t n = 0; n < shown.size(); ++n)
                if (keys[n] != stripKeys[n])
                    changed.add (toLayer (rectsOf (shown[n]).strip.expanded (2.0f)));
            changed.clipTo (staticLayer.getBounds());
            if (! changed.isEmpty())
            {
                // The panels are see-through, so painting over the old pixels would make them
                // denser each time. The area is cleared to transparent first.
                for (const auto& r : changed)
                    staticLayer.clear (r);
                juce::Graphics cg (staticLayer);
                // The clip is set before the transform because the changed areas are already in
                // picture pixels. It also keeps a neighbour that is drawn again from being blended
                // a second time outside the cleared area.
                cg.reduceClipRegion (changed);
                cg.addTransform (
                    juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
                for (const int i : shown)
                    if (changed.intersectsRectangle (toLayer (rectsOf (i).strip.expanded (2.0f))))
                        paintStrip (cg, i);
            }
        }
        // Stored only now, after the comparisons above have used the previous lists. Both branches
        // end here, so the keys match the picture in each case.
        stripsShown = std::move (shown);
        stripKeys = std::move (keys);
        // The picture is drawn a column per strip, each only where the clip region touches it
        // (see drawTouched); neighbouring columns the region's bounds cover whole are drawn as
        // one, so a whole frame costs one draw. The columns split the area at the middle of the
        // gaps, so no pixel is drawn twice.
        juce::Rectangle<int> run;
        // Draws the columns gathered so far as one piece and starts a new run. It must be called
        // before a column is skipped or drawn separately, and once after the loop for the last
        // run.
        const auto flush = [&] {
            if (! run.isEmpty())
                drawTouched (g, staticLayer, area.getPosition(), run);
            run = {};
        };
        for (size_t n = 0; n < stripsShown.size(); ++n)
        {
            const auto here = rectsOf (stripsShown[n]).strip;
            // Neighbours compute the same boundary and round it the same way, so their columns
            // meet exactly. With strips from 8 to 92.9 and from 97.9 on, both use 95.4, which
            // becomes 95. The first and last columns extend to the edges of the area.
            const float left = n == 0 ? (float) area.getX()
                                      : (rectsOf (stripsShown[n - 1]).strip.getRight() + here.getX()) / 2.0f;
            const float right = n + 1 == stripsShown.size()
                                    ? (float) area.getRight()
                                    : (here.getRight() + rectsOf (stripsShown[n + 1]).strip.getX()) / 2.0f;
            const auto column = juce::Rectangle<int> (juce::roundToInt (left), area.getY(),
                                                      juce::roundToInt (right) - juce::roundToInt (left), area.getHeight());
            // The run ends here, so that it cannot stretch across a column that needs no drawing.
            if (! g.clipRegionIntersects (column))
            {
                flush();
                continue;
            }
            // At other scales the piece of the picture is drawn scaled into its column and runs
            // are not used, so there is nothing to flush.
            if (scale != 1.0f)
            {
                g.drawImage (staticLayer.getClippedImage (toLayer (column.toFloat())), column.toFloat());
                continue;
            }
            if (clip.contains (column))
                run = run.isEmpty() ? column : run.getUnion (column);
            else
            {
                flush();
                drawTouched (g, staticLayer, area.getPosition(), column);
            }
        }
        flush();

        // The meters and the load go on last, since they lie on top of the panels and are not part
        // of the picture.
        for (const int i : stripsShown)
            if (rectsOf (i).strip.expanded (2.0f).intersects (clip.toFloat()))
                paintLive (g, i);

    }

    // Composes a meter from two cached pictures, the dark one above the split and the lit one
    // below it. One cache serves all meters, because they share the same width, and the layout
    // gives each fader the same height.
    void MixerView::drawMeter (juce::Graphics& g, juce::Rectangle<float> r, float level, float scale)
    {
        constexpr int count = meterSegments;
        const float h = r.getHeight();
        auto& c = meterCache;
        const auto lk = lookKey();
        if (! c.off.isValid() || c.height != h || c.scale != scale || c.lookKey != lk)
        {
            // The meter fully dark and fully lit, with a pixel around it for the glow.
            const auto render = [&] (float lvl) {
                // The picture is 9 px wide for a 7 px meter and 2 px higher than the meter, which
                // gives one pixel of room on each side.
                juce::Image image (juce::Image::ARGB, juce::roundToInt (9.0f * scale), juce::roundToInt ((h + 2.0f) * scale), true);
                juce::Graphics mg (image);
                mg.addTransform (juce::AffineTransform::scale (scale));
                drawSegments (mg, { 1.0f, 1.0f, 7.0f, h }, lvl, count, true);
                return image;
            };
            c.off = render (0.0f);
            c.on = render (1.0f);
            c.height = h;
            c.scale = scale;
            c.lookKey = lk;
        }

        const int lit = litSegments (level);
        const float split = meterSplit (r, lit);
        const juce::Rectangle<float> whole (r.getX() - 1.0f, r.getY() - 1.0f, 9.0f, h + 2.0f);
        // On the pixel grid at scale 1 the picture is its own size and only its touched part is
        // drawn (see drawTouched); elsewhere it is drawn scaled into place.
        const bool onGrid = scale == 1.0f && whole == whole.toNearestInt().toFloat();
        // Both ways of drawing limit the result to the given area and restore the clip afterwards,
        // so the dark and the lit part can follow each other.
        const auto part = [&] (const juce::Image& image, juce::Rectangle<int> area) {
            if (onGrid)
                return drawTouched (g, image, whole.toNearestInt().getPosition(), area);
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (area);
            g.drawImage (image, whole);
        };
        // With nothing lit the split lies at the lower edge of the picture, so the dark part
        // covers all of it. A split between two pixel rows makes the parts share a row; the lit
        // part is drawn second and the row lies in a gap between segments.
        part (c.off, whole.withBottom (split).getSmallestIntegerContainer());
        if (lit > 0)
            part (c.on, whole.withTop (split).getSmallestIntegerContainer());
    }

    // Draws what can change with every frame, straight to the screen. It adds to what is there and
    // clears nothing, so the static picture must be drawn before it.
    void MixerView::paintLive (juce::Graphics& g, int strip)
    {
        const auto r = rectsOf (strip);
        if (r.strip.getWidth() <= 0.0f)
            return;
        const auto kind = kindOf (strip);
        if (r.fader.getHeight() > 0.0f)
        {
            const auto [levelL, levelR] = levelsOf (strip);
            const float scale = juce::jlimit (1.0f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
            // Whole pixels, so the cached meter pictures land on the pixel grid. A frame that
            // paints a few changed areas draws only the meters in them: every picture drawn is
            // clipped against the whole region.
            for (const auto& [side, level] : { std::pair { 0, levelL }, std::pair { 1, levelR } })
                if (g.clipRegionIntersects (meterRect (r, side).expanded (1.0f).getSmallestIntegerContainer()))
                    drawMeter (g, meterRect (r, side), level, scale);
        }

        // paintStrip leaves this row of the master empty. If the figure were part of the picture,
        // each change of load would renew the strip's cached pixels.
        if (kind == masterStrip && g.clipRegionIntersects (r.buttons.getSmallestIntegerContainer()))
        {
            g.setColour (look().pal.dim);
            g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::plain));
            zfit::drawText (
                g, TR ("CPU ") + juce::String (juce::roundToInt (engine.cpuLoad.load() * 100.0f)) + "%",
                r.buttons, juce::Justification::centred, false);
        }
    }

    namespace
    {
        // Draws a knob at the top of the cell and its label in the lowest 9 px. In a row of 34 px
        // the knob is 25 px; it never exceeds 26, and a cell that is too low brings it to 0
        // instead of a negative size.
        void knobCell (juce::Graphics& g, juce::Rectangle<float> cell, float value, juce::Colour colour, bool bipolar,
                       const char* label)
        {
            const float side = juce::jmax (0.0f, juce::jmin (cell.getHeight() - 9.0f, 26.0f));
            drawKnob (g, juce::Rectangle<float> (cell.getCentreX() - side / 2.0f, cell.getY(), side, side), value,
                      colour, bipolar);
            g.setColour (look().pal.dim);
            g.setFont (juce::Font (7.5f, juce::Font::bold));
            // Narrow compact strips squeeze a long label rather than run it into its neighbour.
            zfit::drawFittedText (g, TR (label),
                                  cell.withTrimmedTop (juce::jmax (0.0f, cell.getHeight() - 9.0f))
                                      .reduced (1.5f, 0.0f)
                                      .toNearestInt(),
                                  juce::Justification::centred, 1, zfit::minScale);
        }

        // The second row's two knobs. Where a half is too narrow for its label, the knobs shrink
        // and the labels take the row's whole width on two lines: the left one's at the left,
        // the right one's at the right.
        void knobPair (juce::Graphics& g, juce::Rectangle<float> row, float left, float right,
                       juce::Colour colour, const char* leftLabel, const char* rightLabel)
        {
            const juce::Font font (7.5f, juce::Font::bold);
            const float half = row.getWidth() / 2.0f;
            const auto inHalf = [&] (const char* label) {
                // The 3 px taken off match the 1.5 px margin knobCell keeps on both sides of its
                // label, so the test measures the space the label really gets.
                return zfit::fits (font, TR (label), { 0.0f, 0.0f, juce::jmax (0.0f, half - 3.0f), 9.0f }, 1);
            };
            // Both labels must fit; if one does not, both knobs use the compact form, so the pair
            // stays equal in size.
            if (inHalf (leftLabel) && inHalf (rightLabel))
            {
                knobCell (g, row.withWidth (half), left, colour, false, leftLabel);
                knobCell (g, row.withTrimmedLeft (half), right, colour, false, rightLabel);
                return;
            }
            // Two lines of 8.5 px need 17 px, which in a row of 34 px leaves 17 px for the knobs.
            const float side = juce::jmax (0.0f, juce::jmin (row.getHeight() - 17.0f, 26.0f));
            for (const auto& [cell, value] :
                 { std::pair { row.withWidth (half), left }, std::pair { row.withTrimmedLeft (half), right } })
                drawKnob (g,
                          juce::Rectangle<float> (cell.getCentreX() - side / 2.0f, cell.getY(), side, side),
                          value, colour, false);
            g.setColour (look().pal.dim);
            g.setFont (font);
            auto lines = row.withTrimmedTop (juce::jmax (0.0f, row.getHeight() - 17.0f)).reduced (1.0f, 0.0f);
            zfit::drawFittedText (g, TR (leftLabel), lines.removeFromTop (8.5f).toNearestInt(),
                                  juce::Justification::centredLeft, 1, zfit::minScale);
            zfit::drawFittedText (g, TR (rightLabel), lines.toNearestInt(), juce::Justification::centredRight,
                                  1, zfit::minScale);
        }

        // Draws a switch with its state shown by the fill. An empty rectangle, as on a very low
        // page, draws nothing.
        void padCell (juce::Graphics& g, juce::Rectangle<float> r, bool lit, juce::Colour colour,
                      const juce::String& text)
        {
            if (r.isEmpty())
                return;
            drawPad (g, r, lit, colour, false, 4.0f);
            g.setColour (lit ? padText : look().pal.text);
            g.setFont (juce::Font (8.5f, juce::Font::bold));
            zfit::drawFitting (g, text, r, juce::Justification::centred, 1);
        }
    }

    // Draws the part of a strip that goes into the cached picture. The engine values read here
    // must be covered by stripSignature, and the layout by layoutSignature. Anything that moves by
    // itself belongs in paintLive.
    void MixerView::paintStrip (juce::Graphics& g, int strip)
    {
        const auto& l = look();
        const auto& pal = l.pal;
        const auto r = rectsOf (strip);
        if (r.strip.getWidth() <= 0.0f)
            return;
        const auto kind = kindOf (strip);
        const auto accent = accentOf (strip);
        // Null on the returns and the master. In the track cases below it can be used without a
        // test, because kindOf and trackOf check against the same track count.
        const Track* t = trackOf (strip);

        // 1. Panel and outline.
        auto face = pal.panel;
        // The two returns get 6 % of their accent mixed into the panel, which sets them apart from
        // the tracks and the master.
        if (kind != trackStrip && kind != masterStrip)
            face = face.interpolatedWith (accent, 0.06f);
        g.setColour (face.withAlpha (l.panelAlpha));
        g.fillRoundedRectangle (r.strip, 9.0f);
        const bool selected = kind == trackStrip && strip == engine.liveTrack.load();
        g.setColour (selected ? accent : lineColour());
        g.drawRoundedRectangle (r.strip.reduced (selected ? 0.8f : 0.5f), 9.0f, selected ? 1.6f : 1.0f);

        // 2. Name field.
        const juce::String name = t != nullptr ? t->name
                                  : kind == fxAStrip ? juce::String ("FX A REVERB")
                                  : kind == fxBStrip ? juce::String ("FX B DELAY")
                                                     : juce::String ("MASTER");
        if (! r.name.isEmpty())
        {
            drawLcd (g, r.name);
            g.setColour (accent);
            g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::bold));
            zfit::drawFitting (g, name, r.name.reduced (3.0f, 0.0f), juce::Justification::centred, 1);
        }

        // 3. Rows.
        switch (kind)
        {
            case trackStrip:
                // drawKnob takes 0 to 1, so pan is shifted and halved: -0.5 becomes 0.25 and the
                // centre 0.5. The bipolar flag goes with this control alone; the other knobs start
                // at 0.
                knobCell (g, r.row1, (t->pan.load() + 1.0f) / 2.0f, accent, true, "PAN");
                knobPair (g, r.row2, t->sendA.load(), t->sendB.load(), accent, "REV", "DLY");
                padCell (g, r.row3, t->duck.load(), accent, TR ("SIDECHAIN"));
                break;
            case fxAStrip:
                knobCell (g, r.row1, engine.revSize.load(), accent, false, "SIZE");
                knobPair (g, r.row2, engine.revDamp.load(), engine.revWidth.load(), accent, "DAMP", "WIDTH");
                break;
            case fxBStrip:
            {
                // In a row of 34 px this leaves 28 px below the top margin, and 19 px after the
                // caption's 9 px are taken off.
                auto box = r.row1.reduced (4.0f, 0.0f).withTrimmedTop (6.0f);
                box = box.withTrimmedBottom (juce::jmin (9.0f, box.getHeight()));
                if (! box.isEmpty())
                {
                    drawLcd (g, box);
                    g.setColour (accent);
                    lcdText (g, delayNoteName (engine.dlyNote.load()), box, 12.0f, juce::Justification::centred);
                }
                g.setColour (pal.dim);
                g.setFont (juce::Font (7.5f, juce::Font::bold));
                zfit::drawFitting (g, TR ("TIJD (klik)"),
                                   r.row1.withTrimmedTop (juce::jmax (0.0f, r.row1.getHeight() - 9.0f)),
                                   juce::Justification::centred, 1);
                // The same scaling as in valueOf, so the knob drawn matches the value a drag
                // starts from.
                knobPair (g, r.row2, engine.dlyFb.load() / 0.95f, engine.dlyTone.load(), accent, "FEEDBACK",
                          "TOON");
                break;
            }
            case masterStrip:
            {
                g.setColour (pal.dim);
                g.setFont (juce::Font (9.0f, juce::Font::bold));
                zfit::drawFitting (g, TR ("LIMITER -0.3"), r.row1, juce::Justification::centred, 1);
                knobPair (g, r.row2, engine.scAmount.load(), (engine.scRelease.load() - 30.0f) / 570.0f,
                          accent, "SC DIEPTE", "SC RELEASE");
                // The pad is lit only when a track was chosen by hand. With the automatic choice
                // it stays dark but still names the track found.
                padCell (g, r.row3, engine.scKey.load() >= 0, accent, keyPadText());
                break;
            }
        }

        // 4. Fader (the meters are painted by paintLive).
        const float mid = r.strip.getCentreX();
        // Control 2 is the fader on each kind of strip, so one piece of code can draw them all.
        const float value = valueOf (strip, 2);
        const float travel = juce::jmax (0.0f, r.travel());
        if (r.fader.getHeight() > 8.0f)
        {
            g.setColour (juce::Colours::black);
            g.fillRect (juce::Rectangle<float> (mid + 13.0f, r.fader.getY() + 4.0f, 4.0f, r.fader.getHeight() - 8.0f));
        }
        if (r.fader.getHeight() >= 16.0f)
        {
            // The top of the travel is 1.2 and the bottom 0. With a travel of 200 px, a value of
            // 0.8 puts the thumb 200 * (1 - 0.8 / 1.2) = 66.7 px below the top. mouseDrag uses the
            // same proportion.
            const float y = r.fader.getY() + travel * (1.0f - juce::jlimit (0.0f, 1.2f, value) / 1.2f);
            const juce::Rectangle<float> thumb (mid + 2.0f, y, 26.0f, 16.0f);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillRoundedRectangle (thumb.translated (0.0f, 3.0f), 2.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9dde3), thumb.getX(), thumb.getY(),
                                                     juce::Colour (0xff5b616b), thumb.getX(), thumb.getBottom(), false));
            g.fillRoundedRectangle (thumb, 2.0f);
            g.setColour (accent);
            g.fillRect (juce::Rectangle<float> (20.0f, 2.0f).withCentre (thumb.getCentre()));
        }

        // 5. dB read-out.
        g.setColour (pal.text);
        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.5f, juce::Font::plain));
        zfit::drawText (g, dbText (value), r.db, juce::Justification::centred, false);

        // 6. Bottom row.
        switch (kind)
        {
            case trackStrip:
            {
                // Two equal pads with 4 px between them: a row of 73 px gives 34.5 px each.
                // controlAt divides the row at its centre, which is the middle of that gap, so
                // each half of the gap belongs to the nearer pad.
                const float half = r.buttons.getWidth() / 2.0f - 2.0f;
                const auto m = r.buttons.withWidth (juce::jmax (0.0f, half));
                padCell (g, m, t->mute.load(), pal.red, "M");
                padCell (g, r.buttons.withLeft (m.getRight() + 4.0f), t->solo.load(), pal.yellow, "S");
                break;
            }
            case fxAStrip:
            case fxBStrip:
                g.setColour (pal.dim);
                g.setFont (juce::Font (8.0f, juce::Font::bold));
                zfit::drawText (g, TR ("RETURN"), r.buttons, juce::Justification::centred, false);
                break;
            case masterStrip: // the load is painted with the meters, every frame
                break;
        }
    }
}
