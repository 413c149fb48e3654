/*
 * Gives tests the instrument's full parameter tree on a stub processor, without building the
 * instrument. Tests read and write plain values through get and set, and the step helpers turn a
 * step index and a part name into a parameter id for these two.
 */
#pragma once

#include "instrument/params/Params.h"
#include "tests/support/StubProcessor.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace ztest
{
    // The least processor that can own the instrument's parameter tree.
    struct TreeOwner : StubProcessor<>
    {
        TreeOwner() : StubProcessor ("TreeOwner", true) {}
    };

    // A fixture holding a full instrument parameter tree, with plain-value helpers.
    class InstrumentTreeTest : public ::testing::Test
    {
    protected:
        // The owner must be declared before the tree, which registers its parameters with it and
        // keeps a reference to it.
        TreeOwner owner;
        juce::AudioProcessorValueTreeState tree { owner, nullptr, "ZavoVST", zavo::createLayout() };

        float get (const juce::String& id)
        {
            auto* v = tree.getRawParameterValue (id);
            // An unknown id is reported without stopping the test, hence the out-of-range return
            // value.
            EXPECT_NE (v, nullptr) << id;
            return v != nullptr ? v->load() : -12345.0f;
        }

        void set (const juce::String& id, float plain)
        {
            auto* p = tree.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            // Hosts deal in 0 to 1, so the plain value is converted first.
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
