#include "project/MidiFiles.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A MIDI file as the import reads it, and its parts turned into notes.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zdaw::MidiFiles::FileContents contents;
    if (zdaw::MidiFiles::parse (data, size, "Fuzz", contents))
        for (const auto& part : contents.parts)
            (void) zdaw::MidiFiles::partNotes (part, contents, 120.0);
    return 0;
}
