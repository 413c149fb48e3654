/*
 * Checks how a song request becomes a message to the plan service, how the answer comes back as a
 * JSON plan or an error text, and how that plan's riffs become notes. Most tests run a local HTTP
 * simulator, point the endpoint at it, let preparePlan build a call and pass that to askClaude,
 * then compare the plan, the error and the requests the simulator recorded. The endpoint and the
 * motif memory are shared by the whole process, so the fixture restores both around each test. The
 * endpoint has to be set before preparePlan, because the call keeps the address it was prepared
 * with.
 */
#include "assistant/core/AIGenerator.h"
#include "assistant/core/AIMemory.h"
#include "tests/support/PlanServiceSimulator.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
    using zdaw::AIGenerator;
    using zdaw::AISpec;
    using ztest::PlanServiceSimulator;

    // Sent as the API key and searched for in error texts; the masking test also looks for its
    // first seven characters, so a new value must keep them.
    const char* const testKey = "sk-test-0123456789abcdef";

    // aiMemory() and the plan endpoint outlive a single test. Without this fixture, motifs or an
    // address left by one test would leak into the next.
    class AIPlanTest : public ztest::TempHomeTest
    {
    protected:
        // Example motifs end up in the user message, which one test compares in full, so each test
        // starts from a reloaded memory.
        void SetUp() override { zdaw::aiMemory().load(); }
        void TearDown() override
        {
            // Reloaded here as well, for tests that add motifs or clear the memory; the endpoint
            // is reset so that no later test inherits the address of a destroyed simulator.
            zdaw::aiMemory().load();
            AIGenerator::setPlanEndpoint ({});
        }

        // One request to the simulator with short time limits.
        juce::var ask (PlanServiceSimulator& sim, juce::String& error, const juce::String& key = testKey, int timeoutMs = 5000)
        {
            // Must come before preparePlan: the prepared call holds on to the endpoint, and
            // setting it later would not redirect this request.
            AIGenerator::setPlanEndpoint (sim.endpoint());
            auto call = AIGenerator::preparePlan (key, AISpec());
            // The limit covers the whole exchange, not just the connecting, so it can be set on
            // the prepared call but not once askClaude runs.
            call.timeoutMs = timeoutMs;
            return AIGenerator::askClaude (call, error);
        }

        // The argument is pasted in unescaped, so it must be one or more valid JSON members; the
        // default gives an object with a title and a bpm of 150.
        static juce::String planText (const juce::String& inner = "\"bpm\": 150")
        {
            return "{\"title\": \"Nacht\", " + inner + "}";
        }
    };
}

