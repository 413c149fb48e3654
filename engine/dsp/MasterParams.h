#pragma once

#include <array>

namespace zdsp
{
    // The settings of one MasterBus, copied as a whole. The defaults are the instrument's; the
    // workstation starts from workstationDefaults().
    struct MasterParams
    {
        float lowCutFreq = 20.0f;

        bool eqOn = true;
        float eqLowFreq = 120.0f;
        float eqLowGain = 0.0f;
        float eqMidFreq = 1000.0f;
        float eqMidGain = 0.0f;
        float eqMidQ = 0.8f;
        float eqHighFreq = 6000.0f;
        float eqHighGain = 0.0f;

        bool geqOn = false;
        std::array<float, 20> geqGain {};

        bool compOn = false;
        float compThreshold = -18.0f;
        float compRatio = 3.0f;
        float compAttack = 10.0f;
        float compRelease = 120.0f;
        float compMakeup = 0.0f;
        float compMix = 1.0f;

        bool satOn = false;
        float satDrive = 0.3f;
        float satMix = 1.0f;

        float width = 1.0f;

        bool limOn = true;
        float limGain = 0.0f;
        float limCeiling = -0.3f;
        float limRelease = 80.0f;

        float outGain = 1.0f;

        bool lufsAuto = false;
        float lufsTarget = -14.0f;

        // The record the workstation gives its master bus: limiter and meter only. The instrument
        // fills lufsTarget through zavo::lufsTargetValue (instrument/params/Params.h).
        static MasterParams workstationDefaults() noexcept;
    };
}
