#include "instrument/PluginProcessor.h"
#include "instrument/presets/FactoryPresets.h"
#include "instrument/services/UpdateCheck.h"
#include "tests/instrument/ui/PresetBrowserFixture.h"
#include "tests/support/Snapshot.h"

#include <set>

namespace
{
    using Rows = std::vector<std::pair<int, juce::String>>;

    class PresetBrowser : public ztest::BrowserTest
    {
    protected:
        juce::File favouritesFile() const { return tempHome.documents().getChildFile ("ZavoVST/favourites.txt"); }

        juce::MemoryBlock favouriteBytes() const
        {
            juce::MemoryBlock bytes;
            favouritesFile().loadFileAsData (bytes);
            return bytes;
        }

        static juce::MemoryBlock bytes (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); }

        const std::vector<zavo::FactoryPreset>& factory() const { return zavo::factoryPresets(); }
    };

    // Without favourites or user presets: the factory programs under a heading per category,
    // a separator before every heading after the first, ids 1 + the program index.
    TEST_F (PresetBrowser, BoxListsTheFactoryProgramsByCategory)
    {
        auto c = make();
        Rows expected;
        juce::String category;
        for (size_t i = 0; i < factory().size(); ++i)
        {
            if (factory()[i].category != category)
            {
                category = factory()[i].category;
                if (i > 0)
                    expected.emplace_back (0, "-");
                expected.emplace_back (0, "# " + category);
            }
            expected.emplace_back ((int) i + 1, factory()[i].name);
        }
        EXPECT_EQ (rows (c->presetBox), expected);
        EXPECT_EQ (c->presetBox.getNumItems(), 343);
        EXPECT_EQ (rows (c->presetBox).front(), (std::pair<int, juce::String> {0, "# Acid Bass"}));
    }

    // Favourites first (a trailing space, ids 20001 + k; a name twice gives two rows, an unknown
    // one none, a name of both kinds the factory program), the user presets last, sorted without
    // case; sub-folders and other files are not listed.
    TEST_F (PresetBrowser, FavouritesAndUserPresetsAroundTheFactoryList)
    {
        for (const auto* name : {"b sound", "A sound", "Init", "C sound"})
            userPreset (name);
        presetFolder().getChildFile ("deeper").createDirectory();
        presetFolder().getChildFile ("deeper/Hidden.zvst").replaceWithText ("<ZavoVST/>");
        presetFolder().getChildFile ("notes.txt").replaceWithText ("x");
        favouritesFile().replaceWithText ("  b sound \nSquelch Machine\r\n\r\nNo Such Preset\rInit\nb sound");

        auto c = make();
        EXPECT_EQ (c->favourites, juce::StringArray ({"b sound", "Squelch Machine", "No Such Preset", "Init", "b sound"}));
        const auto all = rows (c->presetBox);
        const Rows head (all.begin(), all.begin() + 7);
        EXPECT_EQ (head, (Rows {{0, "# Favourites"},
                                {20001, "b sound "},
                                {20002, "Squelch Machine "},
                                {20003, "Init "},
                                {20004, "b sound "},
                                {0, "-"},
                                {0, "# Acid Bass"}}));
        const Rows tail (all.end() - 6, all.end());
        EXPECT_EQ (tail, (Rows {{0, "-"}, {0, "# User"}, {10001, "A sound"}, {10002, "b sound"}, {10003, "C sound"}, {10004, "Init"}}));
        EXPECT_EQ (c->favouriteIds, (std::vector<int> {-1 - 2, 0, zavo::findFactoryPreset ("Init"), -1 - 2}));

        // A favourite row loads its preset; the next tick selects the preset's own entry.
        c->loadPresetId (20001);
        EXPECT_EQ (proc->programs.presetName, "b sound");
        tick (*c);
        EXPECT_EQ (c->presetBox.getSelectedId(), 10002);
        c->loadPresetId (20003);
        tick (*c);
        EXPECT_EQ (c->presetBox.getSelectedId(), factoryId ("Init"));

        // A user preset named like a factory program shows the factory entry, which comes first.
        c->loadPresetId (10004);
        EXPECT_EQ (proc->programs.presetName, "Init");
        tick (*c);
        EXPECT_EQ (c->presetBox.getSelectedId(), factoryId ("Init"));

        // Ids that resolve to nothing load nothing.
        proc->setCurrentProgram (0);
        for (const int id : {0, -1, 20005, 10005, 15000, 19999, 30000})
        {
            c->loadPresetId (id);
            EXPECT_EQ (proc->programs.presetName, factory()[0].name) << id;
        }
    }

    // favourites.txt: names separated by CR LF with no line end after the last, rewritten on
    // each change; FAV removes every occurrence and does nothing for "Custom".
    TEST_F (PresetBrowser, FavButtonWritesTheFileAndMarksTheButton)
    {
        auto c = make();
        tick (*c);
        EXPECT_EQ (c->favButton.getButtonText(), "FAV");

        proc->setCurrentProgram (factoryId ("Squelch Machine") - 1);
        c->favButton.triggerClick();
        ztest::pumpUntil ([&] { return favouritesFile().exists(); }, 2000);
        EXPECT_EQ (favouriteBytes(), bytes ("Squelch Machine"));
        tick (*c);
        EXPECT_EQ (c->favButton.getButtonText(), "FAV *");
        EXPECT_EQ (c->favButton.findColour (juce::TextButton::textColourOffId), zui::Colours::seq);
        EXPECT_EQ (c->presetBox.getItemId (0), 20001);

        proc->setCurrentProgram (factoryId ("Init") - 1);
        c->toggleFavourite();
        EXPECT_EQ (favouriteBytes(), bytes ("Squelch Machine\r\nInit"));

        favouritesFile().replaceWithText ("Init\nSquelch Machine\nInit");
        c->loadFavourites();
        c->toggleFavourite();
        EXPECT_EQ (favouriteBytes(), bytes ("Squelch Machine"));
        tick (*c);
        EXPECT_EQ (c->favButton.getButtonText(), "FAV");
        EXPECT_EQ (c->favButton.findColour (juce::TextButton::textColourOffId), zui::Colours::text);

        // A state without a preset name is "Custom": FAV changes nothing.
        juce::XmlElement unnamed (*proc->createStateXml());
        unnamed.removeAttribute ("presetName");
        ASSERT_TRUE (proc->applyStateXml (unnamed));
        ASSERT_EQ (proc->programs.presetName, "Custom");
        c->toggleFavourite();
        EXPECT_EQ (favouriteBytes(), bytes ("Squelch Machine"));
        tick (*c);
        EXPECT_EQ (c->presetBox.getSelectedId(), 0);
        EXPECT_EQ (c->presetBox.getText(), "Custom");
    }

    // "<" and ">" wrap over the factory and user entries (never the favourite rows); from a
    // favourite row or a name that is not in the list they go to the first factory program.
    TEST_F (PresetBrowser, SteppingWrapsAndEachLoadIsOneUndoStep)
    {
        userPreset ("Mine 1");
        userPreset ("Mine 2");
        favouritesFile().replaceWithText ("Init");
        auto c = make();
        tick (*c);

        proc->setCurrentProgram (0);
        tick (*c);
        c->prevButton.triggerClick();
        ztest::pumpUntil ([&] { return proc->programs.presetName == "Mine 2"; }, 2000);
        EXPECT_EQ (proc->programs.presetName, "Mine 2");
        EXPECT_EQ (c->presetBox.getSelectedId(), 10002);
        c->stepPreset (+1);
        EXPECT_EQ (proc->programs.presetName, factory()[0].name);
        c->stepPreset (+1);
        EXPECT_EQ (proc->programs.presetName, factory()[1].name);
        c->stepPreset (-1);
        c->stepPreset (-1);
        EXPECT_EQ (c->presetBox.getSelectedId(), 10002);

        // From the favourite row, and from "Custom".
        c->presetBox.setSelectedId (20001, juce::sendNotificationSync);
        EXPECT_EQ (proc->programs.presetName, "Init");
        c->stepPreset (-1);
        EXPECT_EQ (c->presetBox.getSelectedId(), 1);
        c->presetBox.setText ("Custom", juce::dontSendNotification);
        c->stepPreset (+1);
        EXPECT_EQ (c->presetBox.getSelectedId(), 1);

        // One preset change is one undo step: undo brings the last sound back.
        proc->setCurrentProgram (factoryId ("Init") - 1);
        proc->apvts.copyState();   // the tree takes the values in, as its own timer does
        proc->undoManager.clearUndoHistory();
        const auto before = proc->apvts.copyState().toXmlString();
        c->loadPresetId (factoryId ("Squelch Machine"));
        EXPECT_NE (proc->apvts.copyState().toXmlString(), before);
        ASSERT_TRUE (proc->undoManager.canUndo());
        proc->undoManager.undo();
        EXPECT_FALSE (proc->undoManager.canUndo());
        const auto params = [] (const juce::String& xml)
        {
            juce::StringArray out;
            if (auto e = juce::parseXML (xml))
                for (auto* p : e->getChildWithTagNameIterator ("PARAM"))
                    out.add (p->getStringAttribute ("id") + "=" + p->getStringAttribute ("value"));
            return out;
        };
        EXPECT_EQ (params (proc->apvts.copyState().toXmlString()), params (before));
    }

    // An empty list steps nowhere.
    TEST_F (PresetBrowser, SteppingAnEmptyBoxDoesNothing)
    {
        auto c = make();
        c->presetBox.clear (juce::dontSendNotification);
        const auto name = proc->programs.presetName;
        c->stepPreset (+1);
        c->stepPreset (-1);
        EXPECT_EQ (proc->programs.presetName, name);
    }

    // Find: factory matches by name or category (at most 60), then user matches by name until 80
    // in all (the first user file is always tested); nothing found is one disabled row.
    TEST_F (PresetBrowser, FindListsMatchesWithinItsLimits)
    {
        for (int i = 0; i < 40; ++i)
            userPreset ("hoover user " + juce::String (i).paddedLeft ('0', 2));
        userPreset ("zzz");
        auto c = make();

        EXPECT_TRUE (rows (c->findResults ({})).empty());

        const auto acid = rows (c->findResults ("acid bass"));
        int acidBass = 0;
        for (const auto& p : factory())
            acidBass += p.category.equalsIgnoreCase ("Acid Bass") || p.name.containsIgnoreCase ("acid bass") ? 1 : 0;
        ASSERT_EQ ((int) acid.size(), juce::jmin (60, acidBass));
        EXPECT_EQ (acid.front(), (std::pair<int, juce::String> {1, factory()[0].name + "   (Acid Bass)"}));

        // "hoover": the factory matches, then user files until 80 matches in all.
        int factoryHoover = 0;
        for (const auto& p : factory())
            factoryHoover += p.name.containsIgnoreCase ("hoover") || p.category.containsIgnoreCase ("hoover") ? 1 : 0;
        const auto hoover = rows (c->findResults ("HOOVER"));
        const int factoryShown = juce::jmin (60, factoryHoover);
        EXPECT_EQ ((int) hoover.size(), juce::jmin (80, factoryShown + 40));
        EXPECT_EQ (hoover[(size_t) factoryShown], (std::pair<int, juce::String> {10001, "hoover user 00   (User)"}));

        // A search that reaches 60 in the factory list goes on with the user files up to 80.
        const auto everything = rows (c->findResults ("o"));
        EXPECT_EQ (everything.size(), 80u);
        EXPECT_EQ (everything[59].first < 10000, true);
        EXPECT_EQ (everything.back().first, 10020);

        EXPECT_EQ (rows (c->findResults ("qqq")), (Rows {{-1, "Nothing found for \"qqq\" [off]"}}));
        EXPECT_EQ (rows (c->findResults ("zzz")), (Rows {{10041, "zzz   (User)"}}));

        // The menu opens at FIND; a chosen entry loads.
        c->showFindResults ("   ");
        EXPECT_TRUE (shownMenus.empty());
        c->showFindResults ("zzz");
        ASSERT_EQ (shownMenus.size(), 1u);
        EXPECT_EQ (menuTargets.back(), &c->findButton);
        menuChosen (10041);
        EXPECT_EQ (proc->programs.presetName, "zzz");
    }

    // SAVE: the trimmed name as a user preset file (replacing one of that name), listed and
    // selected; a blank name writes nothing.
    TEST_F (PresetBrowser, SaveWritesAUserPresetAndListsIt)
    {
        auto c = make();
        c->applySave ("  My Sound ");
        const auto file = presetFolder().getChildFile ("My Sound.zvst");
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (proc->programs.presetName, "My Sound");
        tick (*c);
        EXPECT_EQ (c->presetBox.getSelectedId(), 10001);
        EXPECT_EQ (c->presetBox.getText(), "My Sound");

        setParam ("master", 0.25f);
        c->applySave ("My Sound");
        EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
        EXPECT_TRUE (file.loadFileAsString().contains ("presetName=\"My Sound\""));

        c->applySave ("   ");
        c->applySave ({});
        EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
        EXPECT_EQ (c->presetBox.getNumItems(), 344);
    }

    // A save that writes no file says so, whatever the box shows: a folder in the file's place,
    // a presets folder that is no folder, and a preset too large to read back (a song with
    // 128,000 automation points, 2.3 MB) all leave a warning and no file.
    TEST_F (PresetBrowser, FailedSaveSaysThePresetWasNotSaved)
    {
        juce::XmlElement bigSong ("Song");
        for (int lane = 0; lane < 32; ++lane)
        {
            juce::MemoryOutputStream points;
            for (int i = 0; i < 4000; ++i)
                points << juce::String (10000.0 + i * 0.25, 4) << ":0.5000 ";
            auto* e = bigSong.createNewChildElement ("Lane");
            e->setAttribute ("param", "master");
            e->addTextElement (points.toString().trimEnd());
        }

        struct Case { const char* what; std::function<void()> block; const char* reason; };
        const Case cases[] = {
            { "a folder in the file's place", [&] { presetFolder().getChildFile ("Mine.zvst").createDirectory(); }, "Could not write" },
            { "the presets folder is a file", [&] { presetFolder().deleteRecursively(); presetFolder().replaceWithText ("x"); }, "Could not write" },
            { "too large to read back", [&] { proc->song.fromXml (&bigSong, proc->apvts); }, "larger than 2 MB" },
        };
        for (const auto& c : cases)
        {
            presetFolder().deleteRecursively();
            presetFolder().deleteFile();
            proc->song.fromXml (nullptr, proc->apvts);
            c.block();
            auto content = make();
            messages.clear();
            content->applySave ("Mine");
            ASSERT_EQ (messages.size(), 1u) << c.what;
            EXPECT_EQ (messages[0].title, "Save preset") << c.what;
            EXPECT_TRUE (messages[0].warning) << c.what;
            EXPECT_TRUE (messages[0].text.startsWith ("The preset was not saved.")) << c.what << ": " << messages[0].text;
            EXPECT_TRUE (messages[0].text.contains (c.reason)) << c.what << ": " << messages[0].text;
            EXPECT_FALSE (presetFolder().getChildFile ("Mine.zvst").existsAsFile()) << c.what;
            EXPECT_EQ (proc->programs.presetName, "Mine") << c.what;   // the name changes as before
        }

        // A blank name is no failure: nothing is written and nothing said.
        presetFolder().deleteFile();
        proc->song.fromXml (nullptr, proc->apvts);
        auto content = make();
        messages.clear();
        content->applySave ("  ");
        EXPECT_TRUE (messages.empty());
    }

    // favourites.txt that we cannot read is kept aside before FAV writes a new one; a
    // byte-order mark is read past; a name with a line break is never written as two.
    TEST_F (PresetBrowser, FavouritesSurviveFilesTheyCannotRead)
    {
        const auto backup = favouritesFile().getSiblingFile ("favourites.txt.bak");
        const juce::String big = juce::String::repeatedString ("Init\r\n", 300000);   // over 1 MiB
        struct Case { const char* what; juce::MemoryBlock content; };
        const Case cases[] = {
            { "a byte that is not UTF-8", bytes ("Squelch Machine\r\nAcid \xff Line") },
            { "over 1 MiB", juce::MemoryBlock (big.toRawUTF8(), big.getNumBytesAsUTF8()) },
        };
        for (const auto& c : cases)
        {
            backup.deleteFile();
            favouritesFile().getParentDirectory().createDirectory();
            ASSERT_TRUE (favouritesFile().replaceWithData (c.content.getData(), c.content.getSize())) << c.what;
            auto content = make();
            EXPECT_TRUE (content->favourites.isEmpty()) << c.what;
            proc->setCurrentProgram (factoryId ("Init") - 1);
            content->toggleFavourite();
            EXPECT_EQ (favouriteBytes(), bytes ("Init")) << c.what;
            juce::MemoryBlock kept;
            backup.loadFileAsData (kept);
            EXPECT_EQ (kept, c.content) << c.what;

            // A file it could read is replaced without a copy.
            backup.deleteFile();
            content->toggleFavourite();
            EXPECT_FALSE (backup.exists()) << c.what;
        }

        const auto withMark = bytes ("\xef\xbb\xbfSquelch Machine\r\nInit");
        favouritesFile().replaceWithData (withMark.getData(), withMark.getSize());
        auto content = make();
        EXPECT_EQ (content->favourites, juce::StringArray ({ "Squelch Machine", "Init" }));

        for (const auto* name : { "Two\nLines", "Two\r\nLines", "Cr\rOnly" })
        {
            proc->setPresetName (name);
            content->toggleFavourite();
            EXPECT_EQ (favouriteBytes(), withMark) << name;   // not rewritten
            EXPECT_EQ (content->favourites, juce::StringArray ({ "Squelch Machine", "Init" })) << name;
        }
    }

    // The FIND and SAVE dialogs under the display, driven by their buttons.
    TEST_F (PresetBrowser, FindAndSaveDialogsRunAsynchronously)
    {
        auto c = make();
        juce::Component window;
        window.setBounds (0, 0, 1480, 1092);
        window.addAndMakeVisible (*c);
        window.addToDesktop (0);
        window.setVisible (true);
        const auto modal = []
        {
            ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 3000);
            return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        };

        c->findButton.triggerClick();
        auto* find = modal();
        ASSERT_NE (find, nullptr);
        EXPECT_EQ (find->getName(), "Find preset");
        ASSERT_NE (find->getTextEditor ("q"), nullptr);
        find->getTextEditor ("q")->setText ("  squelch  ");
        find->exitModalState (1);
        ztest::pumpUntil ([&] { return ! shownMenus.empty(); }, 3000);
        ASSERT_EQ (shownMenus.size(), 1u);
        EXPECT_EQ (rows (shownMenus[0]).front().second, "Squelch Machine   (Acid Bass)");

        proc->setCurrentProgram (factoryId ("Squelch Machine") - 1);
        c->saveButton.triggerClick();
        auto* save = modal();
        ASSERT_NE (save, nullptr);
        EXPECT_EQ (save->getName(), "Save preset");
        EXPECT_EQ (save->getTextEditorContents ("name"), "Squelch Machine");
        save->getTextEditor ("name")->setText ("Squelch Two");
        save->exitModalState (1);
        ztest::pumpUntil ([&] { return presetFolder().getChildFile ("Squelch Two.zvst").existsAsFile(); }, 3000);
        EXPECT_TRUE (presetFolder().getChildFile ("Squelch Two.zvst").existsAsFile());

        // A dialog still open when the content goes closes without effect.
        c->findButton.triggerClick();
        ASSERT_NE (modal(), nullptr);
        window.removeChildComponent (c.get());
        c.reset();
        ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 3000);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
}

