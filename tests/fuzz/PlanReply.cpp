#include "assistant/core/AIGenerator.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A reply of the language model's plan service, as received, and the riffs of the plan in it.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock body (data, size);
    juce::String error;
    const auto plan = zdaw::AIGenerator::readPlanReply (200, body, "sk-fuzz", error);
    // The notes keep to the bar and the motif they belong to, and to MIDI's keys and velocities.
    const auto check = [] (const std::vector<zdaw::Note>& notes, double lastStart, double longest)
    {
        for (const auto& n : notes)
            ZFUZZ_CHECK (zfuzz::within (n.start, 0.0, lastStart) && zfuzz::within (n.len, 0.0, longest) && n.len > 0.0 && n.pitch >= 0
                             && n.pitch <= 127 && n.vel >= 1 && n.vel <= 127,
                         juce::String (n.start) + " " + juce::String (n.len) + " " + juce::String (n.pitch));
    };
    check (zdaw::AIGenerator::riffFromPlan (plan["acidRiff"], 45), 15 * 0.25, 4 * 0.25 * 1.3);
    check (zdaw::AIGenerator::leadFromPlan (plan["leadRiff"], 57), 31.0, 8.0);
    (void) zdaw::AIGenerator::readPlanReply (500, body, "sk-fuzz", error);
    // The key never shows in an error.
    ZFUZZ_CHECK (! error.contains ("sk-fuzz"), error);
    return 0;
}
