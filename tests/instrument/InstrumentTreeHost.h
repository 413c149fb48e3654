#pragma once

#include "instrument/Params.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace ztest
{
    // The least processor that can own the instrument's parameter tree.
    struct TreeOwner : juce::AudioProcessor
    {
        const juce::String getName() const override { return "TreeOwner"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    // A fixture holding a full instrument parameter tree, with plain-value helpers.
    class InstrumentTreeTest : public ::testing::Test
    {
    protected:
        TreeOwner owner;
        juce::AudioProcessorValueTreeState tree { owner, nullptr, "ZavoVST", zavo::createLayout() };

        float get (const juce::String& id)
        {
            auto* v = tree.getRawParameterValue (id);
            EXPECT_NE (v, nullptr) << id;
            return v != nullptr ? v->load() : -12345.0f;
        }

        void set (const juce::String& id, float plain)
        {
            auto* p = tree.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }

        // Sets step i from its parts.
        void setStep (int i, int note, bool gate, bool acc = false, bool slide = false)
        {
            set (zavo::stepId (i, "note"), static_cast<float> (note));
            set (zavo::stepId (i, "gate"), gate ? 1.0f : 0.0f);
            set (zavo::stepId (i, "acc"), acc ? 1.0f : 0.0f);
            set (zavo::stepId (i, "slide"), slide ? 1.0f : 0.0f);
        }

        int note (int i) { return juce::roundToInt (get (zavo::stepId (i, "note"))); }
        bool gate (int i) { return get (zavo::stepId (i, "gate")) > 0.5f; }
        bool acc (int i) { return get (zavo::stepId (i, "acc")) > 0.5f; }
        bool slide (int i) { return get (zavo::stepId (i, "slide")) > 0.5f; }
    };
}
