#pragma once

#include "app/core/Lang.h"

// The generated table behind langTable(); only Lang.cpp and the generated source see it.
namespace zdaw
{
    extern const LangRow rows[];
    extern const int rowCount;
}
