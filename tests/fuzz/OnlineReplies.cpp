#include "instrument/PluginProcessor.h"
#include "instrument/presets/UserPresets.h"
#include "instrument/services/OnlinePresets.h"
#include "platform/TextInput.h"
#include "tests/fuzz/FuzzSupport.h"

#include <set>

ZAVO_FUZZ_INIT

// The preset exchange's replies, read the way the instrument's editor reads them. The first
// byte chooses the reply:
// - even: a list reply, turned into entries and the browse menu, which must keep to their
//   bounds (entries, name lengths) and list every entry once, under categories in order;
// - odd: a download, "<name as the list gave it>\n<the preset>": loaded into the instrument
//   and kept as a user preset, which lands in the preset folder and reads back the same.
namespace
{
    void checkList (const juce::String& text)
    {
        juce::var reply;
        zplat::parseJsonText (text, { zavo::OnlineJob::maxReplyBytes, 64 }, reply);
        const auto* object = reply.getDynamicObject();
        const auto entries = zavo::onlineEntries (object != nullptr ? object->getProperty ("presets") : juce::var());
        ZFUZZ_CHECK ((int) entries.size() <= zavo::maxListEntries);
        for (const auto& e : entries)
            ZFUZZ_CHECK (e.name.length() <= zavo::maxNameLength && e.author.length() <= zavo::maxNameLength
                             && e.category.length() <= zavo::maxNameLength && e.id.length() <= 200,
                         e.name);

        std::set<int> numbers;
        juce::String previous;
        const auto menu = zavo::onlineMenu (entries);
        for (size_t g = 0; g < menu.size(); ++g)
        {
            ZFUZZ_CHECK (g == 0 || previous < menu[g].category, menu[g].category);
            previous = menu[g].category;
            for (const auto& [number, item] : menu[g].items)
            {
                ZFUZZ_CHECK (number >= 1 && number <= (int) entries.size() && numbers.insert (number).second, juce::String (number));
                ZFUZZ_CHECK (entries[(size_t) number - 1].category == menu[g].category);
            }
        }
        ZFUZZ_CHECK (numbers.size() == entries.size());
    }

    void checkDownload (const juce::String& text)
    {
        static ZavoVSTProcessor processor;
        const auto name = text.upToFirstOccurrenceOf ("\n", false, false).substring (0, zavo::maxNameLength);
        const auto xml = text.fromFirstOccurrenceOf ("\n", false, false);

        const zfuzz::WrittenFiles written;
        auto element = zplat::parseXmlText (xml, zplat::textLimits::preset);
        if (element == nullptr || ! processor.loadPresetXml (*element, name))
            return;

        const auto folder = zavo::userPresets::folder();
        const auto file = zavo::onlinePresetFile (name);
        ZFUZZ_CHECK (file.getParentDirectory() == folder && file.hasFileExtension (zavo::userPresets::extension),
                     file.getFullPathName());
        element->setAttribute ("presetName", file.getFileNameWithoutExtension());
        ZFUZZ_CHECK (zavo::userPresets::write (file, *element), file.getFullPathName());

        juce::String error;
        const auto kept = zavo::userPresets::read (file, error);
        ZFUZZ_CHECK (kept != nullptr && kept->isEquivalentTo (element.get(), false), error);
        ZFUZZ_CHECK (processor.loadUserPreset (file, error), error);
        const auto stray = written.outside ({ folder });
        ZFUZZ_CHECK (stray.isEmpty(), stray);
        file.deleteFile();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String text;
    if (size < 1 || ! zfuzz::asText (data + 1, size - 1, text))
        return 0;
    if ((data[0] & 1) == 0)
        checkList (text);
    else
        checkDownload (text);
    return 0;
}
