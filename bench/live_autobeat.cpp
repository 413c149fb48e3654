// One AUTO BEAT step of the live module's switcher client as a fraction of the switcher thread's
// 2 ms pass: a step that only advances the clock (no cut due) and a step that cuts (camera pick
// by importance over eight cameras, the hand-off to the cut handler), with no switcher connected
// and Resolve as the target, so nothing is sent. Best of five runs.

#include "bench/BenchUtil.h"
#include "live/core/SvxAtemClient.h"

#include <cstdio>

int main()
{
    using svx::zatem::AtemClient;
    double nowMs = 1000.0;
    AtemClient::Options o;
    o.runThread = false;
    o.port = 1;   // nothing is connected
    o.beatClock = [&nowMs] { return nowMs; };
    AtemClient client (o);
    auto s = client.getSettings();
    s.target = 1;
    s.mode = 2;
    s.mask = 255;
    s.beats = 1;
    client.setSettings (s);
    int cuts = 0;
    client.onAutoCamera = [&cuts] (int) { ++cuts; };
    client.setAutoSwitch (false);
    client.setAutoSwitch (true);
    client.dawPlaying = true;

    double beat = 0.0;
    const auto step = [&] (double by) {
        nowMs += 2.0;
        beat += by;
        client.extBeat = beat;
        client.extBeatTime = nowMs;
        client.doAutoSwitch();
    };
    step (0.0);

    // Without a cut: the beat moves a little, the next cut stays ahead.
    const double plain = zbench::bestSecondsPerCall (5, 20000, [&] (int i) {
        step ((i % 2 == 0) ? 0.0001 : -0.0001);
    });
    // With a cut: every step passes a whole beat.
    const int before = cuts;
    const double cutting = zbench::bestSecondsPerCall (5, 20000, [&] (int) { step (1.0); });
    const double pass = 0.002;
    std::printf ("AUTO BEAT step without a cut: %.3f us, %.5f of the 2 ms pass\n", plain * 1e6, plain / pass);
    std::printf ("AUTO BEAT step with a cut:    %.3f us, %.5f of the 2 ms pass (%d cuts)\n", cutting * 1e6, cutting / pass, cuts - before);
    return 0;
}
