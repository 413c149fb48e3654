/*
 * Exercises zdaw::Settings from outside: known XML goes to disk and load() is checked against it,
 * or a record is saved and the resulting file is inspected. The AI key takes a second path,
 * through the secret store, so tests look at the file, the store and the record separately. Two
 * things outlive a record: the store's entry, which the fixture clears around tests, and
 * zdaw::uiLang(), which a successful load() sets and some tests put back to 0 themselves. Later
 * tests feed in damaged and mutated files, where a refused file must leave the record at its
 * defaults and the stored key intact.
 */
#include "app/core/Lang.h"
#include "app/core/Settings.h"
#include "platform/SecretStore.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/Mutations.h"
#include "tests/support/TempHome.h"

#include <map>

namespace
{
    // Searched for as plain text in the files under the temporary home, so it has to be a string
    // that nothing else there would contain.
    const char* const secretKey = "sk-test-7c1d2e9b44";

    class SettingsTest : public ztest::TempHomeTest
    {
    protected:
        // The store outlives a test in this process: every test starts without a stored key.
        void SetUp() override { zplat::SecretStore::user().remove (zdaw::Settings::secretProduct, zdaw::Settings::aiKeyEntry); }
        // Inside a keyring session the key stays, for the parent's look at the keyring's files.
        void TearDown() override
        {
            // Outside a session the removal in SetUp is reused, so the last test leaves no key
            // behind either.
            if (! ztest::insideKeyringSession())
                SetUp();
        }

        // Writes the declaration and the start of the root's opening tag. The caller's text must
        // finish it: self-closed after the attributes, or closed with a bracket, the children and
        // the end tag. Leaving that out produces a damaged file.
        static void writeSettings (const juce::String& rootAttributesAndChildren)
        {
            zdaw::Settings::file().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZavoStudioSettings "
                                                    + rootAttributesAndChildren);
        }

        // Asks the store directly, so a test can tell a key that was really stored from one that
        // merely sits in a record. An empty result stands for no key.
        static juce::String storedKey()
        {
            return zplat::SecretStore::user().load (zdaw::Settings::secretProduct, zdaw::Settings::aiKeyEntry);
        }

        // The file's root attributes and child tags, in file order.
        static juce::StringArray rootAttributes()
        {
            juce::StringArray names;
            // A file that does not parse gives an empty list, the same result as a root without
            // attributes.
            if (auto xml = juce::parseXML (zdaw::Settings::file()))
                for (int i = 0; i < xml->getNumAttributes(); ++i)
                    names.add (xml->getAttributeName (i));
            return names;
        }

        static juce::StringArray rootChildren()
        {
            juce::StringArray tags;
            // Repeated tags are kept, so the result also shows how many entries each list wrote.
            if (auto xml = juce::parseXML (zdaw::Settings::file()))
                for (auto* child : xml->getChildIterator())
                    tags.add (child->getTagName());
            return tags;
        }

        // The old settings file with a key in clear text moves it into the store and rewrites
        // itself at once; no file under HOME holds the key afterwards.
        void expectClearTextKeyMovesToTheStore()
        {
            // The zavoGreen mark makes load() accept theme 1 as it stands. The lang attribute
            // follows the key so that the second load can show that the rewrite kept the rest.
            writeSettings ("theme=\"1\" zavoGreen=\"1\" aiKey=\"" + juce::String (secretKey) + "\" lang=\"2\"/>");
            zdaw::Settings loaded;
            ASSERT_TRUE (loaded.load());
            EXPECT_EQ (loaded.aiKey, secretKey);
            EXPECT_EQ (loaded.theme, 1);
            EXPECT_EQ (storedKey(), secretKey);
            // Nothing here calls save(), so the missing attribute proves that load() itself
            // rewrote the file.
            EXPECT_FALSE (rootAttributes().contains ("aiKey"));
            EXPECT_EQ (ztest::filesContaining (tempHome.home(), secretKey), juce::StringArray());

            // The file no longer holds the key, so this second record can get it from the store
            // alone.
            zdaw::Settings again;
            again.load();
            EXPECT_EQ (again.aiKey, secretKey);
            EXPECT_EQ (again.lang, 2);
        }
    };
}

