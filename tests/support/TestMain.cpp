#include "KeyringSession.h"
#include "platform/Outbound.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Never created: its presence makes the framework behave as an application (X error
    // handler installed, message thread owned by main) rather than as a plug-in.
    juce::JUCEApplicationBase* neverCreated() { return nullptr; }
}

int main (int argc, char** argv)
{
    // Tests never reach the user's keyring: only the private bus of a keyring session is seen.
    if (! ztest::insideKeyringSession())
        ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");

    // Nothing a test starts may reach a host outside loopback: the live module's sends,
    // connects, URLs and child-process addresses pass this guard, and a refusal fails the test.
    zplat::guardOutbound ([] (const juce::String& host) { ADD_FAILURE() << "outbound traffic to " << host; });

    juce::JUCEApplicationBase::createInstance = &neverCreated;
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
