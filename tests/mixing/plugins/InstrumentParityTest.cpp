/*
 * Pins the parity report's text, whole in Dutch and in parts in English. The expected Dutch report
 * is joined from the heading and three sections in a fixed order, followed by one block for each
 * instrument track or a single line when there are none. What depends on the synth, such as the
 * parameter count, program names and value texts, is asked of live instruments, so a changed
 * preset name or parameter range needs no edit here.
 */
#include "app/core/Lang.h"
#include "engine/DawEngine.h"
#include "mixing/plugins/InstrumentParity.h"
#include "tests/support/TempHome.h"

namespace
{
    using zdaw::InstrumentParity;

    const juce::String head = "ZavoVST in ZavoStudio vergeleken met de losse ZavoVST-plugin\n\n";
    const juce::String section2 = "2. Bewust anders in ZavoStudio (nodig voor clips op de tijdlijn):\n"
                                  "   - Song-modus aan (de clips sturen de synth), loop uit, volgen uit\n"
                                  "   - Thema, toonladder en achtergrond komen uit dezelfde map als de losse plugin "
                                  "(Documenten/ZavoVST), dus die zijn gelijk\n\n";
    const juce::String section3 = "3. Per spoor: wat anders staat dan de ZavoVST-standaard (door de preset of door jou)\n";

    // Counts on a fresh processor and skips parameters that are not ranged, since the report's
    // totals cover only ranged ones.
    int rangedCount()
    {
        ZavoVSTProcessor p;
        int n = 0;
        for (auto* parameter : p.getParameters())
            n += dynamic_cast<juce::RangedAudioParameter*> (parameter) != nullptr ? 1 : 0;
        return n;
    }

    juce::String section1()
    {
        // The same count stands on both sides of the slash, because every default is expected to
        // match.
        const auto n = juce::String (rangedCount());
        return "1. Standaardinstellingen: " + n + " / " + n + " gelijk aan de losse plugin  OK\n\n";
    }

    class InstrumentParityTest : public ztest::TempHomeTest
    {
    protected:
        // The base class is built before this member, so the temporary home is in place when the
        // engine starts.
        zdaw::DawEngine engine;
    };

    TEST_F (InstrumentParityTest, AProjectWithoutInstrumentTracksSaysSo)
    {
        engine.addTrack (2, "AUDIO", 0);
        engine.addTrack (3, "KICK", 0);
        EXPECT_EQ (InstrumentParity::report (engine.tracks),
                   head + section1() + section2 + section3 + "   (geen ZavoVST-sporen in dit project)\n");
    }

    TEST_F (InstrumentParityTest, EachInstrumentTrackListsWhatDiffersFromTheDefaults)
    {
        auto* synth = engine.addTrack (0, "SYNTH 1", 0);
        engine.addTrack (2, "AUDIO", 0);
        auto* drums = engine.addTrack (1, "DRUMS 3", 3);
        auto* cutoff = dynamic_cast<juce::RangedAudioParameter*> (synth->instrument->apvts.getParameter ("f_cutoff"));
        auto* reso = dynamic_cast<juce::RangedAudioParameter*> (synth->instrument->apvts.getParameter ("f_reso"));
        ASSERT_TRUE (cutoff != nullptr && reso != nullptr);
        // Host values are normalised from 0 to 1, so this is a quarter of the knob's travel, not a
        // frequency.
        cutoff->setValueNotifyingHost (0.25f);
        // This parameter does move, but by too little to be listed, which is why the synth's block
        // counts 1 difference and not 2.
        reso->setValueNotifyingHost (reso->getDefaultValue() + 0.00005f);   // within the tolerance

        // Both texts come from the parameter itself, with the name cut at 40 characters and the
        // default at 20.
        const auto line = "      " + cutoff->getName (40) + ": " + cutoff->getCurrentValueAsText() + "   (standaard "
                        + cutoff->getText (cutoff->getDefaultValue(), 20) + ")";
        const auto program = [] (zdaw::Track* t) { return t->instrument->getProgramName (t->instrument->getCurrentProgram()); };
        EXPECT_EQ (InstrumentParity::report (engine.tracks),
                   head + section1() + section2 + section3
                       + "\n   SYNTH 1  -  preset: " + program (synth) + "  -  1 instellingen anders\n" + line + "\n"
                       + "\n   DRUMS 3  -  preset: " + program (drums) + "  -  0 instellingen anders\n");
    }

    TEST_F (InstrumentParityTest, TheReportIsTranslatedPieceByPiece)
    {
        // The language is shared by the whole program, so it goes back to Dutch before the checks;
        // otherwise later tests would get English text.
        zdaw::uiLang() = zdaw::langEnglish;
        const auto text = InstrumentParity::report (engine.tracks);
        zdaw::uiLang() = zdaw::langDutch;
        EXPECT_TRUE (text.startsWith ("ZavoVST in ZavoStudio compared with the standalone ZavoVST plugin\n\n1. Default settings: "))
            << text;
        EXPECT_TRUE (text.endsWith ("   (no ZavoVST tracks in this project)\n")) << text;
        // The start and end checks don't reach the middle of the report, so these look for Dutch
        // left over from the first two sections.
        EXPECT_FALSE (text.contains ("Standaardinstellingen"));
        EXPECT_FALSE (text.contains ("Thema, toonladder"));
    }
}
