/*
 * Switches off the equaliser, the one default the workstation does not keep.
 */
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
