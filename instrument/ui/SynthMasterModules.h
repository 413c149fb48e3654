#pragma once

#include "instrument/ui/Theme.h"

#include <vector>

namespace zui
{
    // The 23 module panels of the SYNTH and MASTER pages as data: each module's title, colour,
    // grid and the controls placed in it. The content builds its modules from these tables.
    enum class ControlKind
    {
        knob,
        bipolarKnob,
        toggle,
        choice,
        segmented,
        amount,     // a plain horizontal slider bound to a modulation amount
        button,     // one of the content's own buttons, named by its text in id
        meters,     // the output meters
        lufsView,   // the loudness view
        graphicEq,  // the 20 band sliders
        stepModule, // the step sequencer module's hand-placed children
    };

    struct ControlSpec
    {
        ControlKind kind;
        juce::String id;    // parameter id, or the button's text
        juce::String label; // caption; the segment texts joined by "|" for segmented
        juce::Colour* colour = nullptr; // a palette entry; null for the module's colour
        int column = 0, row = 0, columnSpan = 1, rowSpan = 1;
    };

    struct ModuleSpec
    {
        juce::String title;
        juce::Colour* colour = nullptr;
        int columns = 1;
        std::vector<float> rowWeights, columnWeights;
        std::vector<ControlSpec> controls; // in creation order
    };

    // The modules in creation order, 0 "VCO 1" to 22 "Graphic EQ - 20 Band".
    const std::vector<ModuleSpec>& synthMasterModules();

    // Modules before "Sequencer / Arp" show on SYNTH only, those up to the step sequencer on
    // both pages, the rest on MASTER only.
    constexpr int synthOnlyModules = 14;
    constexpr int synthSideModules = 16;

    // Whether module i shows on page p (0 SYNTH, 1 MASTER; on other pages none does).
    bool moduleShownOn (int module, int page, int synthOnlyCount = synthOnlyModules,
                        int synthSideCount = synthSideModules);

    // The three module rows of the page area: 272 high, then 12 apart 222 high, then the rest.
    std::vector<juce::Rectangle<int>> moduleRows (juce::Rectangle<int> pageArea);

    // Bounds of the 23 modules for a page area: the SYNTH rows, the shared third row and the
    // MASTER rows (its graphic equaliser over the whole second row).
    std::vector<juce::Rectangle<int>> moduleBounds (juce::Rectangle<int> pageArea);

    // The children of the step sequencer module in a module of w x h: 16 step columns, PAT 1
    // to PAT 8, "<", ">" and MIDI.
    struct StepModuleLayout
    {
        std::array<juce::Rectangle<int>, 16> columns;
        std::array<juce::Rectangle<int>, 8> patterns;
        juce::Rectangle<int> shiftLeft, shiftRight, midi;
    };

    StepModuleLayout stepModuleLayout (int w, int h);
} // namespace zui
