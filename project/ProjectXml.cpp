/*
 * Converts notes, clips and sections to and from XML elements and holds the number rules they
 * share. Writing goes through number, which gives text that reads back to the same value, and
 * leaves out several attributes that equal the reader's default. Reading goes through the read
 * functions, which replace missing or non-finite numbers and clamp whole numbers, so a damaged
 * value changes one field instead of failing the document. Child lists are built from back to
 * front because elements are placed at the front of their parent.
 */
#include "ProjectXml.h"

#include "platform/TextInput.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zdaw
{
    namespace
    {
        // A template, so that a float is shortened as a float: 0.1f gives 0.1, where widening it
        // to double first would give 0.10000000149011612. std::to_chars also ignores the locale,
        // so the decimal sign is a point everywhere.
        template <typename Number>
        juce::String shortest (Number value)
        {
            // Infinity and NaN have no number the reader would accept, so they are stored as 0.
            if (! std::isfinite (value))
                return "0";

            // The shortest form of a double takes at most 24 characters, so the buffer cannot run
            // out. to_chars writes no terminator, which is why the length is passed on.
            char buffer[64];
            const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
            return juce::String (buffer, static_cast<size_t> (result.ptr - buffer));
        }

        // The attribute as a finite number, or nothing when it is missing or not finite.
        bool readFinite (const juce::XmlElement& e, const char* name, double& value)
        {
            if (! e.hasAttribute (name))
                return false;
            // Text without a number at its start reads as 0 here, not as the caller's fallback;
            // the fallback is for missing and non-finite values.
            value = e.getDoubleAttribute (name, 0.0);
            return std::isfinite (value);
        }
    }

    juce::String ProjectXml::number (double value) { return shortest (value); }
    juce::String ProjectXml::number (float value) { return shortest (value); }

    double ProjectXml::readDouble (const juce::XmlElement& e, const char* name, double fallback)
    {
        double value = 0.0;
        return readFinite (e, name, value) ? value : fallback;
    }

    float ProjectXml::readFloat (const juce::XmlElement& e, const char* name, float fallback)
    {
        double value = 0.0;
        // The range is tested before the cast, because converting a double that a float cannot
        // hold is undefined. 1e39 therefore gives the fallback, not infinity.
        if (! readFinite (e, name, value) || std::abs (value) > static_cast<double> (std::numeric_limits<float>::max()))
            return fallback;
        return static_cast<float> (value);
    }

    int ProjectXml::readInt (const juce::XmlElement& e, const char* name, int fallback, int lowest, int highest)
    {
        double value = 0.0;
        if (! readFinite (e, name, value))
            return fallback;
        // Cuts toward zero: 7.9 becomes 7 and -7.9 becomes -7.
        value = std::trunc (value);
        // Both limits are compared as doubles, so the cast below sees only values strictly between
        // two ints. With the int maximum as highest, 3000000000 returns 2147483647 instead of
        // overflowing.
        if (value <= lowest)
            return lowest;
        if (value >= highest)
            return highest;
        return static_cast<int> (value);
    }

    bool ProjectXml::readBool (const juce::XmlElement& e, const char* name, bool fallback)
    {
        return e.getBoolAttribute (name, fallback);
    }

    //==============================================================================
    void ProjectXml::writeNotes (juce::XmlElement& parent, const std::vector<Note>& notes)
    {
        // Walks backwards because placing in front reverses the order: A, B, C are added as C, B,
        // A and stand in the element as A, B, C.
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
        {
            auto* n = new juce::XmlElement ("N");
            n->setAttribute ("s", number (it->start));
            n->setAttribute ("l", number (it->len));
            n->setAttribute ("p", static_cast<int> (it->pitch));
            n->setAttribute ("v", static_cast<int> (it->vel));
            // The parent takes ownership of the raw pointer.
            parent.prependChildElement (n);
        }
    }

    void ProjectXml::adoptChildren (juce::XmlElement& parent, std::vector<std::unique_ptr<juce::XmlElement>> children)
    {
        // Back to front for the same reason as in writeNotes. Null entries are skipped, and
        // release hands ownership to the parent.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it != nullptr)
                parent.prependChildElement (it->release());
    }

    // Keeps document order and does not sort. Only direct N children are read.
    std::vector<Note> ProjectXml::readNotes (const juce::XmlElement& parent)
    {
        std::vector<Note> notes;
        for (const auto* n : parent.getChildWithTagNameIterator ("N"))
        {
            Note note;
            note.start = readDouble (*n, "s", 0.0);
            note.len = readDouble (*n, "l", 0.25);
            // Zero and negative lengths are raised to 0.01, so no note comes in without a
            // duration; a missing length gives 0.25.
            if (note.len <= 0.01)
                note.len = 0.01;
            note.pitch = readInt (*n, "p", 48, 0, 127);
            // The lowest velocity is 1, so a stored 0 becomes 1.
            note.vel = readInt (*n, "v", 100, 1, 127);
            notes.push_back (note);
        }
        return notes;
    }

    //==============================================================================
    std::unique_ptr<juce::XmlElement> ProjectXml::clipToXml (const Clip& clip)
    {
        auto e = std::make_unique<juce::XmlElement> ("Clip");
        e->setAttribute ("start", static_cast<int> (clip.start));
        e->setAttribute ("len", static_cast<int> (clip.len));
        e->setAttribute ("slot", static_cast<int> (clip.slot));
        // Needed besides the N elements: a note clip without any notes has none, and would
        // otherwise read back as an ordinary clip.
        if (clip.noteClip)
            e->setAttribute ("notes", 1);

        // Shape and source notes are written together or not at all, matching the test at the end
        // of clipFromXml.
        const bool shaped = clip.shape.isActive() && ! clip.shapeBase.empty();
        if (shaped)
            e->setAttribute ("shape", clip.shape.toString());
        if (clip.fadeIn > 0.0)
            e->setAttribute ("fadeIn", number (clip.fadeIn));
        if (clip.fadeOut > 0.0)
            e->setAttribute ("fadeOut", number (clip.fadeOut));
        if (clip.srcBpm > 0.0)
            e->setAttribute ("srcBpm", number (clip.srcBpm));
        // These settings are stored only with a file. A clip without one reads back with gain 1,
        // no loop, no fit and offset 0.
        if (clip.file.isNotEmpty())
        {
            e->setAttribute ("file", clip.file);
            e->setAttribute ("gain", number (clip.gain));
            e->setAttribute ("loop", clip.loop ? 1 : 0);
            e->setAttribute ("fit", clip.fit ? 1 : 0);
            e->setAttribute ("offset", number (clip.offset));
        }

        // SHAPEBASE is created while the element has no children yet; the clip's own notes are
        // then placed in front of it.
        if (shaped)
            writeNotes (*e->createNewChildElement ("SHAPEBASE"), clip.shapeBase);
        if (clip.noteClip)
            writeNotes (*e, clip.notes);   // in front of SHAPEBASE
        return e;
    }

    Clip ProjectXml::clipFromXml (const juce::XmlElement& e)
    {
        Clip clip;
        // Values outside the range move to its edge: start -3 becomes 0, length 0 becomes 1 and
        // slot 9 becomes 7.
        clip.start = readInt (e, "start", 0, 0, maxBars);
        clip.len = readInt (e, "len", 4, 1, maxBars);
        clip.slot = readInt (e, "slot", 0, 0, 7);
        clip.noteClip = readBool (e, "notes", false);
        clip.fadeIn = readDouble (e, "fadeIn", 0.0);
        clip.fadeOut = readDouble (e, "fadeOut", 0.0);
        clip.srcBpm = readDouble (e, "srcBpm", 0.0);
        clip.file = e.getStringAttribute ("file");
        clip.gain = readFloat (e, "gain", 1.0f);
        clip.loop = readBool (e, "loop", false);
        clip.fit = readBool (e, "fit", false);
        clip.offset = readDouble (e, "offset", 0.0);
        clip.notes = readNotes (e);

        // The shape attribute is looked at only when source notes exist; without SHAPEBASE the
        // clip keeps its notes and has no shape.
        if (const auto* base = e.getChildByName ("SHAPEBASE"))
        {
            clip.shape.fromString (e.getStringAttribute ("shape"));
            clip.shapeBase = readNotes (*base);
        }

        // The writer stores a shape only with its source notes and a switch on; anything else
        // would let the next reshape swap the clip's notes for a stale list.
        if (! clip.shape.isActive() || clip.shapeBase.empty())
        {
            clip.shape.reset();
            clip.shapeBase.clear();
        }
        return clip;
    }

    //==============================================================================
    std::unique_ptr<juce::XmlElement> ProjectXml::sectionToXml (const Section& section)
    {
        auto e = std::make_unique<juce::XmlElement> ("Section");
        e->setAttribute ("name", section.name);
        e->setAttribute ("start", static_cast<int> (section.start));
        e->setAttribute ("len", static_cast<int> (section.len));
        e->setAttribute ("colour", static_cast<int> (section.colour));
        // A bpm of 0 stands for no tempo of its own and is left out. bpmEnd is written only beside
        // a bpm, and both read back as 0 when missing.
        if (section.bpm > 0.0)
        {
            e->setAttribute ("bpm", number (section.bpm));
            if (section.bpmEnd > 0.0)
                e->setAttribute ("bpmEnd", number (section.bpmEnd));
        }
        return e;
    }

    Section ProjectXml::sectionFromXml (const juce::XmlElement& e)
    {
        Section section;
        section.name = e.getStringAttribute ("name");
        // Unlike a clip, a section may start before bar 0.
        section.start = readInt (e, "start", 0, -maxBars, maxBars);
        section.len = readInt (e, "len", 8, 1, maxBars);
        section.colour = readInt (e, "colour", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        section.bpm = readDouble (e, "bpm", 0.0);
        section.bpmEnd = readDouble (e, "bpmEnd", 0.0);
        return section;
    }

    juce::String ProjectXml::toText (const juce::XmlElement& root)
    {
        return root.toString();
    }

    std::unique_ptr<juce::XmlElement> ProjectXml::parse (const juce::String& text)
    {
        // Check the result for null before passing it on, since DawEngine::fromXml takes a
        // reference.
        return zplat::parseXmlText (text, zplat::textLimits::project);
    }
}
