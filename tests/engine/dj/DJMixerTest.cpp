/*
 * Checks the DJ side of the engine: reading a track's side file, loading a track onto a deck,
 * rendering decks and matching their tempos. Most rendering tests play a ramp, so the level of an
 * output sample tells which moment of the file was read. Tests set the deck fields directly and
 * then render; the deck keeps its position, meter and filter state between calls, so the order of
 * the renders is part of each test.
 */
#include "engine/dj/DJCueFile.h"
#include "engine/dj/DJMixer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using zdaw::DJCueFile;
using zdaw::DJDeck;
using zdaw::DJMixer;

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // A sample whose left channel is a ramp from 0 towards 1 and whose right channel is its negative.
    std::shared_ptr<zdaw::Sample> rampSample (int frames, double rate)
    {
        auto s = std::make_shared<zdaw::Sample>();
        s->buffer.setSize (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            // Frame i holds i / frames, so in a sample of 1000 frames a level of 0.5 means frame
            // 500. The mirrored right channel shows up swapped or mixed channels.
            s->buffer.setSample (0, i, (float) i / (float) frames);
            s->buffer.setSample (1, i, -(float) i / (float) frames);
        }
        s->rate = rate;
        s->seconds = frames / rate;
        return s;
    }

    // Writes a 16-bit stereo WAV of a sine and decodes it again, as the engine would.
    std::shared_ptr<zdaw::Sample> writeAndDecode (const juce::File& file, double rate, int frames, double freq)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            const auto v = (float) (0.5 * std::sin (2.0 * pi * freq * i / rate));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v * 0.5f);
        }

        // The output stream does not create missing folders, so this has to come before the file
        // is opened.
        file.getParentDirectory().createDirectory();
        {
            // The inner scope destroys the writer before the file is read back. Its destructor
            // completes the WAV header and closes the stream it owns; without that the reader
            // could find a file that looks empty.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
            if (writer == nullptr)
                return {};
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};

        auto s = std::make_shared<zdaw::Sample>();
        s->path = file.getFullPathName();
        s->name = file.getFileNameWithoutExtension();
        s->buffer.setSize (2, (int) reader->lengthInSamples);
        reader->read (&s->buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        s->rate = reader->sampleRate;
        s->seconds = (double) reader->lengthInSamples / reader->sampleRate;
        return s;
    }

    // Ignores the audio and gives a tempo and first beat that occur in no side file here, so a
    // test can tell which source the deck took its values from.
    double fakeDetect (const juce::AudioBuffer<float>&, double, double& firstBeat)
    {
        firstBeat = 0.25;
        return 140.0;
    }

    // Renders a playing deck for n output samples into fresh buffers.
    struct Rendered
    {
        std::vector<float> l, r;
    };

    // The buffers start at zero, so what comes back belongs to this call alone. The deck itself
    // moves on: a second call continues where the first one stopped.
    Rendered render (DJMixer& mixer, int deck, int n, double rate, float gain = 1.0f)
    {
        Rendered out { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
        mixer.renderDeck (mixer.decks[(size_t) deck], out.l.data(), out.r.data(), n, rate, gain);
        return out;
    }

    // Leaves EQ, filter, trim and pitch at their defaults, which are neutral, so the output equals
    // the file. It takes no lock, which is fine here because nothing else renders at the same
    // time.
    void startFlat (DJDeck& d, std::shared_ptr<zdaw::Sample> sample)
    {
        d.sample = std::move (sample);
        d.volume = 1.0f;
        d.playing = true;
    }
}

