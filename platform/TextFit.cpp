/*
 * Finds texts that do not show properly: cut, squeezed, broken inside a word or outside their box.
 * The drawing wrappers and check lay a text out a second time, let judge rate the glyphs and put a
 * note in the shared Record while recording is on. fits uses the same judge without a note, and
 * fittingFont calls it to search for a height. checkTree stands apart: it walks a component tree
 * and returns its own notes, whether or not recording is on. The Record, the namer and the cache
 * of heights have no lock, so their callers must share one thread.
 */
#include "platform/TextFit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <unordered_map>

namespace zfit
{
    namespace
    {
        // Relaxed access is enough for a plain on/off switch, but it orders nothing else: seeing
        // true here gives a thread no right to touch the Record.
        std::atomic<bool> recordingOn{false};

        struct Record
        {
            juce::String owner;
            std::vector<Note> notes;
            // Plain pointers to the note lists of KeptNotes objects, so such an object must stay
            // alive and in place until its Keep scope ends.
            std::vector<std::vector<Note>*> keeping; // the innermost Keep scope last
        };

        Record& record()
        {
            static Record r;
            return r;
        }

        // Puts a note in exactly one list: that of the innermost Keep scope, or the general one
        // when no scope is open. The owner is the one set at this moment, so setOwner has to come
        // before the drawing it describes.
        void add (Fault fault, const juce::String& text, juce::Rectangle<float> box,
                  const juce::String& detail)
        {
            auto& r = record();
            (r.keeping.empty() ? r.notes : *r.keeping.back()).push_back ({fault, r.owner, text, box, detail});
        }

        // The characters a text shows, without blanks: what must survive the layout.
        juce::String visible (const juce::String& text)
        {
            juce::String out;
            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                // The no-break space 0xa0 is tested by itself, so it is left out here even where
                // isWhitespace does not count it as a blank.
                if (! juce::CharacterFunctions::isWhitespace (c) && c != 0xa0)
                    out << juce::String::charToString (c);
            }
            return out;
        }

        // The counterpart for a finished layout. An ellipsis puts dots among the glyphs that the
        // source text lacks, so the two strings differ and judge sees the text as cut.
        juce::String visible (juce::GlyphArrangement& arrangement)
        {
            juce::String out;
            for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
            {
                const auto& glyph = arrangement.getGlyph (i);
                if (! glyph.isWhitespace())
                    out << juce::String::charToString (glyph.getCharacter());
            }
            return out;
        }

        juce::String boxText (juce::Rectangle<float> r)
        {
            return juce::String (r.getX(), 1) + ", " + juce::String (r.getY(), 1) + ", " +
                   juce::String (r.getWidth(), 1) + " x " + juce::String (r.getHeight(), 1);
        }

        // A place where a line may end. Unlike visible, this does not count a no-break space: "10
        // kg" joined by one is a single word, and a line end inside it is a break.
        bool blank (juce::juce_wchar c)
        {
            return juce::CharacterFunctions::isWhitespace (c) && c != 0xa0;
        }

