#pragma once

#include "instrument/ui/Controls.h"
#include "instrument/ui/GraphicEQ.h"
#include "instrument/ui/LiveLink.h"
#include "instrument/ui/LookAndFeel.h"
#include "instrument/ui/Meters.h"
#include "instrument/ui/Module.h"
#include "instrument/ui/PageBase.h"
#include "instrument/ui/PatternMidi.h"
#include "instrument/ui/SynthMasterModules.h"
#include "instrument/ui/Tabs.h"
#include "instrument/ui/Visualizer.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ZavoVSTProcessor;

namespace zavo
{
    struct GiftInfo;
    class OnlineJob;
    class UpdateInfo;
}

namespace zui
{
    // The editor's settings file "settings.xml" in Documents/ZavoVST: one "ZavoVSTSettings"
    // element with bgPath, bgDim, panelAlpha, theme, page and scale.
    namespace settings
    {
        juce::File file();

        // The file's element; null when it is missing, unreadable or of another tag.
        std::unique_ptr<juce::XmlElement> read();

        // The file's element, else a copy of the gift's settings element, else null.
        std::unique_ptr<juce::XmlElement> readOrGift (const zavo::GiftInfo& gift);

        // Writes the element over the file through a sibling file moved over it.
        bool write (const juce::XmlElement& element);

        // "bgDim" and "panelAlpha" as stored, clamped to 0..1; the fallback for a missing
        // attribute or one that is not a number.
        float unitAttribute (const juce::XmlElement& element, const juce::String& name, float fallback);

        // "scale" clamped to 0.5..2.0; 0.86 for a missing file or attribute (or not a number).
        double scaleOf (const juce::XmlElement* element);
    } // namespace settings

    // The gift of the running program (zavo::gift::get), or the one a test put in its place.
    const zavo::GiftInfo& currentGift();
    void setGiftForTesting (const zavo::GiftInfo* gift);

    // Where everything of the content sits at its design size (or any other size): top bar,
    // tab row, analyser, page area, keyboard and the button block.
    struct ContentLayout
    {
        juce::Rectangle<int> topBar, tabRow, visualizer, pageArea, bottomStrip, keyboard, buttonBlock, statusArea;
        juce::Rectangle<int> prevButton, presetBox, nextButton, saveButton, panicButton;
        juce::Rectangle<int> playButton, tempoSlider, playMode, masterKnob;
        juce::Rectangle<int> tabBar, liveAutoButton, streamButton, logoButton, vizoraButton, recButton, menuButton;
        juce::Rectangle<int> undoButton, redoButton, aButton, bButton, copyButton;
        juce::Rectangle<int> favButton, findButton, refButton, updateButton;
    };

    ContentLayout computeLayout (juce::Rectangle<int> bounds, int numTabs);

    // Documents/ZavoVST/Handleiding.html, written from the full or the public manual when it is
    // missing or of another size than the chosen one; otherwise left alone.
    juce::File manualFile (bool full);

    // The embedded manual, full (every page) or public (without the switcher and stream chapters).
    juce::MemoryBlock manualData (bool full);

    // The text with every stream key, the relay key and every custom address of the link's
    // restream slots replaced by "****".
    juce::String maskKeys (const juce::String& text, const LiveLink& link);

    // Only web addresses ("http://" or "https://") are handed to the desktop's browser.
    bool isWebAddress (const juce::String& address);

    // The last maxBytes of a text file, starting after the first line break past the cut when it
    // was cut, with CR LF read as one line break; empty when the file cannot be read.
    juce::String readTail (const juce::File& file, juce::int64 maxBytes);

    // The timer's activity test and idle throttle, on readings the content gathers each tick.
    struct Activity
    {
        struct Readings
        {
            double nowMs = 0.0;
            bool playing = false, clockRunning = false;
            float outputPower = 0.0f;
            float levels[2] {};
            juce::Point<int> mouse;
            bool mouseInside = false; // the mouse lies inside the content on screen
            bool dragging = false;
        };

