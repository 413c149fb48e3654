#include "tests/engine/EngineFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    constexpr double rate = 48000.0;

    // A two-channel sample of n frames with the given value on every frame of both channels.
    std::shared_ptr<zdaw::Sample> constantSample (int frames, float value, double fileRate = rate)
    {
        auto s = std::make_shared<zdaw::Sample>();
        s->buffer.setSize (2, frames);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (s->buffer.getWritePointer (c), value, frames);
        s->rate = fileRate;
        s->seconds = frames / fileRate;
        return s;
    }

    // Frame f holds f / frames (left) and -f / frames (right).
    std::shared_ptr<zdaw::Sample> rampSample (int frames, double fileRate = rate)
    {
        auto s = constantSample (frames, 0.0f, fileRate);
        for (int f = 0; f < frames; ++f)
        {
            s->buffer.setSample (0, f, (float) f / (float) frames);
            s->buffer.setSample (1, f, -(float) f / (float) frames);
        }
        return s;
    }

    class MixingCore : public ztest::EngineTest
    {
    protected:
        void SetUp() override
        {
            engine.sampleRate = rate;
            engine.bpm = 120.0;
            engine.playheadPlaying = true;
            engine.playheadBeat = 4.0;
            engine.revReturn = 0.0f;
            engine.dlyReturn = 0.0f;
        }

        // An audio track that plays a constant value from beat 0 to beat 64.
        zdaw::Track& constantTrack (float value, const char* name = "AUDIO")
        {
            auto& t = appendTrack (zdaw::Track::audioKind, name);
            zdaw::PlayClip clip;
            clip.startBeat = 0.0;
            clip.endBeat = 64.0;
            clip.sample = constantSample ((int) rate * 40, value);
            t.playClips.push_back (clip);
            return t;
        }

        void render (int n = 256, bool live = true)
        {
            outL.assign ((size_t) n, 0.0f);
            outR.assign ((size_t) n, 0.0f);
            engine.renderChunk (outL.data(), outR.data(), n, live, liveMidi);
        }

        // Renders an audio track's clips alone.
        std::vector<float> clipRender (zdaw::Track& t, int n, std::vector<float>* right = nullptr)
        {
            std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
            engine.renderAudioTrack (t, l.data(), r.data(), n);
            if (right != nullptr)
                *right = r;
            return l;
        }

        juce::MidiBuffer liveMidi;
        std::vector<float> outL, outR;
    };
}

TEST_F (MixingCore, EqualPowerPanWithUnityInTheCentre)
{
    struct Case { float pan, left, right; };
    const Case cases[] = {
        { 0.0f, 0.8f, 0.8f },
        { -1.0f, 0.8f * 1.41421356f, 0.0f },
        { 1.0f, 0.0f, 0.8f * 1.41421356f },
        { 0.5f, 0.8f * std::sqrt (0.25f) * 1.41421356f, 0.8f * std::sqrt (0.75f) * 1.41421356f },
    };

    for (const auto& c : cases)
    {
        engine.tracks.clear();
        auto& t = constantTrack (1.0f);
        t.pan = c.pan;
        render();
        EXPECT_NEAR (t.meterL.load(), c.left, 1.0e-5f) << c.pan;
        EXPECT_NEAR (t.meterR.load(), c.right, 1.0e-5f) << c.pan;
    }
}

TEST_F (MixingCore, MuteWinsOverSoloAndSoloSilencesTheRestWithTheirSends)
{
    auto& a = constantTrack (0.5f, "A");
    auto& b = constantTrack (0.5f, "B");
    auto& c = constantTrack (0.5f, "C");
    for (auto* t : { &a, &b, &c })
        t->sendA = 1.0f;

    a.solo = true;
    a.mute = true;
    b.solo = true;
    engine.revReturn = 1.0f;
    render (2048);

    EXPECT_EQ (a.meterL.load(), 0.0f);
    EXPECT_NEAR (b.meterL.load(), 0.4f, 1.0e-5f);
    EXPECT_EQ (c.meterL.load(), 0.0f);

    // Only B reaches the reverb send: its return matches a project of B alone.
    const float sendPeak = engine.sendAPeak.load();
    EXPECT_GT (sendPeak, 0.0f);

    zdaw::DawEngine alone;
    alone.sampleRate = rate;
    alone.bpm = 120.0;
    alone.playheadPlaying = true;
    alone.playheadBeat = 4.0;
    alone.revReturn = 1.0f;
    alone.dlyReturn = 0.0f;
    auto only = std::make_unique<zdaw::Track>();
    only->kind = zdaw::Track::audioKind;
    only->sendA = 1.0f;
    only->playClips = b.playClips;
    alone.tracks.push_back (std::move (only));
    std::vector<float> l (2048), r (2048);
    alone.renderChunk (l.data(), r.data(), 2048, true, liveMidi);
    EXPECT_FLOAT_EQ (alone.sendAPeak.load(), sendPeak);
}

