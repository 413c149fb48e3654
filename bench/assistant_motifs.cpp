// The song assistant's lead and acid choice with a full taste memory against an empty one: one
// call of AIGenerator::leadMotif (10 candidates, plus 4 recombined and 2 varied ones when the
// memory likes a lead) and of AIGenerator::acidLearned (8 candidates, plus 3 and 2), each
// candidate scored against every remembered motif of the family. Full: 400 leads of 32 notes
// and 400 acids of 12 notes, all of one family, two thirds liked. Best of three runs.

#include "assistant/core/AIGenerator.h"
#include "assistant/core/AIMemory.h"
#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    const std::vector<int> minor { 0, 2, 3, 5, 7, 8, 10 };

    void fill (zdaw::AIMemory& memory)
    {
        juce::Random random (11);
        for (int i = 0; i < zdaw::AIMemory::maxMotifs; ++i)
        {
            zdaw::Motif lead { "HARD", i % 3 == 0 ? "niet" : "goed", i % 3 == 0 ? -1 : 1, {} };
            for (int n = 0; n < 32; ++n)
                lead.notes.push_back ({ n + 0.5 * random.nextInt (2), 0.25 + 0.25 * random.nextInt (4), random.nextInt (27) - 7, 96 + random.nextInt (15) });
            memory.add (true, std::move (lead));

            zdaw::Motif acid { "HARD", i % 3 == 0 ? "niet" : "goed", i % 3 == 0 ? -1 : 1, {} };
            for (int n = 0; n < 12; ++n)
                acid.notes.push_back ({ n * 0.25 + (n >= 8 ? 1.0 : 0.0), 0.18, random.nextInt (13), 92 });
            memory.add (false, std::move (acid));
        }
    }
}

int main()
{
    // The memory's file would live under HOME: keep the run away from the user's folder.
    const auto home = zbench::temporaryHome();
    home.getChildFile ("Documents").createDirectory();

    zdaw::AISpec spec;   // UPTEMPO: the HARD family
    auto& memory = zdaw::aiMemory();
    memory.leads.clear();
    memory.acids.clear();

    auto measure = [&] (const char* what)
    {
        const double lead = zbench::bestSecondsPerCall (3, 200, [&] (int i)
        {
            juce::Random random (i + 1);
            return (float) zdaw::AIGenerator::leadMotif (spec, minor, 69, random).size();
        });
        const double acid = zbench::bestSecondsPerCall (3, 200, [&] (int i)
        {
            juce::Random random (i + 1);
            return (float) zdaw::AIGenerator::acidLearned (spec, minor, 45, random).size();
        });
        std::printf ("%-28s leadMotif %8.1f us   acidLearned %8.1f us\n", what, lead * 1.0e6, acid * 1.0e6);
        return std::make_pair (lead, acid);
    };

    const auto empty = measure ("empty memory");
    fill (memory);
    const auto full = measure ("full memory (400 + 400)");
    std::printf ("ratio full / empty:          leadMotif %8.1f x    acidLearned %8.1f x\n", full.first / empty.first,
                 full.second / empty.second);

    home.deleteRecursively();
    return 0;
}
