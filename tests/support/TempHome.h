#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace ztest
{
    // Points HOME at a fresh temporary folder for the life of the object, so that
    // Documents/ZavoStudio and Documents/ZavoVST land there; restores HOME afterwards.
    class TempHome
    {
    public:
        TempHome();
        ~TempHome();

        juce::File home() const { return folder; }
        juce::File documents() const { return folder.getChildFile ("Documents"); }

    private:
        juce::File folder;
        juce::String previousHome;
        bool hadHome = false;

        JUCE_DECLARE_NON_COPYABLE (TempHome)
    };

    // A test fixture with its own temporary HOME.
    class TempHomeTest : public ::testing::Test
    {
    protected:
        TempHome tempHome;
    };

    // Pumps the message loop until the condition holds or the time runs out.
    bool pumpUntil (std::function<bool()> condition, int timeoutMs = 5000);
}
