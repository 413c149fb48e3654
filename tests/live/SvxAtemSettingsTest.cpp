/*
 * Checks how the switcher client loads and saves its settings, using real files below a temporary
 * home. The fixture builds one client before the test body runs, and building a client is what
 * reads atem.xml, so a test that needs other contents seeds the file first and then makes a new
 * client. setSettings writes both atem.xml and belang.json, and a further makeClient shows what
 * really reached the disk. bridgeKey and customKey take a separate path through the secret store;
 * the last two tests follow them, first with a store that lasts for the session only and then with
 * a keyring.
 */
#include "SwitcherFixture.h"

#include "tests/support/KeyringSession.h"

using namespace ztest;
using svx::zatem::AtemClient;
using svx::zatem::AtemSettings;

namespace
{
    struct SwitcherSettingsTest : SwitcherTest
    {
        static juce::File file() { return AtemClient::settingsFile(); }
        static juce::File belang() { return AtemClient::folder().getChildFile ("belang.json"); }

        // The assertion needs a void function and leaves only this helper when it fails, so the
        // calling test would go on with whatever file is there.
        static void seed (const juce::File& f, const juce::String& text)
        {
            f.getParentDirectory().createDirectory();
            ASSERT_TRUE (f.replaceWithText (text));
        }

        // Gives the root's attributes in the order they stand in the file. A file that does not
        // parse gives an empty list, which then fails the comparison with the expected order.
        static juce::StringArray attributeNames (const juce::File& f)
        {
            juce::StringArray names;
            if (auto xml = juce::parseXML (f))
                for (int i = 0; i < xml->getNumAttributes(); ++i)
                    names.add (xml->getAttributeName (i));
            return names;
        }

        // Asks the store itself, past the client, so a key found here was really handed over and
        // not just held in the client's memory.
        static juce::String storedKey (const char* entry)
        {
            return zplat::SecretStore::user().load (AtemSettings::secretProduct, entry);
        }
    };

    // The order in which a save writes the attributes. bridgeKey and customKey are absent, because
    // a save with no clear keys to preserve leaves them out; the test for old clear keys inserts
    // them itself.
    const juce::StringArray attributeOrder { "ip", "beats", "rnd", "rmin", "rmax", "mode", "trans", "mask", "bpm",
                                             "target", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8",
                                             "clock2", "vmode", "mbps", "sdest", "bridgeIp", "customUrl", "recName" };
}

TEST_F (SwitcherSettingsTest, DefaultsAndBeatChoices)
{
    EXPECT_EQ (AtemSettings::beatChoices(), (juce::Array<int> { 1, 2, 3, 4, 6, 8, 12, 16, 32 }));
    // SetUp made this client with nothing seeded, so the values below are the defaults that later
    // tests fall back on.
    const auto s = client->getSettings();
    EXPECT_EQ (s.ip, "192.168.10.240");
    EXPECT_EQ (s.beats, 4);
    EXPECT_FALSE (s.rnd);
    EXPECT_EQ (s.rmin, 2);
    EXPECT_EQ (s.rmax, 8);
    EXPECT_EQ (s.mode, 1);
    EXPECT_EQ (s.trans, 0);
    EXPECT_EQ (s.mask, 15);
    EXPECT_EQ (s.bpm, 128.0f);
    EXPECT_EQ (s.target, 0);
    EXPECT_EQ (s.stars, (std::array<int, 8> { 3, 3, 3, 3, 3, 3, 3, 3 }));
    EXPECT_EQ (s.clock2, 0);
    EXPECT_EQ (s.vmode, -1);
    EXPECT_EQ (s.mbps, 0);
    EXPECT_EQ (s.sdest, 0);
    EXPECT_TRUE (s.bridgeIp.isEmpty() && s.bridgeKey.isEmpty() && s.customUrl.isEmpty() && s.customKey.isEmpty() && s.recName.isEmpty());
    EXPECT_FALSE (client->wantConnect.load());   // loading connects nowhere
    EXPECT_EQ (AtemClient::folder(), tempHome.documents().getChildFile ("Sorvantix"));
    EXPECT_TRUE (AtemClient::folder().isDirectory());
}

