#pragma once

#include "instrument/song/AutoLane.h"
#include "instrument/song/SongBlock.h"
#include "instrument/ui/PageBase.h"
#include "instrument/ui/ScreenFrame.h"

#include <array>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace zui
{
    // The song's blocks on a bar ruler above the automation lane area. A click selects a block,
    // a double-click plays from it, a drag in the lane area draws the shown lane as straight
    // segments between successive mouse positions. Reads the song without its lock: every
    // writer of blocks and lanes runs on the message thread.
    class SongView : public juce::Component
    {
    public:
        explicit SongView (ZavoVSTProcessor& processor);

        // The song's length in beats: the sum of the blocks' bars times 4.
        double totalBeats() const;

        // The beat at x and the x of a beat on a view of width w, for a song of totalBeats t
        // (shown as at least 4 beats), 4 pixels of margin on each side. A view no wider than its
        // margins maps every x to beat 0 and every beat to x 4.
        static double beatAt (float x, float w, double t);
        static float xOf (double beat, float w, double t);

        // The block under x, -1 without blocks or on a view no wider than its margins.
        int blockAt (float x) const;

        // The bar-number step of the ruler for a song of so many bars.
        static int labelStep (int bars);

        // Lane value at y of the lane area, 0..1, and back.
        float valueAt (float y) const;
        float yOf (float value) const;

        // The lane area's caption: a hint without a shown lane, else the lane's name.
        juce::String caption() const;

        struct Areas
        {
            juce::Rectangle<float> blockStrip, laneArea;
        };

        // The strip and the lane area for a view of the given bounds.
        static Areas areasFor (juce::Rectangle<float> bounds);

        // Shows lane i (-1 for none) and repaints the lane area.
        void showLane (int i);

        // Selects block i and repaints the boxes of the block selected before and of block i.
        void selectBlock (int i);

        // Marks for repainting what changed since the last call: the whole view when anything but
        // the play position and the running block changed, else only the play head's old and new
        // columns and the boxes of the blocks that started or stopped running. The page calls it
        // on each tick, so that a playing song repaints a few columns a frame, not the view.
        void repaintChanges();

        // Makes the shown lane's thin line once the lane has rested since the last call, and on a
        // later call the record of which lines cover each pixel, so that showing another lane
        // waits for neither. The page calls it after each tick.
        void prepareLines();

        // Before the view is first shown: each lane's thin line, then the shown lane's wide one,
        // the lane area's pictures and what prepareLines makes at rest, one a call, so that
        // neither the first paint nor the first lane switch makes any of them. True when it
        // made one.
        bool prepareAhead();

        // The kept pictures of the lanes other than the shown one and of the shown lane's line,
        // as the last paint left them, each of the lane area.
        const juce::Image& otherLanesPicture() const { return otherLanes; }
        const juce::Image& shownLinePicture() const { return shownLine; }
        // Where they lie.
        const auto& pictureFrame() const { return frame; }

        // The lane's line through the pixel columns from `from` to `to` (and the vertices of
        // two more columns with points at either end): within that span it is drawn from the
        // same vertices, and its outline from the same segments with the same joins, as the whole
        // lane's line, so a paint clipped to the span shows the same pixels.
        juce::Path lanePath (const zavo::AutoLane& lane, double u, float from = -1.0e9f, float to = 1.0e9f) const;

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        // How many vertices of the lanes' lines a paint of the view makes, on a core: a view with
        // many long lanes shows the lanes other than the shown one over a few paints (the
        // SONG page's does), where the first paint would make all of them. No limit by default.
        size_t verticesPerPaint = std::numeric_limits<size_t>::max();
        // Whether the lanes not shown are all in the picture the view paints (and, where its
        // paints make that picture over a few, the shown lane's thin line made as well, which the
        // first switch to another lane would otherwise make).
        bool showsEveryLane() const { return otherLanesMade >= otherLanesToMake && ! shownThinToMake; }

        ZavoVSTProcessor* processor;
        int selectedBlock = 0;
        int selectedLane = -1;
        std::function<void (int)> onSelectBlock, onPlayFrom;
        juce::Rectangle<float> blockStrip, laneArea;
        bool drawing = false;
        double lastBeat = 0.0;
        float lastValue = 0.0f;

    private:
        void paintLanes (juce::Graphics& g, double u);

        // What the kept picture of the other lanes shows apart from their points and which lane
        // it leaves out, from the song's edit count, the view's size and the colour; the lanes'
        // edit counts as drawn are kept beside it. No point is read.
        juce::uint64 otherLanesKey (double u) const;

        // The x span over which a change of the lane's points between two beats changes its line.
        std::pair<float, float> lineSpan (const zavo::AutoLane& lane, double from, double to) const;

        // The same for everything the view shows apart from the play head, the running block and
        // the lanes' points (whose edit counts are kept apart).
        juce::uint64 contentKey() const;

        // The area block i's box covers with its outline; empty for no block.
        juce::Rectangle<int> blockArea (int i) const;

        // Draws a segment into the shown lane and repaints the columns whose line it changed.
        void drawSegment (double beatA, double beatB, float valueA, float valueB);

        // After a change the view has repainted itself, the content key it was showing is
        // brought up to date, so that the next tick does not repaint the whole view for it.
        void changeShown (juce::uint64 before);

        // The lanes other than the shown one, drawn once and kept while they, the song's length,
        // the view's size, the shown lane and the colours stay the same; a few changes to their
        // points are drawn again where they reach.
        juce::Image otherLanes;
        // Of the lanes the picture shows, how many are blended into it so far: a paint makes as
        // many lines as verticesPerPaint allows, and the view is painted again on each tick
        // until the picture shows them all.
        size_t otherLanesToMake = 0, otherLanesMade = 0;
        bool shownThinToMake = false;
        juce::uint64 otherLanesKeyShown = 0;
        int otherLanesLane = -1;   // the lane the picture leaves out
        std::vector<juce::uint32> otherLanesSeen;

        // The shown lane's line, kept the same way while its points, the view's size, the song's
        // length, the lane, whether it is on and the colour stay the same.
        juce::Image shownLine;
        juce::uint64 shownLineKey = 0;
        juce::uint32 shownLineSeen = 0;
        // The columns a drag drew into the shown lane since its line was last brought up to date.
        float drawnLeft = std::numeric_limits<float>::max(), drawnRight = std::numeric_limits<float>::lowest();

    public:
        // Where the kept pictures of the lane area lie on the pixels they are drawn onto.
        using Frame = ScreenFrame;

        // One lane's stroked line as the renderer covers the lane area's pixels: the calls a
        // fill of the stroke makes, in its order, so that replaying them with a colour blends
        // every pixel exactly as stroking the line would. Kept for each lane (the thin line of a
        // lane not shown, the wide one of the shown lane) while its points and the view's
        // geometry stay the same, so that choosing another lane strokes nothing it had before.
        struct Coverage
        {
            juce::uint64 key = 0;
            // A word each: what call (2 bits), its level (8 bits), its x (22 bits); a line's
            // width follows it in a word of its own. Row y's calls are those from rowStarts[y]
            // up to rowStarts[y + 1].
            std::vector<juce::uint32> runs, rowStarts;

            // The line through `path` stroked `width` pixels wide onto a picture of `frame`, in
            // the picture's columns given (all of them by default). A stretch's columns show what
            // the whole line's do when the path is the whole line's (SongView::lanePath's span)
            // from 16 pixels of the view before the stretch and its margin to 16 after. With a
            // picture of the frame given, the line is blended into it in `colour` as it is made,
            // as blendInto would blend it after.
            void cover (const juce::Path& path, float width, const Frame& frame,
                        juce::Range<int> columns = {0, std::numeric_limits<int>::max()},
                        juce::Image* picture = nullptr, juce::Colour colour = {});
            static constexpr int stripMargin = 4;

            // The lines of stretches of columns, left to right, as one.
            void join (const std::vector<Coverage>& strips);

            // Blends the lines in `colour` into a picture of the area they were made for, one
            // after the other as strokes in that order would, a row at a time.
            static void blendInto (juce::Image& picture, juce::Colour colour, const std::vector<const Coverage*>& lines);

            // Blends the columns of a line from `from` on into a picture that starts there.
            static void blendColumns (juce::Image& picture, juce::Colour colour, const Coverage& line, int from);

            // The same for a picture made so from other lines, where the lines `changed` touch
            // (those added to the list or left out of it since): those pixels are made again as
            // blendInto makes them on a clear picture, the rest are left as they are.
            static void blendAgainWhere (juce::Image& picture, juce::Colour colour,
                                         const std::vector<const Coverage*>& lines,
                                         const std::vector<const Coverage*>& changed);
        };

    private:
        // The frame the pictures and kept lines are made for: the last paint's, or before it
        // the one the view's place on the screen gives (for what is made ahead).
        Frame frame;
        juce::uint64 framePlaceKey = 0;   // the place's frame when the last paint found its own
        bool painted = false;
        Frame frameOfPlace() const;

        // What a lane's kept line shows: the view's geometry, the song's and the lane's edits.
        juce::uint64 coverageKey (size_t lane, float width, double u) const;
        // Brings the kept lines of the lanes named up to date, each in stretches of columns,
        // side by side where there are cores to share them; with a picture given, blends the
        // lanes' lines into it in their order, those made anew as they are made.
        // What is left of a paint's vertices of lines to make, on a core, and whether it made any.
        struct Budget
        {
            size_t left = std::numeric_limits<size_t>::max();
            bool madeAny = false;
        };
        // Within a budget, where one is given: the lanes up to the first whose line it leaves
        // no room for (a line made at least while it has made none); how many of the lanes named
        // it did.
        size_t makeCoverage (std::vector<Coverage>& kept, const std::vector<size_t>& lanes, float width, double u,
                             juce::Image* picture = nullptr, juce::Colour colour = {}, Budget* budget = nullptr);
        std::vector<Coverage> thinLines, wideLines;
        // One step of what a lane switch uses, made ahead: the stacks, then the other lanes'
        // wide lines. False when nothing was left (or a thin line is not made yet).
        bool prepareSwitches (double u);

        // Which lanes' thin lines cover each pixel of the lane area, in the lanes' order, and
        // with what call and level: what a lane switch needs to make the other lanes' picture
        // again where the two lines touch without replaying every line's row there. Made from
        // the kept thin lines and valid while they are the same.
        struct Stacks
        {
            std::vector<juce::uint64> keys;    // each lane's thin line key it was made from, 0 for none
            int width = 0, height = 0;
            // Pixel y * width + x has entries[starts[p]] up to entries[starts[p + 1]]: a word
            // each, the lane (6 bits), the call (2 bits) and its level (8 bits).
            std::vector<juce::uint32> starts;
            std::vector<juce::uint16> entries;

            // From the lines, lane by lane (null for a lane without one), in two calls of about
            // equal cost, so that a tick does not do both: the first counts each pixel's calls,
            // the second (with the same lines) writes them. True once made.
            bool make (const std::vector<const Coverage*>& lines, int width, int height);
            bool counted = false;
            std::vector<juce::uint64> countedKeys;
            bool madeFrom (const std::vector<const Coverage*>& lines, int width, int height) const;
            // As Coverage::blendAgainWhere does for every line but lane `leftOut`'s.
            void blendAgainWhere (juce::Image& picture, juce::Colour colour, int leftOut,
                                  const std::vector<const Coverage*>& changed) const;
        };
        Stacks stacks;
        // The thin lines of the lanes with points, lane by lane, null for the others.
        std::vector<const Coverage*> drawnThinLines() const;
        // The shown lane and its edits as prepareLines last found them.
        int restingLane = -1;
        juce::uint32 restingEdits = 0;

        // What the last repaintChanges found shown.
        struct Shown
        {
            bool valid = false;
            juce::uint64 content = 0;
            bool on = false, running = false;
            float playX = 0.0f;
            int runningBlock = -1;
            std::vector<juce::uint32> laneEdits;
        };
        Shown shown;
    };

    // Page 9 (tab SONG): song mode, loop and follow and the transport of the song; the selected
    // block's edits and slots; automation recording, playback and the lanes; and the view.
    class SongPage : public PageBase
    {
    public:
        explicit SongPage (ZavoVSTProcessor& processor);

        void resized() override;
        void tick() override;
        // The view's lines, a lane a step (SongView::prepareAhead).
        bool prepareAhead() override;

        void updateBlockControls();
        void refreshLanes (bool force);

        // "BLOCK k: n BAR(S)" for block index k of n bars.
        static juce::String blockText (int index, int bars);

        // Milliseconds for the REC blink; tests replace it.
        std::function<juce::uint32()> clockMs;

        SongView* view = nullptr;
        HoldButton* songButton = nullptr;
        HoldButton* recButton = nullptr;
        SimpleSeg *synthSeg = nullptr, *drumSeg = nullptr;
        juce::TextButton loopButton {"LOOP"}, followButton {"FOLLOW"}, playBlockButton {"PLAY BLOCK"},
            stopButton {"STOP"}, playSongButton {"PLAY SONG FROM START"}, addButton {"+ ADD"},
            duplicateButton {"DUPLICATE"}, deleteButton {"DELETE"}, moveLeftButton {"< MOVE"},
            moveRightButton {"MOVE >"}, barMinusButton {"- BAR"}, barPlusButton {"+ BAR"},
            playbackButton {"PLAYBACK"}, clearAllButton {"CLEAR ALL"}, laneOnButton {"LANE ON"},
            deleteLaneButton {"DELETE LANE"}, flattenButton {"FLATTEN"};
        std::array<juce::TextButton*, 4> lengthButtons {};
        juce::Label blockLabel, songLabel;
        juce::ComboBox laneBox;
        int shownLaneCount = -1;

    private:
        enum class Edit
        {
            add,
            duplicate,
            remove,
            left,
            right
        };
        void editBlocks (Edit edit);
        void editSelected (const std::function<void (zavo::SongBlock&)>& change);
        void blockEdited();
        static void setTextColour (juce::TextButton& button, juce::Colour colour);
    };
} // namespace zui
