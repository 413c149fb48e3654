/*
 * Writes a valid settings file, then overwrites it with damaged text and damaged bytes and loads
 * each variant into one settings object. That object is carried from round to round, so whatever
 * one variant manages to change is the starting point for the next. A refused load is judged by
 * comparing the XML made from the object before and after it.
 */
#include "mixing/core/MasterSettings.h"
#include "platform/TextInput.h"
#include "tests/support/Mutations.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <cmath>

// "master.xml" fed seeded malformed variants of a valid file: every stored field stays finite
// and in range, and a refused file changes nothing.
namespace
{
    class MasterMalformedInput : public ztest::TempHomeTest
    {
    protected:
        // An ASSERT here leaves only this helper, not the test that called it, so a bad variant is
        // reported and the loop goes on to the next.
        static void expectSane (const zdaw::MasterSettings& s, const juce::String& what)
        {
            ASSERT_TRUE (std::isfinite (s.lufs) && s.lufs >= -20.0 && s.lufs <= -4.0) << what;
            ASSERT_TRUE (std::isfinite (s.ceiling) && s.ceiling >= -3.0f && s.ceiling <= -0.1f) << what;
            ASSERT_TRUE (std::isfinite (s.monoHz) && s.monoHz >= zdaw::MasterSettings::minMonoHz
                         && s.monoHz <= zdaw::MasterSettings::maxMonoHz) << what;
            ASSERT_GE (s.profile, 0) << what;
            for (int stars : { s.eqAmt, s.warmth, s.width, s.punch, s.bright, s.bass })
                ASSERT_TRUE (stars >= 0 && stars <= 5) << what;
        }
    };
}

TEST_F (MasterMalformedInput, BrokenMasterFilesKeepEverySettingSane)
{
    zdaw::MasterSettings good;
    good.lufs = -9.5;
    good.ceiling = -0.5f;
    good.warmth = 4;
    good.monoHz = 150.0f;
    good.ref = "/muziek/referentie.wav";
    const auto file = tempHome.home().getChildFile ("master.xml");
    ASSERT_TRUE (good.saveFile (file));
    const auto sample = file.loadFileAsString();

    zdaw::MasterSettings settings = good;
    for (const auto& text : ztest::Mutations::ofText (sample, 51, 300))
    {
        // Taken anew each round, because an accepted variant may have changed the settings since
        // the last one.
        const auto before = settings.toXml()->toString();
        ASSERT_TRUE (file.replaceWithText (text));
        const bool loaded = settings.loadFile (file);
        expectSane (settings, text.substring (0, 80).quoted());
        if (! loaded)
        {
            ASSERT_EQ (settings.toXml()->toString(), before) << text.substring (0, 80).quoted();
        }

        // The element reader on its own, whatever the root is called.
        if (const auto xml = zplat::parseXmlText (text, zplat::textLimits::settings))
        {
            // Starts from the valid values each time, so a bad value found here comes from this
            // text and not from an earlier round.
            zdaw::MasterSettings direct = good;
            direct.fromXml (*xml);
            expectSane (direct, text.substring (0, 80).quoted());
        }
    }

    for (const auto& bytes : ztest::Mutations::ofBytes (juce::MemoryBlock (sample.toRawUTF8(), sample.getNumBytesAsUTF8()), 52, 100))
    {
        // Written as raw bytes, so that a variant that is not valid UTF-8 reaches the loader
        // unchanged.
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto before = settings.toXml()->toString();
        if (! settings.loadFile (file))
        {
            ASSERT_EQ (settings.toXml()->toString(), before);
        }
        expectSane (settings, "binary");
    }
}
