#pragma once

#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace zdaw
{
    // The video-frame cache the arrangement shares with every holder; only its ready callback
    // is used by the main window so far.
    struct ThumbCache
    {
        std::function<void()> onReady;

        // The process-wide instance: created by the first holder, destroyed with the last.
        static std::shared_ptr<ThumbCache> shared();
    };

    // The arrangement page, in its first form: it draws the sections, the tracks and their clips
    // and offers the fields and callbacks the main window wires. Editing comes later.
    class ArrangeView : public juce::Component
    {
    public:
        struct GItem
        {
            int track = 0;
            int clip = 0;
            int start = 0;
        };

        // One clip of the clipboard with its track offset from the first copied track.
        struct CBItem
        {
            int trackOffset = 0;
            Clip clip;
        };
        static std::vector<CBItem> clipboard;

        // A scroll bar that reports its moves.
        class Scroll : public juce::ScrollBar
        {
        public:
            explicit Scroll (bool isVertical) : juce::ScrollBar (isVertical) {}
            std::function<void()> onMoved;
            void moved() override
            {
                if (onMoved)
                    onMoved();
            }
        };

        explicit ArrangeView (DawEngine& engine);
        ~ArrangeView() override;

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
        std::set<std::pair<int, int>> selection;
        std::shared_ptr<ThumbCache> thumbs;
        std::function<juce::StringArray()> browserFiles;
        int dropBar = -1;
        int dropTrack = -1;
        int pendingBar = 0;
        std::function<void()> onChanged;
        float barWidth = 18.0f;
        int selectedClip = -1;
        std::map<const Track*, int> laneChoice;

        void updateScroll();
        void renameTrack (int track);
        void selectAll();
        bool copySelected (bool cut);
        bool pasteAtPlayhead();
        bool deleteGroup();
        bool duplicateGroup();
        void filesDropped (const juce::StringArray& files, int x, int y);
        void select (int track);
        void showSlot (Track& track, int slot);
        int laneFor (Track& track) const;
        static int clipAt (Track& track, double bar);
        static void patternToNotes (Track& track, Clip& clip);

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;

        // Rows of the provisional drawing.
        static constexpr int rulerHeight = 54;
        static constexpr int headerWidth = 232;
        static constexpr int rowHeight = 64;

    private:
        DawEngine& engine;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangeView)
    };
}
