#include "tests/assistant/ui/AIViewFixture.h"
#include "tests/support/PlanServiceSimulator.h"
#include "tests/support/Snapshot.h"

namespace
{
    using ztest::PlanServiceSimulator;

    const char* const secretKey = "sk-ant-page-SECRET-4711";

    // Smart mode on, a key stored, the plan client aimed at the simulator.
    class AIViewPlanTest : public ztest::AIViewTest
    {
    protected:
        AIViewPlanTest()
        {
            zdaw::AIGenerator::setPlanEndpoint (sim.endpoint());
            key = secretKey;
            page->spec.smart = true;
            page->refresh();
        }

        // Every status text and logged line so far, none of which may hold the key.
        void expectNoKeyShown()
        {
            for (const auto& s : statuses)
                EXPECT_FALSE (s.contains (secretKey)) << s;
            for (const auto& s : logged.lines)
                EXPECT_FALSE (s.contains (secretKey)) << s;
        }

        struct Log : juce::Logger
        {
            void logMessage (const juce::String& message) override { lines.add (message); }
            juce::StringArray lines;
        };

        PlanServiceSimulator sim;
        Log logged;
        struct LoggerScope
        {
            explicit LoggerScope (juce::Logger& l) { juce::Logger::setCurrentLogger (&l); }
            ~LoggerScope() { juce::Logger::setCurrentLogger (nullptr); }
        } loggerScope { logged };
    };
}

// Two quick presses send one request; the plan reaches the main component with the request
// as it was when the first press was made.
TEST_F (AIViewPlanTest, TwoQuickPressesSendOneRequestAndPassThePlanOn)
{
    auto reply = PlanServiceSimulator::answer ("{\"title\": \"Nacht\", \"bpm\": 150}");
    reply.delayMs = 300;
    sim.setReply (reply);

    auto& p = *page;
    p.makeButton.onClick();
    EXPECT_TRUE (p.busy);
    p.spec.seed = 77;
    p.makeButton.onClick();
    p.againButton.onClick();
    p.rate (-1);   // nothing to rate, and no second song either
    EXPECT_TRUE (made.empty());
    EXPECT_EQ (statuses[0], "Claude denkt na over je track...");

    ASSERT_TRUE (pumpUntil ([&] { return ! made.empty(); }));
    pump (400);
    ASSERT_EQ (made.size(), 1u);
    EXPECT_FALSE (p.busy);
    ASSERT_TRUE (made[0].plan.isObject());
    EXPECT_EQ (made[0].plan["title"].toString(), "Nacht");
    EXPECT_EQ (made[0].request.seed, 1);
    EXPECT_TRUE (made[0].request.smart);

    const auto requests = sim.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].header ("x-api-key"), secretKey);
    EXPECT_TRUE (requests[0].body.contains ("UPTEMPO"));
    expectNoKeyShown();

    // Once the answer is in, a new press asks again.
    p.make();
    ASSERT_TRUE (pumpUntil ([&] { return made.size() == 2; }));
    EXPECT_EQ (made[1].request.seed, 78);   // OPNIEUW stepped the seed while the first request ran
    EXPECT_EQ (sim.requests().size(), 2u);
}

// The request's texts are made on the message thread at the press, from the page's copy: what
// the page or the taste memory hold afterwards does not reach the service.
TEST_F (AIViewPlanTest, TheRequestIsPreparedAtThePress)
{
    zdaw::aiMemory().add (true, { zdaw::AIMemory::family ("UPTEMPO"), "goed", 1,
                                  { { 0.0, 0.5, 3, 100 }, { 1.0, 0.5, 5, 100 }, { 2.0, 0.5, 7, 100 } } });
    sim.setReply (PlanServiceSimulator::answer ("{\"title\": \"Nacht\"}"));
    page->make();
    zdaw::aiMemory().clear();
    page->spec.style = "SCHRANZ";
    ASSERT_TRUE (pumpUntil ([&] { return ! made.empty(); }));
    const auto requests = sim.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_TRUE (requests[0].body.contains ("Voorbeeld-lead")) << requests[0].body;
    EXPECT_TRUE (requests[0].body.contains ("UPTEMPO"));
    EXPECT_FALSE (requests[0].body.contains ("SCHRANZ"));
    EXPECT_EQ (made[0].request.style, "UPTEMPO");
}

// A failed request is said with the fall-back, then the song is built without a plan; the
// key that the service echoes back is not shown.
TEST_F (AIViewPlanTest, AnErrorFallsBackToTheRules)
{
    sim.setReply (PlanServiceSimulator::canned (401, std::string ("{\"error\": \"invalid x-api-key ") + secretKey + "\"}"));
    page->make();
    ASSERT_TRUE (pumpUntil ([&] { return ! made.empty(); }));
    EXPECT_TRUE (made[0].plan.isVoid());
    ASSERT_EQ (statuses.size(), 2);
    EXPECT_TRUE (statuses[1].endsWith ("  ->  ZavoStudio maakt hem zelf")) << statuses[1];
    EXPECT_GT (statuses[1].length(), juce::String ("  ->  ZavoStudio maakt hem zelf").length());
    EXPECT_FALSE (page->busy);
    expectNoKeyShown();

    // No service at all.
    zdaw::AIGenerator::setPlanEndpoint ("http://127.0.0.1:" + juce::String (PlanServiceSimulator::closedPort()));
    page->make();
    ASSERT_TRUE (pumpUntil ([&] { return made.size() == 2; }));
    EXPECT_TRUE (made[1].plan.isVoid());
    EXPECT_TRUE (statuses[statuses.size() - 1].endsWith ("  ->  ZavoStudio maakt hem zelf"));
    expectNoKeyShown();
}

// The page closed while the service thinks: the request is cancelled and its worker ended
// before the page is gone; nothing is called afterwards.
TEST_F (AIViewPlanTest, ClosingThePageMidRequestCancelsIt)
{
    auto reply = PlanServiceSimulator::answer ("{\"title\": \"Te laat\"}");
    reply.delayMs = 8000;
    sim.setReply (reply);
    page->make();
    ASSERT_TRUE (pumpUntil ([&] { return sim.requests().size() == 1; }));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    page.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - before;
    EXPECT_LT (took, 4000.0);   // cancelled, not waited out

    pump (300);
    EXPECT_TRUE (made.empty());
    EXPECT_EQ (statuses.size(), 1);   // only "Claude denkt na ..."
}

// What the page shows of the key: bullets only, the same for any key of that length.
TEST_F (AIViewPlanTest, SmartModeSnapshotShowsNoKey)
{
    auto& p = *page;
    p.keyBox.setText (secretKey, false);
    ztest::saveSnapshot (p, "AssistantPageSmart", 1600, 900);
    const auto one = ztest::paintPage (p, 1600, 900);
    juce::String other;
    for (int i = 0; i < juce::String (secretKey).length(); ++i)
        other << "x";
    p.keyBox.setText (other, false);
    const auto two = ztest::paintPage (p, 1600, 900);

    const auto box = p.keyBox.getBounds();
    int differing = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            differing += one.getPixelAt (x, y) == two.getPixelAt (x, y) ? 0 : 1;
    EXPECT_EQ (differing, 0);

    // The summary says it is in smart mode.
    EXPECT_TRUE (p.spec.smart);
    expectNoKeyShown();
}
