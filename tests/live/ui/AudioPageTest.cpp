/*
 * Checks both directions of the audio page. Switcher reports are handed straight to the client's
 * handler and appear in the controls at the next refresh(), which the tests call themselves. User
 * input goes the other way, from mouse or click through the client to a simulator that records the
 * commands, and this needs connect() first. Button clicks arrive through the message queue, so
 * tests pump until their effect shows, while drags and reports take effect at once. Strips read
 * the time from a counter the test moves, so hold times are tested to the millisecond.
 */
#include "ModuleFixture.h"

#include "live/ui/SvxAudioPage.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"
#include "tests/support/StubAudioDevice.h"

using namespace ztest;
namespace zui = svx::zui;
using Sim = AtemSimulator;

namespace
{
    // The AUDIO page on a service container of its own, its switcher client driven by the test
    // (reports applied directly, commands recorded by the simulator once connected), its strips
    // on the test's clock and its meter on stand-in input devices.
    struct AudioPageTest : ModuleTest
    {
        // The clock the strips see. It stands still until a test adds to it, so no hold time can
        // run out because a machine is slow.
        std::atomic<juce::uint32> stripMs { 500000 };
        // The page keeps using the container it was built on, so ctx is declared first and
        // outlives it.
        std::unique_ptr<svx::Ctx> ctx;
        std::unique_ptr<svx::AudioPage> page;

        void SetUp() override
        {
            // Set before the container is made, because the container owns the meter and the page
            // lists its inputs.
            svx::zavo::AudioMeter::deviceTypes() = [] (juce::AudioDeviceManager& m) {
                m.addAudioDeviceType (std::make_unique<StubInputType> (
                    "Stub", std::vector<StubInputType::Spec> { { "Blackmagic ATEM USB", 2, 48000.0, {} }, { "Line In", 2, 48000.0, {} } }));
            };
            ctx = std::make_unique<svx::Ctx> (options());
            page = std::make_unique<svx::AudioPage> (*ctx);
            page->setClock ([this] { return stripMs.load(); });
            // From left to right: 4 margin, 1000 view, 8 gap, 170 master, 8 gap, 250 meter panel,
            // 4 margin, together 1444.
            page->setSize (1444, 724);   // a 1000 px strip view
        }

        void TearDown() override
        {
            // Page first, then the container it refers to, and last the static hook, which would
            // otherwise carry over into other tests.
            page.reset();
            ctx.reset();
            svx::zavo::AudioMeter::deviceTypes() = nullptr;
        }

        svx::zatem::AtemClient& atem() { return ctx->atem; }

        void reportSources (const std::vector<Sim::FairlightSource>& sources)
        {
            // No connection is needed, as the network is bypassed. Sources the client doesn't know
            // are added and known ones updated, so a test can report just the one that changed.
            for (const auto& s : sources)
            {
                const auto r = Sim::sourceReport (s);
                atem().handleCommand ("FASP", r.payload.data(), (int) r.payload.size());
            }
        }
        void reportRecord (const Sim::Record& r) { atem().handleCommand (r.code.toRawUTF8(), r.payload.data(), (int) r.payload.size()); }

        void connect()
        {
            // The ASSERT ends only this helper when it fails; the calling test carries on from
            // there.
            atem().connectTo ("127.0.0.1");
            ASSERT_TRUE (passUntilReady());
        }
        bool passUntilReady()
        {
            // The client's passes run on the test's own thread, so the session advances only
            // inside this loop. The limit of 3 s is real time and is looked at between passes.
            // Both flags are needed, as being connected does not yet mean that the session is
            // ready.
            const auto end = juce::Time::getMillisecondCounter() + 3000;
            while (! (atem().connected.load() && atem().sessionReady.load()))
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                atem().runPass();
            }
            return true;
        }

