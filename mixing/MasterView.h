#pragma once

#include "app/ui/PadButton.h"
#include "app/ui/PageBase.h"
#include "app/ui/StarRow.h"
#include "engine/DawEngine.h"
#include "mixing/core/MasterProfile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zdaw
{
    // Where the mastering page's controls lie in a page of the given bounds with numProfiles
    // profile pads (the own-profile button takes the next grid cell). A pure function: the
    // page only applies it.
    struct MasterLayout
    {
        std::vector<juce::Rectangle<int>> profileCells;   // numProfiles pads, then the own-profile button
        std::array<juce::Rectangle<int>, 3> loudness, switches;
        std::array<juce::Rectangle<int>, 6> stars;
        juce::Rectangle<int> target, ceiling, refButton;
        juce::Rectangle<int> analyse, live, compare, exportButton;
        juce::Rectangle<int> graph, text;
        int gridRows = 0;

        static MasterLayout compute (juce::Rectangle<int> bounds, int numProfiles);
    };

    // Page 6, "ZAVO MASTER": the automatic mastering page. The user picks a profile (or an own
    // profile measured from tracks, or one reference track), the target loudness and ceiling,
    // six star ratings and three switches; background jobs analyse the song and set the chain,
    // export the mastered song and measure own profiles. Every value lives in the engine's
    // masterSettings; after each change the whole record goes to the live chain and the owner
    // saves "master.xml". A graph shows the target, mix and mastered curves with the chain's EQ
    // per band, beside the report of the last analysis.
    //
    // Jobs run on threads of their own with copies taken on the message thread; they share only
    // a small state (progress, "page gone") with the page and post their result back, where a
    // safe pointer checks the page still exists. The destructor waits for running jobs.
    class MasterView : public juce::Component,
                       private juce::Timer
    {
    public:
        explicit MasterView (DawEngine& engine);
        ~MasterView() override;

        void paint (juce::Graphics&) override;

        // The page's see-through fill, kept with the window's backdrop under it where the
        // window hands it that (then the page is opaque).
        PageBase base { *this };
        void resized() override;

        std::function<void (const juce::String&)> onStatus;
        std::function<void()> onChange;   // the settings changed: save master.xml
        // Shows a folder in the desktop's file manager (the exported master's); tests record.
        std::function<bool (const juce::String&)> openFolder;
        // Whether a job of the main window (an export, a bounce) runs: the page's analysis and
        // export wait for it as they wait for the engine's offline render.
        std::function<bool()> otherJobBusy;

        DawEngine& engine;

        juce::OwnedArray<PadButton> profilePads, loudnessPads, switchPads;
        juce::OwnedArray<StarRow> starRows;
        juce::Slider targetSlider, ceilingSlider;
        PadButton ownProfileButton { "+ PROFIEL UIT MIJN TRACKS..." };
        PadButton refButton { "KIES REFERENTIE..." };
        PadButton analyseButton { "ANALYSEER" };
        PadButton liveButton { "LIVE OP MASTER: UIT" };
        PadButton compareButton { "NA (GEMASTERD)" };
        PadButton exportButton { "EXPORTEER MASTER (WAV)" };

        juce::Rectangle<int> graphArea, textArea;
        juce::StringArray reportLines;
        MasterAnalysis mixAnalysis, masteredAnalysis;
        std::array<float, 6> targetCurve {};
        std::unique_ptr<juce::FileChooser> chooser;
        bool busy = false;

        // What a job shares with the page: its progress (0 .. 1) and whether the page is gone.
        struct JobState
        {
            std::atomic<float> progress { 0.0f };
            std::atomic<bool> pageGone { false };
        };
        std::shared_ptr<JobState> jobState { std::make_shared<JobState>() };
        std::atomic<float>& progress { jobState->progress };

        void refresh();
        void rebuildProfiles (bool relayout);
        void changed (bool retuneHint);
        void drawGraph (juce::Graphics& g, juce::Rectangle<float> area);

        void analyse();
        void doExport();
        void makeOwnProfile();
        void pickRef();
        void autoForGenre (const juce::String& genre);

        // What the file dialogs hand on (tests call these in place of the dialogs).
        void ownProfileChosen (const juce::Array<juce::File>& files);
        void referenceChosen (const juce::File& file);

        // The name an own profile made from these files gets, with `profiles` entries in the list.
        static juce::String ownProfileName (const juce::File& firstFile, int profiles);

        // The gain the chain's EQ applies in band 0 .. 5 for the settings, held to +-8 dB.
        static float bandGain (const MasterSettings& settings, int band);

        // Waits for every job thread to end (the destructor's wait; tests use it too).
        void waitForJobs();

    private:
        struct Job
        {
            std::thread thread;
            std::shared_ptr<std::atomic<bool>> done;
        };
        std::vector<Job> jobs;

        void timerCallback() override;
        void startJob (const juce::String& statusText);
        void launch (std::function<void()> work);
        void reapFinishedJobs();
        void status (const juce::String& text);
        // The jobs' progress, shown while the page lives. With stopWhenPageGoes, a call after
        // the page went throws JobStopped, which leaves the job's work at once.
        struct JobStopped
        {
        };
        std::function<void (float)> progressFunction (bool stopWhenPageGoes) const;
        MasterProfile selectedProfile() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterView)
    };
}
