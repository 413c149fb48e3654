/*
 * Tests the translation table and TR, which takes a Dutch text as key and gives back the cell of
 * the current language. The LangTable tests read the rows directly and check order, uniqueness and
 * content; the LangTest fixture switches the global language and looks texts up through TR. The
 * last test compares the mapping for the framework's own English texts with what TR gives for
 * their Dutch counterparts.
 */
#include "app/core/Lang.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace
{
    using zdaw::TR;

    // Sets the interface language for one test and puts Dutch back afterwards.
    class LangTest : public ::testing::Test
    {
    protected:
        // The language is one global setting for the whole test program. The destructor also runs
        // when an ASSERT has left the test early, so the next test starts in Dutch, as
        // DutchAndEmptyTextsComeBackUnchanged expects.
        ~LangTest() override { zdaw::uiLang() = zdaw::langDutch; }

        static void use (int lang) { zdaw::uiLang() = lang; }
    };

    // A string_view makes == and < compare the characters; on the bare char pointers they would
    // compare addresses. The cell must not be null, because its length is measured here.
    std::string_view cell (const zdaw::LangRow& row, int lang) { return row.text[lang]; }

    // The texts before the first and after the last character that is neither a blank nor a
    // line break.
    std::pair<std::string_view, std::string_view> outerBlanks (std::string_view s)
    {
        // For " sporen" the result is one blank and an empty text. A text of blanks alone goes
        // into the first half as a whole, so two such texts are still compared in full.
        const auto first = s.find_first_not_of (" \n");
        if (first == std::string_view::npos)
            return { s, {} };
        const auto last = s.find_last_not_of (" \n");
        return { s.substr (0, first), s.substr (last + 1) };
    }

    // Searches row by row on the exact bytes and returns null when there is no such key. It does
    // not go through TR, so the table is checked apart from the lookup.
    const zdaw::LangRow* findRow (std::string_view key)
    {
        int count = 0;
        const zdaw::LangRow* rows = zdaw::langTable (count);
        for (int i = 0; i < count; ++i)
            if (cell (rows[i], zdaw::langDutch) == key)
                return rows + i;
        return nullptr;
    }

    // Rows whose translations are fixed by the product (all six columns).
    struct Given
    {
        const char* text[zdaw::langCount];
    };

    // The first column is the key that GivenRowsMatch searches for. "UIT" and "Uit" are separate
    // rows, because case is part of the key.
    const Given givenRows[] = {
        { { "UIT", "OFF", "AUS", "OFF", "OFF", "OFF" } },
        { { "Uit", "Off", "Aus", "Off", "Off", "Off" } },
        { { "  -  niet opgeslagen", "  -  not saved", "  -  nicht gespeichert", "  -  non salvato",
            "  -  non enregistré", "  -  sin guardar" } },
        { { " sporen", " tracks", " Spuren", " tracce", " pistes", " pistas" } },
        { { "Opgeslagen: ", "Saved: ", "Gespeichert: ", "Salvato: ", "Enregistré : ", "Guardado: " } },
        { { "SPOREN  ", "TRACKS  ", "SPUREN  ", "TRACCE  ", "PISTES  ", "PISTAS  " } },
        { { "POSITIE", "POSITION", "POSITION", "POSIZIONE", "POSITION", "POSICIÓN" } },
        { { "TIJD", "TIME", "ZEIT", "TEMPO", "TEMPS", "TIEMPO" } },
        { { "Taal", "Language", "Sprache", "Lingua", "Langue", "Idioma" } },
        { { "sommige vensters veranderen pas na opnieuw openen", "some windows only change after reopening",
            "manche Fenster ändern sich erst nach erneutem Öffnen",
            "alcune finestre cambiano solo dopo averle riaperte",
            "certaines fenêtres ne changent qu'après réouverture",
            "algunas ventanas solo cambian al volver a abrirlas" } },
    };

    TEST (LangTable, HoldsEveryKeyOnceInByteOrder)
    {
        int count = 0;
        const zdaw::LangRow* rows = zdaw::langTable (count);
        // Adding or removing a row means changing this number too. The ASSERT also guards the use
        // of rows[count - 1] below, which needs at least one row.
        ASSERT_EQ (count, 969);

        std::set<std::string_view> keys;
        for (int i = 0; i < count; ++i)
        {
            const auto key = cell (rows[i], zdaw::langDutch);
            EXPECT_FALSE (key.empty()) << "row " << i;
            // Equal neighbours would also fail the order check below; the set finds equal keys
            // that stand apart and names them.
            EXPECT_TRUE (keys.insert (key).second) << "twice: " << key;
            // char_traits<char> compares as unsigned bytes, which is UTF-8 order.
            if (i > 0)
            {
                // In byte order a line break (10) comes before a blank (32), and capitals come
                // before lower-case letters. That is why the first key starts with two line breaks
                // and the last one with a small z.
                EXPECT_LT (cell (rows[i - 1], zdaw::langDutch), key) << "row " << i;
            }
        }

        // The ends of the table and keys that differ from others only by their outer blanks.
        EXPECT_EQ (cell (rows[0], zdaw::langDutch).substr (0, 10), "\n\nExport o");
        EXPECT_EQ (cell (rows[count - 1], zdaw::langDutch), "zonder clips");
        for (const char* key : { "   maat ", " maat", " maat ", " sporen", "SPOREN  ", "spoor ", "Beeld", "Beeld ",
                                 "\nExport: ", "NOTEN", "NOTEN  " })
            EXPECT_NE (findRow (key), nullptr) << key;
        // A key without its outer blanks or in another case is no row here, so a caller that trims
        // the text before the lookup gets it back untranslated.
        for (const char* key : { "maat", "sporen", "SPOREN", "Export: ", "uit" })
            EXPECT_EQ (findRow (key), nullptr) << key;
    }

    TEST (LangTable, TranslationsKeepTheOuterBlanksOfTheirKey)
    {
        int count = 0;
        const zdaw::LangRow* rows = zdaw::langTable (count);
        for (int i = 0; i < count; ++i)
            for (int lang = zdaw::langEnglish; lang < zdaw::langCount; ++lang)
            {
                // An empty cell has no blanks to compare and is reported by EveryCellIsFilled.
                if (! cell (rows[i], lang).empty())
                {
                    // Translations are joined to other pieces without further blanks: if " tracks"
                    // lost its blank, "12" and "tracks" would read "12tracks".
                    EXPECT_EQ (outerBlanks (cell (rows[i], lang)), outerBlanks (cell (rows[i], zdaw::langDutch)))
                        << "language " << lang << ", key '" << cell (rows[i], zdaw::langDutch) << "'";
                }
            }
    }

    // An empty cell does no harm at run time, where the Dutch key is expected in its place (see
    // EveryRowTranslatesToItsCell), so a forgotten translation would otherwise show up only as
    // Dutch text on screen.
    TEST (LangTable, EveryCellIsFilled)
    {
        int count = 0;
        const zdaw::LangRow* rows = zdaw::langTable (count);
        for (int i = 0; i < count; ++i)
            for (int lang = zdaw::langEnglish; lang < zdaw::langCount; ++lang)
                EXPECT_FALSE (cell (rows[i], lang).empty()) << "language " << lang << ", key '"
                                                            << cell (rows[i], zdaw::langDutch) << "'";
    }

    TEST (LangTable, GivenRowsMatch)
    {
        for (const auto& given : givenRows)
        {
            const zdaw::LangRow* row = findRow (given.text[zdaw::langDutch]);
            // The row is dereferenced below, so a missing key has to end the test here.
            ASSERT_NE (row, nullptr) << given.text[zdaw::langDutch];
            for (int lang = zdaw::langEnglish; lang < zdaw::langCount; ++lang)
                EXPECT_EQ (cell (*row, lang), given.text[lang]) << given.text[zdaw::langDutch] << ", " << lang;
        }
    }

    TEST_F (LangTest, DutchAndEmptyTextsComeBackUnchanged)
    {
        EXPECT_EQ (zdaw::uiLang(), zdaw::langDutch);
        // A char pointer and a juce::String with the same text must give the same result. "Spoor
        // 3" stands for a text that has no row.
        for (const char* text : { "UIT", " sporen", "Opgeslagen: ", "Spoor 3" })
        {
            EXPECT_EQ (TR (text), juce::String::fromUTF8 (text));
            EXPECT_EQ (TR (juce::String::fromUTF8 (text)), juce::String::fromUTF8 (text));
        }
        for (int lang = zdaw::langDutch; lang < zdaw::langCount; ++lang)
        {
            use (lang);
            EXPECT_EQ (TR (""), "");
            EXPECT_EQ (TR (juce::String()), "");
        }
    }

    // Each language with the same cases: a plain key, keys that differ only by case or by their
    // outer blanks, and texts that have no row (a track name, a file name).
    TEST_F (LangTest, LooksKeysUpExactly)
    {
        struct Case
        {
            const char* dutch;
            const char* expected[zdaw::langCount]; // null: the text stays Dutch
        };
        // An empty list leaves each entry null, so that text must come back as it went in,
        // whatever the language. Such near misses stand beside the real keys: "sporen" lacks the
        // leading blank, " sporen " has one too many, and "POSITIE\n" ends in a line break that
        // the key does not have.
        const Case cases[] = {
            { "UIT", { nullptr, "OFF", "AUS", "OFF", "OFF", "OFF" } },
            { "Uit", { nullptr, "Off", "Aus", "Off", "Off", "Off" } },
            { "uit", {} },
            { " sporen", { nullptr, " tracks", " Spuren", " tracce", " pistes", " pistas" } },
            { "sporen", {} },
            { " sporen ", {} },
            { "SPOREN  ", { nullptr, "TRACKS  ", "SPUREN  ", "TRACCE  ", "PISTES  ", "PISTAS  " } },
            { "SPOREN", {} },
            { "Opgeslagen: ", { nullptr, "Saved: ", "Gespeichert: ", "Salvato: ", "Enregistré : ", "Guardado: " } },
            { "Opgeslagen:", {} },
            { "  -  niet opgeslagen",
              { nullptr, "  -  not saved", "  -  nicht gespeichert", "  -  non salvato", "  -  non enregistré",
                "  -  sin guardar" } },
            { "-  niet opgeslagen", {} },
            { "POSITIE\n", {} },
            { "KICK 2", {} },
            { "Mijn nummer x01.wav", {} },
            { "Café ünïcode", {} },
        };
        for (int lang = zdaw::langDutch; lang < zdaw::langCount; ++lang)
        {
            use (lang);
            for (const auto& c : cases)
            {
                // In German "UIT" expects "AUS", while "uit" has a null there and expects "uit"
                // again. The expected text is decoded as UTF-8 because of letters such as the é in
                // "Enregistré : ".
                const auto expected = juce::String::fromUTF8 (c.expected[lang] != nullptr ? c.expected[lang] : c.dutch);
                EXPECT_EQ (TR (c.dutch), expected) << "language " << lang << ": '" << c.dutch << "'";
                EXPECT_EQ (TR (juce::String::fromUTF8 (c.dutch)), expected) << "language " << lang;
            }
        }
    }

    TEST_F (LangTest, EveryRowTranslatesToItsCell)
    {
        int count = 0;
        const zdaw::LangRow* rows = zdaw::langTable (count);
        // Starts after Dutch, whose cell is the key itself.
        for (int lang = zdaw::langEnglish; lang < zdaw::langCount; ++lang)
        {
            use (lang);
            for (int i = 0; i < count; ++i)
            {
                const char* key = rows[i].text[zdaw::langDutch];
                // An empty cell falls back to the key, so this test holds for a half-filled table
                // as well.
                const char* translated = *rows[i].text[lang] != 0 ? rows[i].text[lang] : key;
                const auto expected = juce::String::fromUTF8 (translated);
                EXPECT_EQ (TR (key), expected) << "language " << lang << ", row " << i;
                EXPECT_EQ (TR (juce::String::fromUTF8 (key)), expected) << "language " << lang << ", row " << i;
            }
        }
    }

    // Every visible text passes through TR on every repaint.
    TEST_F (LangTest, LookupAllocatesOnlyItsResult)
    {
        const juce::String unknown ("KICK 2"), known (" sporen");
        for (int lang : { int (zdaw::langDutch), int (zdaw::langGerman) })
        {
            use (lang);
            EXPECT_EQ (TR (known), lang == zdaw::langDutch ? " sporen" : " Spuren"); // builds the map
            // Starts after the first lookup in this language, since building the map allocates and
            // would be counted too.
            ztest::AllocationCounter counter;
            // Copying a juce::String shares its reference-counted text, so handing back an unknown
            // text needs no allocation.
            const auto same = TR (unknown);
            EXPECT_EQ (counter.count(), 0) << lang;
            const auto translated = TR (known);
            // The count runs on from the lookup above, which added nothing, so the one allocation
            // allowed here is the translated string.
            EXPECT_LE (counter.count(), 1) << lang;
        }
    }

    TEST_F (LangTest, LanguageOutsideTheTableTranslatesNothing)
    {
        // The language is an index into the cells of a row. -1 and langCount lie just outside it,
        // so using them unchecked would read beyond the row.
        for (int lang : { -1, int (zdaw::langCount), 99 })
        {
            use (lang);
            EXPECT_EQ (TR ("UIT"), "UIT") << lang;
            EXPECT_EQ (TR (juce::String (" sporen")), " sporen") << lang;
        }
    }

    // Callers translate each fragment of a composed text on its own and join the pieces.
    TEST_F (LangTest, ComposedTextsAreTranslatedPieceByPiece)
    {
        // In the order of the language numbers, because the loop below uses lang as index both
        // here and in cases.
        const char* languageNames[] = { "Nederlands", "English", "Deutsch", "Italiano", "Français", "Español" };
        struct Case
        {
            const char* summary;     // 12 tracks, never saved
            const char* languageSet; // the language menu's status message
            const char* saved;       // a save of "Demo.zavodaw"
        };
        const Case cases[] = {
            { "12 sporen  -  niet opgeslagen",
              "Taal: Nederlands  -  sommige vensters veranderen pas na opnieuw openen", "Opgeslagen: Demo.zavodaw" },
            { "12 tracks  -  not saved", "Language: English  -  some windows only change after reopening",
              "Saved: Demo.zavodaw" },
            { "12 Spuren  -  nicht gespeichert",
              "Sprache: Deutsch  -  manche Fenster ändern sich erst nach erneutem Öffnen", "Gespeichert: Demo.zavodaw" },
            { "12 tracce  -  non salvato", "Lingua: Italiano  -  alcune finestre cambiano solo dopo averle riaperte",
              "Salvato: Demo.zavodaw" },
            { "12 pistes  -  non enregistré",
              "Langue: Français  -  certaines fenêtres ne changent qu'après réouverture", "Enregistré : Demo.zavodaw" },
            { "12 pistas  -  sin guardar", "Idioma: Español  -  algunas ventanas solo cambian al volver a abrirlas",
              "Guardado: Demo.zavodaw" },
        };
        for (int lang = zdaw::langDutch; lang < zdaw::langCount; ++lang)
        {
            use (lang);
            // In German this joins "12", " Spuren" and "  -  nicht gespeichert". The blanks
            // between the pieces come from the cells; the number stays outside the lookup, as a
            // text with a number in it would match no row.
            const auto summary = juce::String (12) + TR (" sporen") + TR ("  -  niet opgeslagen");
            // Here the caller adds the colon and the dash itself, so French gets "Langue: "
            // without a blank before the colon, while "Enregistré : " carries one inside its own
            // cell.
            const auto languageSet = TR ("Taal") + ": " + juce::String::fromUTF8 (languageNames[lang]) + "  -  "
                                     + TR ("sommige vensters veranderen pas na opnieuw openen");
            const auto saved = TR ("Opgeslagen: ") + "Demo.zavodaw";
            EXPECT_EQ (summary, juce::String::fromUTF8 (cases[lang].summary));
            EXPECT_EQ (languageSet, juce::String::fromUTF8 (cases[lang].languageSet));
            EXPECT_EQ (saved, juce::String::fromUTF8 (cases[lang].saved));
        }
    }
}

