#pragma once

namespace zdaw
{
    // One stretch of the tempo map, in absolute beats; the tempo moves linearly in beats from
    // bpmStart to bpmEnd.
    struct TempoSeg
    {
        double startBeat = 0.0;
        double endBeat = 0.0;
        double bpmStart = 0.0;
        double bpmEnd = 0.0;
    };
}
