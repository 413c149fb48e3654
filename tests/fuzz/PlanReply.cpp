#include "assistant/core/AIGenerator.h"
#include "tests/fuzz/FuzzSupport.h"

ZAVO_FUZZ_INIT

// A reply of the language model's plan service, as received, and the riffs of the plan in it.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock body (data, size);
    juce::String error;
    const auto plan = zdaw::AIGenerator::readPlanReply (200, body, "sk-fuzz", error);
    (void) zdaw::AIGenerator::riffFromPlan (plan["acidRiff"], 45);
    (void) zdaw::AIGenerator::leadFromPlan (plan["leadRiff"], 57);
    (void) zdaw::AIGenerator::readPlanReply (500, body, "sk-fuzz", error);
    return 0;
}