TEST (DJCueFile, ReadsTempoFirstBeatAndAtMostEightCues)
{
    struct Case
    {
        const char* json;
        bool valid;
        double bpm, firstBeat;
        int numCues;
        double cue0;
    };

    // Out of range values fall back to 0 without making the file invalid: 1e999 reads as infinite,
    // 5000 is no accepted tempo and a first beat of -3 lies before the start. A cue without a
    // usable time still takes a slot, at 0 seconds, while -1 marks a slot that is empty. What does
    // make a file invalid is a root that is not an object, or JSON that is cut off.
    const Case cases[] = {
        { R"({"bpm": 128, "firstBeat": 0.5, "cues": [{"name": "Drop", "sec": 32.25}]})", true, 128.0, 0.5, 1, 32.25 },
        { R"({"bpm": 0, "firstBeat": 1.5, "cues": []})", true, 0.0, 1.5, 0, -1.0 },
        { R"({"bpm": "fast", "cues": [{"name": "geen tijd"}]})", true, 0.0, 0.0, 1, 0.0 },
        { R"({"bpm": 1e999, "firstBeat": -3, "cues": [{"sec": -1e999}]})", true, 0.0, 0.0, 1, 0.0 },
        { R"({"bpm": 5000, "firstBeat": 1e999})", true, 0.0, 0.0, 0, -1.0 },
        { R"([1, 2, 3])", false, 0.0, 0.0, 0, -1.0 },
        { R"({"bpm": 128, "cues": [)", false, 0.0, 0.0, 0, -1.0 },
    };

    for (const auto& c : cases)
    {
        const auto cue = DJCueFile::parse (c.json);
        EXPECT_EQ (cue.valid, c.valid) << c.json;
        EXPECT_DOUBLE_EQ (cue.bpm, c.bpm) << c.json;
        EXPECT_DOUBLE_EQ (cue.firstBeat, c.firstBeat) << c.json;
        EXPECT_EQ (cue.numCues, c.numCues) << c.json;
        EXPECT_DOUBLE_EQ (cue.cues[0], c.cue0) << c.json;
        EXPECT_TRUE (std::isfinite (cue.bpm) && std::isfinite (cue.firstBeat));
    }

    juce::String ten = "{\"bpm\": 120, \"cues\": [";
    // Cue number i is named after i and lies at i seconds, so slot 7 must hold "C7" at 7.0. The
    // last two are dropped from both the times and the names, which keeps the two lists in step.
    for (int i = 0; i < 10; ++i)
        ten << (i > 0 ? "," : "") << "{\"name\": \"C" << i << "\", \"sec\": " << i << "}";
    ten << "]}";
    const auto cue = DJCueFile::parse (ten);
    EXPECT_EQ (cue.numCues, 8);
    EXPECT_EQ (cue.cueNames.size(), 8);
    EXPECT_EQ (cue.cueNames[7], "C7");
    EXPECT_DOUBLE_EQ (cue.cues[7], 7.0);
}

// The line member receives the log text of a successful load, and djLock is the lock that load is
// given for swapping the deck's contents.
class DJLoad : public ztest::TempHomeTest
{
protected:
    juce::File music() const { return tempHome.home().getChildFile ("Muziek"); }

    DJMixer mixer;
    juce::SpinLock djLock;
    juce::String line;
};

