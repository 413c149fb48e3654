/*
 * Each call of doAutoSwitch moves the beat position on, from the own tempo or an outside source,
 * credits the elapsed beats to the camera on air and cuts once the scheduled beat is reached. The
 * MIDI handlers feed the outside position through extBeat and extBeatTime, and a nextCutBeat of -1
 * asks for a new schedule. The credited beats in screenBeats, guarded by stateLock, steer the
 * weighted choice in pickNextCamera, so past screen time shapes the next cut.
 */
#include "live/core/SvxAtemClient.h"

#include <cmath>

// AUTO BEAT: the beat clock of the switcher thread and the cuts it makes on whole beats.
namespace svx::zatem
{
    namespace
    {
        constexpr double staleMs = 1000.0;
        constexpr double dawJumpBeats = 8.0;
        constexpr double dawBackBeats = 0.5;
        constexpr double midiJumpBeats = 64.0;
        constexpr double scheduleWindowBeats = 64.0;
        constexpr double accrualGapBeats = 4.0;
        constexpr double stayMeasuredBeats = 16.0;
        constexpr double stayDeficit = 0.06;
        constexpr float stayChance = 0.6f;
        constexpr double weightFloor = 0.02;

        int starsOf (const AtemSettings& s, int camera) { return juce::jlimit (1, 5, s.stars[(size_t) (camera - 1)]); }
    }

    double AtemClient::beatNow() const
    {
        return beatClock ? beatClock() : juce::Time::getMillisecondCounterHiRes();
    }

    // An injected draw is clamped to 0..n-1 because the result indexes an array; n must be at
    // least 1.
    int AtemClient::drawInt (int n) { return draws.nextInt ? juce::jlimit (0, n - 1, draws.nextInt (n)) : random.nextInt (n); }
    float AtemClient::drawFloat() { return draws.nextFloat ? draws.nextFloat() : random.nextFloat(); }
    double AtemClient::drawDouble() { return draws.nextDouble ? draws.nextDouble() : random.nextDouble(); }

    // With target 1 no cut goes to the switcher, so the camera chosen last counts as the one on
    // air; the same holds without a connection.
    int AtemClient::autoCurrentCamera (const AtemSettings& s) const
    {
        if (s.target == 1 || ! connected.load())
            return autoCamera.load();
        return program.load();
    }

    void AtemClient::doAutoSwitch()
    {
        const auto s = getSettings();

        // The own clock advances at every step, whichever source drives the beat.
        const double nowMs = beatNow();
        // The first step only sets the reference and adds no beats.
        if (ownClockMs <= 0.0)
            ownClockMs = nowMs;
        // At 120 BPM a step of 50 ms adds 120 * 50 / 60000 = 0.1 beat.
        ownBeat = ownBeat.load() + juce::jlimit (40.0, 250.0, (double) s.bpm) * (nowMs - ownClockMs) / 60000.0;
        ownClockMs = nowMs;

        const double sinceExt = nowMs - extBeatTime.load();
        if (dawPlaying.load())
        {
            // Playing without a recent position: the own clock runs on but no cut is made, and
            // clearing lastAccrualBeat keeps this stretch out of the screen time.
            if (sinceExt >= staleMs)
            {
                currentBeat = ownBeat.load();
                lastAccrualBeat = -1.0;
                return;
            }
            const double e = extBeat.load();
            // A locate, a loop or a restart re-anchors the schedule.
            if (std::abs (e - lastExtBeat) > dawJumpBeats || e < lastExtBeat - dawBackBeats)
                nextCutBeat = -1.0;
            lastExtBeat = e;
            // The own clock adopts the outside position, so it continues from there when the
            // source stops.
            ownBeat = e;
        }
        else if (s.clock2 == 1 && sinceExt < staleMs)
        {
            const double e = extBeat.load();
            // Smaller jumps keep the schedule here; midiStart, which puts the position back to 0,
            // drops it itself.
            if (std::abs (e - lastExtBeat) > midiJumpBeats)
                nextCutBeat = -1.0;
            lastExtBeat = e;
            ownBeat = e;
        }

        const double b = ownBeat.load();
        currentBeat = b;

        if (! autoSwitch.load())
        {
            lastAccrualBeat = -1.0;
            return;
        }
        // Cuts for the switcher alone wait for its session.
        if (s.target == 0 && ! sessionReady.load())
            return;

        const int current = autoCurrentCamera (s);
        // Only a forward step shorter than 4 beats counts as screen time, so a jump in position is
        // not credited to a camera.
        if (lastAccrualBeat >= 0.0 && b - lastAccrualBeat > 0.0 && b - lastAccrualBeat < accrualGapBeats
            && current >= 1 && current <= 8)
        {
            const juce::ScopedLock sl (stateLock);
            screenBeats[(size_t) current] += b - lastAccrualBeat;
        }
        lastAccrualBeat = b;

        const double n = nextCutBeat.load();
        // Without a usable schedule the next cut is set from the current whole beat and this step
        // makes none: at beat 10.7 with an interval of 4 it falls on 14.
        if (n < 0.0 || n < b - scheduleWindowBeats || n > b + scheduleWindowBeats)
        {
            nextCutBeat = std::floor (b) + pickNextInterval();
            return;
        }
        if (b < n)
            return;

        const int cam = pickNextCamera();
        // Without a candidate, or with the camera already on air, there is no cut, but the
        // schedule still moves on.
        if (cam > 0 && cam != autoCurrentCamera (s))
        {
            autoCamera = cam;
            if (s.target != 1)
                cutTo (cam);
            if (onAutoCamera)
                onAutoCamera (cam);
        }
        // Counted from the scheduled beat, so the cuts keep their grid when a step comes late.
        nextCutBeat = n + pickNextInterval();
    }

