#pragma once

#include "instrument/ui/Content.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ZavoVSTProcessor;

// The instrument's editor window: one ZavoContent laid out at 1480 x 1092 and scaled by a
// transform to the window, which keeps the design's aspect ratio between 740 x 546 and
// 2960 x 2184. The scale never goes below 0.75, where the kit's smallest texts are still
// readable: in a window narrower than that needs, the scaled content sits in a holder that
// scrolls. Closing it stores its scale and page in the settings file.
class ZavoVSTEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZavoVSTEditor (ZavoVSTProcessor& processor);
    ~ZavoVSTEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Builds the content anew in the current theme and shows the page the old one showed.
    void rebuild();

    // The "scale" of the settings file clamped to 0.5..2.0; 0.86 without one.
    static double savedScale();
    // The size an editor opens at, and the theme it opens in (the stored one, a host's own or
    // a gift's), which it applies.
    static juce::Rectangle<int> openingBounds();
    // The scale the content is shown at in an editor opened at a stored scale (its window's
    // width in whole pixels over the design width: 1272 / 1480 for the usual 0.86).
    static float shownScale (double storedScale);
    static void applyOpeningTheme();

    // The content shown now (replaced by rebuild).
    ZavoContent* content() const { return shown.get(); }

    // The smallest scale the content is shown at.
    static constexpr float minContentScale = 0.75f;

    // How the content sits in a window of the given size: its scale (the window's width over
    // the design width, but at least minContentScale) and the size of the scaled content the
    // holder scrolls over, never smaller than the window.
    struct Placement
    {
        float scale = 1.0f;
        int width = 0, height = 0;
    };
    static Placement placementFor (int width, int height);

    // The scrolling holder the scaled content sits in.
    juce::Viewport& holder() { return scroller; }

    ZavoVSTProcessor& processor;

private:
    juce::Component frame; // the scaled content's room inside the holder
    juce::Viewport scroller;
    std::unique_ptr<ZavoContent> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavoVSTEditor)
};

// What the first editor of a process would draw anew as it opens (33 ms of panels, control faces,
// the analyser and the photo on the screen's pixels, two frames), drawn ahead while no editor is
// open: a content nobody sees, placed as an editor opening at its stored size places it, does
// its preparation from the page that editor shows on (ZavoContent::prepareForAnEditor), a slice
// of ZavoContent::prepareSliceMs every everyMs, from startAfterMs after it was made (once the
// photo's warm-up is done), then goes. The pictures stay shared, so the editor opened later, and
// each page it shows first, copies them. Once a process: an editor opening stops it where it
// stands (what it drew is kept). Message thread only.
class ZavoEditorAhead : private juce::Timer
{
public:
    explicit ZavoEditorAhead (ZavoVSTProcessor& processor);
    ~ZavoEditorAhead() override;

    // Starts one for the processor unless one ran or runs in the process, or an editor opened.
    static std::unique_ptr<ZavoEditorAhead> startFor (ZavoVSTProcessor& processor);
    // Stops the one at work, if any (an editor opens).
    static void stopAny();

    // One slice (the first one builds the content); false once all is drawn, or stopped.
    bool slice (double sliceMs = ZavoContent::prepareSliceMs);
    bool done() const { return finished; }

    static constexpr int startAfterMs = 1000, everyMs = 40;

private:
    void timerCallback() override;
    void finish();

    ZavoVSTProcessor& processor;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<ZavoContent> content;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavoEditorAhead)
};
