#pragma once

#include "engine/DawEngine.h"
#include "tests/support/TempHome.h"

namespace ztest
{
    // The demo project "Acid Night" in an engine of its own under a temporary HOME: a fixed,
    // realistic project (three tracks, six sections, the same text every time) for tests and
    // page snapshots that need one. Link zavo_project (it builds the demo).
    class DemoProjectTest : public TempHomeTest
    {
    protected:
        DemoProjectTest() { engine.newDefaultProject(); }

        zdaw::DawEngine engine;
    };
}