TEST_F (SettingsTest, DefaultsFoldersAndFileName)
{
    // The expected values are written out as literals, so a changed default must be changed here
    // too. Tests further down rely on some of them, such as theme 3 and autosave 2.
    const zdaw::Settings s;
    EXPECT_EQ (s.theme, 3);
    EXPECT_EQ (s.photoMode, 1);
    EXPECT_FLOAT_EQ (s.panelAlpha, 0.72f);
    EXPECT_FLOAT_EQ (s.photoDim, 0.5f);
    EXPECT_EQ (s.autosave, 2);
    EXPECT_EQ (s.browserW, 220);
    EXPECT_EQ (s.dockH, 340);
    EXPECT_EQ (s.knobs, juce::StringArray ({ "f_cutoff", "f_reso", "f_env", "accent", "f_drive", "fold_amt", "glide", "e2_d" }));
    EXPECT_EQ (s.plugKnobs, (std::array<int, 8> { { 0, 1, 2, 3, 4, 5, 6, 7 } }));
    EXPECT_TRUE (s.glow && s.idleSilent && s.browserOpen && s.dockOpen);
    EXPECT_FALSE (s.clockIn || s.clockOut);
    EXPECT_EQ (s.renderThreads, -1);   // the render pool sizes itself

    const auto root = tempHome.documents().getChildFile ("ZavoStudio");
    EXPECT_EQ (zdaw::Settings::folder(), root);
    EXPECT_EQ (zdaw::Settings::projectFolder(), root.getChildFile ("Projecten"));
    EXPECT_EQ (zdaw::Settings::exportFolder(), root.getChildFile ("Export"));
    EXPECT_EQ (zdaw::Settings::backupFolder(), root.getChildFile ("Backups"));
    // No load() or save() has run yet in this test, so the folders must exist without either.
    EXPECT_TRUE (root.getChildFile ("Projecten").isDirectory() && root.getChildFile ("Backups").isDirectory());
    EXPECT_EQ (zdaw::Settings::file(), root.getChildFile ("settings.xml"));

    // No file: the record and the interface language stay as they are.
    zdaw::Settings loaded;
    // 1 and 2 differ from the defaults 3 and 0, so a load() that reset anything on a missing file
    // would show.
    loaded.theme = 1;
    zdaw::uiLang() = 2;
    EXPECT_FALSE (loaded.load());
    EXPECT_EQ (loaded.theme, 1);
    EXPECT_EQ (zdaw::uiLang(), 2);
    zdaw::uiLang() = 0;
}

