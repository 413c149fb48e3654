#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ZavoVSTProcessor;

// The instrument's editor. For now it shows the framework's generic editor of every parameter.
class ZavoVSTEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZavoVSTEditor (ZavoVSTProcessor& processor);
    ~ZavoVSTEditor() override;

    void resized() override;

    // Builds the editor's content anew in the current theme.
    void rebuild();

    // The content shown now (replaced by rebuild).
    juce::Component* content() const { return generic.get(); }

    ZavoVSTProcessor& processor;

private:
    std::unique_ptr<juce::GenericAudioProcessorEditor> generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavoVSTEditor)
};
