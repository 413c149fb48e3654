/*
 * Forms the main content of the instrument's editor: it computes the layout, builds the controls
 * from a module table and refreshes them from the processor on a timer. Pages 0 and 1 are panels
 * owned here; the others are built by page() when first shown, or ahead of time by prepareStep()
 * in small pieces while the user is quiet. On a timer tick Activity picks a full refresh, a
 * reduced one or none, and refresh() then copies processor state to the controls. The photo behind
 * it all may be decoded and darkened on a warm-up thread, which must be joined before its results
 * are read.
 */
#include "instrument/ui/Content.h"
#include "instrument/PluginEditor.h"
#include "instrument/PluginProcessor.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/services/Gift.h"
#include "instrument/services/OnlinePresets.h"
#include "instrument/services/UpdateCheck.h"
#include "platform/Files.h"
#include "platform/Images.h"
#include "platform/TextFit.h"

#include "resources/BinaryData.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    // Writes a colour only where it differs from the one in force, as the refresh methods call
    // this on every pass. findColour() also looks at the look-and-feel, so a button whose
    // inherited colour already fits gets no colour of its own.
    void tint (juce::TextButton& b, juce::Colour text, juce::Colour fill)
    {
        if (b.findColour (juce::TextButton::textColourOffId) != text)
            b.setColour (juce::TextButton::textColourOffId, text);
        if (b.findColour (juce::TextButton::buttonColourId) != fill)
            b.setColour (juce::TextButton::buttonColourId, fill);
    }

    const char* const motto = "acid lines, drums and live effects in one instrument";

    // The last darkened photo made, shared by every content: an editor opened again, or built
    // again for a theme, finds its photo ready.
    struct Backdrop
    {
        juce::ImagePixelData::Ptr source; // held, so a new photo never shares its address
        juce::Rectangle<int> bounds;
        // Starts outside the 0 to 1 range that a stored darkening is limited to, so an unfilled
        // entry cannot be taken for a match.
        float dim = -1.0f;
        juce::Colour fill;
        juce::Image picture;
    };

    Backdrop& sharedBackdrop()
    {
        // A static inside a function is made at its first use and lives until the program ends, so
        // the picture outlasts the content that made it.
        static Backdrop made;
        return made;
    }

    // The warm-up's worker and what it made; the worker writes photo and backdrop only, and
    // the message thread reads them only after it joined the worker.
    struct WarmUp
    {
        bool started = false;
        // Atomic because warmUpRunning() reads it while the worker may be about to clear it. The
        // plain members beside it rely on the join instead.
        std::atomic<bool> working { false };
        std::thread worker;
        juce::Image photo;
        Backdrop backdrop;
        juce::Image decoded; // the default photo once a content took it

        ~WarmUp()
        {
            // Destroying a std::thread that is still joinable ends the program through
            // std::terminate, so a worker nobody waited for is joined here.
            if (worker.joinable())
                worker.join();
        }
    };

    WarmUp& warmUp()
    {
        static WarmUp made;
        return made;
    }

    // Runs on the warm-up's worker or on the message thread, whichever needs the photo first, and
    // works from data built into the binary, so no file has to be present.
    juce::Image decodeDefaultPhoto()
    {
        return zplat::decodeImage (BinaryData::default_bg_jpg, (size_t) BinaryData::default_bg_jpgSize);
    }

    // The content waits for the warm-up before any of it is made.
    ZavoVSTProcessor& afterWarmUp (ZavoVSTProcessor& p)
    {
        ZavoContent::finishWarmUp();
        return p;
    }
} // namespace

namespace zui
{
    //==============================================================================
    namespace settings
    {
        juce::File file() { return ZavoVSTProcessor::getZavoFolder().getChildFile ("settings.xml"); }

        // A missing file, one that does not parse and one with another root tag give the same null
        // result. Callers need one test for it and then use their defaults.
        std::unique_ptr<juce::XmlElement> read()
        {
            const auto f = file();
            if (! f.existsAsFile())
                return {};
            auto xml = zplat::parseXmlFile (f);
            if (xml == nullptr || ! xml->hasTagName ("ZavoVSTSettings"))
                return {};
            return xml;
        }

        std::unique_ptr<juce::XmlElement> readOrGift (const zavo::GiftInfo& gift)
        {
            // Stored settings win over the gift's, so what the user has saved is kept. The gift's
            // element is copied because the caller receives ownership and must not hold on to the
            // gift's own.
            if (auto xml = read())
                return xml;
            if (gift.isGift && gift.settings != nullptr)
                return std::make_unique<juce::XmlElement> (*gift.settings);
            return {};
        }

        bool write (const juce::XmlElement& element)
        {
            return zplat::replaceFileAtomically (file(), element.toString());
        }

        float unitAttribute (const juce::XmlElement& element, const juce::String& name, float fallback)
        {
            if (! element.hasAttribute (name))
                return fallback;
            const double v = element.getDoubleAttribute (name, fallback);
            // The check for a finite value comes first because NaN passes through a limit
            // unchanged: its comparisons are false. A stored 1.7 becomes 1, -0.2 becomes 0, and
            // NaN gives the fallback.
            return std::isfinite (v) ? (float) juce::jlimit (0.0, 1.0, v) : fallback;
        }

        // A null element, an absent attribute and a non-finite number give 0.86. Other numbers are
        // held between 0.5 and 2, so a stored 3 opens at 2.
        double scaleOf (const juce::XmlElement* element)
        {
            if (element == nullptr || ! element->hasAttribute ("scale"))
                return 0.86;
            const double v = element->getDoubleAttribute ("scale", 0.86);
            return std::isfinite (v) ? juce::jlimit (0.5, 2.0, v) : 0.86;
        }
    } // namespace settings

    namespace
    {
        const zavo::GiftInfo* giftOverride = nullptr;

        // A rectangle of the given size centred vertically in a bar.
        juce::Rectangle<int> centredIn (juce::Rectangle<int> bar, int x, int w, int h)
        {
            // A bar lower than the wanted height shrinks the rectangle instead of letting it stick
            // out. In a bar 60 high, a height of 32 starts 14 below the top.
            h = std::min (h, bar.getHeight());
            return {x, bar.getY() + (bar.getHeight() - h) / 2, w, h};
        }

        // A slot of the row from the left, with the button inset by 2 on each side.
        juce::Rectangle<int> slotButton (juce::Rectangle<int>& row, int slot)
        {
            // The row is taken by reference and loses the slot, so successive calls run from left
            // to right. A slot of 62 holds a button 58 wide with 4 between neighbours; a used-up
            // row gives empty buttons, not negative ones.
            auto s = row.removeFromLeft (std::min (slot, row.getWidth()));
            return s.reduced (std::min (2, s.getWidth() / 2), 0);
        }

    } // namespace

    const zavo::GiftInfo& currentGift() { return giftOverride != nullptr ? *giftOverride : zavo::gift::get(); }

    // The pointer is kept and the object is not copied, so the gift must outlive its use here.
    // Passing null brings the real gift back.
    void setGiftForTesting (const zavo::GiftInfo* gift) { giftOverride = gift; }

