/*
 * Checks the Resolve link from key text to key records, and from settings to the files that hold
 * them. The key plan tests are pure and get their keyboard as a lookup function; the others run in
 * a temporary home and read and write real files there. State passes between steps through those
 * files: a Link built later shows what an earlier one saved. Steps within a test build on one
 * another, so their order matters.
 */
#include "live/ui/SvxResolveLink.h"
#include "platform/Files.h"
#include "resources/QRTData.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace ztest;
using Link = svx::zavo::ResolveLink;
using Records = std::vector<Link::KeyRecord>;

namespace
{
    // A US keyboard as the Windows lookup reports it: letters and digits on their own keys, the
    // question mark on the slash key with shift, no key for an accented letter.
    int usKeyboard (juce::juce_wchar c)
    {
        // Windows key codes for letters equal the upper case characters, so 'z' gives 0x5A without
        // a flag.
        if (c >= 'a' && c <= 'z')
            return (int) (c - 'a' + 'A');
        // The lookup puts modifiers above the key code: 0x100 is shift, 0x200 ctrl, 0x400 alt. 'Z'
        // therefore gives 0x15A.
        if (c >= 'A' && c <= 'Z')
            return (int) c | 0x100;
        if (c >= '0' && c <= '9')
            return (int) c;
        if (c == '/')
            return 0xBF;
        if (c == '?')
            return 0xBF | 0x100;
        if (c == '@')
            return 0x32 | 0x100;
        if (c == '~')
            return 0xC0 | 0x100 | 0x200 | 0x400;   // a layout where it needs every modifier
        // In -1 the modifier bits are set too, so it has to be recognised before they are read;
        // the accented letter's row expects no records at all.
        return -1;
    }

    juce::File dataFolder (const TempHome& home) { return home.documents().getChildFile ("Sorvantix"); }
}

// A record is a key code and its Windows event flags: 1 for an extended key, 2 for release. Home
// thus goes down with 1 and up with 3. Modifiers go down first and come up last in reverse order,
// so that none stays held.
TEST (ResolveKeyPlan, TheGrammarGivesTheseRecords)
{
    const struct
    {
        // Function keys count from 112, so F24 is 111 + 24 = 135, and f0 and f25 fall outside.
        // Numpad digits count from 0x60, which makes numpad7 0x67; two digits are refused.
        const char* text;
        // Modifiers named in the text come before those the lookup adds: ctrl+@ presses ctrl from
        // the text, then shift from 0x132, then 0x32.
        Records records;
    } cases[] = {
        { "ctrl+1", { { 0x11, 0 }, { 0x31, 0 }, { 0x31, 2 }, { 0x11, 2 } } },
        { "Ctrl + Shift + F5", { { 0x11, 0 }, { 0x10, 0 }, { 116, 0 }, { 116, 2 }, { 0x10, 2 }, { 0x11, 2 } } },
        { "control+alt+z", { { 0x11, 0 }, { 0x12, 0 }, { 0x5A, 0 }, { 0x5A, 2 }, { 0x12, 2 }, { 0x11, 2 } } },
        { "win+e", { { 0x5B, 0 }, { 0x45, 0 }, { 0x45, 2 }, { 0x5B, 2 } } },
        { "hyper+alt+x", { { 0x12, 0 }, { 0x58, 0 }, { 0x58, 2 }, { 0x12, 2 } } },   // unknown words are ignored
        { "numpad7", { { 0x67, 0 }, { 0x67, 2 } } },
        { "F24", { { 135, 0 }, { 135, 2 } } },
        { "f1", { { 112, 0 }, { 112, 2 } } },
        { "space", { { 32, 0 }, { 32, 2 } } },
        { "home", { { 36, 1 }, { 36, 3 } } },
        { "delete", { { 46, 1 }, { 46, 3 } } },
        { "ctrl+pagedown", { { 0x11, 0 }, { 34, 1 }, { 34, 3 }, { 0x11, 2 } } },
        { "up", { { 38, 1 }, { 38, 3 } } },
        { "insert", { { 45, 1 }, { 45, 3 } } },
        { "enter", { { 13, 0 }, { 13, 2 } } },
        { "f", { { 0x46, 0 }, { 0x46, 2 } } },   // a single character, not a function key
        { "?", { { 0x10, 0 }, { 0xBF, 0 }, { 0xBF, 2 }, { 0x10, 2 } } },
        { "ctrl+@", { { 0x11, 0 }, { 0x10, 0 }, { 0x32, 0 }, { 0x32, 2 }, { 0x10, 2 }, { 0x11, 2 } } },
        { "~", { { 0x10, 0 }, { 0x11, 0 }, { 0x12, 0 }, { 0xC0, 0 }, { 0xC0, 2 }, { 0x12, 2 }, { 0x11, 2 }, { 0x10, 2 } } },
        { "ctrl+++b", { { 0x11, 0 }, { 0x42, 0 }, { 0x42, 2 }, { 0x11, 2 } } },   // empty parts are dropped
        // No key: nothing to send.
        { "ctrl+", {} }, { "f0", {} }, { "f25", {} }, { "numpadx", {} }, { "numpad10", {} },
        { "pgup", {} }, { "", {} }, { "+", {} }, { " ", {} }, { "\xc3\xa9", {} }, { "ctrl+shift", {} },
    };
    // Decoding as UTF-8 turns the two bytes of the accented letter into the single character the
    // lookup rejects.
    for (const auto& c : cases)
        EXPECT_EQ (Link::keyPlan (juce::String::fromUTF8 (c.text), usKeyboard), c.records) << c.text;
}

