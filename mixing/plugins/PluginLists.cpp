/*
 * Orders, groups and labels plug-in descriptions for display, and handles the folders they are
 * searched in. The sorts work on a copy and return it, while grouping returns positions in the
 * array it was given. Those positions hold only as long as that array keeps its order, so sort
 * before grouping.
 */
#include "mixing/plugins/PluginLists.h"

#include <algorithm>

namespace zdaw
{
    namespace
    {
        bool byName (const juce::PluginDescription& a, const juce::PluginDescription& b)
        {
            return a.name.compareIgnoreCase (b.name) < 0;
        }
    }

    juce::Array<juce::PluginDescription> PluginLists::listOrder (juce::Array<juce::PluginDescription> types)
    {
        // Stable, so entries that compare equal, such as one name found twice among the
        // instruments, keep the order they came in.
        std::stable_sort (types.begin(), types.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b) {
            if (a.isInstrument != b.isInstrument)
                return a.isInstrument;
            return byName (a, b);
        });
        return types;
    }

    juce::Array<juce::PluginDescription> PluginLists::nameOrder (juce::Array<juce::PluginDescription> types)
    {
        std::stable_sort (types.begin(), types.end(), byName);
        return types;
    }

    juce::String PluginLists::kindLine (const juce::PluginDescription& type)
    {
        return juce::String (type.isInstrument ? "INSTRUMENT  " : "EFFECT  ") + type.manufacturerName;
    }

    std::map<juce::String, std::vector<int>> PluginLists::effectGroups (const juce::Array<juce::PluginDescription>& types)
    {
        std::map<juce::String, std::vector<int>> groups;
        // i counts the instruments too: for an effect, an instrument and an effect of one vendor
        // the group holds 0 and 2.
        for (int i = 0; i < types.size(); ++i)
        {
            const auto& type = types.getReference (i);
            if (type.isInstrument)
                continue;
            groups[type.manufacturerName.isEmpty() ? juce::String ("Overig") : type.manufacturerName].push_back (i);
        }
        return groups;
    }

    bool PluginLists::addFolder (juce::StringArray& folders, const juce::String& path)
    {
        if (path.isEmpty() || folders.contains (path))
            return false;
        folders.add (path);
        return true;
    }

    juce::File PluginLists::userVst3Folder()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        // Nothing is created here; without the folder the home directory is the answer.
        const auto own = home.getChildFile (".vst3");
        return own.isDirectory() ? own : home;
    }
}