    //==============================================================================
    ContentLayout computeLayout (juce::Rectangle<int> bounds, int numTabs)
    {
        // Everything is cut from one shrinking rectangle, so the order of the cuts is the order on
        // screen. Cuts are limited to what remains: in a window that is too small the later parts
        // end up empty rather than with negative sizes.
        ContentLayout l;
        auto r = bounds.reduced (std::min (12, bounds.getWidth() / 2), std::min (8, bounds.getHeight() / 2));
        const auto cut = [&r] (int h) { return r.removeFromTop (std::min (h, r.getHeight())); };
        l.topBar = cut (60);
        cut (6);
        l.tabRow = cut (34);
        cut (8);
        l.visualizer = cut (140);
        cut (12);
        l.bottomStrip = r.removeFromBottom (std::min (58, r.getHeight()));
        r.removeFromBottom (std::min (10, r.getHeight()));
        // The page takes the height nobody else claimed. Of 900, the margins use 16, the bars and
        // the analyser with their gaps 260, and the strip with its gap 68, which leaves 556.
        l.pageArea = r;

        // Top bar: the logo on the left, the right-hand group, the preset group between.
        {
            auto bar = l.topBar;
            // These 300 pixels are where paint() draws the logo. The number is repeated there, so
            // the two have to change together.
            bar.removeFromLeft (std::min (300, bar.getWidth()));
            auto right = bar.removeFromRight (std::min (560, bar.getWidth()));
            const auto middle = bar;
            right.removeFromRight (std::min (112, right.getWidth()));
            // Takes from the right-hand end, so the statements below run from right to left on
            // screen: first the master knob, then the play mode, the tempo and the play button.
            const auto take = [&right] (int w) { return right.removeFromRight (std::min (w, right.getWidth())); };
            l.masterKnob = take (62);
            take (8);
            auto slot = take (200);
            l.playMode = centredIn (l.topBar, slot.getX(), slot.getWidth(), 32);
            take (10);
            slot = take (110);
            l.tempoSlider = centredIn (l.topBar, slot.getX(), slot.getWidth(), 30);
            take (6);
            l.playButton = centredIn (l.topBar, right.getCentreX() - 32, 64, 32);

            // The preset group grows with the space between its neighbours up to 560 and is then
            // centred. In a gap of 700 it is 560 wide with 70 free on both sides.
            const int width = std::max (0, std::min (middle.getWidth(), 570) - 10);
            auto group = juce::Rectangle<int> (middle.getX() + (middle.getWidth() - width) / 2, l.topBar.getY(), width,
                                               l.topBar.getHeight());
            const auto left = [&group] (int w) { return group.removeFromLeft (std::min (w, group.getWidth())); };
            const auto fromRight = [&group] (int w) { return group.removeFromRight (std::min (w, group.getWidth())); };
            auto s = left (32);
            l.prevButton = centredIn (l.topBar, s.getX(), s.getWidth(), 32);
            left (6);
            s = fromRight (70);
            l.panicButton = centredIn (l.topBar, s.getX(), s.getWidth(), 32);
            fromRight (6);
            s = fromRight (66);
            l.saveButton = centredIn (l.topBar, s.getX(), s.getWidth(), 32);
            fromRight (6);
            s = fromRight (32);
            l.nextButton = centredIn (l.topBar, s.getX(), s.getWidth(), 32);
            fromRight (6);
            // The list takes what the buttons leave, so it has to come last. Of a group 560 wide,
            // the arrows, SAVE, PANIC and the gaps use 224, and the box gets 336.
            l.presetBox = centredIn (l.topBar, group.getX(), group.getWidth(), 32);
        }

        // Tab row: tabs on the left, MENU on the right, the switcher and REC buttons before it.
        {
            auto row = l.tabRow;
            // Tabs are 98 wide as long as 560 pixels stay free for the buttons. Nine tabs want
            // 882; a row of 1400 allows 840, so they share that. A row under 560 leaves the tabs
            // no width.
            l.tabBar = row.removeFromLeft (juce::jlimit (0, std::max (0, row.getWidth() - 560), 98 * numTabs));
            l.menuButton = row.removeFromRight (std::min (80, row.getWidth()));
            row.removeFromRight (std::min (10, row.getWidth()));
            const auto take = [&row] (int w) { return row.removeFromRight (std::min (w, row.getWidth())); };
            l.recButton = take (112);
            take (6);
            l.vizoraButton = take (90);
            take (6);
            l.logoButton = take (90);
            take (6);
            l.streamButton = take (90);
            take (6);
            l.liveAutoButton = take (90);
        }

        // Bottom strip: keyboard and the two rows of small buttons.
        {
            auto strip = l.bottomStrip;
            l.buttonBlock = strip.removeFromRight (std::min (360, strip.getWidth()));
            strip.removeFromRight (std::min (8, strip.getWidth()));
            l.keyboard = strip;

            // Two rows of 27 with a gap of 4 add up to 58, the full height of the strip.
            auto block = l.buttonBlock;
            auto row1 = block.removeFromTop (std::min (27, block.getHeight()));
            block.removeFromTop (std::min (4, block.getHeight()));
            auto row2 = block.removeFromTop (std::min (27, block.getHeight()));
            l.undoButton = slotButton (row1, 62);
            l.redoButton = slotButton (row1, 62);
            row1.removeFromLeft (std::min (10, row1.getWidth()));
            l.aButton = slotButton (row1, 40);
            l.bButton = slotButton (row1, 40);
            l.copyButton = slotButton (row1, 62);
            l.favButton = slotButton (row2, 62);
            l.findButton = slotButton (row2, 62);
            l.refButton = slotButton (row2, 50);
            row2.removeFromLeft (std::min (6, row2.getWidth()));
            // Taken from the right before the status area is set, so that the status text gets
            // just the space between the left-hand buttons and this one: 96 pixels of a block 360
            // wide.
            auto update = row2.removeFromRight (std::min (84, row2.getWidth()));
            l.updateButton = update.reduced (std::min (2, update.getWidth() / 2), 0);
            l.statusArea = row2;
        }
        return l;
    }

    //==============================================================================
    Activity::Step Activity::tick (const Readings& r, bool& updateVisualizerOnce)
    {
        // Cleared on every call, so the caller sees true on the single tick that enters the idle
        // state and not on those after it.
        updateVisualizerOnce = false;
        // A moving mouse counts only inside the editor, but its position is stored either way. A
        // mouse that enters from outside therefore differs from the stored position and wakes the
        // display.
        const bool moved = r.mouse != lastMousePos && r.mouseInside;
        // The small thresholds let a residue of sound pass as silence. The test for a zero time
        // makes the very first tick count as activity, so the idle period is measured from a real
        // moment and not from 0.
        const bool active = r.playing || r.clockRunning || r.outputPower > 1.0e-9f || r.levels[0] > 1.0e-4f
                            || r.levels[1] > 1.0e-4f || moved || r.dragging || lastActivityMs == 0.0;
        lastMousePos = r.mouse;
        if (active)
        {
            lastActivityMs = r.nowMs;
            idleLatched = false;
        }
        if (r.nowMs - lastActivityMs > idleAfterMs)
        {
            // The latch allows one last update of the analyser on going idle, which leaves its
            // final picture on screen. The next activity opens the latch again.
            if (! idleLatched)
            {
                idleLatched = true;
                updateVisualizerOnce = true;
            }
            ++idleTicks;
            // One tick in idleEvery still refreshes slowly, so changes that do not count as
            // activity reach the screen in the end. The counter is not reset by activity, so the
            // first idle refresh can come early in the cycle.
            return idleTicks % idleEvery == 0 ? Step::idleRefresh : Step::skip;
        }
        return Step::full;
    }
} // namespace zui

//==============================================================================
ZavoContent::ZavoContent (ZavoVSTProcessor& p)
    : processor (afterWarmUp (p)), keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // Time, mouse and shell are reached through function members. They are filled first because
    // the clock is already called further down in this constructor.
    clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    mousePosition = [] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt(); };
    mouseDragging = [] { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); };
    openInShell = [] (const juce::String& target) { return zplat::openInShell (target); };
    link = zui::makeLiveLink (p);

    setLookAndFeel (&lookAndFeel);
    // The panels are added before the analyser, and page() later slips its pages in at the
    // analyser's place, so the stacking order depends on this order of calls.
    buildModules();

    // Pages 2 to 9 are built when first shown (page()).
    visualizer = std::make_unique<zui::Visualizer> (processor);
    addAndMakeVisible (*visualizer);
    addAndMakeVisible (tabBar);
    tabBar.onSelect = [this] (int page) { setPage (page); };

    buildTopBar();
    buildPresetBrowser();

    // With middle C, note 60, named C4, notes 24 to 96 run from C1 to C7. resized() derives the
    // key width from this range.
    keyboard.setAvailableRange (24, 96);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId,
                        juce::Colour (0xffd8dbe0).withAlpha (zui::theme == 2 ? 0.75f : 1.0f));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff16181c));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xff60656e));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, zui::Colours::filter.withAlpha (0.8f));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
                        zui::Colours::filter.withAlpha (0.3f));
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::black.withAlpha (0.4f));
    addAndMakeVisible (keyboard);

    loadSettings();
    // The tabs must exist before the real layout, because their number decides the width of the
    // tab bar. This call lays out an unsized content; setSize() below repeats the work with the
    // real size.
    updateTabs();
    setSize (designWidth, designHeight);
    const auto stored = zui::settings::read();
    // Comes after sizing, so a page built now gets the right area. The page number is read from
    // the user's own file, not from a gift's settings, and setPage() limits whatever it finds.
    setPage (stored != nullptr ? stored->getIntAttribute ("page", 0) : 0);

    // The second argument asks for the events of nested children too, so presses on any control
    // inside the content reach the forwarder.
    addMouseListener (&pressForwarder, true);
    startTimerHz (30);
    // Opening counts as activity: preparation starts only after a quiet spell, so it does not
    // compete with the first frames.
    prepareTimer.quietSince = clock();
    prepareTimer.startTimer (prepareEveryMs);
}

ZavoContent::~ZavoContent()
{
    // Both timers stop first, so that no tick reaches controls that are already being taken apart.
    stopTimer();
    prepareTimer.stopTimer();
    // An open request is cancelled and its thread waited for; its result is dropped.
    onlineJob.reset();
    // Dialogs can still be open at this point. They lose their look-and-feel before being told to
    // close, so that they do not keep a pointer into this content; null entries are skipped.
    for (auto& d : openDialogs)
        if (d != nullptr)
        {
            d->setLookAndFeel (nullptr);
            d->exitModalState (0);
        }
    removeMouseListener (&pressForwarder);
    // A component must not refer to a look-and-feel that is already destroyed, and members are
    // destroyed before the base class, so the reference is dropped here.
    setLookAndFeel (nullptr);
}

