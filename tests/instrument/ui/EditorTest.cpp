/*
 * Drives the plugin editor through its settings file and window. A typical test writes settings
 * XML into a temporary home, builds an editor on the fixture's processor, and checks the content
 * it made, the window size and the theme globals. Closing an editor writes settings too, so tests
 * that read the file back let the editor go out of scope first or call saveSettings. Theme, panel
 * alpha, gift and workstation theme are globals shared by the tests. Later tests resize and scroll
 * the window, send it mouse and key events, and save pictures of it.
 */
#include "instrument/PluginEditor.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/services/Gift.h"
#include "instrument/ui/Content.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

#include <cstring>
#include <functional>

namespace
{
    using ztest::UiTest;

    // Starts each test with no workstation theme, as -1 leaves the choice to the settings, and
    // ends it with no gift set. The gift is passed as a pointer to an object local to a test, so
    // the global must not keep it for the next one.
    class Editor : public UiTest
    {
    protected:
        Editor() { zui::dawTheme = -1; }
        ~Editor() override { zui::setGiftForTesting (nullptr); }

        juce::File settingsFile() const { return tempHome.documents().getChildFile ("ZavoVST/settings.xml"); }

        // A failed ASSERT here leaves only this helper, not the calling test, which then goes on
        // with whatever file is there. The directory is made first because a fresh temporary home
        // need not have it.
        void writeSettings (const juce::String& text)
        {
            ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
            ASSERT_TRUE (settingsFile().replaceWithText (text));
        }

        // Gives null when the file is missing or isn't well-formed XML. It reads the disk at each
        // call, so a result taken earlier doesn't show later saves.
        std::unique_ptr<juce::XmlElement> stored() const { return juce::parseXML (settingsFile()); }