TEST_F (DJLoad, TakesTheSideFileAndResetsTheDeck)
{
    const auto file = music().getChildFile ("track one.wav");
    auto sample = writeAndDecode (file, 44100.0, 44100, 220.0);
    ASSERT_NE (sample, nullptr);
    ASSERT_TRUE (DJCueFile::fileFor (file).replaceWithText (
        R"({"bpm": 128, "firstBeat": 0.125, "cues": [{"name": "Intro", "sec": 0.5}, {"name": "Drop"}]})"));

    // Puts the deck in a used state first, so the checks below show that load resets these fields
    // and does not just find them at their defaults.
    auto& deck = mixer.decks[1];
    deck.playing = true;
    deck.pitch = 0.7f;
    deck.loopStart = 1.0;
    deck.loopEnd = 2.0;
    // The detector would give 140, so the 128 found below proves that a tempo in the side file
    // goes first.
    mixer.detectTempo = fakeDetect;

    ASSERT_TRUE (mixer.load (1, sample, file, djLock, line));
    EXPECT_EQ (line, "DJ deck B: track one.wav  128.00 BPM");
    EXPECT_TRUE (mixer.active.load());
    EXPECT_FALSE (deck.playing.load());
    EXPECT_EQ (deck.sample, sample);
    EXPECT_EQ (deck.name, "track one");
    EXPECT_DOUBLE_EQ (deck.bpm, 128.0);
    EXPECT_DOUBLE_EQ (deck.firstBeat, 0.125);
    // A loaded deck waits at its first beat and not at the start of the file, and the cue point is
    // set to the same place.
    EXPECT_DOUBLE_EQ (deck.position.load(), 0.125);
    EXPECT_DOUBLE_EQ (deck.cuePoint.load(), 0.125);
    EXPECT_DOUBLE_EQ (deck.cues[0], 0.5);
    // "Drop" has no time in the side file and still counts as a cue at 0 seconds; the slot after
    // it is unused and holds -1.
    EXPECT_DOUBLE_EQ (deck.cues[1], 0.0);
    EXPECT_DOUBLE_EQ (deck.cues[2], -1.0);
    EXPECT_EQ (deck.cueNames, juce::StringArray ({ "Intro", "Drop" }));
    EXPECT_DOUBLE_EQ (deck.loopStart.load(), -1.0);
    EXPECT_DOUBLE_EQ (deck.loopEnd.load(), -1.0);
    EXPECT_EQ (deck.pitch.load(), 0.0f);

    ASSERT_EQ (deck.peaks.size(), 2000u);
    // The sine reaches 0.5 on the left and 0.25 on the right, so a maximum near 0.5 has to come
    // from the left channel.
    EXPECT_NEAR (*std::max_element (deck.peaks.begin(), deck.peaks.end()), 0.5f, 0.01f);
    EXPECT_FALSE (mixer.decks[0].sample != nullptr);
}

TEST_F (DJLoad, FallsBackToTempoDetectionWithoutAUsableTempo)
{
    const auto file = music().getChildFile ("loop.wav");
    auto sample = writeAndDecode (file, 48000.0, 9600, 440.0);
    ASSERT_NE (sample, nullptr);
    mixer.detectTempo = fakeDetect;

    for (const char* side : { "", "{\"bpm\": 0, \"firstBeat\": 1.5, \"cues\": []}", "niet json", "{\"bpm\": 1e999}" })
    {
        const auto sideFile = DJCueFile::fileFor (file);
        // One of the cases removes the side file, so that load finds none at all; the others leave
        // one without a usable tempo.
        if (juce::String (side).isEmpty())
            sideFile.deleteFile();
        else
            ASSERT_TRUE (sideFile.replaceWithText (side));

        ASSERT_TRUE (mixer.load (0, sample, file, djLock, line));
        EXPECT_DOUBLE_EQ (mixer.decks[0].bpm, 140.0) << side;
        // The tempo and the first beat are taken from the same source. The side file with tempo 0
        // does have a first beat of 1.5, but once the detector steps in, its own 0.25 is used.
        EXPECT_DOUBLE_EQ (mixer.decks[0].firstBeat, 0.25) << side;
        EXPECT_DOUBLE_EQ (mixer.decks[0].cues[0], -1.0) << side;
        EXPECT_EQ (line, "DJ deck A: loop.wav  140.00 BPM");
    }
}

TEST_F (DJLoad, RefusesOtherDecksAndMissingSamplesKeepingTheDeck)
{
    const auto file = music().getChildFile ("a.wav");
    auto sample = writeAndDecode (file, 44100.0, 4410, 100.0);
    ASSERT_TRUE (mixer.load (0, sample, file, djLock, line));
    mixer.decks[0].playing = true;

    // A known text, so a refused load that still writes its log line is noticed. Valid decks are 0
    // and 1; a bad index or a null sample has to be turned away before anything on the deck
    // changes, so the track that is playing goes on.
    line = "unchanged";
    EXPECT_FALSE (mixer.load (2, sample, file, djLock, line));
    EXPECT_FALSE (mixer.load (-1, sample, file, djLock, line));
    EXPECT_FALSE (mixer.load (0, nullptr, music().getChildFile ("broken.wav"), djLock, line));
    EXPECT_EQ (line, "unchanged");
    EXPECT_EQ (mixer.decks[0].sample, sample);
    EXPECT_TRUE (mixer.decks[0].playing.load());
}

