#pragma once

#include "live/core/AtemClientBase.h"

#include <array>

namespace svx::zatem
{
    // The live module's switcher address, AUTO BEAT settings and switcher set-up choices, kept in
    // atem.xml (and, for the beat-cut script, belang.json) in the module's data folder. The two
    // stream keys live in the user's protected store, never in the files.
    struct AtemSettings : ::zatem::AutoSwitchSettings
    {
        float bpm = 128.0f;
        int target = 0;
        std::array<int, 8> stars { 3, 3, 3, 3, 3, 3, 3, 3 };
        int clock2 = 0;
        int vmode = -1;
        int mbps = 0;
        int sdest = 0;
        juce::String bridgeIp;
        juce::String bridgeKey;
        juce::String customUrl;
        juce::String customKey;
        juce::String recName;

        // The share of screen time that camera index 0..7 should get: its stars (1..5) over the
        // stars of all cameras that take part; 0 for a camera that does not.
        double targetShare (int index) const;

        // The root element of atem.xml; the stream keys are not in it.
        static constexpr const char* rootTag = "ZavoPanelAtem";
        // Names of the stream keys in the protected store (product "Sorvantix").
        static constexpr const char* secretProduct = "Sorvantix";
        static constexpr const char* bridgeKeyEntry = "atem.bridgeKey";
        static constexpr const char* customKeyEntry = "atem.customKey";

        // atem.xml's element (keys left out) and belang.json's text, with "\n" line ends.
        juce::XmlElement toXml() const;
        juce::String toBelangJson() const;

        // Reads the attributes of an atem.xml element, each with the current value as its
        // fallback; the clear-text keys of an older file are read as the keys. beats outside
        // beatChoices becomes 4 and each star is clamped to 1..5.
        void readXml (const juce::XmlElement& root);
    };
}