        // The word a line of the layout ends inside (its characters go on on the next line with
        // no blank or hyphen between), or empty when every line ends between words. The
        // layout's glyphs show the text's characters in order, blanks left out at line ends.
        juce::String brokenWord (juce::GlyphArrangement& arrangement, const juce::String& text)
        {
            juce::Array<juce::juce_wchar> chars;
            for (auto p = text.getCharPointer(); ! p.isEmpty();)
                chars.add (p.getAndAdvance());

            // pos walks through the source text in step with the glyphs, and lastPos is the
            // character of the previous visible glyph. Take "ab cdef" laid out as "ab cd" and
            // "ef": "d" leaves lastPos at 4, "e" matches at 5 on a new baseline with nothing
            // skipped, and the search outwards from there gives "cdef".
            int pos = 0, lastPos = -1;
            float lastBaseline = 0.0f;
            for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
            {
                const auto& glyph = arrangement.getGlyph (i);
                if (glyph.isWhitespace())
                    continue;
                bool between = false;
                // Skips source characters that have no visible glyph and remembers whether a blank
                // was among them. With "ab" and "cdef" on two lines, the blank before "c" sets
                // between, so that line end is fine.
                for (; pos < chars.size() && chars[pos] != glyph.getCharacter(); ++pos)
                    between = between || blank (chars[pos]);
                // The glyph does not occur in the rest of the text, so the two can no longer be
                // matched and no break is claimed.
                if (pos >= chars.size())
                    return {};
                // Baselines less than half a unit apart count as one line. chars[pos - 1] is in
                // range because lastPos >= 0 means that at least one character has been passed.
                if (lastPos >= 0 && std::abs (glyph.getBaselineY() - lastBaseline) >= 0.5f && ! between &&
                    chars[pos - 1] != '-')
                {
                    int from = lastPos, to = pos;
                    while (from > 0 && ! blank (chars[from - 1]))
                        --from;
                    while (to < chars.size() && ! blank (chars[to]))
                        ++to;
                    juce::String word;
                    for (int c = from; c < to; ++c)
                        word << juce::String::charToString (chars[c]);
                    return word;
                }
                lastBaseline = glyph.getBaselineY();
                lastPos = pos++;
            }
            return {};
        }

        // How a laid-out text sits in its box: the first fault found, or drawn.
        Fault judge (juce::GlyphArrangement& arrangement, const juce::Font& font, const juce::String& text,
                     juce::Rectangle<float> box, float minimumScale, juce::String& detail)
        {
            // This test comes first because the later ones need the complete text: brokenWord
            // matches glyph against character, and the width test compares the ink with the whole
            // string.
            if (visible (arrangement) != visible (text))
            {
                detail = "shows \"" + visible (arrangement) + "\"";
                return Fault::cut;
            }
            // Reached when text and layout both show nothing, as for a text of blanks. It also
            // protects getGlyph (0) below.
            if (arrangement.getNumGlyphs() == 0)
                return Fault::drawn;

            const auto inked = arrangement.getBoundingBox (0, -1, false);
            // Fitting may lower the height of the glyphs, so the height is taken from the layout
            // and not from the font asked for. The lowest one found decides.
            float smallest = font.getHeight();
            bool oneLine = true;
            const float firstY = arrangement.getGlyph (0).getBaselineY();
            for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
            {
                const auto& glyph = arrangement.getGlyph (i);
                smallest = juce::jmin (smallest, glyph.getBottom() - glyph.getTop());
                oneLine = oneLine && std::abs (glyph.getBaselineY() - firstY) < 0.5f;
            }
            if (smallest < minHeight - 0.05f)
            {
                detail = "text height " + juce::String (smallest, 1);
                return Fault::squeezed;
            }
            if (oneLine)
            {
                // Measured at the height really drawn, so that only sideways squeezing counts and
                // not a smaller font. With a natural width of 100 and a minimum scale of 0.7, ink
                // narrower than 69 is a fault; the 1 absorbs rounding. Wrapped text is left out
                // because its width says nothing about the scale.
                const auto natural = font.withHeight (smallest).getStringWidthFloat (text.trim());
                if (natural > 0.0f && inked.getWidth() < natural * minimumScale - 1.0f)
                {
                    detail = "squeezed to " + juce::String (inked.getWidth() / natural, 2);
                    return Fault::squeezed;
                }
            }
            if (! oneLine)
                if (const auto word = brokenWord (arrangement, text); word.isNotEmpty())
                {
                    // Unavoidable only where the word is wider than the box even at the smallest
                    // height a kit draws (squeezed as far as allowed, where the layout squeezes:
                    // a text with line breaks of its own is wrapped unsqueezed).
                    const float squeeze = text.containsAnyOf ("\r\n") ? 1.0f : minScale;
                    const auto least = font.withHeight (minHeight).getStringWidthFloat (word) * squeeze;
                    // The word could have stayed whole in this box, so the break is a fault. A
                    // word too wide even then goes on to the box test below.
                    if (least <= box.getWidth())
                    {
                        detail = "breaks inside \"" + word + "\"";
                        return Fault::brokenWord;
                    }
                }
            // Glyph boxes span the whole font height, with room above and below the letters, so a
            // slight overlap up or down loses no ink. A font height of 20 allows 3.5 units there;
            // sideways the limit stays 1.5.
            const float slack = 0.15f * font.getHeight() + 0.5f;
            if (inked.getX() < box.getX() - 1.5f || inked.getRight() > box.getRight() + 1.5f ||
                inked.getY() < box.getY() - slack || inked.getBottom() > box.getBottom() + slack)
            {
                detail = "drawn at " + boxText (inked);
                return Fault::outside;
            }
            return Fault::drawn;
        }

