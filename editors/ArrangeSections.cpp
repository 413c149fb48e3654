// The arrangement's section strip: its menu, the section dialogs, and bar insertion and removal
// across every track and section.

#include "editors/ArrangeView.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "editors/core/ArrangeRules.h"

#include <algorithm>
#include <cmath>

namespace zdaw
{
    // The end is exclusive: a section at 8 with length 4 holds 11.9 but not 12. Where sections
    // overlap, the last one in the list wins. Gives -1 when the bar lies in none.
    int ArrangeView::sectionAt (double bar) const
    {
        int found = -1;
        for (int i = 0; i < (int) engine.sections.size(); ++i)
        {
            const auto& s = engine.sections[(size_t) i];
            if (s.start <= bar && bar < (double) s.start + s.len)
                found = i;
        }
        return found;
    }

    // Finds a section again after a menu or dialog, when its old index may no longer hold. Like
    // sectionAt it takes the last match, so that the two can be compared in sectionMenu; -1 means
    // it is gone or was renamed or moved.
    int ArrangeView::findSection (int start, const juce::String& name) const
    {
        int found = -1;
        for (int i = 0; i < (int) engine.sections.size(); ++i)
            if (engine.sections[(size_t) i].start == start && engine.sections[(size_t) i].name == name)
                found = i;
        return found;
    }

    // Only builds the menu, without showing it or changing anything. Outside a section it holds
    // just the item for a new one. The ids are handled in sectionMenuChosen.
    juce::PopupMenu ArrangeView::buildSectionMenu (double bar) const
    {
        juce::PopupMenu menu;
        menu.addItem (newSectionId, "Nieuwe sectie hier...");
        const int s = sectionAt (bar);
        if (s < 0)
            return menu;
        const auto& section = engine.sections[(size_t) s];

        juce::PopupMenu colours;
        // The eight colours use the ids from colourBaseId up to colourBaseId + 7, so no other item
        // may have an id in that range. The mask brings a stored colour into 0 to 7: a 9 ticks
        // "Kleur 2".
        for (int n = 1; n <= 8; ++n)
            colours.addColouredItem (colourBaseId + n - 1, "Kleur " + juce::String (n), trackColour (n - 1),
                                     true, (section.colour & 7) == n - 1);
        menu.addSubMenu ("Kleur", colours);
        menu.addItem (loopSectionId, "Loop op deze sectie");
        menu.addItem (playSectionId, "Afspelen vanaf deze sectie");
        menu.addSeparator();
        menu.addItem (renameSectionId, "Naam wijzigen...");
        menu.addItem (tempoSectionId,
                      juce::String ("Tempo van deze sectie...") +
                          (section.bpm > 0.0 ? "  (" + numText (section.bpm, 2) + ")" : juce::String()));
        // A bpm of 0 means that the section follows the project tempo, so there is nothing to
        // reset then.
        if (section.bpm > 0.0)
            menu.addItem (tempoResetId, "Tempo terug naar het projecttempo");
        menu.addItem (duplicateSectionId, "Dupliceren (met alle clips, de rest schuift op)");
        menu.addItem (insertBarsId, "4 lege maten invoegen erachter");
        menu.addItem (removeWithClipsId, "Verwijderen met alle clips (de rest schuift terug)");
        menu.addItem (removeMarkerId, "Alleen de markering verwijderen");
        return menu;
    }

    void ArrangeView::sectionMenu (double bar)
    {
        // The section is remembered by start and name: the list may change while the menu is open.
        const int s = sectionAt (bar);
        const int start = s >= 0 ? (int) engine.sections[(size_t) s].start : 0;
        const auto name = s >= 0 ? engine.sections[(size_t) s].name : juce::String();
        // The menu answers later, when the view may already be destroyed; the safe pointer is then
        // null and the callback stops.
        juce::Component::SafePointer<ArrangeView> safe (this);
        buildSectionMenu (bar).showMenuAsync (
            juce::PopupMenu::Options(),
            [safe, bar, s, start, name] (int id)
            {
                if (safe == nullptr || id == 0)
                    return;
                // The choice counts only if the section under the bar is still the one the menu
                // was opened on. If both lookups give -1 they are equal and pass, but
                // sectionMenuChosen looks again and stops there. A new section needs no such
                // check.
                if (id != newSectionId && (s < 0 || safe->sectionAt (bar) != safe->findSection (start, name)))
                    return;
                safe->sectionMenuChosen (id, bar);
            });
    }