TEST_F (SwitcherSettingsTest, SeededFilesLoadWithBeatsAndStarsChecked)
{
    struct Case
    {
        const char* text;
        int beats;
        int star3;
    };
    // Beats must be one of beatChoices, otherwise the default returns: 5 is not in the list and
    // gives 4, while 12 and 32 pass. Stars are clamped to 1..5 instead: 9 gives 5, and 0 and -4
    // give 1. The last three texts are refused as a whole, so even the valid beats of 8 in two of
    // them is dropped.
    const Case cases[] = {
        { "<ZavoPanelAtem ip=\"127.0.0.1\" beats=\"5\" s3=\"9\"/>", 4, 5 },
        { "<ZavoPanelAtem ip=\"127.0.0.1\" beats=\"12\" s3=\"0\"/>", 12, 1 },
        { "<ZavoPanelAtem ip=\"\" beats=\"32\" s3=\"-4\"/>", 32, 1 },
        { "<Anders beats=\"16\" s3=\"4\"/>", 16, 4 },               // the root's name is not checked
        { "<ZavoPanelAtem beats=\"8\" s3=\"2\"", 4, 3 },             // cut off: the defaults
        { "not xml at all", 4, 3 },
        { "<!DOCTYPE x [<!ENTITY a \"b\">]><ZavoPanelAtem beats=\"8\"/>", 4, 3 },   // refused by the guarded entry
    };
    for (const auto& c : cases)
    {
        // Each pass overwrites the same atem.xml, and the client made after it is the one that
        // reads the new text.
        seed (file(), c.text);
        auto loaded = makeClient();
        const auto s = loaded->getSettings();
        EXPECT_EQ (s.beats, c.beats) << c.text;
        EXPECT_EQ (s.stars[2], c.star3) << c.text;
        // s1 is in none of the texts, so the first star keeps its default even when s3 beside it
        // is corrected.
        EXPECT_EQ (s.stars[0], 3) << c.text;
    }

    // A refused file is kept whole beside the one the next save writes.
    const auto backup = AtemClient::folder().getChildFile ("atem.xml.bak");
    // Three texts were refused in turn and the backup holds the last, so a newer refused file
    // replaces an older backup. It is already there before saveSettings is called.
    EXPECT_EQ (backup.loadFileAsString(), cases[std::size (cases) - 1].text);
    // This client meets the refused file again, starts from the defaults and writes them. The
    // backup has to survive that save, while atem.xml becomes readable XML.
    makeClient()->saveSettings();
    EXPECT_EQ (backup.loadFileAsString(), cases[std::size (cases) - 1].text);
    EXPECT_NE (juce::parseXML (file()), nullptr);

    // Values out of range other than beats and stars stay as they are.
    seed (file(), "<ZavoPanelAtem ip=\"127.0.0.1\" mask=\"999\" rmin=\"50\" bpm=\"500.25\" vmode=\"77\" recName=\"dienst\"/>");
    const auto s = makeClient()->getSettings();
    EXPECT_EQ (s.ip, "127.0.0.1");
    EXPECT_EQ (s.mask, 999);
    EXPECT_EQ (s.rmin, 50);
    // 500.25 has an exact binary form, so comparing floats for equality is sound here; the other
    // tempos in these tests are chosen the same way.
    EXPECT_EQ (s.bpm, 500.25f);
    EXPECT_EQ (s.vmode, 77);
    EXPECT_EQ (s.recName, "dienst");

    // A tempo that no float holds counts as not given: belang.json stays JSON.
    for (const auto* bpm : { "1e300", "-1e39", "nan", "inf" })
    {
        // The largest float is about 3.4e38, so 1e300 and -1e39 would both turn into infinities if
        // they were simply narrowed.
        seed (file(), juce::String ("<ZavoPanelAtem bpm=\"") + bpm + "\"/>");
        const auto read = makeClient()->getSettings();
        EXPECT_EQ (read.bpm, 128.0f) << bpm;
        // JSON has no spelling for infinity or NaN. One such number in the text would make the
        // whole document unreadable, not just its tempo.
        EXPECT_TRUE (juce::JSON::parse (read.toBelangJson()).isObject()) << read.toBelangJson();
    }
}