TEST_F (AIPlanTest, UserMessageDescribesTheRequest)
{
    // Out-of-range values on purpose: 7 kick tracks are written as 3, -2 bass as 0 and 9 pad as 2.
    // Acid asks for 3 tracks but is switched off, so it counts 0. Key -3 wraps around the octave
    // to 9, the A when counting from C. Fields left alone show the defaults, such as 205 BPM.
    AISpec s;
    s.useAcid = false;
    s.acidTracks = 3;
    s.kickTracks = 7;
    s.bassTracks = -2;
    s.padTracks = 9;
    s.useRumble = true;
    s.key = -3;
    s.scale = 1;
    EXPECT_EQ (AIGenerator::claudeUser (s),
               "Opdracht: (geen tekst, gebruik de vragenlijst)\n"
               "Stijl: UPTEMPO, 205 BPM, toonsoort A mineur (phrygisch), lengte 96 maten\n"
               "Aan: kick drums lead break build-up rumble \n"
               "Aantal sporen: 3 kick, 1 drums, 0 acid, 1 lead, 0 bas, 2 pad, 0 fx (acidRiff en leadRiff zijn voor het eerste spoor)\n"
               "\nSterren: hardheid 4, energie 4, acid 3, complexiteit 3, duister 4");

    // Tempos are rounded to two decimals and then lose trailing zeros: 140.126 becomes 140.13,
    // 150.004 becomes 150, and 99.996 rounds up to a plain 100.
    const std::pair<double, const char*> tempos[] = { { 150.0, "150" }, { 150.004, "150" }, { 140.5, "140.5" },
                                                      { 140.25, "140.25" }, { 140.126, "140.13" }, { 99.996, "100" } };
    for (const auto& [bpm, text] : tempos)
    {
        AISpec t;
        t.bpm = bpm;
        t.prompt = "hardstyle";
        t.scale = 2;
        t.style = "HARDSTYLE";
        const auto user = AIGenerator::claudeUser (t);
        EXPECT_TRUE (user.startsWith ("Opdracht: hardstyle\nStijl: HARDSTYLE, " + juce::String (text) + " BPM, toonsoort A majeur,"))
            << user;
    }

    // Liked leads of the style's family follow the counts line.
    zdaw::aiMemory().add (true, { "STYLE", "goed", 1, { { 0.0, 0.5, 3, 100 } } });
    // The motif was stored under STYLE while the request names RAWSTYLE, so it is found only if
    // the style is first mapped to its family. Beat and length get two decimals and the pitch
    // none: 0.0, 3 and 0.5 give [0.00,3,0.50].
    AISpec h;
    h.style = "RAWSTYLE";
    EXPECT_TRUE (AIGenerator::claudeUser (h).contains (
        "spoor)\n\nVoorbeeld-lead die de gebruiker goed vindt (beat, noot, lengte): [0.00,3,0.50]\nSterren: "));
}

TEST_F (AIPlanTest, TheRequestAsTheServiceSeesIt)
{
    PlanServiceSimulator sim;
    sim.setReply (PlanServiceSimulator::answer (planText()));
    juce::String error;
    const auto plan = ask (sim, error, juce::String ("  ") + testKey + "\t");
    EXPECT_EQ (error, "");
    ASSERT_TRUE (plan.isObject());
    EXPECT_EQ (plan["title"].toString(), "Nacht");

    // A copy of the recorded list, which keeps the reference r below valid. The size is asserted
    // first because indexing an empty vector would be undefined.
    const auto requests = sim.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.path, "/v1/messages");
    EXPECT_EQ (r.header ("x-api-key"), testKey);   // trimmed
    EXPECT_EQ (r.header ("anthropic-version"), "2023-06-01");
    EXPECT_EQ (r.header ("content-type"), "application/json");
    // An Expect header would let the client hold back the body until an interim answer, and an
    // Accept-Encoding header would invite a compressed reply.
    EXPECT_EQ (r.header ("expect"), "");
    EXPECT_EQ (r.header ("accept-encoding"), "");

    // The user message does contain line breaks, but JSON escapes those inside strings; a raw one
    // could only come from indented output.
    EXPECT_FALSE (r.body.containsChar ('\n'));   // one line
    juce::var body;
    ASSERT_TRUE (juce::JSON::parse (r.body, body).wasOk());
    auto* members = body.getDynamicObject();
    ASSERT_NE (members, nullptr);
    // The names are gathered in the order the object holds them and compared as a list, so an
    // extra member or another order fails too.
    juce::StringArray names;
    for (const auto& m : members->getProperties())
        names.add (m.name.toString());
    EXPECT_EQ (names, juce::StringArray ({ "model", "max_tokens", "system", "messages" }));
    EXPECT_EQ (body["model"].toString(), "claude-sonnet-5-5");
    EXPECT_EQ ((int) body["max_tokens"], 3000);
    EXPECT_EQ (body["system"].toString(), AIGenerator::claudeSystem());
    EXPECT_TRUE (AIGenerator::claudeSystem().startsWith ("Je bent de muziek-AI van ZavoStudio (hard dance / techno). Antwoord ALLEEN"));
    EXPECT_TRUE (AIGenerator::claudeSystem().endsWith ("Houd je aan de toonsoort, de stijl en de sterren (1-5)."));
    ASSERT_EQ (body["messages"].size(), 1);
    EXPECT_EQ (body["messages"][0]["role"].toString(), "user");
    EXPECT_EQ (body["messages"][0]["content"].toString(), AIGenerator::claudeUser (AISpec()));
}

