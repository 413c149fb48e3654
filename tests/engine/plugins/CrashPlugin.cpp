#include "TestPlugin.h"
#include <cstdlib>

// Test effect that takes its host down the moment it is instantiated, as a broken plug-in
// does while it is being scanned. Only ever load it in a process that may die.
class CrashPlugin : public TestPlugin
{
public:
    CrashPlugin()
        : TestPlugin (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                      "ZTest Crash", false)
    {
        std::abort();
    }
};

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CrashPlugin();
}