TEST (DJMixer, CrossfaderIsEqualPower)
{
    struct Case { float x, a, b; };
    // In each case the squares of the two gains add up to 2: 1 + 1 in the middle and 1.41421
    // squared at either end. The middle thus leaves both decks at their own level, and a deck
    // alone comes out 3 dB louder.
    const Case cases[] = { { 0.5f, 1.0f, 1.0f }, { 0.0f, 1.41421f, 0.0f }, { 1.0f, 0.0f, 1.41421f } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (DJMixer::gainA (c.x), c.a, 1.0e-4f) << c.x;
        EXPECT_NEAR (DJMixer::gainB (c.x), c.b, 1.0e-4f) << c.x;
    }

    DJMixer mixer;
    auto sample = rampSample (1000, 1000.0);
    for (auto& d : mixer.decks)
    {
        startFlat (d, sample);
        // At 0.5 s both decks read frame 500, a level of 0.5. With the crossfader fully at deck A
        // the first sample is 0.5 * 1.41421 = 0.7071; any leak from deck B would make it higher.
        d.position = 0.5;
    }
    mixer.crossfader = 0.0f;
    std::vector<float> l (10, 0.0f), r (10, 0.0f);
    mixer.renderDecks (l.data(), r.data(), 10, 1000.0);
    EXPECT_NEAR (l[0], 0.5f * 1.41421f, 1.0e-4f); // deck A alone
}

TEST (DJMixer, FlatDeckPlaysTheFileAtLevelAndStopsAtItsEnd)
{
    DJMixer mixer;
    auto& d = mixer.decks[0];
    startFlat (d, rampSample (1000, 1000.0));
    d.trim = 1.0f; // +12 dB

    const auto out = render (mixer, 0, 400, 1000.0, 0.5f);
    // A gain of 0.5 times 12 dB of trim, a factor of 3.981, is about 1.99. The output may
    // therefore go above 1 when the file does not.
    const double level = 0.5 * std::pow (10.0, 12.0 / 20.0);
    for (size_t i = 0; i < out.l.size(); ++i)
    {
        ASSERT_NEAR (out.l[i], level * (double) i / 1000.0, 1.0e-4) << i;
        ASSERT_NEAR (out.r[i], -out.l[i], 1.0e-4) << i;
    }
    EXPECT_NEAR (d.position.load(), 0.4, 1.0e-9);
    // The meter shows the peak of the chunk. On a rising ramp that is the last sample, frame 399,
    // so 1.99 * 0.399 = 0.794.
    EXPECT_NEAR (d.meter.load(), level * 0.399, 1.0e-4);

    // From frame 400 there are 600 frames left for the 1000 asked. The deck stops itself and stays
    // on its last frame, 999, which is 0.999 s.
    render (mixer, 0, 1000, 1000.0);
    EXPECT_FALSE (d.playing.load());
    EXPECT_NEAR (d.position.load(), 0.999, 1.0e-9);

    const float before = d.meter.load();
    // A stopped deck still has to be rendered for its meter to fall: this call lowers it to nine
    // tenths and does not set it to zero.
    render (mixer, 0, 100, 1000.0);
    EXPECT_FLOAT_EQ (d.meter.load(), before * 0.9f);
}

