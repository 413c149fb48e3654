/*
 * Checks that the pad's OSC message reaches Resolume only while the link is enabled, by pointing
 * the link at a local sink that records what arrives.
 */
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/OscSink.h"

#include <juce_osc/juce_osc.h>

using ztest::ShellTest;

namespace
{
    using ztest::OscSink;
}

TEST_F (ShellTest, TheBlackoutPadEmptiesResolumeOnlyWhileTheLinkIsOn)
{
    auto& m = start();
    OscSink sink;
    ASSERT_GT (sink.port, 0);
    auto config = m.resolume->getConfig();
    config.host = "127.0.0.1";
    config.port = sink.port;
    // The link's other triggers are switched off so that only the pad can cause a message.
    config.blackOnStop = false;
    config.tempo = false;
    config.sections = false;
    m.resolume->setConfig (config);

    // Off: the pad lights while held and nothing is sent.
    m.session.setSize (1200, 700);
    const auto pad = m.session.fxRects()[3].getCentre();
    const auto now = juce::Time::getCurrentTime();
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent press (source, pad, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &m.session, &m.session, now, pad, now, 1, false);
    const juce::MouseEvent release (source, pad, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &m.session, &m.session, now, pad,
                                    now, 1, false);
    m.session.mouseDown (press);
    EXPECT_EQ (m.session.heldFx, 3);
    m.session.mouseUp (release);
    // The condition is never true, so this waits the full 200 ms and gives an unwanted message
    // time to arrive.
    ztest::pumpUntil ([] { return false; }, 200);
    EXPECT_TRUE (sink.received.isEmpty()) << sink.received.joinIntoString (", ");

    // On: the composition-wide disconnect with 1.
    config.enabled = true;
    m.resolume->setConfig (config);
    m.session.mouseDown (press);
    m.session.mouseUp (release);
    EXPECT_TRUE (ztest::pumpUntil ([&sink] { return sink.received.contains ("/composition/disconnectall 1"); }))
        << sink.received.joinIntoString (", ");
}