        // The commands the simulator has, as (code, payload).
        std::vector<Sim::Record> sent() const
        {
            // Flattened in order of arrival. One datagram can hold several records, so tests index
            // records and never datagrams.
            std::vector<Sim::Record> list;
            for (const auto& d : sim.received())
                if (d.isCommand())
                    for (const auto& r : d.records)
                        list.push_back (r);
            return list;
        }
        bool waitForSent (size_t n) const
        {
            // Counts from the last sim.clear() on, so clear first when earlier commands should not
            // count.
            return sim.waitFor ([n] (const std::vector<Sim::Datagram>& ds) {
                size_t count = 0;
                for (const auto& d : ds)
                    if (d.isCommand())
                        count += d.records.size();
                return count >= n;
            });
        }
        // Waits until the last command the simulator has satisfies the condition (a drag sends
        // one command per step).
        bool waitForLast (std::function<bool (const Sim::Record&)> condition) const
        {
            // Searches backwards for the newest datagram with a command and judges its last record
            // alone. An earlier record that fits doesn't end the wait, so a drag is judged by
            // where it finished.
            return sim.waitFor ([&] (const std::vector<Sim::Datagram>& ds) {
                for (auto d = ds.rbegin(); d != ds.rend(); ++d)
                    if (d->isCommand() && ! d->records.empty())
                        return condition (d->records.back());
                return false;
            });
        }
        // Proving an absence takes time: when it succeeds, this has waited the full 150 ms.
        bool nothingSent() const { return ! sim.waitFor ([] (const auto& ds) {
            for (const auto& d : ds)
                if (d.isCommand())
                    return true;
            return false;
        }, 150); }

        static int s32 (const Sim::Bytes& b, size_t at)
        {
            // Big-endian. Each high byte is widened to unsigned before its shift, and the final
            // cast brings back the sign: FF FF FB 50 reads as -1200.
            return (int) (juce::int32) (((juce::uint32) b[at] << 24) | ((juce::uint32) b[at + 1] << 16) | ((juce::uint32) b[at + 2] << 8) | b[at + 3]);
        }
        static int u16 (const Sim::Bytes& b, size_t at) { return (b[at] << 8) | b[at + 1]; }

        static std::vector<Sim::FairlightSource> sixSources()
        {
            // Six strips from five inputs, because 1301 appears with both -256 and -255. The fifth
            // value is the fader in hundredths of a dB and the seventh the mix option, of which 1,
            // 2 and 4 all occur.
            return { { 1, -65280, 0, 0, -500, 0, 2, false },   { 2, -65280, 200, -3000, -1200, 0, 4, true },
                     { 3, -65280, -600, 0, -10000, 0, 1, false }, { 4, -65280, 0, 2000, 0, 300, 2, false },
                     { 1301, -256, 0, -10000, -300, 0, 2, false }, { 1301, -255, 0, 10000, -300, 0, 2, false } };
        }
    };
}

TEST (SvxAudioPageRules, StripWidthsNamesAndSwitcherUnits)
{
    struct Width { int n, view, width; };
    // Gaps of 8 are taken off before the view is shared out: (1000 - 40) / 6 = 160 and (760 - 32)
    // / 5 = 145 after truncation. Twelve would get 76 and are raised to 132, three would get 328
    // and are held at 170, and zero gives 160 without a division.
    const Width widths[] = { { 0, 1000, 160 }, { 12, 1000, 132 }, { 6, 1000, 160 }, { 3, 1000, 170 }, { 5, 760, 145 } };
    for (const auto& w : widths)
        EXPECT_EQ (svx::AudioPage::stripWidth (w.n, w.view), w.width) << w.n << " in " << w.view;

    // The two ids of a split input get a letter; other ids, including the unusual 7, leave the
    // name as it is.
    EXPECT_EQ (svx::AudioPage::stripName ("MIC 1", -256), "MIC 1 L");
    EXPECT_EQ (svx::AudioPage::stripName ("MIC 1", -255), "MIC 1 R");
    EXPECT_EQ (svx::AudioPage::stripName ("CAM 2", -65280), "CAM 2");
    EXPECT_EQ (svx::AudioPage::stripName ("CAM 2", 7), "CAM 2");

    struct Unit { double value; int units, fader; };
    // Hundredths of a dB with halves rounded away from zero: -1234.5 becomes -1235, and 0.5
    // becomes 1. The fader differs at its bottom end, where -59.9 and below are sent as -10000,
    // meaning silence, while -59.8 still goes out as a level.
    const Unit units[] = { { -12.345, -1235, -1235 }, { 0.005, 1, 1 },      { -0.005, -1, -1 },    { 4.0, 400, 400 },
                           { -59.8, -5980, -5980 },  { -59.9, -5990, -10000 }, { -60.0, -6000, -10000 }, { 10.0, 1000, 1000 } };
    for (const auto& u : units)
    {
        EXPECT_EQ (svx::ChannelStrip::units (u.value), u.units) << u.value;
        EXPECT_EQ (svx::ChannelStrip::faderUnits (u.value), u.fader) << u.value;
    }

    // The cut-off lies just above the meter's floor of -70, so -69.9 still shows as no reading.
    EXPECT_EQ (svx::MeterView::readout (-70.0f), "-inf");
    EXPECT_EQ (svx::MeterView::readout (-69.9f), "-inf");
    EXPECT_EQ (svx::MeterView::readout (-69.8f), "-69.8");
    EXPECT_EQ (svx::MeterView::readout (-14.04f), "-14.0");
    EXPECT_EQ (svx::MeterView::readout (-0.5f), "-0.5");
}