TEST (DJMixer, PitchRangeAndNudgeSetTheSpeed)
{
    // The speed is 1 + pitch * range + nudge: 1 + 1.0 * 0.08 + 0.02 = 1.10, and 1 - 0.5 * 0.16 =
    // 0.92.
    struct Case { float pitch, range; double nudge, speed; };
    const Case cases[] = {
        { 1.0f, 0.08f, 0.0, 1.08 },
        { 1.0f, 0.08f, 0.02, 1.10 },
        { -0.5f, 0.16f, 0.0, 0.92 },
    };

    for (const auto& c : cases)
    {
        // A new mixer for each case, so the position starts at 0. The 4800 samples at 48000 Hz
        // last 0.1 s, and the deck must have moved by that time multiplied by its speed.
        DJMixer mixer;
        auto& d = mixer.decks[0];
        startFlat (d, rampSample (48000, 48000.0));
        d.pitch = c.pitch;
        d.pitchRange = c.range;
        d.nudge = c.nudge;
        render (mixer, 0, 4800, 48000.0);
        EXPECT_NEAR (d.position.load(), 0.1 * c.speed, 1.0e-9) << c.speed;
    }

    // A file at another rate plays at its own speed.
    DJMixer mixer;
    // Positions are in seconds of the file, so 0.1 s of output moves the deck 0.1 s, or 4410
    // frames, although 4800 samples were rendered.
    startFlat (mixer.decks[0], rampSample (44100, 44100.0));
    render (mixer, 0, 4800, 48000.0);
    EXPECT_NEAR (mixer.decks[0].position.load(), 0.1, 1.0e-9);
}

TEST (DJMixer, LoopJumpsBackWithoutAGap)
{
    DJMixer mixer;
    auto& d = mixer.decks[0];
    startFlat (d, rampSample (16000, 1000.0)); // 16 s
    // Starts before the loop, so the deck first plays into it and turns back at its end.
    d.position = 9.5;
    d.loopStart = 10.0;
    d.loopEnd = 12.0;

    const auto out = render (mixer, 0, 3000, 1000.0);
    // 500 samples to 10 s, 2000 of the loop, then the loop again from its start.
    EXPECT_NEAR (out.l[2499], 11.999f / 16.0f, 1.0e-4f);
    // Sample 2499 is at 9.5 + 2.499 = 11.999 s, and the next one would be at 12 s, the loop end,
    // so it is already back at 10 s. The end itself is not played. The remaining 500 samples bring
    // the position to 10.5 s.
    EXPECT_NEAR (out.l[2500], 10.0f / 16.0f, 1.0e-4f);
    EXPECT_NEAR (d.position.load(), 10.5, 1.0e-9);
    EXPECT_TRUE (d.playing.load());
}

