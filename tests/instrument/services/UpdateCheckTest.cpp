/*
 * Runs the update check against a simulated server and shows its result in an editor. A check
 * object is built from an endpoint, a download page and an override file; it has to be started,
 * and its version and address are read once its finished flag is set. The editor gets that object
 * as its update source and changes its button on a tick. The last test drives the process-wide
 * check instead, so it needs a process in which that check has not yet run.
 */
#include "instrument/services/UpdateCheck.h"
#include "tests/instrument/ui/PresetBrowserFixture.h"
#include "tests/support/PresetServiceSimulator.h"

namespace
{
    using Sim = ztest::PresetServiceSimulator;

    TEST (UpdateNotice, NewerComparesFourFieldsAsIntegers)
    {
        // Fields compare as numbers, so 2.10 beats 2.9.0 although it sorts lower as text. A
        // missing field counts as zero, which makes 2.9 equal to 2.9.0, and a fifth field is
        // ignored, so 2.9.0.0.5 is not newer. Leading digits count: 9x reads as 9, then the 1 of
        // 2.9x.1 beats 0, while v3 reads as 0. The empty field in 2..9 keeps its place as zero.
        const std::tuple<const char*, const char*, bool> cases[] = {
            {"2.9.1", "2.9.0", true},
            {"2.10", "2.9.0", true},
            {"2.9", "2.9.0", false},
            {"2.9.0.0.5", "2.9.0", false},
            {"2.9.0.1", "2.9.0", true},
            {"3", "2.9.0", true},
            {"v3.0", "2.9.0", false},
            {"2.9.0", "2.9.0", false},
            {"2.8.99", "2.9.0", false},
            {"-1", "0", false},
            {"+3", "2.9", true},
            {"2.9x.1", "2.9.0", true},
            {"", "2.9.0", false},
            {"99999999999999999999999999.0", "2.9.0", true},
            {"99999999999999999999999999", "99999999999999999999999998", false}, // both saturate
            {"2..9", "2.0.9", false},
        };
        for (const auto& [a, b, expected] : cases)
            EXPECT_EQ (zavo::UpdateInfo::newer (a, b), expected) << a << " against " << b;
    }

    class UpdateCheck : public ztest::BrowserTest
    {
    protected:
        // Lies in the fixture's temporary home. Its folder is not made here, so a test creates the
        // parent directory before writing.
        juce::File overrideFile() const { return tempHome.documents().getChildFile ("ZavoVST/update-url.txt"); }

        // Builds a check without starting it. Each call gives a new object because one object runs
        // a single time; the file is named here, so a test writes it before calling this.
        std::unique_ptr<zavo::UpdateInfo> check (const juce::String& downloadPage = "https://download.example/zavovst")
        {
            return std::make_unique<zavo::UpdateInfo> (
                zavo::UpdateInfo::Settings {sim.updateEndpoint(), downloadPage, overrideFile()});
        }

        // Returns false if the check has not finished within 15 seconds, so callers assert it
        // before they read the version or address.
        static bool finish (zavo::UpdateInfo& info)
        {
            info.startOnce();
            return ztest::pumpUntil ([&info] { return info.finished.load(); }, 15000);
        }

        // A fixture member, so it outlives the check objects local to a test body, and the request
        // count starts anew for each test.
        Sim sim;
    };

