#pragma once

#include "instrument/PluginProcessor.h"

// The processor's half-second housekeeping on the message thread: groups parameter changes into
// undo steps, takes note of changed controller bindings and collects the sound-after-silence capture.
class ZavoVSTProcessor::SoundLog : public juce::Timer
{
public:
    explicit SoundLog (ZavoVSTProcessor& owner);
    ~SoundLog() override;

    void timerCallback() override;

    ZavoVSTProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundLog)
};
