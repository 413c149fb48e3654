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
        // One job at a time: until its stems render the engine's offline flag is not yet set.
        if (jobs.busy())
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

        auto* e = &engine;
        auto outcome = std::make_shared<DawProjectExport::Outcome>();
        startJob ([e, job, outcome] { *outcome = DawProjectExport::run (*e, *job); },
                  [outcome] (MainComponent& m) {
                      // A written archive stays in the Export folder even when nobody is told.
                      m.status (DawProjectExport::resultText (*outcome));
                      if (outcome->ok)
                          m.showInShell (outcome->archive.getParentDirectory());
                  });
    }
}
