/*
 * Keeps a borrowed page at least as large as its minimum inside a scrolling viewport. A resize
 * runs the base class first and then layout, which weighs the minimum against the room left beside
 * the bars, sizes the page and recolours the bars from the current theme.
 */
#include "app/ui/ScrollWrap.h"
#include "app/ui/Look.h"

namespace zdaw
{
    ScrollWrap::ScrollWrap (juce::Component& p, std::function<juce::Point<int>()> min)
        : juce::Viewport (juce::String()), minSize (std::move (min)), page (p)
    {
        setViewedComponent (&page, false);
        setScrollBarThickness (barThickness);
        setScrollBarsShown (true, true);
    }

    ScrollWrap::~ScrollWrap()
    {
        setViewedComponent (nullptr, false);
    }

    void ScrollWrap::resized()
    {
        juce::Viewport::resized();
        layout();
    }

    void ScrollWrap::layout()
    {
        const auto min = minSize ? minSize() : juce::Point<int>();
        const int mw = min.x, mh = min.y;
        const int sb = getScrollBarThickness();
        const int W = getWidth(), H = getHeight();

        // Each bar takes room from the other side, so one can call up the other. With 300 x 200
        // and a minimum of 295 x 205, the height needs a vertical bar; that leaves 290 of width,
        // so a horizontal bar follows.
        const bool horizontalGuess = mw > W;
        const bool verticalBar = mh > H - (horizontalGuess ? sb : 0);
        const int cw = juce::jmax (0, mw, W - (verticalBar ? sb : 0));
        const bool horizontalBar = mw > W - (verticalBar ? sb : 0);
        const int ch = juce::jmax (0, mh, H - (horizontalBar ? sb : 0));

        if (page.getWidth() != cw || page.getHeight() != ch)
            page.setSize (cw, ch);

        const auto thumb = look().pal.lime.withAlpha (0.55f);
        const auto track = juce::Colours::black.withAlpha (0.6f);
        for (auto* bar : { &getHorizontalScrollBar(), &getVerticalScrollBar() })
        {
            bar->setColour (juce::ScrollBar::thumbColourId, thumb);
            bar->setColour (juce::ScrollBar::trackColourId, track);
        }
    }
}
