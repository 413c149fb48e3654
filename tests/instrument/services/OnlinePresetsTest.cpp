#include "instrument/PluginProcessor.h"
#include "instrument/services/OnlinePresets.h"
#include "tests/instrument/ui/PresetBrowserFixture.h"
#include "tests/support/PresetServiceSimulator.h"

namespace
{
    using Rows = std::vector<std::pair<int, juce::String>>;
    using Sim = ztest::PresetServiceSimulator;

    class OnlinePresets : public ztest::BrowserTest
    {
    protected:
        juce::File zavoFile (const char* name) const { return tempHome.documents().getChildFile ("ZavoVST").getChildFile (name); }

        void useService (const juce::String& address)
        {
            zavoFile ("presets-url.txt").getParentDirectory().createDirectory();
            zavoFile ("presets-url.txt").replaceWithText (address + "\n");
        }

        zavo::OnlineJob::Service service() const { return {zavo::onlinePresetsUrl(), nullptr}; }

        bool waitForMessage() { return ztest::pumpUntil ([this] { return ! messages.empty(); }, 15000); }
        bool waitForMenu() { return ztest::pumpUntil ([this] { return ! shownMenus.empty(); }, 15000); }

        // A state of the instrument with the master at the given level, as the service keeps it.
        std::string stateWithMaster (float master)
        {
            const auto saved = param ("master");
            setParam ("master", master);
            auto xml = proc->createStateXml()->toString();
            setParam ("master", saved);
            return xml.toStdString();
        }

        Sim sim;
    };

    // The service address: "https://" to any host or "http://" to 127.0.0.1 exactly, never with
    // user information; anything else falls back to the build's setting (empty here).
    TEST_F (OnlinePresets, ServiceAddressIsParsed)
    {
        const std::pair<const char*, const char*> cases[] = {
            {"https://presets.example/zavovst/presets.php", "https://presets.example/zavovst/presets.php"},
            {"  http://127.0.0.1:8080/zavovst/presets.php  ", "http://127.0.0.1:8080/zavovst/presets.php"},
            {"http://127.0.0.1.evil.example/presets.php", ""},
            {"http://127.0.0.10/presets.php", ""},
            {"http://localhost/presets.php", ""},
            {"http://presets.example/presets.php", ""},
            {"https://user:secret@presets.example/presets.php", ""},
            {"http://me@127.0.0.1/presets.php", ""},
            {"ftp://presets.example/", ""},
            {"presets.example/presets.php", ""},
            {"https://", ""},
            {"https://presets.example/a b", ""},
        };
        for (const auto& [text, expected] : cases)
        {
            useService (text);
            EXPECT_EQ (zavo::onlinePresetsUrl(), expected) << text;
        }
        zavoFile ("presets-url.txt").deleteFile();
        EXPECT_EQ (zavo::onlinePresetsUrl(), "");
    }

