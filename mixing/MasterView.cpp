/*
 * Runs the mastering page: controls edit engine.masterSettings, and background jobs analyse the
 * mix, export it or measure tracks for an own profile. A click or drag writes a setting and goes
 * through changed(), which publishes the settings to the engine's master chain, tells the owner
 * and lets refresh() copy the state back into the controls. Jobs run on their own threads with
 * copies of what they need and post their result to the message thread, where busy is cleared. The
 * destructor joins them all, because they use the engine by reference. MasterLayout::compute()
 * supplies the rectangles that resized() hands out and paint() draws in.
 */
#include "mixing/MasterView.h"
#include "platform/TextFit.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "app/ui/StudioLogo.h"
#include "mixing/core/MasterAdvice.h"
#include "mixing/core/MixAnalysis.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>

namespace zdaw
{
    namespace
    {
        // One taste slider: its title, the words at its two ends and the MasterSettings field it
        // edits. The member pointer lets one loop wire up all six rows.
        struct StarSpec
        {
            const char* title;
            const char* low;
            const char* high;
            int MasterSettings::*setting;
        };

        // The order matters: entry k belongs to starRows[k], both in the constructor's onChange
        // and in refresh(). Entry 0 is also the one whose change asks for a new analysis, so
        // another entry put first would take over that role.
        const StarSpec starSpecs[6] = {
            { "SLIMME EQ", "nauwelijks", "volledig", &MasterSettings::eqAmt },
            { "WARMTE", "schoon", "verzadigd", &MasterSettings::warmth },
            { "BREEDTE", "smal", "breed", &MasterSettings::width },
            { "PUNCH", "glad", "beuken", &MasterSettings::punch },
            { "HELDERHEID", "donker", "helder", &MasterSettings::bright },
            { "BAS", "minder", "meer", &MasterSettings::bass },
        };

        // In the order of the onClick handlers set by index in the constructor. The first carries
        // no number because its target comes from the selected profile, while the other two set -9
        // and -14.
        const char* const loudnessTexts[3] = { "CLUB (PROFIEL)", "-9 LUFS", "-14 STREAMING" };
        const char* const switchTexts[3] = { "MONO BAS", "REFERENTIE", "AUTO BIJ ZAVO AI" };

        // Handed to readTrackForMeasuring() for each chosen track; 420 seconds is seven minutes.
        constexpr double ownProfileSeconds = 420.0;
        const char* const trackPatterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3";

        juce::String d1 (double v) { return juce::String (v, 1); }

        // The lit field is a plain value, so a change needs its own repaint; a pad already in the
        // wanted state is left alone. setText() below works the same way.
        void setLit (PadButton& pad, bool lit)
        {
            if (pad.lit == lit)
                return;
            pad.lit = lit;
            pad.repaint();
        }

        void setText (PadButton& pad, const juce::String& text)
        {
            if (pad.text == text)
                return;
            pad.text = text;
            pad.repaint();
        }

        // A profile index that lies outside the list falls on the nearest end: -1 gives the first
        // profile, an index past the end the last. The list must hold at least one profile, as
        // callers index it with the result straight away.
        int clampedProfile (int index)
        {
            return juce::jlimit (0, (int) masterProfiles().size() - 1, index);
        }

        // Theme 2 draws its grid lines in white instead of colour 5. The caller sets the
        // transparency.
        juce::Colour gridColour()
        {
            return look().theme == 2 ? juce::Colours::white : look().pal.slot (5);
        }
    }

    //==============================================================================
    MasterLayout MasterLayout::compute (juce::Rectangle<int> bounds, int numProfiles)
    {
        // Cuts the page from the outside in: title strip, button bar at the bottom, control column
        // on the left, graph and text in what remains. Each removeFrom call shrinks the rectangle
        // it works on, so the order of the cuts decides the positions.
        MasterLayout out;
        const int n = juce::jmax (0, numProfiles);

        auto area = bounds.withTrimmedLeft (18).withTrimmedRight (18).withTrimmedTop (14).withTrimmedBottom (14);
        area.removeFromTop (34);

        // The three left buttons take 628 pixels with the gap between them and the export button
        // 250. In a bar narrower than 878 the export button gets what is left, since a rectangle
        // never gives away more than it has.
        auto bar = area.removeFromBottom (60);
        out.analyse = bar.removeFromLeft (220).reduced (4, 6);
        bar.removeFromLeft (8);
        out.live = bar.removeFromLeft (210).reduced (4, 10);
        out.compare = bar.removeFromLeft (190).reduced (4, 10);
        out.exportButton = bar.removeFromRight (250).reduced (4, 6);

        auto middle = area;
        middle.removeFromBottom (8);
        middle.removeFromTop (18);

        // The column takes 45 percent of the width, but at least 440 and never more than there is:
        // 1164 gives 523, 800 gives 440 and 400 gives all 400. A third of it, b, is the width of a
        // profile cell and of a loudness pad.
        const int a = juce::jmin (middle.getWidth(), juce::jmax (440, middle.getWidth() * 45 / 100));
        const int b = a / 3;
        auto column = middle.removeFromLeft (a);
        const int middleHeight = middle.getHeight();

        // There are n + 1 cells, as the button for a new own profile follows the last profile.
        // This is (n + 1) / 3 rounded up: 7 profiles make 8 cells in 3 rows, 9 make 10 cells in 4
        // rows.
        out.gridRows = (n + 3) / 3;
        const int gridTop = column.getY();
        // Runs up to and including n, so profileCells is never empty and its last cell is free for
        // the own profile button.
        for (int k = 0; k <= n; ++k)
            out.profileCells.push_back ({ column.getX() + b * (k % 3), gridTop + 32 * (k / 3), juce::jmax (0, b - 4), 29 });
        column.removeFromTop (32 * out.gridRows);

        // The gaps of 24, 26 and 24 above the next groups, and the 18 above the grid, hold the
        // group labels that paint() draws 17 pixels above the first control. A smaller gap would
        // put a label over the controls above it.
        column.removeFromTop (24);
        const auto loudnessRow = column.removeFromTop (30);
        for (int i = 0; i < 3; ++i)
            out.loudness[(size_t) i] = juce::Rectangle<int> (loudnessRow.getX() + b * i, loudnessRow.getY(), b, loudnessRow.getHeight()).reduced (2, 0);

        column.removeFromTop (6);
        auto sliderRow = column.removeFromTop (26);
        out.target = sliderRow.removeFromLeft (juce::jmax (0, a / 2 - 4));
        sliderRow.removeFromLeft (8);
        out.ceiling = sliderRow;

        column.removeFromTop (26);
        // Three switches of a quarter each, and the reference button takes the remainder including
        // the rounding: of 523 pixels the switches get 130 each and the button 133, before the
        // margins.
        auto switchRow = column.removeFromTop (34);
        for (int i = 0; i < 3; ++i)
            out.switches[(size_t) i] = switchRow.removeFromLeft (a / 4).reduced (2, 0);
        out.refButton = switchRow.reduced (2, 0);

        column.removeFromTop (24);
        // The six star rows share the height that is left, at least 28 and at most 40 each. With
        // 386 left a sixth is 64, so each gets 40. With 150 left five rows of 28 use 140 and the
        // last gets 10; the height still present caps each row, so none runs out of the column.
        const int p = column.getHeight();
        const int r = p / 6 < 29 ? 28 : p / 6;
        for (auto& row : out.stars)
            row = column.removeFromTop (juce::jmin (r, column.getHeight(), 40));

        // The graph gets 52 percent of the full middle height, measured before the column was cut
        // up, so the number of profiles does not change its size.
        middle.removeFromLeft (24);
        out.graph = middle.removeFromTop (middleHeight * 52 / 100);
        middle.removeFromTop (10);
        out.text = middle;
        return out;
    }

