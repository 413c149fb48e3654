#include "engine/device/PluginScan.h"
#include "engine/dj/DJCueFile.h"
#include "engine/dsp/ChannelStrip.h"
#include "engine/dsp/KickParams.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Mutations.h"
#include "tests/support/SmallAudio.h"

#include <cmath>

// The engine's readers of outside input fed seeded malformed variants of a valid sample: no
// crash, nothing non-finite in the state, and a refused input changes nothing.
namespace
{
    juce::String shortened (const juce::String& s) { return s.substring (0, 80).quoted(); }

    class EngineMalformedInput : public ztest::EngineTest
    {
    };
}

TEST_F (EngineMalformedInput, BrokenCueFilesGiveOnlyFiniteTimesAndTempos)
{
    const juce::String sample (R"({"bpm": 174.5, "firstBeat": 0.25, "cues": [{"sec": 1.5, "name": "Drop"},
        {"sec": 30.25, "name": "Break"}, {"sec": 61.0, "name": "Eind"}]})");
    ASSERT_TRUE (zdaw::DJCueFile::parse (sample).hasTempo());

    for (const auto& text : ztest::Mutations::ofText (sample, 41, 300))
    {
        const auto cue = zdaw::DJCueFile::parse (text);
        ASSERT_TRUE (std::isfinite (cue.bpm) && cue.bpm >= 0.0 && cue.bpm <= zdaw::DJCueFile::maxBpm) << shortened (text);
        ASSERT_TRUE (std::isfinite (cue.firstBeat) && cue.firstBeat >= 0.0) << shortened (text);
        ASSERT_GE (cue.numCues, 0) << shortened (text);
        ASSERT_LE (cue.numCues, (int) cue.cues.size()) << shortened (text);
        for (auto t : cue.cues)
            ASSERT_TRUE (std::isfinite (t) && t >= -1.0) << shortened (text);
        if (! cue.valid)
        {
            ASSERT_FALSE (cue.hasTempo());
        }
    }

    // The file reader too, on a side file that is not text at all.
    const auto audio = tempHome.home().getChildFile ("track.wav");
    for (const auto& bytes : ztest::Mutations::ofBytes (juce::MemoryBlock (sample.toRawUTF8(), sample.getNumBytesAsUTF8()), 42, 40))
    {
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

    zdaw::KickParams kick = zdaw::KickParams::fromPreset (zdaw::KickParams::presetNames()[3]);
    juce::XmlElement kickXml ("Kick");
    kick.toXml (kickXml);

    std::vector<float> left (256), right (256);
    for (const auto& text : ztest::Mutations::ofText (stripXml.toString() + kickXml.toString(), 43, 300))
    {
        // The sample is a Strip element followed by a Kick element: the parser reads the first
        // as the root, so the Kick half is read on its own too.
        const auto kickAt = text.indexOf ("<Kick");
        for (const auto& part : { text, kickAt >= 0 ? text.substring (kickAt) : juce::String() })
            if (const auto xml = juce::parseXML (part))
            {
                strip.fromXml (*xml);
                kick.fromXml (*xml);
            }
        for (const auto* v : { &strip.lowCut, &strip.low, &strip.mid, &strip.high, &strip.midHz, &strip.thresh,
                               &strip.ratio, &strip.attack, &strip.release, &strip.makeup })
            ASSERT_TRUE (std::isfinite (v->load())) << shortened (text);
        for (int i = 0; i < zdaw::KickParams::numValues; ++i)
            ASSERT_TRUE (std::isfinite (kick.value (i))) << i << " " << shortened (text);

        // Whatever finite values were read, the strip still plays finite audio.
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.5f * std::sin (0.1f * (float) i);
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
    ASSERT_TRUE (zdaw::PluginScan::save (list));
    const auto sample = zdaw::PluginScan::listFile().loadFileAsString();

    for (const auto& text : ztest::Mutations::ofText (sample, 44, 200))
    {
        juce::KnownPluginList target;
        target.addType (d);
        ASSERT_TRUE (zdaw::PluginScan::listFile().replaceWithText (text));
        if (! zdaw::PluginScan::load (target))
        {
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
        for (size_t i = 0; i < variants.size(); i += 3)
        {
            const auto file = tempHome.home().getChildFile ("broken" + juce::String (n++) + "." + format);
            ASSERT_TRUE (file.replaceWithData (variants[i].getData(), variants[i].getSize()));
            const auto loaded = engine.loadSample (file);
            if (loaded == nullptr)
                continue;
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