TEST_F (SettingsTest, RoundTripInTheFileOrderWithoutTheKey)
{
    // The numbers and switches below differ from their defaults, so a field that save() or load()
    // forgets shows up as a mismatch. Several are 0 or false, which must not be mistaken for an
    // absent value.
    zdaw::Settings s;
    s.theme = 0;
    s.photoMode = 3;
    // The apostrophe and the ampersand check that XML escaping is undone on the way back.
    s.photoPath = "/home/u/Foto's/zee & strand.jpg";
    s.panelAlpha = 0.725f;
    s.photoDim = 0.0f;
    s.glow = false;
    s.autosave = 0;
    s.lastProject = "/p/Acid Night.zavodaw";
    s.sampleFolders = { "/samples/a", "/samples/b" };
    s.pluginFolders = { "/vst3" };
    s.recent = { "/p/one.zavodaw", "/p/two.zavodaw" };
    s.aiKey = secretKey;
    s.browserW = 300;
    s.dockH = 500;
    s.midiOut = "midi-out-id";
    s.planEndpoint = "https://plan.example";
    s.clockOut = true;
    s.clockIn = true;
    s.lang = 4;
    s.idleSilent = false;
    s.renderThreads = 0;
    s.knobs.set (7, "lfo_rate");
    s.plugKnobs[0] = 42;
    s.browserOpen = false;
    s.dockOpen = false;
    // The record owns this element. save() writes it as a child of the root under its own tag
    // name, ahead of the folder lists.
    s.deviceSetup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    s.deviceSetup->setAttribute ("deviceType", "JACK");
    ASSERT_TRUE (s.save());

    // The comparison is exact, so a new attribute must be added here at the place where save()
    // writes it. The key has no entry in this list.
    EXPECT_EQ (rootAttributes(), juce::StringArray ({ "theme", "zavoGreen", "photoMode", "photoPath", "panelAlpha", "photoDim",
                                                       "glow", "autosave", "lastProject", "knobs", "idleSilent", "renderThreads", "lang",
                                                       "midiOut", "planEndpoint", "clockOut", "clockIn", "plugKnobs", "browserW", "dockH", "browserOpen",
                                                       "dockOpen" }));
    EXPECT_EQ (rootChildren(), juce::StringArray ({ "DEVICESETUP", "SampleFolder", "SampleFolder", "PluginFolder", "Recent", "Recent" }));
    const auto text = zdaw::Settings::file().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Without this mark a stored theme is not taken over: theme 1 alone loads as 3, as the table
    // in the next test shows.
    EXPECT_TRUE (text.contains ("zavoGreen=\"1\""));
    // The float nearest to 0.725 is about 0.72500002. The file must hold the short decimal, not
    // those extra digits.
    EXPECT_TRUE (text.contains ("panelAlpha=\"0.725\""));
    EXPECT_TRUE (text.contains ("plugKnobs=\"42,1,2,3,4,5,6,7\""));
    EXPECT_EQ (ztest::filesContaining (tempHome.home(), secretKey), juce::StringArray());
    // Written through a temporary sibling, of which nothing is left.
    EXPECT_EQ (zdaw::Settings::folder().findChildFiles (juce::File::findFiles, false).size(), 1);

    zdaw::Settings loaded;
    ASSERT_TRUE (loaded.load());
    EXPECT_EQ (zdaw::uiLang(), 4);   // the loaded language applies at once
    zdaw::uiLang() = 0;
    EXPECT_EQ (loaded.theme, 0);
    EXPECT_EQ (loaded.photoMode, 3);
    EXPECT_EQ (loaded.photoPath, s.photoPath);
    EXPECT_FLOAT_EQ (loaded.panelAlpha, 0.725f);
    EXPECT_FLOAT_EQ (loaded.photoDim, 0.0f);
    EXPECT_FALSE (loaded.glow);
    EXPECT_EQ (loaded.autosave, 0);
    EXPECT_EQ (loaded.lastProject, s.lastProject);
    EXPECT_EQ (loaded.sampleFolders, s.sampleFolders);
    EXPECT_EQ (loaded.pluginFolders, s.pluginFolders);
    EXPECT_EQ (loaded.recent, s.recent);
    EXPECT_EQ (loaded.aiKey, secretKey);   // from the store
    EXPECT_EQ (loaded.browserW, 300);
    EXPECT_EQ (loaded.dockH, 500);
    EXPECT_EQ (loaded.midiOut, "midi-out-id");
    EXPECT_EQ (loaded.planEndpoint, "https://plan.example");
    EXPECT_EQ (zdaw::Settings().planEndpoint, "");   // no service address is built in
    EXPECT_TRUE (loaded.clockOut && loaded.clockIn);
    EXPECT_EQ (loaded.lang, 4);
    EXPECT_FALSE (loaded.idleSilent || loaded.browserOpen || loaded.dockOpen);
    EXPECT_EQ (loaded.renderThreads, 0);
    EXPECT_EQ (loaded.knobs, s.knobs);
    EXPECT_EQ (loaded.plugKnobs, s.plugKnobs);
    ASSERT_NE (loaded.deviceSetup, nullptr);
    EXPECT_EQ (loaded.deviceSetup->getStringAttribute ("deviceType"), "JACK");

    // An empty key removes the stored one.
    loaded.aiKey = {};
    // Saving a record with an empty key deletes the stored one, so a record must have fetched the
    // key before it is saved. That is why load() fetches it even when it refuses the file, which a
    // later test checks.
    loaded.save();
    EXPECT_EQ (storedKey(), "");
}

