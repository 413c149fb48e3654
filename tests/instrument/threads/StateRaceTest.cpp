// A host that saves the instrument's state on a thread of its own (as an autosaving host does)
// while the editor loads presets and the sound log groups undo steps. This program is also built
// alone with ThreadSanitizer (scripts/test --threads), which fails it on any data race.
#include "instrument/PluginProcessor.h"
#include "instrument/services/SoundLog.h"
#include "tests/support/TempHome.h"

#include <atomic>
#include <map>
#include <thread>

namespace
{
    class StateRace : public ztest::TempHomeTest
    {
    protected:
        StateRace() : proc (std::make_unique<ZavoVSTProcessor>()) {}

        // A preset element in which every parameter that a preset load sets sits at one
        // normalised position, and the values the processor then plays, by id.
        std::unique_ptr<juce::XmlElement> presetAt (float position, std::map<juce::String, float>& played)
        {
            auto xml = proc->createStateXml();
            for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
            {
                const auto id = e->getStringAttribute ("id");
                auto* p = proc->apvts.getParameter (id);
                if (p == nullptr || id == "os_quality" || id == "live_lock" || zavo::isMasterParam (id))
                    continue;
                e->setAttribute ("value", p->convertFrom0to1 (position));
                played[id] = p->convertFrom0to1 (p->convertTo0to1 (p->convertFrom0to1 (position)));
            }
            return xml;
        }

        std::unique_ptr<ZavoVSTProcessor> proc;
    };
}

// Every state the host saves is one whole preset, named as it sounds, never half of a load; and
// under ThreadSanitizer none of it races with the message thread's loads, undo grouping or
// parameter flushes.
TEST_F (StateRace, HostThreadSavesWhilePresetsLoadAndTheSoundLogRuns)
{
    std::map<juce::String, float> valuesA, valuesB;
    const auto presetA = presetAt (0.2f, valuesA);
    const auto presetB = presetAt (0.8f, valuesB);
    ASSERT_GT (valuesA.size(), 50u);

    // The first preset is in place before the host's first look at a name.
    ASSERT_TRUE (proc->loadPresetXml (*presetA, "A"));

    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, torn { 0 }, unnamed { 0 };
    std::thread host ([&]
    {
        while (! done.load())
        {
            juce::MemoryBlock block;
            proc->getStateInformation (block);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            if (xml == nullptr)
            {
                ++torn;
                continue;
            }
            ++saves;
            const auto name = xml->getStringAttribute ("presetName");
            if (name != "A" && name != "B")
            {
                ++unnamed;
                continue;
            }
            const auto& expected = name == "A" ? valuesA : valuesB;
            for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
            {
                const auto found = expected.find (e->getStringAttribute ("id"));
                if (found != expected.end() && (float) e->getDoubleAttribute ("value") != found->second)
                {
                    ++torn;
                    break;
                }
            }
        }
    });

    auto* mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 300 || saves.load() < 20; ++i)
    {
        const bool a = i % 2 == 0;
        EXPECT_TRUE (proc->loadPresetXml (a ? *presetB : *presetA, a ? "B" : "A"));
        proc->soundLog->timerCallback();
        proc->undoManager.beginNewTransaction();
        if (i % 10 == 0)
            mm->runDispatchLoopUntil (2);   // the parameter tree's own flush, through the undo manager
        if (i > 20000)
            break;
    }
    done = true;
    host.join();

    EXPECT_GE (saves.load(), 20);
    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (unnamed.load(), 0);
}