TEST_F (AIPlanTest, RepliesToPlanOrError)
{
    // 33 arrays inside one object make 34 levels of nesting. This tests the depth of the plan
    // text, while the reply below, with its 40 arrays, tests the depth of the JSON around it.
    const juce::String deepPlan = "{\"a\": " + juce::String::repeatedString ("[", 33) + juce::String::repeatedString ("]", 33) + "}";
    const std::string deepReply = "{\"content\": " + juce::String::repeatedString ("[", 40).toStdString()
                                  + juce::String::repeatedString ("]", 40).toStdString() + "}";
    // One reply with its outcome: whether an object comes back, and the exact error text, which is
    // empty on success.
    struct Case
    {
        const char* what;
        PlanServiceSimulator::Reply reply;
        bool plan;
        juce::String error;
    };
    // The plan is what lies between the first opening and the last closing brace. "[{}]" therefore
    // yields {}, and two objects yield one stretch with "en" in the middle, which does not parse.
    // Without such a pair there is no plan at all, a different error. Text parts are joined before
    // the search: {"bpm" and : 140} only form an object together.
    const std::vector<Case> cases = {
        { "plain", PlanServiceSimulator::answer (planText()), true, "" },
        { "in prose and fences", PlanServiceSimulator::answer ("Hier:\n```json\n" + planText() + "\n```\nVeel plezier"), true, "" },
        { "two objects", PlanServiceSimulator::answer (planText() + " en " + planText()), false, "Het plan van Claude was niet leesbaar" },
        { "an array", PlanServiceSimulator::answer ("[1]"), false, "Claude gaf geen plan terug" },
        { "an object in an array", PlanServiceSimulator::answer ("[{}]"), true, "" },
        { "no braces", PlanServiceSimulator::answer ("Sorry, geen plan."), false, "Claude gaf geen plan terug" },
        { "close before open", PlanServiceSimulator::answer ("} en {"), false, "Claude gaf geen plan terug" },
        { "not an object inside", PlanServiceSimulator::answer ("{1, 2}"), false, "Het plan van Claude was niet leesbaar" },
        { "no content", PlanServiceSimulator::canned (200, "{\"id\": 1}"), false, "Claude gaf geen plan terug" },
        { "not JSON", PlanServiceSimulator::canned (200, "<html>"), false, "Claude gaf geen plan terug" },
        { "content of other types", PlanServiceSimulator::canned (200, "{\"content\": [{\"type\": \"image\", \"text\": \"{}\"}, 5]}"), false,
          "Claude gaf geen plan terug" },
        { "text parts joined", PlanServiceSimulator::canned (200, "{\"content\": [{\"type\": \"text\", \"text\": \"{\\\"bpm\\\"\"}, "
                                                                   "{\"type\": \"text\", \"text\": \": 140}\"}]}"), true, "" },
        { "plan too deep", PlanServiceSimulator::answer (deepPlan), false, "Het plan van Claude was niet leesbaar" },
        { "reply too deep", PlanServiceSimulator::canned (200, deepReply), false, "Het plan van Claude was niet leesbaar" },
        { "error status", PlanServiceSimulator::canned (529, "{\"error\": \"overloaded\"}"), false,
          "Claude gaf fout 529: {\"error\": \"overloaded\"}" },
        { "redirect", PlanServiceSimulator::redirect ("http://127.0.0.1:1/v1/messages"), false, "Claude gaf fout 302: moved" },
    };

    for (const auto& c : cases)
    {
        // A new simulator for each case, so that a count of one request proves that nothing was
        // retried and the redirect was not followed.
        PlanServiceSimulator sim;
        sim.setReply (c.reply);
        juce::String error;
        const auto plan = ask (sim, error);
        EXPECT_EQ (plan.isObject(), c.plan) << c.what;
        EXPECT_EQ (error, c.error) << c.what;
        EXPECT_EQ (sim.requests().size(), 1u) << c.what;
    }
}

