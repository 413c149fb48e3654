#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace zdaw
{
    // The rules of the workstation's plug-in lists and menus, apart from any window: the order
    // of the browser's plug-in list and of the instrument menu, the texts of a list row, the
    // vendor groups of the effect menu, the extra VST3 folders and the user's VST3 folder.
    struct PluginLists
    {
        // The browser's order: instruments first, then effects, each group by name ignoring case.
        static juce::Array<juce::PluginDescription> listOrder (juce::Array<juce::PluginDescription> types);

        // The instrument menu's order: every entry by name ignoring case, instruments and effects
        // mixed (an effect keeps its position, so the menu's ids are not consecutive).
        static juce::Array<juce::PluginDescription> nameOrder (juce::Array<juce::PluginDescription> types);

        // The second line of a list row: "INSTRUMENT  " or "EFFECT  " and the vendor.
        static juce::String kindLine (const juce::PluginDescription& type);

        // The effect menu's groups: the vendor, "Overig" for none, mapped to the positions of the
        // group's effects in types (in list order). The map's order is the groups' character-code
        // order, so upper-case vendors come before lower-case ones.
        static std::map<juce::String, std::vector<int>> effectGroups (const juce::Array<juce::PluginDescription>& types);

        // Adds an extra VST3 folder unless the identical text (letter case counts) is there
        // already; true when it was added.
        static bool addFolder (juce::StringArray& folders, const juce::String& path);

        // Where the user's own VST3 plug-ins live: ~/.vst3, else the home folder.
        static juce::File userVst3Folder();
    };
}