TEST_F (MixingCore, SendsArePostFaderAndTheDelayFollowsTheTempo)
{
    auto& t = constantTrack (0.0f);
    // One impulse at beat 4 exactly (the chunk start), well past the clip's de-click edge.
    t.playClips[0].sample->buffer.setSample (0, (int) (4.0 * 0.5 * rate), 1.0f);
    t.vol = 0.5f;
    t.sendB = 1.0f;
    engine.dlyReturn = 1.0f;
    engine.dlyFb = 0.0f;
    engine.dlyTone = 1.0f;
    engine.dlyNote = 7; // clamped to 0.25 beat
    engine.masterBus.setParams ([] { auto p = zdsp::MasterParams(); p.limOn = false; p.eqOn = false; return p; }());

    const int delaySamples = (int) (0.25 * 60.0 / 120.0 * rate); // 6000
    std::vector<float> all;
    for (int chunk = 0; chunk < 30; ++chunk)
    {
        render (256);
        all.insert (all.end(), outL.begin(), outL.end());
        engine.playheadBeat = engine.playheadBeat.load() + 256 * 120.0 / 60.0 / rate;
    }

    const auto peakAt = (int) std::distance (all.begin(), std::max_element (all.begin() + 100, all.end(),
                                                                                 [] (float x, float y) { return std::abs (x) < std::abs (y); }));
    EXPECT_NEAR (peakAt, delaySamples, 40); // the tone filter and the master's low cut smear it slightly
    EXPECT_GT (engine.sendBPeak.load(), 0.0f);
}

TEST_F (MixingCore, DelayTimeAndFeedbackLimits)
{
    engine.ensureFxBuffers (256);
    EXPECT_EQ (engine.delayL.size(), (size_t) (4 * rate) + 8);
    EXPECT_EQ (engine.sendABufL.size(), 1024u);

    // A very slow tempo asks for more than the line holds: the delay is cut to the line.
    engine.bpm = 20.0;
    engine.dlyNote = 2;       // one beat = 3 s at 20 BPM: fits
    engine.dlyFb = 1.5f;      // held at 0.95
    auto& t = constantTrack (0.25f);
    t.sendB = 1.0f;
    t.vol = 1.0f;
    engine.dlyReturn = 1.0f;
    for (int i = 0; i < 20; ++i)
        render (1024);
    for (const float x : outL)
        ASSERT_TRUE (std::isfinite (x));
}

TEST_F (MixingCore, LevelModeDuckingFromAnAudioKey)
{
    auto& key = constantTrack (0.0f, "KEY");
    auto& pad = constantTrack (0.5f, "PAD");
    // Silence, then a loud hit at beat 4.5 the level detector sees.
    auto& buffer = key.playClips[0].sample->buffer;
    for (int f = (int) (4.5 * 0.5 * rate); f < (int) (5.0 * 0.5 * rate); ++f)
        buffer.setSample (0, f, 0.8f);
    key.vol = 0.0f;
    pad.duck = true;
    engine.scKey = 0;
    engine.scAmount = 0.7f;

    render (6000); // beat 4 .. 4.5: no trigger yet
    EXPECT_NEAR (engine.duckGain[100], 1.0f, 1.0e-6f);
    EXPECT_NEAR (pad.meterL.load(), 0.4f, 1.0e-4f);

    engine.playheadBeat = 4.5;
    render (256);
    EXPECT_NEAR (engine.duckGain[0], 1.0f - 0.7f, 1.0e-4f);
    EXPECT_GT (engine.duckGain[255], engine.duckGain[0]);   // releasing
    EXPECT_NEAR (pad.meterL.load(), 0.4f * 0.9f, 1.0e-4f); // the pad was ducked all chunk: decay only
}

TEST_F (MixingCore, TriggerModeDuckingFromKickNoteOns)
{
    auto& kick = appendTrack (zdaw::Track::kickKind, "KICK");
    kick.kick = std::make_unique<zdaw::KickSynth>();
    kick.kick->prepare (rate);
    auto& pad = constantTrack (0.5f, "PAD");
    pad.duck = true;
    engine.liveTrack = 0;
    liveMidi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 128);

    render (256);
    EXPECT_NEAR (engine.duckGain[127], 1.0f, 1.0e-6f);
    EXPECT_NEAR (engine.duckGain[128], 0.3f, 1.0e-4f);
    EXPECT_GT (engine.duckGain[255], 0.3f);
    EXPECT_GT (kick.meterL.load(), 0.0f);

    // Live MIDI is not played in a render that is not live.
    liveMidi.clear();
    liveMidi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    const float envBefore = engine.duckEnv;
    render (256, false);
    EXPECT_LT (engine.duckEnv, envBefore);
}

