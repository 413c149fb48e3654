/*
 * Fills every non-null output channel of a block with silence; MIDI input and device stops have no
 * effect here.
 */
#include "DawEngine.h"

namespace zdaw
{
    // Until block rendering is in place the device gets silence.
    void DawEngine::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                      float* const* outputChannelData, int numOutputChannels,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
    {
        // The buffers may arrive holding stale samples, so each block is cleared; unused channels
        // can be null.
        for (int ch = 0; ch < numOutputChannels; ++ch)
            if (outputChannelData[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[ch], numSamples);
    }

    void DawEngine::audioDeviceStopped()
    {
    }

    void DawEngine::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&)
    {
    }
}
