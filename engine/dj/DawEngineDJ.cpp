#include "engine/DawEngine.h"

namespace zdaw
{
    bool DawEngine::loadDeck (int deck, const juce::File& file)
    {
        if (deck < 0 || deck > 1)
            return false;

        auto sample = loadSample (file);
        if (sample == nullptr)
            return false;

        juce::String line;
        if (! dj.load (deck, std::move (sample), file, djLock, line))
            return false;

        // Written once djLock is free again: the file write must never hold up the other deck.
        log (line);
        return true;
    }
}
