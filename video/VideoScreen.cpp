/*
 * Each repaint takes the player's current picture and name under its lock and draws them scaled to
 * fit on black. In the other direction, the component's width goes to the player as its decode
 * width. The player may be null, which paints the same message as having no frame.
 */
#include "video/VideoScreen.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"

#include <cmath>

namespace zdaw
{
    VideoScreen::VideoScreen (VideoPlayer* p, bool big) : bigScreen (big), player (p)
    {
        // The small form leaves its rounded corners unpainted, so only the big one may promise to
        // cover its whole area.
        setOpaque (big);
        startTimerHz (30);
    }

    VideoScreen::~VideoScreen() = default;

    juce::String VideoScreen::timeText (double seconds)
    {
        // In whole hundredths, so that 59.999 s reads 1:00.00 rather than 0:60.00.
        const double t = std::isfinite (seconds) ? juce::jlimit (0.0, 1.0e9, seconds) : 0.0;
        const auto hundredths = (juce::int64) std::llround (t * 100.0);
        // 65.25 s becomes 6525 hundredths: 1 minute and 525 left, which reads 1:05.25.
        const auto minutes = hundredths / 6000;
        const double rest = (double) (hundredths % 6000) / 100.0;
        return juce::String (minutes) + ":" + juce::String (rest, 2).paddedLeft ('0', 5);
    }

    void VideoScreen::resized()
    {
        if (player != nullptr)
            player->maxWidth.store (juce::jlimit (minDecodeWidth, maxDecodeWidth, getWidth()));
    }

    void VideoScreen::paint (juce::Graphics& g)
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (juce::Colours::black);
        if (bigScreen)
            g.fillRect (bounds);
        else
            g.fillRoundedRectangle (bounds, 8.0f);

        juce::Image shown;
        juce::String name;
        if (player != nullptr)
        {
            // Copying a juce::Image only adds a reference to its pixels, so the lock is held
            // briefly and the scaling below runs without it. The player puts a new image in place
            // and does not draw into this one.
            const juce::ScopedLock sl (player->lock);
            shown = player->frame;
            name = player->clipName;
        }

        if (! shown.isValid())
        {
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            g.setFont (bigScreen ? 20.0f : 12.0f);
            zfit::drawText (g, TR ("geen video op deze plek"), getLocalBounds(), juce::Justification::centred,
                            true);
            return;
        }

        // The border is 2 pixels, but at most half the size, so a tiny panel does not get a
        // negative area.
        const auto inner = bigScreen ? getLocalBounds() : getLocalBounds().reduced (juce::jmin (2, getWidth() / 2), juce::jmin (2, getHeight() / 2));
        g.drawImageWithin (shown, inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(),
                           juce::RectanglePlacement::centred);

        if (! bigScreen)
        {
            g.setColour (juce::Colours::white.withAlpha (0.8f));
            g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain));
            const auto captionArea = getLocalBounds().reduced (8, 6);
            zfit::drawText (g, name + "   " + timeText (player->shownTime.load()), captionArea,
                            juce::Justification::bottomLeft, true);
        }
    }
}