// The framework's English texts (its audio device selector's) in each language: the mapping
// takes them to the table's cells, Dutch included; English needs none.
TEST_F (LangTest, TheFrameworksTextsFollowTheLanguage)
{
    // Null means that no mapping is needed: the framework's texts are English already.
    EXPECT_EQ (zdaw::frameworkTexts (zdaw::langEnglish), nullptr);
    for (int lang = 0; lang < zdaw::langCount; ++lang)
    {
        if (lang == zdaw::langEnglish)
            continue;
        // The caller owns the returned object, hence the unique_ptr.
        std::unique_ptr<juce::LocalisedStrings> texts (zdaw::frameworkTexts (lang));
        ASSERT_NE (texts, nullptr);
        // frameworkTexts gets the language as an argument, but TR reads the global one, so both
        // must be set to the same value before they are compared.
        use (lang);
        // The expected text takes a detour through the Dutch key: "Output:" belongs to "Uitgang:",
        // and TR turns that into the cell of the language.
        for (const auto& [english, dutch] : { std::pair { "Audio device type:", "Soort audio-apparaat:" },
                                              std::pair { "Output:", "Uitgang:" },
                                              std::pair { "Active MIDI inputs:", "Actieve MIDI-ingangen:" },
                                              std::pair { "Test", "Test" } })
            EXPECT_EQ (texts->translate (english), TR (dutch)) << lang << ": " << english;
        // LocalisedStrings hands back a text it has no mapping for, so an unmapped one stays
        // English.
        EXPECT_EQ (texts->translate ("Not a text of the framework"), "Not a text of the framework");
    }
}