TEST_F (SwitcherSettingsTest, InstrumentsFileIsTheFallback)
{
    // The fixture's client goes first, so that the file is deleted and the other folder filled
    // with no client alive. The next one then finds only the fallback.
    client = nullptr;
    file().deleteFile();
    // This file has another root name, a clock attribute that the panel's own file lacks, and no
    // target, stars or vmode.
    seed (tempHome.documents().getChildFile ("ZavoVST/atem.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZavoVSTAtem ip=\"127.0.0.1\" beats=\"8\" rnd=\"1\" rmin=\"3\" rmax=\"12\" mode=\"0\""
          " trans=\"1\" mask=\"7\" clock=\"0\" bpm=\"96.5\"/>");
    client = makeClient();
    auto s = client->getSettings();
    EXPECT_EQ (s.ip, "127.0.0.1");
    EXPECT_EQ (s.beats, 8);
    EXPECT_TRUE (s.rnd);
    EXPECT_EQ (s.rmin, 3);
    EXPECT_EQ (s.rmax, 12);
    EXPECT_EQ (s.mode, 0);
    EXPECT_EQ (s.trans, 1);
    EXPECT_EQ (s.mask, 7);
    EXPECT_EQ (s.bpm, 96.5f);
    // What the fallback does not give keeps its default, just as with a partial file of the
    // panel's own.
    EXPECT_EQ (s.target, 0);
    EXPECT_EQ (s.stars[4], 3);
    EXPECT_EQ (s.vmode, -1);
    // Loading from the fallback copies nothing; the panel's own file appears only with the save
    // below.
    EXPECT_FALSE (file().exists());

    client->setSettings (s);
    EXPECT_TRUE (file().existsAsFile());
    // The first save writes the full set in the usual order, so clock from the fallback is not
    // carried over.
    EXPECT_EQ (attributeNames (file()), attributeOrder);
    EXPECT_EQ (makeClient()->getSettings().bpm, 96.5f);
}

TEST_F (SwitcherSettingsTest, SaveRoundTripInTheFilesOrder)
{
    // Every field set here differs from its default, so one that is lost on the way to the file or
    // back shows up as a mismatch. The two keys stay empty, which is why the plain attribute order
    // is expected.
    AtemSettings s;
    s.ip = "127.0.0.1";
    s.beats = 16;
    s.rnd = true;
    s.rmin = 3;
    s.rmax = 12;
    s.mode = 2;
    s.trans = 1;
    s.mask = 0xA5;
    s.bpm = 120.5f;
    s.target = 2;
    s.stars = { 1, 2, 3, 4, 5, 4, 3, 2 };
    s.clock2 = 1;
    s.vmode = 10;
    s.mbps = 8;
    s.sdest = 2;
    s.bridgeIp = "127.0.0.9";
    s.customUrl = "rtmp://127.0.0.1/live";
    // Ampersand, quotes and angle brackets must be escaped inside an attribute, and the accented
    // letters must survive as UTF-8.
    s.recName = juce::String (juce::CharPointer_UTF8 ("Zondag & \"dienst\" <\xc3\xa9\xc3\xa9n>"));
    client->setSettings (s);

    EXPECT_EQ (attributeNames (file()), attributeOrder);
    auto xml = juce::parseXML (file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZavoPanelAtem");
    EXPECT_EQ (xml->getStringAttribute ("rnd"), "1");
    EXPECT_EQ (xml->getStringAttribute ("bpm"), "120.5");
    EXPECT_TRUE (file().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // A new client has only the file to go by; asking the old one would just return what it was
    // given.
    const auto back = makeClient()->getSettings();
    EXPECT_EQ (back.ip, s.ip);
    EXPECT_EQ (back.beats, s.beats);
    EXPECT_EQ (back.rnd, s.rnd);
    EXPECT_EQ (back.rmin, s.rmin);
    EXPECT_EQ (back.rmax, s.rmax);
    EXPECT_EQ (back.mode, s.mode);
    EXPECT_EQ (back.trans, s.trans);
    EXPECT_EQ (back.mask, s.mask);
    EXPECT_EQ (back.bpm, s.bpm);
    EXPECT_EQ (back.target, s.target);
    EXPECT_EQ (back.stars, s.stars);
    EXPECT_EQ (back.clock2, s.clock2);
    EXPECT_EQ (back.vmode, s.vmode);
    EXPECT_EQ (back.mbps, s.mbps);
    EXPECT_EQ (back.sdest, s.sdest);
    EXPECT_EQ (back.bridgeIp, s.bridgeIp);
    EXPECT_EQ (back.customUrl, s.customUrl);
    EXPECT_EQ (back.recName, s.recName);

    // connectTo keeps the address in the file.
    sim.silent = true;
    // No pass is run after this call and the client has no thread, so the address is in the file
    // before any answer could be handled.
    client->connectTo ("127.0.0.2");
    EXPECT_EQ (juce::parseXML (file())->getStringAttribute ("ip"), "127.0.0.2");
}

TEST_F (SwitcherSettingsTest, BelangJsonBytes)
{
    AtemSettings s;
    s.bpm = 120.5f;
    s.beats = 8;
    s.rnd = true;
    s.rmin = 2;
    s.rmax = 16;
    s.mask = 13;
    s.stars = { 5, 1, 3, 3, 2, 3, 3, 4 };
    client->setSettings (s);

    juce::MemoryBlock raw;
    // The raw bytes are compared because reading the file as text could hide a byte-order mark.
    // Order of members, two-space indent, CRLF and the absence of a final line break all count.
    ASSERT_TRUE (belang().loadFileAsData (raw));
    const juce::String expected = "{\r\n"
                                  "  \"bpm\": 120.5,\r\n"
                                  "  \"beats\": 8,\r\n"
                                  "  \"random\": true,\r\n"
                                  "  \"minBeats\": 2,\r\n"
                                  "  \"maxBeats\": 16,\r\n"
                                  "  \"mask\": 13,\r\n"
                                  "  \"stars\": [\r\n"
                                  "    5,\r\n    1,\r\n    3,\r\n    3,\r\n    2,\r\n    3,\r\n    3,\r\n    4\r\n"
                                  "  ]\r\n"
                                  "}";
    EXPECT_EQ (raw.toString(), expected);
    // 0xEF begins a UTF-8 byte-order mark. The cast is needed where char is signed: the byte would
    // otherwise compare as a negative number and never equal 0xEF.
    EXPECT_NE ((juce::uint8) static_cast<const char*> (raw.getData())[0], 0xEF);

    s.rnd = false;
    s.bpm = 128.0f;
    client->setSettings (s);
    // The second save must replace the file whole. It is parsed this time, so only the values
    // matter and not how 128 is spelled.
    juce::var parsed = juce::JSON::parse (belang());
    EXPECT_FALSE ((bool) parsed["random"]);
    EXPECT_EQ ((double) parsed["bpm"], 128.0);
    EXPECT_EQ (juce::parseXML (file())->getStringAttribute ("rnd"), "0");
}

// Without a keyring the store keeps keys for the session only: an older file's clear keys stay
// in it, unchanged, and no new key is ever written in clear.
TEST_F (SwitcherSettingsTest, OldClearKeysStayWhileTheStoreIsSessionOnly)
{
    // The rest holds only for a store that forgets. With one that remembers, the old keys would
    // leave the file, as the next test expects.
    ASSERT_FALSE (zplat::SecretStore::user().remembersSecrets());
    seed (file(), "<ZavoPanelAtem ip=\"127.0.0.1\" bridgeIp=\"127.0.0.9\" bridgeKey=\"oud-brug-geheim\""
                  " customUrl=\"rtmp://127.0.0.1/eigen\" customKey=\"oud-eigen-geheim\" recName=\"x\"/>");
    client = makeClient();
    auto s = client->getSettings();
    EXPECT_EQ (s.bridgeKey, "oud-brug-geheim");
    EXPECT_EQ (s.customKey, "oud-eigen-geheim");

    // Changing an unrelated field forces a rewrite of the file, which must carry the old keys
    // along; dropping them would lose the only lasting copy.
    s.beats = 8;
    client->setSettings (s);
    auto names = attributeOrder;
    // Each key stands right after its address. bridgeIp is at index 22, so bridgeKey goes to 23;
    // that moves customUrl to 24, and customKey goes to 25. The second index must therefore be
    // looked up after the first insertion.
    names.insert (names.indexOf ("bridgeIp") + 1, "bridgeKey");
    names.insert (names.indexOf ("customUrl") + 1, "customKey");
    EXPECT_EQ (attributeNames (file()), names);
    EXPECT_EQ (juce::parseXML (file())->getStringAttribute ("bridgeKey"), "oud-brug-geheim");
    EXPECT_EQ (juce::parseXML (file())->getIntAttribute ("beats"), 8);

    // A key typed now lives in the session's store only.
    s.customKey = "nieuw-geheim";
    // The settings are saved and the client is put to work before the search, so that the key has
    // had several chances to reach a file or the log.
    client->setSettings (s);
    client->connectTo ("127.0.0.1");
    client->setAutoSwitch (true);
    EXPECT_EQ (storedKey (AtemSettings::customKeyEntry), "nieuw-geheim");
    EXPECT_EQ (ztest::filesContaining (tempHome.home(), "nieuw-geheim"), juce::StringArray());
    // All the test keys contain this word, so one search of the log covers the old and the new.
    EXPECT_FALSE (logText().contains ("geheim"));
    EXPECT_EQ (makeClient()->getSettings().customKey, "nieuw-geheim");   // this session
}

TEST_F (SwitcherSettingsTest, OldClearKeysMoveIntoTheKeyringAndLeaveTheFile)
{
    // The body below needs a keyring session. Outside one, this run hands over to the helper and
    // afterwards searches its own temporary home for both keys.
    if (! ztest::insideKeyringSession())
    {
        ztest::runInKeyringSession();
        // A skip raised inside a called function returns from that function only, so it has to be
        // asked for here before the files are judged.
        if (! IsSkipped())
        {
            EXPECT_EQ (ztest::filesContaining (tempHome.home(), "oud-brug-geheim"), juce::StringArray());
            EXPECT_EQ (ztest::filesContaining (tempHome.home(), "nieuw-geheim"), juce::StringArray());
        }
        return;
    }
    ASSERT_TRUE (zplat::SecretStore::user().remembersSecrets());
    seed (file(), "<ZavoPanelAtem ip=\"127.0.0.1\" bridgeIp=\"127.0.0.9\" bridgeKey=\"oud-brug-geheim\"/>");
    client = makeClient();
    auto s = client->getSettings();
    EXPECT_EQ (s.bridgeKey, "oud-brug-geheim");
    // Saving the settings just as they were loaded is enough to have the key in the keyring and
    // its attribute gone from the file.
    client->setSettings (s);
    EXPECT_EQ (attributeNames (file()), attributeOrder);
    EXPECT_EQ (storedKey (AtemSettings::bridgeKeyEntry), "oud-brug-geheim");
    EXPECT_EQ (ztest::filesContaining (tempHome.home(), "oud-brug-geheim"), juce::StringArray());

    s.customKey = "nieuw-geheim";
    client->setSettings (s);
    // Both keys must come back from the store in new clients: storing the second may not disturb
    // the first.
    EXPECT_EQ (makeClient()->getSettings().customKey, "nieuw-geheim");
    EXPECT_EQ (makeClient()->getSettings().bridgeKey, "oud-brug-geheim");
}
