/*
 * Feeds altered copies of valid cue files, strip and kick XML, plugin lists and audio files to the
 * engine's readers, then checks that what comes out is finite and within bounds. Text samples go
 * through Mutations::ofText and binary ones through Mutations::ofBytes. A reader may accept or
 * refuse a variant, so these loops constrain the result either way instead of demanding a refusal.
 * The last test works with prepared audio files whose outcome is known beforehand. Files that a
 * test needs are written to disk first and then read back through the engine's own entry points.
 */
#include "engine/device/PluginScan.h"
#include "engine/dj/DJCueFile.h"
#include "engine/dsp/ChannelStrip.h"
#include "engine/dsp/KickParams.h"
#include "platform/TextInput.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Mutations.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/SmallAudio.h"

#include <cmath>

// The engine's readers of outside input fed seeded malformed variants of a valid sample: no
// crash, nothing non-finite in the state, and a refused input changes nothing.
namespace
{
    // Keeps failure messages readable: at most 80 characters of the variant, in quotes so that
    // blanks at either end show.
    juce::String shortened (const juce::String& s) { return s.substring (0, 80).quoted(); }

    // Adds nothing to the shared fixture; it gives these tests a suite name of their own.
    class EngineMalformedInput : public ztest::EngineTest
    {
    };
}

TEST_F (EngineMalformedInput, BrokenCueFilesGiveOnlyFiniteTimesAndTempos)
{
    const juce::String sample (R"({"bpm": 174.5, "firstBeat": 0.25, "cues": [{"sec": 1.5, "name": "Drop"},
        {"sec": 30.25, "name": "Break"}, {"sec": 61.0, "name": "Eind"}]})");
    // Proves the untouched sample is good. If it did not parse to a tempo, the loop below could
    // pass simply because the variants were refused.
    ASSERT_TRUE (zdaw::DJCueFile::parse (sample).hasTempo());

    for (const auto& text : ztest::Mutations::ofText (sample, 41, 300))
    {
        const auto cue = zdaw::DJCueFile::parse (text);
        // A bpm of 0 passes, so a cue without a tempo is an acceptable result; the upper bound is
        // the reader's own maxBpm.
        ASSERT_TRUE (std::isfinite (cue.bpm) && cue.bpm >= 0.0 && cue.bpm <= zdaw::DJCueFile::maxBpm) << shortened (text);
        ASSERT_TRUE (std::isfinite (cue.firstBeat) && cue.firstBeat >= 0.0) << shortened (text);
        ASSERT_GE (cue.numCues, 0) << shortened (text);
        // Code that walks cues up to numCues stays inside the container only while this holds.
        ASSERT_LE (cue.numCues, (int) cue.cues.size()) << shortened (text);
        // Goes over the whole container, not just the first numCues entries, so unused slots must
        // be finite too. The lowest value accepted is -1.
        for (auto t : cue.cues)
            ASSERT_TRUE (std::isfinite (t) && t >= -1.0) << shortened (text);
        if (! cue.valid)
        {
            // An invalid cue must not carry a tempo that a caller could take for a real one.
            ASSERT_FALSE (cue.hasTempo());
        }
    }

    // The file reader too, on a side file that is not text at all.
    const auto audio = tempHome.home().getChildFile ("track.wav");
    // The byte count leaves out the terminating zero, so the variants are made from the text
    // alone. They need not be valid UTF-8.
    for (const auto& bytes : ztest::Mutations::ofBytes (juce::MemoryBlock (sample.toRawUTF8(), sample.getNumBytesAsUTF8()), 42, 40))
    {
        // track.wav itself is not created in this test; its path only serves to find the side
        // file.
        ASSERT_TRUE (zdaw::DJCueFile::fileFor (audio).replaceWithData (bytes.getData(), bytes.getSize()));
        const auto cue = zdaw::DJCueFile::read (audio);
        ASSERT_TRUE (std::isfinite (cue.bpm) && std::isfinite (cue.firstBeat));
    }
}

