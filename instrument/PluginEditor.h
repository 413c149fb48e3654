#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZavoVSTProcessor;

// The instrument's editor. For now it shows the framework's generic editor of every parameter.
class ZavoVSTEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZavoVSTEditor (ZavoVSTProcessor& processor);
    ~ZavoVSTEditor() override;

    void resized() override;

    ZavoVSTProcessor& processor;

private:
    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavoVSTEditor)
};