// Slots 0 to 8 are cameras, whose default key depends on the mode; from slot 9 on both modes share
// one key.
TEST (ResolveKeyPlan, SlotNamesAndDefaults)
{
    const char* const names[] = { "CAM 1", "CAM 2", "CAM 3", "CAM 4", "CAM 5", "CAM 6", "CAM 7", "CAM 8", "CAM 9",
                                  "Play / Stop", "Achteruit (J)", "Pauze (K)", "Vooruit (L)", "Vorige edit", "Volgende edit",
                                  "Mark In", "Mark Out", "Knip (blade)", "Ongedaan maken" };
    const char* const keys[] = { "space", "j", "k", "l", "up", "down", "i", "o", "ctrl+b", "ctrl+z" };
    // Both arrays are indexed straight from the slot number, so a new slot needs a name and a key
    // here too. Slot 18 reads keys[9], "ctrl+z".
    for (int i = 0; i < Link::slotCount; ++i)
    {
        EXPECT_EQ (Link::actionName (i), names[i]);
        if (i < 9)
        {
            EXPECT_EQ (Link::defaultKey (i, false), "ctrl+" + juce::String (i + 1));
            EXPECT_EQ (Link::defaultKey (i, true), "alt+" + juce::String (i + 1));
        }
        else
        {
            EXPECT_EQ (Link::defaultKey (i, false), keys[i - 9]);
            EXPECT_EQ (Link::defaultKey (i, true), keys[i - 9]);
        }
    }
    // One past the end and one before the start give an empty text.
    EXPECT_EQ (Link::actionName (19), "");
    EXPECT_EQ (Link::defaultKey (-1, false), "");
}

