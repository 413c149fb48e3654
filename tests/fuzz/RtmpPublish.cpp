#include "live/core/RtmpPublishCheck.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// What a publisher sends the relay's door, as the door reads it: the first byte sets the size of
// the pieces the rest arrives in.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    zlive::RtmpPublishCheck check ("live", "pelu");
    std::vector<uint8_t> out;
    const size_t step = 1 + data[0] * 64u;
    for (size_t at = 1; at < size && check.verdict() == zlive::RtmpPublishCheck::Verdict::reading; at += step)
        check.take (data + at, std::min (step, size - at), out);
    return 0;
}