    //==============================================================================
    MasterView::MasterView (DawEngine& e) : engine (e)
    {
        // A replaceable function, so the owner can put another action in its place; doExport()
        // skips the call when it is empty.
        openFolder = [] (const juce::String& path) { return zplat::openInShell (path); };

        for (auto* slider : { &targetSlider, &ceilingSlider })
        {
            slider->setSliderStyle (juce::Slider::LinearBar);
            slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
        }
        targetSlider.setRange (-16.0, -5.0, 0.1);
        targetSlider.setTextValueSuffix (" LUFS");
        ceilingSlider.setRange (-3.0, -0.1, 0.1);
        ceilingSlider.setTextValueSuffix (" dB piek");

        for (int i = 0; i < 3; ++i)
        {
            auto* pad = loudnessPads.add (new PadButton (loudnessTexts[i]));
            pad->fontSize = 10.0f;
            auto* sw = switchPads.add (new PadButton (switchTexts[i]));
            sw->fontSize = 10.5f;
        }
        for (const auto& spec : starSpecs)
            starRows.add (new StarRow (spec.title, spec.low, spec.high));

        // Own profiles are read before the pads are made from the list.
        loadCustomProfiles();

        // Looks the profile up at the moment of the click, since both the selection and the list
        // can have changed since the page was made.
        loudnessPads[0]->onClick = [this]
        {
            engine.masterSettings.lufs = masterProfiles()[(size_t) clampedProfile (engine.masterSettings.profile)].lufs;
            changed (true);
        };
        loudnessPads[1]->onClick = [this] { engine.masterSettings.lufs = -9.0; changed (true); };
        loudnessPads[2]->onClick = [this] { engine.masterSettings.lufs = -14.0; changed (true); };
        // A slider reports every step of a drag, and these two publish each step without the hint
        // to analyse again. refresh() sets the sliders without notification, so the write does not
        // come back here.
        targetSlider.onValueChange = [this] { engine.masterSettings.lufs = targetSlider.getValue(); changed (false); };
        ceilingSlider.onValueChange = [this] { engine.masterSettings.ceiling = (float) ceilingSlider.getValue(); changed (false); };
        switchPads[0]->onClick = [this] { engine.masterSettings.mono = ! engine.masterSettings.mono; changed (false); };
        // Without a reference file there is nothing to switch on, so the click opens the file
        // dialog instead. referenceChosen() then turns the reference on, and a cancelled dialog
        // leaves the setting as it was.
        switchPads[1]->onClick = [this]
        {
            if (engine.masterSettings.ref.isEmpty())
            {
                pickRef();
                return;
            }
            engine.masterSettings.useRef = ! engine.masterSettings.useRef;
            changed (true);
        };
        switchPads[2]->onClick = [this] { engine.masterSettings.autoAI = ! engine.masterSettings.autoAI; changed (false); };
        for (int k = 0; k < 6; ++k)
        {
            // The index is captured by value, as the loop variable is gone when the row is moved.
            // Only the EQ amount, k == 0, asks for a new analysis; the other five take effect
            // without that hint.
            starRows[k]->onChange = [this, k]
            {
                engine.masterSettings.*(starSpecs[k].setting) = starRows[k]->value;
                changed (k == 0);
            };
        }

        ownProfileButton.fontSize = 10.0f;
        ownProfileButton.onClick = [this] { makeOwnProfile(); };
        refButton.fontSize = 10.0f;
        refButton.onClick = [this] { pickRef(); };
        analyseButton.fontSize = 15.0f;
        analyseButton.lit = true;
        analyseButton.onClick = [this] { analyse(); };
        liveButton.fontSize = 12.0f;
        liveButton.onClick = [this]
        {
            // Live and compare are atomics in the engine and not part of masterSettings. They need
            // no publish and do not call onChange, so refresh() is enough.
            engine.masterLive.store (! engine.masterLive.load());
            refresh();
        };
        compareButton.fontSize = 12.0f;
        compareButton.onClick = [this]
        {
            engine.masterCompare.store (! engine.masterCompare.load());
            refresh();
        };
        exportButton.fontSize = 12.0f;
        exportButton.onClick = [this] { doExport(); };

        for (auto* pad : loudnessPads)
            addAndMakeVisible (pad);
        addAndMakeVisible (targetSlider);
        addAndMakeVisible (ceilingSlider);
        for (auto* pad : switchPads)
            addAndMakeVisible (pad);
        for (auto* row : starRows)
            addAndMakeVisible (row);
        for (auto* pad : { &ownProfileButton, &refButton, &analyseButton, &liveButton, &compareButton, &exportButton })
            addAndMakeVisible (pad);

        startTimerHz (4);
        // No layout is asked for here because the page has no size yet; resized() places the pads
        // once the owner gives it one. The refresh() below lights the pads just made.
        rebuildProfiles (false);
        refresh();
    }

