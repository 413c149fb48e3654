#pragma once

#include "tests/app/shell/ShellFixture.h"
#include "tests/engine/TestPlugins.h"
#include "tests/support/Snapshot.h"

namespace ztest
{
    // The shell with the engine's VST3 test plug-ins copied into a temporary folder and scanned
    // as the user's extra folder, and hand-made descriptions for the list and menu rules.
    class PluginShellTest : public ShellTest
    {
    protected:
        juce::File pluginFolder() const { return home().getChildFile ("plug-ins"); }

        void scanTestPlugins (zdaw::MainComponent& m, std::initializer_list<const char*> binaries)
        {
            for (const auto* binary : binaries)
                TestPlugins::copyInto (binary, pluginFolder());
            m.settings.pluginFolders = juce::StringArray (pluginFolder().getFullPathName());
            runScanToTheEnd (m);
        }

        // The scan in the scanner process, waited for as the message loop runs.
        static void runScanToTheEnd (zdaw::MainComponent& m)
        {
            m.runScan();
            ASSERT_TRUE (pumpUntil ([&m] { return ! m.pluginScan.isRunning(); }, 60000)) << m.statusText;
        }

        static juce::PluginDescription known (zdaw::MainComponent& m, const juce::String& name)
        {
            for (const auto& d : m.engine.knownPlugins.getTypes())
                if (d.name == name)
                    return d;
            ADD_FAILURE() << name << " not scanned";
            return {};
        }

        static juce::PluginDescription describe (const char* name, bool instrument, const char* vendor)
        {
            juce::PluginDescription d;
            d.name = name;
            d.manufacturerName = vendor;
            d.pluginFormatName = "VST3";
            d.fileOrIdentifier = juce::String ("/nowhere/") + name + ".vst3";
            d.uniqueId = d.deprecatedUid = juce::String (name).hashCode();
            d.isInstrument = instrument;
            return d;
        }

        // A menu as text: "[header]", "--", "id text", "(off)" for disabled, "*" for ticked,
        // sub-menus as "title{...}".
        static juce::String items (const juce::PopupMenu& menu)
        {
            juce::StringArray out;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                if (item.isSectionHeader)
                    out.add ("[" + item.text + "]");
                else if (item.isSeparator)
                    out.add ("--");
                else if (item.subMenu != nullptr)
                    out.add (item.text + "{" + items (*item.subMenu) + "}");
                else
                    out.add (juce::String (item.itemID) + (item.isEnabled ? "" : " (off)") + (item.isTicked ? " *" : "") + " "
                             + item.text);
            }
            return out.joinIntoString ("|");
        }

        // A list painted over the window background, as the browser shows it.
        static juce::Image snapshotOnBackground (juce::Component& list, const juce::String& name, int width, int height)
        {
            struct Backdrop : juce::Component
            {
                void paint (juce::Graphics& g) override { g.fillAll (zdaw::look().pal.bg); }
                void resized() override
                {
                    if (auto* child = getChildComponent (0))
                        child->setBounds (getLocalBounds());
                }
            } backdrop;
            backdrop.addAndMakeVisible (list);
            return saveSnapshot (backdrop, name, width, height);
        }

        // Pumps the message loop until the condition holds (at most ten seconds).
        static bool pumpFor (std::function<bool()> condition)
        {
            for (int i = 0; i < 1000; ++i)
            {
                if (condition())
                    return true;
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            }
            return condition();
        }
    };
}
