#include "mixing/core/MasterSettings.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zdaw::MasterSettings settings;
    settings.loadFile (zfuzz::asFile ("master.xml", data, size));
    (void) settings.toXml();
    return 0;
}
