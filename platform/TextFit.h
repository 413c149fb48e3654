#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Text drawing shared by the three drawing kits (the workstation's, the instrument's and the live
// module's), with a record for tests. The draw functions paint exactly as the framework's
// Graphics::drawText and drawFittedText do; while recording is on (tests only) they also note
// every text they drew and every one they had to cut, squeeze below the kit's minimum or draw
// outside its box. checkTree notes controls left with no size or outside their parent and labels
// whose text does not fit. Message thread only, apart from the flag.
namespace zfit
{
    // What a text or a control did wrong, or Drawn for the plain record of a text drawn whole.
    enum class Fault
    {
        drawn,         // drawn whole inside its box (the record tests read texts from)
        cut,           // shortened with an ellipsis or lost lines
        squeezed,      // squeezed narrower than minScale, or drawn smaller than minHeight
        brokenWord,    // a line break inside a word that would fit on one line at minHeight
        outside,       // drawn past the edges of its box
        noSize,        // a visible control with no width or height
        outsideParent, // a visible control that sticks out of its parent
    };

    const char* faultName (Fault f);

    struct Note
    {
        Fault fault = Fault::drawn;
        juce::String owner; // the component being checked or painted, when known
        juce::String text;
        juce::Rectangle<float> box; // in the owner's coordinates
        juce::String detail;        // what was measured

        juce::String describe() const;
    };

    // The narrowest a kit squeezes a line (of its natural width) and the smallest text height it
    // draws; below either a text counts as squeezed.
    constexpr float minScale = 0.7f;
    constexpr float minHeight = 7.5f;

    // Test mode: while on, the draw functions check and note. Off at start.
    void setRecording (bool on);
    bool recording() noexcept;

    // The owner named in notes made from now on (tests set it while they paint one component).
    void setOwner (const juce::String& owner);

    // Takes every note made since the last call.
    std::vector<Note> takeNotes();

    // The texts of a picture a kit keeps and draws again and again (a panel's face, its title
    // and scales). While the record is on, a picture drawn under a Keep scope keeps the notes its
    // texts make, instead of noting them, and replay() notes them again, as the owner of the time,
    // each time the picture is shown: the record then holds what the screen shows. A picture
    // drawn while the record was off holds no notes, so a kit draws it again when the record's
    // state differs from the one it was drawn in (taken()).
    class KeptNotes
    {
    public:
        // While it lives, notes go to the kept notes (emptied first) rather than the record.
        class Keep
        {
        public:
            explicit Keep (KeptNotes& into);
            ~Keep();

        private:
            KeptNotes& kept;
            JUCE_DECLARE_NON_COPYABLE (Keep)
        };

        // Notes the kept notes again (while recording).
        void replay() const;

        // Whether they were taken with the record on.
        bool taken() const noexcept { return takenWhileRecording; }

        std::vector<Note> notes;

    private:
        bool takenWhileRecording = false;
    };

    // The framework's text calls, checked while recording.
    void drawText (const juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                   juce::Justification justification, bool useEllipses = true);
    void drawText (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                   juce::Justification justification, bool useEllipses = true);
    void drawText (const juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                   juce::Justification justification, bool useEllipses = true);
    void drawFittedText (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                         juce::Justification justification, int maxLines,
                         float minimumHorizontalScale = 0.0f);
    void drawFittedText (const juce::Graphics& g, const juce::String& text, int x, int y, int width,
                         int height, juce::Justification justification, int maxLines,
                         float minimumHorizontalScale = 0.0f);

    // The font that shows the text whole in the box: the given font when the text fits on as many
    // lines as the box holds (at most maxLines), else the largest smaller height down to
    // smallest that does; smallest when none does. A layout that breaks a word counts as not
    // fitting while the word would fit on its line at minHeight: the text shrinks first.
    juce::Font fittingFont (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box,
                            int maxLines, float smallest = minHeight);

    // Draws the text whole where the box allows: on one line, else wrapped between words onto as
    // many lines as the box holds (at most maxLines), else in a smaller font down to smallest;
    // a word breaks only where even that cannot hold it on its line, and only what still does
    // not fit is cut (and noted while recording). Uses the Graphics' current font.
    void drawFitting (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                      juce::Justification justification, int maxLines = 2, float smallest = minHeight);

    // Where the framework's look-and-feel puts a text button's text for this font (indented for
    // the corners and the connected edges; no width when the button is too narrow), and the
    // colour it gives it; for kits that draw button texts through the functions above.
    juce::Rectangle<int> buttonTextBox (const juce::TextButton& button, const juce::Font& font);
    juce::Colour buttonTextColour (const juce::TextButton& button);

    // Whether the text drawn with this font fits the box on at most maxLines lines with the
    // framework's fitted layout (squeezing no narrower than minScale).
    bool fits (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, int maxLines);

    // Checks the box of a text the way the draw functions do and notes what it finds (while
    // recording); for painters that place texts themselves.
    void check (const juce::Font& font, const juce::String& text, juce::Rectangle<float> box, int maxLines,
                float minimumHorizontalScale, bool ellipsis);

    // Walks root and the visible components under it and notes, with the component's
    // path as owner and boxes in root's coordinates: visible controls (buttons, sliders, combo
    // boxes, text editors, labels) with no size, components that stick out of their parent
    // (except a viewport's content, which scrolls, and a list's spare rows past its last item),
    // and labels whose text does not fit as the look-and-feel draws it. Works whether or not
    // recording is on.
    std::vector<Note> checkTree (juce::Component& root);

    // The component's name for notes: what the namer gives (a kit can name its own controls),
    // else its name or id, else its class (with a button's text). Empty for the framework's
    // inner parts (a viewport's holder, a list's rows), which paths leave out.
    juce::String nameOf (const juce::Component& c);
    void setNamer (std::function<juce::String (const juce::Component&)> namer);

    // path / name, or path alone for an empty name.
    juce::String join (const juce::String& path, const juce::String& name);
} // namespace zfit
