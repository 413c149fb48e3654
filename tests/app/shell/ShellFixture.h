#pragma once

#include "app/MainComponent.h"
#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "tests/support/TempHome.h"

#include <cstdlib>
#include <memory>

namespace ztest
{
    // A temporary HOME, a clock the test moves by hand, no JACK server started behind the
    // test's back, and a main component built on demand (after the test wrote its files).
    class ShellTest : public TempHomeTest
    {
    protected:
        ShellTest()
        {
            ::setenv ("JACK_NO_START_SERVER", "1", 1);
            // This test program is no scanner: the plug-in scan starts the tests' own.
            zdaw::PluginScanRun::program() = juce::File (ZTEST_SCAN_CHILD);
            zdaw::MainComponent::clock() = [this] { return clockMs; };
            savedLook = zdaw::look();
            // The live module connects to its stored switcher at start: store none.
            const auto atem = documents().getChildFile ("Sorvantix/atem.xml");
            atem.getParentDirectory().createDirectory();
            atem.replaceWithText ("<ZavoPanelAtem ip=\"\"/>");
        }

        ~ShellTest() override
        {
            mc.reset();
            zdaw::MainComponent::clock() = [] { return juce::Time::getMillisecondCounterHiRes(); };
            zdaw::uiLang() = 0;
            zdaw::look() = savedLook;
        }

        zdaw::MainComponent& start()
        {
            mc = std::make_unique<zdaw::MainComponent>();
            mc->shellOpen = [this] (const juce::String& target) {
                opened.add (target);
                return true;
            };
            return *mc;
        }

        juce::File home() const { return tempHome.home(); }
        juce::File documents() const { return tempHome.documents(); }
        juce::File settingsFolder() const { return documents().getChildFile ("ZavoStudio"); }

        // A project file with the demo project under another name and tempo.
        juce::File writeProject (const juce::String& name, double bpm)
        {
            zdaw::DawEngine e;
            e.newDefaultProject();
            e.projectName = name;
            e.bpm.store (bpm);
            const auto file = home().getChildFile (name + ".zavodaw");
            EXPECT_TRUE (e.save (file));
            return file;
        }

        void writeSettings (const juce::String& body)
        {
            settingsFolder().createDirectory();
            ASSERT_TRUE (settingsFolder().getChildFile ("settings.xml").replaceWithText (
                "<?xml version=\"1.0\"?>\n<ZavoStudioSettings " + body + "/>"));
        }

        double clockMs = 100000.0;
        std::unique_ptr<zdaw::MainComponent> mc;
        juce::StringArray opened;
        zdaw::Look savedLook;
    };
}