        enum class Step
        {
            full,        // active: every refresh step
            idleRefresh, // idle, every 15th tick: the refresh without analyser and page tick
            skip,        // idle: nothing more this tick
        };

        // One tick. updateVisualizerOnce is set on the tick the idle state is entered.
        Step tick (const Readings& r, bool& updateVisualizerOnce);

        double lastActivityMs = 0.0;
        juce::Point<int> lastMousePos;
        int idleTicks = 0;
        bool idleLatched = false;

        static constexpr double idleAfterMs = 2000.0;
        static constexpr int idleEvery = 15;
    };

} // namespace zui

// The editor's one content, laid out at 1480 x 1092 and scaled by its editor: top bar, tab
// bar, analyser strip, the pages (SYNTH and MASTER as the content's own modules, 2 to 9 from
// createPage), the keyboard and the button block, with the background photo and a 30 Hz
// timer that throttles itself while the editor is idle. Message thread only.
class ZavoContent : public juce::Component, public juce::Timer, public zui::BackdropSource
{
public:
    explicit ZavoContent (ZavoVSTProcessor& processor);
    ~ZavoContent() override;

    static constexpr int designWidth = 1480, designHeight = 1092;
    static constexpr int numPages = 10;

    void setPage (int page);
    int currentPage() const { return tabBar.current; }

    // Page n of 2 to 9 (pages[n]), built when first asked for; null for another number.
    zui::PageBase* page (int n);
    void updateTabs();

    void loadSettings();
    void saveSettings();
    void setBackground (const juce::File& file);
    void setDefaultBackground();

    void paint (juce::Graphics&) override;
    void resized() override;

    // The fill and the darkened photo the panels stand on.
    juce::Colour backdropFill() const override { return zui::Colours::bg; }
    juce::Image backdropPicture() const override { return bgImage.isValid() ? bgCache : juce::Image(); }

    // One tick of the 30 Hz timer (tests call it directly).
    void timerCallback() override;

    // The photo shared by every content, decoded once.
    static juce::Image defaultBackground();

    // Starts, on a worker, what the first content of a process would otherwise do itself before
    // its first paint: decoding the default photo and darkening it at the content's size for the
    // stored darkening and the stored theme's fill, and, with fonts, scanning the font files for the
    // kit's typeface. A content made later waits for it before it builds anything, and takes
    // what it made where it shows the same. Only the first call starts anything, unless again
    // (tests), which waits for one running and starts anew. Message thread only; fonts only
    // where no other code of the process uses fonts meanwhile (the framework's list of font
    // files is not made to be filled from two threads).
    static void startWarmUp (bool fonts, bool again = false);
    // Waits for a warm-up started (nothing when none is running); any thread, the processor
    // calls it as it ends, before the framework's font list goes.
    static void finishWarmUp();
    // Whether the warm-up's worker is still at work (finishWarmUp would wait for it).
    static bool warmUpRunning();
    // How often a content darkened the photo itself, finding no picture of it made (for tests).
    static inline int darkenings = 0;
    // The photo darkened over the fill, at bounds, as the content paints it.
    static juce::Image darkenedPhoto (const juce::Image& photo, juce::Rectangle<int> bounds, float dim,
                                      juce::Colour fill);

    // Made by the editor: builds a new content (after a theme change).
    std::function<void()> onRebuild;

    // The clock and mouse the timer reads; tests put their own in place.
    std::function<double()> clock;
    std::function<juce::Point<int>()> mousePosition;
    std::function<bool()> mouseDragging;

