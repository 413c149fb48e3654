#pragma once

#include "app/ui/PadButton.h"
#include "editors/ShapeBar.h"
#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zdaw
{
    // The bottom editor of note clips: a key column (drum voices on a drum track, a scrollable
    // range of pitches otherwise), a grid over the whole current clip, a velocity lane, a toolbar
    // of grid and edit pads and the note-shape strip. It edits the current clip of the engine's
    // selected track in place: every change goes through edit/commit, which bakes an active
    // shape and republishes the track. Clicked keys and notes are auditioned through the
    // engine's MIDI collector, stamped with the engine's clock (nowMs), which also times the
    // note-offs on the 30 Hz timer. Message thread only.
    class PianoRoll : public juce::Component, private juce::Timer
    {
    public:
        explicit PianoRoll (DawEngine& engine);
        ~PianoRoll() override;

        std::function<int()> currentClip;
        std::function<void()> onChanged;
        std::function<void (int)> onOpenInstrument;
        std::function<std::pair<int, std::vector<int>>()> currentScale;

        // Re-reads the selected track and clip: pads, top pitch, strip, layout.
        void refresh();
        int refreshes = 0;

        // Applies fn to the current note clip, then commits and repaints; nothing without one.
        void edit (std::function<void (Clip&)> fn);

        // Bakes an active shape into the clip's notes, resynchronises the selected track and
        // calls onChanged.
        void commit();

        // The current note clip and its track, or null.
        Clip* noteClip() const;
        Track* selectedTrack() const;
        bool isDrumTrack() const;
        double clipBeats() const;

        // Geometry of the last layout.
        int rowCount() const;
        float rowHeight() const;
        int pitchAtY (float y) const;
        int rowOfPitch (int pitch) const;
        float xOf (double beat) const;
        double beatAt (float x) const;
        int noteAt (juce::Point<float> p) const;
        int pitchOfRow (int row) const;

        // Auditions a pitch (nothing while the transport plays).
        void preview (int pitch, int velocity);

        // The velocity-lane gesture at a point.
        void velDrag (juce::Point<float> p);

        // The note menu and the background menu: each built and handled apart, so both can be
        // tested without opening them; the show functions open them asynchronously.
        juce::PopupMenu buildNoteMenu() const;
        void handleNoteMenu (int note, int id);
        void noteMenu (int note);
        juce::PopupMenu buildRollMenu (int pitch, double beat) const;
        void handleRollMenu (int id, int pitch, double beat);
        void rollMenu (int pitch, double beat);

        // The key the note tools work in: root pitch near the clip's notes and the scale.
        std::pair<int, std::vector<int>> keyOf (const Clip& clip) const;

        // The toolbar's actions.
        void setGrid (double beats);
        void quantise();
        void legato();
        void clearNotes();
        void octaveDown();
        void octaveUp();

        void paint (juce::Graphics& g) override;
        // Off: everything is painted layer by layer straight onto the screen, a dense clip's notes
        // and stems too; the reference the put-together panel is held to. (On a scaled screen,
        // where a picture of it would show blurred, the panel is painted so too.)
        bool composed = true;
        void resized() override;
        void lookAndFeelChanged() override { resized(); }
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        bool keyPressed (const juce::KeyPress& key) override;

        // The grid values of the four grid pads.
        static constexpr std::array<double, 4> gridValues { { 1.0, 0.5, 0.25, 0.125 } };
        static constexpr double noteOffDelayMs = 220.0;
        static constexpr int auditionVelocity = 100;

        // Pads, in toolbar order after the grid pads.
        std::array<PadButton, 4> gridPads { { PadButton ("1/4"), PadButton ("1/8"), PadButton ("1/16"),
                                              PadButton ("1/32") } };
        PadButton quantiseButton { "KWANTISEREN" }, legatoButton { "LEGATO" }, clearButton { "WISSEN" },
            octDownButton { "OCT -" }, octUpButton { "OCT +" }, openButton { "OPEN INSTRUMENT" };
        ShapeBar shapeBar;

        juce::Rectangle<int> gridArea, keyArea, velArea;
        double grid = 0.25;
        double newLength = 0.25;
        double dragStartBeat = 0.0;
        double dragOrigStart = 0.0, dragOrigLength = 0.0;
        int topPitch = 66;
        int selectedNote = -1;
        int dragMode = 0;   // 0 none, 1 move, 2 resize, 4 velocity
        int dragOrigPitch = 0;
        int newVelocity = 100;

        struct PendingOff
        {
            double dueMs;
            int pitch;
            int channel;   // the channel of its note-on
        };
        std::vector<PendingOff> pendingOffs;

        void timerCallback() override;

    private:
        DawEngine& engine;
        const Clip* lastClip = nullptr;
        uint64_t lastTrackUid = 0;

        void shapeChanged();
        // Places the toolbar's pads in what the width allows: the title gives way first, then the
        // pads shrink to what their texts need; when one row still cannot hold them (and the
        // editor is tall enough) the pads from OCT - on go to a second row. Returns the height of
        // that second row (0 when one row holds them).
        int layoutToolbar();
        static constexpr int titleWidth = 250, titleMinimum = 104, twoRowMinimumHeight = 200;
        int toolbarTitle = titleWidth;
        // The narrowest each pad shows its text at, for the texts and sizes measured.
        std::array<int, 10> leastWidths {};
        juce::String leastTexts;
        int lowestTopPitch() const;

        // The panel (the key column and the grid: their shade, the rows, keys and key names, the
        // grid lines and bar numbers, and a dense clip's notes) and, with a dense clip, the
        // velocity lane (its shade, its name and the stems), as paint last put them together; at
        // least the roll's size. A paint puts together what it reaches and draws it at once.
        // Inside the grid the rows change only from line to line and the grid lines only from
        // column to column, so those pixels are put together from one column of the rows and one
        // line of the grid lines; the panel's rounded corners, the bar numbers' boxes and the key
        // column are painted layer by layer.
        juce::Image panelPicture;
        juce::Image rowColumn, lineRow;
        // A dense clip's notes in the grid, whole pixels from a paint's own list (kept to spare
        // its allocation).
        struct Box
        {
            juce::Rectangle<int> whole;
            int shade;
        };
        std::vector<Box> boxes;
        std::vector<int> boxOrder;
        std::vector<uint64_t> stemMasks;
        // How far above the velocity lane a stem's head reaches (with its shaded edge).
        static constexpr int stemReach = 3;
        enum Layer
        {
            shadeLayer = 1,   // the panel's rounded shade
            rowLayer = 2,     // the grid's rows and their lines
            keyLayer = 4,     // the keys and their names
            lineLayer = 8,    // the grid's lines
            numberLayer = 16, // the bar numbers
        };
        // The layers of the panel, one after the other, as far as g's clip reaches.
        void paintPanel (juce::Graphics& g, int layers);
        // Puts the panel together in panelPicture within the part (inside the panel).
        void composePanel (juce::Rectangle<int> part, bool writeNotes, juce::Colour colour);
        // Writes a dense clip's notes but the selected one into panelPicture within the part of
        // the grid, as whole-pixel rectangles with cut corners in the track's opaque colour.
        void writeDenseNotes (juce::Rectangle<int> inGrid, juce::Colour colour);

        // The timer repaints what changed since its last look: the whole roll when anything but
        // the play head changed (looked at while the transport plays), else the play head's old
        // and new place. A drag, a new note and a wheel step repaint their own areas.
        void repaintChanges();
        uint64_t contentKey() const;
        juce::Rectangle<int> headArea (float x) const;
        // The areas note i covers in the grid and with its velocity stem, empty without it.
        juce::Rectangle<int> noteArea (int index) const;
        juce::Rectangle<int> stemArea (int index) const;
        // Repaints the areas of a change; the key seen before it is brought up to date, so that
        // the timer does not repaint the whole roll for it.
        void repaintShown (uint64_t before, std::initializer_list<juce::Rectangle<int>> areas);
        struct Shown
        {
            bool valid = false;
            uint64_t key = 0;
            bool head = false;
            float headX = 0.0f;
        };
        Shown shown;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRoll)
    };
}
