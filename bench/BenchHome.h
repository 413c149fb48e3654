#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace zbench
{
    // A fresh folder that HOME now points at, so a benchmark reads and writes none of the user's
    // files. Call it before anything looks up a user folder.
    inline juce::File temporaryHome()
    {
        const auto home = juce::File::createTempFile ("zavo-bench-home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        return home;
    }
}
