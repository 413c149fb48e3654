// The instrument editor's preset box with 343 factory programs and 1,000 user presets: one
// rebuild of the box (the user folder listed, favourites resolved, every row added) and one
// find over both lists, against the frame at 30 frames a second, and as ratios against the
// same rebuild with no user presets, measured in the same process.

#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"
#include "instrument/PluginProcessor.h"
#include "instrument/presets/UserPresets.h"
#include "instrument/ui/Content.h"

#include <cstdio>

namespace
{
    void report (const char* what, double ms, double baseline)
    {
        std::printf ("%-52s %8.3f ms %8.2fx  %6.1f%% of a 30 fps frame\n", what, ms, ms / baseline,
                     100.0 * ms / (1000.0 / 30.0));
    }
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto home = zbench::temporaryHome();

    ZavoVSTProcessor proc;
    ZavoContent content (proc);
    content.stopTimer();

    const auto rebuild = [&] (int runs) {
        return 1.0e3 * zbench::bestSecondsPerCall (runs, 5, [&] (int) {
            content.refreshPresetList();
            return (float) content.presetBox.getNumItems();
        });
    };
    const double empty = rebuild (5);

    // 1,000 user presets and 20 favourites of both kinds.
    const auto folder = ZavoVSTProcessor::getUserPresetFolder();
    const auto state = proc.createStateXml()->toString();
    for (int i = 0; i < 1000; ++i)
        folder.getChildFile ("User Sound " + juce::String (i).paddedLeft ('0', 4) + ".zvst").replaceWithText (state);
    for (int i = 0; i < 10; ++i)
    {
        content.favourites.add ("User Sound " + juce::String (i * 97).paddedLeft ('0', 4));
        content.favourites.add (proc.getProgramName (i * 31));
    }
    const double full = rebuild (5);
    std::printf ("rows: %d items (%d user presets)\n", content.presetBox.getNumItems(), content.userPresetFiles.size());

    const double listing = 1.0e3 * zbench::bestSecondsPerCall (5, 5, [&] (int) {
        return (float) zavo::userPresets::list().size();
    });
    const auto find = [&] (const char* query) {
        return 1.0e3 * zbench::bestSecondsPerCall (5, 10, [&] (int) {
            return (float) content.findResults (query).getNumItems();
        });
    };

    report ("rebuild, factory programs only", empty, empty);
    report ("rebuild, 343 factory + 1,000 user + 20 favourites", full, empty);
    report ("  of it the folder listing (1,000 files, sorted)", listing, empty);
    report ("find \"acid\" (60 factory, then user)", find ("acid"), empty);
    report ("find \"sound 0999\" (one user match, every row tested)", find ("sound 0999"), empty);
    report ("find \"zzz\" (nothing found, every row tested)", find ("zzz"), empty);

    home.deleteRecursively();
    return 0;
}