TEST (DJMixer, EqKnobsAndFilterDesign)
{
    // The two halves of the knob have different slopes: 26 dB of cut below the middle and 6 dB of
    // boost above it, meeting at 0 dB.
    EXPECT_FLOAT_EQ (DJDeck::eqGainDb (0.0f), -26.0f);
    EXPECT_FLOAT_EQ (DJDeck::eqGainDb (0.5f), 0.0f);
    EXPECT_FLOAT_EQ (DJDeck::eqGainDb (1.0f), 6.0f);

    // The filter has a dead zone around the middle, where a knob that is slightly off does
    // nothing: 0.49 here and 0.51 further down both count as off.
    EXPECT_FALSE (DJDeck::filterActive (0.49f));
    EXPECT_TRUE (DJDeck::filterActive (0.3f));
    // Below the middle the corner falls exponentially from 20000 Hz to 200 Hz. At 0.3 the knob is
    // 0.2 / 0.5 = 0.4 of the way down, so 20000 * 0.01^0.4 is about 3170 Hz.
    EXPECT_NEAR (DJDeck::filterFrequency (0.3f), 20000.0 * std::pow (0.01, 0.4), 0.01);
    EXPECT_NEAR (DJDeck::filterFrequency (0.3f), 3170.0, 5.0);
    EXPECT_NEAR (DJDeck::filterFrequency (1.0f), 8000.0, 1.0e-6);
    EXPECT_NEAR (DJDeck::filterFrequency (0.0f), 200.0, 1.0e-6);

    const double rate = 48000.0;
    DJDeck d;
    d.eqLow = 0.0f;
    d.eqHigh = 1.0f;
    d.filter = 0.3f;
    // The knobs take effect on the coefficients here, so this has to be called again after every
    // change before the stages are measured.
    d.updateFilters (rate);
    // Calculates the level in decibels from the coefficients of the first channel, without playing
    // audio. The shelves are measured far out, at 20 Hz and 20000 Hz, where they have nearly
    // reached their full gain.
    const auto db = [&] (DJDeck::Stage s, double f) { return 20.0 * std::log10 (d.stages[0][s].magnitudeAt (rate, f)); };
    EXPECT_NEAR (db (DJDeck::lowShelf, 20.0), -26.0, 0.3);
    EXPECT_NEAR (db (DJDeck::highShelf, 20000.0), 6.0, 0.3);
    EXPECT_NEAR (db (DJDeck::peak, 1200.0), 0.0, 1.0e-6);
    EXPECT_TRUE (d.filterOn);
    // A second order low-pass has a gain equal to its Q at the corner, so a Q of 0.9 gives about
    // -0.92 dB.
    EXPECT_NEAR (db (DJDeck::filterStage, 3170.0), 20.0 * std::log10 (0.9), 0.1); // Q 0.9 at the corner
    EXPECT_LT (db (DJDeck::filterStage, 12000.0), -20.0);

    d.eqLow = 1.0f;
    d.filter = 0.51f;
    d.updateFilters (rate);
    EXPECT_NEAR (db (DJDeck::lowShelf, 20.0), 6.0, 0.3);
    EXPECT_FALSE (d.filterOn);
}

