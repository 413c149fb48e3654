#pragma once

#include <juce_core/juce_core.h>

namespace zdaw
{
    // Interface texts are written in Dutch in the code and translated when they are used (drawn,
    // put into a menu, composed into a status message). The table lives in app/core/texts.tsv
    // and is turned into a constant array when the project is built.
    //
    // Language index: 0 Dutch, 1 English, 2 German, 3 Italian, 4 French, 5 Spanish.
    enum
    {
        langDutch = 0,
        langEnglish,
        langGerman,
        langItalian,
        langFrench,
        langSpanish,
        langCount
    };

    // One row of the table: the Dutch key, then its English, German, Italian, French and Spanish
    // form, as UTF-8 texts indexed by language.
    struct LangRow
    {
        const char* text[langCount];
    };

    // The process-wide interface language (0 at start). Written by the settings loader and the
    // language menu; values outside 1..5 translate nothing.
    int& uiLang();

    // The table, sorted by the bytes of the Dutch key, with no key twice; count receives the
    // number of rows.
    const LangRow* langTable (int& count);

    // The text in the current language: the row's cell for an exact match of the key (case,
    // blanks and line breaks included), else the text itself. Message thread only: the lookup
    // map is built on first use without a lock.
    juce::String TR (const juce::String& dutch);

    // The same for a UTF-8 literal.
    juce::String TR (const char* dutch);

    // The framework's own texts (its audio device selector writes them in English) in the given
    // language, as its translation mappings: each of those English texts that a row of the table
    // holds as its English cell maps to the row's cell. Null for English. The caller owns it;
    // juce::LocalisedStrings::setCurrentMappings takes it over.
    juce::LocalisedStrings* frameworkTexts (int lang);
}
