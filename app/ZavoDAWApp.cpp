/*
 * Runs the program from start to exit: one running instance per user, one main window, and the
 * look used by its menus, buttons, alerts and tooltips. Start-up takes the instance lock, installs
 * the look, builds the window and then starts the signal watch; shut-down undoes these in reverse.
 * The close box and the quit signals share one path: closeButtonPressed asks the application to
 * quit, and the window is destroyed later, in shutdown. The look's overrides mostly pass text
 * through zdaw::TR and leave the drawing to JUCE, so callers hand in their texts untouched.
 */
#include "app/ZavoDAWApp.h"
#include "platform/AlertText.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"
#include "instrument/PluginProcessor.h"

#include <atomic>
#include <csignal>

namespace
{
    // The one piece of state shared between the signal handler and the timer. A signal that
    // arrives before the watch runs stays recorded here until its first tick.
    std::atomic<bool> quitSignalled { false };

    // Only sets the flag: a signal can interrupt any code, so allocating, locking or touching the
    // window here could deadlock or corrupt state.
    extern "C" void onQuitSignal (int)
    {
        quitSignalled.store (true);
    }
}

// Carries a quit request from the signal handler to the message thread, where JUCE timers call
// back and the window may be used.
struct ZavoDAWApp::SignalWatch : private juce::Timer
{
    explicit SignalWatch (ZavoDAWApp& a) : app (a) { startTimer (50); }
    void timerCallback() override
    {
        // Reading and clearing in one step makes a request count once; several signals within one
        // 50 ms interval give a single close.
        if (quitSignalled.exchange (false))
            if (auto* w = app.window())
                w->closeButtonPressed();
    }
    ZavoDAWApp& app;
};

void ZavoDAWApp::installQuitSignals()
{
    std::signal (SIGINT, onQuitSignal);
    std::signal (SIGTERM, onQuitSignal);
}

//==============================================================================
ZavoDAWApp::Laf::Laf()
{
    // These colours apply wherever a component has not set its own for the same id.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1b1d22));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff343944));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffd9dde3));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0b0c0f));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff3a3e46));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff5b616b));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff1b1d22));
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff1b1d22));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff0b0c0f));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff0b0c0f));
}

void ZavoDAWApp::Laf::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (zfit::buttonTextColour (button));
    const auto box = zfit::buttonTextBox (button, font);
    // A button too small to leave room for text gets none; otherwise the text takes at most two
    // lines.
    if (box.getWidth() > 0)
        zfit::drawFittedText (g, zdaw::TR (button.getButtonText()), box, juce::Justification::centred, 2);
}

void ZavoDAWApp::Laf::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColour)
{
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                             zdaw::TR (text), shortcutKeyText, icon, textColour);
}

void ZavoDAWApp::Laf::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& layout)
{
    // JUCE is given an empty layout so that it draws the box without the message; the real layout
    // is drawn once, by the call after it.
    juce::TextLayout none;
    juce::LookAndFeel_V4::drawAlertBox (g, alert, textArea, none);
    zfit::drawAlertTexts (g, alert, layout, zfit::minHeight);
}

void ZavoDAWApp::Laf::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& name)
{
    juce::LookAndFeel_V2::drawPopupMenuSectionHeader (g, area, zdaw::TR (name));
}

void ZavoDAWApp::Laf::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    // Measures the same zdaw::TR text that drawPopupMenuItem draws; measuring the raw text could
    // leave the menu too narrow.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (zdaw::TR (text), isSeparator, standardMenuItemHeight, idealWidth,
                                                     idealHeight);
}

juce::Rectangle<int> ZavoDAWApp::Laf::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // The bounds come from the text that drawTooltip shows, so the two must keep the same zdaw::TR
    // call.
    return juce::LookAndFeel_V2::getTooltipBounds (zdaw::TR (tipText), screenPos, parentArea);
}

void ZavoDAWApp::Laf::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    juce::LookAndFeel_V4::drawTooltip (g, zdaw::TR (text), width, height);
}

// As the framework draws a menu-bar name, through the kit's text record.
void ZavoDAWApp::Laf::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                       const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                       bool, juce::MenuBarComponent& menuBar)
{
    // Disabled is tested first, so a disabled bar shows no highlight even under the mouse.
    if (! menuBar.isEnabled())
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::TextButton::buttonOnColourId));
        g.setColour (menuBar.findColour (juce::TextButton::textColourOnId));
    }
    else
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId));
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    zfit::drawFittedText (g, itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

//==============================================================================
juce::Point<int> ZavoDAWApp::MainWindow::sizeFor (juce::Rectangle<int> userArea)
{
    // Leaves a margin of 40 across and 60 down on smaller screens: a 1920 x 1040 area gives 1600 x
    // 980 before the limits. The limits are applied last and win over the screen size.
    const int w = userArea.getWidth() < 1640 ? userArea.getWidth() - 40 : 1600;
    const int h = userArea.getHeight() < 1060 ? userArea.getHeight() - 60 : 1000;
    return { juce::jlimit (minWidth, maxWidth, w), juce::jlimit (minHeight, maxHeight, h) };
}

ZavoDAWApp::MainWindow::MainWindow()
    : juce::DocumentWindow ("ZavoStudio 0.99.9", juce::Colours::black, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new zdaw::MainComponent(), true);
    setResizable (true, false);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    // Used when no primary display is reported; sizeFor turns it into 1560 x 940 before the
    // limits.
    juce::Rectangle<int> area (0, 0, 1600, 1000);
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    const auto size = sizeFor (area);
    centreWithSize (size.x, size.y);
    setVisible (true);
}

void ZavoDAWApp::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

//==============================================================================
ZavoDAWApp::ZavoDAWApp() = default;
// Defined here because SignalWatch is a complete type only in this file, which destroying its
// unique_ptr requires.
ZavoDAWApp::~ZavoDAWApp() = default;

juce::File ZavoDAWApp::instanceLockFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("ZavoStudio").getChildFile ("instance.lock");
}

void ZavoDAWApp::initialise (const juce::String&)
{
    // A second start for the same user ends silently (code 0) through the usual shut-down.
    instanceLock = std::make_unique<zplat::ProcessLock> (instanceLockFile());
    // Tested before anything else is built, so a second start never creates a window. The return
    // is needed because quit only posts the request and comes back.
    if (! instanceLock->held())
    {
        instanceLock.reset();
        setApplicationReturnValue (0);
        quit();
        return;
    }

    // Set before the window is built, so its components use this look from the start.
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    // The first instrument track's editor opens on pictures drawn while the user had none open.
    ZavoVSTProcessor::editorAheadUnwrapped = true;
    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow>();
    // Started last, as its callback works on the window.
    signalWatch = std::make_unique<SignalWatch> (*this);
}

void ZavoDAWApp::shutdown()
{
    // Also called after initialise found the user's running instance and opened nothing.
    signalWatch.reset();
    // The watch is already gone, so no tick can reach a dying window. The window goes while the
    // look is still installed, and the lock is released last, so a new instance can start only
    // after this one is torn down. Each reset does nothing on an empty pointer.
    mainWindow.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    instanceLock.reset();
}

void ZavoDAWApp::systemRequestedQuit()
{
    quit();
}

zdaw::MainComponent* ZavoDAWApp::mainComponent() const
{
    // Null before initialise has built the window, after shutdown, and in a second instance;
    // callers must check.
    return mainWindow != nullptr ? dynamic_cast<zdaw::MainComponent*> (mainWindow->getContentComponent()) : nullptr;
}
