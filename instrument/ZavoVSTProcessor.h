#pragma once

// The workstation includes the instrument's processor by this name.
#include "instrument/PluginProcessor.h"
