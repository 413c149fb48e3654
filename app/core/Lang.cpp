#include "app/core/Lang.h"
#include "app/core/LangRows.h"

#include <string_view>
#include <unordered_map>

namespace zdaw
{
    namespace
    {
        using LangMap = std::unordered_map<std::string_view, const LangRow*>;

        // Keys point into the constant table, so the map owns no text. Built on the first lookup
        // in a language other than Dutch; with a key twice the first row would stay.
        const LangMap& langMap()
        {
            static const LangMap map = []
            {
                LangMap m;
                m.max_load_factor (1.0f);
                m.reserve (static_cast<size_t> (rowCount) * 2);
                for (int i = 0; i < rowCount; ++i)
                    m.emplace (rows[i].text[langDutch], &rows[i]);
                return m;
            }();
            return map;
        }
    }

    int& uiLang()
    {
        static int lang = langDutch;
        return lang;
    }

    const LangRow* langTable (int& count)
    {
        count = rowCount;
        return rows;
    }

    namespace
    {
        // The cell for the key in the current language, or null when the text stays as it is.
        const char* lookUp (std::string_view key)
        {
            const int lang = uiLang();
            if (lang <= langDutch || lang >= langCount || key.empty())
                return nullptr;

            const auto found = langMap().find (key);
            if (found == langMap().end())
                return nullptr;

            const char* cell = found->second->text[lang];
            return cell != nullptr && *cell != 0 ? cell : nullptr;
        }
    }

    juce::String TR (const juce::String& dutch)
    {
        // juce::String keeps its text as UTF-8, so the key needs no copy.
        const char* cell = lookUp (std::string_view (dutch.toRawUTF8(), dutch.getNumBytesAsUTF8()));
        return cell != nullptr ? juce::String::fromUTF8 (cell) : dutch;
    }

    juce::String TR (const char* dutch)
    {
        if (dutch == nullptr)
            return {};
        const char* cell = lookUp (dutch);
        return juce::String::fromUTF8 (cell != nullptr ? cell : dutch);
    }

    juce::LocalisedStrings* frameworkTexts (int lang)
    {
        if (lang == langEnglish || lang < 0 || lang >= langCount)
            return nullptr;
        // The texts of the framework's audio device selector the settings dialog shows.
        static const char* const english[] = {
            "Audio device type:", "Output:", "Input:", "Device:", "Test", "Plays a test tone",
            "Active output channels:", "Active input channels:", "Sample rate:", "Audio buffer size:",
            "Active MIDI inputs:", "No MIDI inputs available", "MIDI Output:", "Control Panel", "Reset Device",
            "Show advanced settings...", "(no audio output channels found)", "(no audio input channels found)",
            "Error when trying to open audio device!", "none",
        };
        juce::String file = "language: " + juce::String (lang) + "\n";
        for (const char* text : english)
            for (int i = 0; i < rowCount; ++i)
                if (std::string_view (rows[i].text[langEnglish]) == text)
                {
                    file << "\"" << text << "\" = \"" << juce::String::fromUTF8 (rows[i].text[lang]) << "\"\n";
                    break;
                }
        return new juce::LocalisedStrings (file, false);
    }
}
