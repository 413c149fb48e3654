#include "live/core/AtemClient.h"
#include "live/core/SvxAtemClient.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

ZAVO_FUZZ_INIT

// Whole datagrams from a switcher, as both switcher clients take them from their socket: the
// input is a run of datagrams, each behind a two-byte big-endian length. Both clients start
// fresh for every input and get every datagram, each in a copy of exactly its own length, so a
// read past its end is seen. After each one, what the clients mirror must be what a switcher
// can say: texts no longer than their fields, sources and counts in their ranges, the audio
// mirror in its order.
namespace
{
    // At most this many characters: a byte that is not UTF-8 reads as one U+FFFD.
    bool fits (const juce::String& text, int fieldBytes) { return text.length() <= fieldBytes; }

    bool isWord (int value) { return value >= -1 && value <= 0xFFFF; }

    void checkLive (const svx::zatem::AtemClient& c)
    {
        ZFUZZ_CHECK (fits (c.getProductName(), 44), c.getProductName());
        ZFUZZ_CHECK (isWord (c.program.load()) && isWord (c.preview.load()) && isWord (c.auxSource.load()));
        ZFUZZ_CHECK (c.dskCount.load() >= 0 && c.dskCount.load() <= 4 && c.uskCount.load() >= 0 && c.uskCount.load() <= 4);
        ZFUZZ_CHECK (c.videoMode.load() >= -1 && c.videoMode.load() <= 255);
        ZFUZZ_CHECK (c.transitionStyle.load() >= 0 && c.transitionStyle.load() <= 255 && c.mixRate.load() >= 0 && c.mixRate.load() <= 255);
        ZFUZZ_CHECK (c.transitionPosition.load() >= 0 && c.transitionPosition.load() <= 0xFFFF);
        ZFUZZ_CHECK (isWord (c.runningMacro.load()) && isWord (c.recordStatus.load()) && isWord (c.streamStatus.load()));
        for (int k = 0; k < 4; ++k)
            ZFUZZ_CHECK (isWord (c.dskFill[(size_t) k].load()) && isWord (c.dskKey[(size_t) k].load()));

        for (const int id : c.getExternalInputs())
        {
            ZFUZZ_CHECK (id >= 1 && id <= 40, juce::String (id));
            ZFUZZ_CHECK (fits (c.getInputName (id), 20) && c.getInputName (id).isNotEmpty(), c.getInputName (id));
        }
        for (const auto& macro : c.getMacros())
            ZFUZZ_CHECK (macro.index >= 0 && macro.index <= 0xFFFF && fits (macro.name, 0xFFFF));

        const auto service = c.getStreamService();
        ZFUZZ_CHECK (fits (service.name, 64) && fits (service.url, 512) && fits (service.key, 512));
        ZFUZZ_CHECK (fits (c.getRecordingFilename(), 128), c.getRecordingFilename());

        const auto sources = c.getAudioSources();
        for (size_t i = 1; i < sources.size(); ++i)
            ZFUZZ_CHECK (sources[i - 1] < sources[i], "source " + juce::String ((int) i) + " of " + juce::String ((int) sources.size())
                                                          + " out of order or twice: input " + juce::String (sources[i].inputId));
        (void) c.getStatusText();
    }

    void checkInstrument (const zatem::AtemClient& c)
    {
        ZFUZZ_CHECK (fits (c.getProductName(), 44), c.getProductName());
        ZFUZZ_CHECK (isWord (c.programInput()) && isWord (c.previewInput()));
        for (int id = 1; id <= 20; ++id)
            ZFUZZ_CHECK (fits (c.getInputName (id), 20) && c.getInputName (id).isNotEmpty(), c.getInputName (id));
        (void) c.getStatusText();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;

    svx::zatem::AtemClient::Options liveOptions;
    liveOptions.runThread = false;
    liveOptions.clock = [] { return (juce::uint32) 1000; };
    svx::zatem::AtemClient live (liveOptions);

    zatem::AtemClient::Options ownOptions;
    ownOptions.runThread = false;
    ownOptions.clock = [] { return (juce::uint32) 1000; };
    ownOptions.localAddresses = [] { return juce::Array<juce::IPAddress>(); };
    ownOptions.folder = zfuzz::home().getChildFile ("ZavoVST");
    zatem::AtemClient own (ownOptions);

    for (size_t at = 0; at + 2 <= size;)
    {
        const size_t length = juce::jmin ((size_t) ((data[at] << 8) | data[at + 1]), (size_t) zatem::AtemSession::maxDatagramBytes,
                                          size - at - 2);
        at += 2;
        const std::vector<juce::uint8> datagram (data + at, data + at + length);
        at += length;

        live.handlePacket (datagram.data(), (int) datagram.size());
        own.handlePacket (datagram.data(), (int) datagram.size());
        checkLive (live);
        checkInstrument (own);
    }
    return 0;
}