    //==============================================================================
    // Menus. Each one is built afresh from the current state; its handler takes the chosen id
    // (0 when the menu was dismissed). The show functions open the menu asynchronously and call
    // the handler only while the content still exists.
    juce::PopupMenu mainMenu() const;
    void mainMenuChosen (int id);
    juce::PopupMenu backgroundMenu() const;
    void backgroundMenuChosen (int id);
    juce::PopupMenu referenceMenu() const;
    void referenceMenuChosen (int id);
    // Empty for an id that names no parameter.
    juce::PopupMenu learnMenu (const juce::String& paramId) const;
    void learnMenuChosen (const juce::String& paramId, int id);
    // Empty without the "os_quality" parameter.
    juce::PopupMenu qualityMenu() const;
    void qualityMenuChosen (int id);

    void showMainMenu();
    void showBackgroundMenu();
    void showReferenceMenu();
    void showLearnMenu (juce::Component* target, const juce::String& paramId);
    void showQualityMenu();

    // The reference and photo choosers, and what happens with the file they give.
    void chooseReference();
    void referenceChosen (const juce::File& file);
    void choosePhoto();
    void photoChosen (const juce::File& file);

    // Every press in the editor: a new undo step, or on a right click the reference or
    // MIDI-learn menu of the control under the mouse.
    void mouseDown (const juce::MouseEvent&) override;

    // Starts recording (audio, and the switcher when it is connected) or stops whatever records.
    void toggleRec();

    // The logs report: written to ZavoVST-logs.txt and opened.
    void showLogs();
    juce::String logsText (juce::Time now) const;

    // The manual in the browser, at the top or at its list of changes.
    void openManual (bool changes);

    // The web tool of the VIZORA button, when its address is a web address.
    void openWebTool();

    // How file choosers and the desktop's handler of files and folders are reached (menus,
    // messages and web addresses go through showMenu, showMessage and openUrl); tests record.
    std::function<void (const juce::String& title, const juce::String& folder, const juce::String& patterns,
                        std::function<void (const juce::File&)> done)>
        launchChooser;
    std::function<bool (const juce::String& fileOrFolder)> openInShell;

    // The switcher client, as the pages reach it.
    std::shared_ptr<zui::LiveLink> link;

    std::unique_ptr<juce::FileChooser> referenceChooser;

    // The last press on REF was a right click: its click opens the menu, not the reference.
    bool refRightPress = false;

    ZavoVSTProcessor& processor;
    zui::LookAndFeel lookAndFeel;

    // SYNTH and MASTER.
    std::vector<std::unique_ptr<zui::Module>> modules;
    int synthOnlyCount = 0, synthSideCount = 0;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::unique_ptr<zui::Tree::SliderAttachment>> attachments;
    std::vector<std::unique_ptr<zui::StepColumn>> stepColumns;
    std::array<std::unique_ptr<juce::TextButton>, 8> patButtons;
    zui::Module* stepSeqModule = nullptr;
    juce::Random random;
    juce::TextButton randomButton { "RANDOM" }, mutateButton { "MUTATE" }, clearButton { "CLEAR" };
    juce::TextButton shiftLeftButton { "<" }, shiftRightButton { ">" };
    MidiDragButton midiButton;
    std::unique_ptr<zui::Meters> meters;
    std::unique_ptr<zui::LufsView> lufsView;
    std::unique_ptr<zui::GraphicEQ> graphicEq;
    juce::TextButton resetButton { "RESET" }, flatButton { "FLAT" };

    // Top bar, tab row and button block.
    juce::TextButton undoButton { "UNDO" }, redoButton { "REDO" }, aButton { "A" }, bButton { "B" },
        copyButton { "COPY" }, favButton { "FAV" }, findButton { "FIND" }, updateButton { "UPDATE" },
        refButton { "REF" };
    juce::ComboBox presetBox;
    juce::TextButton prevButton { "<" }, nextButton { ">" }, saveButton { "SAVE" }, menuButton { "MENU" };
    juce::TextButton playButton { "PLAY" }, panicButton { "PANIC" };
    juce::Slider tempoSlider;
    std::unique_ptr<zui::Segmented> playMode;
    std::unique_ptr<zui::Knob> masterKnob;
    juce::TextButton liveAutoButton { "LIVE AUTO" }, vizoraButton { "VIZORA" }, streamButton { "STREAM" },
        logoButton { "LOGO" }, recButton { "REC" };