TEST_F (AudioPageTest, StripsFollowTheSourceListWithTheirNamesAndWidths)
{
    page->refresh();
    EXPECT_TRUE (page->strips.isEmpty());
    EXPECT_TRUE (page->infoLabel.isVisible());
    EXPECT_EQ (page->infoLabel.getText(), "Verbind eerst met je ATEM (IP-adres bovenin).");
    EXPECT_EQ (page->master->nameLabel.getText(), "MASTER (PGM OUT)");
    EXPECT_EQ (page->viewport.getWidth(), 1000);
    EXPECT_EQ (page->master->getWidth(), 170);
    EXPECT_EQ (page->master->getRight(), 1444 - 4 - 250 - 8);
    // The master has no input gain, and it alone shows the follow button; on the source strips
    // that is reversed.
    EXPECT_FALSE (page->master->gainKnob.isVisible());
    EXPECT_TRUE (page->master->followFtbButton.isVisible());

    connect();
    page->refresh();
    // Connected but without sources, so the hint changes from asking for a connection to saying
    // that no audio is sent.
    EXPECT_EQ (page->infoLabel.getText(), "Deze ATEM stuurt geen Fairlight-audio door.");

    std::vector<Sim::FairlightSource> twelve;
    for (int i = 1; i <= 10; ++i)
        twelve.push_back ({ i, -65280 });
    // Reported in reverse, -255 before -256, yet L must come before R on the page: strips are
    // ordered by id and not by arrival.
    twelve.push_back ({ 1301, -255 });
    twelve.push_back ({ 1301, -256 });
    reportSources (twelve);
    page->refresh();
    EXPECT_FALSE (page->infoLabel.isVisible());
    ASSERT_EQ (page->strips.size(), 12);
    EXPECT_EQ (page->strips[0]->nameLabel.getText(), "CAM 1");
    EXPECT_EQ (page->strips[10]->nameLabel.getText(), "MIC 1 L");
    EXPECT_EQ (page->strips[11]->nameLabel.getText(), "MIC 1 R");
    EXPECT_FALSE (page->strips[0]->followFtbButton.isVisible());
    for (auto* s : page->strips)
        EXPECT_EQ (s->getWidth(), 132);
    // 132 wide plus a gap of 8. The holder is then 12 * 140 - 8 = 1672 wide, more than the 1000 in
    // view, so the scroll bar appears and takes its thickness off the strip height.
    EXPECT_EQ (page->strips[1]->getX(), 140);
    EXPECT_EQ (page->stripHolder.getWidth(), 12 * 140 - 8);
    EXPECT_EQ (page->stripHolder.getHeight(), page->viewport.getHeight() - page->viewport.getScrollBarThickness());
    EXPECT_TRUE (page->viewport.getHorizontalScrollBar().isVisible());

    // Values change, the list does not: the same strips; a new source rebuilds them.
    auto* first = page->strips[0];
    twelve[0].fader = -900;
    reportSources ({ twelve[0] });
    page->refresh();
    // Comparing pointers shows that the strip was updated in place; a rebuild on every refresh
    // would pull the control from under a user's drag. The pointer is no longer used once the
    // source list changes.
    EXPECT_EQ (page->strips[0], first);
    EXPECT_DOUBLE_EQ (first->fader.getValue(), -9.0);
    reportSources ({ { 20, 3 } });
    page->refresh();
    EXPECT_EQ (page->strips.size(), 13);
    EXPECT_EQ (page->strips[10]->nameLabel.getText(), "CAM 20");   // in input order, before 1301
    EXPECT_EQ (page->strips[12]->nameLabel.getText(), "MIC 1 R");
}

