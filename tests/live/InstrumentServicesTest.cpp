#include "live/core/AtemClient.h"
#include "live/core/PcCapture.h"
#include "live/core/Restreamer.h"
#include "tests/support/TempHome.h"
#include <gtest/gtest.h>

TEST (InstrumentServices, StartIdleWithTheirThreadNamesAndStatus)
{
    ztest::TempHome home;
    zatem::AtemClient::Options options;
    options.runThread = false;
    zatem::AtemClient atem (options);
    zavo::PcCapture capture;
    zavo::Restreamer relay;

    EXPECT_EQ (atem.getThreadName(), "ZavoVST ATEM");
    EXPECT_EQ (capture.getThreadName(), "ZavoVST PC REC");
    EXPECT_EQ (relay.getThreadName(), "ZavoVST restrea");

    EXPECT_FALSE (atem.isThreadRunning());
    EXPECT_FALSE (capture.isThreadRunning());
    EXPECT_FALSE (relay.isThreadRunning());

    EXPECT_EQ (capture.getStatus(), "Idle");
    EXPECT_FALSE (capture.running.load());
    EXPECT_EQ (relay.getStatus(), "Off");
    EXPECT_FALSE (relay.running.load());
    EXPECT_FALSE (relay.live.load());
}

TEST (InstrumentServices, RunningThreadsStopPromptly)
{
    ztest::TempHome home;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    {
        zatem::AtemClient atem;
        ASSERT_TRUE (atem.isThreadRunning());
        zavo::PcCapture capture;
        capture.start ({}, {}, 16000);
        capture.stop();
        EXPECT_FALSE (capture.isThreadRunning());
        EXPECT_FALSE (capture.running.load());

        zavo::Restreamer relay;
        relay.start();
        relay.stop();
        EXPECT_FALSE (relay.isThreadRunning());
        EXPECT_EQ (relay.getStatus(), "Off");
    } // the switcher client's destructor ends its thread
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1500.0);
}
