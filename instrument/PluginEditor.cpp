#include "instrument/PluginEditor.h"
#include "instrument/PluginProcessor.h"

ZavoVSTEditor::ZavoVSTEditor (ZavoVSTProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    rebuild();
    setResizable (true, false);
    setSize (900, 640);
}

ZavoVSTEditor::~ZavoVSTEditor() = default;

void ZavoVSTEditor::rebuild()
{
    // The new content is made before the old one goes, so the two are never the same object.
    auto fresh = std::make_unique<juce::GenericAudioProcessorEditor> (processor);
    addAndMakeVisible (*fresh);
    generic = std::move (fresh);
    resized();
}

void ZavoVSTEditor::resized()
{
    if (generic != nullptr)
        generic->setBounds (getLocalBounds());
}