TEST_F (AudioPageTest, ControlsSendInSwitcherUnitsOnlyWhileTheMouseIsDown)
{
    connect();
    reportSources ({ { 2, -65280, 0, 0, -1200, 0, 4, false } });
    // Values that differ from the defaults, so that the commands below show which of them are
    // passed on from the reports.
    auto mirrored = Sim::FairlightDynamics {};
    mirrored.compHold = 300;
    mirrored.limAttack = 90;
    mirrored.limHold = 500;
    reportRecord (Sim::compressorReport (2, -65280, mirrored));
    reportRecord (Sim::limiterReport (2, -65280, mirrored));
    page->refresh();
    ASSERT_EQ (page->strips.size(), 1);
    auto& strip = *page->strips[0];
    EXPECT_TRUE (strip.afvButton.getToggleState());
    EXPECT_FALSE (strip.onButton.getToggleState());
    // Drops what connecting sent, so that the checks below see commands from the controls alone.
    sim.clear();

    // Values typed into a text box (no mouse down) send nothing and are put back by refresh.
    strip.gainKnob.slider.setValue (3.0, juce::sendNotificationSync);
    strip.fader.setValue (5.0, juce::sendNotificationSync);
    strip.thresholdKnob.slider.setValue (-30.0, juce::sendNotificationSync);
    EXPECT_TRUE (nothingSent());
    // Refresh restores the reported state: fader -1200 becomes -12.0, and the threshold returns to
    // the -10 of the compressor report.
    page->refresh();
    EXPECT_DOUBLE_EQ (strip.gainKnob.slider.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (strip.fader.getValue(), -12.0);
    EXPECT_DOUBLE_EQ (strip.thresholdKnob.slider.getValue(), -10.0);

    // A drag on the gain knob sends input gain only, in hundredths of a dB.
    auto& gain = strip.gainKnob.slider;
    drag (gain, { 30.0f, 30.0f }, { 30.0f, 0.0f });
    EXPECT_GT (gain.getValue(), 0.0);
    // Taken from the knob afterwards, because how many dB a pixel is worth is the knob's own
    // affair.
    const int gainUnits = svx::ChannelStrip::units (gain.getValue());
    ASSERT_TRUE (waitForLast ([gainUnits] (const Sim::Record& r) { return r.payload.size() == 48 && s32 (r.payload, 20) == gainUnits; }));
    for (const auto& r : sent())
    {
        EXPECT_EQ (r.code, "CFSP");
        // The mask names the gain alone, and this must hold for every step of the drag: with other
        // bits set, the command would overwrite settings the user did not touch.
        EXPECT_EQ (u16 (r.payload, 0), 0x0002);
    }

    // A threshold move sends the whole record: limiter hold 0, compressor hold and limiter attack
    // as mirrored.
    sim.clear();
    drag (strip.thresholdKnob.slider, { 30.0f, 30.0f }, { 30.0f, 10.0f }, 1);
    ASSERT_TRUE (waitForSent (2));
    auto got = sent();
    ASSERT_GE (got.size(), 2u);
    // Compressor and limiter go out as a pair in this order, so the last two records belong to the
    // final knob position even if more pairs came before.
    const auto& cicp = got[got.size() - 2].payload;
    const auto& cilp = got.back().payload;
    EXPECT_EQ (got[got.size() - 2].code, "CICP");
    EXPECT_EQ (got.back().code, "CILP");
    EXPECT_EQ (s32 (cicp, 20), svx::ChannelStrip::units (strip.thresholdKnob.slider.getValue()));
    EXPECT_EQ (u16 (cicp, 24), 200);
    EXPECT_EQ (s32 (cicp, 28), 140);
    // The reported hold of 300 goes back unchanged. The command carries the whole record, so
    // leaving it out would reset it on the switcher.
    EXPECT_EQ (s32 (cicp, 32), 300);
    EXPECT_EQ (s32 (cicp, 36), 9300);
    EXPECT_EQ (s32 (cilp, 20), -100);
    EXPECT_EQ (s32 (cilp, 24), 90);
    // The report said 500, so a zero here shows that this value is not echoed like the others.
    EXPECT_EQ (s32 (cilp, 28), 0);
    EXPECT_EQ (s32 (cilp, 32), 9300);

    // The mix buttons: option 2 with the fader repeated.
    sim.clear();
    strip.onButton.triggerClick();
    // triggerClick() only posts a message, so the queue has to be pumped before a command can
    // exist.
    ASSERT_TRUE (pumpUntil ([&] { return ! sent().empty(); }));
    got = sent();
    EXPECT_EQ (u16 (got[0].payload, 0), 0x0100);
    EXPECT_EQ (s32 (got[0].payload, 40), -1200);
    EXPECT_EQ (got[0].payload[44], 2);

    // The master fader dragged to the bottom sends silence; the report brings -60 back.
    sim.clear();
    auto& masterFader = page->master->fader;
    // Ends 200 px below the control, so the value is sure to be pinned to the lowest position
    // whatever the thumb's size.
    drag (masterFader, { 20.0f, 40.0f }, { 20.0f, (float) masterFader.getHeight() + 200.0f });
    EXPECT_TRUE (waitForLast ([] (const Sim::Record& r) { return r.payload.size() == 20 && s32 (r.payload, 12) == -10000; }));
    for (const auto& r : sent())
    {
        EXPECT_EQ (r.code, "CFMP");
        EXPECT_EQ (r.payload[0], 0x08);
    }
    reportRecord (Sim::masterReport ({ -10000, 0, false, true }));
    page->refresh();
    // Silence is far below the slider's range and shows as its lowest value, -60, from which
    // faderUnits() would make -10000 again.
    EXPECT_DOUBLE_EQ (masterFader.getValue(), -60.0);
}

TEST_F (AudioPageTest, ACompressorClickHoldsItsStateUntilTheSwitcherHadTimeToAnswer)
{
    // Left unconnected on purpose: the hold depends on the click and the clock, not on a command
    // being delivered.
    reportSources ({ { 3, -65280 } });
    page->refresh();
    auto& strip = *page->strips[0];
    EXPECT_FALSE (strip.compButton.getToggleState());

    strip.compButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return strip.compOn; }));
    // The hold is counted from this stamp, which comes from the test's clock.
    EXPECT_EQ (strip.lastSendMs, stripMs.load());
    page->refresh();
    EXPECT_TRUE (strip.compButton.getToggleState());

    // The switcher's report still says off: the click wins for 1500 ms, then the report does.
    reportRecord (Sim::compressorReport (3, -65280, {}));
    // Exactly 1500 ms still belongs to the click. One more millisecond and the report wins, which
    // also clears userToggled.
    stripMs += 1500;
    page->refresh();
    EXPECT_TRUE (strip.compButton.getToggleState());
    stripMs += 1;
    page->refresh();
    EXPECT_FALSE (strip.compButton.getToggleState());
    EXPECT_FALSE (strip.userToggled);

    // The same on the master strip, where the limiter is switched.
    page->master->limButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page->master->limOn; }));
    reportRecord (Sim::masterLimiterReport ({}));
    page->refresh();
    EXPECT_TRUE (page->master->limButton.getToggleState());
    stripMs += 2000;
    page->refresh();
    EXPECT_FALSE (page->master->limButton.getToggleState());
}