TEST_F (EngineMalformedInput, BrokenStripAndKickElementsKeepEveryValueFinite)
{
    zdaw::ChannelStrip strip;
    strip.eq = true;
    strip.lowCut = 80.0f;
    strip.mid = 3.5f;
    strip.midHz = 2500.0f;
    strip.ratio = 4.0f;
    juce::XmlElement stripXml ("Strip");
    strip.toXml (stripXml);

    // strip and kick are made once, outside the loop. Whatever fromXml leaves untouched carries
    // over from earlier variants, so later ones are read on top of already altered state.
    zdaw::KickParams kick = zdaw::KickParams::fromPreset (zdaw::KickParams::presetNames()[3]);
    juce::XmlElement kickXml ("Kick");
    kick.toXml (kickXml);

    std::vector<float> left (256), right (256);
    for (const auto& text : ztest::Mutations::ofText (stripXml.toString() + kickXml.toString(), 43, 300))
    {
        // The sample is a Strip element followed by a Kick element: each half is read as a
        // document of its own, through the program's guarded parser.
        const auto kickAt = text.indexOf ("<Kick");
        // When a mutation has damaged the "<Kick" marker, indexOf gives -1: the whole text becomes
        // the first part and the second is empty. Otherwise the text is cut at the marker, which
        // stays with the second part.
        for (const auto& part : { kickAt >= 0 ? text.substring (0, kickAt) : text, kickAt >= 0 ? text.substring (kickAt) : juce::String() })
            if (const auto xml = zplat::parseXmlText (part, zplat::textLimits::general))
            {
                // Both readers get whichever element was parsed, so each also meets the other's
                // element and must still end with finite values.
                strip.fromXml (*xml);
                kick.fromXml (*xml);
            }
        // The fields are read with load(), so the list holds their addresses rather than copies.
        for (const auto* v : { &strip.lowCut, &strip.low, &strip.mid, &strip.high, &strip.midHz, &strip.thresh,
                               &strip.ratio, &strip.attack, &strip.release, &strip.makeup })
            ASSERT_TRUE (std::isfinite (v->load())) << shortened (text);
        for (int i = 0; i < zdaw::KickParams::numValues; ++i)
            ASSERT_TRUE (std::isfinite (kick.value (i))) << i << " " << shortened (text);

        // Whatever finite values were read, the strip still plays finite audio.
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.5f * std::sin (0.1f * (float) i);
        // process works in place, which is why the sine is written again for each variant.
        strip.process (left.data(), right.data(), (int) left.size(), 48000.0);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << shortened (text);
    }
}

TEST_F (EngineMalformedInput, BrokenPluginListsLeaveTheListAsItWas)
{
    juce::KnownPluginList list;
    juce::PluginDescription d;
    d.name = "Echo";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/usr/lib/vst3/Echo.vst3";
    d.uniqueId = 1234;
    d.deprecatedUid = 1234;
    list.addType (d);
    // Saving a real list yields the sample text in the exact form that load reads.
    ASSERT_TRUE (zdaw::PluginScan::save (list));
    const auto sample = zdaw::PluginScan::listFile().loadFileAsString();

    for (const auto& text : ztest::Mutations::ofText (sample, 44, 200))
    {
        // Each variant starts from a new list holding just the Echo entry, so a change made by a
        // failed load cannot hide behind an earlier one.
        juce::KnownPluginList target;
        target.addType (d);
        ASSERT_TRUE (zdaw::PluginScan::listFile().replaceWithText (text));
        if (! zdaw::PluginScan::load (target))
        {
            // Only a failed load is checked: a mutation can leave a readable list, whose contents
            // are then not known here.
            ASSERT_EQ (target.getNumTypes(), 1) << shortened (text);
            ASSERT_EQ (target.getTypes()[0].name, "Echo") << shortened (text);
        }
    }
}