TEST_F (SettingsTest, AttributesAreClampedOrDefaultedOnLoad)
{
    // One row per load: the root's attributes, the field to look at and its value, with booleans
    // as 0 or 1.
    struct Case
    {
        const char* attributes;
        const char* field;
        int expected;
    };
    // A number outside its range goes to the nearest end, not to the default: photoMode 7 becomes
    // 3 although the default is 1, and lang 8 becomes 5.
    const Case cases[] = {
        { "theme=\"1\"", "theme", 3 },   // no zavoGreen: the green theme
        { "theme=\"1\" zavoGreen=\"1\"", "theme", 1 },
        { "theme=\"-4\" zavoGreen=\"1\"", "theme", 0 },
        { "theme=\"9\" zavoGreen=\"1\"", "theme", 3 },
        { "photoMode=\"7\"", "photoMode", 3 },
        { "photoMode=\"-2\"", "photoMode", 0 },
        { "lang=\"8\"", "lang", 5 },
        { "lang=\"-1\"", "lang", 0 },
        { "autosave=\"0\"", "autosave", 0 },
        { "", "autosave", 2 },           // absent: 2, whatever the record held
        { "browserW=\"5\"", "browserW", 5 },   // not clamped
        { "", "browserW", 999 },         // absent: the record's value
        { "glow=\"0\"", "glow", 0 },
        { "", "glow", 1 },
        { "clockIn=\"true\"", "clockIn", 1 },   // the framework's boolean rule
        { "", "idleSilent", 1 },
    };

    for (const auto& c : cases)
    {
        writeSettings (juce::String (c.attributes) + "/>");
        zdaw::Settings s;
        // These values differ from the defaults to separate two rules for an absent attribute.
        // Autosave goes from 7 back to 2 and the two switches from false to true, while browserW
        // keeps its 999.
        s.autosave = 7;
        s.browserW = 999;
        s.glow = false;
        s.idleSilent = false;
        ASSERT_TRUE (s.load()) << c.attributes;
        const std::map<juce::String, int> values { { "theme", s.theme }, { "photoMode", s.photoMode }, { "lang", s.lang },
                                                   { "autosave", s.autosave }, { "browserW", s.browserW }, { "glow", s.glow },
                                                   { "clockIn", s.clockIn }, { "idleSilent", s.idleSilent } };
        // at() throws for a field name that is not in the map, so a misspelt row fails instead of
        // being compared with a fresh 0.
        EXPECT_EQ (values.at (c.field), c.expected) << c.attributes;
    }
}