    // The document's version and address; an address that is not https:// gives the download
    // page; anything unreadable gives no version. Only a newer version with an https:// page
    // shows UPDATE, which opens that page.
    TEST_F (UpdateCheck, DocumentsToVersionAddressAndButton)
    {
        struct Case
        {
            std::string document;
            const char* version;
            const char* url;
            bool shown;
        };
        // The first row is newer than the running version and the second is not, so these rows
        // depend on the version built in. Spaces around both values are trimmed, and a JSON number
        // is taken as text. The padded document is well-formed JSON and differs by its size of
        // over 70000 bytes, which alone makes it count as unreadable.
        const Case cases[] = {
            {R"({"version":" 2.9.1 ","url":" https://zavo.example/new "})", "2.9.1", "https://zavo.example/new", true},
            {R"({"version":"2.9.0","url":"https://zavo.example/new"})", "2.9.0", "https://zavo.example/new", false},
            {R"({"version":3,"url":"http://zavo.example/plain"})", "3", "https://download.example/zavovst", true},
            {R"({"version":"v3.0"})", "v3.0", "https://download.example/zavovst", false},
            {R"(["2.9.5"])", "", "https://download.example/zavovst", false},
            {"<html>not json</html>", "", "https://download.example/zavovst", false},
            {"{\"version\":\"9.0\",\"pad\":\"" + std::string (70000, 'x') + "\"}", "", "https://download.example/zavovst", false},
        };
        for (const auto& c : cases)
        {
            sim.setVersion (c.document);
            auto info = check();
            ASSERT_TRUE (finish (*info)) << c.document;
            EXPECT_EQ (info->version, c.version) << c.document;
            EXPECT_EQ (info->url, c.url) << c.document;

            auto content = make();
            // The editor gets a plain pointer. It is declared after the check, so it is destroyed
            // first and does not outlive what it points to.
            content->updateSource = info.get();
            tick (*content);
            EXPECT_EQ (content->updateButton.isVisible(), c.shown) << c.document;
            if (c.shown)
            {
                EXPECT_EQ (content->updateButton.getButtonText(), "v" + juce::String (c.version));
                EXPECT_EQ (content->updateButton.getTooltip(), "ZavoVST " + juce::String (c.version) + " is available. Click to download.");
                EXPECT_EQ (content->updateButton.findColour (juce::TextButton::textColourOffId), zui::Colours::filter);
                // The list carries over between rows; without clearing it the wait below would end
                // at once on the previous row's address. The click itself is delivered through the
                // message loop, hence the wait.
                opened.clear();
                content->updateButton.triggerClick();
                ztest::pumpUntil ([this] { return ! opened.isEmpty(); }, 2000);
                EXPECT_EQ (opened, juce::StringArray (c.url));
            }
        }
        const auto seen = sim.requests();
        ASSERT_FALSE (seen.empty());
        // The endpoint setting is a base address: the check appends the path to it.
        EXPECT_EQ (seen[0].method, "GET");
        EXPECT_EQ (seen[0].path, "/zavovst/version.json");

        // A newer version without any https:// page to open shows nothing.
        sim.setVersion (R"({"version":"3.0","url":"http://zavo.example/plain"})");
        auto info = check ("http://download.example/");
        ASSERT_TRUE (finish (*info));
        EXPECT_EQ (info->url, "");
        auto content = make();
        content->updateSource = info.get();
        tick (*content);
        EXPECT_FALSE (content->updateButton.isVisible());
    }

    // update-url.txt replaces the address when it is a service address; the check runs once.
    TEST_F (UpdateCheck, OverrideFileClosedPortAndOneRun)
    {
        overrideFile().getParentDirectory().createDirectory();
        sim.setVersion (R"({"version":"2.9.7"})");
        // The padding and line ending must be trimmed for the request to arrive at exactly this
        // path.
        overrideFile().replaceWithText ("  " + sim.updateEndpoint() + "beta/version.json \r\n");
        auto info = check();
        ASSERT_TRUE (finish (*info));
        EXPECT_EQ (info->version, "2.9.7");
        EXPECT_EQ (sim.requests().back().path, "/beta/version.json");
        EXPECT_FALSE (info->startOnce());
        // Gives a wrongly started second request time to arrive before the count is read.
        juce::Thread::sleep (100);
        EXPECT_EQ (sim.requests().size(), 1u);

        // Another scheme, plain http to a host that is not local, and an address without a scheme.
        // The chosen address is read without starting the check, so nothing is sent.
        for (const auto* ignored : {"ftp://127.0.0.1/v.json", "http://updates.example/v.json", "127.0.0.1/v.json"})
        {
            overrideFile().replaceWithText (ignored);
            auto other = check();
            EXPECT_EQ (other->documentAddress(), sim.updateEndpoint() + "zavovst/version.json") << ignored;
        }

        overrideFile().replaceWithText ("http://127.0.0.1:" + juce::String (ztest::PlanServiceSimulator::closedPort()) + "/v.json");
        auto closed = check();
        // A failed connection has to set the finished flag as well, with the version left empty.
        ASSERT_TRUE (finish (*closed));
        EXPECT_EQ (closed->version, "");

        // Without an endpoint or override nothing is sent and the check still finishes.
        overrideFile().deleteFile();
        const auto before = sim.requests().size();
        zavo::UpdateInfo none ({{}, {}, overrideFile()});
        ASSERT_TRUE (finish (none));
        EXPECT_EQ (none.version, "");
        EXPECT_EQ (sim.requests().size(), before);
    }

    // Stopping a check that waits for a slow server cancels the request: it ends at once and
    // never reports a result.
    TEST_F (UpdateCheck, StoppingCancelsASlowCheck)
    {
        auto slow = ztest::PlanServiceSimulator::canned (200, R"({"version":"9.9"})");
        // Eight seconds of delay against a limit of one second below: a destructor that waited for
        // the reply would clearly miss it.
        slow.delayMs = 8000;
        sim.setFixedReply (slow);
        auto info = check();
        info->startOnce();
        // Waits until the server has the request, so that the reset interrupts one in progress and
        // not a check still about to send.
        ASSERT_TRUE (ztest::pumpUntil ([this] { return ! sim.requests().empty(); }, 5000));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        info.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    }

    // The process-wide check: two editors start one run; a later editor starts none.
    TEST_F (UpdateCheck, TwoEditorsOneCheck)
    {
        // The process-wide check starts once per process, so this test can only observe a run that
        // it sets off itself.
        if (zavo::updateInfo().started.load())
            GTEST_SKIP() << "the process-wide check already ran in this process";
        overrideFile().getParentDirectory().createDirectory();
        // The process-wide check takes no settings from the test; the override file is what leads
        // it to the simulator, and it must exist before the first editor is made.
        overrideFile().replaceWithText (sim.updateEndpoint() + "zavovst/version.json");
        sim.setVersion (R"({"version":"2.9.2","url":"https://zavo.example/get"})");
        auto first = make();
        auto second = make();
        ASSERT_TRUE (ztest::pumpUntil ([] { return zavo::updateInfo().finished.load(); }, 15000));
        tick (*first);
        tick (*second);
        EXPECT_TRUE (first->updateButton.isVisible());
        EXPECT_TRUE (second->updateButton.isVisible());
        first.reset();
        second.reset();
        // A new editor begins with the button hidden and takes the stored result on its first
        // tick, although the editors that started the check are gone.
        auto third = make();
        EXPECT_FALSE (third->updateButton.isVisible());
        tick (*third);
        EXPECT_TRUE (third->updateButton.isVisible());
        juce::Thread::sleep (100);
        EXPECT_EQ (sim.requests().size(), 1u);
    }
}
