/*
 * Tests the helpers behind the file browser: building the list of roots, turning an entry back
 * into its folder, adding roots, telling file kinds apart and wording the menu and import texts.
 * Most of them run a table of cases through one function and compare the result. The root list
 * gets its existence check as an argument, so its folders need not be on the disk; the test of the
 * fixed roots works in a temporary home instead.
 */
#include "app/core/BrowserFiles.h"
#include "tests/support/TempHome.h"

#include <set>

namespace
{
    using namespace zdaw::browser;

    // Joins id and text, so one comparison covers numbering, order and labels, and a failure
    // prints them all.
    std::vector<juce::String> texts (const std::vector<RootEntry>& entries)
    {
        std::vector<juce::String> out;
        for (const auto& e : entries)
            out.push_back (juce::String (e.id) + " " + e.text);
        return out;
    }
}

TEST (BrowserRoots, ExtraRootsFirstThenTheFixedOnesThatExistWithConsecutiveIds)
{
    const std::vector<RootCandidate> fixed = { { "ZavoStudio", "/h/Documents/ZavoStudio" },
                                               { "Muziek", "/h/Music" },
                                               { "Video's", "/h/Videos" },
                                               { "Bureaublad", "/h/Desktop" },
                                               { "Downloads", "/h/Downloads" },
                                               { "D:", "D:\\" } };
    struct Case
    {
        const char* name;
        juce::StringArray extra;
        std::set<juce::String> existing;
        std::vector<juce::String> expected;
    };
    // Ids count the listed entries, so a root that is left out leaves no gap: in the second case
    // ZavoStudio, Video's and Bureaublad are missing and Downloads becomes 3. In the third case
    // the extra root comes first, so its folder name "Music" is shown and not the fixed label
    // "Muziek".
    const Case cases[] = {
        { "no Downloads, no D:",
          {},
          { "/h/Documents/ZavoStudio", "/h/Music", "/h/Videos", "/h/Desktop" },
          { "1 ZavoStudio  |  /h/Documents/ZavoStudio", "2 Muziek  |  /h/Music", "3 Video's  |  /h/Videos",
            "4 Bureaublad  |  /h/Desktop" } },
        { "an extra root first, named after its folder, a missing one left out",
          { "/data/Samples", "/gone" },
          { "/data/Samples", "/h/Music", "/h/Downloads" },
          { "1 Samples  |  /data/Samples", "2 Muziek  |  /h/Music", "3 Downloads  |  /h/Downloads" } },
        { "an extra root that is also a fixed one is listed once",
          { "/h/Music" },
          { "/h/Music" },
          { "1 Music  |  /h/Music" } },
        { "a relative extra root is never resolved against the working folder",
          { "Samples", "" },
          { "Samples", "/h/Desktop" },
          { "1 Bureaublad  |  /h/Desktop" } },
        { "nothing exists", { "/x" }, {}, {} },
    };
    for (const auto& c : cases)
    {
        // "D:\" claims to exist: on this system it is no absolute path and never listed.
        const auto entries = rootEntries (c.extra, fixed, [&c] (const juce::File& f) {
            return c.existing.count (f.getFullPathName()) > 0 || f.getFullPathName().startsWith ("D:");
        });
        EXPECT_EQ (texts (entries), c.expected) << c.name;
    }
}

TEST (BrowserRoots, AnEntryPointsAtThePathAfterItsBarTrimmed)
{
    EXPECT_EQ (folderOfEntry ("Muziek  |  /h/Music  "), juce::File ("/h/Music"));
    // The first bar ends the label; later ones belong to the path, since a folder name may hold a
    // bar itself.
    EXPECT_EQ (folderOfEntry ("Muziek  |  /h/My | Stuff"), juce::File ("/h/My | Stuff"));
    // Without a bar, or with a relative path behind it, the result is the empty File.
    EXPECT_EQ (folderOfEntry ("no bar"), juce::File());
    EXPECT_EQ (folderOfEntry ("x | relative/path"), juce::File());
}