TEST_F (MixingCore, AudioClipFollowsTheTempoAndStopsAtTheFileEnd)
{
    auto& t = appendTrack (zdaw::Track::audioKind, "CLIP");
    zdaw::PlayClip clip;
    clip.startBeat = 0.0;
    clip.endBeat = 64.0;
    clip.sample = rampSample (48000); // 1 s
    clip.srcBpm = 120.0;
    t.playClips.push_back (clip);
    engine.bpm = 150.0;
    engine.playheadBeat = 1.0;

    // At 150 BPM beat 1 is 0.4 s in; the file follows the tempo at 1.25 times: 0.5 s into it.
    const auto l = clipRender (t, 64);
    const double framesPerSample = 1.25;
    for (int k = 0; k < 64; ++k)
        ASSERT_NEAR (l[(size_t) k], (0.5 * rate + k * framesPerSample) / 48000.0, 1.0e-5) << k;

    // The file ends at 0.8 s of the clip (beat 2): silence after it unless the clip loops.
    engine.playheadBeat = 2.5;
    for (const float x : clipRender (t, 64))
        ASSERT_EQ (x, 0.0f);

    t.playClips[0].loop = true;
    const auto looped = clipRender (t, 64);
    // 2.5 beats = 1 s at 150 BPM, times 1.25 = 1.25 s = 60000 frames; wrapped into 47999.
    EXPECT_NEAR (looped[0], std::fmod (60000.0, 47999.0) / 48000.0, 1.0e-4);
}

TEST_F (MixingCore, AudioClipFitsFadesAndDeclicks)
{
    auto& t = appendTrack (zdaw::Track::audioKind, "CLIP");
    zdaw::PlayClip clip;
    clip.startBeat = 4.0;
    clip.endBeat = 12.0;
    clip.sample = constantSample (5 * 48000, 1.0f);
    clip.gain = 0.5f;
    clip.fadeIn = 2.0;
    clip.fadeOut = 1.0;
    t.playClips.push_back (clip);
    engine.bpm = 120.0;

    struct Case { double beat; double gain; };
    const Case cases[] = {
        { 3.9, 0.0 },                                        // before the clip
        { 5.0, 0.5 * std::sin (0.5 * juce::MathConstants<double>::halfPi) },
        { 7.0, 0.5 },                                        // past the fade-in, before the fade-out
        { 11.5, 0.5 * std::sin (0.5 * juce::MathConstants<double>::halfPi) },
    };
    for (const auto& c : cases)
    {
        engine.playheadBeat = c.beat;
        EXPECT_NEAR (clipRender (t, 1)[0], c.gain, 1.0e-5) << c.beat;
    }

    // The first 4 ms ramp up from silence even without a fade.
    t.playClips[0].fadeIn = 0.0;
    engine.playheadBeat = 4.0;
    const auto start = clipRender (t, 192);
    EXPECT_EQ (start[0], 0.0f);
    EXPECT_NEAR (start[96], 0.25f, 1.0e-3f);
    EXPECT_NEAR (start[191], 0.5f * 191.0f / 192.0f, 1.0e-3f);

    // Fit stretches the rest of the file after the offset over the clip: 0.5 s over 4 s.
    auto constant = t.playClips[0].sample;
    t.playClips[0].fit = true;
    t.playClips[0].offset = 0.5;
    t.playClips[0].sample = rampSample (48000);
    t.playClips[0].fadeOut = 0.0;
    engine.playheadBeat = 8.0; // halfway through the 4 s clip
    EXPECT_NEAR (clipRender (t, 1)[0], 0.5 * 0.75, 1.0e-4);
    t.playClips[0].sample = constant;

    // A negative offset reads nothing before the file start.
    t.playClips[0].fit = false;
    t.playClips[0].offset = -1.0;
    engine.playheadBeat = 4.5;
    EXPECT_EQ (clipRender (t, 1)[0], 0.0f);

    // Stopped transport or a busy play list: nothing.
    t.playClips[0].offset = 0.0;
    engine.playheadBeat = 6.0;
    EXPECT_NE (clipRender (t, 1)[0], 0.0f);
    engine.playheadPlaying = false;
    EXPECT_EQ (clipRender (t, 1)[0], 0.0f);
    engine.playheadPlaying = true;
    const juce::SpinLock::ScopedLockType busy (t.playLock);
    EXPECT_EQ (clipRender (t, 1)[0], 0.0f);
}