zui::Module& ZavoContent::module (const juce::String& title, juce::Colour colour, int columns,
                                  std::vector<float> rowWeights, std::vector<float> columnWeights)
{
    // The vector holds pointers, so the reference returned stays good when later modules make the
    // vector grow. The pointer kept in stepSeqModule relies on that.
    modules.push_back (
        std::make_unique<zui::Module> (title, colour, columns, std::move (rowWeights), std::move (columnWeights)));
    addAndMakeVisible (*modules.back());
    return *modules.back();
}

void ZavoContent::buildModules()
{
    auto& tree = processor.apvts;
    for (const auto& spec : zui::synthMasterModules())
    {
        // Remembers how many modules come before this title: if it is the sixth, the count is 5.
        // moduleShownOn() uses the count to split the pages, so renaming the module in the table
        // without changing this text would break the split.
        if (spec.title == "Sequencer / Arp")
            synthOnlyCount = (int) modules.size();
        auto& m = module (spec.title, *spec.colour, spec.columns, spec.rowWeights, spec.columnWeights);
        for (const auto& c : spec.controls)
        {
            const auto colour = c.colour != nullptr ? *c.colour : *spec.colour;
            juce::Component* placed = nullptr;
            // Stores a new control in the controls list and leaves a plain pointer for placing it
            // below. The kinds that do not call this have an owner already, in a member of the
            // content.
            const auto keep = [this, &placed] (std::unique_ptr<juce::Component> made)
            {
                placed = made.get();
                controls.push_back (std::move (made));
            };
            using K = zui::ControlKind;
            switch (c.kind)
            {
                case K::knob:
                case K::bipolarKnob:
                    keep (std::make_unique<zui::Knob> (tree, c.id, c.label, colour, c.kind == K::bipolarKnob));
                    break;
                case K::toggle: keep (std::make_unique<zui::Toggle> (tree, c.id, c.label, colour)); break;
                case K::choice: keep (std::make_unique<zui::Choice> (tree, c.id, c.label, colour)); break;
                // The label carries the segment captions separated by bars, so "A|B|C" gives three
                // segments.
                case K::segmented:
                    keep (std::make_unique<zui::Segmented> (tree, c.id, juce::StringArray::fromTokens (c.label, "|", ""),
                                                            colour));
                    break;
                case K::amount:
                {
                    auto s = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
                    s->setColour (juce::Slider::trackColourId, zui::Colours::mod);
                    s->setPopupDisplayEnabled (true, true, nullptr, 1200);
                    s->setDoubleClickReturnValue (true, 0.0);
                    s->getProperties().set ("paramId", c.id);
                    // The attachment is made while the local pointer still holds the slider. After
                    // the hand-over in the next step that pointer is null, so the two steps cannot
                    // be swapped.
                    attachments.push_back (std::make_unique<zui::Tree::SliderAttachment> (tree, c.id, *s));
                    keep (std::move (s));
                    break;
                }
                // For this kind the id is a button's caption, not a parameter. The member button
                // with that text is placed; without a match the pointer stays null and the cell
                // stays empty.
                case K::button:
                    for (auto* b : {&randomButton, &mutateButton, &clearButton, &resetButton, &flatButton})
                        if (b->getButtonText() == c.id)
                            placed = b;
                    break;
                case K::meters:
                    meters = std::make_unique<zui::Meters> (processor);
                    placed = meters.get();
                    break;
                case K::lufsView:
                    lufsView = std::make_unique<zui::LufsView> (processor);
                    placed = lufsView.get();
                    break;
                case K::graphicEq:
                    graphicEq = std::make_unique<zui::GraphicEQ> (tree);
                    placed = graphicEq.get();
                    break;
                case K::stepModule:
                {
                    stepSeqModule = &m;
                    for (int i = 0; i < 16; ++i)
                    {
                        stepColumns.push_back (std::make_unique<zui::StepColumn> (tree, i));
                        // Columns, pattern buttons and arrows are direct children of the module
                        // and stay out of its grid. layoutStepModule() gives them their bounds,
                        // which is why the shared placing step below leaves this kind out.
                        m.addAndMakeVisible (*stepColumns.back());
                        zui::KeptFace::keep (*stepColumns.back());
                    }
                    for (int i = 0; i < 8; ++i)
                    {
                        auto& b = patButtons[(size_t) i];
                        b = std::make_unique<juce::TextButton> ("PAT " + juce::String (i + 1));
                        b->setTooltip ("Pattern memory " + juce::String (i + 1)
                                       + ". An empty memory starts as a copy of the current pattern.");
                        b->onClick = [this, i] { processor.slots.selectSeqSlot (i); };
                        m.addAndMakeVisible (*b);
                        zui::KeptFace::keep (*b);
                    }
                    shiftLeftButton.setTooltip ("Shift the pattern one step to the left");
                    shiftRightButton.setTooltip ("Shift the pattern one step to the right");
                    shiftLeftButton.onClick = [this] { zavo::shiftPattern (processor.apvts, -1); };
                    shiftRightButton.onClick = [this] { zavo::shiftPattern (processor.apvts, +1); };
                    midiButton.setButtonText ("MIDI");
                    midiButton.setTooltip ("Drag into FL Studio (piano roll or playlist) to get this pattern as MIDI. "
                                           "Click to save the .mid file.");
                    // The file is written when a drag or a click asks for it, so it holds the
                    // pattern as it is then, not as it was when the button was built.
                    midiButton.makeFile = [this] { return writeMidi(); };
                    m.addAndMakeVisible (shiftLeftButton);
                    m.addAndMakeVisible (shiftRightButton);
                    m.addAndMakeVisible (midiButton);
                    for (auto* b : {(juce::Component*) &shiftLeftButton, (juce::Component*) &shiftRightButton,
                                    (juce::Component*) &midiButton})
                        zui::KeptFace::keep (*b);
                    break;
                }
            }
            if (placed != nullptr && c.kind != K::stepModule)
                m.add (*placed, c.column, c.row, c.columnSpan, c.rowSpan);
        }
        // Taken just after the step module, so the count includes it. Together with synthOnlyCount
        // it marks the borders between the groups of modules.
        if (stepSeqModule == &m)
            synthSideCount = (int) modules.size();
    }

    randomButton.setTooltip ("Generate a new acid line");
    mutateButton.setTooltip ("Change a few steps of the current line");
    // Both buttons use the same generator object, so presses carry on one random sequence. The
    // last argument selects a change to the current line instead of a new one.
    randomButton.onClick = [this] { zavo::generateAcidPattern (processor.apvts, random, false); };
    mutateButton.onClick = [this] { zavo::generateAcidPattern (processor.apvts, random, true); };
    clearButton.onClick = [this] { zavo::applyPattern (processor.apvts, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"); };
    // Raises a flag and touches no history here; clearing is left to the code that reads the flag.
    resetButton.onClick = [this] { processor.engine.masterBus.loudness.clearHistory = true; };
    flatButton.onClick = [this]
    {
        if (graphicEq != nullptr)
            graphicEq->flatten();
    };
}

void ZavoContent::buildTopBar()
{
    auto& p = processor;
    undoButton.setTooltip ("Undo the last change (knob, preset, pattern ...)");
    redoButton.setTooltip ("Redo");
    aButton.setTooltip ("A/B compare: sound A");
    bButton.setTooltip ("A/B compare: sound B (the first time B is a copy of A)");
    copyButton.setTooltip ("Copy the sound you hear now to the other slot (A to B or B to A)");
    favButton.setTooltip ("Add or remove this preset from your favourites (top of the preset list)");
    findButton.setTooltip ("Search presets by name");
    refButton.setTooltip ("Reference track: hear a finished track at the same loudness and see its spectrum "
                          "(white line). Right click: load / remove.");
    panicButton.setTooltip ("Stop all sound now: notes, sequencer, drums, rolls, live FX and the ZavoVST clock");
    playButton.setTooltip ("Play / stop the internal clock (used when the host is not playing, and in the "
                           "stand-alone app)");
    tempoSlider.setTooltip ("Tempo of the internal clock (BPM)");
    recButton.setTooltip ("REC: records the ZavoVST audio to WAV");
    vizoraButton.setTooltip ("Open Vizora on ZavoCUT (log in with your own account)");
    logoButton.setTooltip ("ATEM logo (downstream key 1) on / off");
    streamButton.setTooltip ("ATEM stream");
    liveAutoButton.setTooltip ("ATEM auto switch on / off");

    undoButton.onClick = [&p] { p.undoManager.undo(); };
    redoButton.onClick = [&p] { p.undoManager.redo(); };
    aButton.onClick = [&p] { p.selectAB (0); };
    bButton.onClick = [&p] { p.selectAB (1); };
    copyButton.onClick = [&p] { p.copyABToOther(); };
    refButton.onClick = [this]
    {
        // A JUCE button also clicks for the right mouse button. That press belongs to loading and
        // removing, so it must not switch the reference on or off as well.
        if (refRightPress)
            return;
        if (processor.refLoaded.load())
            processor.setReferenceOn (! processor.refOn.load());
        else
            chooseReference();
    };
    panicButton.setColour (juce::TextButton::textColourOffId, zui::Colours::live);
    panicButton.onClick = [&p] { p.panic(); };
    playButton.onClick = [&p]
    {
        bool running = p.clockRunning.load();
        // Flips the flag as one atomic step. If another thread changes it between the read and the
        // write, the exchange fails and puts the new value into running, and the next round
        // inverts that one, so no change is lost.
        while (! p.clockRunning.compare_exchange_weak (running, ! running))
        {
        }
    };
    recButton.onClick = [this] { toggleRec(); };
    menuButton.onClick = [this] { showMainMenu(); };
    vizoraButton.onClick = [this] { openWebTool(); };
    logoButton.onClick = [this] { link->setLogo (! link->logo()); };
    streamButton.onClick = [this] { link->setStreaming (! link->streaming()); };
    liveAutoButton.onClick = [this] { link->setAutoSwitch (! link->autoSwitch()); };

    for (auto* b : {&undoButton, &redoButton, &aButton, &bButton, &copyButton, &favButton, &findButton, &refButton,
                    &prevButton, &nextButton, &saveButton, &menuButton, &playButton, &panicButton, &liveAutoButton,
                    &vizoraButton, &streamButton, &logoButton, &recButton})
        addAndMakeVisible (*b);
    // Added without being made visible, unlike the buttons above: it stays hidden until something
    // shows it.
    addChildComponent (updateButton);

    presetBox.setColour (juce::ComboBox::arrowColourId, zui::Colours::filter);
    presetBox.getProperties().set ("solid", true);
    presetBox.setTextWhenNothingSelected ("Custom");
    addAndMakeVisible (presetBox);

    tempoSlider.setSliderStyle (juce::Slider::IncDecButtons);
    // The range has to come before the value. A new JUCE slider runs from 0 to 10 and would cut a
    // tempo of 120 down to 10.
    tempoSlider.setRange (40.0, 250.0, 0.5);
    tempoSlider.setValue (p.clockBpm.load(), juce::dontSendNotification);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 52, 30);
    tempoSlider.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
    tempoSlider.setColour (juce::Slider::textBoxTextColourId, zui::Colours::text);
    // The text field stays at least 45 percent opaque however clear the panels are, so the number
    // can be read over the photo. A panel opacity of 0.35 gives 0.65 here.
    tempoSlider.setColour (juce::Slider::textBoxBackgroundColourId,
                           zui::theme == 2 ? juce::Colours::black.withAlpha (0.35f)
                                           : juce::Colour (zui::fixed::fieldBase)
                                                 .withAlpha (juce::jlimit (0.45f, 1.0f, zui::panelAlpha + 0.3f)));
    tempoSlider.setColour (juce::Slider::textBoxOutlineColourId,
                           zui::theme == 1   ? juce::Colour (zui::fixed::outlineOrange)
                           : zui::theme == 2 ? juce::Colours::white.withAlpha (0.8f)
                                             : juce::Colour (zui::fixed::outline));
    tempoSlider.onValueChange = [this] { processor.clockBpm.store ((float) tempoSlider.getValue()); };
    addAndMakeVisible (tempoSlider);

    playMode = std::make_unique<zui::Segmented> (p.apvts, "play_mode", juce::StringArray {"KEYS", "SEQ", "ARP"},
                                                 zui::Colours::seq);
    masterKnob = std::make_unique<zui::Knob> (p.apvts, "master", "Master", zui::Colours::filter, false);
    addAndMakeVisible (*playMode);
    addAndMakeVisible (*masterKnob);
}

juce::File ZavoContent::writeMidi()
{
    // A playing host sets the tempo of the file. Otherwise the internal clock's tempo is used, the
    // one shown in the top bar.
    const double bpm = processor.hostPlaying.load() ? processor.hostBpm.load() : (double) processor.clockBpm.load();
    return zavo::writePatternMidiFile (processor.apvts, bpm, ZavoVSTProcessor::getZavoFolder().getChildFile ("MIDI"),
                                       processor.programs.presetName);
}

void ZavoContent::updateTabs()
{
    using C = zui::Colours;
    // The number beside a caption is the page it opens, independent of its place in the row: the
    // second tab opens page 2, while page 1 is the seventh. Page 6 has no tab.
    tabBar.tabs = {{"SYNTH", 0, C::osc}, {"DRUMS", 2, C::seq},  {"FX", 5, C::fx},        {"PADS", 3, C::seq},
                   {"MIXER", 4, C::mod}, {"SONG", 9, C::voice}, {"MASTER", 1, C::filter}, {"ATEM", 7, C::osc},
                   {"STREAM", 8, C::mod}};
    tabBar.divider = 6;
    tabBar.repaint();
    // The width of the tab bar depends on the number of tabs, so changing the list needs a new
    // layout and not just a repaint.
    resized();
}

zui::PageBase* ZavoContent::page (int n)
{
    // Pages 0 and 1 give null because they are not page objects: setPage() shows and hides modules
    // of this content for them. Callers have to expect null in any case, as building can fail too.
    if (n < 2 || n >= numPages)
        return nullptr;
    auto& made = pages[(size_t) n];
    if (made == nullptr && ! pageTried[(size_t) n])
    {
        // Marked before the attempt, so a page that cannot be made is tried once and not again at
        // each visit or preparation step.
        pageTried[(size_t) n] = true;
        if ((made = zui::createPage (n, processor)) != nullptr)
        {
            // Below the analyser and the bars, as the pages always were.
            addChildComponent (*made, visualizer != nullptr ? getIndexOfChildComponent (visualizer.get()) : -1);
            // resized() sets the bounds of existing pages only, so one built later must be given
            // the current area here.
            made->setBounds (layout.pageArea);
        }
    }
    return made.get();
}

void ZavoContent::PrepareTimer::timerCallback()
{
    // Waits while the user works the editor: a button held, or the mouse moving over it.
    const double now = owner.clock();
    const auto mouse = owner.mousePosition();
    const bool over = owner.isShowing() && owner.getScreenBounds().contains (mouse);
    // A held button counts as work wherever the mouse is, as a drag may have left the editor.
    // Plain movement counts only over the editor, so working in another window does not hold
    // preparation back.
    if (owner.mouseDragging() || (over && mouse != lastMouse))
        quietSince = now;
    lastMouse = mouse;
    if (now - quietSince < prepareQuietMs)
        return;
    // Nothing is left when the slice returns false, so the timer stops itself. prepareAgain()
    // starts it again when the pictures have to be made anew.
    if (! owner.prepareSlice())
        stopTimer();
}

// Returns true when the time ran out and more may be left. The clock is read after a step, so at
// least one step runs per call, and a long one can go past the limit.
bool ZavoContent::prepareSlice (double sliceMs)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (prepareStep())
        if (juce::Time::getMillisecondCounterHiRes() - start >= sliceMs)
            return true;
    return false;
}