        // A JPEG of the given size made by the test.
        juce::File photo (const juce::String& name, int w, int h)
        {
            // EXPECT is used below since a function that returns a value can't hold an ASSERT.
            juce::Image image (juce::Image::RGB, w, h, true);
            juce::Graphics (image).fillAll (juce::Colours::darkred);
            const auto file = tempHome.home().getChildFile (name);
            // A file stream opened on an existing file writes on at its end, so each name should
            // be used once per test. The stream closes when the function returns, before the
            // caller loads the picture.
            juce::FileOutputStream out (file);
            EXPECT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, out));
            return file;
        }
    };

    TEST_F (Editor, SettingsFileDecidesThemeScalePageAndPhoto)
    {
        // The gift sets theme, dim and photo but no panel alpha, scale or page, so the last case
        // also shows that defaults fill what a gift leaves out.
        zavo::GiftInfo gift;
        gift.isGift = true;
        gift.to = "Sam";
        gift.settings = std::make_unique<juce::XmlElement> ("ZavoVSTSettings");
        gift.settings->setAttribute ("theme", 3);
        gift.settings->setAttribute ("bgDim", 0.6);
        juce::Image giftPhoto (juce::Image::RGB, 40, 30, true);
        gift.background = giftPhoto;

        // One settings file and what the editor must make of it; `what` names the case in a
        // failure message.
        struct Case
        {
            const char* what;
            juce::String file; // empty: no file
            bool useGift;
            int theme, width, height, page;
            float bgDim, panelAlpha;
            bool defaultPhoto;
        };
        // The window is the 1480 x 1092 content times the scale. Scale 3.0 is held to 2.0, giving
        // 2960 x 2184, and 0.1 is raised to 0.5, giving 740 x 546. Pages are held to 0 to 9, so 12
        // becomes 9 and -3 becomes 0. Dim 7 becomes 1 and alpha -2 becomes 0, while nan and inf
        // fall back to the defaults instead of being clamped. Rows with theme 1 after a row with
        // theme 2 also show that the global theme doesn't linger.
        const Case cases[] = {
            {"no file", {}, false, 1, 1272, 939, 0, 0.3f, 0.35f, true},
            {"scale 3.0", "<ZavoVSTSettings scale=\"3.0\" theme=\"2\"/>", false, 2, 2960, 2184, 0, 0.3f, 0.35f, true},
            {"scale 0.1", "<ZavoVSTSettings scale=\"0.1\" page=\"1\"/>", false, 1, 740, 546, 1, 0.3f, 0.35f, true},
            {"page 12", "<ZavoVSTSettings page=\"12\"/>", false, 1, 1272, 939, 9, 0.3f, 0.35f, true},
            {"page -3", "<ZavoVSTSettings page=\"-3\"/>", false, 1, 1272, 939, 0, 0.3f, 0.35f, true},
            {"clamped dim and alpha", "<ZavoVSTSettings bgDim=\"7\" panelAlpha=\"-2\"/>", false, 1, 1272, 939, 0, 1.0f,
             0.0f, true},
            {"not a number", "<ZavoVSTSettings bgDim=\"nan\" panelAlpha=\"inf\" scale=\"nan\"/>", false, 1, 1272, 939, 0,
             0.3f, 0.35f, true},
            {"unparsable with a gift", "<ZavoVSTSettings", true, 3, 1272, 939, 0, 0.6f, 0.35f, false},
        };
        for (const auto& c : cases)
        {
            // The editor of the previous case wrote its scale and page on closing, so without this
            // the "no file" conditions would not hold for a case that writes none.
            settingsFile().deleteFile();
            if (c.file.isNotEmpty())
                writeSettings (c.file);
            zui::setGiftForTesting (c.useGift ? &gift : nullptr);
            ZavoVSTEditor editor (*proc);
            EXPECT_EQ (zui::theme, c.theme) << c.what;
            EXPECT_EQ (editor.getWidth(), c.width) << c.what;
            EXPECT_EQ (editor.getHeight(), c.height) << c.what;
            auto* content = editor.content();
            ASSERT_NE (content, nullptr);
            EXPECT_EQ (content->currentPage(), c.page) << c.what;
            EXPECT_FLOAT_EQ (content->bgDim, c.bgDim) << c.what;
            EXPECT_FLOAT_EQ (zui::panelAlpha, c.panelAlpha) << c.what;
            EXPECT_EQ (content->bgIsDefault, c.defaultPhoto) << c.what;
            EXPECT_TRUE (content->bgImage.isValid()) << c.what;
            // The content keeps its full layout size at each scale; only its transform makes it
            // smaller or larger.
            EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 1480, 1092));
        }
        // From here the settings file alone stands against the workstation's theme, with no gift
        // in play.
        zui::setGiftForTesting (nullptr);

        // The workstation's theme wins over the file's.
        writeSettings ("<ZavoVSTSettings theme=\"2\"/>");
        // Must be set before the editor is built, since that is when the theme is chosen. The next
        // test's fixture puts it back to -1.
        zui::dawTheme = 0;
        {
            ZavoVSTEditor editor (*proc);
            EXPECT_EQ (zui::theme, 0);
        }
    }

    TEST_F (Editor, ClosingStoresScaleAndPageAndKeepsTheRest)
    {
        // The attribute `other` is one the editor doesn't know; it shows below which way of saving
        // keeps foreign attributes and which drops them.
        writeSettings ("<ZavoVSTSettings bgPath=\"\" bgDim=\"0.5\" panelAlpha=\"0.2\" theme=\"3\" page=\"0\" "
                       "scale=\"1.0\" other=\"x\"/>");
        {
            ZavoVSTEditor editor (*proc);
            EXPECT_EQ (editor.getWidth(), 1480);
            editor.content()->setPage (7);
            // 1110 / 1480 and 819 / 1092 are both 0.75, so the window keeps the content's
            // proportions and the scale is exact.
            editor.setSize (1110, 819);
            EXPECT_FLOAT_EQ (editor.content()->getTransform().mat00, 0.75f);
            EXPECT_EQ (editor.content()->getWidth(), 1480);
        }
        // Read only after the scope above has ended, because the new page and scale reach the file
        // when the editor is destroyed.
        auto xml = stored();
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("page"), 7);
        EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("scale"), 0.75);
        EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("bgDim"), 0.5);
        EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("panelAlpha"), 0.2);
        EXPECT_EQ (xml->getIntAttribute ("theme"), 3);
        // Closing changes scale and page inside the element already on disk, so attributes it
        // doesn't handle survive.
        EXPECT_EQ (xml->getStringAttribute ("other"), "x");
        {
            ZavoVSTEditor editor (*proc);
            EXPECT_EQ (editor.content()->currentPage(), 7);
            EXPECT_EQ (editor.getWidth(), 1110);

            // saveSettings writes the whole element anew (through a file moved over the old one).
            editor.content()->saveSettings();
            // Here the editor is still open, so what is read comes from saveSettings alone. The
            // scale is still 0.75 because this editor opened at the stored size, 1110 wide.
            xml = stored();
            EXPECT_FALSE (xml->hasAttribute ("other"));
            EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("scale"), 0.75);
            EXPECT_EQ (xml->getIntAttribute ("theme"), 3);
        }

        // Without a file the editor's closing makes one with scale and page only.
        settingsFile().deleteFile();
        {
            ZavoVSTEditor editor (*proc);
        }
        xml = stored();
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumAttributes(), 2);
        // The stored scale comes from the width in whole pixels: 1272 / 1480 is about 0.8595,
        // whereas the height would give 939 / 1092, about 0.8599.
        EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("scale"), 1272.0 / 1480.0);
    }

    TEST_F (Editor, PhotosAreScaledOnceAndRefusedOnesGiveTheDefault)
    {
        // Larger than any window needs, so loading must shrink it. The other two paths exist but
        // can't be read as pictures: one holds text, the other is a directory with a picture's
        // name.
        const auto big = photo ("big.jpg", 4000, 3000);
        const auto fake = tempHome.home().getChildFile ("text.jpg");
        ASSERT_TRUE (fake.replaceWithText ("not a picture"));
        const auto folder = tempHome.home().getChildFile ("folder.jpg");
        ASSERT_TRUE (folder.createDirectory());

        writeSettings ("<ZavoVSTSettings bgPath=\"" + big.getFullPathName() + "\"/>");
        ZavoVSTEditor editor (*proc);
        auto* c = editor.content();
        EXPECT_FALSE (c->bgIsDefault);
        EXPECT_EQ (c->bgFile, big);
        // 4000 x 3000 is scaled by 0.74 on both sides to 2960 x 2220. That keeps its proportions
        // and still covers the largest window, 2960 x 2184.
        EXPECT_EQ (c->bgImage.getWidth(), 2960);
        EXPECT_EQ (c->bgImage.getHeight(), 2220);

        for (const auto& refused : {fake, folder, tempHome.home().getChildFile ("gone.jpg")})
        {
            // Setting a good photo first makes the default below a result of the refusal, not
            // something left from the round before.
            c->setBackground (big);
            c->setBackground (refused);
            EXPECT_TRUE (c->bgIsDefault) << refused.getFileName();
            EXPECT_EQ (c->bgFile, juce::File());
            // Comparing two juce::Image objects asks whether they share the same pixel data, so
            // this demands the one default picture itself and not a copy that looks the same.
            EXPECT_EQ (c->bgImage, ZavoContent::defaultBackground());
        }
        EXPECT_TRUE (ZavoContent::defaultBackground().isValid());

        // A default photo stores no path; a chosen one stores its path.
        c->saveSettings();
        // An absent attribute also reads as an empty string, so this passes whether the path is
        // stored empty or left out.
        EXPECT_EQ (stored()->getStringAttribute ("bgPath"), "");
        const auto small = photo ("small.jpg", 64, 48);
        c->setBackground (small);
        c->saveSettings();
        EXPECT_EQ (stored()->getStringAttribute ("bgPath"), small.getFullPathName());
    }

    TEST_F (Editor, RebuildKeepsThePageAndTakesTheNewTheme)
    {
        ZavoVSTEditor editor (*proc);
        editor.content()->setPage (1);
        // A SafePointer turns null when its component is deleted, which lets the test see the old
        // content go without touching freed memory.
        juce::Component::SafePointer<juce::Component> old (editor.content());
        // The colours have to change before the rebuild, because the new content takes them over
        // as it is made.
        zui::applyTheme (2);
        editor.rebuild();
        // A direct rebuild deletes the old content at once, so pointers from content() taken
        // earlier are dead after it.
        EXPECT_EQ (old.getComponent(), nullptr);
        ASSERT_NE (editor.content(), nullptr);
        EXPECT_EQ (editor.content()->currentPage(), 1);
        EXPECT_TRUE (editor.isParentOf (editor.content()));
        EXPECT_EQ (editor.content()->modules[16]->colour, zui::Colours::filter);
        EXPECT_EQ (zui::Colours::bg.getARGB(), zui::palettes()[2].bg);

        // The content's own rebuild request (a theme chosen in its menu) rebuilds after it returns.
        old = editor.content();
        editor.content()->onRebuild();
        // The request comes from inside the content's own code, so deleting it right away would
        // destroy an object whose method is still running. It has to live until the message loop
        // runs, which pumpUntil does here.
        EXPECT_NE (old.getComponent(), nullptr);
        ASSERT_TRUE (ztest::pumpUntil ([&] { return old.getComponent() == nullptr; }));
        EXPECT_EQ (editor.content()->currentPage(), 1);
    }

    // The visible button of the content lying furthest to the bottom right, in the content's
    // coordinates.
    juce::Button* bottomRightButton (ZavoContent& content)
    {
        // Stays null when no visible button is found, so callers have to check it.
        juce::Button* found = nullptr;
        int furthest = 0;
        // A std::function, because the lambda calls itself through the captured reference. A
        // hidden component is skipped with all it contains.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& under)
        {
            for (auto* child : under.getChildren())
                if (child->isVisible())
                {
                    if (auto* button = dynamic_cast<juce::Button*> (child))
                    {
                        // Children report bounds relative to their own parents, so they are
                        // brought into the content's coordinates before being compared. The
                        // measure is right plus bottom edge: a button ending at (1400, 1000)
                        // scores 2400 and beats one ending at (1470, 500) with 1970. On a tie the
                        // one met first stays.
                        const auto r = content.getLocalArea (child, child->getLocalBounds());
                        if (r.getRight() + r.getBottom() > furthest)
                        {
                            furthest = r.getRight() + r.getBottom();
                            found = button;
                        }
                    }
                    walk (*child);
                }
        };
        walk (content);
        return found;
    }

    // The editor as it draws itself without a holder: its background, the content scaled over
    // it and the resize corner on top.
    juce::Image unscrolledPicture (ZavoVSTEditor& editor, float scale)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        // paint draws the editor's own background only, without its children, which follow by hand
        // in their stacking order.
        editor.paint (g);
        {
            juce::Graphics::ScopedSaveState kept (g);
            g.addTransform (juce::AffineTransform::scale (scale));
            // paintEntireComponent ignores the component's own transform and position, hence the
            // scale set on the graphics context. The saved state takes that scale off again before
            // the other children are drawn.
            editor.content()->paintEntireComponent (g, true);
        }
        // The holder is left out because it contains the content, which is already drawn; drawing
        // it would put the picture under test into the one it is compared with.
        for (auto* child : editor.getChildren())
            if (child != &editor.holder() && child->isVisible())
            {
                juce::Graphics::ScopedSaveState kept (g);
                g.setOrigin (child->getPosition());
                child->paintEntireComponent (g, true);
            }
        return image;
    }

    using ztest::samePixels;

    // The content's scale stays readable in the smallest windows, where the holder scrolls over
    // it; from the window width that scale needs upwards the content fills the window as before.
    TEST_F (Editor, SmallWindowsScrollOverAReadableScale)
    {
        writeSettings ("<ZavoVSTSettings scale=\"1.0\"/>");
        ZavoVSTEditor editor (*proc);
        auto* c = editor.content();
        ASSERT_NE (c, nullptr);
        // A timer refresh between the two pictures compared below could make them differ for
        // reasons unrelated to scaling.
        c->stopTimer();
        auto& holder = editor.holder();

        struct Case
        {
            int width, height;
            float scale;
            bool scrolls;
        };
        // The scale doesn't go below 0.75, where the content takes 1110 x 819. A window 1109 wide
        // is one pixel short and scrolls, while 1110 just fits. At 1000 the plain ratio would be
        // about 0.68, so 0.75 is kept and the rest is scrolled to. One editor goes through all
        // sizes, so the step to 1110 also shows the bars going away again.
        const Case cases[] = {
            {740, 546, 0.75f, true},
            {1000, 738, 0.75f, true},
            {1109, 818, 0.75f, true},
            {1110, 819, 0.75f, false},
            {1272, 939, 1272.0f / 1480.0f, false},
            {1480, 1092, 1.0f, false},
            {2960, 2184, 2.0f, false},
        };
        for (const auto& k : cases)
        {
            const auto size = juce::String (k.width) + "x" + juce::String (k.height);
            editor.setSize (k.width, k.height);
            EXPECT_FLOAT_EQ (c->getTransform().mat00, k.scale) << size;
            EXPECT_FLOAT_EQ (c->getTransform().mat11, k.scale) << size;
            EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (0, 0, 1480, 1092)) << size;
            EXPECT_EQ (holder.getBounds(), editor.getLocalBounds()) << size;
            EXPECT_EQ (holder.getHorizontalScrollBar().isVisible(), k.scrolls) << size;
            EXPECT_EQ (holder.getVerticalScrollBar().isVisible(), k.scrolls) << size;
            if (! k.scrolls)
            {
                // The same picture as a content scaled straight onto the window.
                EXPECT_EQ (holder.getViewPosition(), juce::Point<int>()) << size;
                EXPECT_TRUE (samePixels (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f),
                                         unscrolledPicture (editor, k.scale)))
                    << size;
            }
        }
    }

    // At the smallest size the wheel scrolls to the bottom right, and the control there takes a
    // click that comes through the window like a real one.
    TEST_F (Editor, TheSmallestWindowReachesTheBottomRightControl)
    {
        ZavoVSTEditor editor (*proc);
        auto* c = editor.content();
        ASSERT_NE (c, nullptr);
        c->stopTimer();
        editor.setSize (740, 546);
        // Mouse and key events enter through the native window's peer, which exists only once the
        // component is on the desktop.
        editor.addToDesktop (0);
        editor.setVisible (true);
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        auto& holder = editor.holder();

        auto* target = bottomRightButton (*c);
        ASSERT_NE (target, nullptr);
        // A function and not a stored value, since scrolling moves the control within the editor.
        const auto inEditor = [&] { return editor.getLocalArea (target, target->getLocalBounds()); };
        EXPECT_FALSE (holder.getBounds().contains (inEditor())) << "in sight without scrolling";

        // The wheel over the content's own background reaches the holder.
        juce::MouseWheelDetails wheel;
        // Negative deltas move the view right and down. Forty turns are meant to be more than the
        // distance needs; the holder stops at its end.
        wheel.deltaX = wheel.deltaY = -0.5f;
        wheel.isReversed = wheel.isSmooth = wheel.isInertial = false;
        for (int i = 0; i < 40; ++i)
            c->mouseWheelMove (event (*c, {700.0f, 20.0f}), wheel);
        // The furthest view position is the size of the scrolled component less the part in view.
        // The view's size leaves out the scroll bars, so they don't hide the last pixels.
        const auto end = juce::Point<int> (holder.getViewedComponent()->getWidth() - holder.getViewWidth(),
                                           holder.getViewedComponent()->getHeight() - holder.getViewHeight());
        EXPECT_GT (end.x, 0);
        EXPECT_GT (end.y, 0);
        EXPECT_EQ (holder.getViewPosition(), end);

        const auto shown = inEditor();
        // The holder starts at the editor's top left corner, so its view can be compared directly
        // with the control's area in the editor. The whole control must be clear of the bars.
        const juce::Rectangle<int> inSight (0, 0, holder.getViewWidth(), holder.getViewHeight());
        ASSERT_TRUE (inSight.contains (shown)) << shown.toString().toRawUTF8();

        struct Clicks : juce::Button::Listener
        {
            int count = 0;
            void buttonClicked (juce::Button*) override { ++count; }
        } clicks;
        // The listener lives on this test's stack and is destroyed before the editor, so it is
        // taken off the button again below.
        target->addListener (&clicks);
        const bool was = target->getToggleState();
        auto now = juce::Time::currentTimeMillis();
        const auto clickAt = [&] (juce::Point<float> at)
        {
            // One click is three events at the same spot: a move with no button down, the press
            // and the release. Each comes 10 ms after the last, so the times always rise.
            for (const auto mods : {juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                    juce::ModifierKeys()})
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, now += 10);
        };

        // A click on the content's own background gives the keyboard focus to the content's first
        // control, as the window does without a holder.
        juce::Point<int> background (-1, -1);
        // Tries every second pixel in view until the content itself, not one of its controls, is
        // the topmost component. The starting -1 stays if there is no such point and is what ends
        // both loops otherwise.
        for (int y = 0; y < inSight.getHeight() && background.y < 0; y += 2)
            for (int x = 0; x < inSight.getWidth() && background.y < 0; x += 2)
                if (editor.getComponentAt (x, y) == c)
                    background = {x, y};
        ASSERT_GE (background.y, 0);
        // Focus is cleared first so that the check below can only pass through the click.
        juce::Component::unfocusAllComponents();
        clickAt (background.toFloat());
        EXPECT_TRUE (c->isParentOf (juce::Component::getCurrentlyFocusedComponent()));

        clickAt (shown.getCentre().toFloat());
        // The earlier click on the background must not have counted, so the total is exactly one.
        EXPECT_EQ (clicks.count, 1);
        if (target->getClickingTogglesState())
        {
            EXPECT_NE (target->getToggleState(), was);
        }
        // The click gave it the keyboard focus, and a key from the window reaches it.
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), target);
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
        // A button handles the return key by posting its click as a message, so the second count
        // arrives only while the message loop runs.
        EXPECT_TRUE (ztest::pumpUntil ([&] { return clicks.count == 2; }, 3000));
        target->removeListener (&clicks);
        // A dialog opened from the scrolled content still comes up over the window, and closes.
        c->findPresetDialog();
        auto& modal = *juce::ModalComponentManager::getInstance();
        // The dialog may open and close asynchronously, so both are waited for, up to three
        // seconds each.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return modal.getNumModalComponents() > 0; }, 3000));
        auto* dialog = modal.getModalComponent (0);
        EXPECT_TRUE (editor.getScreenBounds().contains (dialog->getScreenBounds().getCentre()));
        dialog->exitModalState (0);
        EXPECT_TRUE (ztest::pumpUntil ([&] { return modal.getNumModalComponents() == 0; }, 3000));
    }

    TEST_F (Editor, Snapshots)
    {
        for (int theme = 0; theme < zui::numThemes; ++theme)
            for (int page : {0, 1})
            {
                writeSettings ("<ZavoVSTSettings theme=\"" + juce::String (theme) + "\" page=\"" + juce::String (page)
                               + "\" scale=\"1.0\"/>");
                ZavoVSTEditor editor (*proc);
                auto* c = editor.content();
                c->stopTimer();
                // With the timer stopped, one refresh by hand brings the content up to date and
                // makes the picture independent of timing.
                c->timerCallback();
                const auto image = ztest::saveSnapshot (
                    editor, "instrument_editor_" + juce::String (page == 0 ? "synth" : "master") + "_theme"
                                + juce::String (theme),
                    1480, 1092);
                // The logo's "VST" glows in the theme's filter colour.
                bool glow = false;
                // At scale 1.0 picture and content pixels coincide, so the logo can be looked for
                // at fixed places. One pixel near the colour is enough, and the search stops
                // there.
                for (int x = 100; x < 200 && ! glow; ++x)
                    for (int y = 20; y < 50 && ! glow; ++y)
                        glow = ztest::colourDistance (image.getPixelAt (x, y), zui::Colours::filter) < 40;
                EXPECT_TRUE (glow) << theme;
            }
    }

    TEST_F (Editor, SnapshotOfAPatternPlaying)
    {
        writeSettings ("<ZavoVSTSettings theme=\"1\" page=\"0\" scale=\"1.0\"/>");
        ZavoVSTEditor editor (*proc);
        auto* c = editor.content();
        c->stopTimer();
        // A fixed seed gives the same pattern, and so the same picture, on each run.
        juce::Random seeded (11);
        zavo::generateAcidPattern (proc->apvts, seeded, false);
        setParam ("play_mode", 1);
        proc->clockRunning = true;

        // The real processor renders about 1.3 s offline; the content refreshes between blocks.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 240; ++block)
        {
            buffer.clear();
            proc->processBlock (buffer, midi);
            // 240 blocks of 256 frames are 61440 frames, refreshed at every sixth block, which
            // makes 40 refreshes.
            if (block % 6 == 0)
                c->timerCallback();
        }
        // The last refresh in the loop came at block 234, and five more blocks were rendered after
        // it. Without this one the content could still mark an older step than the engine reports.
        c->timerCallback();
        const int step = proc->engine.displayStep.load();
        // The step is used as an index next, so a negative one has to end the test here.
        ASSERT_GE (step, 0);
        EXPECT_TRUE (c->stepColumns[(size_t) step]->current);
        EXPECT_EQ (c->playButton.getButtonText(), "STOP");
        ztest::saveSnapshot (editor, "instrument_editor_pattern_playing", 1480, 1092);
        proc->clockRunning = false;
    }

    // The smallest windows: the content at its readable scale under the holder's scroll bars.
    TEST_F (Editor, SnapshotsOfSmallWindows)
    {
        writeSettings ("<ZavoVSTSettings theme=\"1\" page=\"0\" scale=\"1.0\"/>");
        ZavoVSTEditor editor (*proc);
        auto* c = editor.content();
        c->stopTimer();
        c->timerCallback();
        for (const auto& [w, h] : {std::pair{740, 546}, std::pair{1000, 738}})
        {
            const auto image = ztest::saveSnapshot (
                editor, "instrument_editor_" + juce::String (w) + "x" + juce::String (h), w, h);
            // The scroll bars' thumbs are drawn in the palette's colour along the right and bottom edge.
            auto& holder = editor.holder();
            // The holder fills the editor from its top left corner, so the bars' bounds serve as
            // picture coordinates unchanged.
            const auto v = holder.getVerticalScrollBar().getBounds();
            const auto hz = holder.getHorizontalScrollBar().getBounds();
            const auto thumb = zui::Colours::dimText;
            // Nothing has been scrolled, so both thumbs sit at the start of their tracks and a
            // point 10 pixels in lies on them.
            EXPECT_LT (ztest::colourDistance (image.getPixelAt (v.getCentreX(), v.getY() + 10), thumb), 60);
            EXPECT_LT (ztest::colourDistance (image.getPixelAt (hz.getX() + 10, hz.getCentreY()), thumb), 60);
        }
    }
} // namespace