TEST_F (EngineMalformedInput, BrokenAudioHeadersGiveNoSampleOrAFiniteOne)
{
    int n = 0;
    for (const juce::String format : { "wav", "aiff", "flac" })
    {
        const auto sample = ztest::smallAudioFile (format, 400);
        ASSERT_GT (sample.getSize(), 0u) << format;
        const auto variants = ztest::Mutations::ofBytes (sample, 45, 60);
        // Takes one variant in three: if 60 come back, indices 0, 3 up to 57, so 20 files per
        // format.
        for (size_t i = 0; i < variants.size(); i += 3)
        {
            // n runs on across the formats, so no file reuses an earlier variant's name.
            const auto file = tempHome.home().getChildFile ("broken" + juce::String (n++) + "." + format);
            ASSERT_TRUE (file.replaceWithData (variants[i].getData(), variants[i].getSize()));
            const auto loaded = engine.loadSample (file);
            if (loaded == nullptr)
                continue;
            // The rate must be above zero, while a length of zero seconds is accepted.
            ASSERT_TRUE (std::isfinite (loaded->rate) && loaded->rate > 0.0) << file.getFileName();
            ASSERT_TRUE (std::isfinite (loaded->seconds) && loaded->seconds >= 0.0) << file.getFileName();
            for (int ch = 0; ch < loaded->buffer.getNumChannels(); ++ch)
                for (int s = 0; s < loaded->buffer.getNumSamples(); ++s)
                    ASSERT_TRUE (std::isfinite (loaded->buffer.getSample (ch, s))) << file.getFileName();
            for (auto p : loaded->peaks)
                ASSERT_TRUE (std::isfinite (p)) << file.getFileName();
        }
    }
}

TEST_F (EngineMalformedInput, HostileAudioHeadersReachNoSampleClipDeckOrPreview)
{
    // Each of these once corrupted memory, hung or divided by zero in the framework's readers.
    for (const auto& c : ztest::hostileAudio::refused())
    {
        const auto file = tempHome.home().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (engine.loadSample (file), nullptr) << c.name;
        EXPECT_EQ (engine.addAudioClip (-1, file, 0), nullptr) << c.name;
        EXPECT_FALSE (engine.loadDeck (0, file)) << c.name;
        engine.previewFile (file);
        // Taken after previewFile has returned, because a SpinLock is not re-entrant. It is
        // released at the end of each pass, before the next previewFile call.
        const juce::SpinLock::ScopedLockType sl (engine.previewLock);
        EXPECT_EQ (engine.preview, nullptr) << c.name;
    }
    // The refused addAudioClip calls must not leave an empty track behind either.
    EXPECT_TRUE (engine.tracks.empty());

    // Streams that claim gigabytes hold a few thousand frames: that is what is loaded.
    const struct { const char* name; juce::MemoryBlock bytes; } claiming[] = {
        { "claims.flac", ztest::hostileAudio::flacClaimingTooMuch (4800) },
        { "claims.ogg", ztest::hostileAudio::oggClaimingTooMuch (4800) },
        { "claims.wav", ztest::hostileAudio::wav (2, 16, 44100, 19200, 0xfffffff0) },
    };
    for (const auto& c : claiming)
    {
        const auto file = tempHome.home().getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto sample = engine.loadSample (file);
        ASSERT_NE (sample, nullptr) << c.name;
        // For the WAV, 19200 bytes of 16-bit stereo at 4 bytes a frame make 4800 frames.
        EXPECT_GE (sample->buffer.getNumSamples(), 4800) << c.name;
        // Allows fewer than 4096 extra frames, so 4800 to 8895 pass.
        EXPECT_LT (sample->buffer.getNumSamples(), 4800 + 4096) << c.name;
    }
    const auto headerOnly = tempHome.home().getChildFile ("header-only.flac");
    const auto bytes = ztest::hostileAudio::flacHeaderOnly();
    ASSERT_TRUE (headerOnly.replaceWithData (bytes.getData(), bytes.getSize()));
    // A stream with a header but no audio gives no sample at all, not an empty one.
    EXPECT_EQ (engine.loadSample (headerOnly), nullptr);
}