TEST_F (AIPlanTest, ErrorExcerptsAreCutAndNeverHoldTheKey)
{
    PlanServiceSimulator sim;
    // The service repeats the key in its error, and the 400 filler characters make the reply long
    // enough to be cut.
    const std::string echo = "{\"error\": \"invalid x-api-key " + std::string (testKey) + "\", \"pad\": \"" + std::string (400, 'p') + "\"}";
    sim.setReply (PlanServiceSimulator::canned (401, echo));
    juce::String error;
    ask (sim, error);
    EXPECT_TRUE (error.startsWith ("Claude gaf fout 401: {\"error\": \"invalid x-api-key ***\"")) << error;
    EXPECT_FALSE (error.contains (testKey));
    // Exactly 200 characters remain with the mask already in place, so masking comes before
    // cutting.
    EXPECT_EQ (error.length(), juce::String ("Claude gaf fout 401: ").length() + 200);

    // A key cut in two by the 200-character excerpt is masked too.
    const std::string straddle = std::string (190, 'a') + testKey;
    // Cutting first would keep 190 letters plus the first ten characters of the key, and a search
    // for the whole key would no longer match that remainder.
    sim.setReply (PlanServiceSimulator::canned (403, straddle));
    ask (sim, error);
    // Looks for the start of the key only, since a cut excerpt could show no more than that.
    EXPECT_FALSE (error.contains ("sk-test")) << error;

    // Bytes that are no UTF-8 give a readable excerpt.
    sim.setReply (PlanServiceSimulator::canned (500, "fout \xff\xfe hier"));
    ask (sim, error);
    // The two invalid bytes are dropped and the spaces on either side of them stay, hence the
    // double space.
    EXPECT_EQ (error, "Claude gaf fout 500: fout  hier");
}

TEST_F (AIPlanTest, UntrustedRepliesAreCappedInSizeAndTime)
{
    juce::String error;
    {
        // Oversized: reading stops at the cap.
        PlanServiceSimulator sim;
        auto huge = PlanServiceSimulator::canned (200, "");
        // 3 MiB of filler under status 200. The error expected below is the one for an unreadable
        // plan, not the one a short non-JSON reply gets, which shows that the size decided.
        huge.fillerBytes = 3 << 20;
        sim.setReply (huge);
        EXPECT_TRUE (ask (sim, error).isVoid());
        EXPECT_EQ (error, "Het plan van Claude was niet leesbaar");

        // The cap is injectable: a small one refuses a normal answer.
        sim.setReply (PlanServiceSimulator::answer (planText()));
        AIGenerator::setPlanEndpoint (sim.endpoint());
        auto call = AIGenerator::preparePlan (testKey, AISpec());
        // The plan text alone is 30 characters, so any reply that carries it exceeds 20 bytes. The
        // call is prepared by hand here because ask() offers no way to change this field.
        call.maxReplyBytes = 20;
        EXPECT_TRUE (AIGenerator::askClaude (call, error).isVoid());
        EXPECT_EQ (error, "Het plan van Claude was niet leesbaar");
    }
    {
        // Slow to answer, and dripping: both end at the whole exchange's limit.
        PlanServiceSimulator sim;
        auto slow = PlanServiceSimulator::answer (planText());
        // The time bound below, 2500 ms, is shorter than this delay, so it holds only if the
        // client gives up by itself.
        slow.delayMs = 3000;
        sim.setReply (slow);
        auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (ask (sim, error, testKey, 400).isVoid());
        EXPECT_EQ (error, "Geen verbinding met Claude (internet?)");
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2500.0);

        auto drip = PlanServiceSimulator::answer (planText());
        // One byte every 40 ms keeps each pause short, so a limit on silence alone would not fire.
        // The 30 characters of the plan would need some 1200 ms, twice the limit of 600.
        drip.dripBytes = 1;
        drip.dripEveryMs = 40;
        sim.setReply (drip);
        start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (ask (sim, error, testKey, 600).isVoid());
        EXPECT_EQ (error, "Geen verbinding met Claude (internet?)");
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2500.0);
    }
}