// The panels' opacity and the photo's dimming stay within the settings dialog's range, and a
// value that is not a number reads as the default: "nan" once left the window almost unreadable.
TEST_F (SettingsTest, OpacityAndDimmingStayWithinTheDialogsRange)
{
    struct Case
    {
        const char* attributes;
        float alpha, dim;
    };
    // Finite values are clamped, the opacity to 0.18 to 0.95 and the dimming to 0 to 0.7, so 7
    // becomes 0.95. Infinite ones, including 1e999, which overflows, give the default instead. The
    // test for a finite number must therefore come before the clamp, which alone would turn inf
    // into 0.95.
    const Case cases[] = {
        { "panelAlpha=\"0.35\" photoDim=\"0.15\"", 0.35f, 0.15f },
        { "panelAlpha=\"0.725\" photoDim=\"0\"", 0.725f, 0.0f },   // between the buttons: kept
        { "panelAlpha=\"nan\" photoDim=\"nan\"", 0.72f, 0.5f },
        { "panelAlpha=\"inf\" photoDim=\"-inf\"", 0.72f, 0.5f },
        { "panelAlpha=\"1e999\" photoDim=\"-1e999\"", 0.72f, 0.5f },
        { "panelAlpha=\"0\" photoDim=\"1\"", 0.18f, 0.7f },
        { "panelAlpha=\"7\" photoDim=\"-3\"", 0.95f, 0.0f },
        { "", 0.72f, 0.5f },
    };

    for (const auto& c : cases)
    {
        writeSettings (juce::String (c.attributes) + "/>");
        zdaw::Settings s;
        ASSERT_TRUE (s.load()) << c.attributes;
        EXPECT_FLOAT_EQ (s.panelAlpha, c.alpha) << c.attributes;
        EXPECT_FLOAT_EQ (s.photoDim, c.dim) << c.attributes;
    }
}

TEST_F (SettingsTest, ListsFromTheFile)
{
    juce::String children;
    for (auto path : { "/s/a", "/s/a", "/s/A" })
        children << "<SampleFolder path=\"" << path << "\"/>";
    children << "<PluginFolder path=\"/v\"/><PluginFolder path=\"/v\"/>";
    // Twelve different projects and then the first again. Loading keeps the file's order, unlike
    // addRecent(), which puts the latest in front, so the list runs from 1 to 10 and the rest is
    // dropped.
    for (int i = 1; i <= 12; ++i)
        children << "<Recent path=\"/p/" << i << ".zavodaw\"/>";
    children << "<Recent path=\"/p/1.zavodaw\"/>";
    writeSettings ("knobs=\"a,b,c,d,e,f,g\" plugKnobs=\"5,9\">" + children + "</ZavoStudioSettings>");

    zdaw::Settings s;
    ASSERT_TRUE (s.load());
    EXPECT_EQ (s.sampleFolders, juce::StringArray ({ "/s/a", "/s/A" }));   // exact comparison
    EXPECT_EQ (s.pluginFolders, juce::StringArray ({ "/v" }));
    ASSERT_EQ (s.recent.size(), 10);
    EXPECT_EQ (s.recent[0], "/p/1.zavodaw");
    EXPECT_EQ (s.recent[9], "/p/10.zavodaw");
    EXPECT_EQ (s.knobs, zdaw::Settings().knobs);   // seven entries: the defaults stay
    // The two lists treat a short value differently: knobs is refused as a whole, while plugKnobs
    // fills the slots it has. Here 5 and 9 land in slots 0 and 1, and slots 2 to 7 keep their own
    // index.
    EXPECT_EQ (s.plugKnobs, (std::array<int, 8> { { 5, 9, 2, 3, 4, 5, 6, 7 } }));

    writeSettings ("knobs=\"a,b,c,d,e,f,g,\" plugKnobs=\"x,,3\"/>");
    ASSERT_TRUE (s.load());
    EXPECT_EQ (s.knobs, juce::StringArray ({ "a", "b", "c", "d", "e", "f", "g", "" }));   // eight pieces
    // A piece without a number counts as 0 and still takes its slot, so x, nothing and 3 give 0, 0
    // and 3. Skipping the empty piece would have moved the 3 to slot 1.
    EXPECT_EQ (s.plugKnobs, (std::array<int, 8> { { 0, 0, 3, 3, 4, 5, 6, 7 } }));
}