    // Carries out a menu choice. Cases that break share the change report and repaint at the end;
    // cases that return have handed the work to a method that does this itself, directly or once
    // its dialog is confirmed.
    void ArrangeView::sectionMenuChosen (int id, double bar)
    {
        if (id == newSectionId)
        {
            addSection ((int) std::floor (bar));
            return;
        }
        const int s = sectionAt (bar);
        if (s < 0 || id == 0)
            return;
        auto& section = engine.sections[(size_t) s];
        // Copied, because erasing or inserting sections below makes the reference invalid.
        const int start = section.start, len = section.len;

        if (id >= colourBaseId && id < colourBaseId + 8)
        {
            section.colour = id - colourBaseId;
        }
        else
        {
            switch (id)
            {
            case loopSectionId:
                engine.loopStart.store (start);
                // The loop's end is exclusive: a section at 8 with length 4 loops from 8 to 12.
                engine.loopEnd.store (start + len);
                engine.loop.store (true);
                break;
            case playSectionId:
                // Bars become beats, four to a bar, so bar 8 starts at beat 32.
                startPlaying (juce::jmax (0.0, start * 4.0));
                break;
            case renameSectionId:
                renameSection (s);
                return;
            case tempoSectionId:
                tempoDialog (s);
                return;
            case tempoResetId:
                // Both values go, the section's tempo and the tempo it glides to; rebuildTempo
                // then puts the change into effect.
                section.bpm = 0.0;
                section.bpmEnd = 0.0;
                engine.rebuildTempo();
                break;
            case duplicateSectionId:
                // Opens as many bars as the section is long, right behind it, and fills them from
                // the section's start. For a section at 8 with length 4 this is insertBars (12, 4,
                // 8).
                insertBars (start + len, len, start);
                return;
            case insertBarsId:
                // A source of -1 copies nothing, so the four bars stay empty.
                insertBars (start + len, 4, -1);
                return;
            case removeWithClipsId:
                // The section is erased first, because removeBars only shifts sections and deletes
                // none.
                engine.sections.erase (engine.sections.begin() + s);
                removeBars (start, len);
                return;
            case removeMarkerId:
                engine.sections.erase (engine.sections.begin() + s);
                // The clips stay where they are, but a tempo that belonged to the section
                // disappears with it.
                engine.rebuildTempo();
                break;
            default:
                return;
            }
        }
        if (onChanged)
            onChanged();
        repaint();
    }

    // The position is set before playing is switched on, so playback begins at this beat. While
    // already playing this is only a jump. With recording and count-in both on, a count-in is
    // requested instead of starting directly.
    void ArrangeView::startPlaying (double beat)
    {
        engine.position.store (beat);
        if (engine.playing.load())
            return;
        if (engine.recording.load() && engine.countIn.load())
            engine.countInPending.store (true);
        else
            engine.playing.store (true);
    }