TEST (DJMixer, AKnobThatIsNotANumberForOneChunkLeavesTheDeckPlaying)
{
    // The deck's filters keep state: one chunk with a broken knob must not leave them ringing
    // non-numbers, which would silence the whole mix for as long as the deck plays.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The knob is a pointer to a deck member, so one loop can test all six. The good value is set
    // before and after the bad one.
    struct Case { const char* what; std::atomic<float> DJDeck::* knob; float good; };
    const Case cases[] = {
        { "low", &DJDeck::eqLow, 0.5f }, { "mid", &DJDeck::eqMid, 0.5f }, { "high", &DJDeck::eqHigh, 0.5f },
        { "filter", &DJDeck::filter, 0.3f }, { "trim", &DJDeck::trim, 0.5f }, { "pitch", &DJDeck::pitch, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DJMixer mixer;
        auto& d = mixer.decks[0];
        startFlat (d, rampSample (48000, 48000.0));
        // The ramp is at 0.25 here, far enough from zero for the level check at the end to mean
        // something.
        d.position = 0.25;
        (d.*c.knob) = c.good;
        render (mixer, 0, 256, 48000.0);
        (d.*c.knob) = nan;
        // The first render gives the filters some history and this one meets the broken knob; its
        // own output has to be finite too. The third shows whether anything was left behind in the
        // filter state.
        const auto broken = render (mixer, 0, 256, 48000.0);
        (d.*c.knob) = c.good;
        const auto after = render (mixer, 0, 256, 48000.0);

        for (const auto* out : { &broken, &after })
            for (const float x : out->l)
                ASSERT_TRUE (std::isfinite (x));
        // Silence is finite as well, so the level is checked too: the deck has to sound again, not
        // just be free of non-numbers.
        EXPECT_GT (std::abs (after.l.back()), 0.05f);
        EXPECT_TRUE (d.playing.load());
    }
}

TEST (DJMixer, SyncMatchesTempoAndNearestBeat)
{
    DJMixer mixer;
    auto& a = mixer.decks[0];
    auto& b = mixer.decks[1];

    // No tempo on either side: nothing moves.
    a.position = 3.0;
    // The argument is the deck that adapts; the other one is the reference and stays as it is. A
    // tempo of 0 means unknown.
    mixer.sync (0);
    EXPECT_DOUBLE_EQ (a.position.load(), 3.0);

    // 174 to 87: the target doubles to 174, pitch 0.
    a.bpm = 174.0;
    b.bpm = 87.0;
    // A pitch that is not zero beforehand, so the 0 expected below has to be set by sync.
    a.pitch = 0.4f;
    a.position = 0.0;
    b.position = 0.0;
    mixer.sync (0);
    EXPECT_NEAR (a.pitch.load(), 0.0f, 1.0e-6f);

    // 120 to 126 with range 8 %: pitch 0.625.
    a.bpm = 120.0;
    b.bpm = 126.0;
    // The speed needed is 126 / 120 = 1.05, and 0.05 of the 0.08 range is a pitch of 0.625.
    mixer.sync (0);
    EXPECT_NEAR (a.pitch.load(), 0.625f, 1.0e-5f);

    // The other deck 0.7 beat ahead: the nearer beat is 0.3 beat behind.
    a.bpm = 120.0;
    b.bpm = 120.0;
    a.position = 10.0;
    // A beat at 120 BPM lasts 0.5 s, so deck B is 0.35 s ahead. Deck A could go forward 0.7 beat
    // or back 0.3 beat to fall in step; the shorter move takes it to 9.85 s.
    b.position = 10.0 + 0.7 * 0.5;
    mixer.sync (0);
    EXPECT_NEAR (a.position.load(), 10.0 - 0.3 * 0.5, 1.0e-9);
}

TEST (DJMixer, RenderingAllocatesNothing)
{
    DJMixer mixer;
    auto sample = rampSample (48000, 44100.0);
    for (auto& d : mixer.decks)
        startFlat (d, sample);
    // The filter, an EQ boost and a loop are switched on so that these paths are measured too, and
    // not just flat playback.
    mixer.decks[0].filter = 0.2f;
    mixer.decks[1].eqMid = 0.9f;
    mixer.decks[1].loopStart = 0.1;
    mixer.decks[1].loopEnd = 0.2;

    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    // Created after the samples and buffers, whose own allocations must stay out of the count.
    ztest::AllocationCounter counter;
    // Twenty blocks of 512 are 10240 samples, about 0.213 s. Deck B reaches its loop end of 0.2 s
    // at sample 9600, in the nineteenth block, so far fewer blocks would never test the jump back.
    for (int block = 0; block < 20; ++block)
        mixer.renderDecks (l.data(), r.data(), 512, 48000.0);
    EXPECT_EQ (counter.count(), 0);
}

TEST_F (DJLoad, UsesTheEditorsTempoDetectorByDefault)
{
    // A click every 0.5 s: 120 BPM, which the detector reports in its range above 100.
    const double rate = 44100.0;
    auto sample = std::make_shared<zdaw::Sample>();
    sample->buffer.setSize (2, (int) (rate * 12));
    sample->buffer.clear();
    // The 24 clicks fill the 12 seconds. The last one starts at 11.5 s, so its 400 samples still
    // fit in the buffer. Each click is a 1000 Hz burst that fades to zero, which gives a sharp
    // start and no second edge at its end.
    for (int beat = 0; beat < 24; ++beat)
        for (int i = 0; i < 400; ++i)
        {
            const auto v = (float) std::sin (2.0 * pi * 1000.0 * i / rate) * (1.0f - (float) i / 400.0f);
            sample->buffer.setSample (0, (int) (beat * 0.5 * rate) + i, v);
            sample->buffer.setSample (1, (int) (beat * 0.5 * rate) + i, v);
        }
    sample->rate = rate;

    // The detector of this mixer is left as it was constructed. The file named below is never
    // written: the audio comes from the sample, and with no side file next to that path, load has
    // to detect the tempo.
    DJMixer fresh;
    ASSERT_TRUE (fresh.load (0, sample, music().getChildFile ("clicks.wav"), djLock, line));
    EXPECT_NEAR (fresh.decks[0].bpm, 120.0, 1.0);
}