    float cpuLoad = 0.0f;
    zui::Activity activity;
    juce::String learnCaption;
    juce::String shownPresetName;

    std::unique_ptr<zui::Visualizer> visualizer;
    std::array<std::unique_ptr<zui::PageBase>, numPages> pages;
    std::array<bool, numPages> pageTried {};

    juce::Image bgImage;
    float bgDim = 0.3f;
    bool bgIsDefault = true;
    juce::File bgFile;
    juce::Image bgCache; // the photo at the content's size, darkened
    juce::ImagePixelData::Ptr bgCacheSource; // held, so a new photo never shares its address
    float bgCacheDim = -1.0f;

    zui::PageTabs tabBar;
    juce::MidiKeyboardComponent keyboard;
    zui::ContentLayout layout;
    std::vector<juce::Rectangle<int>> rowRects;

    // The number of full and idle refreshes the timer has run (for tests and the bench).
    int fullRefreshes = 0, idleRefreshes = 0;

    // Pages not shown yet are built, and the panels and control faces of every hidden page
    // drawn, ahead of their first show, a step at a time on the message thread while the user
    // does not act (prepareTimer, every prepareEveryMs, each tick doing steps until
    // prepareSliceMs have passed): a page built, a band of a panel's picture drawn, or a few of
    // its controls' faces.
    // One step; false once everything is prepared.
    bool prepareStep();
    // Steps until the slice's time has passed or everything is prepared; false once it is.
    bool prepareSlice (double sliceMs = prepareSliceMs);
    bool prepared() const { return prepareDone; }
    // For a content nobody sees, made to draw ahead what an editor opened later finds kept: the
    // preparation then takes in the page shown too, first, its panels and faces, then paints the
    // window the content sits in once as an editor's first paint would (what keeps its picture
    // there, the photo on the screen's pixels, the glyphs), then goes on with the hidden pages;
    // it leaves out what a page makes ahead for its own view alone (the SONG page's lines).
    void prepareForAnEditor();
    // Starts the preparation over at the next quiet moment, from the first page: the window's
    // scale changed, and what was prepared is of the pixels it had.
    void prepareAgain();

    static constexpr int prepareEveryMs = 40;
    static constexpr double prepareSliceMs = 3.0;
    // Since the editor opened, or the user last held a button or moved the mouse over it.
    static constexpr double prepareQuietMs = 400.0;

    struct PrepareTimer : juce::Timer
    {
        explicit PrepareTimer (ZavoContent& c) : owner (c) {}
        void timerCallback() override;
        ZavoContent& owner;
        juce::Point<int> lastMouse;
        double quietSince = 0.0;
    };
    PrepareTimer prepareTimer { *this };

    //==============================================================================
    // The preset browser: the preset box with the favourites, the factory programs by category
    // and the user presets; FAV, FIND, "<", ">" and SAVE. Box ids: 1 + the factory index,
    // 10001 + the index into userPresetFiles, 20001 + the favourite row.
    static constexpr int userIdBase = 10001, favouriteIdBase = 20001, maxUserPresets = 9999;

    void loadFavourites();
    void saveFavourites();
    void toggleFavourite();
    void refreshPresetList();
    void loadPresetFromBox();
    void loadPresetId (int id);
    void stepPreset (int delta);
    void findPresetDialog();
    void showFindResults (const juce::String& query);
    void savePresetDialog();

    // The find menu for a query (empty for a blank one), and what "Save" in the save dialog does.
    juce::PopupMenu findResults (const juce::String& query) const;
    void applySave (const juce::String& name);

    // Brings the box and FAV in step with the processor's preset name (the timer's steps).
    void alignPresetBox();
    void refreshFavButton();

    static juce::File favouritesFile();

    juce::StringArray favourites;
    juce::Array<juce::File> userPresetFiles;
    std::vector<int> favouriteIds;
    bool refreshing = false;