void ZavoContent::preparationFromTheStart()
{
    // Index -1 stands for the page shown now, used by a content being made ready before anyone
    // sees it. Index 0 starts with the first entry in the order of hidden pages.
    prepareIndex = prepareShownFirst ? -1 : 0;
    preparePanel = 0;
    // A child of -1 means that the panel's own picture is still being made; from 0 on, it is the
    // next control whose face is due.
    prepareChild = -1;
    prepareRow = 0;
    prepareDone = false;
}

void ZavoContent::prepareForAnEditor()
{
    // Set before the restart, which reads the flag to decide where to begin.
    prepareShownFirst = true;
    preparationFromTheStart();
    // The panels' pictures hold the photo under them: it is made before them, as a paint would.
    refreshBackdrop();
}

void ZavoContent::prepareAgain()
{
    preparationFromTheStart();
    // The wait starts over, so a change made by the user is followed by a quiet spell before work
    // resumes. A running timer is left alone, because starting it again would only push back its
    // next tick.
    prepareTimer.quietSince = clock();
    if (! prepareTimer.isTimerRunning())
        prepareTimer.startTimer (prepareEveryMs);
}

// Does one piece of work and returns true, or false once everything is ready. Where it stands is
// kept in members between calls: page, panel, child and row. Entries that need no work are passed
// within the same call, so a step is not wasted on them.
bool ZavoContent::prepareStep()
{
    // The tabs' order, then the recorder's page: the pages a user reaches first are ready first.
    static constexpr int order[] = {2, 5, 3, 4, 9, 1, 7, 8, 6, 0};
    // Moves to the next page and clears the three inner positions with it. A leftover panel or row
    // number would skip part of the new page.
    const auto nextPage = [this] {
        ++prepareIndex;
        preparePanel = 0;
        prepareChild = -1;
        prepareRow = 0;
    };
    while (! prepareDone)
    {
        if (prepareIndex >= (int) std::size (order))
        {
            prepareDone = true;
            // Lets go of the scratch picture, which has no use until preparation starts again.
            prepareScratch = {};
            break;
        }
        const int shown = currentPage();
        const bool shownNow = prepareIndex < 0;
        const int n = shownNow ? shown : order[prepareIndex];
        // The shown page was handled at index -1, so it is passed over when its turn in the order
        // comes.
        if (prepareShownFirst && ! shownNow && n == shown)
        {
            ++prepareIndex;
            continue;
        }
        // The panels of page n that are hidden now (a shown panel paints itself), or for a
        // content nobody sees, first those of the page shown.
        std::vector<zui::Module*> panels;
        if (n <= 1)
        {
            // Pages 0 and 1 share one module list, so membership is asked of moduleShownOn(), the
            // same test setPage() uses. Visible modules are left out except in the first round,
            // since they make their pictures when they paint.
            for (size_t i = 0; i < modules.size(); ++i)
                if (zui::moduleShownOn ((int) i, n, synthOnlyCount, synthSideCount)
                    && (shownNow || ! modules[i]->isVisible()))
                    panels.push_back (modules[i].get());
        }
        else if (n != shown || shownNow)
        {
            // Building a page is a step of its own, because it can take long by itself. The tried
            // flag keeps a page that could not be built from ending the step here for ever.
            if (pages[(size_t) n] == nullptr && ! pageTried[(size_t) n])
            {
                page (n);
                return true;
            }
            // The visibility asked for is the panel's own flag within its page. It can be true
            // while the page is hidden, which is just the case wanted here.
            if (auto& built = pages[(size_t) n])
                for (auto& m : built->modules)
                    if (m->isVisible())
                        panels.push_back (m.get());
        }
        // The list is used up, or was empty from the start, so what is left is the work that
        // concerns the page as a whole.
        if (preparePanel >= panels.size())
        {
            if (shownNow)
            {
                // The window painted once as it would open, into a picture nobody sees.
                if (auto* top = getTopLevelComponent(); top->getWidth() > 0 && top->getHeight() > 0)
                {
                    juce::Image shot (juce::Image::RGB, top->getWidth(), top->getHeight(), false);
                    juce::Graphics g (shot);
                    zfit::KeptNotes unseen;
                    const zfit::KeptNotes::Keep keepUnseen (unseen);
                    top->paintEntireComponent (g, false);
                }
                nextPage();
                return true;
            }
            // Then what the hidden page itself makes ahead, a step at a time.
            if (n >= 2 && n != shown && ! prepareShownFirst && pages[(size_t) n] != nullptr
                && pages[(size_t) n]->prepareAhead())
                return true;
            nextPage();
            continue;
        }
        auto& panel = *panels[preparePanel];
        // Kept pictures are drawn where the panel lies on the window's pixels, or on its own at
        // a scale of 1.
        const auto toWindow = zui::ScreenFrame::placeOf (panel);
        const auto place = zui::ScreenFrame::onScreenOf (panel.getLocalBounds(), toWindow);
        // Panels without a size are passed over. So are those whose place on screen is unknown
        // while their scale is not 1: their pictures would be made for the wrong pixels and have
        // to be made again.
        if (panel.getWidth() <= 0 || panel.getHeight() <= 0
            || (! place.onScreen && std::abs (juce::Component::getApproximateScaleFactorForComponent (&panel) - 1.0f) > 1.0e-4f))
        {
            ++preparePanel;
            prepareChild = -1;
            prepareRow = 0;
            continue;
        }
        // The panel's picture a band of rows a step, then a few of its controls' faces a step,
        // painted as a whole paint paints them into a picture nobody sees (they draw their kept
        // pictures whatever the clip). What keeps no picture is left for its paint.
        if (! prepareScratch.isValid())
            prepareScratch = juce::Image (juce::Image::RGB, 1, 1, false);
        // The target is a single pixel, since the drawing itself is thrown away and only the kept
        // pictures made along the way are wanted.
        juce::Graphics g (prepareScratch);
        // Through the transform the window's paint gives the panel.
        if (place.onScreen)
            g.addTransform (toWindow);
        // Nothing is shown, so the texts the pictures replay go nowhere near the text record.
        zfit::KeptNotes unseen;
        const zfit::KeptNotes::Keep keepUnseen (unseen);
        if (prepareChild < 0)
        {
            // Takes the row to start at and gives back the row to go on from; a negative result
            // means that the picture is complete. The result is stored, so a tall panel is spread
            // over several steps.
            prepareRow = panel.prepareRows (prepareRow, prepareRowsPerStep);
            if (prepareRow < 0)
            {
                prepareRow = 0;
                prepareChild = 0;
                // The faces are drawn over the panel's picture as its paint leaves it.
                panel.paint (g);
            }
            return true;
        }
        int drawn = 0;
        const auto& children = panel.getChildren();
        // The limit counts faces drawn, not children visited, so controls without a kept face cost
        // nothing. The index is a member, and the next step goes on behind the last child visited.
        for (; prepareChild < children.size() && drawn < prepareFacesPerStep; ++prepareChild)
        {
            auto* control = children[prepareChild];
            if (auto* face = dynamic_cast<zui::KeptFace*> (control->getCachedComponentImage());
                face != nullptr && control->isVisible())
            {
                // Moving the origin adds up, so the state is restored after each face; otherwise
                // the next control would be offset by this one's position too.
                const juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (control->getPosition());
                face->paint (g);
                ++drawn;
            }
        }
        if (prepareChild >= children.size())
        {
            ++preparePanel;
            prepareChild = -1;
        }
        // If no face was drawn, hardly any time was spent, so the loop goes straight on to the
        // next panel.
        if (drawn > 0)
            return true;
    }
    return false;
}

