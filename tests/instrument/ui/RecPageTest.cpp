/*
 * Tests the recorder page against a live processor. A test builds the page, puts the processor's
 * recorder or gain reduction meters into a known state, directly or by clicking REC and rendering
 * blocks, then calls tick() so the page takes that state up before its widgets are read. The plain
 * conversions, time text and bar fraction, are checked from tables first.
 */
#include "instrument/patterns/PatternText.h"
#include "instrument/ui/RecPage.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    using RecPageTest = ztest::UiTest;

    // Ownership moves only once the cast has succeeded: on a wrong page type the function returns
    // null while made still owns the page and deletes it. Callers must check for null.
    std::unique_ptr<zui::RecPage> makeRecPage (ZavoVSTProcessor& p)
    {
        auto made = zui::createPage (6, p);
        auto* page = dynamic_cast<zui::RecPage*> (made.get());
        if (page == nullptr)
            return nullptr;
        made.release();
        return std::unique_ptr<zui::RecPage> (page);
    }

    void renderBlocks (ZavoVSTProcessor& p, int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
        }
    }

    TEST_F (RecPageTest, TimesReadAsHoursMinutesSeconds)
    {
        struct Case
        {
            juce::int64 seconds;
            const char* text;
        };
        // 3725 is 1 * 3600 + 2 * 60 + 5. The last case shows that hours neither wrap at 24 nor
        // stop at two digits.
        const Case cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {60, "00:01:00"}, {3725, "01:02:05"},
                              {86399, "23:59:59"}, {360000, "100:00:00"}};
        for (const auto& c : cases)
            EXPECT_EQ (zui::RecStatus::timeText (c.seconds), c.text) << c.seconds;

        auto page = makeRecPage (*proc);
        ASSERT_NE (page, nullptr);
        // One sample short of 3726 seconds at 48000 a second, so the page must round down to 3725.
        proc->recorder.samplesWritten = (juce::int64) 3725 * 48000 + 47999;
        EXPECT_EQ (zui::RecStatus::timeText (page->status->seconds()), "01:02:05");
        proc->recorder.samplesWritten = 0;
    }

    TEST_F (RecPageTest, RecAndStopWriteATakeIntoTheRecordingsFolder)
    {
        auto page = makeRecPage (*proc);
        ASSERT_NE (page, nullptr);
        page->setBounds (0, 0, 1480, 800);
        juce::File opened;
        page->openFolder = [&] (const juce::File& f) { opened = f; };

        // Before the first take: the folder line, REC dark.
        page->tick();
        EXPECT_EQ (page->status->line(), "Documents\\ZavoVST\\Recordings");
        EXPECT_EQ (page->recButton->label, "REC");
        EXPECT_FALSE (page->recButton->lit);

        page->recButton->mouseDown (event (*page->recButton, {5, 5}));
        page->recButton->mouseUp (event (*page->recButton, {5, 5}));
        ASSERT_TRUE (proc->recorder.isRecording());
        juce::Random seeded (3);
        zavo::generateAcidPattern (proc->apvts, seeded, false);
        setParam ("play_mode", 1);
        proc->clockRunning = true;
        // 200 blocks of 256 make 51200 samples, just over one second at 48000, which the waits and
        // lengths below rely on.
        renderBlocks (*proc, 200);
        proc->clockRunning = false;
        page->tick();
        EXPECT_EQ (page->recButton->label, "STOP");
        EXPECT_TRUE (page->recButton->lit);
        // A copy taken during the take, so the checks after the stop still compare with this file.
        const auto file = proc->recorder.file;
        EXPECT_EQ (page->status->line(), "Recording to " + file.getFileName());
        EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
        // The written count is polled, as it need not have caught up when processBlock returns.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return proc->recorder.samplesWritten.load() > 48000; }));
        ztest::saveSnapshot (*page, "instrument_recorder_page", 1480, 800);

        page->recButton->mouseDown (event (*page->recButton, {5, 5}));
        page->recButton->mouseUp (event (*page->recButton, {5, 5}));
        // The click itself stops the recorder; label and light are read only after the next tick.
        EXPECT_FALSE (proc->recorder.isRecording());
        page->tick();
        EXPECT_EQ (page->recButton->label, "REC");
        EXPECT_FALSE (page->recButton->lit);
        // The time keeps the last take's length; the line names it.
        EXPECT_GE (page->status->seconds(), 1);
        EXPECT_EQ (page->status->line(), "Last: " + file.getFileName());
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_GT (file.getSize(), 44 + 48000 * 2 * 2);

        // triggerClick posts its click as a message, so opened stays empty until the message loop
        // has run.
        page->openFolderButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return opened != juce::File(); }));
        EXPECT_EQ (opened, zavo::AudioRecorder::recordingsFolder());
        EXPECT_EQ (file.getParentDirectory(), opened);
    }

    TEST_F (RecPageTest, GainReductionFillsTwelveDbAndFallsByATenthATick)
    {
        struct Case
        {
            float db, fraction;
        };
        // The fraction is db / 12 held between 0 and 1: 6 gives 0.5, -3 gives 0 and 15 gives 1.
        const Case cases[] = {{0.0f, 0.0f}, {-3.0f, 0.0f}, {6.0f, 0.5f}, {12.0f, 1.0f}, {15.0f, 1.0f}};
        for (const auto& c : cases)
            EXPECT_FLOAT_EQ (zui::GrMeters::fraction (c.db), c.fraction) << c.db;

        auto page = makeRecPage (*proc);
        ASSERT_NE (page, nullptr);
        page->setBounds (0, 0, 1480, 800);
        proc->recChain.grMeters[1] = 10.0f;
        proc->recChain.limMeter = 15.0f;
        page->tick();
        // A rise shows in full after a single tick; only the fall is gradual.
        EXPECT_FLOAT_EQ (page->meters->levels[1], 10.0f);
        EXPECT_FLOAT_EQ (page->meters->levels[3], 15.0f);
        EXPECT_FLOAT_EQ (page->meters->levels[0], 0.0f);
        proc->recChain.grMeters[1] = 0.0f;
        proc->recChain.limMeter = 0.0f;
        // Each tick keeps nine tenths of the level once the source is at 0: 10, 9, 8.1, 7.29.
        for (float expected : {9.0f, 8.1f, 7.29f})
        {
            page->tick();
            EXPECT_NEAR (page->meters->levels[1], expected, 1e-4f);
        }

        // The limiter bar is full: its colour reaches the bottom of the bar area.
        page->meters->levels[3] = 15.0f;
        const auto image = render (*page->meters, 400, 200);
        EXPECT_LT (ztest::colourDistance (image.getPixelAt (350, 180), zui::Colours::fx), 30);
        // The first level is still 0, so its bar must not show the fill colour halfway up.
        EXPECT_GT (ztest::colourDistance (image.getPixelAt (50, 100), zui::Colours::mod), 30);
    }
} // namespace
