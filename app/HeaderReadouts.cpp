/*
 * Turns engine values into the header's texts and rectangles, and holds the table of instrument
 * cards. The readouts work from their arguments alone, apart from the translated "UIT", so they
 * can be called without a component. Sizes that could go negative in a small area are held at zero
 * before they become rectangles.
 */
#include "app/HeaderReadouts.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"

#include <cmath>

namespace zdaw
{
    namespace readouts
    {
        juce::String position (double beats)
        {
            // Positions never run before the song's start; a negative one reads as its start.
            const double p = juce::jmax (0.0, beats);
            // Bars, beats and sixteenths count from 1, in four beats to a bar. Beat position 5.5
            // gives bar 2, beat 2 and sixteenth 3, shown as "002.2.03". The padding only adds
            // zeros, so bar 1000 keeps its four digits.
            const auto bar = (long long) std::floor (p / 4.0) + 1;
            const int beat = (int) std::floor (std::fmod (p, 4.0)) + 1;
            const int sixteenth = (int) std::floor (std::fmod (p, 1.0) * 4.0) + 1;
            return juce::String (bar).paddedLeft ('0', 3) + "." + juce::String (beat) + "."
                   + juce::String (sixteenth).paddedLeft ('0', 2);
        }

        juce::String time (double beats, double bpm)
        {
            // The floor of 20 also keeps a tempo of zero from dividing by zero.
            const double seconds = juce::jmax (0.0, beats) * 60.0 / juce::jmax (bpm, 20.0);
            // Tenths first, then minutes and seconds: 59.96 s is 1:00.0, never 0:60.0.
            const auto tenths = (long long) std::llround (seconds * 10.0);
            const auto minutes = tenths / 600;
            const auto rest = tenths % 600;
            const auto secondsText = juce::String (rest / 10) + "." + juce::String (rest % 10);
            // Padding to four characters covers the point and the tenth as well: "5.3" becomes
            // "05.3".
            return juce::String (minutes) + ":" + secondsText.paddedLeft ('0', 4);
        }

        juce::String tempo (double bpm)
        {
            return numText (bpm, 2);
        }

        Fourth fourth (bool offline, float progress, bool loopOn, int loopStart, int loopEnd)
        {
            if (offline)
                return { "EXPORT", juce::String (juce::roundToInt (100.0f * progress)) + "%" };
            // loopStart counts from 0 and loopEnd is the bar after the last one, so only the start
            // gets + 1: 4 and 8 read "5-8".
            if (loopOn)
                return { "LOOP", juce::String (loopStart + 1) + "-" + juce::String (loopEnd) };
            return { "LOOP", TR ("UIT") };
        }

        double dragTempo (double tempoAtDown, int yAtDown, int y)
        {
            // Screen y grows downwards, hence the minus. From 128.1, three pixels up give 128.85,
            // which rounds to 128.75 on the quarter grid.
            const double raw = tempoAtDown - (double) (y - yAtDown) * 0.25;
            return juce::jlimit (40.0, 300.0, std::round (raw * 4.0) / 4.0);
        }

        std::array<LcdColumn, 4> lcdColumns (juce::Rectangle<int> lcd)
        {
            // The shares add up to 1, so the four columns fill the width left after 10 px of
            // margin on each side.
            static constexpr float shares[] = { 0.32f, 0.24f, 0.24f, 0.2f };
            const float w = (float) lcd.getWidth();
            const float h = (float) lcd.getHeight();
            const float inner = juce::jmax (0.0f, w - 20.0f);
            const float p = lcd.getWidth() >= 300 ? 8.0f : 4.0f;
            // Text has its full size from 372 px wide and shrinks with the width down to half,
            // reached at 186 px. Below a scale of 0.8 the value's side padding is halved too,
            // which leaves narrow columns more room for digits.
            const float k = juce::jlimit (0.5f, 1.0f, w / 372.0f);
            const float q = k < 0.8f ? 4.0f : 8.0f;
            const float labelY = (float) lcd.getY() + 6.0f;
            const float labelH = juce::jmax (0.0f, juce::jmin (14.0f, h - 12.0f));
            const float valueH = juce::jmax (0.0f, h - 12.0f - labelH);

            std::array<LcdColumn, 4> columns;
            float x = (float) lcd.getX() + 10.0f;
            for (size_t i = 0; i < columns.size(); ++i)
            {
                const float cw = shares[i] * inner;
                columns[i].label = { x + p, labelY, juce::jmax (0.0f, cw - 2.0f * p), labelH };
                columns[i].value = { x + q, labelY + labelH, juce::jmax (0.0f, cw - 2.0f * q), valueH };
                columns[i].size = k * (i == 3 ? 17.0f : 22.0f);
                x += cw;
            }
            return columns;
        }

        MasterBox masterBox (juce::Rectangle<int> box)
        {
            MasterBox out;
            const int inner = juce::jmax (0, box.getWidth() - 20);
            const int x = box.getX() + 10;
            out.label = { x, box.getY() + 13, inner, juce::jmin (12, juce::jmax (0, box.getHeight() - 26)) };

            // From under the label to 3 px above the shaded box's bottom (which is 6 px above
            // the box's own).
            const int space = juce::jmax (0, box.getBottom() - 9 - out.label.getBottom());
            int gapUnder = 3, gapBetween = 4, height = 8;
            // The full layout needs 3 + 4 + 2 * 8 = 23 px. A box 48 px high has its label end at
            // 25 and leaves 14, so the gaps become 3 and 2 and each meter gets (14 - 5) / 2 = 4
            // px.
            if (space < gapUnder + gapBetween + 2 * height)
            {
                gapUnder = juce::jmin (space, 3);
                gapBetween = juce::jmin (space - gapUnder, 2);
                height = (space - gapUnder - gapBetween) / 2;
            }
            int y = out.label.getBottom() + gapUnder;
            out.meters[0] = { x, y, inner, height };
            y += height + gapBetween;
            out.meters[1] = { x, y, inner, height };
            return out;
        }
    }

    // The table is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    const std::array<InstrumentCard, 7>& instrumentCards()
    {
        // Colours are palette slots: orange, yellow, cyan, violet, red, amber, lime.
        static const std::array<InstrumentCard, 7> table { {
            { "ZavoVST Acid", "303 - eurorack", 6 },
            { "ZavoDrums", "808 / 909 / Gabber", 11 },
            { "Samples", "hoovers, stabs, risers", 9 },
            { "Audiospoor", "WAV / MP3 / vocals", 12 },
            { "ZavoKick", "gabber / hardcore kick", 13 },
            { "VST3 plugin", "Serum 2 en andere synths", 8 },
            { "Videospoor", "MP4 / MOV, knippen op de beat", 7 },
        } };
        return table;
    }
}
