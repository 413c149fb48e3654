#include "live/core/SvxMidi.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// midi.xml, the live module's MIDI controller settings: read, saved, and read again the same;
// nothing lands outside the module's data folder. The control opens no device: the device layer
// lists none.
namespace
{
    struct NoDevices : svx::zavo::MidiDevices
    {
        juce::Array<juce::MidiDeviceInfo> inputs() override { return {}; }
        juce::Array<juce::MidiDeviceInfo> outputs() override { return {}; }
        std::unique_ptr<svx::zavo::MidiInputPort> openInput (const juce::String&, juce::MidiInputCallback&) override { return {}; }
        std::unique_ptr<svx::zavo::MidiOutputPort> openOutput (const juce::String&) override { return {}; }
    };

    juce::String describe (const svx::zavo::MidiControl& control)
    {
        auto text = control.inputDeviceIds.joinIntoString ("|") + "|" + control.outputDeviceId;
        for (int i = 0; i < svx::zavo::MidiControl::actionCount; ++i)
        {
            const auto b = control.getBinding (i);
            text << "\n" << i << ": " << b.type << " " << b.channel << " " << b.number;
        }
        return text;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = svx::zavo::MidiControl::file();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);

    const zfuzz::WrittenFiles written;
    const auto devices = std::make_shared<NoDevices>();
    svx::zavo::MidiControl control (devices);   // reads midi.xml as it is made
    for (int i = 0; i < svx::zavo::MidiControl::actionCount; ++i)
    {
        const auto b = control.getBinding (i);
        // A binding is a note or a controller on channel 1 to 16 (0: any), number 0 to 127.
        ZFUZZ_CHECK (b.type == -1 || ((b.type == 0 || b.type == 1) && b.channel >= 0 && b.channel <= 16 && b.number >= 0 && b.number <= 127),
                     svx::zavo::MidiControl::bindingText (b));
        (void) svx::zavo::MidiControl::bindingText (b);
    }

    control.save();
    svx::zavo::MidiControl again (devices);
    ZFUZZ_CHECK (describe (again) == describe (control), zfuzz::firstDifference (describe (again), describe (control)));

    const auto stray = written.outside ({ file.getParentDirectory() });
    ZFUZZ_CHECK (stray.isEmpty(), stray);
    return 0;
}