namespace
{
    // The top bar with a user preset in the box, FAV marked and UPDATE shown, and the browser's
    // dialogs in the instrument's look.
    TEST_F (PresetBrowser, SnapshotsOfTheTopBarAndDialogs)
    {
        userPreset ("Late Night Acid");
        favouritesFile().replaceWithText ("Late Night Acid");
        zavo::UpdateInfo newer ({{}, "https://zavo.example/download", {}});
        newer.version = "2.10.0";
        newer.url = "https://zavo.example/download";
        newer.finished = true;

        auto c = make();
        c->updateSource = &newer;
        c->loadPresetId (10001);
        tick (*c);
        EXPECT_EQ (c->favButton.getButtonText(), "FAV *");
        EXPECT_TRUE (c->updateButton.isVisible());
        EXPECT_EQ (c->presetBox.getText(), "Late Night Acid");
        const auto image = ztest::saveSnapshot (*c, "instrument_preset_browser", 1480, 1092);
        // The UPDATE button's text is drawn in the filter colour.
        const auto area = c->updateButton.getBounds();
        bool tinted = false;
        for (int y = area.getY(); y < area.getBottom() && ! tinted; ++y)
            for (int x = area.getX(); x < area.getRight() && ! tinted; ++x)
                tinted = ztest::colourDistance (image.getPixelAt (x, y), zui::Colours::filter) < 60;
        EXPECT_TRUE (tinted);

        juce::Component window;
        window.setBounds (0, 0, 1480, 1092);
        window.addAndMakeVisible (*c);
        window.addToDesktop (0);
        const std::pair<std::function<void()>, const char*> dialogs[] = {
            {[&] { c->findPresetDialog(); }, "instrument_find_dialog"},
            {[&] { c->savePresetDialog(); }, "instrument_save_dialog"},
            {[&] { c->shareOnlineDialog(); }, "instrument_share_dialog"},
            {[&] { c->showCompileForDialog(); }, "instrument_compile_for_dialog"},
        };
        auto* modal = juce::ModalComponentManager::getInstance();
        for (const auto& [open, name] : dialogs)
        {
            open();
            ASSERT_TRUE (ztest::pumpUntil ([modal] { return modal->getNumModalComponents() > 0; }, 3000)) << name;
            auto* w = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0));
            ASSERT_NE (w, nullptr) << name;
            ztest::saveSnapshot (*w, name, w->getWidth(), w->getHeight());
            w->exitModalState (0);
            ASSERT_TRUE (ztest::pumpUntil ([modal] { return modal->getNumModalComponents() == 0; }, 3000)) << name;
        }
    }
}