TEST_F (TempHomeTest, ResolveXmlLoadsSavesAndSwitchesModes)
{
    {
        Link fresh;   // no file: defaults and the constructor's options
        EXPECT_EQ (fresh.keys[0], "ctrl+1");
        EXPECT_EQ (fresh.keys[17], "ctrl+b");
        EXPECT_FALSE (fresh.switchMode);
        EXPECT_FALSE (fresh.mirror.load());
        EXPECT_TRUE (fresh.onTop);
        EXPECT_EQ (fresh.currentCam.load(), 0);
        EXPECT_EQ (fresh.editorProcess, "resolve");
        EXPECT_FALSE (Link::file().exists());   // loading writes nothing
    }
    ASSERT_TRUE (dataFolder (tempHome).createDirectory());
    // A file that cannot be parsed counts as no file.
    ASSERT_TRUE (Link::file().replaceWithText ("not <xml"));
    EXPECT_EQ (Link().keys[0], "ctrl+1");

    // Loading does not insist on the root's name: the attributes of Other are used, and the next
    // save writes the usual tag.
    ASSERT_TRUE (Link::file().replaceWithText ("<Other switch=\"1\" mirror=\"1\" ontop=\"0\" k1=\"shift+2\" k9=\"enter\"/>"));
    Link link;
    EXPECT_TRUE (link.switchMode);
    EXPECT_TRUE (link.mirror.load());
    EXPECT_FALSE (link.onTop);
    EXPECT_EQ (link.keys[0], "alt+1");   // missing: the default of the mode just read
    EXPECT_EQ (link.keys[1], "shift+2");
    EXPECT_EQ (link.keys[9], "enter");

    // A mode change replaces just the keys that still hold the old mode's default. Slot 0 goes
    // from alt+1 to ctrl+1, while shift+5 in slot 3 differs from alt+4 and stays.
    link.keys[3] = "shift+5";
    link.setSwitchMode (false);
    EXPECT_EQ (link.keys[0], "ctrl+1");
    EXPECT_EQ (link.keys[1], "shift+2");   // the user's keys stay
    EXPECT_EQ (link.keys[3], "shift+5");
    EXPECT_EQ (link.keys[2], "ctrl+3");
    EXPECT_EQ (link.keys[9], "enter");
    link.setSwitchMode (true);
    EXPECT_EQ (link.keys[2], "alt+3");

    // No save is called above; the file comes from setSwitchMode itself.
    const auto xml = zplat::parseXmlFile (Link::file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZavoPanelResolve");
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // The lists are compared in order, so the attribute order is fixed. The editor's program is
    // absent while it has its default value.
    juce::StringArray expected { "switch", "mirror", "ontop" };
    for (int i = 0; i < Link::slotCount; ++i)
        expected.add ("k" + juce::String (i));
    EXPECT_EQ (names, expected);
    EXPECT_EQ (xml->getStringAttribute ("switch"), "1");
    EXPECT_EQ (xml->getStringAttribute ("ontop"), "0");
    EXPECT_EQ (xml->getStringAttribute ("k3"), "shift+5");
    EXPECT_TRUE (Link::file().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // The reset uses the current mode, here the alt keys, and saves by itself. It leaves onTop
    // alone, as the Link loaded afterwards shows.
    link.keys[12] = "x";
    link.resetDefaults();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (link.keys[(size_t) i], "alt+" + juce::String (i + 1));
    EXPECT_EQ (link.keys[12], "l");
    Link again;
    EXPECT_EQ (again.keys[3], "alt+4");
    EXPECT_EQ (again.keys[12], "l");
    EXPECT_FALSE (again.onTop);

    // The editor's program is a setting.
    ASSERT_TRUE (Link::file().replaceWithText ("<ZavoPanelResolve editor=\" resolve-studio \"/>"));
    // Spaces around the program name are trimmed on loading, and a name other than the default
    // survives a save.
    Link studio;
    EXPECT_EQ (studio.editorProcess, "resolve-studio");
    studio.save();
    EXPECT_EQ (Link().editorProcess, "resolve-studio");
}

TEST_F (TempHomeTest, CamIsBoundedAndRemembersTheCameraEvenWhenNoKeyGoesOut)
{
    Link link;
    juce::StringArray sent;
    bool accept = true;
    // accept is read at each call, so the test can make sending fail later without installing a
    // new callback.
    link.onSendKey = [&] (const juce::String& k) {
        sent.add (k);
        return accept;
    };
    // Cameras count from 1 and a number out of range is refused before currentCam changes. Camera
    // 3 uses keys[2].
    for (int n : { 0, 10, -1 })
        EXPECT_FALSE (link.cam (n));
    EXPECT_EQ (link.currentCam.load(), 0);
    EXPECT_TRUE (sent.isEmpty());
    link.keys[2] = "shift+f3";
    EXPECT_TRUE (link.cam (3));
    EXPECT_EQ (sent, juce::StringArray ("shift+f3"));
    accept = false;
    // The result tells whether the key went out, but the camera is remembered either way.
    EXPECT_FALSE (link.cam (9));
    EXPECT_EQ (link.currentCam.load(), 9);

    link.onSendKey = nullptr;   // the desktop: no Resolve window on the test display
    EXPECT_FALSE (link.cam (3));
    EXPECT_EQ (link.currentCam.load(), 3);
    EXPECT_FALSE (link.sendKey (""));
}

TEST_F (TempHomeTest, PlanGridKeepsTheOtherPropertiesOfPlanJson)
{
    const auto plan = Link::planFile();
    EXPECT_EQ (plan, dataFolder (tempHome).getChildFile ("plan.json"));
    EXPECT_EQ (Link::getPlanGrid(), "tellen");

    Link::setPlanGrid ("beats");   // creates the folder and the file
    EXPECT_EQ (Link::getPlanGrid(), "beats");

    // An object without a grid property reads as the default; writing adds the property and must
    // keep the others.
    ASSERT_TRUE (plan.replaceWithText ("{\"bpm\": 128, \"tel1Sec\": 3.5}"));
    EXPECT_EQ (Link::getPlanGrid(), "tellen");
    Link::setPlanGrid ("beats");
    auto parsed = juce::JSON::parse (plan.loadFileAsString());
    EXPECT_EQ ((int) parsed["bpm"], 128);
    EXPECT_DOUBLE_EQ ((double) parsed["tel1Sec"], 3.5);
    EXPECT_EQ (parsed["grid"].toString(), "beats");
    // Checked on the raw text, because parsing would hide the line ends: CRLF, and no byte order
    // mark.
    const auto text = plan.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.startsWith ("\xef\xbb\xbf"));

    // JUCE keeps properties in insertion order, so removing and adding grid again would move it
    // behind bpm.
    ASSERT_TRUE (plan.replaceWithText ("{\"grid\": \"beats\", \"bpm\": 90}"));
    Link::setPlanGrid ("tellen");
    parsed = juce::JSON::parse (plan.loadFileAsString());
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().getName (0).toString(), "grid");   // replaced in place
    EXPECT_EQ (parsed["grid"].toString(), "tellen");

    // Content that is not a JSON object reads as the default, and the next write replaces it with
    // an object holding grid alone.
    for (const char* other : { "[1, 2]", "not json", "" })
    {
        ASSERT_TRUE (plan.replaceWithText (other));
        EXPECT_EQ (Link::getPlanGrid(), "tellen");
        Link::setPlanGrid ("beats");
        parsed = juce::JSON::parse (plan.loadFileAsString());
        ASSERT_TRUE (parsed.isObject()) << other;
        EXPECT_EQ (parsed.getDynamicObject()->getProperties().size(), 1) << other;
        EXPECT_EQ (parsed["grid"].toString(), "beats");
    }
}

