/*
 * Starts from a new default project, puts the request's style and tempo over it, and rebuilds the
 * tempo last so that it works from the new bpm.
 */
#include "app/standins/Assistant.h"

#include "engine/DawEngine.h"

namespace zdaw
{
    void AIGenerator::generate (DawEngine& engine, const AISpec& request, const juce::var&)
    {
        engine.newDefaultProject();
        engine.projectName = request.style;
        engine.bpm.store (request.bpm);
        engine.rebuildTempo();
    }
}