TEST_F (AIPlanTest, WhereTheKeyMayGo)
{
    PlanServiceSimulator sim;
    sim.setReply (PlanServiceSimulator::answer (planText()));
    juce::String error;

    // All but the last address carry the port of the running simulator, so a request that slips
    // through would be recorded there.
    const juce::String endpoints[] = {
        "",                                                          // none set
        "http://localhost:" + juce::String (sim.port()),             // plain http elsewhere than 127.0.0.1
        "http://127.0.0.2:" + juce::String (sim.port()),
        "ftp://127.0.0.1:" + juce::String (sim.port()),
        "https://127.0.0.1:" + juce::String (sim.port()),            // no TLS there: nothing readable is sent
        "http://127.0.0.1:" + juce::String (PlanServiceSimulator::closedPort()),
    };
    for (const auto& endpoint : endpoints)
    {
        AIGenerator::setPlanEndpoint (endpoint);
        auto call = AIGenerator::preparePlan (testKey, AISpec());
        call.timeoutMs = 1500;
        EXPECT_TRUE (AIGenerator::askClaude (call, error).isVoid()) << endpoint;
        // Each address gives this same text whatever the reason, so the text alone cannot show
        // that nothing was sent; the empty request list after the loop does.
        EXPECT_EQ (error, "Geen verbinding met Claude (internet?)") << endpoint;
    }
    EXPECT_TRUE (sim.requests().empty());   // no request reached the plain service

    // A key that could end or add a header line is never sent.
    for (const auto& bad : { juce::String ("sk\r\nX-Extra: 1"), juce::String ("sk") + juce::String::charToString (0x7f), juce::String ("a\nb") })
    {
        // ask() points at a simulator that would answer, so the empty list afterwards means the
        // key was refused before sending. The error is a separate one, so a bad key is not
        // mistaken for a lost connection.
        EXPECT_TRUE (ask (sim, error, bad).isVoid());
        EXPECT_EQ (error, AIGenerator::badKeyError);
    }
    EXPECT_TRUE (sim.requests().empty());

    EXPECT_TRUE (zplat::isAllowedPostUrl ("https://api.example.com"));
    EXPECT_TRUE (zplat::isAllowedPostUrl ("http://127.0.0.1:8080/v1/messages"));
    // The host begins with the loopback address but is a different name; comparing only the start
    // of the URL would let it pass.
    EXPECT_FALSE (zplat::isAllowedPostUrl ("http://127.0.0.1.example.com/v1/messages"));
    EXPECT_FALSE (zplat::isAllowedPostUrl ("http://example.com/v1/messages"));
    EXPECT_FALSE (zplat::isAllowedPostUrl ("file:///etc/passwd"));
    EXPECT_FALSE (zplat::isAllowedPostUrl ("https://a.example/ b"));
}

TEST_F (AIPlanTest, ARunningRequestCanBeCancelled)
{
    PlanServiceSimulator sim;
    auto slow = PlanServiceSimulator::answer (planText());
    // Far longer than the 2000 ms allowed below, so the early return has to come from the cancel
    // and not from an answer.
    slow.delayMs = 8000;
    sim.setReply (slow);
    AIGenerator::setPlanEndpoint (sim.endpoint());
    auto call = AIGenerator::preparePlan (testKey, AISpec());

    juce::String error;
    juce::var plan;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The worker writes plan and error by reference. They are read only after join(), which orders
    // those writes before the checks.
    std::thread worker ([&] { plan = AIGenerator::askClaude (call, error); });
    // Gives the worker time to get into the exchange, so that the cancel hits a running request
    // and not one that has yet to start.
    juce::Thread::sleep (300);
    call.cancel->cancel();
    worker.join();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
    EXPECT_TRUE (plan.isVoid());
    // A cancelled call reports the same text as a failed connection; a caller that wants to tell
    // them apart must remember that it cancelled.
    EXPECT_EQ (error, "Geen verbinding met Claude (internet?)");
}