    // The flag must be set before the wait: a running analysis then stops at its next progress
    // step and a profile job after the track it is measuring. An export ignores the flag, so
    // closing the page during one waits until the render is done.
    MasterView::~MasterView()
    {
        stopTimer();
        jobState->pageGone = true;
        chooser.reset();
        // A running render holds the engine: it ends before the page (and the engine) go.
        waitForJobs();
    }

    // Blocks until every job has ended. The threads are joined before the list is cleared, because
    // destroying a std::thread that is still joinable ends the program.
    void MasterView::waitForJobs()
    {
        for (auto& job : jobs)
            if (job.thread.joinable())
                job.thread.join();
        jobs.clear();
    }

    // Clears away jobs that have ended, without waiting for the running ones. A job sets done as
    // its last act, so the join returns almost at once. erase() gives the next position, which is
    // why the iterator moves on only in the other branch.
    void MasterView::reapFinishedJobs()
    {
        for (auto it = jobs.begin(); it != jobs.end();)
        {
            if (it->done->load())
            {
                if (it->thread.joinable())
                    it->thread.join();
                it = jobs.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Starts work on a new thread and keeps the thread for the destructor to join. The job list
    // has no lock, so call this on the message thread. The work itself must not touch components;
    // the jobs here hand their results over with callAsync.
    void MasterView::launch (std::function<void()> work)
    {
        reapFinishedJobs();
        // Shared by the thread and the list entry, because the entry is moved into the vector and
        // moves again when that grows. A flag inside it would leave the thread with a stale
        // address.
        auto done = std::make_shared<std::atomic<bool>> (false);
        Job job;
        job.done = done;
        job.thread = std::thread ([work = std::move (work), done]
        {
            work();
            done->store (true);
        });
        jobs.push_back (std::move (job));
    }

    void MasterView::status (const juce::String& text)
    {
        if (onStatus)
            onStatus (text);
    }

    // Makes the callback a job calls with its progress, from 0 to 1. It holds the shared job state
    // and not the page, so it can be called while the page is being destroyed. Once the page goes
    // it either throws JobStopped, which unwinds the render, or drops the value and lets the job
    // finish. A job that asks for the throw must catch it, as an exception leaving a thread ends
    // the program.
    std::function<void (float)> MasterView::progressFunction (bool stopWhenPageGoes) const
    {
        return [state = jobState, stopWhenPageGoes] (float p)
        {
            if (! state->pageGone.load())
                state->progress.store (p);
            else if (stopWhenPageGoes)
                throw JobStopped {};
        };
    }

    // Returns a copy, so that a job can keep using the profile whatever happens to the list in the
    // meantime.
    MasterProfile MasterView::selectedProfile() const
    {
        return masterProfiles()[(size_t) clampedProfile (engine.masterSettings.profile)];
    }

    // The gain of one EQ band as drawn in the graph: the tuned value plus the bass and brightness
    // stars, where 3 is neutral. Five bass stars add 2.4 to bands 0 and 1; one brightness star
    // takes 2.0 off band 4 and 2.8 off band 5. The sum is held within -8 and 8, and an unknown
    // band or a sum that is not finite gives 0.
    float MasterView::bandGain (const MasterSettings& s, int band)
    {
        if (band < 0 || band >= numMasterBands)
            return 0.0f;
        float v = s.eq[(size_t) band];
        if (band <= 1)
            v += (float) (s.bass - 3) * 1.2f;
        else if (band == 4)
            v += (float) (s.bright - 3) * 1.0f;
        else if (band == 5)
            v += (float) (s.bright - 3) * 1.4f;
        return std::isfinite (v) ? juce::jlimit (-8.0f, 8.0f, v) : 0.0f;
    }

    //==============================================================================
    void MasterView::rebuildProfiles (bool relayout)
    {
        // Deletes all profile pads and makes them anew from the list, so this must not run from
        // the click of one of those pads. New pads have no bounds, so a caller on a page already
        // laid out passes relayout.
        profilePads.clear();
        const auto& list = masterProfiles();
        for (int i = 0; i < (int) list.size(); ++i)
        {
            auto* pad = profilePads.add (new PadButton (list[(size_t) i].name));
            pad->fontSize = 10.0f;
            if (i >= numBuiltInMasterProfiles)
                pad->colour = look().pal.slot (9);
            // Keeps the index and not a reference into the list, which may be reloaded later.
            // Picking a profile also takes over its loudness and switches the reference off, since
            // the page lights either a profile or the reference.
            pad->onClick = [this, i]
            {
                auto& s = engine.masterSettings;
                s.profile = clampedProfile (i);
                s.lufs = masterProfiles()[(size_t) s.profile].lufs;
                s.useRef = false;
                changed (true);
            };
            addAndMakeVisible (pad);
        }
        if (relayout)
        {
            resized();
            refresh();
        }
    }

    // The common end of an edit on this page: the settings go to the master chain, the owner hears
    // of it and the controls follow. Pass retuneHint when the edit makes the tuned EQ out of date.
    void MasterView::changed (bool retuneHint)
    {
        engine.masterChain.publish (engine.masterSettings);
        if (onChange)
            onChange();
        refresh();
        // The hint makes sense only after an analysis, and during a job it would replace the job's
        // own status text.
        if (retuneHint && engine.masterSettings.analysed && ! busy)
            status (TR ("Instelling aangepast: druk ANALYSEER om de EQ opnieuw op het doel af te stemmen"));
    }

    // Copies the settings and engine flags into the controls. Nothing here triggers a control's
    // callback, so changed() can call it without starting a loop.
    void MasterView::refresh()
    {
        const auto& s = engine.masterSettings;
        for (int i = 0; i < profilePads.size(); ++i)
        {
            auto& pad = *profilePads[i];
            setLit (pad, ! s.useRef && i == s.profile);
            // Own profiles follow the theme's colour 9.
            if (i >= numBuiltInMasterProfiles && pad.colour != look().pal.slot (9))
            {
                pad.colour = look().pal.slot (9);
                pad.repaint();
            }
        }

        const double profileLufs = selectedProfile().lufs;
        // The margin of 0.05 is half a step of the target slider, so a value counts as equal
        // despite rounding. A target of exactly -9 fails the last test here, so with a profile at
        // -9 only the -9 pad lights up and not both.
        setLit (*loudnessPads[0], std::abs (s.lufs - profileLufs) < 0.05 && s.lufs > -9.0);
        setLit (*loudnessPads[1], std::abs (s.lufs + 9.0) < 0.05);
        setLit (*loudnessPads[2], std::abs (s.lufs + 14.0) < 0.05);

        targetSlider.setValue (s.lufs, juce::dontSendNotification);
        ceilingSlider.setValue (s.ceiling, juce::dontSendNotification);

        for (int k = 0; k < starRows.size(); ++k)
        {
            starRows[k]->value = s.*(starSpecs[k].setting);
            starRows[k]->repaint();
        }

        setLit (*switchPads[0], s.mono);
        setLit (*switchPads[1], s.useRef);
        setText (*switchPads[1], s.useRef ? "REFERENTIE AAN" : "REFERENTIE");
        setLit (*switchPads[2], s.autoAI);

        const bool live = engine.masterLive.load();
        setLit (liveButton, live);
        setText (liveButton, live ? "LIVE OP MASTER: AAN" : "LIVE OP MASTER: UIT");
        const bool compare = engine.masterCompare.load();
        setLit (compareButton, compare);
        setText (compareButton, compare ? "VOOR (ORIGINEEL)" : "NA (GEMASTERD)");

        // While a job runs the analyse button doubles as the progress display, also for an export
        // or a profile: 0.42 shows as 42%.
        setText (analyseButton, busy ? "BEZIG... " + juce::String (juce::roundToInt (progress.load() * 100.0f)) + "%"
                                     : juce::String ("ANALYSEER"));
        repaint();
    }

    // Job threads only store a number, so the page has to poll it. This runs four times a second
    // and does nothing when no job is busy.
    void MasterView::timerCallback()
    {
        if (busy)
            refresh();
    }

    //==============================================================================
    void MasterView::startJob (const juce::String& statusText)
    {
        // Called on the message thread before a job is launched, so that a second click already
        // finds busy set. The progress goes back to zero before refresh(), or the button would
        // first show the previous job's percentage. The job's posted result must clear busy again.
        busy = true;
        progress.store (0.0f);
        refresh();
        status (statusText);
    }

    // Renders and measures the song on a job thread, then takes over the tuned settings, the
    // report and the curves. The outcome comes later through the message thread, so a caller sees
    // no result on return.
    void MasterView::analyse()
    {
        // One job at a time: the page's own, an offline render in the engine or a job elsewhere.
        // The last is an optional callback, hence the test that it is set.
        if (busy || engine.offline.load() || (otherJobBusy && otherJobBusy()))
            return;
        if (engine.lastBar() <= 0)
        {
            status (TR ("Er staan nog geen clips in het project"));
            return;
        }

        startJob (TR ("ZAVO MASTER luistert naar je nummer..."));
        // The tracks and the tempo are brought up to date here, on the message thread, before the
        // job begins to render from the engine.
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
            engine.syncTrack (i);
        engine.rebuildTempo();

        struct Result
        {
            MasterSettings settings;
            MasterAnalysis mix, mastered;
            std::array<float, 6> curve {};
            juce::StringArray lines;
        };
        // Kept alive by both the job and the function it posts. The job tunes a copy of the
        // settings, and the real ones change only on the message thread.
        auto result = std::make_shared<Result>();
        result->settings = engine.masterSettings;
        const auto profile = selectedProfile();
        // The destructor waits for the thread but not for a message already queued. That message
        // may run after the page is gone and then finds a null pointer.
        juce::Component::SafePointer<MasterView> page (this);
        // Captured by reference, which holds because the destructor joins the job before the page
        // goes.
        auto& eng = engine;

        // The analysis stops at its next progress step once the page goes (closing the page or
        // the program): the render gives the engine back on its way out, and nothing is posted.
        launch ([result, profile, page, &eng, progressFn = progressFunction (true)]
        {
            try
            {
                result->lines = eng.analyseZavoMaster (result->settings, result->mix, result->mastered, result->curve,
                                                       progressFn, nullptr, 0.0, &profile);
            }
            catch (const JobStopped&)
            {
                // Only the closing page causes this, so there is no one left to clear busy for or
                // to show a result to.
                return;
            }
            juce::MessageManager::callAsync ([result, page]
            {
                auto* view = page.getComponent();
                if (view == nullptr)
                    return;
                // Cleared before the refresh() at the end, so that the button goes back from the
                // percentage to its normal text.
                view->busy = false;
                // Taken over after a failure as well, since the report lines can then hold the
                // reason. The settings are replaced only when the mix measurement is valid.
                view->reportLines = result->lines;
                view->mixAnalysis = result->mix;
                view->masteredAnalysis = result->mastered;
                view->targetCurve = result->curve;
                if (result->mix.valid)
                {
                    view->engine.masterSettings = result->settings;
                    view->engine.masterChain.publish (result->settings);
                    if (view->onChange)
                        view->onChange();
                    view->status (TR ("ZAVO MASTER: klaar. ") + d1 (result->mix.lufs) + " -> " + d1 (result->settings.lufs)
                                  + " LUFS. Zet LIVE OP MASTER aan en vergelijk met VOOR / NA");
                }
                else
                {
                    // The first report line serves as the error message, with a general text when
                    // the report is empty.
                    view->status (result->lines.isEmpty() ? juce::String ("Analyse mislukt") : result->lines[0]);
                }
                view->refresh();
            });
        });
    }

    // Writes the mastered song on a job thread and then opens its folder. It has the same guards
    // as analyse() and also requires an earlier analysis, because the export uses the settings
    // tuned there.
    void MasterView::doExport()
    {
        if (busy || engine.offline.load() || (otherJobBusy && otherJobBusy()))
            return;
        if (engine.lastBar() <= 0)
        {
            status (TR ("Er staan nog geen clips in het project"));
            return;
        }
        if (! engine.masterSettings.analysed)
        {
            status (TR ("Druk eerst ANALYSEER, dan weet ZAVO MASTER wat je mix nodig heeft"));
            return;
        }

        startJob (TR ("ZAVO MASTER exporteert..."));
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
            engine.syncTrack (i);
        engine.rebuildTempo();

        // A copy, so that moving a control during the export does not change the file being made.
        const auto settings = engine.masterSettings;
        juce::Component::SafePointer<MasterView> page (this);
        auto& eng = engine;

        // The progress callback is told not to stop: when the page closes, the export still runs
        // to its end and only the message about it is dropped.
        launch ([settings, page, &eng, progressFn = progressFunction (false)]
        {
            double before = -70.0, after = -70.0;
            const auto file = eng.exportZavoMaster (settings, progressFn, before, after);
            juce::MessageManager::callAsync ([page, file, before, after]
            {
                auto* view = page.getComponent();
                if (view == nullptr)
                    return;
                view->busy = false;
                view->refresh();
                // An empty File is how a failed export reports itself. The page is already out of
                // its busy state by then, so a new attempt is possible.
                if (file == juce::File())
                {
                    view->status (TR ("Exporteren mislukt"));
                    return;
                }
                view->status (TR ("Klaar: ") + file.getFileName() + "  (" + d1 (before) + " -> " + d1 (after) + " LUFS)");
                // The folder is handed to the desktop as one argument, never through a shell.
                if (view->openFolder)
                    view->openFolder (file.getParentDirectory().getFullPathName());
            });
        });
    }

    // Names an own profile after the folder of the first track, in capitals and cut to 22
    // characters: tracks in a folder Techno give TECHNO. A blank name, or one that contains MUSIC,
    // MUZIEK or DOWNLOAD such as Downloads, says nothing about the style and becomes a numbered
    // MIJN PROFIEL. The test looks at the shortened name, so a word cut off does not count.
    juce::String MasterView::ownProfileName (const juce::File& firstFile, int profiles)
    {
        auto name = firstFile.getParentDirectory().getFileName().toUpperCase().substring (0, 22);
        const auto upper = name.toUpperCase();
        if (name.trim().isEmpty() || upper.contains ("MUSIC") || upper.contains ("MUZIEK") || upper.contains ("DOWNLOAD"))
            name = "MIJN PROFIEL " + juce::String (profiles < numBuiltInMasterProfiles + 1 ? 1 : profiles - 5);
        return name;
    }

    void MasterView::makeOwnProfile()
    {
        // The chooser is a member because it has to outlive this call: the dialog answers later.
        // The reference dialog uses the same member, so opening one discards the other.
        chooser = std::make_unique<juce::FileChooser> (
            "Kies een paar tracks die klinken zoals jij wilt (meer = beter, zelfde stijl)",
            juce::File::getSpecialLocation (juce::File::userMusicDirectory), trackPatterns);
        juce::Component::SafePointer<MasterView> page (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [page] (const juce::FileChooser& fc)
                              {
                                  if (auto* view = page.getComponent())
                                      view->ownProfileChosen (fc.getResults());
                              });
    }

    // Measures the chosen tracks on a job thread, saves their average as a profile and selects it.
    // A cancelled dialog gives an empty list. Busy is tested here, as a job can start while the
    // dialog is open.
    void MasterView::ownProfileChosen (const juce::Array<juce::File>& files)
    {
        if (files.isEmpty() || busy)
            return;

        const int chosen = files.size();
        startJob (TR ("ZAVO MASTER luistert naar ") + juce::String (chosen) + " track(s)...");

        struct Result
        {
            int measured = 0;
            juce::String name;
            double lufs = -70.0;
            bool saved = false;
        };
        auto result = std::make_shared<Result>();
        // Named here, where the profile list may be read.
        result->name = ownProfileName (files.getFirst(), (int) masterProfiles().size());
        juce::Component::SafePointer<MasterView> page (this);

        // Takes the shared job state and neither the page nor the engine. The flag is read between
        // tracks, so closing the page waits for at most the track in hand.
        launch ([files, chosen, result, page, state = jobState]
        {
            std::vector<double> loudness;
            std::array<double, 6> sums {};
            for (int i = 0; i < chosen; ++i)
            {
                if (state->pageGone.load())
                    return;   // the page went: nothing is saved or posted
                // The share of tracks already done: with four tracks the button shows 0, 25, 50
                // and 75 percent.
                state->progress.store ((float) i / (float) chosen);

                juce::AudioBuffer<float> buffer;
                double rate = 0.0;
                // A track that cannot be read or measured is skipped, and the others still make a
                // profile.
                if (! readTrackForMeasuring (files.getReference (i), ownProfileSeconds, buffer, rate))
                    continue;
                const auto a = analyseMix (buffer, rate);
                if (! a.valid)
                    continue;
                loudness.push_back (a.lufs);
                for (size_t b = 0; b < sums.size(); ++b)
                    sums[b] += a.curve[b];
            }

            result->measured = (int) loudness.size();
            if (result->measured > 0)
            {
                std::array<float, 6> curve {};
                // Divides by the number of tracks measured and not by the number chosen, so
                // skipped tracks do not pull the curve towards zero.
                for (size_t b = 0; b < curve.size(); ++b)
                    curve[b] = (float) (sums[b] / result->measured);
                // Takes the median, which a single very loud or soft track hardly moves. With an
                // even number it is the louder of the middle two: -12, -10, -9 and -8 give -9.
                std::sort (loudness.begin(), loudness.end());
                result->lufs = loudness[loudness.size() / 2];
                result->saved = saveCustomProfile (result->name, result->lufs, curve);
            }

            // The list of profiles and the pads are used on the message thread, so reloading and
            // selecting wait until this function runs there.
            juce::MessageManager::callAsync ([page, result, chosen]
            {
                auto* view = page.getComponent();
                if (view == nullptr)
                    return;
                view->busy = false;
                if (result->measured == 0)
                {
                    view->status (TR ("Kon geen van de tracks lezen (WAV, AIFF, FLAC of MP3)"));
                    view->refresh();
                    return;
                }
                if (! result->saved)
                {
                    view->status (TR ("Kon het profiel niet opslaan"));
                    view->refresh();
                    return;
                }

                // The list must be reloaded before the pads are rebuilt, since there is one pad
                // per entry and the pad's index is its place in the list.
                loadCustomProfiles();
                view->rebuildProfiles (true);
                // Searched by name because the place in the list is not known beforehand; with
                // equal names the last one wins. The profile can be missing even though it was
                // saved, and then the current selection stays.
                int found = -1;
                const auto& list = masterProfiles();
                for (int i = 0; i < (int) list.size(); ++i)
                    if (list[(size_t) i].name == result->name)
                        found = i;
                if (found < 0)
                {
                    view->status (TR ("Het profiel staat niet in de lijst: er passen hooguit zes eigen profielen"));
                    view->refresh();
                    return;
                }

                auto& s = view->engine.masterSettings;
                s.profile = found;
                s.lufs = list[(size_t) found].lufs;
                s.useRef = false;
                // This may show the general hint to analyse again; the status that follows
                // replaces it with the result of the measurement.
                view->changed (true);
                view->status (TR ("Nieuw profiel ") + result->name + " uit " + juce::String (result->measured) + " van "
                              + juce::String (chosen) + " tracks (" + d1 (result->lufs) + " LUFS). Druk ANALYSEER");
            });
        });
    }

    // Asks for one reference track. The answer arrives later in referenceChosen(), and the safe
    // pointer covers a page closed while the dialog is open.
    void MasterView::pickRef()
    {
        chooser = std::make_unique<juce::FileChooser> (
            "Kies een referentietrack (een nummer dat klinkt zoals jij wilt)",
            juce::File::getSpecialLocation (juce::File::userMusicDirectory), trackPatterns);
        juce::Component::SafePointer<MasterView> page (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [page] (const juce::FileChooser& fc)
                              {
                                  if (auto* view = page.getComponent())
                                      view->referenceChosen (fc.getResult());
                              });
    }

    // Stores the path and switches the reference on; the file itself is not read here. A cancelled
    // dialog gives an empty File and changes nothing. No hint is asked for, as the status below
    // already says to analyse.
    void MasterView::referenceChosen (const juce::File& file)
    {
        if (file == juce::File())
            return;
        auto& s = engine.masterSettings;
        s.ref = file.getFullPathName();
        s.useRef = true;
        changed (false);
        status (TR ("Referentie: ") + file.getFileName() + ". Druk ANALYSEER");
    }

    // Sets the page up for a genre and starts an analysis, but only when the automatic switch is
    // on. The settings must be in place before analyse(), which copies them. If that declines, for
    // instance because a job is running or there are no clips, the profile and the live switch
    // have still changed.
    void MasterView::autoForGenre (const juce::String& genre)
    {
        auto& s = engine.masterSettings;
        if (! s.autoAI)
            return;
        s.profile = clampedProfile (masterProfileForGenre (genre));
        s.lufs = masterProfiles()[(size_t) s.profile].lufs;
        s.useRef = false;
        engine.masterLive.store (true);
        changed (false);
        analyse();
    }

    //==============================================================================
    void MasterView::resized()
    {
        // The number of pads decides the number of cells, so this must run again whenever the pads
        // are rebuilt. The graph and the text are no components; their areas are kept for paint().
        const auto layout = MasterLayout::compute (getLocalBounds(), profilePads.size());
        for (int k = 0; k < profilePads.size(); ++k)
            profilePads[k]->setBounds (layout.profileCells[(size_t) k]);
        ownProfileButton.setBounds (layout.profileCells.back());
        for (int i = 0; i < 3; ++i)
        {
            loudnessPads[i]->setBounds (layout.loudness[(size_t) i]);
            switchPads[i]->setBounds (layout.switches[(size_t) i]);
        }
        targetSlider.setBounds (layout.target);
        ceilingSlider.setBounds (layout.ceiling);
        refButton.setBounds (layout.refButton);
        for (int k = 0; k < starRows.size(); ++k)
            starRows[k]->setBounds (layout.stars[(size_t) k]);
        analyseButton.setBounds (layout.analyse);
        liveButton.setBounds (layout.live);
        compareButton.setBounds (layout.compare);
        exportButton.setBounds (layout.exportButton);
        graphArea = layout.graph;
        textArea = layout.text;
    }

    void MasterView::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        base.paint (g, pal.slot (2).withAlpha (0.94f));

        g.drawImageWithin (studioLogo(), 18, 12, 30, 30, juce::RectanglePlacement::centred);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.setColour (pal.slot (3));
        zfit::drawText (g, TR ("ZAVO"), 56, 12, 60, 30, juce::Justification::centredLeft);
        g.setColour (pal.slot (7));
        zfit::drawText (g, TR ("MASTER"), 106, 12, 90, 30, juce::Justification::centredLeft);
        g.setFont (juce::Font (11.0f));
        g.setColour (pal.slot (4));
        zfit::drawText (g,
                        TR ("luistert naar je mix, vergelijkt hem met het profiel of een referentie en zet "
                            "EQ, compressie, breedte en luidheid goed"),
                        200, 12, 900, 30, juce::Justification::centredLeft);

        g.setFont (juce::Font (10.0f, juce::Font::bold));
        // Puts a 14 pixel high label 17 above the first control of a group, which leaves 3 pixels
        // between them. It follows the control's bounds, so the labels move along with the layout.
        const auto label = [&g] (const juce::String& text, const juce::Component* first)
        {
            if (first != nullptr)
                zfit::drawText (g, text, first->getX(), first->getY() - 17, 400, 14,
                                juce::Justification::centredLeft);
        };
        // With no profiles the own profile button sits in the first cell, so the label hangs on
        // that.
        label (TR ("PROFIEL"), profilePads.isEmpty() ? static_cast<juce::Component*> (&ownProfileButton) : profilePads[0]);
        label (TR ("LUIDHEID"), loudnessPads[0]);
        label (TR ("AAN / UIT"), switchPads[0]);
        label (TR ("SMAAK  (sterren)"), starRows[0]);

        drawGraph (g, graphArea.toFloat());

        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.setColour (pal.slot (4));
        zfit::drawText (g, TR ("WAT ZAVO MASTER DOET"), textArea.getX(), textArea.getY() - 2, 300, 14,
                        juce::Justification::centredLeft);
        auto body = textArea.withTrimmedTop (16);
        g.setFont (juce::Font (11.5f));
        // Until a report arrives the area explains how to use the page, and the rest of the method
        // is skipped.
        if (reportLines.isEmpty())
        {
            zfit::drawFittedText (
                g,
                TR ("Kies een profiel (of een referentietrack) en druk ANALYSEER. ZavoStudio rendert je "
                    "nummer, meet de klankbalans, luidheid, dynamiek en stereobas, en stelt de keten in. "
                    "Daarna LIVE OP MASTER om het te horen, VOOR / NA om te vergelijken en EXPORTEER MASTER "
                    "voor de WAV (nooit overschreven: x01, x02...)."),
                body, juce::Justification::topLeft, 8);
            return;
        }
        for (int k = 0; k < reportLines.size(); ++k)
        {
            // Stops at the first line that does not fit completely: a height of 60 holds three
            // lines of 17, as a fourth would need 68.
            if (body.getHeight() < 17 * (k + 1))
                break;
            g.setColour (k == 0 ? pal.slot (3) : pal.slot (3).withAlpha (0.85f));
            zfit::drawFittedText (g, reportLines[k], body.getX(), body.getY() + 17 * k, body.getWidth(), 17,
                                  juce::Justification::centredLeft, 1);
        }
    }

    // Draws the EQ gains as bars and the target, the mix and the mastered result as curves on one
    // scale from -20 to 20. Later parts lie over earlier ones, so the curves stay visible across
    // the bars.
    void MasterView::drawGraph (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto& l = look();
        const auto& pal = l.pal;

        g.setColour (cardFill());
        g.fillRoundedRectangle (area, 9.0f);
        g.setColour (l.theme == 2 ? juce::Colours::white.withAlpha (0.16f) : pal.slot (5).withAlpha (0.45f));
        g.drawRoundedRectangle (area, 9.0f, 1.0f);

        // Leaves 40 pixels at the sides for the scale numbers, 22 above for the legend and 36
        // below for the band names. The size stops at zero, so a very small view gives no negative
        // rectangle.
        const juce::Rectangle<float> plot (area.getX() + 40.0f, area.getY() + 22.0f, juce::jmax (0.0f, area.getWidth() - 80.0f),
                                           juce::jmax (0.0f, area.getHeight() - 58.0f));
        // Values outside the scale stick to its edge. Zero lies halfway up and 10 at (10 + 20) /
        // 40, three quarters of the height. Bands sit in the middle of six equal columns: on a
        // width of 600 band 0 is at 50 and band 5 at 550.
        const auto yOf = [&plot] (float v) { return plot.getBottom() - plot.getHeight() * (juce::jlimit (-20.0f, 20.0f, v) + 20.0f) / 40.0f; };
        const auto xOf = [&plot] (int band) { return plot.getX() + plot.getWidth() * ((float) band + 0.5f) / 6.0f; };

        g.setFont (juce::Font (9.0f, juce::Font::bold));
        for (int v = -15; v <= 15; v += 5)
        {
            const float y = yOf ((float) v);
            g.setColour (gridColour().withAlpha (v == 0 ? 0.9f : 0.4f));
            g.drawHorizontalLine (juce::roundToInt (y), plot.getX(), plot.getRight());
            g.setColour (pal.slot (4));
            zfit::drawText (g, juce::String (v),
                            juce::Rectangle<float> (area.getX() + 4.0f, y - 6.0f, 30.0f, 12.0f),
                            juce::Justification::centredRight);
        }

        g.setColour (pal.slot (4));
        for (int band = 0; band < numMasterBands; ++band)
        {
            const int hz = masterBandHz (band);
            // The first three bands are written in hertz and the higher ones in thousands: 2500
            // becomes 2.5k.
            const auto freq = band <= 2 ? juce::String (hz) : juce::String (hz / 1000.0, 1) + "k";
            zfit::drawText (
                g, juce::String (masterBandName (band)) + "  " + freq,
                juce::Rectangle<float> (xOf (band) - 50.0f, plot.getBottom() + 6.0f, 100.0f, 12.0f),
                juce::Justification::centred);
        }

        const float zero = yOf (0.0f);
        for (int band = 0; band < numMasterBands; ++band)
        {
            const float v = bandGain (engine.masterSettings, band);
            const float y = yOf (v);
            const float x = xOf (band);
            g.setColour (pal.slot (7).withAlpha (0.18f));
            // The bar runs between the zero line and the gain. A higher gain has a smaller y, so
            // the smaller of the two is the top. The extra pixel keeps a band without gain visible
            // as a thin line.
            g.fillRect (x - 16.0f, juce::jmin (y, zero), 32.0f, std::abs (y - zero) + 1.0f);
            // Smaller gains would be written as 0.0 or sit at the edge of rounding, so they get no
            // number. The number stands above a positive bar and below a negative one.
            if (std::abs (v) > 0.05f)
            {
                g.setColour (pal.slot (7));
                const auto box = v > 0.0f ? juce::Rectangle<float> (x - 30.0f, y - 14.0f, 60.0f, 12.0f)
                                          : juce::Rectangle<float> (x - 30.0f, y + 2.0f, 60.0f, 12.0f);
                zfit::drawText (g, (v > 0.0f ? "+" : "") + juce::String (v, 1), box,
                                juce::Justification::centred);
            }
        }

        // Subtracts a curve's own mean, so that curves of different loudness can be compared by
        // shape. The rest is scaled by 0.8: a band at -20 in a curve with mean -30 is drawn at 8.
        const auto curvePath = [&] (const std::array<float, 6>& values)
        {
            float mean = 0.0f;
            for (float v : values)
                mean += v;
            mean /= 6.0f;
            juce::Path p;
            for (int band = 0; band < numMasterBands; ++band)
            {
                const juce::Point<float> at (xOf (band), yOf (juce::jlimit (-20.0f, 20.0f, (values[(size_t) band] - mean) * 0.8f)));
                if (band == 0)
                    p.startNewSubPath (at);
                else
                    p.lineTo (at);
            }
            return p;
        };

        // Before a valid analysis the selected profile's curve stands in as the target; afterwards
        // it is the curve the analysis delivered.
        const auto target = mixAnalysis.valid ? targetCurve : selectedProfile().curve;
        {
            juce::Path dashed;
            const float dashes[] = { 6.0f, 4.0f };
            // createDashedStroke() gives the outline of the dashes as a shape, so the result is
            // filled and not stroked.
            juce::PathStrokeType (1.5f).createDashedStroke (dashed, curvePath (target), dashes, 2);
            g.setColour (pal.slot (3).withAlpha (0.7f));
            g.fillPath (dashed);
        }
        const juce::PathStrokeType round (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        // The mix and the mastered curve appear only when their measurement is valid, so a fresh
        // page shows just the target.
        if (mixAnalysis.valid)
        {
            g.setColour (pal.slot (4));
            g.strokePath (curvePath (mixAnalysis.curve), round);
        }
        if (masteredAnalysis.valid)
        {
            g.setColour (pal.slot (7));
            g.strokePath (curvePath (masteredAnalysis.curve),
                          juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // Each entry is cut from the left of the strip, and what remains holds the note at the
        // right. Every cut is limited to the width still there, so a narrow graph shortens the
        // texts instead of running outside it.
        auto legend = juce::Rectangle<float> (area.getX() + 12.0f, area.getY() + 6.0f, juce::jmax (0.0f, area.getWidth() - 24.0f), 14.0f);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        const std::pair<const char*, juce::Colour> entries[] = {
            { "DOEL", pal.slot (3).withAlpha (0.7f) }, { "JOUW MIX", pal.slot (4) }, { "GEMASTERD", pal.slot (7) }
        };
        for (const auto& [text, colour] : entries)
        {
            g.setColour (colour);
            const auto swatch = legend.removeFromLeft (juce::jmin (14.0f, legend.getWidth()));
            g.fillRect (swatch.withSizeKeepingCentre (swatch.getWidth(), 3.0f));
            legend.removeFromLeft (juce::jmin (4.0f, legend.getWidth()));
            const float w = juce::jmin (80.0f, juce::jmax (0.0f, legend.getWidth()), g.getCurrentFont().getStringWidthFloat (text) + 8.0f);
            zfit::drawText (g, text, legend.removeFromLeft (w), juce::Justification::centredLeft);
        }
        g.setColour (pal.slot (4));
        zfit::drawText (g, TR ("balken = EQ van ZAVO MASTER"), legend, juce::Justification::centredRight);
    }
}
