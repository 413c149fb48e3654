/*
 * Loads the input as master settings, checks the values against their ranges, and compares the XML
 * of a second object loaded from the saved copy.
 */
#include "mixing/core/MasterSettings.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// master.xml: read into its ranges, saved, and read back the same.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zdaw::MasterSettings settings;
    // The result is not looked at: after a load that fails, the settings must still be in range
    // and fit to save.
    settings.loadFile (zfuzz::asFile ("master.xml", data, size));
    ZFUZZ_CHECK (zfuzz::within (settings.lufs, -20.0, -4.0) && zfuzz::within (settings.ceiling, -3.0, -0.1));
    ZFUZZ_CHECK (zfuzz::within (settings.monoHz, zdaw::MasterSettings::minMonoHz, zdaw::MasterSettings::maxMonoHz));
    for (const int stars : { settings.eqAmt, settings.warmth, settings.width, settings.punch, settings.bright, settings.bass })
        ZFUZZ_CHECK (stars >= 1 && stars <= 5, juce::String (stars));

    const auto saved = zfuzz::home().getChildFile ("saved").getChildFile ("master.xml");
    ZFUZZ_CHECK (settings.saveFile (saved));
    zdaw::MasterSettings again;
    ZFUZZ_CHECK (again.loadFile (saved));
    // Compared as written text, so a number that changes its written form fails too.
    ZFUZZ_CHECK (again.toXml()->toString() == settings.toXml()->toString(),
                 zfuzz::firstDifference (again.toXml()->toString(), settings.toXml()->toString()));
    return 0;
}