TEST_F (MixingCore, MetersDecayOncePerChunk)
{
    auto& t = constantTrack (0.5f);
    render();
    const float full = t.meterL.load();
    EXPECT_NEAR (full, 0.4f, 1.0e-5f);

    t.mute = true;
    render();
    EXPECT_FLOAT_EQ (t.meterL.load(), full * 0.9f);
    render (17);
    EXPECT_FLOAT_EQ (t.meterL.load(), full * 0.81f);
    EXPECT_GT (engine.masterPeakL.load(), 0.0f);
}

TEST_F (MixingCore, OfflineRenderLeavesOutOnlyTheLiveParts)
{
    // Two identical engines: one renders live, one not. Without decks or preview they agree.
    zdaw::DawEngine other;
    for (auto* e : { &engine, &other })
    {
        e->sampleRate = rate;
        e->bpm = 120.0;
        e->playheadPlaying = true;
        e->playheadBeat = 4.0;
        auto t = std::make_unique<zdaw::Track>();
        t->kind = zdaw::Track::audioKind;
        t->sendA = 0.3f;
        t->sendB = 0.3f;
        zdaw::PlayClip clip;
        clip.endBeat = 64.0;
        clip.sample = rampSample (96000);
        t->playClips.push_back (clip);
        e->tracks.push_back (std::move (t));
    }

    std::vector<float> l1 (512), r1 (512), l2 (512), r2 (512);
    engine.renderChunk (l1.data(), r1.data(), 512, true, liveMidi);
    other.renderChunk (l2.data(), r2.data(), 512, false, liveMidi);
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (r1, r2);

    // A playing DJ deck and a preview join only the live render.
    for (auto* e : { &engine, &other })
    {
        auto& deck = e->dj.decks[0];
        deck.sample = constantSample (48000, 0.2f);
        deck.playing = true;
        e->dj.active = true;
    }
    engine.renderChunk (l1.data(), r1.data(), 512, true, liveMidi);
    other.renderChunk (l2.data(), r2.data(), 512, false, liveMidi);
    EXPECT_NE (l1, l2);
    EXPECT_GT (engine.dj.decks[0].position.load(), 0.0);
    EXPECT_EQ (other.dj.decks[0].position.load(), 0.0);
}

TEST_F (MixingCore, PreviewPlaysAtTheFileRateAndEndsBeforeTheLastFrame)
{
    engine.preview = constantSample (1000, 0.5f, 44100.0);
    engine.previewPos = 0.0;
    render (512);
    EXPECT_NEAR (engine.previewPos, 512 * 44100.0 / 48000.0, 1.0e-9);
    EXPECT_NEAR (512 * 44100.0 / 48000.0 / 512, 0.91875, 1.0e-12);

    render (1024);
    EXPECT_EQ (engine.preview, nullptr);
    EXPECT_GE (engine.previewPos, 999.0);
}

TEST_F (MixingCore, StripMeterFallsToZeroWhenTheWholeStripIsSwitchedOff)
{
    auto& t = constantTrack (1.0f);
    t.strip.comp = true;
    for (int i = 0; i < 20; ++i)
        render (512);
    ASSERT_GT (t.strip.grMeter.load(), 6.0f);

    t.strip.comp = false; // and the EQ is off: the strip no longer runs
    render (512);
    EXPECT_EQ (t.strip.grMeter.load(), 0.0f);
}

TEST_F (MixingCore, ANonNumberInOneTrackDoesNotSilenceTheMix)
{
    auto& bad = constantTrack (std::numeric_limits<float>::quiet_NaN(), "BAD");
    auto& good = constantTrack (0.5f, "GOOD");
    bad.sendA = 1.0f;
    bad.sendB = 1.0f;
    engine.revReturn = 1.0f;
    engine.dlyReturn = 1.0f;

    for (int i = 0; i < 4; ++i)
        render (512);
    EXPECT_NEAR (good.meterL.load(), 0.4f, 1.0e-5f);
    EXPECT_EQ (bad.meterL.load(), 0.0f);
    float peak = 0.0f;
    for (const float x : outL)
    {
        ASSERT_TRUE (std::isfinite (x));
        peak = juce::jmax (peak, std::abs (x));
    }
    EXPECT_GT (peak, 0.1f);
}