TEST_F (AudioPageTest, MeterPanelStartsStopsResetsAndShowsItsReadouts)
{
    page->refresh();
    EXPECT_EQ (page->inputChoice.getNumItems(), 3);
    EXPECT_EQ (page->inputChoice.getItemText (0), "Automatisch (ATEM USB-audio)");
    EXPECT_EQ (page->inputChoice.getItemText (2), "Line In");
    EXPECT_EQ (page->startButton.getButtonText(), "START METER");
    EXPECT_EQ (page->statusLabel.getText(), "Uit");

    page->startButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ctx->meter.running.load(); }));
    page->refresh();
    EXPECT_EQ (page->statusLabel.getText(), "Meet: Blackmagic ATEM USB");
    EXPECT_EQ (page->startButton.getButtonText(), "STOP METER");
    EXPECT_TRUE (page->startButton.getToggleState());

    // Written straight into the meter so that the reset has something to clear.
    ctx->meter.integrated = -16.0f;
    ctx->meter.maxPeak = -0.5f;
    page->resetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ctx->meter.integrated.load() == -70.0f; }));
    EXPECT_EQ (ctx->meter.maxPeak.load(), -100.0f);

    page->startButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! ctx->meter.running.load(); }));
    page->refresh();
    EXPECT_EQ (page->statusLabel.getText(), "Uit");
    EXPECT_EQ (page->startButton.getButtonText(), "START METER");
    EXPECT_FALSE (page->startButton.getToggleState());

    // No notification is needed, as the choice is read when the meter is started.
    page->inputChoice.setSelectedId (3, juce::dontSendNotification);
    page->startButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ctx->meter.running.load(); }));
    EXPECT_EQ (ctx->meter.getStatus(), "Meet: Line In");

    // Read-outs: the max peak turns red above -1.0 dBFS.
    auto& view = page->meterView;
    view.setSize (226, 400);
    const auto redIn = [&view] (float peak)
    {
        view.ctx.meter.maxPeak = peak;
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        int red = 0;
        // The fourth row of 34 px without its top 14, so y runs from 116 to 135. Counting reddish
        // pixels there avoids depending on the exact shapes of the digits.
        for (int y = 3 * 34 + 14; y < 4 * 34; ++y)
            for (int x = 100; x < 160; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                red += c.getRed() > 200 && c.getGreen() < 110 && c.getBlue() < 110 ? 1 : 0;
            }
        return red;
    };
    // More than 20 of the 1200 pixels must be red, so a stray edge pixel can't pass for a warning.
    EXPECT_GT (redIn (-0.5f), 20);
    EXPECT_EQ (redIn (-3.0f), 0);
}