    //==============================================================================
    void ArrangeView::showDialog (const juce::String& title, const juce::String& message,
                                  const std::vector<std::pair<juce::String, juce::String>>& fields,
                                  std::function<void (const juce::StringArray&)> onOk)
    {
        auto* box = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon);
        juce::StringArray names;
        for (const auto& [name, value] : fields)
        {
            // A field is named "name" or "name|label".
            const auto key = name.upToFirstOccurrenceOf ("|", false, false);
            box->addTextEditor (key, value, name.fromFirstOccurrenceOf ("|", false, false));
            names.add (key);
        }
        box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Annuleren", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        juce::Component::SafePointer<ArrangeView> safe (this);
        // The last argument lets the window delete itself once it is dismissed, so it must not be
        // deleted here. The callback runs before that and can still read the fields.
        box->enterModalState (true,
                              juce::ModalCallbackFunction::create (
                                  [safe, box, names, onOk] (int result)
                                  {
                                      if (safe == nullptr || result != 1)
                                          return;
                                      juce::StringArray values;
                                      for (const auto& n : names)
                                          values.add (box->getTextEditorContents (n));
                                      onOk (values);
                                  }),
                              true);
    }

    // Only asks for the name and length; applyAddSection does the work after OK, with the bar that
    // was clicked when the dialog opened.
    void ArrangeView::addSection (int bar)
    {
        juce::Component::SafePointer<ArrangeView> safe (this);
        showDialog ("Nieuwe sectie", "Naam (bijvoorbeeld INTRO, BUILD, DROP, BREAK) en lengte in maten",
                    {{"name", "DROP"}, {"len", "8"}},
                    [safe, bar] (const juce::StringArray& v)
                    {
                        if (safe != nullptr)
                            safe->applyAddSection (bar, v[0], v[1]);
                    });
    }

    void ArrangeView::applyAddSection (int bar, const juce::String& name, const juce::String& length)
    {
        Section s;
        s.name = arrange::sectionName (name);
        s.start = juce::jmax (0, bar);
        s.len = arrange::sectionLength (length, 128);
        // The number of existing sections picks the colour, going round after eight: the first
        // gets 0 and the ninth gets 0 again.
        s.colour = (int) (engine.sections.size() % 8);
        // Added at the end, so where it overlaps an older section sectionAt finds the new one.
        engine.sections.push_back (s);
        engine.rebuildTempo();
        if (onChanged)
            onChanged();
        repaint();
    }

    void ArrangeView::renameSection (int index)
    {
        if (index < 0 || index >= (int) engine.sections.size())
            return;
        const auto& s = engine.sections[(size_t) index];
        // The start and name go into the callback instead of the index, which could point at
        // another section by the time OK is pressed.
        const int start = s.start;
        const auto name = s.name;
        juce::Component::SafePointer<ArrangeView> safe (this);
        showDialog ("Sectie", "Naam en lengte (maten)", {{"name", s.name}, {"len", juce::String (s.len)}},
                    [safe, start, name] (const juce::StringArray& v)
                    {
                        if (safe != nullptr)
                            safe->applyRenameSection (start, name, v[0], v[1]);
                    });
    }

    // Looks the section up by its old name and start, and gives false without changing anything
    // when it is gone. The length affects where the section's tempo ends, hence the rebuild.
    bool ArrangeView::applyRenameSection (int start, const juce::String& oldName, const juce::String& name,
                                          const juce::String& length)
    {
        const int index = findSection (start, oldName);
        if (index < 0)
            return false;
        auto& s = engine.sections[(size_t) index];
        s.name = arrange::sectionName (name);
        s.len = arrange::sectionLength (length, 256);
        engine.rebuildTempo();
        if (onChanged)
            onChanged();
        repaint();
        return true;
    }

    void ArrangeView::tempoDialog (int index)
    {
        if (index < 0 || index >= (int) engine.sections.size())
            return;
        const auto& s = engine.sections[(size_t) index];
        const int start = s.start;
        const auto name = s.name;
        // A section without its own tempo shows the project's base tempo as a starting point; the
        // second field stays empty when there is no glide.
        const auto bpmText = numText (s.bpm > 0.0 ? s.bpm : engine.baseBpm.load(), 2);
        const auto endText = s.bpmEnd > 0.0 ? numText (s.bpmEnd, 2) : juce::String();
        juce::Component::SafePointer<ArrangeView> safe (this);
        showDialog ("Tempo van " + s.name,
                    "BPM van deze sectie. Vul bij 'naar' een ander tempo in voor een versnelling of "
                    "vertraging over de hele "
                    "sectie (leeg = vast tempo).",
                    {{"bpm|BPM", bpmText}, {"end|naar BPM", endText}},
                    [safe, start, name] (const juce::StringArray& v)
                    {
                        if (safe != nullptr)
                            safe->applyTempo (start, name, v[0], v[1]);
                    });
    }

    // Sets both tempos from the dialog's texts and reports the outcome in the status line. As in
    // applyRenameSection, a section that can no longer be found gives false and nothing changes.
    bool ArrangeView::applyTempo (int start, const juce::String& name, const juce::String& bpmText,
                                  const juce::String& endText)
    {
        const int index = findSection (start, name);
        if (index < 0)
            return false;
        auto& s = engine.sections[(size_t) index];
        s.bpm = arrange::sectionTempo (bpmText);
        s.bpmEnd = arrange::sectionTempo (endText);
        engine.rebuildTempo();
        if (onStatus)
        {
            if (s.bpm > 0.0)
                onStatus (s.name + ": " + numText (s.bpm, 2) +
                          (s.bpmEnd > 0.0 ? " > " + numText (s.bpmEnd, 2) : juce::String()) + " BPM");
            else
                onStatus (s.name + TR (" volgt het projecttempo"));
        }
        if (onChanged)
            onChanged();
        repaint();
        return true;
    }

    //==============================================================================
    void ArrangeView::insertBars (int at, int count, int source)
    {
        for (int t = 0; t < (int) engine.tracks.size(); ++t)
        {
            auto& clips = engine.tracks[(size_t) t]->clips;
            // Kept apart until the loop is done: adding to the list while walking it could
            // invalidate the walk, and the copies would be shifted a second time.
            std::vector<Clip> copies;
            for (auto& c : clips)
            {
                // Only clips wholly inside the source are copied. With insertBars (12, 4, 8) a
                // clip at 9 of length 2 gets a copy at 13, but one at 10 of length 4 ends at 14
                // and gets none; it also stays in place, as it starts before 12.
                if (source >= 0 && c.start >= source && c.start + c.len <= source + count)
                {
                    // Copied before the shift below, so the new start is worked out from the old
                    // one.
                    auto copy = c;
                    copy.start = c.start + (at - source);
                    copies.push_back (std::move (copy));
                }
                if (c.start >= at)
                    c.start += count;
            }
            for (auto& c : copies)
                clips.push_back (std::move (c));
            engine.syncTrack (t);
        }

        std::vector<Section> copies;
        for (auto& s : engine.sections)
        {
            // A section is copied when it starts exactly at the source, with its name, colour and
            // tempo; one that starts further inside is not.
            if (source >= 0 && s.start == source)
            {
                auto copy = s;
                copy.start = at;
                copies.push_back (copy);
            }
            if (s.start >= at)
                s.start += count;
        }
        for (auto& s : copies)
            engine.sections.push_back (s);
        // Stable, so sections with the same start keep their order, which matters because
        // sectionAt takes the last match.
        std::stable_sort (engine.sections.begin(), engine.sections.end(),
                          [] (const Section& a, const Section& b) { return a.start < b.start; });

        afterSectionEdit();
    }

    // Takes count bars out of every track and closes the gap. With from 8 and count 4, a clip at 9
    // of length 2 is deleted and a clip at 12 moves to 8. A clip that only partly lies in the
    // range keeps its start and length.
    void ArrangeView::removeBars (int from, int count)
    {
        for (int t = 0; t < (int) engine.tracks.size(); ++t)
        {
            auto& clips = engine.tracks[(size_t) t]->clips;
            clips.erase (std::remove_if (clips.begin(), clips.end(),
                                         [&] (const Clip& c)
                                         { return c.start >= from && c.start + c.len <= from + count; }),
                         clips.end());
            // Runs after the deletion, because a clip moved back into the range would otherwise be
            // taken for one that lies there.
            for (auto& c : clips)
                if (c.start >= from + count)
                    c.start -= count;
            engine.syncTrack (t);
        }
        for (auto& s : engine.sections)
            if (s.start >= from + count)
                s.start -= count;
        // The current clip may have been deleted or have a new index.
        selectedClip = -1;
        afterSectionEdit();
    }

    // The common ending of insertBars and removeBars, run after all tracks and sections have their
    // final places, so the tempo and scroll range are worked out from the new layout.
    void ArrangeView::afterSectionEdit()
    {
        // Clip indices changed on every track; sections moved, so their tempos move with them.
        selection.clear();
        engine.rebuildTempo();
        updateScroll();
        if (onChanged)
            onChanged();
        repaint();
    }
} // namespace zdaw
