#pragma once

#include "app/BrowserPreview.h"
#include "app/ControllerActions.h"
#include "app/MainLayout.h"
#include "app/PluginScanRun.h"
#include "app/core/BackgroundJob.h"
#include "app/core/Settings.h"
#include "assistant/AIView.h"
#include "editors/ArrangeView.h"
#include "editors/DJView.h"
#include "app/HelpView.h"
#include "editors/KickEditor.h"
#include "mixing/MasterView.h"
#include "mixing/MixerView.h"
#include "mixing/StripEditor.h"
#include "mixing/plugins/KnobChoices.h"
#include "editors/PatternEditor.h"
#include "editors/PianoRoll.h"
#include "editors/SessionView.h"
#include "app/ui/PadButton.h"
#include "app/ui/ScrollWrap.h"
#include "app/ui/Splitter.h"
#include "engine/DawEngine.h"
#include "platform/Files.h"
#include "platform/Threads.h"
#include "video/VideoJob.h"
#include "video/VideoPanel.h"
#include "video/VideoPlayer.h"
#include "video/YouTubeVideo.h"
#include "video/resolume/ResolumeLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace zdaw
{
    // The main window's content and the owner of the whole workstation: the engine, the
    // settings, every page and window. Its constructor runs the start-up (settings, theme,
    // project, audio, mastering settings, controller map, links, browser), its destructor the
    // shut-down (device state and last project stored, live module saved, audio closed, engine
    // last). Pages reach each other only through the callbacks it installs.
    //
    // Its members are split over files by concern: MainComponent.cpp (start-up, shut-down),
    // MainComponentViews.cpp (pages, bottom editor, theme, status), MainComponentWiring.cpp
    // (callbacks), MainComponentLayout.cpp (layout), MainComponentHeader.cpp (painting, cards,
    // LCD drag), MainComponentProject.cpp (project commands), MainComponentTimer.cpp (timer and
    // undo snapshots), MainComponentExport.cpp (export commands and their jobs),
    // MainComponentTemplates.cpp (templates), MainComponentAssistant.cpp (assistant commands),
    // MainComponentWindows.cpp (instrument, channel and insert windows), MainComponentPlugins.cpp
    // (plug-in list, scan, menus), MainComponentInstruments.cpp (new instrument tracks, presets,
    // knob menu, parity report), MainComponentResolve.cpp (the DaVinci Resolve hand-off).
    class MainComponent : public juce::Component,
                          public juce::Timer,
                          public juce::MenuBarModel,
                          public juce::DragAndDropContainer,
                          public juce::FileBrowserListener,
                          public juce::TooltipClient
    {
    public:
        // The global mouse listener that stamps the engine's last-activity time.
        class Activity : public juce::MouseListener
        {
        public:
            explicit Activity (DawEngine& engine);
            void mouseDown (const juce::MouseEvent&) override;
            void mouseDrag (const juce::MouseEvent&) override;
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

        private:
            void stamp();
            DawEngine& engine;
        };

        // The browser's plug-in list (rows of 34): the known plug-ins, instruments first, each
        // group by name ignoring case. A double-click adds the row's plug-in: an instrument as a
        // new plug-in track, an effect as an insert on the selected track.
        class PlugModel : public juce::ListBoxModel
        {
        public:
            explicit PlugModel (MainComponent& main) : owner (main) {}
            int getNumRows() override { return types.size(); }
            void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
            void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

            MainComponent& owner;
            juce::Array<juce::PluginDescription> types;
        };

        // The browser's list of the instrument's factory presets (rows of 24): a click applies
        // the row to the selected synth track, a right-click offers it for a new synth track.
        class PresetModel : public juce::ListBoxModel
        {
        public:
            explicit PresetModel (MainComponent& main) : owner (main) {}
            int getNumRows() override;
            void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
            void listBoxItemClicked (int row, const juce::MouseEvent&) override;
            // The right-click menu of a row and its choice (1 the selected track, 2 a new one).
            static juce::PopupMenu rowMenu();
            void rowMenuChosen (int row, int id);
            // Factory preset row on the selected track, when that is a synth track.
            void applyPreset (int row);

            MainComponent& owner;
        };

        // The clock every timed rule reads (status expiry, undo snapshot delay, autosave):
        // milliseconds of the high-resolution counter. Tests may replace it.
        static std::function<double()>& clock();
        static double now() { return clock()(); }

        // The file that marks a project load in progress; it names the project being loaded.
        static juce::File loadMarkerFile();

        MainComponent();
        ~MainComponent() override;

        //==============================================================================
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;
        void timerCallback() override;
        juce::StringArray getMenuBarNames() override;
        juce::String getTooltip() override;
        juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
        void menuItemSelected (int id, int menuIndex) override;
        void selectionChanged() override;
        void fileClicked (const juce::File&, const juce::MouseEvent&) override;
        void fileDoubleClicked (const juce::File&) override;
        void browserRootChanged (const juce::File&) override {}

        //==============================================================================
        // Pages, bottom editor, theme and status line.
        void setView (int v);
        // What a change of layout from a to b paints anew below the page-button row: both pages'
        // areas, and the browser's and the dock's as they were and as they are where they moved.
        static juce::RectangleList<int> movedByLayout (const MainLayout& a, const MainLayout& b);
        void selectTrack (int i);
        bool pianoMode() const;
        bool kickMode() const;
        bool videoMode() const;
        void applyLook();
        void reloadBackground();
        void status (const juce::String& text);
        // The status text while it shows (empty after its 4000 ms).
        juce::String shownStatus() const;
        void setBrowserTab (int tab);

        //==============================================================================
        // The file browser (MainComponentBrowser.cpp).
        // Puts one file into the project at the play position's bar: a MIDI file imported, a
        // video clip, or an audio clip on the selected audio track (else on a new one).
        void addFileToProject (const juce::File& file);
        // The right-click menu of a tree item, and what its item id does.
        juce::PopupMenu fileMenu (const juce::File& file) const;
        void fileMenuChosen (int id, const juce::File& file);
        // What selecting a tree item does: audio previewed, MIDI hinted at, anything else silent.
        void browserFileSelected (const juce::File& file);
        void previewBrowserFile (const juce::File& file);
        // The full paths of the files selected in the tree, in tree order.
        juce::StringArray selectedBrowserFiles() const;
        // The root box's choice: the tree shows the folder its entry names.
        void rootChosen();
        // The help chapter opened for the page shown before the help page.
        static int helpChapterFor (int page);

        //==============================================================================
        // Commands the callbacks and buttons use.
        void saveProject (bool saveAs);
        // What the save dialog's choice does: the file (given ".zavodaw") written and made the
        // last and most recent project.
        void saveProjectAs (juce::File file);
        // The proposed file of the save dialog.
        juce::File proposedProjectFile() const;
        // Opens the save dialog on a proposed file (remembered in saveProposal).
        void showSaveDialog (const juce::File& proposed);
        juce::File saveProposal;
        // What the open dialog's choice does: the file loaded, or the project kept with a message.
        void openProjectFile (const juce::File& file);
        // After a project file has loaded: remembered as the last and a recent project, said on
        // the status line, and the undo history starts again.
        void projectOpened (const juce::File& file);
        // Controller actions, posted to the message thread by the controller map.
        void midiAction (int id, float value, bool pressed, int delta);
        void newProject();

        //==============================================================================
        // Undo snapshots, timer and autosave (MainComponentTimer.cpp).
        void takeSnapshot (bool force);
        void scheduleSnapshot();
        void undo();
        void redo();
        // Replaces the project with a snapshot text, keeping transport, selected track and
        // project file; false (project unchanged) for a text that does not read.
        bool restoreSnapshot (const juce::String& text);
        // Both stacks emptied and the current project taken as the starting point.
        void resetHistory();
        // The current project as snapshot text (empty when the engine gives none).
        juce::String projectText() const;
        juce::File autosaveFile() const;
        static constexpr double snapshotDelayMs = 600.0;
        static constexpr int maxUndoSteps = 40;

        //==============================================================================
        // Menu bar and project menu (MainMenus.cpp).
        juce::PopupMenu projectMenu();
        void projectMenuSelected (int id);
        void showSettings() { showSettingsPage (-1); }
        // Bar item 102 (an undo step) or project menu item 7 (none).
        void emptyProject (bool fromMenuBar);
        void openRecent (int index);
        void duplicateSelectedClip();
        void splitSelectedClip();
        void newAudioTrack();
        void newVideoTrack();
        void chooseMidiOut (int id);
        void toggleClockOut();
        void toggleClockIn();
        void toggleIdleSilent();
        void setLanguage (int lang);
        // The rename dialog's apply function.
        void renameProject (const juce::String& name);
        juce::String aboutMessage() const;
        static juce::File templateFolder();
        static juce::File readMeFile();
        // Templates of the "Sjablonen" folder, as listed (at most 40 are shown).
        juce::Array<juce::File> templateFiles() const;
        // The MIDI outputs the menu lists; tests put a list of their own.
        std::function<juce::Array<juce::MidiDeviceInfo>()> midiOutputs { [] { return juce::MidiOutput::getAvailableDevices(); } };
        // Asks the application to quit, as the window's close button does.
        std::function<void()> requestQuit;

        //==============================================================================
        // Keys and edit commands (MainKeys.cpp).
        void deleteSelection();
        // The 1-based bar the play head at that beat stands in (the paste report's bar).
        static int playheadBar (double beats) { return (int) std::floor (beats / 4.0) + 1; }
        // The deletion box of deleteSelection for track index.
        juce::String deleteSelectionQuestion (int index) const;

        //==============================================================================
        //==============================================================================
        // Export commands (MainComponentExport.cpp). One background job at a time: exports,
        // bounces and archives share it, and every command also waits for the engine's offline
        // render (the mastering page's analysis renders too).
        BackgroundJob jobs;
        bool exportBusy() const;
        // Commands that replace the project refuse while a job of this window or any render
        // runs (true: refused, with a status text).
        bool projectReplaceRefused();
        // Starts work on the job; done runs on the message thread while this component exists.
        bool startJob (std::function<void()> work, std::function<void (MainComponent&)> done);
        // The folder of a new file (or the folder itself) shown in the desktop's file manager.
        void showInShell (const juce::File& fileOrFolder);
        // The DJ export's closing message for the DJ file and the collection's full path.
        static juce::String djExportMessage (const juce::File& djFile, const juce::String& collection);

        //==============================================================================
        // Templates (MainComponentTemplates.cpp).
        static juce::StringArray builtInTemplates();
        // The request a built-in template gives the song assistant's generator.
        static AISpec templateRequest (const juce::String& style);
        // What makes a template's arrangement; tests put a recording one.
        std::function<void (DawEngine&, const AISpec&, const juce::var&)> templateGenerator { &AIGenerator::generate };
        // The template box's apply function: the typed name and the clips choice.
        void saveTemplateAs (const juce::String& name, bool withClips);

        //==============================================================================
        // Assistant commands of the arrangement (MainComponentAssistant.cpp).
        void aiRegenerateTrack (int track);
        void rateClip (int track, int clip, int rating);
        // The semitone steps of the request's scale value (1 phrygian, 2 major, else minor).
        static std::vector<int> scaleDegrees (int scale);
        // The motif repeated every period beats while it starts inside the clip's beats.
        static std::vector<Note> repeatMotif (const std::vector<Note>& motif, double period, double clipBeats);

        //==============================================================================
        // Commands behind the main menu's items (MainMenus.cpp and the files named after them).
        void openProject();
        void exportMastered (double lufs);
        void exportYouTube();
        void importMidiDialog();
        // The import dialog's answer: each file added to the project as the browser adds it.
        void importMidiFiles (const juce::Array<juce::File>& files);
        void exportForDJ();
        void exportLoop();
        void exportFlac();
        void exportProjectMidi();
        void exportStems();
        void newFromTemplate (const juce::String& name);
        void newFromTemplateFile (const juce::File& file);
        void saveAsTemplate();
        // The parity report in a read-only dialog of its own (returned for tests; it deletes
        // itself when closed).
        juce::DialogWindow* showVstParity();

        //==============================================================================
        // Instrument, channel and insert windows (MainComponentWindows.cpp). Indexes are
        // positions in the track list and in the track's inserts; others do nothing.
        // The track's instrument window (built-in or VST3), or the open one brought forward.
        void openZavoVST (int track);
        // The one channel window, for this track (never a video track), replacing any other.
        void openStrip (int track);
        // The editor window of one insert, or the open one brought forward.
        void openInsert (int track, int insert);
        // Every insert window and the channel window closed.
        void closeFxWindows();
        // The instrument windows too (before the project is replaced).
        void closeEditorWindows();
        // Windows whose track or insert is gone closed (twice a second, as a fallback).
        void checkFxWindows();
        // What the engine's track-removed function does: every window of the track closed
        // (instrument, channel, inserts) before the engine destroys what they show.
        void trackRemoved (Track* track);
        // The position of the track with this identity, or -1 when it is gone.
        int trackIndexOf (uint64_t uid) const;

        //==============================================================================
        // Plug-in list, scan and menus (MainComponentPlugins.cpp).
        // The plug-in list rebuilt from the known list.
        void refreshPlugins();
        // A plug-in of the list added: an instrument as a new plug-in track (its window opens),
        // an effect as an insert on the selected track (its channel window opens).
        void addListedPlugin (const juce::PluginDescription& type);
        // The VST3 effects for a track, in a sub-menu per vendor ("Overig" for none); ids are
        // positions in types plus one.
        static juce::PopupMenu buildEffectMenu (const juce::Array<juce::PluginDescription>& types);
        void effectChosen (uint64_t trackUid, int id, const juce::Array<juce::PluginDescription>& types);
        void effectMenu (int track);
        // What the scan posted by scanPlugins does: the scan with the extra folders in the
        // scanner process (pluginScan), its progress and its outcome in the status line.
        void runScan();
        // The scan's outcome: the list the scanner saved, read back, and its counts; the files
        // that crashed or hung the scanner are named.
        void scanEnded (const juce::StringArray& failed, bool complete);
        PluginScanRun pluginScan;
        // The chooser of "+ VST-MAP", starting in the user's VST3 folder.
        void chooseVstFolder();

        //==============================================================================
        // New instrument tracks, presets, controller knobs and the parity report
        // (MainComponentInstruments.cpp).
        // "+ SYNTH" (drums false) and "+ DRUMS": a new built-in instrument track, selected.
        void addInstrumentTrack (bool drums);
        // The knob menu of a track's instrument: a sub-menu per knob (ids 1000 k + j).
        static juce::PopupMenu buildKnobMenu (const KnobChoices& choices, const juce::StringArray& knobs,
                                              const std::array<int, 8>& plugKnobs);
        void knobChosen (const KnobChoices& choices, int id);
        void knobMenu (int track);
        // The comparison of the workstation's instrument with the standalone plug-in.
        juce::String vstParityReport() const;
        void refreshRoots();
        void showMenu();
        void showSettingsPage (int tab);
        void tapTempo();
        void exportProject();
        // File menu: the whole song as a DAWproject archive for another workstation (stems,
        // notes, sections), made by a one-shot job; the outcome shows in the status line.
        void exportDawProject();
        // File menu, export menu and "NAAR RESOLVE": the mix and the stems for DaVinci Resolve
        // with the job file its script reads, made by a one-shot job (MainComponentResolve.cpp).
        void sendToResolve();
        // Writes the Resolve script into Resolve's Edit script folder; true when it was written.
        bool installResolveScript();
        void bounceTrack (int track);
        void loadVideo (int track);
        void saveMaster();
        // Announces the scan and posts it, so the status line paints before the scan blocks.
        void scanPlugins();
        // The browser's "+ VST-MAP" and "+ MAP": a chosen folder added to the settings.
        void addPluginFolder (const juce::File& folder);
        void addSampleFolder (const juce::File& folder);

        // Video commands of the bottom panel (MainComponentVideo.cpp). The clip they work on:
        // the arrangement's selected clip on the selected track when that is a video track;
        // null, after saying why in the status line, when there is none.
        Clip* selectedVideoClip (int* trackIndexOut = nullptr);
        void videoNudge (int beats);
        void fitVideo();
        // The "MONTAGE OP DE BEAT..." chooser, then the menu of shot lengths.
        void videoMontage();
        static juce::PopupMenu montageMenu();
        // What a choice of the montage menu does with the chosen files.
        void montageChosen (int id, const juce::StringArray& files);
        void cutVideo (int bars);
        void videoSound();
        // After the chooser of loadVideo (or a drop): the files in a row from the insert bar,
        // else from the play position's bar.
        void addVideos (int track, const juce::Array<juce::File>& files);
        // Opens the big-screen window "ZavoStudio video", or brings it to the front.
        void showVideoWindow();
        // The extracted sound of a video in VideoAudio: its earlier WAV when that came from the
        // same file (a side record of path, size and time), else the first free name.
        static juce::File videoSoundFile (const juce::File& video, bool& reuse);
        static void recordVideoSound (const juce::File& video, const juce::File& wav);

        // The MP4 video export (MainComponentYouTube.cpp): the still picture for the current
        // project, look and photo (message thread), and what it is drawn from.
        juce::Image youtubeBackground (int width, int height, const juce::File& wav, std::vector<float>& peaks);
        YouTubeStill youtubeStill() const;

        // The help page's project advice (MainComponentAdvice.cpp): the cards of the rules
        // that hold, and what the rules look at. Tests may put the audio description and the
        // processor load the rules read.
        std::vector<Advice> buildAdvice();
        AdviceFacts adviceFacts();
        std::function<juce::String()> adviceAudioDescription;
        std::function<double()> adviceProcessorLoad;

        // Callback logic with rules of its own (Part of the wiring; tests call them directly).
        void tempoStep (int delta);
        void zoom (bool in);
        void playPressed();
        void recordPressed();
        void generate (const AISpec& request, const juce::var& plan);
        void chooseSamples (int track);
        void addSamples (int track, const juce::Array<juce::File>& files, int bar);
        void exportClipMidi (int track, int clip);
        // The file a clip's MIDI export goes to: never one that exists.
        juce::File clipMidiFile (int track) const;
        std::pair<int, std::vector<int>> currentScale() const;
        void askToDeleteTrack (int index);
        juce::String deleteQuestion (int index) const;
        // The answer of the deletion box for the track it asked about (found again by identity).
        void deleteTrackConfirmed (const Track* asked, bool confirmed);
        void browserSplitDown();
        void browserSplitDrag (int distance);
        void dockSplitDown();
        void dockSplitDrag (int distance);
        void splitDone();

        //==============================================================================
        // Members, in the order they are built (destroyed in reverse).
        DawEngine engine;
        Settings settings;
        std::unique_ptr<ResolumeLink> resolume;
        juce::Image background;
        int view = 0;
        ArrangeView arrange { engine };
        PatternEditor pattern { engine };
        PianoRoll piano { engine };
        KickEditor kick { engine };
        SessionView session { engine };
        DJView dj { engine };
        AIView ai { engine };
        MasterView master { engine };
        HelpView help;
        int prevView = 0;
        VideoPlayer videoPlayer { engine };
        VideoPanel video { engine, videoPlayer };
        std::unique_ptr<juce::DocumentWindow> videoWindow;
        juce::MenuBarComponent menuBar;
        // Shows the tooltips the pages' controls carry (a text drawn cut shows whole on hover).
        juce::TooltipWindow tooltipWindow { nullptr, 700 };
        int menuNamesWidth();

        // File, instrument and plug-in browser.
        int browserTab = 0;
        PadButton tabInstr { "INSTR." }, tabFiles { "BESTANDEN" }, tabPlugins { "PLUGINS" };
        juce::TimeSliceThread browserThread { zplat::threadName ("ZavoStudio browser") };
        juce::WildcardFileFilter mediaFilter {
            "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg;*.mp4;*.mov;*.m4v;*.mkv;*.avi;*.mid;*.midi", "*", "Media"
        };
        juce::DirectoryContentsList dirList { &mediaFilter, browserThread };
        juce::FileTreeComponent fileTree { dirList };
        juce::ComboBox rootBox;
        PadButton addRootButton { "+ MAP" }, scanButton { "SCAN" }, addVstFolderButton { "+ VST-MAP" };
        PlugModel plugModel { *this };
        juce::ListBox plugList;
        BrowserPreview preview { engine };

        // The channel window (at most one) with its strip editor, and one window per insert.
        std::unique_ptr<juce::DocumentWindow> stripWindow;
        StripEditor* stripEditor = nullptr;
        std::map<juce::AudioProcessor*, std::unique_ptr<juce::DocumentWindow>> fxWindows;

        std::unique_ptr<Activity> activity;

        // Undo state.
        std::vector<juce::String> undoStack, redoStack;
        juce::String lastSnapshot;
        double snapshotDue = 0.0;   // 0: none scheduled
        // Whether the transport played at the last tick: the tick it starts or stops on moves the
        // arrangement and composes it again, and a snapshot due then waits for the next tick, so
        // that the two do not hold the message thread in one.
        bool playedAtLastTick = false;

        // The snapshot the timer takes of a project: captured on the message thread, its text
        // made and compared with lastSnapshot on snapshotJob's thread, and stored by the first
        // tick or command that finds it done. Whatever reads or changes the history first waits
        // for it (settleSnapshot), so the steps are those of a snapshot taken all at once.
        struct PendingSnapshot
        {
            std::atomic<bool> done { false };
            juce::String text;
            bool same = false;
        };
        std::shared_ptr<PendingSnapshot> pendingSnapshot;
        PolledJob snapshotJob;
        void startSnapshot();
        void settleSnapshot();
        // Stores the pending snapshot once its text is made; false while it is not.
        bool storePendingSnapshot();
        void storeStep (const juce::String& text);
        // Ticks with the master above 0.94 while playing (read and reset by the project advice).
        int clipTicks = 0;

        MixerView mixerSmall { engine }, mixerBig { engine };
        std::unique_ptr<juce::Component> liveModule;
        PresetModel presetModel { *this };
        juce::ListBox presetList;

        // Header and transport.
        PadButton recordButton { "" }, toStartButton { "" }, playButton { "" }, stopButton { "" }, loopButton { "" };
        PadButton tapButton { "TAP" }, tempoDownButton { "-" }, tempoUpButton { "+" }, menuButton { "MENU" };
        PadButton saveButton { "SAVE" }, settingsButton { "INSTELLINGEN" }, liveButton { "LIVE" };
        PadButton exportButton { "EXPORT" };
        PadButton arrangeButton { "ARRANGE" }, mixerButton { "MIXER" }, livePageButton { "LIVE" };
        PadButton sessionButton { "SESSION" }, djButton { "DJ" }, aiButton { "ZAVO AI" };
        PadButton masterButton { "ZAVO MASTER" }, helpButton { "? HULP" }, clickButton { "KLIK" };
        PadButton addSynthButton { "+ SYNTH" }, addDrumsButton { "+ DRUMS" }, zoomInButton { "+" };
        PadButton zoomOutButton { "-" }, loopTextButton { "LOOP" }, resolveButton { "NAAR RESOLVE" };
        PadButton resolumeButton { "RESOLUME" };

        std::vector<double> tapTimes;
        // The send levels of a held reverb (0) or delay (1) throw.
        ThrowMemory throwMemory[2];
        // One instrument window per track.
        std::map<Track*, std::unique_ptr<juce::DocumentWindow>> edWindows;
        std::unique_ptr<juce::FileChooser> chooser;

        // What a command asks of a file chooser; the answer is the chosen files, none when the
        // user cancelled.
        struct FileRequest
        {
            juce::String title;
            juce::File start;
            juce::String filters;
            int flags = 0;
        };
        using FilesChosen = std::function<void (const juce::Array<juce::File>&)>;
        // Opens `chooser` asynchronously with the request (tests answer in its place). Used by
        // the MIDI import; the answer comes on the message thread, while the component lives.
        std::function<void (const FileRequest&, FilesChosen)> chooseFiles;
        void launchChooser (const FileRequest& request, FilesChosen chosen);

        // Files and folders are shown to the user only through the platform's opener.
        std::function<bool (const juce::String&)> shellOpen { &zplat::openInShell };
        juce::String statusText;
        double statusUntil = 0.0;
        double autosaveAt = 0.0;
        // Makes the autosave's text from the captured project and writes it, off the message thread.
        PolledJob autosaveJob;
        juce::File sampleDir;
        Splitter browserSplit { true }, dockSplit { false };
        int browserDragBase = 0, dockDragBase = 0;
        std::map<PadButton*, float> baseTextSizes;

        ScrollWrap mixerBigW { mixerBig, [this] { return juce::Point<int> (74 * trackCount() + 238, 360); } };
        ScrollWrap sessionW { session, [] { return juce::Point<int> (900, 420); } };
        ScrollWrap aiW { ai, [] { return juce::Point<int> (1040, 670); } };
        ScrollWrap masterW { master, [] { return juce::Point<int> (1000, 640); } };
        ScrollWrap helpW { help, [] { return juce::Point<int> (900, 92 + 32 * (int) helpChapters().size()); } };
        ScrollWrap patternW { pattern, [] { return juce::Point<int> (600, 250); } };
        ScrollWrap kickW { kick, [] { return juce::Point<int> (820, 240); } };
        ScrollWrap videoW { video, [] { return juce::Point<int> (900, 230); } };
        ScrollWrap mixerSmallW { mixerSmall, [this] { return juce::Point<int> (62 * trackCount() + 202, 270); } };

        // Every page button with its page id, in the order of the page row.
        std::vector<std::pair<PadButton*, int>> pageButtons();
        // The 29 header and transport pads.
        std::vector<PadButton*> headerPads();

        //==============================================================================
        // Layout and header (MainComponentLayout.cpp, MainComponentHeader.cpp): resized()
        // applies computeLayout to the children; paint and the mouse use the same rectangles.
        MainLayout layout;
        LayoutState layoutState() const;
        // A click on instrument card 0 .. 6 of the browser (other indexes do nothing).
        void cardClicked (int index);
        void addKickTrack();
        // The VST3 instrument menu: the known plug-ins sorted by name, the menu of its
        // instruments (id 100 + position; 2 scans), the handler of a choice, and the pop-up.
        juce::Array<juce::PluginDescription> pluginMenuTypes() const;
        static juce::PopupMenu buildPluginMenu (const juce::Array<juce::PluginDescription>& types);
        void pluginChosen (int id, const juce::Array<juce::PluginDescription>& types);
        void pluginMenu();
        // The summary under the project name: track count and file name or "not saved".
        juce::String projectSummary() const;

    private:
        int trackCount() const { return (int) engine.tracks.size(); }
        void startUp();
        void loadLastProject();
        void installTransportCallbacks();
        void installPageCallbacks();
        void installEditorCallbacks();
        void installMixerCallbacks (MixerView& mixer);
        void installBrowserCallbacks();
        double videoDuration (const juce::String& file) const;
        // MP4 export jobs: a new export waits until the last one's master is rendered (the other
        // exports too, through exportBusy); shut-down stops their MP4 writing and waits for them.
        std::atomic<bool> youTubeRendering { false };
        std::vector<std::unique_ptr<VideoJob>> youTubeJobs;
        // Video sound jobs: their results are dropped once the window is gone.
        std::vector<std::unique_ptr<VideoJob>> videoSoundJobs;
        void loadMasterSettings();
        void editorsRefreshed();
        void fillIcons();
        juce::Rectangle<int> pageRowArea, browserArea, centreArea, dockArea;
        // The window's backdrop (the background or photo, the rack, the strips, the LCD's glass
        // and the panels' shades), kept as a picture; the key of what it shows.
        juce::Image backdrop;
        uint64_t backdropShows = 0;
        std::vector<std::pair<uint64_t, juce::Image>> spareBackdrops; // of the last layouts, by key
        uint64_t backgroundLoads = 0; // counts reloadBackground's calls
        juce::Image photoLayer;       // the backdrop's first layer, the photo or the background
        uint64_t photoLayerShows = 0;
        uint64_t backdropKey() const;
        void paintBackdrop (juce::Graphics&, uint64_t key); // key: backdropKey()
        // The backdrop as the window shows it now, painted again first if what it shows changed
        // (the window's paint, and the arrangement that is opaque over it).
        const juce::Image& keptBackdrop();
        // What lies under a page of the window: the kept backdrop and where the page lies in it.
        Underlay underlayOf (juce::Component& page);
        // Repaints the parts of the header whose readouts changed since the last call (the
        // interface timer calls it every tick).
        void refreshHeader();
        struct HeaderShown
        {
            uint64_t lcd = 0, master = 0, project = 0, live = 0;
        };
        HeaderShown headerShown;
        void paintLcd (juce::Graphics&);
        void paintProjectLine (juce::Graphics&);
        void paintStatusStrip (juce::Graphics&);
        void paintMasterBox (juce::Graphics&);
        void paintBrowser (juce::Graphics&);
        // The texts of the browser panel in each kept backdrop, by its key (the backdrop and its
        // spares, and one more).
        std::vector<std::pair<uint64_t, zfit::KeptNotes>> browserTexts;
        static constexpr size_t keptBrowserTexts = 4;
        bool lcdDrag = false;
        int lcdDownY = 0;
        double lcdDownTempo = 0.0;
        int ticks = 0;
        int slowTicks = 0;
        int noAudioTicks = 0;
        void autosave();
        bool songIsEmpty();
        // The end of a command that gives a new project: fresh history, track 0, arrangement shown.
        void freshProjectShown();
        void reportIdleSilence();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
    };
}
