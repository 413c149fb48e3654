#pragma once

#include <juce_core/juce_core.h>
#include <array>

namespace zdaw
{
    // The mastering chain's settings: the user's coarse controls (stored in "master.xml" as a
    // ZAVOMASTER element) and the fine values computed by the mastering analysis (not stored).
    struct MasterSettings
    {
        int profile = 1;
        double lufs = -7.0;
        float ceiling = -1.0f;
        int eqAmt = 3;
        int warmth = 2;
        int width = 3;
        int punch = 3;
        int bright = 3;
        int bass = 3;
        bool mono = true;
        bool useRef = false;
        bool autoAI = true;
        float monoHz = 120.0f;
        juce::String ref;

        // Computed by the analysis; never written to disk.
        std::array<float, 6> eq { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        std::array<float, 3> thresholdDb { -18.0f, -20.0f, -24.0f };
        float outputGainDb = 0.0f;
        bool analysed = false;

        // Lowest and highest mono-bass corner accepted from a stored file.
        static constexpr float minMonoHz = 10.0f;
        static constexpr float maxMonoHz = 20000.0f;

        // Reads the stored fields, each with its current value as the default. Values out of
        // range are clamped; numbers that are not finite (or a mono-bass corner no filter can
        // be designed for) count as not given. The computed fields are left untouched.
        void fromXml (const juce::XmlElement& element);

        // A new ZAVOMASTER element with the stored fields.
        std::unique_ptr<juce::XmlElement> toXml() const;

        // "master.xml" in the workstation's folder of the user's Documents.
        static juce::File defaultFile();

        // Reads a settings file; false (and nothing changed) when it is missing or unreadable.
        bool loadFile (const juce::File& file);

        // Writes the file (declaration and element) through a temporary file, so a failed
        // write never replaces a good file. Returns whether writing succeeded.
        bool saveFile (const juce::File& file) const;
    };
}