    int AtemClient::pickNextInterval()
    {
        const auto s = getSettings();
        if (! s.rnd)
            return s.beats;
        // The two limits may come in either order; when no permitted length lies between them, the
        // fixed length applies.
        const int lo = juce::jmin (s.rmin, s.rmax), hi = juce::jmax (s.rmin, s.rmax);
        std::array<int, 16> lengths {};
        int count = 0;
        for (auto length : AtemSettings::beatChoices())
            if (length >= lo && length <= hi && count < (int) lengths.size())
                lengths[(size_t) count++] = length;
        return count == 0 ? s.beats : lengths[(size_t) drawInt (count)];
    }

    int AtemClient::pickNextCamera()
    {
        const auto s = getSettings();
        std::array<int, 8> cands {};
        int count = 0;
        for (int cam = 1; cam <= 8; ++cam)
            if ((s.mask & (1 << (cam - 1))) != 0)
                cands[(size_t) count++] = cam;
        if (count == 0)
            return -1;

        const int current = autoCurrentCamera (s);
        if (count == 1)
            return cands[0];

        const auto removeCurrent = [&] {
            for (int i = 0; i < count; ++i)
                if (cands[(size_t) i] == current)
                {
                    for (int j = i; j + 1 < count; ++j)
                        cands[(size_t) j] = cands[(size_t) j + 1];
                    --count;
                    return;
                }
        };
        const auto isCandidate = [&] (int cam) {
            for (int i = 0; i < count; ++i)
                if (cands[(size_t) i] == cam)
                    return true;
            return false;
        };

        // Mode 2 favours cameras that lag behind their share, mode 0 goes round in camera order,
        // and other values draw evenly among the cameras not on air.
        if (s.mode == 2)
        {
            std::array<double, 9> beats {};
            {
                const juce::ScopedLock sl (stateLock);
                beats = screenBeats;
            }
            double total = 0.0;
            for (int cam = 1; cam <= 8; ++cam)
                total += beats[(size_t) cam];

            // A camera well behind its share may stay on air.
            if (isCandidate (current) && total > stayMeasuredBeats)
            {
                const double share = beats[(size_t) current] / total;
                // With a target of 0.50 and a measured share of 0.40 the lag of 0.10 exceeds 0.06,
                // so the camera stays with a chance of 0.6.
                if (s.targetShare (current - 1) - share > stayDeficit && drawFloat() < stayChance)
                    return current;
            }
            removeCurrent();

            std::array<double, 8> weights {};
            double sum = 0.0;
            for (int i = 0; i < count; ++i)
            {
                const int c = cands[(size_t) i];
                const double target = s.targetShare (c - 1);
                const double share = total > 0.0 ? beats[(size_t) c] / total : 0.0;
                // A target of 0.25, a share of 0.35 and 3 stars give (0.25 - 0.20) * 0.84 = 0.042.
                // The floor keeps the weight positive for a camera far ahead of its share.
                weights[(size_t) i] = juce::jmax (weightFloor, target + 2.0 * (target - share))
                                      * (0.6 + 0.4 * starsOf (s, c) / 5.0);
                sum += weights[(size_t) i];
            }
            double r = drawDouble() * sum;
            for (int i = 0; i < count; ++i)
            {
                r -= weights[(size_t) i];
                if (r <= 0.0)
                    return cands[(size_t) i];
            }
            // Reached only when rounding leaves a small remainder after the last weight.
            return cands[(size_t) count - 1];
        }

        if (s.mode == 0)
        {
            // With cameras 2, 5 and 8, camera 5 is followed by 8 and 8 by 2; a current camera
            // outside the set leads to the first.
            for (int i = 0; i < count; ++i)
                if (cands[(size_t) i] == current)
                    return cands[(size_t) ((i + 1) % count)];
            return cands[0];
        }

        removeCurrent();
        return cands[(size_t) drawInt (count)];
    }

    void AtemClient::midiClockTick()
    {
        // A MIDI clock sends 24 ticks per quarter note, so 24 calls make one beat.
        extBeat = extBeat.load() + 1.0 / 24.0;
        extBeatTime = beatNow();
    }

    void AtemClient::midiStart()
    {
        extBeat = 0.0;
        extBeatTime = beatNow();
        nextCutBeat = -1.0;
    }

    double AtemClient::getMeasuredBeats() const
    {
        const juce::ScopedLock sl (stateLock);
        double total = 0.0;
        for (int cam = 1; cam <= 8; ++cam)
            total += screenBeats[(size_t) cam];
        return total;
    }

    double AtemClient::getActualShare (int camera) const
    {
        if (camera < 1 || camera > 8)
            return 0.0;
        const juce::ScopedLock sl (stateLock);
        double total = 0.0;
        for (int cam = 1; cam <= 8; ++cam)
            total += screenBeats[(size_t) cam];
        // Before anything is measured the share is 0, which also avoids a division by zero.
        return total <= 0.0 ? 0.0 : screenBeats[(size_t) camera] / total;
    }

    void AtemClient::resetShares()
    {
        const juce::ScopedLock sl (stateLock);
        screenBeats.fill (0.0);
    }
}
