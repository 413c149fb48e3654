#include "instrument/PluginEditor.h"
#include "instrument/PluginProcessor.h"
#include "instrument/ui/Content.h"
#include "instrument/services/Gift.h"

namespace
{
    // The one drawing ahead in the process, and whether one may start.
    ZavoEditorAhead* aheadAtWork = nullptr;
    bool aheadOver = false;
} // namespace

void ZavoVSTEditor::applyOpeningTheme()
{
    int theme = 1;
    if (const auto xml = zui::settings::readOrGift (zui::currentGift()))
        theme = xml->getIntAttribute ("theme", 1);
    if (zui::dawTheme >= 0)
        theme = zui::dawTheme;
    zui::applyTheme (theme);
}

juce::Rectangle<int> ZavoVSTEditor::openingBounds()
{
    const double s = savedScale();
    return {(int) (ZavoContent::designWidth * s), (int) (ZavoContent::designHeight * s)};
}

float ZavoVSTEditor::shownScale (double storedScale)
{
    return placementFor ((int) (ZavoContent::designWidth * storedScale), (int) (ZavoContent::designHeight * storedScale)).scale;
}

ZavoVSTEditor::ZavoVSTEditor (ZavoVSTProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    ZavoEditorAhead::stopAny();
    applyOpeningTheme();

    // The holder is no stop in the focus order (keys the content leaves unused still scroll it),
    // and a touch drag moves the knob under it, not the view.
    scroller.setWantsKeyboardFocus (false);
    scroller.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    scroller.setViewedComponent (&frame, false);
    addAndMakeVisible (scroller);

    rebuild();

    setResizable (true, true);
    setResizeLimits (740, 546, 2960, 2184);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) ZavoContent::designWidth / ZavoContent::designHeight);
    const auto opening = openingBounds();   // reads the settings file
    setSize (opening.getWidth(), opening.getHeight());
}

ZavoVSTEditor::~ZavoVSTEditor()
{
    auto xml = zui::settings::read();
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> ("ZavoVSTSettings");
    xml->setAttribute ("scale", getWidth() / (double) ZavoContent::designWidth);
    if (shown != nullptr)
        xml->setAttribute ("page", shown->currentPage());
    zui::settings::write (*xml);
    scroller.setLookAndFeel (nullptr);
    shown.reset();
}

double ZavoVSTEditor::savedScale()
{
    const auto xml = zui::settings::read();
    return zui::settings::scaleOf (xml.get());
}

void ZavoVSTEditor::rebuild()
{
    // The old content stops and leaves the window first; it is destroyed once the new one
    // exists, so a caller holding the old pointer never sees it come back at the same address.
    int page = -1;
    auto old = std::move (shown);
    if (old != nullptr)
    {
        page = old->currentPage();
        old->stopTimer();
        frame.removeChildComponent (old.get());
    }
    scroller.setLookAndFeel (nullptr);
    shown = std::make_unique<ZavoContent> (processor);
    old.reset();
    // The holder's scroll bars in the kit's look and the palette's colours.
    scroller.setLookAndFeel (&shown->lookAndFeel);
    for (auto* bar : {&scroller.getHorizontalScrollBar(), &scroller.getVerticalScrollBar()})
    {
        bar->setColour (juce::ScrollBar::thumbColourId, zui::Colours::dimText);
        bar->setColour (juce::ScrollBar::trackColourId, zui::Colours::panel);
    }
    shown->onRebuild = [this] { juce::MessageManager::callAsync ([safe = SafePointer<ZavoVSTEditor> (this)] {
        if (safe != nullptr)
            safe->rebuild();
    }); };
    frame.addAndMakeVisible (*shown);
    if (page >= 0)
        shown->setPage (page);
    resized();
    repaint();
}

void ZavoVSTEditor::paint (juce::Graphics& g)
{
    g.fillAll (zui::Colours::bg);
}

ZavoVSTEditor::Placement ZavoVSTEditor::placementFor (int width, int height)
{
    Placement p;
    p.scale = juce::jmax (minContentScale, width / (float) ZavoContent::designWidth);
    p.width = juce::jmax (width, juce::roundToInt (ZavoContent::designWidth * p.scale));
    p.height = juce::jmax (height, juce::roundToInt (ZavoContent::designHeight * p.scale));
    return p;
}

void ZavoVSTEditor::resized()
{
    const auto p = placementFor (getWidth(), getHeight());
    scroller.setBounds (getLocalBounds());
    frame.setSize (p.width, p.height);
    if (shown == nullptr)
        return;
    // At another scale the hidden pages' pictures are of pixels the window no longer has.
    const bool rescaled = ! juce::approximatelyEqual (shown->getTransform().mat00, p.scale);
    shown->setTransform (juce::AffineTransform::scale (p.scale));
    shown->setBounds (0, 0, ZavoContent::designWidth, ZavoContent::designHeight);
    if (rescaled)
        shown->prepareAgain();
}

//==============================================================================
ZavoEditorAhead::ZavoEditorAhead (ZavoVSTProcessor& p) : processor (p)
{
    JUCE_ASSERT_MESSAGE_THREAD
    aheadAtWork = this;
    aheadOver = true;
}

ZavoEditorAhead::~ZavoEditorAhead()
{
    finish();
}

std::unique_ptr<ZavoEditorAhead> ZavoEditorAhead::startFor (ZavoVSTProcessor& p)
{
    if (aheadOver || ! juce::MessageManager::existsAndIsCurrentThread())
        return {};
    auto made = std::make_unique<ZavoEditorAhead> (p);
    made->startTimer (startAfterMs);
    return made;
}

void ZavoEditorAhead::stopAny()
{
    aheadOver = true;
    if (aheadAtWork != nullptr)
        aheadAtWork->finish();
}

void ZavoEditorAhead::timerCallback()
{
    // The photo and the fonts first: a content would wait for them.
    if (ZavoContent::warmUpRunning())
        return;
    if (getTimerInterval() != everyMs)
        startTimer (everyMs);
    slice();
}

bool ZavoEditorAhead::slice (double sliceMs)
{
    if (finished)
        return false;
    if (content == nullptr)
    {
        // Placed as the editor places its content at the size it opens at.
        ZavoVSTEditor::applyOpeningTheme();
        const auto bounds = ZavoVSTEditor::openingBounds();
        const auto placement = ZavoVSTEditor::placementFor (bounds.getWidth(), bounds.getHeight());
        window = std::make_unique<juce::Component>();
        window->setSize (bounds.getWidth(), bounds.getHeight());
        content = std::make_unique<ZavoContent> (processor);
        content->stopTimer();
        content->prepareTimer.stopTimer();
        window->addAndMakeVisible (*content);
        content->setTransform (juce::AffineTransform::scale (placement.scale));
        content->setBounds (0, 0, ZavoContent::designWidth, ZavoContent::designHeight);
        content->prepareForAnEditor();
        return true;
    }
    if (content->prepareSlice (sliceMs))
        return true;
    finish();
    return false;
}

void ZavoEditorAhead::finish()
{
    stopTimer();
    finished = true;
    content.reset();
    window.reset();
    if (aheadAtWork == this)
        aheadAtWork = nullptr;
}
