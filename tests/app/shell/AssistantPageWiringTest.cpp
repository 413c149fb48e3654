#include "tests/app/shell/ShellFixture.h"
#include "tests/support/PlanServiceSimulator.h"

namespace
{
    using ztest::PlanServiceSimulator;

    class AssistantPageWiringTest : public ztest::ShellTest
    {
    protected:
        ~AssistantPageWiringTest() override
        {
            mc.reset();
            zdaw::AIGenerator::setPlanEndpoint ({});
        }

        PlanServiceSimulator sim;
    };
}

// The real main component hands the plan service's address to the plan client, and a smart
// MAAK TRACK on the page goes through the service into a new project.
TEST_F (AssistantPageWiringTest, SmartMakeGoesThroughTheServiceIntoANewProject)
{
    sim.setReply (PlanServiceSimulator::answer ("{\"title\": \"Nacht Over De Stad\", \"bpm\": 150}"));
    writeSettings ("planEndpoint=\"" + sim.endpoint() + "\"");
    auto& m = start();
    EXPECT_EQ (zdaw::AIGenerator::planEndpoint(), sim.endpoint());

    m.ai.keyBox.setText ("sk-ant-wired-KEY", true);
    ASSERT_TRUE (ztest::pumpUntil ([&m] { return m.settings.aiKey == "sk-ant-wired-KEY"; }));
    m.setView (5);
    // The automatic mastering would start its analysis of the new song: the page counts as busy.
    m.master.busy = true;
    // The main component's own handler runs; the status it leaves is read at once, before the
    // mastering page's later notice replaces it.
    juce::String reported;
    bool planned = false;
    const auto wired = m.ai.onGenerate;
    m.ai.onGenerate = [&] (const zdaw::AISpec& request, const juce::var& plan) {
        planned = plan.isObject();
        wired (request, plan);
        reported = m.statusText;
    };
    m.ai.smartButton.onClick();
    m.ai.makeButton.onClick();
    EXPECT_EQ (m.statusText, "Claude denkt na over je track...");
    ASSERT_TRUE (ztest::pumpUntil ([&] { return reported.isNotEmpty(); }, 20000));
    EXPECT_TRUE (planned);
    EXPECT_TRUE (reported.startsWith ("Claude + ZavoStudio: ")) << reported;
    EXPECT_EQ (m.view, 0);
    EXPECT_EQ (sim.requests().size(), 1u);
    EXPECT_FALSE (reported.contains ("sk-ant-wired-KEY"));
    EXPECT_GT (m.engine.tracks.size(), 3u);

    // A changed address reaches the client with the next settings change.
    m.settings.planEndpoint = "http://127.0.0.1:" + juce::String (PlanServiceSimulator::closedPort());
    m.applyLook();
    EXPECT_EQ (zdaw::AIGenerator::planEndpoint(), m.settings.planEndpoint);
}

// Closing the window while the service still thinks: no call afterwards, no thread left.
TEST_F (AssistantPageWiringTest, ClosingDuringARequestEndsIt)
{
    auto reply = PlanServiceSimulator::answer ("{\"title\": \"Te laat\"}");
    reply.delayMs = 8000;
    sim.setReply (reply);
    writeSettings ("planEndpoint=\"" + sim.endpoint() + "\"");
    auto& m = start();
    m.ai.keyBox.setText ("sk-ant-wired-KEY", true);
    ASSERT_TRUE (ztest::pumpUntil ([&m] { return m.settings.aiKey.isNotEmpty(); }));
    m.ai.spec.smart = true;
    m.ai.make();
    ASSERT_TRUE (ztest::pumpUntil ([this] { return sim.requests().size() == 1; }));
    const auto before = juce::Time::getMillisecondCounterHiRes();
    mc.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 4000.0);
    ztest::pumpUntil ([] { return false; }, 300);
}

// Why the plan was not used stays on the status line after the song is made: a refusal by the
// service, and smart mode without a key.
TEST_F (AssistantPageWiringTest, APlanFailureStaysVisibleAfterTheSong)
{
    sim.setReply (PlanServiceSimulator::canned (401, "{\"error\": {\"message\": \"invalid x-api-key\"}}"));
    writeSettings ("planEndpoint=\"" + sim.endpoint() + "\"");
    auto& m = start();
    m.stopTimer();          // its no-output warning could cover the outcome
    m.master.busy = true;   // no automatic mastering notice over the status line
    m.ai.keyBox.setText ("sk-ant-wired-KEY", true);
    ASSERT_TRUE (ztest::pumpUntil ([&m] { return m.settings.aiKey.isNotEmpty(); }));
    m.setView (5);
    m.ai.spec.smart = true;
    const auto tracksBefore = m.engine.tracks.size();
    m.ai.make();
    ASSERT_TRUE (ztest::pumpUntil ([&m] { return ! m.ai.busy; }, 20000));
    EXPECT_TRUE (m.statusText.startsWith ("Claude gaf fout 401")) << m.statusText;
    EXPECT_TRUE (m.statusText.endsWith ("ZavoStudio maakt hem zelf")) << m.statusText;
    EXPECT_FALSE (m.statusText.contains ("sk-ant-wired-KEY"));
    EXPECT_EQ (m.view, 0);   // the song was made all the same
    EXPECT_NE (m.engine.tracks.size(), tracksBefore);

    m.ai.keyBox.setText ({}, true);
    ASSERT_TRUE (ztest::pumpUntil ([&m] { return m.settings.aiKey.isEmpty(); }));
    m.ai.make();
    EXPECT_TRUE (m.statusText.startsWith ("Geen API-sleutel ingevuld")) << m.statusText;
}