void ZavoContent::setPage (int page)
{
    // A page number from a settings file can be anything, so it is limited to the existing pages:
    // -3 opens page 0 and a number that is too large opens the last page.
    const int p = juce::jlimit (0, numPages - 1, page);
    // Built before the visibility loops below, so they find it and show it. The explicit this is
    // needed because the parameter has the same name as the method.
    this->page (p);
    tabBar.current = p;
    tabBar.repaint();
    for (size_t i = 0; i < modules.size(); ++i)
        modules[i]->setVisible (zui::moduleShownOn ((int) i, p, synthOnlyCount, synthSideCount));
    // At most one page object ends up visible, and none when p is 0 or 1. Pages not built yet are
    // skipped, not built for this.
    for (int n = 2; n < numPages; ++n)
        if (auto& shownPage = pages[(size_t) n])
            shownPage->setVisible (n == p);
    // Only the page area changes, with the rails between its rows (the whole width, in the
    // gaps above and below it); the tab bar repaints itself.
    const auto area = layout.pageArea;
    // The band reaches 10 above and below the page area, which covers the outermost rails paint()
    // draws, up to 8 above a row and 8 below it.
    repaint (getLocalBounds().withY (area.getY() - 10).withHeight (area.getHeight() + 20));
}

//==============================================================================
void ZavoContent::loadSettings()
{
    const auto& gift = zui::currentGift();
    const auto xml = zui::settings::readOrGift (gift);
    // The defaults are written first, so without any settings they simply stay. Clearing the image
    // also lets the end of the method see whether a photo was loaded.
    bgDim = 0.3f;
    zui::panelAlpha = 0.35f;
    bgImage = {};
    if (xml != nullptr)
    {
        bgDim = zui::settings::unitAttribute (*xml, "bgDim", 0.3f);
        zui::panelAlpha = zui::settings::unitAttribute (*xml, "panelAlpha", 0.35f);
        const auto path = xml->getStringAttribute ("bgPath");
        // With a gift, a stored path is ignored. Otherwise it must be absolute and name an
        // existing file, so a photo that was moved or deleted leaves the image empty and leads to
        // the default further down.
        if (! gift.isGift && path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            setBackground (juce::File (path));
    }
    // A gift's photo is used whatever the settings say. The file is emptied, so that no earlier
    // path remains in bgFile.
    if (gift.isGift && gift.background.isValid())
    {
        bgImage = gift.background;
        bgIsDefault = false;
        bgFile = juce::File();
    }
    else if (! bgImage.isValid())
        setDefaultBackground();
}

void ZavoContent::saveSettings()
{
    // The element is built from nothing and replaces the whole file, so an attribute not written
    // here is lost. A new setting has to be added in this method, or it will vanish at the next
    // save.
    juce::XmlElement xml ("ZavoVSTSettings");
    xml.setAttribute ("bgPath", bgIsDefault || ! bgImage.isValid() ? juce::String() : bgFile.getFullPathName());
    xml.setAttribute ("bgDim", bgDim);
    xml.setAttribute ("panelAlpha", zui::panelAlpha);
    xml.setAttribute ("theme", zui::theme);
    xml.setAttribute ("page", currentPage());
    const auto stored = zui::settings::read();
    // The stored scale is carried over for a content without an editor around it. Inside one, the
    // scale is the editor's width over the design width, so an editor half as wide again stores
    // 1.5.
    double scale = zui::settings::scaleOf (stored.get());
    if (auto* editor = findParentComponentOfClass<ZavoVSTEditor>())
        scale = editor->getWidth() / (double) designWidth;
    xml.setAttribute ("scale", scale);
    zui::settings::write (xml);
}

void ZavoContent::setBackground (const juce::File& file)
{
    // Only a regular file goes to the guarded decoder; anything refused gives the default photo.
    juce::Image image;
    if (zplat::isRegularFile (file))
        image = zplat::decodeImageFile (file);
    if (! image.isValid())
    {
        setDefaultBackground();
        return;
    }
    // Very wide photos are reduced once here, which saves memory and later scaling. The
    // proportions stay: 5920 by 4000 becomes 2960 by 2000. Narrower ones are kept as they are.
    if (image.getWidth() > 2960)
        image = image.rescaled (2960, (int) std::lround (image.getHeight() * 2960.0 / image.getWidth()),
                                juce::Graphics::highResamplingQuality);
    // The new image brings other pixel data, which is what refreshBackdrop() compares, so the next
    // paint makes a new darkened copy without being told to.
    bgImage = image;
    bgFile = file;
    bgIsDefault = false;
    repaint();
}

juce::Image ZavoContent::defaultBackground()
{
    // The lambda runs on the first call only, and later calls return the same image. Contents thus
    // share its pixel data, which lets the shared backdrop recognise the photo by address.
    static const juce::Image image = []
    {
        // The worker writes the photo, so it must be finished before the photo is looked at.
        finishWarmUp();
        auto& w = warmUp();
        // Takes the worker's photo if there is one, else decodes now. A second reference stays in
        // decoded, from which a later warm-up can start without decoding again.
        w.decoded = w.photo.isValid() ? std::exchange (w.photo, {}) : decodeDefaultPhoto();
        return w.decoded;
    }();
    return image;
}

void ZavoContent::startWarmUp (bool fonts, bool again)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& w = warmUp();
    // A second request is ignored unless it asks for a new run, for instance because the theme or
    // the size of the wanted picture has changed.
    if (w.started && ! again)
        return;
    // Assigning a new thread to one that is still joinable ends the program, so an earlier run is
    // joined first.
    finishWarmUp();
    w.started = true;
    // The darkening the first content will ask for: the stored one over the stored theme's fill, for
    // the default photo (a chosen or a gift's photo is left to the content).
    const auto& gift = zui::currentGift();
    const auto xml = zui::settings::readOrGift (gift);
    // Any stored path counts as an own photo, even one that no longer exists. The file is not
    // looked at here; the content settles that when it loads.
    const bool ownPhoto = gift.isGift || (xml != nullptr && xml->getStringAttribute ("bgPath").isNotEmpty());
    const float dim = xml != nullptr ? zui::settings::unitAttribute (*xml, "bgDim", 0.3f) : 0.3f;
    // The fill of the theme the editor applies as it opens.
    int theme = xml != nullptr ? xml->getIntAttribute ("theme", 1) : 1;
    // A theme set by the host program, marked by a value of 0 or more, takes precedence over the
    // stored one. The result is limited to the existing palettes before it is used as an index.
    if (zui::dawTheme >= 0)
        theme = zui::dawTheme;
    const juce::Colour fill (zui::palettes()[(size_t) juce::jlimit (0, zui::numThemes - 1, theme)].bg);
    const juce::Rectangle<int> bounds (designWidth, designHeight);
    // Copied on this thread and handed to the worker by value, so the worker does not read the
    // shared member.
    const auto decoded = w.decoded;
    // Set before the thread starts. Done afterwards, it could overwrite the false of a worker that
    // had already finished, and the warm-up would seem to run for ever.
    w.working = true;
    // Settings, fill and size are captured as values, because this function returns while the
    // worker runs. The reference to w is good since that object is static and joins the worker in
    // its destructor.
    w.worker = std::thread ([&w, fonts, ownPhoto, dim, fill, bounds, decoded] {
        if (fonts)
        {
            // The font files are scanned once, and the kit's typefaces and the framework's
            // default one opened with the outlines of the characters the texts use most.
            juce::String printable;
            // Characters 32 to 126 are the printable ASCII set. Measuring them makes the fonts
            // load what they need, and the width itself is thrown away.
            for (juce::juce_wchar c = 32; c < 127; ++c)
                printable += juce::String::charToString (c);
            for (const auto& font : {zui::uiFont (12.0f, true), zui::uiFont (12.0f, false), juce::Font (14.0f)})
                juce::ignoreUnused (font.getStringWidthFloat (printable));
        }
        w.photo = decoded.isValid() ? decoded : decodeDefaultPhoto();
        // With a photo of the user's or a gift's the darkened default would go unused, so only the
        // decoding is done.
        if (! ownPhoto && w.photo.isValid())
            w.backdrop = {w.photo.getPixelData(), bounds, dim, fill, darkenedPhoto (w.photo, bounds, dim, fill)};
        // The last thing the worker does, so false after a start means that photo and backdrop are
        // written. Readers still have to join, as finishWarmUp() does.
        w.working = false;
    });
}

