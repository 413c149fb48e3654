#include "live/core/AtemClient.h"
#include "live/core/SvxAtemClient.h"
#include "platform/TextInput.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// atem.xml, as both switcher clients read it: the live module's from its data folder (or, when
// that file is missing, the instrument's as its fallback; the first byte chooses) and the
// instrument's from its own folder. What they read must be in range, what they save must read
// back the same, and they write nothing outside their folders.
namespace
{
    juce::String liveText (const svx::zatem::AtemSettings& s)
    {
        return s.toXml().toString() + "|" + s.bridgeKey + "|" + s.customKey + "|" + s.toBelangJson();
    }

    void checkRanges (const zatem::AutoSwitchSettings& s, float bpm)
    {
        ZFUZZ_CHECK (zatem::AutoSwitchSettings::beatChoices().contains (s.beats), juce::String (s.beats));
        ZFUZZ_CHECK (zfuzz::finite (bpm), juce::String (bpm));
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto liveFolder = svx::zatem::AtemClient::folder();
    const auto ownFolder = zfuzz::home().getChildFile ("Documents").getChildFile ("ZavoVST");
    ownFolder.createDirectory();
    liveFolder.getChildFile ("atem.xml.bak").deleteFile();
    const auto liveFile = svx::zatem::AtemClient::settingsFile();
    const auto ownFile = ownFolder.getChildFile ("atem.xml");
    if ((data[0] & 1) != 0)
        liveFile.deleteFile();
    else
        liveFile.replaceWithData (data + 1, size - 1);
    ownFile.replaceWithData (data + 1, size - 1);

    const zfuzz::WrittenFiles written;
    {
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        svx::zatem::AtemClient live (options);
        const auto read = live.getSettings();
        checkRanges (read, read.bpm);
        for (const int stars : read.stars)
            ZFUZZ_CHECK (stars >= 1 && stars <= 5, juce::String (stars));
        juce::var belang;
        ZFUZZ_CHECK (zplat::parseJsonText (read.toBelangJson(), zplat::textLimits::settings, belang), read.toBelangJson());

        live.saveSettings();
        svx::zatem::AtemClient again (options);
        ZFUZZ_CHECK (liveText (again.getSettings()) == liveText (read),
                     zfuzz::firstDifference (liveText (again.getSettings()), liveText (read)));
    }
    {
        zatem::AtemClient::Options options;
        options.runThread = false;
        options.localAddresses = [] { return juce::Array<juce::IPAddress>(); };
        options.folder = ownFolder;
        zatem::AtemClient own (options);
        const auto read = own.getSettings();
        checkRanges (read, read.bpm);

        own.saveSettings();
        zatem::AtemClient again (options);
        ZFUZZ_CHECK (again.getSettings().toXml().toString() == read.toXml().toString(),
                     zfuzz::firstDifference (again.getSettings().toXml().toString(), read.toXml().toString()));
    }
    const auto stray = written.outside ({ liveFolder, ownFolder });
    ZFUZZ_CHECK (stray.isEmpty(), stray);
    return 0;
}
