#pragma once

#include "app/ui/Draw.h"
#include "editors/ThumbCache.h"
#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace zdaw
{
    // The arrangement page (page 0 of the main window): tracks as rows by bars as columns, with
    // the section strip and the bar ruler on top, a fixed track header on the left, clips drawn
    // with a preview of their content, an optional automation lane under instrument tracks, the
    // loop range, the play position and two scroll bars. It keeps no copy of the engine's project,
    // only pictures of how it drew it, which it compares with the project to find what changed:
    // the interface timer's refresh repaints only that. Its edits change the model in place and
    // publish each touched track with DawEngine::syncTrack.
    //
    // Message thread only.
    class ArrangeView : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public juce::DragAndDropTarget
    {
    public:
        // One clip of a group move: its track, index and start bar when the move began.
        struct GItem
        {
            int track = 0;
            int clip = 0;
            int start = 0;
        };

        // One row of the clipboard: the copied clip with its start relative to the earliest
        // copied clip, its track relative to the lowest copied track, and that track's kind.
        struct CBItem
        {
            int trackOffset = 0;
            int trackKind = 0;
            Clip clip;
        };

        // The clipboard of every arrangement view of the process, kept across projects; only a
        // copy or cut replaces it. clipboardKind is the first row's track kind, -1 before the
        // first copy.
        static std::vector<CBItem> clipboard;
        static int clipboardKind;

        // A scroll bar that reports its moves: a drag, a click or a new range start from code
        // that notifies.
        class Scroll : public juce::ScrollBar, private juce::ScrollBar::Listener
        {
        public:
            explicit Scroll (bool isVertical) : juce::ScrollBar (isVertical) { addListener (this); }
            ~Scroll() override { removeListener (this); }
            std::function<void()> onMoved;

        private:
            void scrollBarMoved (juce::ScrollBar*, double) override
            {
                if (onMoved)
                    onMoved();
            }
        };

        // Layout, in pixels.
        static constexpr int headerWidth = 232; // the timeline starts here
        static constexpr int rulerHeight = 54;  // section strip and ruler
        static constexpr int rulerTop = 30;     // the ruler below the section strip
        static constexpr int rowHeight = 74;    // a track row
        static constexpr int laneHeight = 64;   // the automation lane under a row
        static constexpr int barThickness = 12; // scroll bars
        static constexpr float minBarWidth = 4.0f;
        static constexpr float maxBarWidth = 120.0f;
        static constexpr float zoomStep = 1.15f;

        explicit ArrangeView (DawEngine& engine);
        ~ArrangeView() override;

        //==============================================================================
        // Callbacks the main window sets; each is tested before a call.
        std::function<void (int)> onSelectTrack;
        std::function<void (int)> onOpenInstrument;
        std::function<void (int)> onPickSample;
        std::function<void (int)> onPickVideo;
        std::function<void (int, int)> onExportClipMidi;
        std::function<std::pair<int, std::vector<int>>()> currentScale;
        std::function<void (int, int, int)> onRateClip;
        std::function<void (int)> onRegenerateTrack;
        std::function<void (int)> onBounceTrack;
        std::function<void (int)> onOpenStrip;
        std::function<void (int)> onEffectMenu;
        std::function<void (int)> onKnobMenu;
        std::function<void (const juce::String&)> onStatus;

        std::set<std::pair<int, int>> selection; // the group selection (track, clip)
        std::shared_ptr<ThumbCache> thumbs;      // video frames, shared by every holder
        std::function<juce::StringArray()> browserFiles;
        int dropBar = -1;   // bar under a file drag, -1 none
        int dropTrack = -1; // track under that drag, -1 none
        int pendingBar = 0; // bar for the sample and video pickers
        std::function<void()> onChanged;
        float barWidth = 18.0f;                 // pixels a bar, 4..120
        int selectedClip = -1;                  // clip on the engine's selected track, -1 none
        std::map<const Track*, int> laneChoice; // automation lane shown per track

        //==============================================================================
        // Geometry, shared by painting, hit testing and the mouse editing.
        double firstBar() const;           // start of the horizontal scroll
        float xOfBar (double bar) const;   // x of a (fractional) bar
        double barAt (float x) const;      // fractional bar under x
        int rowHeightOf (int track) const; // 74, or 138 with the lane shown
        int rowTop (int track) const;      // y of a track row's top
        int trackAt (int y) const;         // track under y, -1 none
        int totalRowsHeight() const;

        // Recomputes both scroll ranges from the project's length and the rows.
        void updateScroll();
        // Repaints what a horizontal scroll or a zoom changes: all but the headers.
        void repaintTimeline();

        // The lane shown for a track: 0 without an instrument or lanes, else the chosen lane
        // clamped to the instrument's lanes.
        int laneFor (Track& track) const;
        // The clip under a bar position; later clips win where clips overlap. -1 none.
        static int clipAt (Track& track, double bar);
        // The automation value 0..1 under y in the track's lane.
        float autoVal (int track, float y) const;
        // Makes a track the engine's selected track (a new track forgets the selected clip).
        void select (int track);
        // Switches the track's instrument to a pattern slot, then reports the selected track.
        void showSlot (Track& track, int slot);

        // The section pill's text: the name, then for a section with its own tempo three blanks
        // and the tempo, " > " and the end tempo for a ramp, and " BPM".
        static juce::String sectionLabel (const Section& section);

        //==============================================================================
        // Selection, clipboard and group edits.
        std::vector<std::pair<int, int>> targets() const;
        void eraseTargets (const std::vector<std::pair<int, int>>& pairs);
        void selectAll();
        bool duplicateGroup();
        bool deleteGroup();
        bool copySelected (bool cut);
        bool paste (int track, int bar);
        bool pasteAtPlayhead();
        // Keeps the selected clip of the track whole and trims or removes what overlaps it; the
        // selected clip becomes the track's first. Publishes the track.
        void resolveOverlaps (int track);

        //==============================================================================
        // Sections, bars and tempo.
        void sectionMenu (double bar);                       // shows the section strip's menu
        juce::PopupMenu buildSectionMenu (double bar) const; // the menu itself
        void sectionMenuChosen (int id, double bar);         // acts on a chosen item id
        void addSection (int bar);                           // dialog "Nieuwe sectie"
        void renameSection (int index);                      // dialog "Sectie"
        void tempoDialog (int index);                        // dialog "Tempo van NAME"
        void insertBars (int at, int count, int source);
        void removeBars (int from, int count);

        // What the dialogs do with their fields on OK. A section is found again by its start
        // and name; when none matches nothing changes (false).
        void applyAddSection (int bar, const juce::String& name, const juce::String& length);
        bool applyRenameSection (int start, const juce::String& oldName, const juce::String& name,
                                 const juce::String& length);
        bool applyTempo (int start, const juce::String& name, const juce::String& bpmText,
                         const juce::String& endText);

        // The section under a bar (the last match in list order), -1 none.
        int sectionAt (double bar) const;
        // The index of the section with this start and name (the last match), -1 none.
        int findSection (int start, const juce::String& name) const;

        // Section menu item ids.
        enum SectionMenuId
        {
            newSectionId = 1,
            loopSectionId = 2,
            playSectionId = 3,
            renameSectionId = 4,
            tempoSectionId = 5,
            tempoResetId = 6,
            duplicateSectionId = 7,
            insertBarsId = 8,
            removeWithClipsId = 9,
            removeMarkerId = 10,
            colourBaseId = 20 // 20..27: "Kleur 1" .. "Kleur 8"
        };

        //==============================================================================
        // Track, clip and empty-area menus (ArrangeMenus.cpp): each is built as data and acted
        // on by item id, so both run without a popup; the menus shown find their track again by
        // identity and their clip by its bars, and do nothing when either is gone.
        void trackMenu (int track);
        juce::PopupMenu buildTrackMenu (int track) const;
        void applyTrackMenu (int track, int id);
        void clipMenu (int track, int clip, double bar);
        juce::PopupMenu buildClipMenu (int track, int clip, double bar) const;
        void applyClipMenu (int track, int clip, double bar, int id);
        void emptyMenu (int track, int bar);
        juce::PopupMenu buildEmptyMenu (int track, int bar) const;
        void applyEmptyMenu (int track, int bar, int id);
        // What a shown menu's result does: finds the track by its uid (and the clip by its index
        // and bars) and applies the item, or does nothing when they are gone.
        void trackMenuChosen (uint64_t trackUid, int id);
        void clipMenuChosen (uint64_t trackUid, int clip, int start, int len, double bar, int id);

        // The rename dialog "Naam van het spoor" (the mixer's rename calls it too), and what its
        // OK does: the first 24 characters in upper case, on the track it was opened for.
        void renameTrack (int track);
        bool applyRenameTrack (uint64_t trackUid, const juce::String& name);
        // The delete confirmation, and what its "Verwijderen" does.
        void confirmDeleteTrack (int track);
        bool applyDeleteTrack (uint64_t trackUid);
        // A copy of the track at the end of the list: instrument state, clips, volume and pan.
        bool duplicateTrack (int track);
        // An empty note clip of len bars at the bar, made current.
        void addNoteClip (int track, int bar, int len);
        // The index of a track of this view's engine, -1 when it is no longer in the project.
        int indexOfTrack (uint64_t trackUid) const;

        // Menu item ids (the note tools use cliptools::menuBase + tool number in the clip menu).
        enum TrackMenuId
        {
            tmOpenInstrument = 1, tmAddSample, tmRename, tmToggleLane, tmMute, tmSolo, tmDuck, tmVolReset,
            tmPanCentre, tmRevNone, tmRev25, tmRev50, tmDelayNone, tmDelay20, tmNewNoteClip, tmPaste,
            tmRegenerate, tmBounce, tmStrip, tmEffect, tmKnobs, tmUp, tmDown, tmDuplicate, tmDelete,
            tmColourBase = 40,   // + 0..7
            tmMidiOutBase = 50,  // + 0 (off) .. 16
            tmLaneBase = 100,    // + lane index
            tmProgramBase = 1000 // + program index, at most 120
        };
        enum ClipMenuId
        {
            cmLoop = 1, cmFit, cmLengthOfSample, cmTempo, cmExportMidi, cmRateGood, cmRateBad, cmRegenerate,
            cmClearNotes, cmToNotes, cmCopy, cmCut, cmPasteAfter, cmDuplicate, cmRepeat2, cmRepeat4, cmRepeat8,
            cmRepeatSection, cmDoubleLength, cmSplit, cmLoopClip, cmPlayClip, cmDelete,
            cmVolumeBase = 30,   // + 0..4: -6, -3, 0, +3, +6 dB
            cmFadeInBase = 40,   // + 0..4: none, 1 beat, 1, 2, 4 bars
            cmFadeOutBase = 50,
            cmSlotBase = 60      // + slot 0..7 (the note tools take 100 .. 144)
        };
        enum EmptyMenuId
        {
            emNoteClip = 1, emPatternClip, emSample, emVideo, emPaste, emLoop4, emLoop8, emLoop16, emPlay, emSection
        };

        //==============================================================================
        // Samples that a paint found missing from the engine's cache are loaded again off the
        // paint, each at most every 2 s; a track whose file loads is synchronised again. The
        // view's timer calls retryMissing; tests call it with their own clock.
        void retryMissing();
        std::function<double()> nowMs{[] { return juce::Time::getMillisecondCounterHiRes(); }};
        static constexpr double retryIntervalMs = 2000.0;

        //==============================================================================
        // What the next frame must paint again, found by comparing with what the screen shows:
        // the rows' headers and tiles whose pictures changed (an edit, a clip starting to play, a
        // scroll, a zoom step, the tiles a zoom paints again at the new scale), the meters whose
        // lit segments changed, the play line's old and new columns with its glow, a lane title
        // that changed, the section strip and ruler when what they show changed; the whole view
        // when the look or the language changed. It remembers what it reported, so asking again
        // with nothing changed gives an empty list.
        juce::RectangleList<int> changedAreas();
        // The interface timer's refresh: repaints the changed areas only. While a zoom's
        // stretched picture is painted again at the new scale, the view's own frame timer calls
        // it until the picture has settled.
        void refresh();

        // What lies under the view where its host shows it.
        using Underlay = zdaw::Underlay;
        // With a source the view is opaque (the host draws nothing under it): each paint puts the
        // rows over the host's picture itself, where they or the picture changed since it last
        // did, into an opaque picture that it draws instead of the see-through rows. The pixels
        // are those of the rows drawn over the picture; drawing them costs the framework a copy
        // where the rows cost it a blend pixel by pixel, and what lies under them a paint of its
        // own. Where the picture does not reach under the whole view, and without a source (null),
        // the view paints as a see-through one would.
        void setUnderlay (std::function<Underlay()> source);

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        void resized() override;
        // Mouse editing and drops (ArrangeMouse.cpp).
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void fileDragMove (const juce::StringArray& files, int x, int y) override;
        void fileDragExit (const juce::StringArray& files) override;
        void filesDropped (const juce::StringArray& files, int x, int y) override;
        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDragMove (const SourceDetails& details) override;
        void itemDragExit (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;
        // The bar a drop at x lands on (the timeline's left edge for x in the header).
        int dropBarAt (int x) const;
        // Keeps the given clips of a track whole (they never trim each other) and trims or
        // removes what else overlaps them; the kept clips come first. Publishes the track.
        void resolveGroupOverlaps (int track, const std::vector<int>& keep);
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        // One row as the view shows it, painted directly (the kept pictures are neither read nor
        // changed): the reference the kept pictures are compared with.
        void paintTrack (juce::Graphics& g, int track, double firstVisible, double lastVisible);
        // A clip's texts; none in a row's overview, which a zoom only ever shows stretched, at a
        // scale where no label has room.
        void clipText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification) const;
        bool overviewPass = false;
        void paintClipContent (juce::Graphics& g, Track& track, const Clip& clip, juce::Rectangle<float> area,
                               juce::Colour colour);

        // False while a zoom's stretched picture is still being painted again at the new scale:
        // the frames painted then are not yet the ones a fresh paint shows. Each refresh paints
        // a few of its tiles again, once the zoom rests.
        bool pictureSettled() const { return ! composite.approximate; }

        Scroll hScroll{false};
        Scroll vScroll{true};

        //==============================================================================
        // Drag state of the mouse editing. mouseDown only selects the track and the clip under
        // the mouse and opens the section menu for now; the drags (loop range, play position,
        // knobs, clip move and resize, Alt copy, group move, rubber band, lane drawing) and the
        // file and browser drops build on these fields, the geometry above, resolveOverlaps and
        // the drop marker (dropBar, dropTrack) that paintTrack already draws.
        std::vector<GItem> groupItems;
        juce::Point<float> bandStart, bandEnd;
        std::set<std::pair<int, int>> bandBase;
        int dragMode = 0;
        int dragTrack = -1;
        int dragClip = -1;
        int dragStart = 0;
        int dragLen = 0;
        double dragGrab = 0.0;
        double autoBeat = 0.0;
        float dragValue = 0.0f;
        float autoValue = 0.0f;

    private:
        DawEngine& engine;

        // The tracks the selection's indices refer to: a change of the track list (a track
        // added, removed or moved) makes the selection name other clips, so it is cleared.
        // The track list a selection was seen with (noted at the first paint, click or edit that
        // finds it, forgotten when it is empty): once the list changes the pairs would name other
        // clips, so the selection is cleared.
        std::optional<std::vector<uint64_t>> selectionTracks;
        std::vector<uint64_t> trackIds() const;
        bool selectionStale() const;
        void forgetStaleSelection();

        // Paths a paint found missing, with the time of their last load attempt (0 = never).
        std::map<juce::String, double> missing;
        struct RetryTimer : juce::Timer
        {
            std::function<void()> tick;
            void timerCallback() override { tick(); }
        };
        RetryTimer retryTimer;
        RetryTimer frameTimer; // calls refresh while a zoom settles

        // The rows as last painted, without their meters, by track: the header as one picture
        // and the timeline as tiles of tileWidth pixels fixed to the bars (tile k shows the
        // timeline's pixels from k * tileWidth, counted from bar 0). Each is
        // painted again only when what it shows has changed (its key): the 30 Hz refresh of a
        // large project repaints the pictures that changed, the meters and the play line's
        // columns, and a scroll, which moves by whole pixels, paints only the tiles it brings
        // into the view. Tiles more than keptTiles beyond the view are let go.
        static constexpr int tileWidth = 256;
        static constexpr int keptTiles = 8;
        static constexpr float clipReach = 16.0f; // how far a clip's glow and outline reach beyond it
        struct Picture
        {
            uint64_t key = 0;
            juce::Image image;
        };
        struct RowPictures
        {
            Picture header;
            std::map<int64_t, Picture> tiles;
            bool headerShown = false;            // the composite holds the header picture
            std::map<int64_t, uint64_t> shown;   // tile -> the key of the tile the composite holds
            std::vector<uint8_t> columns;        // per timeline column, while approximate
            std::map<int64_t, Picture> overview; // the whole song at minBarWidth, in tiles
        };
        std::map<uint64_t, RowPictures> rowPictures;

        // The rows below the ruler put together as the view shows them (headers and timelines,
        // without the meters and the lanes' titles), so that a frame draws one picture. Each
        // header and tile is drawn into it again when its key changes; a scroll moves none of its
        // pixels (the timelines are kept round, see keptAreas) and draws in only what it brings
        // into the view. A zoom stretches the picture as it was
        // to the new scale (and the row's overview where it did not reach) and then paints the
        // tiles at the new scale again: while the zoom goes on at most tilesWhileZooming a step
        // and only those over columns that show nothing, once it rests tilesAfterZoom a refresh,
        // until every one is exact again (settled); until then the view's frame timer refreshes
        // it at 60 Hz.
        static constexpr int64_t overviewTiles = 32; // the overview's first 2048 bars
        static constexpr int tilesWhileZooming = 2;
        static constexpr int tilesAfterZoom = 4;
        enum Column : uint8_t
        {
            empty,     // holds nothing (brought in by a scroll): its tiles are drawn in at once
            stretched, // holds a picture, stretched or exact
            blank      // shows nothing at this scale yet: its tiles are painted first
        };
        struct Composite
        {
            juce::Image image;
            uint64_t layout = 0;
            float barWidth = 0.0f;
            int64_t offset = 0;
            bool approximate = false;
            uint64_t turn = 0; // the row the tiles painted again start from, in turn
            juce::Rectangle<int> exposed; // what the scroll being composed brought into view
        };
        Composite composite;

        // The rows in view as the composite places them.
        struct Row
        {
            int index, top, height;
            uint64_t uid;
        };
        std::vector<Row> rows;
        // Where the composite changed since the last changedAreas: a paint that composes may
        // change it outside the area it paints, which the next refresh then repaints.
        juce::RectangleList<int> composed;
        // Brings the composite up to date with the project and the view (the rows in view, their
        // headers and tiles, a scroll or zoom step, the tiles a zoom paints again, the tiles
        // painted ahead and the overviews), noting in `composed` what it changed. A refresh
        // paints the waiting tiles of a zoom once it rests; a paint does only while it zooms.
        void compose (bool fromRefresh);
        // Draws the composite (unless the frame below holds it), the lanes' titles and the meters
        // over it, within the clip.
        void paintRows (juce::Graphics& g, bool withComposite);
        // Notes a change of the composite: for the next changedAreas and for the frame.
        void noteComposed (juce::Rectangle<int> area);

        // With an underlay: the view as it lies under the band, the titles, the meters and the
        // play line, in view coordinates: the underlay, with the composite put over it below the
        // ruler. Only what a paint shows is brought up to date (stale: where the composite
        // changed since it was put over the underlay); a new underlay or key, size, or placement
        // makes all of it stale.
        std::function<Underlay()> underlay;
        struct Frame
        {
            juce::Image image;
            uint64_t key = 0;
            juce::RectangleList<int> stale;
        };
        Frame opaqueFrame;
        juce::Image bandPicture; // a band of the frame put together for one paint
        // Brings the frame up to date where the clip reaches and draws it; false (nothing drawn)
        // where the underlay does not cover the view.
        bool paintFrame (juce::Graphics& g);
        // Whether the underlay lies under the whole view, and the key of the frame over it.
        bool underlayCovers (const Underlay& under) const;
        uint64_t frameKey (const Underlay& under, bool withRows) const;
        uint64_t stretches = 0, stretchesRefreshed = 0; // zoom steps, and those a refresh has seen
        // The bounds of what the last refresh asked to repaint and the view it composed for (size,
        // scale, scroll): the paint of that area alone that follows does not compose again.
        juce::Rectangle<int> asked;
        std::optional<std::pair<std::array<double, 5>, uint64_t>> composedFor;
        // The view's size, scale and scroll, and a key of the tracks' order and rows' heights:
        // a paint after a track was added, removed, moved or its lane opened composes again.
        std::pair<std::array<double, 5>, uint64_t> viewState() const;

        // What the screen shows of what moves without an edit, as the last refresh found it: the
        // play position, the meters' levels (by track uid) and the keys of the band and of the
        // lanes' titles. A paint draws them as they are; where that differs from what the last
        // refresh found (a paint between two refreshes), it leaves the next refresh to paint
        // them whole again: the play positions drawn since (strays), a meter forgotten, the
        // band's key cleared.
        struct Shown
        {
            bool valid = false;
            uint64_t look = 0, band = 0;
            double position = 0.0;
            bool playing = false;
            std::map<uint64_t, std::pair<float, float>> meters;
            std::map<uint64_t, uint64_t> titles;
        };
        Shown seen;
        std::vector<std::pair<double, bool>> strays;
        uint64_t bandKey() const;
        uint64_t titleKey (const Row& row) const;
        float playX (double position) const;
        juce::Rectangle<int> playArea (double position, bool playing) const;
        std::pair<float, float> meterLevels (const Row& row);
        static juce::Rectangle<int> meterArea (int top);

        // The meter with 0 .. 10 of its segments lit, drawn once for the look.
        std::vector<juce::Image> meterPictures;
        uint64_t meterLook = 0;
        const juce::Image& meterPicture (float level);
        static int litSegments (float level);
        // Stretches the composite to the new scale; with a frame that is up to date for `under`
        // (else null), each stretched line is put over the underlay into the frame as it is
        // made. The frame's area it brought up to date so is returned.
        juce::RectangleList<int> stretchComposite (int64_t offset, const Underlay* under);
        void shiftComposite (int64_t offset);
        std::vector<std::pair<juce::Rectangle<int>, int>> keptAreas (juce::Rectangle<int> area) const;
        bool paintMeters = true; // off while a header is painted into its picture
        static int64_t floorDiv (int64_t a, int64_t b);
        uint64_t headerKey (int track);
        uint64_t rowKey (int track);
        uint64_t tileKey (int track, int64_t tile, double startBar, uint64_t row);
        void paintHeader (juce::Graphics& g, int track, float top);
        void paintTimeline (juce::Graphics& g, int track, double startBar, float left, float right, float top,
                            bool titles);
        void paintLaneTitle (juce::Graphics& g, int track, float top, float right);
        void paintMetersOf (juce::Graphics& g, int track);
        void paintMeterPictures (juce::Graphics& g, float top, std::pair<float, float> levels);

        // A sample of the engine's cache, or null; never opens a file.
        std::shared_ptr<Sample> cachedSample (const juce::String& path);

        void showDialog (const juce::String& title, const juce::String& message,
                         const std::vector<std::pair<juce::String, juce::String>>& fields,
                         std::function<void (const juce::StringArray&)> onOk);

        void afterSectionEdit();
        void resetDrag();
        bool validClip (int track, int clip) const;
        void startPlaying (double beat);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangeView)
    };
} // namespace zdaw
