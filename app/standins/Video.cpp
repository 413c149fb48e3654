/*
 * Runs an idle video thread and lays out a column of buttons beside the video page.
 */
#include "app/standins/Video.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    VideoPlayer::VideoPlayer (DawEngine& e) : juce::Thread ("ZavoStudio video"), engine (e)
    {
        // The thread may enter run() before the constructor returns.
        startThread();
    }

    VideoPlayer::~VideoPlayer()
    {
        // Signals the thread and wakes its wait, so it normally ends well within the 3 seconds
        // allowed.
        stopThread (3000);
    }

    void VideoPlayer::run()
    {
        while (! threadShouldExit())
            wait (100);
    }

    VideoPanel::VideoPanel (DawEngine& e, VideoPlayer& p) : engine (e), player (p)
    {
        // The order must match ButtonIndex, because button() finds a button by its position alone.
        const char* labels[] = { "VIDEO TOEVOEGEN...", "MONTAGE OP DE BEAT...", "KNIP ELKE MAAT", "ELKE 2 MATEN",
                                 "ELKE 4 MATEN", "GELUID UIT VIDEO", "< 1 TEL", "1 TEL >", "GROOT SCHERM",
                                 "LENGTE = VIDEO" };
        for (auto* l : labels)
        {
            auto* b = buttons.add (new PadButton (l));
            b->fontSize = 10.5f;
            addAndMakeVisible (b);
        }
    }

    VideoPanel::~VideoPanel() = default;

    void VideoPanel::resized()
    {
        // The column spans x 8 to 208 and paint() starts the page at 216. At a height of 300 each
        // button is 25 px high.
        auto r = getLocalBounds().reduced (8).removeFromLeft (200);
        for (auto* b : buttons)
            b->setBounds (r.removeFromTop (juce::jmax (14, getHeight() / 12)));
    }

    void VideoPanel::paint (juce::Graphics& g)
    {
        juce::ignoreUnused (engine, player);
        standin::paintPage (g, getLocalBounds().withTrimmedLeft (216), "VIDEO");
    }
}