TEST_F (AudioPageTest, SnapshotOfTheAudioPageWithSixSourcesAndAMeasuringMeter)
{
    reportSources (sixSources());
    reportRecord (Sim::masterReport ({ -350, 200, true, true }));
    auto dyn = Sim::FairlightDynamics {};
    dyn.compOn = true;
    dyn.compThreshold = -1800;
    dyn.compRatio = 400;
    reportRecord (Sim::compressorReport (2, -65280, dyn));
    reportRecord (Sim::masterLimiterReport ({ false, -1000, 200, 140, 0, 9300, true, -100, 70, 0, 9300 }));
    // Comes before the values below, because start() clears the integration and the maximum peak.
    ctx->meter.start ("Line In");
    ctx->meter.peakL = 0.45f;
    ctx->meter.peakR = 0.3f;
    ctx->meter.momentary = -13.4f;
    ctx->meter.shortTerm = -14.6f;
    ctx->meter.integrated = -15.1f;
    ctx->meter.maxPeak = -0.4f;

    ztest::PageBackdrop backdrop (*page);
    page->refresh();
    ASSERT_EQ (page->strips.size(), 6);
    EXPECT_EQ (page->strips[4]->nameLabel.getText(), "MIC 1 L");
    EXPECT_FALSE (page->viewport.getHorizontalScrollBar().isVisible());
    // The compressor report was for input 2, which is the second strip; the others keep theirs
    // off.
    EXPECT_TRUE (page->strips[1]->compButton.getToggleState());
    EXPECT_TRUE (page->master->limButton.getToggleState());
    EXPECT_TRUE (page->master->eqButton.getToggleState());

    const auto image = saveSnapshot (backdrop, "live_audio_page", 1340, 724);
    // The left bar is lit from its level (0.45 is about -7 dB, 7/60 from the top) down.
    const auto bars = page->meterView.getBoundsInParent().translated (page->getX(), page->getY());
    // Samples at 60% of the height, well below the top of the lit part at about 12%, so small
    // changes in layout don't matter.
    const auto lit = image.getPixelAt (bars.getX() + 12, bars.getY() + juce::roundToInt (bars.getHeight() * 0.6f));
    EXPECT_GT (lit.getGreen(), 100);
}