bool ZavoContent::warmUpRunning()
{
    return warmUp().working;
}

void ZavoContent::finishWarmUp()
{
    auto& w = warmUp();
    // A joined thread is no longer joinable, so further calls return at once, as does a call
    // without any warm-up.
    if (w.worker.joinable())
        w.worker.join();
    // What it made goes to the contents on the message thread only (a processor may end elsewhere).
    if (w.backdrop.picture.isValid() && juce::MessageManager::existsAndIsCurrentThread())
        sharedBackdrop() = std::exchange (w.backdrop, {});
}

juce::Image ZavoContent::darkenedPhoto (const juce::Image& photo, juce::Rectangle<int> bounds, float dim,
                                        juce::Colour fill)
{
    // At least one pixel each way, so that a content without a size still gets a valid image to
    // draw into.
    juce::Image made (juce::Image::RGB, std::max (1, bounds.getWidth()), std::max (1, bounds.getHeight()), false);
    juce::Graphics cg (made);
    cg.fillAll (fill);
    // The larger of the two ratios makes the photo cover the area, and the smaller would leave
    // bars. A photo of 2000 by 1000 in 1500 by 900 has ratios 0.75 and 0.9; at 0.9 it is 1800 by
    // 900, and the centring shifts it left by 150.
    const float scale = std::max (bounds.getWidth() / (float) photo.getWidth(),
                                  bounds.getHeight() / (float) photo.getHeight());
    const float w = photo.getWidth() * scale, h = photo.getHeight() * scale;
    cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    cg.drawImageTransformed (photo, juce::AffineTransform::scale (scale).translated ((bounds.getWidth() - w) * 0.5f,
                                                                                     (bounds.getHeight() - h) * 0.5f));
    // Black is laid over the photo at the darkening's strength: 0 leaves it as it is, 0.3 keeps 70
    // percent of its brightness and 1 gives black.
    cg.setColour (juce::Colours::black.withAlpha (dim));
    cg.fillRect (bounds);
    return made;
}

void ZavoContent::setDefaultBackground()
{
    bgImage = defaultBackground();
    bgIsDefault = true;
    bgFile = juce::File();
    repaint();
}

//==============================================================================
void ZavoContent::resized()
{
    // Kept as a member because painting, page switching and pages built later read it between two
    // calls of resized().
    layout = zui::computeLayout (getLocalBounds(), (int) tabBar.tabs.size());
    const auto& l = layout;
    prevButton.setBounds (l.prevButton);
    presetBox.setBounds (l.presetBox);
    nextButton.setBounds (l.nextButton);
    saveButton.setBounds (l.saveButton);
    panicButton.setBounds (l.panicButton);
    playButton.setBounds (l.playButton);
    tempoSlider.setBounds (l.tempoSlider);
    if (playMode != nullptr)
        playMode->setBounds (l.playMode);
    if (masterKnob != nullptr)
        masterKnob->setBounds (l.masterKnob);
    tabBar.setBounds (l.tabBar);
    liveAutoButton.setBounds (l.liveAutoButton);
    streamButton.setBounds (l.streamButton);
    logoButton.setBounds (l.logoButton);
    vizoraButton.setBounds (l.vizoraButton);
    recButton.setBounds (l.recButton);
    menuButton.setBounds (l.menuButton);
    if (visualizer != nullptr)
        visualizer->setBounds (l.visualizer);
    keyboard.setBounds (l.keyboard);
    // The keyboard's range of 24 to 96 is six octaves and a final C, 6 * 7 + 1 = 43 white keys, so
    // this width fills the strip exactly. A change of range needs a new divisor.
    keyboard.setKeyWidth (l.keyboard.getWidth() / 43.0f);
    undoButton.setBounds (l.undoButton);
    redoButton.setBounds (l.redoButton);
    aButton.setBounds (l.aButton);
    bButton.setBounds (l.bButton);
    copyButton.setBounds (l.copyButton);
    favButton.setBounds (l.favButton);
    findButton.setBounds (l.findButton);
    refButton.setBounds (l.refButton);
    updateButton.setBounds (l.updateButton);

    for (auto& page : pages)
        if (page != nullptr)
            page->setBounds (l.pageArea);

    // Kept for paint(), which draws the rails along these rows. Both calls start from the same
    // page area, so rails and modules agree.
    rowRects = zui::moduleRows (l.pageArea);
    const auto cells = zui::moduleBounds (l.pageArea);
    for (size_t i = 0; i < modules.size() && i < cells.size(); ++i)
        modules[i]->setBounds (cells[i]);
    // Must follow the loop above, since the inner layout is worked out from the step module's new
    // size.
    layoutStepModule();
}

