/*
 * Puts the input in place of the memory's file, loads it, then runs lookups and two generators
 * whose results are dropped, so only a crash or sanitizer report fails a run.
 */
#include "assistant/core/AIGenerator.h"
#include "assistant/core/AIMemory.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// The taste memory's file "ai-leren.json", then everything that reads the memory.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zdaw::AIMemory::file().replaceWithData (data, size);
    auto& memory = zdaw::aiMemory();
    memory.load();
    const std::vector<int> minor { 0, 2, 3, 5, 7, 8, 10 };
    // A fixed seed, so a saved input draws the same numbers when replayed; the calls below share
    // it, so their order matters.
    juce::Random random (1);
    zdaw::AISpec spec;
    (void) memory.examplesFor ("HARD");
    (void) memory.likedStructure ("HARD", 96, random);
    (void) memory.kickFor ("HARD", 2, 1, random);
    (void) zdaw::AIGenerator::leadMotif (spec, minor, 60, random);
    (void) zdaw::AIGenerator::acidLearned (spec, minor, 36, random);
    return 0;
}
