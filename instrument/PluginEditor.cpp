#include "instrument/PluginEditor.h"
#include "instrument/PluginProcessor.h"

ZavoVSTEditor::ZavoVSTEditor (ZavoVSTProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), generic (p)
{
    addAndMakeVisible (generic);
    setResizable (true, false);
    setSize (900, 640);
}

ZavoVSTEditor::~ZavoVSTEditor() = default;

void ZavoVSTEditor::resized()
{
    generic.setBounds (getLocalBounds());
}
