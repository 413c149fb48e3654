#include "engine/dsp/MasterParams.h"

namespace zdsp
{
    MasterParams MasterParams::workstationDefaults() noexcept
    {
        MasterParams p;
        p.eqOn = false;
        return p;
    }
}

namespace zavo
{
    float lufsTargetValue (int choice, float custom) noexcept
    {
        static constexpr float targets[] = { -14.0f, -14.0f, -16.0f, -14.0f, -15.0f, -14.0f, -10.0f, -8.0f, -23.0f };
        constexpr int numTargets = (int) (sizeof (targets) / sizeof (targets[0]));

        if (choice >= 0 && choice < numTargets)
            return targets[choice];

        return custom;
    }
}
