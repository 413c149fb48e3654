// The DaVinci Resolve hand-off command: the checks and the script installation on the message
// thread, the renders and the job file on the one background job (project/ResolveExport), the
// outcome in the status line and a message box.

#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "project/ResolveExport.h"
#include "resources/BinaryData.h"

#include <memory>

namespace zdaw
{
    bool MainComponent::installResolveScript()
    {
        return ResolveHandOff::installScript (ResolveHandOff::scriptFolder(), BinaryData::ZavoStudio_Naar_Resolve_py,
                                              (size_t) BinaryData::ZavoStudio_Naar_Resolve_pySize);
    }

    void MainComponent::sendToResolve()
    {
        // The job's busy flag covers the whole hand-off, also between the mix and the stems.
        if (exportBusy() || songIsEmpty())
            return;

        const bool installed = installResolveScript();
        status (TR ("Klaarzetten voor Resolve: mix + stems..."));
        auto job = std::make_shared<ResolveJob> (ResolveJob::from (engine));
        auto outcome = std::make_shared<ResolveOutcome>();
        auto* e = &engine;
        startJob ([e, job, outcome] { *outcome = e->prepareForResolve (*job, {}); },
                  [outcome, installed] (MainComponent& m) {
                      if (! outcome->ok())
                      {
                          m.status (TR ("Naar Resolve mislukt (export)"));
                          return;
                      }
                      m.status (installed ? "Klaar. In Resolve: Workspace > Scripts > Edit > ZavoStudio_Naar_Resolve"
                                          : "Klaar, maar het script kon niet in de Resolve-map worden gezet");
                      juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                              TR ("ZavoStudio naar DaVinci Resolve"),
                                                              ResolveHandOff::completionMessage (outcome->folder), {}, &m);
                  });
    }
}