void ZavoContent::layoutStepModule()
{
    if (stepSeqModule == nullptr)
        return;
    const auto s = zui::stepModuleLayout (stepSeqModule->getWidth(), stepSeqModule->getHeight());
    // These rectangles count from the module's own corner, as the parts are its children. Moving
    // the module therefore needs no change to them.
    for (size_t i = 0; i < stepColumns.size(); ++i)
        stepColumns[i]->setBounds (s.columns[i]);
    for (size_t i = 0; i < patButtons.size(); ++i)
        patButtons[i]->setBounds (s.patterns[i]);
    shiftLeftButton.setBounds (s.shiftLeft);
    shiftRightButton.setBounds (s.shiftRight);
    midiButton.setBounds (s.midi);
}

void ZavoContent::refreshBackdrop()
{
    // The photo is scaled to cover the content and darkened once, then kept until the photo,
    // its darkening or the size change.
    const auto bounds = getLocalBounds();
    if (! bgImage.isValid()
        || (bgCache.getBounds() == bounds && bgCacheSource.get() == bgImage.getPixelData() && bgCacheDim == bgDim))
        return;
    // The content's own copy does not fit, so the shared one is tried before any work is done. It
    // has to agree in photo, size, darkening and fill; a rebuilt editor or the warm-up has often
    // made just this picture.
    auto& shared = sharedBackdrop();
    if (shared.picture.isValid() && shared.source.get() == bgImage.getPixelData() && shared.bounds == bounds
        && shared.dim == bgDim && shared.fill == zui::Colours::bg)
    {
        bgCache = shared.picture;
        bgCacheSource = shared.source;
        bgCacheDim = bgDim;
        return;
    }
    bgCache = darkenedPhoto (bgImage, bounds, bgDim, zui::Colours::bg);
    // Counts the pictures really made here; a copy taken from the shared entry returned earlier
    // and does not count.
    ++darkenings;
    bgCacheSource = bgImage.getPixelData();
    bgCacheDim = bgDim;
    // Replaces the shared entry, so the next content that wants the same picture finds it. There
    // is a single entry, and contents of different sizes displace each other's.
    shared = {bgCacheSource, bounds, bgDim, zui::Colours::bg, bgCache};
}

void ZavoContent::paint (juce::Graphics& g)
{
    refreshBackdrop();

    // The analyser and the panels that draw their kept pictures cover what lies under them
    // with the same photo, so it is left out here.
    if (visualizer != nullptr)
    {
        // Handed over even while the analyser is hidden, so it has the right background at the
        // moment it is shown. Its position tells it which part of the photo lies beneath it.
        visualizer->setBackdrop (backdropFill(), backdropPicture(), visualizer->getPosition());
        if (visualizer->isVisible() && visualizer->paintsFromPicture (g))
            g.excludeClipRegion (visualizer->getBoundsInParent());
    }
    // Works for this content's modules and for those of a page. A page's panels have bounds
    // relative to the page, so getLocalArea() converts them before they are cut from the clip.
    const auto excludePanels = [this, &g] (juce::Component& holder, const std::vector<std::unique_ptr<zui::Module>>& panels)
    {
        if (! holder.isVisible())
            return;
        for (const auto& m : panels)
            if (m->isVisible() && m->paintsFromPicture (g))
                g.excludeClipRegion (getLocalArea (&holder, m->getBoundsInParent()));
    };
    excludePanels (*this, modules);
    if (auto& shown = pages[(size_t) currentPage()])
        excludePanels (*shown, shown->modules);
    // A repaint that lay wholly within panels drawing their own background has nothing left to
    // paint here, so the work ends early.
    if (g.isClipEmpty())
        return;

    g.fillAll (zui::Colours::bg);
    if (bgImage.isValid())
        g.drawImageAt (bgCache, 0, 0);

    const int page = currentPage();
    if (zui::theme != 2 && (page == 0 || page == 1))
    {
        // Only the rails and holes a repaint reaches are drawn: a frame mostly repaints meters
        // and lights elsewhere. Each rail is drawn within its own bounds, so its holes do not
        // work through the whole region left around the panels.
        const float alpha = zui::panelAlpha;
        for (const auto& row : rowRects)
            for (const int y : {row.getY() - 8, row.getBottom() + 2})
            {
                const juce::Rectangle<float> rail (4.0f, (float) y, (float) getWidth() - 8.0f, 6.0f);
                // The clip is narrowed for one rail and restored at the end of the round. Without
                // the restore the next rail would be clipped by this one and disappear.
                juce::Graphics::ScopedSaveState railState (g);
                if (! g.reduceClipRegion (rail.getSmallestIntegerContainer()))
                    continue;
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6b7079).withAlpha (alpha), 0.0f, rail.getY(),
                                                         juce::Colour (0xff2c2f34).withAlpha (alpha), 0.0f,
                                                         rail.getBottom(), false));
                g.fillRect (rail);
                g.setColour (juce::Colour (0xff121316).withAlpha (alpha));
                // Holes start 10 in from the end of the rail, at 14, 39.4, 64.8 and so on, and
                // stop before its right end. The test leaves out those outside the repaint.
                for (float x = rail.getX() + 10.0f; x < rail.getRight() - 6.0f; x += 25.4f)
                    if (g.clipRegionIntersects ({(int) x - 1, y, 7, 6}))
                        g.fillEllipse (x, rail.getY() + 1.5f, 5.0f, 3.0f);
            }
    }

    const auto& l = layout;
    if (! l.statusArea.isEmpty() && g.clipRegionIntersects (l.statusArea))
    {
        juce::Graphics::ScopedSaveState statusState (g);
        // The margin of 4 leaves room for glyphs that reach slightly over the area. The saved
        // state undoes this clip before the logo is drawn.
        g.reduceClipRegion (l.statusArea.expanded (4));
        const auto status = statusLine();
        g.setFont (zui::uiFont (11.5f, false));
        g.setColour (status.colour);
        zfit::drawFittedText (g, status.text, l.statusArea, juce::Justification::centredLeft, status.lines);
    }

    const auto bar = l.topBar;
    // From here on only the top bar is drawn, so the clip is reduced without saving the old one.
    // Anything outside the bar must be painted before this line.
    if (! g.reduceClipRegion (bar.expanded (4)))
        return;
    const auto logoFont = zui::uiFont (34.0f, true);
    g.setFont (logoFont);
    g.setColour (zui::Colours::text);
    const juce::Rectangle<float> logo ((float) bar.getX(), (float) bar.getY(), 300.0f, (float) bar.getHeight() - 18.0f);
    zfit::drawText (g, "ZAVO", logo, juce::Justification::centredLeft);
    // The second word starts where the measured width of the first one ends, plus 4, so the two
    // fit together whatever the font's letter widths are.
    const float vstX = (float) bar.getX() + logoFont.getStringWidthFloat ("ZAVO") + 4.0f;
    const juce::Rectangle<float> vst (vstX, logo.getY(), (float) bar.getX() + 300.0f - vstX, logo.getHeight());
    // A soft glow: the word is drawn twice at a quarter of its strength, 1.5 to the left and to
    // the right, and then once in full colour on top.
    g.setColour (zui::Colours::filter.withAlpha (0.25f));
    zfit::drawText (g, "VST", vst.translated (-1.5f, 0.0f), juce::Justification::centredLeft);
    zfit::drawText (g, "VST", vst.translated (1.5f, 0.0f), juce::Justification::centredLeft);
    g.setColour (zui::Colours::filter);
    zfit::drawText (g, "VST", vst, juce::Justification::centredLeft);

    juce::String tag (motto);
    const auto& gift = zui::currentGift();
    if (gift.isGift && gift.to.isNotEmpty())
        tag << "   -   for " << gift.to;
    g.setFont (zui::uiFont (12.5f, true));
    g.setColour (zui::Colours::text.withAlpha (0.85f));
    zfit::drawText (g, tag, juce::Rectangle<int> (bar.getX(), bar.getBottom() - 20, 420, 20),
                    juce::Justification::centredLeft);
}

//==============================================================================
void ZavoContent::timerCallback()
{
    // The readings are collected here and passed on together, so Activity decides from plain
    // numbers and touches neither the processor nor the desktop.
    zui::Activity::Readings r;
    r.nowMs = clock();
    r.playing = processor.playing.load();
    r.clockRunning = processor.clockRunning.load();
    r.outputPower = processor.programMeanSquare.load();
    r.levels[0] = processor.mixMeters[0].load();
    r.levels[1] = processor.mixMeters[1].load();
    r.mouse = mousePosition();
    r.mouseInside = isShowing() && getScreenBounds().contains (r.mouse);
    r.dragging = mouseDragging();

    bool visualizerOnce = false;
    const auto step = activity.tick (r, visualizerOnce);
    // On going idle the analyser gets one more update even though the tick itself may be skipped,
    // so this has to stand before the return.
    if (visualizerOnce && visualizer != nullptr)
        visualizer->update();
    if (step == zui::Activity::Step::skip)
        return;
    refresh (step == zui::Activity::Step::full);
}

