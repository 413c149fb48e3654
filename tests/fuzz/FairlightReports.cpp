#include "live/core/SvxAtemClient.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// One Fairlight audio report of the switcher, as the live module's client applies it: the first
// byte picks the record's code, the rest is its payload, exactly as long as the input.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const char* const codes[] = { "FASP", "FAMP", "AICP", "AILP", "MOCP", "MOLP" };
    static auto* client = []
    {
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        return new svx::zatem::AtemClient (options);
    }();
    if (size < 1 || size > 4096)
        return 0;
    const auto* code = codes[data[0] % 6];
    // A copy of exactly the payload's length, so a read past it is seen.
    std::vector<juce::uint8> payload (data + 1, data + size);
    client->handleCommand (code, payload.data(), (int) payload.size());
    // The mirror stays in its order, each source once.
    const auto sources = client->getAudioSources();
    for (size_t i = 1; i < sources.size(); ++i)
        ZFUZZ_CHECK (sources[i - 1] < sources[i], "source " + juce::String ((int) i) + " of " + juce::String ((int) sources.size()));
    return 0;
}