TEST_F (MixingCore, ABrokenSettingForOneChunkLeavesBothSendsWorking)
{
    // Each case breaks one setting for a single chunk; the reverb and the delay must both come
    // back afterwards instead of ringing non-numbers (or nothing) for the rest of the session.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* what; std::function<void (zdaw::DawEngine&, zdaw::Track&, float)> set; float good, bad; };
    const Case cases[] = {
        { "volume", [] (zdaw::DawEngine&, zdaw::Track& t, float v) { t.vol = v; }, 0.8f, inf },
        { "send A", [] (zdaw::DawEngine&, zdaw::Track& t, float v) { t.sendA = v; }, 1.0f, inf },
        { "send B", [] (zdaw::DawEngine&, zdaw::Track& t, float v) { t.sendB = v; }, 1.0f, inf },
        { "room size", [] (zdaw::DawEngine& e, zdaw::Track&, float v) { e.revSize = v; }, 0.7f, nan },
        { "delay feedback", [] (zdaw::DawEngine& e, zdaw::Track&, float v) { e.dlyFb = v; }, 0.4f, nan },
        { "delay tone", [] (zdaw::DawEngine& e, zdaw::Track&, float v) { e.dlyTone = v; }, 0.6f, nan },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        zdaw::DawEngine fresh;
        fresh.sampleRate = rate;
        fresh.bpm = 120.0;
        fresh.playheadPlaying = true;
        fresh.playheadBeat = 4.0;
        fresh.dlyNote = 4; // a quarter beat: the delay returns within the test
        auto track = std::make_unique<zdaw::Track>();
        track->kind = zdaw::Track::audioKind;
        zdaw::PlayClip clip;
        clip.endBeat = 64.0;
        clip.sample = constantSample ((int) rate * 40, 0.5f);
        track->playClips.push_back (clip);
        track->sendA = 1.0f;
        track->sendB = 1.0f;
        auto& t = *track;
        fresh.tracks.push_back (std::move (track));

        std::vector<float> l (512), r (512);
        auto chunk = [&]
        {
            fresh.renderChunk (l.data(), r.data(), 512, false, liveMidi);
            fresh.playheadBeat = fresh.playheadBeat.load() + 512 * 120.0 / 60.0 / rate;
        };

        chunk();
        c.set (fresh, t, c.bad);
        chunk();
        c.set (fresh, t, c.good);
        for (int i = 0; i < 40; ++i)
            chunk();

        EXPECT_TRUE (std::isfinite (fresh.sendAPeak.load()));
        EXPECT_TRUE (std::isfinite (fresh.sendBPeak.load()));
        EXPECT_GT (fresh.sendAPeak.load(), 0.01f);
        EXPECT_GT (fresh.sendBPeak.load(), 0.01f);
        EXPECT_GT (std::abs (l.back()), 0.1f);
    }
}

TEST_F (MixingCore, RenderingAllocatesNothingOnceSized)
{
    for (int i = 0; i < 4; ++i)
    {
        auto& t = constantTrack (0.1f);
        t.sendA = 0.2f;
        t.sendB = 0.2f;
        t.duck = i > 1;
        t.strip.eq = true;
        t.strip.comp = true;
    }
    engine.scKey = 0;
    render (512);

    ztest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
        engine.renderChunk (outL.data(), outR.data(), 512, true, liveMidi);
    EXPECT_EQ (counter.count(), 0);
}

TEST_F (MixingCore, InstrumentTracksPlayTheirNotesAndDrumsKeyTheDuckingByLevel)
{
    auto& drums = appendTrack (zdaw::Track::drumsKind, "DRUMS");
    drums.instrument = std::make_unique<ZavoVSTProcessor>();
    drums.instrument->enableAllBuses();
    drums.instrument->setPlayHead (&engine);
    drums.instrument->setRateAndBufferSizeDetails (rate, 512);
    drums.instrument->prepareToPlay (rate, 512);
    auto& pad = constantTrack (0.5f, "PAD");
    pad.duck = true;
    engine.liveTrack = 0;
    engine.playheadPlaying = false;

    // A snare (38) is no trigger note: the drums key the ducking by their level.
    for (int chunk = 0; chunk < 4; ++chunk)
        render (512);
    EXPECT_FLOAT_EQ (engine.duckEnv, 0.0f);

    liveMidi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 127), 0);
    float lowest = 1.0f;
    for (int chunk = 0; chunk < 8; ++chunk)
    {
        render (512);
        liveMidi.clear();
        lowest = juce::jmin (lowest, *std::min_element (engine.duckGain.begin(), engine.duckGain.begin() + 512));
    }
    EXPECT_GT (drums.meterL.load(), 0.0f);
    EXPECT_NEAR (lowest, 0.3f, 1.0e-3f);
}
