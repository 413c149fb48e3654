#include "instrument/PluginEditor.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/ui/Content.h"
#include "instrument/ui/PadsPage.h"
#include "instrument/ui/Visualizer.h"
#include "tests/instrument/ui/RepaintWindow.h"
#include "tests/instrument/ui/UiFixture.h"

namespace
{
    using ztest::UiTest;

    // The first pixel where two pictures differ by more than the framework's rounding, which
    // may put a shade of 1 apart where a paint is clipped differently; (-1, -1) for none.
    juce::Point<int> firstDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed() - q.getRed()) > 1 || std::abs (p.getGreen() - q.getGreen()) > 1
                    || std::abs (p.getBlue() - q.getBlue()) > 1)
                    return {x, y};
            }
        return {-1, -1};
    }

    // Whether two paints of a scaled screen show the same but where a panel's or a control's edge
    // shares a pixel with what is drawn beside it (a rail, a neighbour), whose share a picture of
    // the panel's pixels leaves out: a few pixels in ten thousand, by a few shades.
    bool sameOnAScaledScreen (const juce::Image& a, const juce::Image& b)
    {
        int differ = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int most = std::max ({std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                            std::abs (p.getBlue() - q.getBlue())});
                if (most > 24)
                    return false;
                differ += most > 1 ? 1 : 0;
            }
        return differ <= a.getWidth() * a.getHeight() / 5000;
    }

    // What the panels and their kept faces of a holder have drawn themselves so far.
    // How often the panels, and the faces of their controls, drew their pictures themselves;
    // shared alone, leaving out the faces of kinds whose faces are never shared.
    int drawsUnder (const std::vector<std::unique_ptr<zui::Module>>& panels, bool sharedAlone = false)
    {
        int n = 0;
        for (const auto& m : panels)
        {
            n += m->pictureDraws;
            std::string key;
            for (auto* c : m->getChildren())
                if (auto* f = dynamic_cast<zui::KeptFace*> (c->getCachedComponentImage()))
                    n += ! sharedAlone || zui::KeptFace::describe (*c, key) ? f->draws : 0;
        }
        return n;
    }

    zui::KeptFace* faceOf (juce::Component& c) { return dynamic_cast<zui::KeptFace*> (c.getCachedComponentImage()); }

    // The editor's content in a window of the test's own, with a clock the test moves and the
    // processor playing an acid line and the drums between ticks.
    class RepaintTest : public UiTest
    {
    protected:
        RepaintTest()
        {
            zui::dawTheme = -1;
            useTheme (1);
            juce::Random seeded (3);
            zavo::generateAcidPattern (proc->apvts, seeded, false);
            setParam ("play_mode", 1);
            setParam ("dm_play", 1);
            proc->clockRunning = true;
            freshContent();
        }

        // A content built anew in a window of its own, on the test's clock, the mouse away.
        void freshContent()
        {
            window.reset();
            content = std::make_unique<ZavoContent> (*proc);
            content->stopTimer();
            content->clock = [this] { return nowMs; };
            content->mousePosition = [] { return juce::Point<int> (-100, -100); };
            content->mouseDragging = [] { return false; };
            window = std::make_unique<ztest::RepaintWindow> (*content);
            frame = window->newFrame();
        }

        ~RepaintTest() override
        {
            proc->clockRunning = false;
            window.reset();
            content.reset();
        }

        // A 30th of a second of sound, then the tick and the paint of what it asked for.
        void tick()
        {
            for (int b = 0; b < 6; ++b)
            {
                buffer.clear();
                midi.clear();
                proc->processBlock (buffer, midi);
            }
            nowMs += 1000.0 / 30.0;
            content->timerCallback();
            window->paintPending (frame);
        }

        // A tick without sound: what changed on other threads (the switcher client's status)
        // since the last one is taken up, and nothing else moves.
        void settle()
        {
            nowMs += 1000.0 / 30.0;
            content->timerCallback();
            window->paintPending (frame);
        }

        // The switcher page's beat dots follow the host clock, which only the ticks move, not
        // the system's time: a paint and a whole paint a moment later show the same dot.
        void followTheHostClock()
        {
            auto switcher = proc->atem.getSettings();
            switcher.clock = 0;
            proc->atem.setSettings (switcher);
        }

        // The host clock stopped, the beat dots following it, and no picture kept from before.
        void stillAndForgotten()
        {
            proc->clockRunning = false;
            followTheHostClock();
            zui::sharedPictures::forget();
        }

        juce::Image wholePaint() const
        {
            auto whole = window->newFrame();
            window->paintAll (whole);
            return whole;
        }

        std::unique_ptr<ZavoContent> content;
        std::unique_ptr<ztest::RepaintWindow> window;
        juce::Image frame;
        juce::AudioBuffer<float> buffer { 2, 256 };
        juce::MidiBuffer midi;
        double nowMs = 1000.0;
    };

    // A picture kept from frame to frame, painted only where each tick asked, shows on every
    // page what painting everything anew shows, while the pattern plays and things change
    // behind the pages' backs: a knob moved by the host, the drum pattern and its length, a
    // muted voice and a held live effect.
    TEST_F (RepaintTest, EveryPageShowsWhatAWholePaintShowsAfterTwoSecondsOfTicks)
    {
        // Each change flips what the previous page left, so every page sees it happen.
        const std::function<void()> changes[] = {
            [this] { setParam ("f_cutoff", proc->apvts.getRawParameterValue ("f_cutoff")->load() > 1000.0f ? 300.0f : 4000.0f); },
            [this] { proc->slots.livePattern[2].store ((uint16_t) (proc->slots.livePattern[2].load() ^ 0xf000)); },
            [this] { setParam ("dm_length", proc->apvts.getRawParameterValue ("dm_length")->load() > 14.0f ? 12.0f : 16.0f); },
            [this] { proc->drums.muteMask.fetch_xor (0x21); },
            [this] { proc->fxStutter.store (true); },
            [this] { proc->fxStutter.store (false); },
        };
        followTheHostClock();
        for (int page = 0; page < ZavoContent::numPages; ++page)
        {
            if (page >= 2 && content->page (page) == nullptr)
                continue;
            // A page shown paints only what it asked for.
            content->setPage (page);
            if (page == 0)
                window->paintAll (frame);
            else
                window->paintPending (frame);
            EXPECT_EQ (firstDifference (frame, wholePaint(), frame.getBounds()), juce::Point<int> (-1, -1))
                << "page " << page << " shown";
            for (int t = 0; t < 60; ++t)
            {
                if (t % 10 == 5)
                    changes[(size_t) (t / 10)]();
                tick();
            }
            auto at = firstDifference (frame, wholePaint(), frame.getBounds());
            for (int retry = 0; retry < 3 && at.x >= 0; ++retry)
            {
                settle();
                at = firstDifference (frame, wholePaint(), frame.getBounds());
            }
            EXPECT_EQ (at, juce::Point<int> (-1, -1)) << "page " << page;
        }
    }

    // The analyser and the panels keep what lies under them and their frames as pictures:
    // ticks only draw those, and a new photo, darkening, panel opacity, colour, view or size
    // draws them again, so they show what a content built fresh in that state shows. On a scaled
    // screen they keep pictures of its pixels.
    TEST_F (RepaintTest, KeptPicturesAreDrawnAgainWhenWhatTheyShowChanges)
    {
        proc->clockRunning = false;
        auto& strip = *content->visualizer;
        auto& panel = *content->modules[3];
        const auto area = strip.getBoundsInParent();
        window->paintAll (frame);
        ASSERT_TRUE (strip.paintedFromPicture);
        ASSERT_TRUE (panel.paintedFromPicture);
        const int drawn = strip.pictureRedraws, panelDrawn = panel.pictureRedraws;
        // In silence every row of the histories becomes the same, as in the fresh contents below.
        for (int t = 0; t < zui::Visualizer::historyRows + 5; ++t)
            tick();
        EXPECT_EQ (strip.pictureRedraws, drawn);
        EXPECT_EQ (panel.pictureRedraws, panelDrawn);

        juce::Image red (juce::Image::RGB, 300, 200, true);
        red.clear (red.getBounds(), juce::Colours::darkred);
        const auto photo = tempHome.home().getChildFile ("red.png");
        {
            juce::FileOutputStream out (photo);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (red, out));
        }

        struct Case
        {
            const char* what;
            std::function<void (ZavoContent&)> change;
            bool panelToo;
        };
        const Case cases[] = {
            {"a photo of the user's", [&] (ZavoContent& c) { c.setBackground (photo); }, true},
            {"the photo darker", [] (ZavoContent& c) { c.bgDim = 0.75f; }, true},
            {"panels more opaque", [] (ZavoContent&) { zui::panelAlpha = 0.8f; }, true},
            // The editor builds its controls again for a theme; a fresh content's differ from these.
            {"another theme's colours", [] (ZavoContent&) { zui::applyTheme (3); }, true},
            {"the spectrum view", [] (ZavoContent& c) { c.visualizer->spectrumIn3D = true; }, false},
            {"no photo", [] (ZavoContent& c) { c.backgroundMenuChosen (3); }, true},
        };
        for (const auto& c : cases)
        {
            const int before = strip.pictureRedraws, panelBefore = panel.pictureRedraws;
            c.change (*content);
            content->repaint();
            window->paintPending (frame);
            EXPECT_EQ (strip.pictureRedraws, before + 1) << c.what;
            EXPECT_EQ (panel.pictureRedraws, panelBefore + (c.panelToo ? 1 : 0)) << c.what;

            // A content built now reads the settings file, which keeps none of this.
            const float alpha = zui::panelAlpha;
            ZavoContent fresh (*proc);
            fresh.stopTimer();
            zui::panelAlpha = alpha;
            if (! content->bgImage.isValid())
                fresh.backgroundMenuChosen (3);
            else if (! content->bgIsDefault)
                fresh.setBackground (content->bgFile);
            fresh.bgDim = content->bgDim;
            fresh.visualizer->spectrumIn3D = strip.spectrumIn3D;
            for (int t = 0; t < zui::Visualizer::historyRows + 5; ++t)
                fresh.visualizer->update();
            juce::Image expected (juce::Image::RGB, frame.getWidth(), frame.getHeight(), true);
            {
                juce::Graphics g (expected);
                fresh.paintEntireComponent (g, true);
            }
            EXPECT_EQ (firstDifference (frame, expected, area), juce::Point<int> (-1, -1)) << c.what;
            if (zui::theme == 1)
            {
                EXPECT_EQ (firstDifference (frame, expected, panel.getBoundsInParent()), juce::Point<int> (-1, -1))
                    << c.what;
            }
        }

        strip.setSize (strip.getWidth() - 100, strip.getHeight());
        panel.setSize (panel.getWidth() - 10, panel.getHeight());
        const int before = strip.pictureRedraws, panelBefore = panel.pictureRedraws;
        window->paintAll (frame);
        EXPECT_EQ (strip.pictureRedraws, before + 1) << "a narrower strip";
        EXPECT_EQ (panel.pictureRedraws, panelBefore + 1) << "a narrower panel";

        // On a scaled screen (the editor's usual 0.86, the content a part of a pixel off the
        // screen's) the strip and the panel keep pictures of the screen's pixels they cover,
        // drawn once and then copied.
        const auto screen = juce::AffineTransform::scale (0.86f).translated (0.3f, 0.45f);
        for (int k = 0; k < 2; ++k)
        {
            juce::Image scaled (juce::Image::RGB, 1300, 960, true);
            juce::Graphics g (scaled);
            g.addTransform (screen);
            content->paintEntireComponent (g, true);
        }
        EXPECT_TRUE (strip.paintedFromPicture);
        EXPECT_TRUE (panel.paintedFromPicture);
        EXPECT_EQ (strip.pictureRedraws, before + 2);
        EXPECT_EQ (panel.pictureRedraws, panelBefore + 2);
        const auto onScreen = content->getLocalArea (&panel, panel.getLocalBounds()).toFloat().transformedBy (screen)
                                  .getSmallestIntegerContainer();
        EXPECT_EQ (panel.keptPicture().getBounds(), onScreen.withZeroOrigin());
        EXPECT_EQ (panel.keptFrame().at, onScreen.getPosition());
    }
    // The panels' controls keep their faces as pictures painted over the panel's: a whole paint
    // from them shows the pixels the controls paint themselves, and a control's picture is
    // painted again only when the control, the panel under it or the panel opacity change.
    TEST_F (RepaintTest, KeptFacesShowWhatTheControlsPaintAndFollowTheirChanges)
    {
        proc->clockRunning = false;
        zui::Knob *cutoff = nullptr, *reso = nullptr;
        for (auto& c : content->controls)
            if (auto* k = dynamic_cast<zui::Knob*> (c.get()))
            {
                const auto id = k->getProperties()["paramId"].toString();
                cutoff = id == "f_cutoff" ? k : cutoff;
                reso = id == "f_reso" ? k : reso;
            }
        ASSERT_TRUE (cutoff != nullptr && reso != nullptr);
        const auto face = [] (juce::Component& c) { return dynamic_cast<zui::KeptFace*> (c.getCachedComponentImage()); };
        ASSERT_NE (face (*cutoff), nullptr);
        ASSERT_NE (face (*reso), nullptr);
        const auto direct = [this]
        {
            auto img = window->newFrame();
            zui::keptPictures = false;
            window->paintAll (img);
            zui::keptPictures = true;
            return img;
        };
        const juce::Point<int> same (-1, -1);
        for (int page : {1, 2, 3, 4, 5, 0})
        {
            content->setPage (page);
            window->paintAll (frame);
            EXPECT_EQ (firstDifference (frame, direct(), frame.getBounds()), same) << "page " << page;
        }
        window->paintAll (frame);
        ASSERT_TRUE (face (*cutoff)->paintedFromPicture);
        const int cutoffDrawn = face (*cutoff)->redraws;
        int resoDrawn = face (*reso)->redraws;
        for (int t = 0; t < 10; ++t)
            tick();
        window->paintAll (frame);
        EXPECT_EQ (face (*cutoff)->redraws, cutoffDrawn);
        EXPECT_EQ (face (*reso)->redraws, resoDrawn);
        // Shown again after another page, and moved by the host while hidden.
        content->setPage (2);
        window->paintPending (frame);
        content->setPage (0);
        window->paintPending (frame);
        EXPECT_EQ (face (*cutoff)->redraws, cutoffDrawn);
        content->setPage (2);
        window->paintPending (frame);
        setParam ("f_reso", proc->apvts.getRawParameterValue ("f_reso")->load() > 0.5f ? 0.2f : 0.8f);
        content->setPage (0);
        window->paintPending (frame);
        EXPECT_EQ (face (*cutoff)->redraws, cutoffDrawn);
        EXPECT_EQ (face (*reso)->redraws, ++resoDrawn);
        EXPECT_EQ (firstDifference (frame, direct(), frame.getBounds()), same);

        // The host moves a knob: only that one is painted again.
        setParam ("f_cutoff", proc->apvts.getRawParameterValue ("f_cutoff")->load() > 1000.0f ? 300.0f : 4000.0f);
        window->paintPending (frame);
        EXPECT_EQ (face (*cutoff)->redraws, cutoffDrawn + 1);
        EXPECT_EQ (face (*reso)->redraws, resoDrawn);
        EXPECT_EQ (firstDifference (frame, direct(), frame.getBounds()), same);

        // The panels more opaque: the fields in the controls change with them.
        zui::panelAlpha = 0.8f;
        content->repaint();
        window->paintPending (frame);
        EXPECT_EQ (face (*reso)->redraws, resoDrawn + 1);
        EXPECT_EQ (firstDifference (frame, direct(), frame.getBounds()), same);

        // Moved within its panel.
        reso->setTopLeftPosition (reso->getPosition() + juce::Point<int> (3, 1));
        window->paintPending (frame);
        EXPECT_EQ (face (*reso)->redraws, resoDrawn + 2);
        EXPECT_EQ (firstDifference (frame, direct(), frame.getBounds()), same);

        // A program loaded, then another theme's colours: every page shows them as painted anew.
        for (const auto& change : {std::function<void()> ([this] { proc->setCurrentProgram (3); }),
                                                   std::function<void()> ([] { zui::applyTheme (3); })})
        {
            change();
            content->repaint();
            for (int page : {0, 1, 2})
            {
                content->setPage (page);
                window->paintPending (frame);
                EXPECT_EQ (firstDifference (frame, direct(), frame.getBounds()), same) << "page " << page;
            }
            content->setPage (0);
            window->paintPending (frame);
        }
        const int resoNow = face (*reso)->redraws;

        // On a scaled screen (the editor's usual 0.86, the content a part of a pixel off the
        // screen's) the faces keep pictures of the screen's pixels too, over the panels' of them:
        // a paint shows what one without kept pictures shows, another draws none again, and a
        // knob the host moves is painted again alone.
        const auto screen = juce::AffineTransform::scale (0.86f).translated (0.3f, 0.45f);
        auto scaledPaint = [&] (bool kept)
        {
            juce::Image scaled (juce::Image::RGB, 1300, 960, true);
            zui::keptPictures = kept;
            {
                juce::Graphics g (scaled);
                g.addTransform (screen);
                content->paintEntireComponent (g, true);
            }
            zui::keptPictures = true;
            return scaled;
        };
        for (int page : {0, 2})
        {
            content->setPage (page);
            EXPECT_TRUE (sameOnAScaledScreen (scaledPaint (true), scaledPaint (false))) << "page " << page;
        }
        content->setPage (0);
        const auto keptScaled = scaledPaint (true);
        EXPECT_TRUE (face (*reso)->paintedFromPicture);
        EXPECT_EQ (face (*reso)->redraws, resoNow + 1);
        const int cutoffScaled = face (*cutoff)->redraws;
        EXPECT_EQ (firstDifference (scaledPaint (true), keptScaled, keptScaled.getBounds()), same);
        EXPECT_EQ (face (*reso)->redraws, resoNow + 1);
        setParam ("f_cutoff", proc->apvts.getRawParameterValue ("f_cutoff")->load() > 1000.0f ? 300.0f : 4000.0f);
        const auto moved = scaledPaint (true);
        EXPECT_EQ (face (*cutoff)->redraws, cutoffScaled + 1);
        EXPECT_EQ (face (*reso)->redraws, resoNow + 1);
        EXPECT_TRUE (sameOnAScaledScreen (moved, scaledPaint (false)));

        // A window paints a repainted area into a picture that starts where the area does: such
        // a paint draws no picture again and shows what the whole paint shows there.
        const int drawn = drawsUnder (content->modules), strip = content->visualizer->pictureRedraws;
        const juce::Rectangle<int> area (333, 217, 420, 300);
        juce::Image part (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (part);
            g.setOrigin (-area.getPosition());
            g.addTransform (screen);
            content->paintEntireComponent (g, true);
        }
        EXPECT_EQ (drawsUnder (content->modules), drawn);
        EXPECT_EQ (content->visualizer->pictureRedraws, strip);
        EXPECT_TRUE (sameOnAScaledScreen (part, scaledPaint (true).getClippedImage (area)));
        EXPECT_EQ (drawsUnder (content->modules), drawn);
    }
    // Panels and faces are kept by everything they show and shared: a content built after
    // another draws none the first drew, except where what it shows differs (a value the host
    // moved, a switch turned, a button's colour, another theme), and those it draws anew, so
    // every face shows its own control's state as painting it directly does.
    TEST_F (RepaintTest, SharedPicturesAreFoundByWhatTheyShowAndNeverShowAnotherState)
    {
        proc->clockRunning = false;
        zui::sharedPictures::forget();
        window->paintAll (frame);
        const auto knob = [] (ZavoContent& c, const juce::String& id) -> juce::Component*
        {
            for (auto& k : c.controls)
                if (k->getProperties()["paramId"].toString() == id)
                    return k.get();
            return nullptr;
        };
        const auto firstToggle = [] (ZavoContent& c) -> zui::Toggle*
        {
            for (size_t i = 0; i < c.modules.size(); ++i)
                if (c.modules[i]->isVisible())
                    for (auto* child : c.modules[i]->getChildren())
                        if (auto* t = dynamic_cast<zui::Toggle*> (child))
                            return t;
            return nullptr;
        };
        struct Case
        {
            const char* what;
            std::function<void (ZavoContent&)> change;
            // The controls whose faces the new content draws; the others it finds kept (all but
            // the kinds the kit does not know, which are never shared).
            std::function<std::vector<juce::Component*> (ZavoContent&)> drawn;
            bool everything = false;
            // Whether which faces it draws is known (else only what it shows is checked).
            bool counted = true;
        };
        const Case cases[] = {
            {"the same state", [] (ZavoContent&) {}, [] (ZavoContent&) { return std::vector<juce::Component*>(); }},
            {"a knob the host moved",
             [this] (ZavoContent&) { setParam ("f_cutoff", proc->apvts.getRawParameterValue ("f_cutoff")->load() > 1000.0f ? 300.0f : 4000.0f); },
             [&] (ZavoContent& c) { return std::vector<juce::Component*> {knob (c, "f_cutoff")}; }},
            {"a switch turned",
             [&] (ZavoContent& c) { firstToggle (c)->button.setToggleState (! firstToggle (c)->button.getToggleState(), juce::sendNotificationSync); },
             [&] (ZavoContent& c) { return std::vector<juce::Component*> {firstToggle (c)}; }},
            {"a button's colour",
             [] (ZavoContent& c) { c.patButtons[5]->setColour (juce::TextButton::textColourOffId, juce::Colours::red); },
             [] (ZavoContent& c) { return std::vector<juce::Component*> {c.patButtons[5].get()}; }},
            {"another theme", [] (ZavoContent&) {}, [] (ZavoContent&) { return std::vector<juce::Component*>(); }, true},
            // The first content's look keeps the colours of the theme and opacity it was made
            // with and paints by them; one made now takes the new ones, and must not find the
            // first one's faces.
            {"another theme and opacity after the first was made",
             [] (ZavoContent&) { zui::panelAlpha = 0.8f; }, [] (ZavoContent&) { return std::vector<juce::Component*>(); },
             false, false},
        };
        for (const auto& c : cases)
        {
            if (c.everything)
                zui::applyTheme (3);
            if (! c.counted)
            {
                zui::applyTheme (2);
                zui::panelAlpha = 0.8f;
                window->paintAll (frame);
            }
            ZavoContent fresh (*proc);
            fresh.stopTimer();
            fresh.prepareTimer.stopTimer();
            ztest::RepaintWindow freshWindow (fresh);
            c.change (fresh);
            const auto drawn = c.drawn (fresh);
            for (auto* d : drawn)
                ASSERT_TRUE (d != nullptr && faceOf (*d) != nullptr) << c.what;
            auto shown = freshWindow.newFrame();
            freshWindow.paintAll (shown);
            for (const auto& m : fresh.modules)
            {
                if (! m->isVisible() || ! c.counted)
                    continue;
                EXPECT_EQ (m->pictureDraws, c.everything ? 1 : 0) << c.what << ": " << m->title;
                for (auto* child : m->getChildren())
                    if (std::string key; faceOf (*child) != nullptr && child->isVisible() && zui::KeptFace::describe (*child, key))
                    {
                        auto* f = faceOf (*child);
                        const bool expected = c.everything || std::find (drawn.begin(), drawn.end(), child) != drawn.end();
                        EXPECT_EQ (f->draws, expected ? 1 : 0) << c.what << ": " << m->title << " " << child->getBoundsInParent().toString();
                        EXPECT_TRUE (f->paintedFromPicture) << c.what;
                    }
            }
            auto direct = freshWindow.newFrame();
            zui::keptPictures = false;
            freshWindow.paintAll (direct);
            zui::keptPictures = true;
            EXPECT_EQ (firstDifference (shown, direct, shown.getBounds()), juce::Point<int> (-1, -1)) << c.what;
        }
    }

    // The hidden pages are built and their panels and faces drawn ahead while the user rests
    // (a button held or the mouse moving over the editor holds it back): each first show then
    // draws none of them and shows what a whole paint shows.
    TEST_F (RepaintTest, HiddenPagesArePreparedWhileTheUserRestsAndShowWhatAWholePaintShows)
    {
        stillAndForgotten();
        window->paintAll (frame);
        juce::Point<int> mouse (-100, -100);
        bool dragging = false;
        content->mousePosition = [&] { return mouse; };
        content->mouseDragging = [&] { return dragging; };
        auto& timer = content->prepareTimer;
        const auto built = [this] {
            int n = 0;
            for (int p = 2; p < ZavoContent::numPages; ++p)
                n += content->pages[(size_t) p] != nullptr ? 1 : 0;
            return n;
        };
        timer.quietSince = nowMs;
        struct Step
        {
            const char* what;
            double after;
            bool drag;
            juce::Point<int> at;
            bool prepares;
        };
        const auto over = content->getScreenBounds().getCentre();
        const Step steps[] = {
            {"just opened", 100.0, false, {-100, -100}, false},
            {"a button held", 1000.0, true, {-100, -100}, false},
            {"right after", 300.0, false, {-100, -100}, false},
            {"the mouse moving over it", 1000.0, false, over, false},
            {"and again", 1000.0, false, over + juce::Point<int> (5, 0), false},
            {"resting", 500.0, false, over + juce::Point<int> (5, 0), true},
        };
        for (const auto& s : steps)
        {
            nowMs += s.after;
            dragging = s.drag;
            mouse = s.at;
            const int before = built();
            timer.timerCallback();
            EXPECT_EQ (built() > before, s.prepares) << s.what;
        }
        while (content->prepareSlice())
        {
        }
        EXPECT_TRUE (content->prepared());
        EXPECT_EQ (built(), ZavoContent::numPages - 2);

        for (int page : {2, 5, 3, 4, 9, 1, 7, 8, 6, 0})
        {
            const auto& panels = page >= 2 ? content->pages[(size_t) page]->modules : content->modules;
            const int before = drawsUnder (panels);
            content->setPage (page);
            window->paintPending (frame);
            EXPECT_EQ (drawsUnder (panels), before) << "page " << page;
            EXPECT_EQ (firstDifference (frame, wholePaint(), frame.getBounds()), juce::Point<int> (-1, -1)) << "page " << page;
        }

        // What is prepared shows nowhere, so none of its texts reach the text record.
        ZavoContent other (*proc);
        other.stopTimer();
        other.prepareTimer.stopTimer();
        ztest::RepaintWindow otherWindow (other);
        zfit::setRecording (true);
        zfit::takeNotes();
        while (other.prepareSlice())
        {
        }
        EXPECT_TRUE (zfit::takeNotes().empty());
        zfit::setRecording (false);
    }

    // At the editor's usual scale the preparation draws the panels and faces on the screen's
    // pixels the window's paint will find: a page then shown draws none of them and shows what a
    // paint without kept pictures shows; at the editor's own scale too, which puts edges of the
    // photo and of panels on pixels' edges.
    TEST_F (RepaintTest, HiddenPagesArePreparedOnAScaledScreenToo)
    {
        for (const float scale : {0.86f, ZavoVSTEditor::shownScale (0.86)})
        {
            stillAndForgotten();
            freshContent();
            content->setTransform (juce::AffineTransform::scale (scale));
            window->setSize (juce::roundToInt ((float) content->getWidth() * scale), juce::roundToInt ((float) content->getHeight() * scale));
            frame = window->newFrame();
            window->paintAll (frame);
            while (content->prepareSlice())
            {
            }
            for (int page : {2, 9, 5, 0})
            {
                const auto& panels = page >= 2 ? content->pages[(size_t) page]->modules : content->modules;
                const int before = drawsUnder (panels);
                content->setPage (page);
                window->paintPending (frame);
                EXPECT_EQ (drawsUnder (panels), before) << "scale " << scale << ", page " << page;
                auto direct = window->newFrame();
                zui::keptPictures = false;
                window->paintAll (direct);
                zui::keptPictures = true;
                EXPECT_TRUE (sameOnAScaledScreen (frame, direct)) << "scale " << scale << ", page " << page;
            }
            window.reset();
        }
    }

    // Drawn ahead while no editor is open, as a plug-in does once it was made: the editor then
    // opened at its stored size, and every page it shows first, draw no panel, face or analyser
    // picture of their own, and show what they show drawn directly.
    TEST_F (RepaintTest, AnEditorOpenedAfterItsPicturesWereDrawnAheadDrawsNone)
    {
        stillAndForgotten();
        window.reset();
        content.reset();
        {
            ZavoEditorAhead ahead (*proc);
            int slices = 0;
            while (ahead.slice())
                ++slices;
            EXPECT_TRUE (ahead.done());
            EXPECT_GT (slices, 10);
        }
        const int kept = zui::sharedPictures::count();
        EXPECT_GT (kept, 100);

        ZavoVSTEditor editor (*proc);
        ztest::RepaintWindow shown (editor);
        auto* opened = editor.content();
        opened->stopTimer();
        opened->prepareTimer.stopTimer();
        auto picture = shown.newFrame();
        shown.paintAll (picture);
        EXPECT_EQ (drawsUnder (opened->modules, true), 0);
        EXPECT_EQ (opened->visualizer->pictureRedraws, 1); // found kept
        const auto direct = [&]
        {
            auto made = shown.newFrame();
            zui::keptPictures = false;
            shown.paintAll (made);
            zui::keptPictures = true;
            return made;
        };
        EXPECT_TRUE (sameOnAScaledScreen (picture, direct()));
        for (int page : {2, 3, 4, 5, 9, 1})
        {
            opened->setPage (page);
            shown.paintPending (picture);
            const auto& panels = page >= 2 ? opened->pages[(size_t) page]->modules : opened->modules;
            EXPECT_EQ (drawsUnder (panels, true), 0) << "page " << page;
            EXPECT_TRUE (sameOnAScaledScreen (picture, direct())) << "page " << page;
        }
        EXPECT_EQ (zui::sharedPictures::count(), kept);
    }

    // A window resized to another scale prepares its hidden pages again, on the pixels it has
    // now: a page then shown first draws none of its pictures.
    TEST_F (RepaintTest, AResizedEditorPreparesItsHiddenPagesAgain)
    {
        stillAndForgotten();
        window.reset();
        content.reset();
        ZavoVSTEditor editor (*proc);
        ztest::RepaintWindow shown (editor);
        auto* opened = editor.content();
        opened->stopTimer();
        auto picture = shown.newFrame();
        shown.paintAll (picture);
        while (opened->prepareSlice())
        {
        }
        ASSERT_TRUE (opened->prepared());
        shown.setSize (1000, 738);
        editor.setSize (1000, 738);
        EXPECT_FALSE (opened->prepared());
        picture = shown.newFrame();
        shown.paintAll (picture);
        while (opened->prepareSlice())
        {
        }
        for (int page : {2, 4})
        {
            const int before = drawsUnder (opened->pages[(size_t) page]->modules);
            opened->setPage (page);
            shown.paintPending (picture);
            EXPECT_EQ (drawsUnder (opened->pages[(size_t) page]->modules), before) << "page " << page;
            // Where the window's paint puts them (what they show is checked above, at 0.86 and
            // the editor's own scale).
            auto whole = shown.newFrame();
            shown.paintAll (whole);
            EXPECT_EQ (firstDifference (picture, whole, whole.getBounds()), juce::Point<int> (-1, -1)) << "page " << page;
        }
    }

    // An editor opening stops one drawing ahead where it stands; it draws nothing more.
    TEST_F (RepaintTest, AnEditorOpeningStopsTheDrawingAhead)
    {
        stillAndForgotten();
        ZavoEditorAhead ahead (*proc);
        EXPECT_TRUE (ahead.slice()); // builds its content
        EXPECT_TRUE (ahead.slice());
        const int kept = zui::sharedPictures::count();
        {
            ZavoVSTEditor editor (*proc);
        }
        EXPECT_TRUE (ahead.done());
        EXPECT_FALSE (ahead.slice());
        EXPECT_EQ (zui::sharedPictures::count(), kept);
        // And none starts again in this process.
        EXPECT_EQ (ZavoEditorAhead::startFor (*proc), nullptr);
    }

    // With the text record on, a panel, its controls and the analyser still paint from their
    // kept pictures, as the user sees them, and the texts drawn into those pictures reach the
    // record each time one is drawn: a title cut inside a kept picture is reported on every
    // paint, under the owner of that paint. A picture drawn while the record was off is drawn
    // again once it is on, so no text goes unchecked.
    using KeptTexts = UiTest;
    TEST_F (KeptTexts, TextsCutInsideKeptPicturesAreReported)
    {
        struct Holder : juce::Component, zui::BackdropSource
        {
            juce::Colour backdropFill() const override { return juce::Colours::black; }
            juce::Image backdropPicture() const override { return {}; }
        } holder;
        holder.setSize (600, 300);
        const juce::String title ("a title far too long for so narrow a panel");
        zui::Module panel (title, zui::Colours::osc, 1, {1.0f});
        zui::Knob knob (proc->apvts, "f_cutoff", "A caption far too long", zui::Colours::filter, false);
        panel.add (knob, 0, 0);
        holder.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 120, 150);
        zui::Visualizer strip (*proc);
        holder.addAndMakeVisible (strip);
        strip.setBounds (0, 160, 600, 140);
        strip.setBackdrop (juce::Colours::black, {}, strip.getPosition());
        auto* face = dynamic_cast<zui::KeptFace*> (knob.getCachedComponentImage());
        ASSERT_NE (face, nullptr);

        juce::Image image (juce::Image::RGB, 600, 300, true);
        const auto paint = [&] (const char* owner)
        {
            zfit::setOwner (owner);
            juce::Graphics g (image);
            holder.paintEntireComponent (g, true);
            zfit::setOwner ({});
            return zfit::takeNotes();
        };
        const auto find = [] (const std::vector<zfit::Note>& notes, const juce::String& text)
        {
            std::vector<zfit::Note> out;
            for (const auto& n : notes)
                if (n.text == text)
                    out.push_back (n);
            return out;
        };

        paint ("off"); // drawn with the record off: nothing kept
        const int drawn = panel.pictureRedraws, faceDrawn = face->redraws, stripDrawn = strip.pictureRedraws;
        zfit::setRecording (true);
        zfit::takeNotes();
        for (const char* owner : {"first paint", "second paint"})
        {
            const auto notes = paint (owner);
            EXPECT_TRUE (panel.paintedFromPicture) << owner;
            EXPECT_TRUE (face->paintedFromPicture) << owner;
            EXPECT_TRUE (strip.paintedFromPicture) << owner;
            const auto titles = find (notes, title.toUpperCase());
            ASSERT_EQ (titles.size(), 1u) << owner;
            EXPECT_EQ (titles[0].fault, zfit::Fault::cut) << owner;
            EXPECT_EQ (titles[0].owner, owner);
            const auto captions = find (notes, "A CAPTION FAR TOO LONG");
            ASSERT_EQ (captions.size(), 1u) << owner;
            EXPECT_EQ (captions[0].fault, zfit::Fault::cut) << owner;
            EXPECT_EQ (find (notes, "3D WAVE  (click: spectrum)").size(), 1u) << owner;
        }
        // Drawn again once for the record, then replayed.
        EXPECT_EQ (panel.pictureRedraws, drawn + 1);
        EXPECT_EQ (face->redraws, faceDrawn + 1);
        EXPECT_EQ (strip.pictureRedraws, stripDrawn + 1);
        zfit::setRecording (false);
        EXPECT_TRUE (paint ("off again").empty());
    }
} // namespace
