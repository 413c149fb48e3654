/*
 * Compares instrument settings and writes the result as one text in three numbered parts. The
 * first compares two fresh instruments, one of them put through the studio set-up; the second is
 * fixed text; the third goes through the tracks and lists what differs from each parameter's own
 * default. The comparisons use normalised values and one shared tolerance, and only ranged
 * parameters take part.
 */
#include "mixing/plugins/InstrumentParity.h"

#include "app/core/Lang.h"
#include "engine/InstrumentTracks.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Parameters that are not ranged are left out, so they count neither in the totals nor as
        // differences. The pointers belong to the processor and are valid only while it lives.
        std::vector<juce::RangedAudioParameter*> rangedOf (juce::AudioProcessor& processor)
        {
            std::vector<juce::RangedAudioParameter*> out;
            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    out.push_back (ranged);
            return out;
        }

        juce::String defaultsLine()
        {
            auto reference = std::make_unique<ZavoVSTProcessor>();
            auto studio = std::make_unique<ZavoVSTProcessor>();
            InstrumentTracks::studioInit (*studio);

            int equal = 0;
            const auto ranged = rangedOf (*reference);
            juce::StringArray differences;
            for (auto* parameter : ranged)
            {
                // Matched by id rather than by position; a parameter the studio instance lacks
                // counts as a difference. With the tolerance of 0.0001, 0.5 and 0.50005 are equal,
                // 0.5 and 0.501 are not.
                auto* other = dynamic_cast<juce::RangedAudioParameter*> (studio->apvts.getParameter (parameter->getParameterID()));
                if (other != nullptr && std::abs (other->getValue() - parameter->getValue()) < InstrumentParity::tolerance)
                    ++equal;
                else
                    differences.add (parameter->getName (30));
            }
            // Only the studio instance can go here, as ranged still holds pointers into reference.
            studio.reset();

            return "1. " + TR ("Standaardinstellingen") + ": " + juce::String (equal) + " / " + juce::String ((int) ranged.size())
                 + " " + TR ("gelijk aan de losse plugin")
                 + (differences.isEmpty() ? juce::String ("  OK") : "  " + differences.joinIntoString (", ")) + "\n\n";
        }

        // The caller must have checked that the track has an instrument, since it is dereferenced
        // at once.
        juce::String trackBlock (const Track& track)
        {
            auto& instrument = *track.instrument;
            juce::StringArray lines;
            for (auto* parameter : rangedOf (instrument))
            {
                const float value = parameter->getValue();
                const float standard = parameter->getDefaultValue();
                // Measured against the parameter's default, not against the studio set-up, so a
                // value changed by that set-up is listed here too while it still stands.
                if (std::abs (value - standard) <= InstrumentParity::tolerance)
                    continue;
                lines.add ("      " + parameter->getName (40) + ": " + parameter->getCurrentValueAsText() + "   ("
                           + TR ("standaard") + " " + parameter->getText (standard, 20).substring (0, 20) + ")");
            }
            auto block = "\n   " + track.name + "  -  " + TR ("preset") + ": "
                       + instrument.getProgramName (instrument.getCurrentProgram()) + "  -  " + juce::String (lines.size())
                       + " " + TR ("instellingen anders") + "\n" + lines.joinIntoString ("\n");
            if (! lines.isEmpty())
                block << "\n";
            return block;
        }
    }

    juce::String InstrumentParity::report (const std::vector<std::unique_ptr<Track>>& tracks)
    {
        juce::String text = TR ("ZavoVST in ZavoStudio vergeleken met de losse ZavoVST-plugin") + "\n\n";
        text << defaultsLine();

        text << "2. " << TR ("Bewust anders in ZavoStudio (nodig voor clips op de tijdlijn)") << ":\n";
        text << "   - " << TR ("Song-modus aan (de clips sturen de synth), loop uit, volgen uit") << "\n";
        text << "   - "
             << TR ("Thema, toonladder en achtergrond komen uit dezelfde map als de losse plugin (Documenten/ZavoVST), dus die zijn gelijk")
             << "\n\n";

        text << "3. " << TR ("Per spoor: wat anders staat dan de ZavoVST-standaard (door de preset of door jou)") << "\n";
        bool any = false;
        for (const auto& track : tracks)
        {
            // Empty entries and tracks without the built-in instrument get no block and leave any
            // false, so a project of only such tracks gets the closing line instead.
            if (track == nullptr || track->instrument == nullptr)
                continue;
            any = true;
            text << trackBlock (*track);
        }
        if (! any)
            text << "   " << TR ("(geen ZavoVST-sporen in dit project)") << "\n";
        return text;
    }
}