TEST_F (AIPlanTest, TheWorkerSendsWhatTheMessageThreadPrepared)
{
    // The user message (with the memory's examples) is built before the worker starts; what
    // the memory does meanwhile cannot reach the request.
    auto& memory = zdaw::aiMemory();
    // The default style belongs to the HARD family, so this motif is picked as the example for a
    // plain AISpec.
    memory.add (true, { "HARD", "goed", 1, { { 1.0, 0.5, 7, 100 } } });
    PlanServiceSimulator sim;
    sim.setReply (PlanServiceSimulator::answer (planText()));
    AIGenerator::setPlanEndpoint (sim.endpoint());
    const auto call = AIGenerator::preparePlan (testKey, AISpec());
    // Both the memory and the endpoint change after preparing. A plan that still arrives, with the
    // motif in the recorded body, shows that the call carries its own message and address.
    memory.clear();
    AIGenerator::setPlanEndpoint ("http://127.0.0.1:1");

    juce::String error;
    juce::var plan;
    std::thread worker ([&] { plan = AIGenerator::askClaude (call, error); });
    worker.join();
    EXPECT_TRUE (plan.isObject()) << error;
    ASSERT_EQ (sim.requests().size(), 1u);
    EXPECT_TRUE (sim.requests()[0].body.contains ("[1.00,7,0.50]"));
}