void ZavoContent::refresh (bool full)
{
    (full ? fullRefreshes : idleRefreshes) += 1;
    const int page = currentPage();
    // Meters and loudness belong to page 1, so they cost nothing on other pages. They stand
    // outside the full part and are updated by idle refreshes too.
    if (page == 1)
    {
        if (meters != nullptr)
            meters->update();
        if (lufsView != nullptr)
            lufsView->repaint();
    }
    // An idle refresh leaves out the analyser and the shown page's tick, and still brings the
    // buttons, the status line and the tempo up to date.
    if (full)
    {
        if (visualizer != nullptr)
            visualizer->update();
        if (auto& shown = pages[(size_t) page]; shown != nullptr && shown->isVisible())
            shown->tick();
    }
    refreshSteps();

    undoButton.setEnabled (processor.undoManager.canUndo());
    redoButton.setEnabled (processor.undoManager.canRedo());

    using C = zui::Colours;
    const juce::Colour face (zui::fixed::buttonFace);
    const int ab = processor.abCurrent;
    tint (aButton, ab == 0 ? C::filter : C::text, ab == 0 ? C::filter.withAlpha (0.3f) : face);
    tint (bButton, ab == 1 ? C::filter : C::text, ab == 1 ? C::filter.withAlpha (0.3f) : face);
    const bool refOn = processor.refOn.load(), hasRef = processor.refLoaded.load();
    tint (refButton, refOn ? C::live : hasRef ? C::text : C::dimText, refOn ? C::live.withAlpha (0.3f) : face);
    refreshFavButton();

    // Moves a fifth of the way to the new reading on each refresh, so the percentage does not
    // flicker. From 0 with a steady load of 0.5 it goes 0.1, 0.18, 0.244.
    cpuLoad += ((float) processor.loadMeasurer.getLoadAsProportion() - cpuLoad) * 0.2f;
    // The status line is painted again only when what it says changes.
    if (const auto status = statusLine(); ! (status == requestedStatus))
    {
        requestedStatus = status;
        repaint (layout.statusArea);
    }
    refreshUpdateButton();

    refreshPatButtons();

    // The preset box shows the playing preset: its entry when the list has one, else its name.
    alignPresetBox();

    const bool running = processor.clockRunning.load();
    const auto playText = running ? "STOP" : "PLAY";
    if (playButton.getButtonText() != playText)
        playButton.setButtonText (playText);
    // The caption follows the internal clock and the colour follows playing as a whole, so the
    // button can be lit while it still says PLAY.
    tint (playButton, processor.playing.load() ? C::filter : C::text, face);

    const bool hostPlays = processor.hostPlaying.load();
    tempoSlider.setEnabled (! hostPlays);
    // Picks up tempo changes made elsewhere, such as by loading a state. The small tolerance
    // ignores rounding between float and double, and setting without a notification keeps the
    // value from being written back to the clock.
    if (! hostPlays && std::abs (tempoSlider.getValue() - processor.clockBpm.load()) > 0.01)
        tempoSlider.setValue (processor.clockBpm.load(), juce::dontSendNotification);

    // Read once for both calls below, so their blinking is taken from the same moment.
    const double now = clock();
    refreshSwitcher (now);
    refreshRec (now);
}

// The first case that applies wins: learning a controller, then a playing reference, then the
// processor load. The result holds text, colour and number of lines, so refresh() can compare the
// whole and repaint only on a change.
ZavoContent::StatusLine ZavoContent::statusLine() const
{
    if (processor.learnTarget.load() >= 0)
        return {"MIDI LEARN " + learnCaption + ": move a knob on your controller", zui::Colours::live, 2};
    if (processor.refOn.load())
        return {"REF: " + processor.refName, zui::Colours::live, 2};
    // The load is a share of 1, so 0.42 reads "CPU 42%". Above 0.7 the text changes to the warning
    // colour.
    return {"CPU " + juce::String (juce::roundToInt (cpuLoad * 100.0f)) + "%",
            cpuLoad > 0.7f ? zui::Colours::live : zui::Colours::dimText, 1};
}

void ZavoContent::refreshSwitcher (double nowMs)
{
    using C = zui::Colours;
    const juce::Colour face (zui::fixed::buttonFace);
    const bool available = link->canSwitch();
    for (auto* b : {&liveAutoButton, &streamButton, &logoButton})
        if (b->isEnabled() != available)
            b->setEnabled (available);

    // The time is divided into spans of 450 ms, and the even ones are lit. At 1000 ms the span is
    // 2 and lit, at 1400 ms it is 3 and dark. No blink state has to be kept, and skipped ticks do
    // no harm.
    const bool blinkLit = link->autoSwitch() && ((juce::int64) nowMs / 450) % 2 == 0;
    tint (liveAutoButton, blinkLit ? C::filter : C::text, blinkLit ? C::filter.withAlpha (0.35f) : face);
    // The caption tells whether the link is connected, while the blinking tells whether automatic
    // switching is on. The two change independently.
    const auto liveText = link->connected() ? "LIVE AUTO" : "LIVE";
    if (liveAutoButton.getButtonText() != liveText)
        liveAutoButton.setButtonText (liveText);
    const bool streams = link->streaming(), logo = link->logo();
    tint (streamButton, streams ? C::mod : C::text, streams ? C::mod.withAlpha (0.35f) : face);
    tint (logoButton, logo ? C::seq : C::text, logo ? C::seq.withAlpha (0.35f) : face);
}

void ZavoContent::refreshRec (double nowMs)
{
    using C = zui::Colours;
    const juce::Colour face (zui::fixed::buttonFace);
    // The instrument's own audio recording and the switcher's recording share this button. Either
    // one makes it blink, but when both run the audio recording's time is shown.
    const bool audio = processor.recorder.isRecording();
    juce::String text ("REC");
    if (audio || link->recording())
    {
        const bool lit = ((juce::int64) nowMs / 600) % 2 == 0;
        tint (recButton, lit ? C::live : C::text, lit ? C::live.withAlpha (0.35f) : face);
        if (audio)
        {
            double rate = processor.getSampleRate();
            // The sample rate can still be 0 before the host has prepared the processor, and
            // dividing by it would give no usable time.
            if (rate <= 0.0)
                rate = 44100.0;
            // The time comes from samples written, not from a clock, so it is the length of the
            // file. At 44100 Hz, 4410000 samples are 100 seconds and show as 01:40; the minutes
            // run on past 59.
            const auto seconds = (juce::int64) ((double) processor.recorder.samplesWritten.load() / rate);
            text = juce::String::formatted ("STOP %02d:%02d", (int) (seconds / 60), (int) (seconds % 60));
        }
        else
            text = "STOP REC";
    }
    else
        tint (recButton, C::text, face);
    if (recButton.getButtonText() != text)
        recButton.setButtonText (text);
}

void ZavoContent::refreshSteps()
{
    const int current = processor.engine.displayStep.load();
    // Reads a parameter's current value as a whole number. An id the tree does not know gives 0,
    // so it does not lead to a null access.
    const auto rawOf = [this] (const char* id)
    {
        auto* v = processor.apvts.getRawParameterValue (id);
        return v != nullptr ? (int) v->load() : 0;
    };
    const int length = rawOf ("seq_len");
    const bool seqMode = rawOf ("play_mode") == 1;
    for (size_t i = 0; i < stepColumns.size(); ++i)
    {
        auto& c = *stepColumns[i];
        const bool isCurrent = (int) i == current;
        // Steps past the sequence length are dimmed only in sequencer mode. With a length of 12
        // that is columns 12 to 15 counted from 0; in the other modes the whole row stays bright.
        const bool inRange = ! seqMode || (int) i < length;
        // Only a column whose state changed is repainted, so a running sequence normally costs two
        // columns a step: the one left and the one reached.
        if (c.current != isCurrent || c.inRange != inRange)
        {
            c.current = isCurrent;
            c.inRange = inRange;
            c.repaint();
        }
        const float alpha = inRange ? 1.0f : 0.35f;
        if (std::abs (c.getAlpha() - alpha) > 0.01f) // the framework keeps alpha in 8 bits
            c.setAlpha (alpha);
    }
}

void ZavoContent::refreshPatButtons()
{
    using C = zui::Colours;
    const int selected = processor.slots.seqSlot;
    for (size_t i = 0; i < patButtons.size(); ++i)
    {
        if (patButtons[i] == nullptr)
            continue;
        // The selected memory is coloured whether or not it holds a pattern. Among the others,
        // empty ones have fainter text, so the filled ones stand out.
        if ((int) i == selected)
            tint (*patButtons[i], C::seq, C::seq.withAlpha (0.35f));
        else
            tint (*patButtons[i], processor.slots.seqSlots[i].isNotEmpty() ? C::text : C::text.withAlpha (0.45f),
                  juce::Colour (zui::fixed::buttonFace));
    }
}