    //==============================================================================
    // Online presets, the update notice and gift editions.
    void shareOnlineDialog();
    void browseOnline();
    void downloadOnline (const juce::String& id, const juce::String& name);
    void showCompileForDialog();

    // What the dialogs' buttons and the job's results do, on the message thread.
    void applyShare (const juce::String& name, const juce::String& author, const juce::String& category);
    juce::PopupMenu onlineMenu (const juce::var& result, std::vector<std::pair<juce::String, juce::String>>& choices) const;
    void showOnlineMenu (const juce::var& result);
    void applyDownload (const juce::var& result, const juce::String& name);
    juce::Result makeGift (const juce::String& to, const juce::String& from, const juce::String& message,
                           const juce::File& photo, juce::File& zip);

    // Shows UPDATE once the check has found a newer version with an https:// page.
    void refreshUpdateButton();

    static juce::File authorFile();

    std::unique_ptr<zavo::OnlineJob> onlineJob;
    std::unique_ptr<juce::FileChooser> photoChooser;

    // The check UPDATE reads (the process-wide one; tests put their own in place).
    zavo::UpdateInfo* updateSource = nullptr;

    // What the content shows and opens outside itself; tests record instead.
    std::function<void (const juce::String& title, const juce::String& message, bool warning)> showMessage;
    std::function<void (const juce::String& url)> openUrl;
    std::function<void (const juce::File& file)> revealFile;
    std::function<void (juce::PopupMenu menu, juce::Component& at, std::function<void (int)> chosen)> showMenu;

    // The manual packed into a gift edition: the public one (zui::manualFile (false)).
    std::function<juce::File()> giftManual;

private:
    zui::Module& module (const juce::String& title, juce::Colour colour, int columns, std::vector<float> rowWeights,
                    std::vector<float> columnWeights);
    void buildModules();
    void buildTopBar();
    juce::File writeMidi();
    void refresh (bool full);

    // Brings the darkened photo at the content's size in step with the photo, its darkening and the size.
    void refreshBackdrop();

    // What the status line beside the small buttons says, in which colour and on how many lines.
    struct StatusLine
    {
        juce::String text;
        juce::Colour colour;
        int lines = 1;
        bool operator== (const StatusLine& o) const { return text == o.text && colour == o.colour && lines == o.lines; }
    };
    StatusLine statusLine() const;
    StatusLine requestedStatus;

    void refreshSteps();
    void refreshPatButtons();

    // The order pages are prepared in (the tab bar's), where the preparation stands in it, and
    // the panel of that page it draws next.
    int prepareIndex = 0;
    size_t preparePanel = 0;
    int prepareChild = -1; // -1: the panel's own picture, from prepareRow on
    int prepareRow = 0;
    static constexpr int prepareFacesPerStep = 6, prepareRowsPerStep = 80;
    bool prepareDone = false;
    bool prepareShownFirst = false; // prepareForAnEditor: the shown page is index -1
    void preparationFromTheStart();
    juce::Image prepareScratch;
    void layoutStepModule();
    void buildPresetBrowser();
    zavo::OnlineJob& job();

    // A dialog of the content in its look; closed (with no effect) when the content goes.
    juce::AlertWindow* dialog (const juce::String& title, const juce::String& message);
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;
    void refreshSwitcher (double nowMs);
    void refreshRec (double nowMs);
    std::unique_ptr<juce::FileChooser>& choose (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title,
                                                const juce::File& folder, const juce::String& patterns,
                                                std::function<void (const juce::File&)> done);

    // Hands the presses of every nested child to mouseDown (the content's own come directly).
    struct PressForwarder : juce::MouseListener
    {
        explicit PressForwarder (ZavoContent& c) : owner (c) {}
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (e.eventComponent != &owner)
                owner.mouseDown (e);
        }
        ZavoContent& owner;
    };
    PressForwarder pressForwarder { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavoContent)
};