    // Each action as the service sees it: share as a form POST with its fields in order, list
    // and get as GETs with their fields in the address.
    TEST_F (OnlinePresets, RequestsCarryTheirFieldsInOrder)
    {
        useService (sim.address());
        juce::String error;
        EXPECT_TRUE (zavo::OnlineJob::share (service(), "Mijn Acid", "DJ Zavo", "Foute Muziek", "<ZavoVST a=\"1 & 2\"/>", error));
        EXPECT_EQ (error, "");
        zavo::OnlineJob::list (service(), error);
        zavo::OnlineJob::get (service(), juce::String (juce::CharPointer_UTF8 ("id 7/\xc3\xbc")), error);

        const auto seen = sim.requests();
        ASSERT_EQ (seen.size(), 3u);
        EXPECT_EQ (seen[0].method, "POST");
        EXPECT_EQ (seen[0].path, "/zavovst/presets.php");
        EXPECT_EQ (seen[0].header ("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ (Sim::fieldNames (seen[0]), juce::StringArray ({"action", "name", "author", "category", "xml"}));
        const auto shared = Sim::fields (seen[0]);
        EXPECT_EQ (shared["action"], "share");
        EXPECT_EQ (shared["category"], "Foute Muziek");
        EXPECT_EQ (shared["xml"], "<ZavoVST a=\"1 & 2\"/>");

        EXPECT_EQ (seen[1].method, "GET");
        EXPECT_EQ (seen[1].path, "/zavovst/presets.php?action=list");
        EXPECT_EQ (seen[2].method, "GET");
        EXPECT_EQ (Sim::fieldNames (seen[2]), juce::StringArray ({"action", "id"}));
        EXPECT_EQ (Sim::fields (seen[2])["id"], juce::String (juce::CharPointer_UTF8 ("id 7/\xc3\xbc")));
    }

    // Replies to the texts shown: no connection, error statuses, refusals and missing lists.
    TEST_F (OnlinePresets, RepliesGiveTheirTexts)
    {
        struct Case
        {
            const char* what;
            int status;
            std::string body;
            const char* shareError;
            const char* listError;
        };
        const Case cases[] = {
            {"500 page", 500, "<html>oops</html>", "Server error 500", "Server error 500"},
            {"400 with error", 400, "{\"error\":\"Name taken.\"}", "Name taken.", "Name taken."},
            {"404 empty", 404, "", "Server error 404", "Server error 404"},
            {"ok false", 200, "{\"ok\":false}", "The preset server did not accept the preset.", "The preset server gave no list."},
            {"ok false, error", 200, "{\"ok\":false,\"error\":\"Too loud.\"}", "Too loud.", "The preset server gave no list."},
            {"ok as text", 200, "{\"ok\":\"true\"}", "The preset server did not accept the preset.", "The preset server gave no list."},
            {"no JSON", 200, "ok", "The preset server did not accept the preset.", "The preset server gave no list."},
            {"not UTF-8", 200, "{\"ok\":true,\"presets\":[\"\xff\xfe\"]}", "The preset server did not accept the preset.",
             "The preset server gave no list."},
            {"accepted, a list", 200, "{\"ok\":true,\"presets\":[]}", "", ""},
        };
        useService (sim.address());
        for (const auto& c : cases)
        {
            sim.setFixedReply (ztest::PlanServiceSimulator::canned (c.status, c.body));
            juce::String shareError, listError;
            EXPECT_EQ (zavo::OnlineJob::share (service(), "n", "a", "Acid", "<x/>", shareError), juce::String (c.shareError).isEmpty()) << c.what;
            EXPECT_EQ (shareError, c.shareError) << c.what;
            zavo::OnlineJob::list (service(), listError);
            EXPECT_EQ (listError, c.listError) << c.what;
        }

        // A reply past 2 MiB is not read.
        auto big = ztest::PlanServiceSimulator::canned (200, "");
        big.fillerBytes = 3 * 1024 * 1024;
        sim.setFixedReply (big);
        juce::String error;
        EXPECT_EQ (zavo::OnlineJob::get (service(), "1", error), "");
        EXPECT_EQ (error, "The reply of the ZavoCUT preset server is too large.");

        // A closed port, and no address at all (nothing is sent).
        const auto before = sim.requests().size();
        useService ("http://127.0.0.1:" + juce::String (ztest::PlanServiceSimulator::closedPort()) + "/zavovst/presets.php");
        zavo::OnlineJob::list (service(), error);
        EXPECT_EQ (error, "No connection with the ZavoCUT preset server.");
        zavoFile ("presets-url.txt").deleteFile();
        EXPECT_FALSE (zavo::OnlineJob::share (service(), "n", "a", "Acid", "<x/>", error));
        EXPECT_EQ (error, "No connection with the ZavoCUT preset server.");
        EXPECT_EQ (sim.requests().size(), before);
    }

    // The list as a menu: one submenu per category in character order, "Other" for entries
    // without one, 0 downloads when missing; at most 1,000 entries, names cut to 64 characters.
    TEST_F (OnlinePresets, BrowseMenuGroupsTheListByCategory)
    {
        useService (sim.address());
        sim.setList (R"({"presets":[
            {"id":"a1","name":"Acid One","category":"Acid","author":"Jan","downloads":12},
            {"id":2,"name":"Eighties","category":"80s","author":"Piet"},
            {"id":"n","name":"Loose","author":"Kees","downloads":3},
            {"id":"a2","name":"Acid Two","category":"Acid","author":"Jan","downloads":1},
            {"id":"x","name":"Lower","category":"acid","author":"","downloads":0},
            {"id":"9","name":"Nineties","category":"90s","author":"An","downloads":7}]})");
        auto c = make();
        c->browseOnline();
        ASSERT_TRUE (waitForMenu());
        ASSERT_EQ (menuTargets.back(), &c->menuButton);
        juce::StringArray groups;
        Rows items;
        for (juce::PopupMenu::MenuItemIterator it (shownMenus[0], false); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                groups.add ("# " + item.text);
            else if (item.subMenu != nullptr)
            {
                groups.add (item.text);
                for (const auto& row : rows (*item.subMenu))
                    items.push_back (row);
            }
        }
        EXPECT_EQ (groups, juce::StringArray ({"# Online presets (ZavoCUT)", "80s", "90s", "Acid", "Other", "acid"}));
        EXPECT_EQ (items, (Rows {{2, "Eighties   - Piet  (0x)"},
                                 {6, "Nineties   - An  (7x)"},
                                 {1, "Acid One   - Jan  (12x)"},
                                 {4, "Acid Two   - Jan  (1x)"},
                                 {3, "Loose   - Kees  (3x)"},
                                 {5, "Lower   -   (0x)"}}));

        // Entry 2 is fetched by its id (a number, read as text).
        sim.setPreset ("2", stateWithMaster (0.3f));
        menuChosen (2);
        ASSERT_TRUE (ztest::pumpUntil ([this] { return proc->programs.presetName.startsWith ("Eighties"); }, 15000));
        EXPECT_EQ (Sim::fields (sim.requests().back())["id"], "2");

        // The caps.
        juce::String many = "{\"presets\":[";
        for (int i = 0; i < 1001; ++i)
            many << (i > 0 ? "," : "") << "{\"id\":" << i << ",\"name\":\"" << juce::String::repeatedString ("n", 100)
                 << "\",\"category\":\"C\"}";
        many << "]}";
        juce::var parsed = juce::JSON::parse (many);
        const auto entries = zavo::onlineEntries (parsed["presets"]);
        ASSERT_EQ (entries.size(), 1000u);
        EXPECT_EQ (entries[0].name.length(), 64);
        EXPECT_TRUE (zavo::onlineEntries (juce::var ("not a list")).empty());
    }