        void note (Fault fault, const juce::String& text, juce::Rectangle<float> box,
                   const juce::String& detail)
        {
            add (fault, text, box, detail);
        }

        // Repeats the layout with the arguments that the drawing call was given. A value changed
        // on one side only would make judge rate a text that is not the one on screen.
        juce::GlyphArrangement fittedArrangement (const juce::Font& font, const juce::String& text,
                                                  juce::Rectangle<float> box,
                                                  juce::Justification justification, int maxLines,
                                                  float minimumScale)
        {
            juce::GlyphArrangement arrangement;
            arrangement.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                       justification, maxLines, minimumScale);
            return arrangement;
        }

        // A scale of 0 asks for JUCE's own default. It is resolved before callers compare it with
        // minScale, because a plain 0 would lose that comparison and hide the default.
        float scaleOrDefault (float s)
        {
            return s == 0.0f ? juce::Font::getDefaultMinimumHorizontalScaleFactor() : s;
        }

        // Lines of this font the box holds, at least one, at most maxLines.
        int linesIn (const juce::Font& font, juce::Rectangle<float> box, int maxLines)
        {
            // A box 50 high holds two lines of a font 20 high, as 2.5 is cut to 2. A maxLines of 0
            // or less counts as one line, and the lower bound of 1 on the height prevents a
            // division by zero.
            return juce::jlimit (1, juce::jmax (1, maxLines),
                                 (int) (box.getHeight() / juce::jmax (1.0f, font.getHeight())));
        }

        // The glyphs may not leave the painted component either: past its edge they are lost.
        void checkClip (const juce::Graphics& g, juce::GlyphArrangement& arrangement,
                        const juce::String& text, juce::Rectangle<float> box)
        {
            const auto clip = g.getClipBounds().toFloat();
            // The clip may be just the part being repainted. Unless it holds the whole box, less
            // one unit at each side, ink past it proves nothing about the component's edge, so
            // such a paint is not judged.
            if (arrangement.getNumGlyphs() == 0 || ! clip.contains (box.reduced (1.0f)))
                return;
            const auto inked = arrangement.getBoundingBox (0, -1, false);
            const float slack = 0.15f * inked.getHeight() + 1.5f;
            if (! clip.expanded (1.5f, slack).contains (inked))
                note (Fault::outside, text, box, "past the component's edge at " + boxText (inked));
        }
    } // namespace

    // An empty name adds no level to the path. nameOf relies on this to leave out JUCE's inner
    // components while their children still appear.
    juce::String join (const juce::String& path, const juce::String& name)
    {
        return name.isEmpty() ? path : path + " / " + name;
    }

    const char* faultName (Fault f)
    {
        // Without a default case, a compiler that warns about switches can point at a new Fault
        // that has no name here. The last return is for values outside the enum.
        switch (f)
        {
        case Fault::drawn:
            return "drawn";
        case Fault::cut:
            return "cut";
        case Fault::squeezed:
            return "squeezed";
        case Fault::brokenWord:
            return "broken inside a word";
        case Fault::outside:
            return "outside its box";
        case Fault::noSize:
            return "no size";
        case Fault::outsideParent:
            return "outside its parent";
        }
        return "";
    }

    // Gives, for example: cut: "Volume" in 10.0, 4.0, 80.0 x 20.0 of Mixer (shows "Volu").
    juce::String Note::describe() const
    {
        return juce::String (faultName (fault)) + ": \"" + text + "\" in " + boxText (box) + " of " + owner +
               (detail.isEmpty() ? juce::String() : " (" + detail + ")");
    }

    void setRecording (bool on)
    {
        recordingOn.store (on, std::memory_order_relaxed);
        // Switching off drops the notes not yet taken, so takeNotes must come first. The owner and
        // the lists of open Keep scopes are left as they are.
        if (! on)
            record().notes.clear();
    }

    bool recording() noexcept
    {
        return recordingOn.load (std::memory_order_relaxed);
    }

    void setOwner (const juce::String& owner)
    {
        record().owner = owner;
    }

    std::vector<Note> takeNotes()
    {
        std::vector<Note> out;
        // The swap empties the record, so the next call returns only what came after this one.
        // Notes caught by a Keep scope are not among them until they are replayed.
        out.swap (record().notes);
        return out;
    }

    // Redirects the notes that follow into the given KeptNotes, for a drawing that is made once
    // and shown many times. The old notes go first, as they belong to the previous drawing.
    // takenWhileRecording tells an empty list that had nothing to catch from one made while
    // recording was off.
    KeptNotes::Keep::Keep (KeptNotes& into) : kept (into)
    {
        kept.notes.clear();
        kept.takenWhileRecording = recording();
        record().keeping.push_back (&kept.notes);
    }

    // Removes its own list by address instead of taking the last one, so scopes that end out of
    // order do not remove each other's. The caught notes are not passed on to the outer scope;
    // replay does that.
    KeptNotes::Keep::~Keep()
    {
        auto& keeping = record().keeping;
        keeping.erase (std::remove (keeping.begin(), keeping.end(), &kept.notes), keeping.end());
    }

    // Reports the kept notes again, as if the texts had just been drawn. Inside another Keep scope
    // they go to that scope, so nested cached drawings pass them on. It must not run within the
    // scope of this same object, where it would append to the list it is walking.
    void KeptNotes::replay() const
    {
        if (! recording())
            return;
        auto& r = record();
        auto& into = r.keeping.empty() ? r.notes : *r.keeping.back();
        for (auto n : notes)
        {
            // Works on a copy: the owner becomes the present one, while the stored note stays
            // unchanged for the next replay.
            n.owner = r.owner;
            into.push_back (std::move (n));
        }
    }

    // Answers with the same judgement as the drawing checks but leaves no note and ignores the
    // recording switch. Blank text is tested before the box, so it fits even an empty one.
    bool fits (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, int maxLines)
    {
        if (text.trim().isEmpty())
            return true;
        if (box.isEmpty())
            return false;
        juce::String detail;
        auto arrangement =
            fittedArrangement (font, text, box, juce::Justification::centred, maxLines, minScale);
        return judge (arrangement, font, text, box, minScale, detail) == Fault::drawn;
    }

    // Judges a text that is drawn elsewhere, without drawing it. A maxLines of 0 or less means one
    // curtailed line, which is cut and not squeezed, so it is judged against scale 1. Otherwise
    // the text is fitted as drawFittedText does. Unless the text is blank, a good result is noted
    // too, as drawn.
    void check (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, int maxLines,
                float minimumHorizontalScale, bool ellipsis)
    {
        if (! recording() || text.trim().isEmpty())
            return;
        juce::GlyphArrangement arrangement;
        if (maxLines <= 0)
            arrangement.addCurtailedLineOfText (font, text, box.getX(), box.getY(), box.getWidth(), ellipsis);
        else
            arrangement = fittedArrangement (font, text, box, juce::Justification::centred, maxLines,
                                             scaleOrDefault (minimumHorizontalScale));
        // The curtailed line was laid out with the box's top as its baseline, so it sits too high
        // until this moves it into the box. The fitted layout is already in place.
        if (maxLines <= 0 && arrangement.getNumGlyphs() > 0)
            arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(),
                                       box.getHeight(), juce::Justification::centred);
        juce::String detail;
        // An empty box is a cut text without asking judge. The larger of minScale and the caller's
        // scale applies: a caller that allows more squeezing than minScale is still held to
        // minScale.
        const auto fault =
            box.isEmpty()
                ? Fault::cut
                : judge (arrangement, font, text, box,
                         maxLines <= 0 ? 1.0f
                                       : juce::jmax (minScale, scaleOrDefault (minimumHorizontalScale)),
                         detail);
        note (fault, text, box, box.isEmpty() ? "empty box" : detail);
    }

    void drawText (const juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                   juce::Justification justification, bool useEllipses)
    {
        // Drawing comes first and does not depend on recording, so switching the checks on leaves
        // the picture unchanged.
        g.drawText (text, box, justification, useEllipses);
        if (! recording() || text.trim().isEmpty())
            return;
        const auto font = g.getCurrentFont();
        juce::GlyphArrangement arrangement;
        // The line is laid out at the origin because only the width decides where it is cut;
        // justifyGlyphs then moves it to its real place.
        arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, box.getWidth(), useEllipses);
        if (arrangement.getNumGlyphs() > 0)
            arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(),
                                       box.getHeight(), justification);
        juce::String detail;
        const auto fault =
            box.getWidth() <= 0.0f ? Fault::cut : judge (arrangement, font, text, box, 1.0f, detail);
        note (fault, text, box, detail);
        // Runs only for a text that sits well in its box, so a faulty one is not reported twice. A
        // text that fits its box but passes the clip leaves two notes: drawn, then outside.
        if (fault == Fault::drawn)
            checkClip (g, arrangement, text, box);
    }

    void drawText (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                   juce::Justification justification, bool useEllipses)
    {
        drawText (g, text, box.toFloat(), justification, useEllipses);
    }

    void drawText (const juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                   juce::Justification justification, bool useEllipses)
    {
        drawText (g, text, juce::Rectangle<int> (x, y, width, height).toFloat(), justification, useEllipses);
    }

    void drawFittedText (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                         juce::Justification justification, int maxLines, float minimumHorizontalScale)
    {
        // JUCE gets the scale as given, 0 included; the repeated layout below resolves it through
        // scaleOrDefault so that both squeeze alike.
        g.drawFittedText (text, box, justification, maxLines, minimumHorizontalScale);
        if (! recording() || text.trim().isEmpty())
            return;
        const auto font = g.getCurrentFont();
        const auto area = box.toFloat();
        juce::String detail;
        Fault fault = Fault::cut;
        juce::GlyphArrangement arrangement;
        if (! box.isEmpty())
        {
            const auto scale = scaleOrDefault (minimumHorizontalScale);
            arrangement = fittedArrangement (font, text, area, justification, maxLines, scale);
            fault = judge (arrangement, font, text, area, juce::jmax (minScale, scale), detail);
        }
        else
            detail = "empty box";
        note (fault, text, area, detail);
        if (fault == Fault::drawn)
            checkClip (g, arrangement, text, area);
    }

    void drawFittedText (const juce::Graphics& g, const juce::String& text, int x, int y, int width,
                         int height, juce::Justification justification, int maxLines,
                         float minimumHorizontalScale)
    {
        drawFittedText (g, text, {x, y, width, height}, justification, maxLines, minimumHorizontalScale);
    }

    // Lowers the height in steps of 0.5 until the text fits. From 16 with a smallest of 12 it
    // tries 16, 15.5 and so on to 12; if that fails too, 12 is returned although the text does not
    // fit. A font that starts below smallest is never enlarged.
    juce::Font fittingFont (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, int maxLines,
                            float smallest)
    {
        // Pages repaint the same texts in the same boxes: the answer is kept (message thread).
        static std::unordered_map<juce::String, float> known;
        // The \x01 marks keep neighbouring parts from running together into the key of another
        // request. A new parameter that affects the answer has to join this key, or an old height
        // would be returned for it.
        const auto key = text + "\x01" + font.getTypefaceName() + "\x01" + font.getTypefaceStyle() + "\x01"
                         + juce::String (font.getHeight()) + "\x01" + juce::String (box.getWidth()) + "x"
                         + juce::String (box.getHeight()) + "\x01" + juce::String (maxLines) + "\x01" + juce::String (smallest);
        if (const auto found = known.find (key); found != known.end())
            return font.withHeight (found->second);

        auto f = font;
        for (;;)
        {
            // The line count is worked out again for each height, since a smaller font can gain a
            // line: a box 30 high holds one line at 16 but two at 15.
            if (fits (f, text, box, linesIn (f, box, maxLines)))
                break;
            const float next = f.getHeight() - 0.5f;
            if (next < smallest)
            {
                f = font.withHeight (juce::jmin (font.getHeight(), smallest));
                break;
            }
            f = f.withHeight (next);
        }
        // Keeps texts that change all the time from growing the cache without end. Dropping
        // everything costs no more than measuring again.
        if (known.size() > 4096)
            known.clear();
        known.emplace (key, f.getHeight());
        return f;
    }

    void drawFitting (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                      juce::Justification justification, int maxLines, float smallest)
    {
        const auto before = g.getCurrentFont();
        const auto font = fittingFont (before, text, box, maxLines, smallest);
        g.setFont (font);
        // Uses the line count and minScale that fittingFont measured with; other values could wrap
        // or squeeze the text differently from what was found to fit.
        drawFittedText (g, text, box.toNearestInt(), justification, linesIn (font, box, maxLines), minScale);
        g.setFont (before);
    }

    namespace
    {
        // typeid on the reference gives the class of the actual object. The demangled name is
        // allocated with malloc, so it is freed here after the String has copied it; when
        // demangling fails, the raw name is used.
        juce::String className (const juce::Component& c)
        {
            int status = 0;
            char* plain = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
            const juce::String name (status == 0 && plain != nullptr ? plain : typeid (c).name());
            std::free (plain);
            return name;
        }
    } // namespace

    namespace
    {
        std::function<juce::String (const juce::Component&)>& namer()
        {
            static std::function<juce::String (const juce::Component&)> n;
            return n;
        }
    } // namespace

    void setNamer (std::function<juce::String (const juce::Component&)> n)
    {
        namer() = std::move (n);
    }

    // The first source that gives a name wins: the namer, the component's name, its ID, a button's
    // text with its class, then the class alone. A class nested in a juce class, such as
    // "juce::A::B", gets an empty name unless the namer supplies one, while "juce::Label" passes.
    juce::String nameOf (const juce::Component& c)
    {
        if (namer())
            if (auto named = namer() (c); named.isNotEmpty())
                return named;
        const auto cls = className (c);
        if (cls.startsWith ("juce::") && cls.fromFirstOccurrenceOf ("juce::", false, false).contains ("::"))
            return {};
        if (c.getName().isNotEmpty())
            return c.getName();
        if (c.getComponentID().isNotEmpty())
            return c.getComponentID();
        if (auto* b = dynamic_cast<const juce::Button*> (&c); b != nullptr && b->getButtonText().isNotEmpty())
            return className (c) + " \"" + b->getButtonText() + "\"";
        return className (c);
    }

    namespace
    {
        // Tells which components need a size. The casts are there because a control such as a
        // ComboBox can have children of its own; a plain container with children may be empty
        // without a note.
        bool isControl (const juce::Component& c)
        {
            return dynamic_cast<const juce::Button*> (&c) != nullptr ||
                   dynamic_cast<const juce::Slider*> (&c) != nullptr ||
                   dynamic_cast<const juce::ComboBox*> (&c) != nullptr ||
                   dynamic_cast<const juce::TextEditor*> (&c) != nullptr ||
                   dynamic_cast<const juce::Label*> (&c) != nullptr || c.getNumChildComponents() == 0;
        }

        // True for the content of a viewport, which is meant to be larger than its parent and so
        // is exempt from the outside-parent test.
        bool scrolls (const juce::Component& c)
        {
            auto* viewport = c.findParentComponentOfClass<juce::Viewport>();
            return viewport != nullptr && viewport->getViewedComponent() == &c;
        }

        // A list keeps row components past its last item, parked at the foot of its content
        // (as short as its items): nothing shows there.
        bool spareRow (const juce::Component& c)
        {
            auto* content = c.getParentComponent();
            return content != nullptr && scrolls (*content) &&
                   content->findParentComponentOfClass<juce::ListBox>() != nullptr &&
                   c.getY() >= content->getHeight();
        }

        // Checks one component, then its visible children, so a hidden child hides its whole
        // subtree. Boxes are converted to the root's coordinates, and the owner field of each note
        // holds the path of names.
        void walk (juce::Component& root, juce::Component& c, const juce::String& path,
                   std::vector<Note>& out)
        {
            const auto inRoot = [&root, &c] (juce::Rectangle<int> r)
            { return root.getLocalArea (&c, r).toFloat(); };

            // The root is not tested for size or place, as its parent is not part of this check. A
            // control without a size gets that note alone. The parent's bounds are widened by one
            // pixel for rounding, and components with a desktop window of their own are not bound
            // to them.
            if (&c != &root)
            {
                auto* parent = c.getParentComponent();
                const auto bounds = c.getBoundsInParent();
                if ((c.getWidth() <= 0 || c.getHeight() <= 0) && isControl (c))
                    out.push_back ({Fault::noSize, path, {}, inRoot (c.getLocalBounds()), ""});
                else if (parent != nullptr && ! scrolls (c) && ! c.isOnDesktop() && ! spareRow (c) &&
                         ! parent->getLocalBounds().expanded (1).contains (bounds))
                    out.push_back ({Fault::outsideParent,
                                    path,
                                    {},
                                    root.getLocalArea (parent, bounds).toFloat(),
                                    "parent " + juce::String (parent->getWidth()) + " x " +
                                        juce::String (parent->getHeight())});
            }

            // A Label paints its text through its look and feel and not through the wrappers
            // above, so its layout is rebuilt here from that look's font and border. While it is
            // being edited an editor covers the text, so it is skipped.
            if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && ! label->isBeingEdited() &&
                                                               label->getText().trim().isNotEmpty() &&
                                                               ! c.getBounds().isEmpty())
            {
                auto& lf = label->getLookAndFeel();
                const auto font = lf.getLabelFont (*label);
                const auto area =
                    lf.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds()).toFloat();
                const int lines = juce::jmax (1, (int) (area.getHeight() / font.getHeight()));
                juce::GlyphArrangement arrangement;
                arrangement.addFittedText (font, label->getText(), area.getX(), area.getY(), area.getWidth(),
                                           area.getHeight(), label->getJustificationType(), lines,
                                           scaleOrDefault (label->getMinimumHorizontalScale()));
                juce::String detail;
                const auto fault =
                    area.isEmpty()
                        ? Fault::cut
                        : judge (arrangement, font, label->getText(), area,
                                 juce::jmax (minScale, scaleOrDefault (label->getMinimumHorizontalScale())),
                                 detail);
                // Only faults are listed here, while the drawing checks also note the texts that
                // are fine.
                if (fault != Fault::drawn)
                    out.push_back ({fault, path, label->getText(), inRoot (area.toNearestInt()), detail});
            }

            for (auto* child : c.getChildren())
                if (child->isVisible())
                    walk (root, *child, join (path, nameOf (*child)), out);
        }
    } // namespace

    std::vector<Note> checkTree (juce::Component& root)
    {
        std::vector<Note> out;
        walk (root, root, nameOf (root), out);
        return out;
    }

    // The space for a button's text, with indents that follow the corner size and the font. For a
    // free button of 100 x 30 with font height 15, the corner is 15, each side indent is min (9, 2
    // + 7) = 9 and the top indent is min (4, 9) = 4, giving 9, 4, 82 x 22. Connected on the left,
    // that indent drops to 2 + 3 = 5.
    juce::Rectangle<int> buttonTextBox (const juce::TextButton& button, const juce::Font& font)
    {
        const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
        const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
        const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
        const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
        return { leftIndent, yIndent, juce::jmax (0, button.getWidth() - leftIndent - rightIndent),
                 button.getHeight() - yIndent * 2 };
    }

    // The alpha is multiplied and not set, so a text colour that is already 0.8 opaque becomes 0.4
    // on a disabled button.
    juce::Colour buttonTextColour (const juce::TextButton& button)
    {
        return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    }
} // namespace zfit
