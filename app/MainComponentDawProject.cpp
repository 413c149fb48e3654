// The DAWproject command: the copy of the project on the message thread, the archive made by a
// one-shot job (project/DawProjectExport), the outcome back in the status line.

#include "app/MainComponent.h"
#include "app/ui/Look.h"
#include "project/DawProjectExport.h"

#include <memory>

namespace zdaw
{
    void MainComponent::exportDawProject()
    {
        // One archive at a time: until its stems render the engine's busy flag is not yet set.
        if (dawProjectRunning.load())
            return;

        DawProjectExport::TrackColours colours;
        for (int i = 0; i < (int) colours.size(); ++i)
            colours[(size_t) i] = trackColour (i);

        auto job = std::make_shared<DawProjectJob>();
        juce::String text;
        const auto start = DawProjectExport::prepare (engine, colours, *job, text);
        if (start == DawProjectExport::Start::busy)
            return;
        status (text);
        if (start != DawProjectExport::Start::ready)
            return;

        dawProjectRunning.store (true);
        if (dawProjectJob != nullptr && dawProjectJob->joinable())
            dawProjectJob->join();   // the previous job has ended: only its thread is left

        juce::Component::SafePointer<MainComponent> safe (this);
        auto* e = &engine;
        dawProjectJob = std::make_unique<std::thread> ([safe, e, job] {
            const auto outcome = DawProjectExport::run (*e, *job);
            juce::MessageManager::callAsync ([safe, outcome] {
                if (safe == nullptr)
                    return;   // a written archive stays in the Export folder
                safe->dawProjectRunning.store (false);
                safe->status (DawProjectExport::resultText (outcome));
                if (outcome.ok && safe->shellOpen)
                    safe->shellOpen (outcome.archive.getParentDirectory().getFullPathName());
            });
        });
    }
}