TEST_F (AIPlanTest, RiffReaders)
{
    // Checks that the JSON is valid, so that a typing error in a test string is not taken for a
    // reader that returns nothing.
    auto parse = [] (const juce::String& json)
    {
        juce::var v;
        EXPECT_TRUE (juce::JSON::parse (json, v).wasOk()) << json;
        return v;
    };

    const auto acid = AIGenerator::riffFromPlan (
        parse ("[{\"step\": 17, \"note\": 5, \"len\": 0}, {\"step\": 2, \"len\": 0, \"slide\": true, \"accent\": true},"
               " {\"step\": -4, \"note\": 500, \"len\": 9}, 7, {\"step\": 3.9, \"note\": -100, \"len\": 2}]"),
        45);
    // All five elements give a note, even the bare number 7: faulty elements are filled in, not
    // dropped.
    ASSERT_EQ (acid.size(), 5u);
    // Step 17 is limited to 15, and four steps make a beat: 15 / 4 = 3.75. Length 0 counts as one
    // step, which sounds for three quarters of its time: 0.25 x 0.75 = 0.1875. The pitch is the
    // base plus the note, 45 + 5 = 50.
    EXPECT_DOUBLE_EQ (acid[0].start, 3.75);
    EXPECT_DOUBLE_EQ (acid[0].len, 0.1875);
    EXPECT_EQ (acid[0].pitch, 50);
    EXPECT_EQ (acid[0].vel, 92);
    // A slide lengthens the note past its own step, 0.25 x 1.3 = 0.325, so that it overlaps the
    // next; the accent raises the velocity from 92 to 127.
    EXPECT_DOUBLE_EQ (acid[1].len, 0.325);
    EXPECT_EQ (acid[1].vel, 127);
    EXPECT_EQ (acid[1].pitch, 45);   // a missing note reads 0
    EXPECT_DOUBLE_EQ (acid[2].start, 0.0);
    // Length 9 is limited to four steps: 4 x 0.1875 = 0.75. The pitch 45 + 500 is held at 127, as
    // -100 further down is held at 0.
    EXPECT_DOUBLE_EQ (acid[2].len, 0.75);
    EXPECT_EQ (acid[2].pitch, 127);
    EXPECT_DOUBLE_EQ (acid[3].start, 0.0);   // not an object: every member missing
    EXPECT_DOUBLE_EQ (acid[4].start, 0.75);  // whole numbers: 3.9 reads 3
    EXPECT_EQ (acid[4].pitch, 0);

    const auto lead = AIGenerator::leadFromPlan (
        parse ("[{\"beat\": -3, \"note\": 200, \"len\": 20}, {\"beat\": 2.5, \"note\": -2, \"len\": 0.5}, {\"beat\": 99}]"), 60);
    ASSERT_EQ (lead.size(), 3u);
    // Lead notes are placed in beats, from 0 to 31, and keep fractions such as 2.5, unlike the
    // whole steps of the acid riff. Lengths stop at 8 beats, and a missing one becomes 0.25.
    EXPECT_DOUBLE_EQ (lead[0].start, 0.0);
    EXPECT_DOUBLE_EQ (lead[0].len, 8.0);
    EXPECT_EQ (lead[0].pitch, 127);
    EXPECT_DOUBLE_EQ (lead[1].start, 2.5);
    EXPECT_EQ (lead[1].pitch, 58);
    EXPECT_EQ (lead[1].vel, 100);
    EXPECT_DOUBLE_EQ (lead[2].start, 31.0);
    EXPECT_DOUBLE_EQ (lead[2].len, 0.25);

    EXPECT_TRUE (AIGenerator::riffFromPlan (juce::var ("x"), 45).empty());
    EXPECT_TRUE (AIGenerator::leadFromPlan (parse ("[]"), 60).empty());

    // Numbers beyond any range saturate before the clamps; non-finite ones read as missing.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto element = [] (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto* o = new juce::DynamicObject();
        // The var takes a reference to the object at once and so owns it; the raw pointer is valid
        // only while v or a copy of it lives.
        juce::var v (o);
        for (const auto& [name, value] : members)
            o->setProperty (name, value);
        return v;
    };
    // The three elements cover huge finite numbers, non-finite ones, and integers too wide for 32
    // bits. The low 32 bits of 2 to the power 40 are zero, so plain narrowing would turn that step
    // into 0 instead of the highest one.
    const juce::var hostile (juce::Array<juce::var> {
        element ({ { "step", 1.0e300 }, { "note", 1.0e300 }, { "len", -1.0e300 }, { "beat", 1.0e300 } }),
        element ({ { "step", inf }, { "note", -1.0e300 }, { "len", nan }, { "beat", nan } }),
        element ({ { "step", (juce::int64) 1 << 40 }, { "note", -((juce::int64) 1 << 40) }, { "len", "1e999" }, { "beat", -inf } }) });
    const auto h = AIGenerator::riffFromPlan (hostile, 45);
    ASSERT_EQ (h.size(), 3u);
    EXPECT_DOUBLE_EQ (h[0].start, 3.75);
    EXPECT_EQ (h[0].pitch, 127);
    EXPECT_DOUBLE_EQ (h[0].len, 0.1875);
    // An infinite step counts as missing and gives 0, whereas the finite 1.0e300 above ends at the
    // last step, 3.75.
    EXPECT_DOUBLE_EQ (h[1].start, 0.0);
    EXPECT_EQ (h[1].pitch, 0);
    EXPECT_DOUBLE_EQ (h[2].start, 3.75);
    // The wide negative note saturates and ends at pitch 0; narrowed to zero it would have given
    // the base, 45.
    EXPECT_EQ (h[2].pitch, 0);
    const auto hl = AIGenerator::leadFromPlan (hostile, 60);
    EXPECT_DOUBLE_EQ (hl[0].start, 31.0);
    EXPECT_DOUBLE_EQ (hl[1].start, 0.0);
    EXPECT_DOUBLE_EQ (hl[1].len, 0.25);
    EXPECT_DOUBLE_EQ (hl[2].start, 0.0);

    // Element caps.
    juce::Array<juce::var> many;
    // The elements hold only a step, yet the lead reader counts them too, because missing members
    // still make a note. That lets one list test both caps.
    for (int i = 0; i < 1000; ++i)
        many.add (element ({ { "step", i % 16 } }));
    EXPECT_EQ (AIGenerator::riffFromPlan (many, 45).size(), 64u);
    EXPECT_EQ (AIGenerator::leadFromPlan (many, 60).size(), 256u);
}

