#pragma once

// The song assistant's request and arrangement generator, from the assistant's core library.
#include "assistant/core/AIGenerator.h"
#include "assistant/core/AISpec.h"
