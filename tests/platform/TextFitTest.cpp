#include "platform/TextFit.h"

#include <gtest/gtest.h>

namespace
{
    // Draws the text once as the framework lays it out and once through drawFitting, and returns
    // the record's verdict on each.
    std::pair<zfit::Note, zfit::Note> drawBoth (const juce::String& text, juce::Rectangle<int> box, int lines)
    {
        zfit::setRecording (true);
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        juce::Graphics g (image);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        zfit::takeNotes();
        zfit::drawFittedText (g, text, box, juce::Justification::centred, lines, zfit::minScale);
        zfit::drawFitting (g, text, box.toFloat(), juce::Justification::centred, lines);
        auto notes = zfit::takeNotes();
        zfit::setRecording (false);
        EXPECT_EQ (notes.size(), 2u) << text;
        if (notes.size() != 2)
            return {};
        return {notes[0], notes[1]};
    }
} // namespace

// A text wraps between its words; where a word would be broken to make it fit, it is drawn
// smaller first, and a word breaks only when even the smallest height cannot hold it on a line.
TEST (TextFit, ShrinksBeforeItBreaksAWord)
{
    struct Case
    {
        const char* text;
        juce::Rectangle<int> box;
        zfit::Fault plain;   // the framework's layout at the kit's font
        zfit::Fault fitting; // drawFitting
        bool smaller;        // whether drawFitting had to leave the kit's font
    };
    const Case cases[] = {
        {"DSK 1\nAUTO", {0, 0, 40, 40}, zfit::Fault::brokenWord, zfit::Fault::drawn, true},
        {"DSK 1\nAUTO", {0, 0, 26, 40}, zfit::Fault::brokenWord, zfit::Fault::drawn, true},
        {"DSK 1\nAUTO", {0, 0, 60, 40}, zfit::Fault::drawn, zfit::Fault::drawn, false},
        {"DSK  1 \n AUTO", {0, 0, 40, 40}, zfit::Fault::brokenWord, zfit::Fault::drawn, true},
        {"KEY 1\nON AIR", {0, 0, 40, 40}, zfit::Fault::outside, zfit::Fault::drawn, true},
        // Wider than the box at any readable height: breaking it is all that is left.
        {"DSK 1\nOVERGANGSAUTOMAAT", {0, 0, 40, 40}, zfit::Fault::outside, zfit::Fault::drawn, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + juce::String (" in ") + c.box.toString());
        const auto [plain, fitting] = drawBoth (c.text, c.box, 2);
        EXPECT_EQ (plain.fault, c.plain) << plain.describe();
        EXPECT_EQ (fitting.fault, c.fitting) << fitting.describe();
        const auto font = zfit::fittingFont (juce::Font (16.0f, juce::Font::bold), c.text, c.box.toFloat(), 2);
        EXPECT_EQ (font.getHeight() < 16.0f, c.smaller) << font.getHeight();
        EXPECT_GE (font.getHeight(), zfit::minHeight);
    }
}

// A list keeps row components below its last item, where nothing shows: they are not controls
// sticking out of the list. A child that does stick out of its parent still is.
TEST (TextFit, AListsSpareRowsAreNotOutsideTheirParent)
{
    struct Rows : juce::ListBoxModel
    {
        int count = 0;
        int getNumRows() override { return count; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    };
    for (const int count : {0, 2})
    {
        Rows rows;
        rows.count = count;
        juce::Component root;
        root.setSize (300, 200);
        juce::ListBox list ({}, &rows);
        root.addAndMakeVisible (list);
        list.setRowHeight (22);
        list.setBounds (10, 10, 200, 60);
        list.updateContent();
        juce::Label wide ({}, "x");
        root.addAndMakeVisible (wide);
        wide.setBounds (250, 10, 100, 20);

        const auto notes = zfit::checkTree (root);
        ASSERT_EQ (notes.size(), 1u) << count << ": " << (notes.empty() ? "" : notes[0].describe());
        EXPECT_EQ (notes[0].fault, zfit::Fault::outsideParent);
        EXPECT_EQ (notes[0].box, juce::Rectangle<float> (250.0f, 10.0f, 100.0f, 20.0f));
    }
}

// The notes of a picture drawn under a Keep scope stay out of the record and are noted again,
// as the owner of the moment, each time the picture is replayed; with the record off nothing is
// kept or replayed, and a picture drawn then says so.
TEST (TextFit, APicturesKeptNotesAreReplayedIntoTheRecord)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    const auto drawBoth = [&g] {
        zfit::drawText (g, "FITS", juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 20.0f), juce::Justification::centred);
        zfit::drawText (g, "A TEXT FAR TOO WIDE", juce::Rectangle<float> (0.0f, 30.0f, 40.0f, 20.0f),
                        juce::Justification::centred);
    };

    zfit::KeptNotes offRecord;
    {
        const zfit::KeptNotes::Keep keep (offRecord);
        drawBoth();
    }
    EXPECT_TRUE (offRecord.notes.empty());
    EXPECT_FALSE (offRecord.taken());

    zfit::setRecording (true);
    zfit::takeNotes();
    zfit::setOwner ("drawn");
    zfit::KeptNotes kept, inner;
    {
        const zfit::KeptNotes::Keep keep (kept);
        drawBoth();
        {
            const zfit::KeptNotes::Keep nested (inner);
            zfit::drawText (g, "INNER", juce::Rectangle<float> (0.0f, 60.0f, 100.0f, 20.0f), juce::Justification::centred);
        }
        inner.replay(); // a picture drawn inside another one: its notes join the outer one's
    }
    EXPECT_TRUE (zfit::takeNotes().empty());
    ASSERT_TRUE (kept.taken());
    ASSERT_EQ (kept.notes.size(), 3u);
    ASSERT_EQ (inner.notes.size(), 1u);

    for (const char* owner : {"first", "second"})
    {
        zfit::setOwner (owner);
        kept.replay();
        const auto notes = zfit::takeNotes();
        ASSERT_EQ (notes.size(), 3u) << owner;
        EXPECT_EQ (notes[0].fault, zfit::Fault::drawn);
        EXPECT_EQ (notes[1].fault, zfit::Fault::cut);
        EXPECT_EQ (notes[1].text, "A TEXT FAR TOO WIDE");
        EXPECT_EQ (notes[1].box, juce::Rectangle<float> (0.0f, 30.0f, 40.0f, 20.0f));
        EXPECT_EQ (notes[2].text, "INNER");
        for (const auto& n : notes)
            EXPECT_EQ (n.owner, owner);
    }
    zfit::setOwner ({});
    zfit::setRecording (false);
    kept.replay();
    zfit::setRecording (true);
    EXPECT_TRUE (zfit::takeNotes().empty());
    zfit::setRecording (false);
}