TEST (BrowserRoots, AddingAPathAlreadyListedChangesNothing)
{
    juce::StringArray roots { "/a", "/b" };
    EXPECT_FALSE (addRoot (roots, "/a"));
    EXPECT_TRUE (addRoot (roots, "/a/"));   // another text: the comparison is exact
    EXPECT_FALSE (addRoot (roots, ""));
    EXPECT_EQ (roots, (juce::StringArray { "/a", "/b", "/a/" }));
}

TEST (BrowserRoots, FixedRootsFollowTheHomeFolder)
{
    ztest::TempHome home;
    const auto fixed = fixedRoots (home.documents().getChildFile ("ZavoStudio"));
    // The D: root is among the six even here; leaving out what does not exist is the work of
    // rootEntries.
    ASSERT_EQ (fixed.size(), 6u);
    const char* names[] = { "ZavoStudio", "Muziek", "Video's", "Bureaublad", "Downloads", "D:" };
    for (size_t i = 0; i < fixed.size(); ++i)
        EXPECT_EQ (fixed[i].name, names[i]);
    EXPECT_EQ (fixed[4].path, home.home().getChildFile ("Downloads").getFullPathName());
    EXPECT_EQ (fixed[5].path, "D:\\");
}

TEST (BrowserFiles, KindsByExtensionIgnoringCase)
{
    // In the last case "wav" is the whole file name and not an extension, so the file is no audio.
    const std::pair<const char*, Kind> cases[] = {
        { "/a/x.WAV", Kind::audio }, { "/a/x.aiff", Kind::audio }, { "/a/x.Flac", Kind::audio },
        { "/a/x.ogg", Kind::audio }, { "/a/x.mid", Kind::midi },   { "/a/x.MIDI", Kind::midi },
        { "/a/x.mp4", Kind::video }, { "/a/x.mts", Kind::video },  { "/a/x.wmv", Kind::video },
        { "/a/x.txt", Kind::other }, { "/a/x", Kind::other },      { "/a/wav", Kind::other },
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ (kindOf (juce::File (path), false), kind) << path;
    // The folder flag goes before the extension.
    EXPECT_EQ (kindOf (juce::File ("/a/folder.wav"), true), Kind::folder);
}

TEST (BrowserFiles, RightClickMenuItemsPerKind)
{
    // Item ids in menu order. Item 6, which adds a folder to the sample folders, is offered for a
    // folder alone.
    const std::pair<Kind, std::vector<int>> cases[] = {
        { Kind::audio, { 1, 2, 4, 0, 5, 7 } },
        { Kind::midi, { 2, 3, 0, 5, 7 } },
        { Kind::video, { 2, 0, 5, 7 } },
        { Kind::folder, { 0, 5, 6, 7 } },
        { Kind::other, { 0, 5, 7 } },
    };
    for (const auto& [kind, ids] : cases)
        EXPECT_EQ (menuItems (kind), ids) << (int) kind;
    EXPECT_EQ (menuItemText (5), "Tonen in Verkenner");
    EXPECT_EQ (menuItemText (6), "Deze map toevoegen aan de samplemappen");
    // An id without an item gives an empty text.
    EXPECT_EQ (menuItemText (8), "");
}

TEST (BrowserFiles, TargetBarAndImportStatus)
{
    // The position is divided by 4 and rounded down to a bar counted from 0: 3.999 is still bar 0,
    // 4.0 is bar 1. A negative position and NaN both end up at bar 0.
    EXPECT_EQ (targetBar (0.0), 0);
    EXPECT_EQ (targetBar (3.999), 0);
    EXPECT_EQ (targetBar (4.0), 1);
    EXPECT_EQ (targetBar (-2.0), 0);
    EXPECT_EQ (targetBar (std::nan ("")), 0);
    EXPECT_EQ (midiImportStatus ("a.mid", 1, 0), "a.mid: 1 spoor op maat 1 (dubbelklik de clip = piano roll)");
    // The bar goes in counted from 0 and is shown counted from 1, so 7 reads "maat 8"; one track
    // takes the singular "spoor".
    EXPECT_EQ (midiImportStatus ("a.mid", 3, 7), "a.mid: 3 sporen op maat 8 (dubbelklik de clip = piano roll)");
}
