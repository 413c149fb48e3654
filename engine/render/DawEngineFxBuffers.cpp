/*
 * Sizes the send, ducking and delay buffers for a chunk: the first two kinds only grow, while the
 * delay lines follow the sample rate and restart silent whenever their length changes.
 */
#include "engine/DawEngine.h"

namespace zdaw
{
    void DawEngine::ensureFxBuffers (int n)
    {
        const auto m = (size_t) juce::jmax (n, 2 * blockSize.load(), 1024);
        if (sendABufL.size() < m)
            for (auto* buffer : { &sendABufL, &sendABufR, &sendBBufL, &sendBBufR, &duckGain })
                buffer->assign (m, 0.0f);

        const auto lineLength = (size_t) (4.0 * sampleRate.load()) + 8;
        if (delayL.size() != lineLength)
        {
            delayL.assign (lineLength, 0.0f);
            delayR.assign (lineLength, 0.0f);
            delayWrite = 0;
        }
    }
}
