#pragma once

#include "live/SvxMain.h"
#include "live/SvxMainComponent.h"
#include "live/ui/SvxLinks.h"
#include "tests/support/AtemSimulator.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace ztest
{
    // A temporary HOME whose atem.xml names a loopback switcher, a simulator on a free loopback
    // port, and modules whose switcher client the test drives pass by pass on its own clock.
    // Nothing is handed to the desktop: shellOpen records the targets instead.
    struct ModuleTest : TempHomeTest
    {
        std::atomic<juce::uint32> clockMs { 100000 };
        AtemSimulator sim;
        juce::StringArray opened;
        std::function<bool (const juce::String&)> savedOpen;

        ModuleTest()
        {
            seedAtem ("127.0.0.1");
            savedOpen = svx::shellOpen();
            svx::shellOpen() = [this] (const juce::String& target) {
                opened.add (target);
                return true;
            };
            svx::zui::dawTheme = -1;
            svx::zui::panelAlpha = 0.35f;
            svx::zui::bgDim = 0.3f;
            svx::zui::applyTheme (1);
        }

        ~ModuleTest() override
        {
            svx::shellOpen() = savedOpen;
            svx::zui::dawTheme = -1;
            svx::zui::panelAlpha = 0.35f;
            svx::zui::bgDim = 0.3f;
            svx::zui::applyTheme (1);
        }

        juce::File dataFolder() const { return tempHome.documents().getChildFile ("Sorvantix"); }

        void seedAtem (const juce::String& ip)
        {
            dataFolder().createDirectory();
            ASSERT_TRUE (dataFolder().getChildFile ("atem.xml").replaceWithText ("<ZavoPanelAtem ip=\"" + ip + "\"/>"));
        }

        void write (const juce::String& name, const juce::String& text)
        {
            dataFolder().createDirectory();
            ASSERT_TRUE (dataFolder().getChildFile (name).replaceWithText (text));
        }

        svx::zatem::AtemClient::Options options()
        {
            svx::zatem::AtemClient::Options o;
            o.port = sim.port();
            o.clock = [this] { return clockMs.load(); };
            o.runThread = false;
            return o;
        }

        std::unique_ptr<svx::MainComponent> make() { return std::make_unique<svx::MainComponent> (options()); }

        // Runs the module's switcher passes (each waits at most 2 ms) until the condition holds.
        static bool passUntil (svx::MainComponent& m, std::function<bool()> condition, int timeoutMs = 3000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                m.ctx.atem.runPass();
            }
            return true;
        }
    };

    // A page alone on the module's background and in its look, as the module shows it: for
    // snapshots of one page.
    struct PageBackdrop : juce::Component
    {
        explicit PageBackdrop (juce::Component& shown, int width = 1340, int height = 724) : page (shown)
        {
            setLookAndFeel (&look);
            addAndMakeVisible (page);
            setSize (width, height);
            page.setBounds (getLocalBounds());
        }

        ~PageBackdrop() override
        {
            removeChildComponent (&page);
            setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override { g.fillAll (svx::zui::col::bg); }

        svx::zui::Look look;
        juce::Component& page;
    };
}
