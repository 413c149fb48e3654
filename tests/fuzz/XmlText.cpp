#include "platform/TextInput.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// The guarded XML entry on its own: whatever it lets through, the framework's parser reads.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto xml = zplat::parseXmlText (reinterpret_cast<const char*> (data), size, zplat::textLimits::general))
        (void) xml->toString();
    return 0;
}