TEST_F (TempHomeTest, TheBelangScriptIsInstalledWithTheResourcesOwnSize)
{
    const auto folder = Link::resolveScriptFolder();
    EXPECT_EQ (folder, tempHome.home().getChildFile (".local/share/DaVinciResolve/Fusion/Scripts/Edit"));
    EXPECT_FALSE (Link::belangScriptInstalled());
    // Guards the comparison below: an empty resource would match an empty file.
    ASSERT_GT (QRTData::Sorvantix_Belang_pySize, 1000);
    ASSERT_TRUE (Link::installBelangScript (QRTData::Sorvantix_Belang_py, QRTData::Sorvantix_Belang_pySize));
    EXPECT_TRUE (Link::belangScriptInstalled());
    // Compared as bytes, so a changed line end in the script would show.
    juce::MemoryBlock written;
    ASSERT_TRUE (folder.getChildFile ("Sorvantix_Belang.py").loadFileAsData (written));
    EXPECT_EQ (written, juce::MemoryBlock (QRTData::Sorvantix_Belang_py, (size_t) QRTData::Sorvantix_Belang_pySize));

    // A folder that cannot be made (a file where the script folder belongs).
    ASSERT_TRUE (folder.deleteRecursively());
    // The folder has to be gone before a file can take its name; creating the directory then fails
    // and the installer reports it.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    EXPECT_FALSE (Link::installBelangScript (QRTData::Sorvantix_Belang_py, QRTData::Sorvantix_Belang_pySize));
    EXPECT_FALSE (Link::belangScriptInstalled());
}