    TEST_F (OnlinePresets, EmptyListsAndErrorsInTheBrowseMenu)
    {
        useService (sim.address());
        auto c = make();
        for (const auto* body : {"{\"presets\":[]}", "{\"presets\":{\"a\":1}}", "{\"presets\":null}"})
        {
            shownMenus.clear();
            sim.setList (body);
            c->browseOnline();
            ASSERT_TRUE (waitForMenu()) << body;
            EXPECT_EQ (rows (shownMenus[0]), (Rows {{0, "# Online presets (ZavoCUT)"}, {-1, "No online presets yet [off]"}})) << body;
        }
        sim.setList ("{\"list\":[]}");
        c->browseOnline();
        ASSERT_TRUE (waitForMessage());
        EXPECT_EQ (messages[0].title, "Online presets");
        EXPECT_EQ (messages[0].text, "The preset server gave no list.");
        EXPECT_TRUE (messages[0].warning);
    }

    // One online preset downloaded twice: played and kept as "<name> (online)", then "... 2";
    // the box selects the new entry. A reply that is no state changes and keeps nothing.
    TEST_F (OnlinePresets, DownloadsAreAppliedAndKeptAsUserPresets)
    {
        useService (sim.address());
        sim.setPreset ("7", stateWithMaster (0.2f));
        sim.setPreset ("html", "<html><body>Not here</body></html>");
        sim.setPreset ("text", "presets!");
        sim.setPreset ("deep", std::string (200, '<'));
        auto c = make();
        const auto folder = presetFolder();

        for (const auto* expected : {"Warm Acid (online)", "Warm Acid (online) 2"})
        {
            setParam ("master", 0.9f);
            c->downloadOnline ("7", "Warm Acid");
            ASSERT_TRUE (ztest::pumpUntil ([&] { return proc->programs.presetName == expected; }, 15000)) << expected;
            EXPECT_NEAR (param ("master"), 0.2f, 1e-4f);
            const auto file = folder.getChildFile (juce::String (expected) + ".zvst");
            ASSERT_TRUE (file.existsAsFile());
            EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));
            EXPECT_TRUE (file.loadFileAsString().contains ("presetName=\"" + juce::String (expected) + "\""));
            tick (*c);
            EXPECT_EQ (c->presetBox.getText(), expected);
            EXPECT_GT (c->presetBox.getSelectedId(), 10000);
        }

        for (const auto* id : {"html", "text", "deep", "missing"})
        {
            messages.clear();
            setParam ("master", 0.6f);
            c->downloadOnline (id, "Bad");
            ASSERT_TRUE (waitForMessage()) << id;
            EXPECT_EQ (messages[0].title, "Online presets");
            EXPECT_EQ (messages[0].text, juce::String (id) == "missing" ? "Preset not found." : "This preset could not be loaded.") << id;
            EXPECT_NEAR (param ("master"), 0.6f, 1e-4f);
        }
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2);
    }

    // Sharing: a blank name or author sends nothing; otherwise the author is kept and the
    // current state goes out on one line under the entered name.
    TEST_F (OnlinePresets, ShareSendsTheStateUnderTheEnteredName)
    {
        useService (sim.address());
        auto c = make();
        c->applyShare ("   ", "DJ Zavo", "Acid");
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].text, "Fill in a preset name and your name.");
        EXPECT_TRUE (messages[0].warning);
        EXPECT_FALSE (zavoFile ("author.txt").exists());
        c->applyShare ("Name", "  ", "Acid");
        EXPECT_EQ (messages.size(), 2u);
        EXPECT_TRUE (sim.requests().empty());

        messages.clear();
        c->applyShare ("  Mijn Acid ", " DJ Zavo ", "Techno");
        ASSERT_TRUE (waitForMessage());
        EXPECT_EQ (messages[0].title, "Share preset");
        EXPECT_FALSE (messages[0].warning);
        EXPECT_TRUE (messages[0].text.startsWith ("Thank you!"));
        juce::MemoryBlock author;
        zavoFile ("author.txt").loadFileAsData (author);
        EXPECT_EQ (author.toString(), "DJ Zavo");

        const auto sent = Sim::fields (sim.requests().back());
        EXPECT_EQ (sent["name"], "Mijn Acid");
        EXPECT_EQ (sent["author"], "DJ Zavo");
        EXPECT_EQ (sent["category"], "Techno");
        const auto xml = sent["xml"];
        EXPECT_FALSE (xml.startsWith ("<?xml"));
        EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
        auto element = juce::parseXML (xml);
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getStringAttribute ("presetName"), "Mijn Acid");

        sim.setShareReply ("{\"ok\":false,\"error\":\"Wait a minute.\"}");
        messages.clear();
        c->applyShare ("Mijn Acid", "DJ Zavo", "Techno");
        ASSERT_TRUE (waitForMessage());
        EXPECT_EQ (messages[0].text, "Wait a minute.");
        EXPECT_TRUE (messages[0].warning);
    }

    // The share dialog is filled from author.txt and lists the 14 categories; while a request
    // runs it does not open at all, and a second start is dropped.
    TEST_F (OnlinePresets, ShareDialogAndTheBusyJob)
    {
        useService (sim.address());
        zavoFile ("author.txt").getParentDirectory().createDirectory();
        zavoFile ("author.txt").replaceWithText ("  Marieke \r\n");
        auto c = make();
        juce::Component window;
        window.setBounds (0, 0, 1480, 1092);
        window.addAndMakeVisible (*c);
        window.addToDesktop (0);
        const auto modalCount = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };

        c->shareOnlineDialog();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return modalCount() > 0; }, 3000));
        auto* w = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (w, nullptr);
        EXPECT_EQ (w->getName(), "Share this preset online");
        EXPECT_EQ (w->getTextEditorContents ("name"), proc->programs.presetName);
        EXPECT_EQ (w->getTextEditorContents ("author"), "Marieke");
        auto* box = w->getComboBoxComponent ("cat");
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getNumItems(), 14);
        EXPECT_EQ (box->getText(), "Acid");
        EXPECT_EQ (box->getItemText (10), "Foute Muziek");
        w->exitModalState (0);
        ASSERT_TRUE (ztest::pumpUntil ([&] { return modalCount() == 0; }, 3000));

        auto slow = ztest::PlanServiceSimulator::canned (200, "{\"presets\":[]}");
        slow.delayMs = 1500;
        sim.setFixedReply (slow);
        c->browseOnline();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return ! sim.requests().empty(); }, 5000));
        c->shareOnlineDialog();
        c->downloadOnline ("1", "x");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (modalCount(), 0);
        ASSERT_TRUE (waitForMenu());
        EXPECT_EQ (sim.requests().size(), 1u);
        EXPECT_EQ (proc->programs.presetName.contains ("online"), false);
    }

    // Closing the editor while a request runs cancels it at once; no message comes later.
    TEST_F (OnlinePresets, ClosingTheEditorCancelsTheRequest)
    {
        useService (sim.address());
        auto slow = ztest::PlanServiceSimulator::canned (200, "{\"presets\":[]}");
        slow.delayMs = 8000;
        sim.setFixedReply (slow);
        auto c = make();
        c->browseOnline();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return ! sim.requests().empty(); }, 5000));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        c.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_TRUE (messages.empty());
        EXPECT_TRUE (shownMenus.empty());
    }
}