TEST_F (SettingsTest, RecentListKeepsTenNewestFirstWithoutDuplicates)
{
    zdaw::Settings s;
    const auto project = [] (int i) { return juce::File ("/p/" + juce::String (i) + ".zavodaw"); };
    for (int i = 1; i <= 10; ++i)
        s.addRecent (project (i));
    EXPECT_EQ (s.recent[0], project (10).getFullPathName());

    s.addRecent (project (11));   // an eleventh drops the oldest
    ASSERT_EQ (s.recent.size(), 10);
    EXPECT_EQ (s.recent[0], project (11).getFullPathName());
    EXPECT_FALSE (s.recent.contains (project (1).getFullPathName()));

    // The list now runs from 11 down to 2, so this is project 9. It is copied out because
    // addRecent() reorders the list.
    const auto third = s.recent[2];
    s.addRecent (juce::File (third));
    ASSERT_EQ (s.recent.size(), 10);
    EXPECT_EQ (s.recent[0], third);
    // The search starts at index 1, past the entry just moved to the front, so -1 means that no
    // second copy is left.
    EXPECT_EQ (s.recent.indexOf (third, false, 1), -1);
}

TEST_F (SettingsTest, FormerFolderIsCopiedOnlyWhenTheNewOneIsMissing)
{
    // The new folder must not exist yet when migrateFormerFolder() runs, so the test fills the
    // former one alone.
    const auto former = tempHome.documents().getChildFile ("ZavoDAW");
    const auto current = tempHome.documents().getChildFile ("ZavoStudio");
    ASSERT_TRUE (former.getChildFile ("Projecten").createDirectory());
    ASSERT_TRUE (former.getChildFile ("Projecten/song.zavodaw").replaceWithText ("old song"));
    ASSERT_TRUE (former.getChildFile ("settings.xml").replaceWithText ("<ZavoStudioSettings theme=\"2\" zavoGreen=\"1\"/>"));

    ASSERT_TRUE (zdaw::Settings::migrateFormerFolder());
    EXPECT_EQ (current.getChildFile ("Projecten/song.zavodaw").loadFileAsString(), "old song");
    EXPECT_TRUE (former.getChildFile ("Projecten/song.zavodaw").existsAsFile());   // the former stays
    // The new folder's settings.xml can come from the copy alone, so theme 2 shows that the
    // settings moved along with the projects. Migration has to precede the first load() for this
    // to work.
    zdaw::Settings s;
    ASSERT_TRUE (s.load());
    EXPECT_EQ (s.theme, 2);

    // Both present: nothing is copied.
    ASSERT_TRUE (former.getChildFile ("later.txt").replaceWithText ("x"));
    EXPECT_FALSE (zdaw::Settings::migrateFormerFolder());
    EXPECT_FALSE (current.getChildFile ("later.txt").exists());
}

TEST_F (SettingsTest, DamagedFileIsKeptAsBackupAndTheRecordKeepsItsValues)
{
    const juce::String damaged = "<ZavoStudioSettings theme=\"1\" zavoGreen=\"1\" lang=\"2";   // cut off
    zdaw::Settings::file().replaceWithText (damaged);

    zdaw::Settings s;
    EXPECT_FALSE (s.load());
    // The readable start of the text says theme 1, so a 3 here shows that nothing from a refused
    // file reaches the record.
    EXPECT_EQ (s.theme, 3);
    EXPECT_EQ (s.lang, 0);
    EXPECT_EQ (zdaw::Settings::folder().getChildFile ("settings.xml.bak").loadFileAsString(), damaged);

    // A file that is XML but not ours is treated the same.
    zdaw::Settings::file().replaceWithText ("<Other theme=\"1\"/>");
    // This text parses; it is the root's tag name that makes load() refuse it.
    EXPECT_FALSE (s.load());
    EXPECT_EQ (s.theme, 3);
}

TEST_F (SettingsTest, DamagedFileDoesNotCostTheStoredKey)
{
    zdaw::Settings first;
    first.aiKey = secretKey;
    ASSERT_TRUE (first.save());

    zdaw::Settings::file().replaceWithText ("not xml");
    zdaw::Settings s;
    EXPECT_FALSE (s.load());
    // load() reports failure yet has filled in the key. With an empty key here, the save() below
    // would delete the stored one.
    EXPECT_EQ (s.aiKey, secretKey);
    s.theme = 0;
    s.save();   // e.g. the next splitter move
    EXPECT_EQ (storedKey(), secretKey);
}

