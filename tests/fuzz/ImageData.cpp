#include "platform/Images.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    (void) zplat::decodeImage (data, size, { 4096, 4096, 4096 * 4096 });
    return 0;
}
