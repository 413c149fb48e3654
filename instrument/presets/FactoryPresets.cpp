/*
 * Builds the factory programs once from the name table and writes a chosen one into the parameter
 * tree. Each row takes the first route that fits: the fixed template, a hand-set sound of the same
 * name, or a sound designed from category, name and seed. Applying works in layers, where later
 * writes win: defaults first, then the program's pairs, then its steps.
 */
#include "instrument/presets/FactoryPresets.h"
#include "instrument/params/Params.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/presets/PresetDesigner.h"

namespace zavo
{
    namespace
    {
        const char* const patternMarker = "__pattern";
        // Sounds the root on steps 2, 6, 10 and 14, counted from 0, and rests elsewhere.
        const char* const offBeatPattern = ". . 0 . . . 0 . . . 0 . . . 0 .";

        FactoryPreset buildProgram (const PresetName& row)
        {
            FactoryPreset program;
            program.category = juce::String::fromUTF8 (row.category);
            program.name = juce::String::fromUTF8 (row.name);

            if (program.name == "Init Acid Seq")
            {
                program.pattern = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
                program.params.emplace_back ("play_mode", 1.0f);
                return program;
            }

            for (const auto& hand : handPresets())
            {
                // The name is the only link to the hand table, and a match ends the build before
                // any design takes place.
                if (program.name == juce::String::fromUTF8 (hand.name))
                {
                    program.pattern = juce::String::fromUTF8 (hand.pattern);

                    for (const auto& [id, value] : hand.params)
                        program.params.emplace_back (id, value);

                    return program;
                }
            }

            // The seed depends on the name alone, so renaming a program also changes its designed
            // sound.
            const auto seed = static_cast<unsigned int> (program.name.hashCode());
            program.params = pdesign::design (program.category, program.name, seed);

            const auto before = program.params.size();
            // The marker is a signal from the designer, not a parameter id, so it is taken out
            // here and noticed by the change in size. remove_if keeps the other pairs in order,
            // which matters because a later pair overrides an earlier one.
            program.params.erase (std::remove_if (program.params.begin(), program.params.end(),
                                                  [] (const auto& pair) { return pair.first == patternMarker; }),
                                  program.params.end());
            const bool hadMarker = program.params.size() != before;

            const auto rowPattern = juce::String::fromUTF8 (row.pattern);

            // The row's own pattern wins over the marker, and the marker over the default.
            if (rowPattern.isNotEmpty())
                program.pattern = rowPattern;
            else if (hadMarker)
                program.pattern = offBeatPattern;
            else
                program.pattern = pdesign::defaultPattern (program.category, program.name, seed);

            return program;
        }

        bool isStepParam (const juce::String& id)
        {
            // The digit separates step ids such as "s0_note" from others that start with s, such
            // as "seq_len" or "sub_level".
            return id.length() >= 2 && id[0] == 's' && juce::CharacterFunctions::isDigit (id[1]);
        }
    }

    const std::vector<FactoryPreset>& factoryPresets()
    {
        // A local static is initialised once even if several threads arrive together, and the list
        // never changes, so references into it stay valid.
        static const std::vector<FactoryPreset> programs = []
        {
            std::vector<FactoryPreset> list;
            list.reserve (presetNames().size());

            for (const auto& row : presetNames())
                list.push_back (buildProgram (row));

            return list;
        }();

        return programs;
    }

    int findFactoryPreset (const juce::String& name)
    {
        const auto& programs = factoryPresets();

        for (size_t i = 0; i < programs.size(); ++i)
            if (programs[i].name == name)
                return static_cast<int> (i);

        return -1;
    }

    void applyFactoryPreset (juce::AudioProcessorValueTreeState& state, int index)
    {
        const auto& programs = factoryPresets();

        // The cast turns a negative index into a very large one, so a single comparison rejects
        // both ends.
        if (static_cast<unsigned int> (index) >= programs.size())
            return;

        const auto& program = programs[static_cast<size_t> (index)];
        const auto* lock = state.getRawParameterValue ("live_lock");
        const bool liveLock = lock != nullptr && lock->load() > 0.5f;

        for (auto* p : state.processor.getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                const auto& id = ranged->getParameterID();

                // Resetting first keeps values of the previous sound from surviving where the
                // program has no pair. Steps are left out because applyPattern rewrites all of
                // them below.
                if (isSynthParam (id) && ! isStepParam (id) && ! (liveLock && isMasterParam (id)))
                    ranged->setValueNotifyingHost (ranged->getDefaultValue());
            }
        }

        for (const auto& [id, value] : program.params)
        {
            // The lock has to be tested again here, or a program's pair could change what the
            // reset just spared.
            if (liveLock && isMasterParam (id))
                continue;

            if (auto* p = state.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        // Writes the steps only, so a seq_len set by the pairs above stays in force.
        applyPattern (state, program.pattern);
    }
}