TEST_F (SettingsTest, ClearTextKeyOfAnOldFileMovesToTheStore)
{
    expectClearTextKeyMovesToTheStore();
}

TEST_F (SettingsTest, ClearTextKeyMovesIntoTheKeyring)
{
    // The test plays two roles. Outside a session it starts one and then searches the home for the
    // key in clear text; inside, it skips this block and performs the move itself.
    if (! ztest::insideKeyringSession())
    {
        ztest::runInKeyringSession();
        // A skip raised inside the helper ends the helper but not this test, so it has to be asked
        // for here.
        if (! IsSkipped())
        {
            EXPECT_EQ (ztest::filesContaining (tempHome.home(), secretKey), juce::StringArray());
        }
        return;
    }
    ASSERT_TRUE (zplat::SecretStore::user().remembersSecrets());
    expectClearTextKeyMovesToTheStore();
    EXPECT_EQ (zdaw::Settings::takeSecretNotice(), "");
}

// Seeded malformed variants of a full settings file: loading never crashes, the clamped fields
// stay in range, the lists keep their rules, a file that is refused is kept whole as the backup,
// and the record saves and loads again afterwards.
TEST_F (SettingsTest, BrokenFilesLoadIntoASaneRecord)
{
    // save() produces the text to mutate, so the variants start from the real format, with list
    // entries and a device element to damage.
    zdaw::Settings full;
    full.sampleFolders = { "/s/a", "/s/b" };
    full.recent = { "/p/1.zavodaw", "/p/2.zavodaw", "/p/3.zavodaw" };
    full.deviceSetup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    full.deviceSetup->setAttribute ("audioOutputDeviceName", "system");
    ASSERT_TRUE (full.save());
    const auto sample = zdaw::Settings::file().loadFileAsString();
    const auto backup = zdaw::Settings::folder().getChildFile ("settings.xml.bak");

    for (const auto& text : ztest::Mutations::ofText (sample, 118, 300))
    {
        // Written as raw UTF-8 bytes so that the file holds exactly the variant, because the
        // backup is compared with it below.
        ASSERT_TRUE (zdaw::Settings::file().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        // Otherwise the backup of an earlier variant could pass for this one's.
        backup.deleteFile();
        zdaw::Settings s;
        const bool parsed = s.load();
        const auto shown = text.substring (0, 80).quoted();

        ASSERT_TRUE (s.theme >= 0 && s.theme <= 3) << shown;
        ASSERT_TRUE (s.photoMode >= 0 && s.photoMode <= 3) << shown;
        ASSERT_TRUE (s.lang >= 0 && s.lang <= 5) << shown;
        ASSERT_LE (s.recent.size(), zdaw::Settings::maxRecent) << shown;
        ASSERT_EQ (s.knobs.size(), 8) << shown;
        // An empty variant is exempt: neither a backup nor the defaults are demanded for it.
        if (! parsed && text.isNotEmpty())
        {
            ASSERT_EQ (backup.loadFileAsString(), text) << shown;
            ASSERT_EQ (s.theme, 3) << shown;   // the defaults stay
        }

        // Whatever load() accepted must survive being written and read again. Equal lists on the
        // second load show that the first had already removed the duplicates and the surplus.
        ASSERT_TRUE (s.save()) << shown;
        zdaw::Settings again;
        ASSERT_TRUE (again.load()) << shown;
        ASSERT_EQ (again.recent, s.recent) << shown;
        ASSERT_EQ (again.sampleFolders, s.sampleFolders) << shown;
    }
    // Variants that loaded have set the interface language, so it is put back for the tests that
    // follow.
    zdaw::uiLang() = 0;
}
