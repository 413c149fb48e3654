#pragma once

#include "tests/support/ViewFixture.h"

namespace ztest
{
    // The mixing pages' tests run on the shared view fixture: a real engine under a temporary
    // HOME, with the look restored afterwards.
    using MixingTest = ViewTest;
}
