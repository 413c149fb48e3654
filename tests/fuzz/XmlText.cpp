#include "platform/TextInput.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// The guarded XML entry on its own: whatever it lets through, the framework's parser reads, and
// the document it gives writes out as a text that reads back as the same document.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto xml = zplat::parseXmlText (reinterpret_cast<const char*> (data), size, zplat::textLimits::general);
    if (xml == nullptr)
        return 0;
    const auto written = xml->toString();
    const auto again = zplat::parseXmlText (written, zplat::textLimits::general);
    ZFUZZ_CHECK (again != nullptr && again->isEquivalentTo (xml.get(), false), written.substring (0, 500));
    return 0;
}
