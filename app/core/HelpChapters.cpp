/*
 * Builds the manual's chapters by joining a fixed list of titles to bodies found in the interface
 * text table. Each body is looked up by its opening words, so the long texts exist only in that
 * table. The list is made on the first request and the same one is returned afterwards.
 */
#include "app/core/HelpChapters.h"

#include "app/core/Lang.h"

namespace zdaw
{
    namespace
    {
        // Each chapter's title and the words its body's row of the text table begins with.
        struct ChapterRow
        {
            const char* title;
            // Must match the start of the Dutch text exactly, capitals included. Rewording that
            // opening in the table without changing it here leaves the chapter with an empty body.
            const char* bodyStart;
        };

        // The order here is the order of the chapters.
        constexpr ChapterRow chapterRows[] = {
            { "SNEL STARTEN", "1. Kies je geluidskaart" },
            { "ARRANGE EN CLIPS", "Dubbelklik in een spoor = nieuwe clip" },
            { "PIANO ROLL EN PATRONEN", "Een synth- of drumspoor speelt patronen" },
            { "OPNEMEN EN METRONOOM", "KLIK (of K) zet de metronoom aan" },
            { "RENDEREN EN EXPORTEREN", "Rechtsklik op een spoor > Renderen naar audio" },
            { "KANAAL: EQ, COMP, EFFECTEN", "Rechtsklik op een spoor of mixerstrip > Kanaal" },
            { "TEMPO EN TEMPOWISSELINGEN", "Het projecttempo staat in het LCD" },
            { "SAMENWERKEN (MIDI, ANDERE DAW)", "MIDI-klok sturen: Opties" },
            { "MIXER, FX EN SIDECHAIN", "Elk spoor heeft volume, pan" },
            { "ZAVOKICK", "17 presets van UPTEMPO" },
            { "ZAVO AI", "Schrijf wat je wilt (" },
            { "ZAVO AI LEERT", "GOED, ONTHOUD DIT: de lead" },
            { "ZAVO MASTER", "Kies een profiel, een referentietrack" },
            { "VIDEO, RESOLVE EN RESOLUME", "Videospoor: sleep MP4/MOV" },
            { "LIVE, SESSION EN CONTROLLERS", "SESSION: start secties live" },
            { "SNELTOETSEN", "Spatie = play/stop" },
        };

        // The longest key of the table that begins with the words: the chapter text, not a
        // short label that happens to start the same way.
        juce::String bodyOf (const char* start)
        {
            // Filled in by langTable and used as the loop's bound.
            int count = 0;
            const auto* table = langTable (count);
            juce::String best;
            for (int i = 0; i < count; ++i)
            {
                // Decoded as UTF-8 so that characters outside ASCII survive and the body still
                // equals the table's key.
                const auto key = juce::String::fromUTF8 (table[i].text[langDutch]);
                // Strictly longer, so of two matches with equal length the first stays.
                if (key.startsWith (start) && key.length() > best.length())
                    best = key;
            }
            return best;
        }
    }

    const std::vector<HelpChapter>& helpChapters()
    {
        // A function-local static: the table is searched once, and the returned reference stays
        // valid until the program's statics are destroyed. A language change needs no rebuild,
        // since the bodies are Dutch keys.
        static const std::vector<HelpChapter> chapters = [] {
            std::vector<HelpChapter> list;
            for (const auto& row : chapterRows)
                list.push_back ({ row.title, bodyOf (row.bodyStart) });
            return list;
        }();
        return chapters;
    }
}