TEST_F (AIPlanTest, ACertificateThatIsNotTrustedEndsTheRequest)
{
    // A TLS server of our own with a self-signed certificate: the client's certificate check
    // refuses it during the handshake, before the request (and its key) is sent.
    const auto openssl = juce::File ("/usr/bin/openssl");
    // The test needs the openssl program for its certificate and server, so it is skipped where
    // that is absent.
    if (! openssl.existsAsFile())
        GTEST_SKIP() << "openssl is not installed";

    const auto folder = tempHome.home();
    const auto cert = folder.getChildFile ("c.pem").getFullPathName();
    // The path of the server's private key file, not the API key of the request.
    const auto key = folder.getChildFile ("k.pem").getFullPathName();
    juce::ChildProcess make;
    ASSERT_TRUE (make.start (juce::StringArray { openssl.getFullPathName(), "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                                 "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                                 "-addext", "subjectAltName=IP:127.0.0.1" }));
    // Read before waiting: a child whose output pipe is full would block and not finish.
    make.readAllProcessOutput();
    ASSERT_TRUE (make.waitForProcessToFinish (30000));
    ASSERT_TRUE (juce::File (cert).existsAsFile());

    const int port = PlanServiceSimulator::closedPort();
    juce::ChildProcess server;
    ASSERT_TRUE (server.start (juce::StringArray { openssl.getFullPathName(), "s_server", "-accept", "127.0.0.1:" + juce::String (port),
                                                   "-cert", cert, "-key", key, "-www" }));
    bool listening = false;
    // The server starts in the background, so plain connections are tried until one succeeds; each
    // failed attempt is followed by a 50 ms pause.
    for (int i = 0; i < 100 && ! listening; ++i)
    {
        juce::StreamingSocket probe;
        listening = probe.connect ("127.0.0.1", port, 100);
        if (! listening)
            juce::Thread::sleep (50);
    }
    ASSERT_TRUE (listening);

    AIGenerator::setPlanEndpoint ("https://127.0.0.1:" + juce::String (port));
    auto call = AIGenerator::preparePlan (testKey, AISpec());
    call.timeoutMs = 5000;
    juce::String error;
    EXPECT_TRUE (AIGenerator::askClaude (call, error).isVoid());
    // Any failed connection gives this text, so the server's own output is checked afterwards to
    // confirm that the certificate was the reason.
    EXPECT_EQ (error, "Geen verbinding met Claude (internet?)");
    juce::Thread::sleep (200);
    // The server would run on, and reading all its output lasts until it ends, so it is stopped
    // first. The short sleep before this leaves it time to write down the client's alert.
    server.kill();
    // The server heard the client refuse its certificate.
    EXPECT_TRUE (server.readAllProcessOutput().contains ("unknown ca"));
}

TEST_F (AIPlanTest, ARedirectIsNeverFollowed)
{
    // This second service would return a good plan, so following a redirect would show up as a
    // success as well as in its request list.
    PlanServiceSimulator elsewhere;
    elsewhere.setReply (PlanServiceSimulator::answer (planText()));
    PlanServiceSimulator sim;
    // 307 and 308 ask the client to repeat the POST with its body, and 301 and 302 are often
    // turned into a GET; none of them may be followed.
    for (int status : { 301, 302, 307, 308 })
    {
        auto moved = PlanServiceSimulator::redirect (elsewhere.endpoint() + "/v1/messages");
        moved.status = status;
        sim.setReply (moved);
        juce::String error;
        EXPECT_TRUE (ask (sim, error).isVoid());
        EXPECT_EQ (error, "Claude gaf fout " + juce::String (status) + ": moved");
    }
    // One simulator serves the whole loop, so four requests mean one for each status.
    EXPECT_EQ (sim.requests().size(), 4u);
    EXPECT_TRUE (elsewhere.requests().empty());   // the key never went to the new address
}
