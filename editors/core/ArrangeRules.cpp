/*
 * Small rules for an arrangement view: bar spacing, labels, waveform timing, note range, paste
 * checks and the parsing of section fields. Each function works from its arguments alone and keeps
 * no state, so they can be called in any order.
 */
#include "editors/core/ArrangeRules.h"
#include "platform/TextInput.h"

#include <cmath>

namespace zdaw::arrange
{
    // Narrower bars get wider spacing: a bar width of 10 gives every 8th bar, 80 apart. Exactly 8
    // already falls in the middle step.
    int majorBarEvery (float barWidth)
    {
        if (barWidth < 8.0f)
            return 16;
        if (barWidth < 14.0f)
            return 8;
        return 4;
    }

    juce::String kindLabel (int kind, bool pluginPresent)
    {
        switch (kind)
        {
        case 0:
            return "ZavoVST";
        case 1:
            return "ZavoDrums";
        case 2:
            return "Audio";
        case 3:
            return "ZavoKick";
        case 4:
            return pluginPresent ? "VST3" : "ONTBREEKT";
        case 5:
            return "Video";
        default:
            return {};
        }
    }

    // Pads to at least two digits: index 0 gives "01" and index 99 gives "100".
    juce::String trackBadge (int index)
    {
        return juce::String (index + 1).paddedLeft ('0', 2);
    }

    // 240 / bpm is the length of four beats, so 120 gives 2 seconds. A srcBpm of 1 or less counts
    // as unknown and the project tempo is used.
    double fileSecondsPerBar (double srcBpm, double bpm)
    {
        return srcBpm > 1.0 ? 240.0 / srcBpm : 240.0 / juce::jmax (bpm, 20.0);
    }

    // A known source tempo wins over fit: 100 in a project at 120 gives 1.2. Fitting 8 remaining
    // seconds into a clip of 4 gives 2.
    double waveSpeed (double srcBpm, bool fit, double sampleSeconds, double offset, double clipSeconds,
                      double bpm)
    {
        if (srcBpm > 1.0)
            return juce::jmax (bpm, 20.0) / srcBpm;
        if (fit)
            return (sampleSeconds - offset) / juce::jmax (clipSeconds, 0.01);
        return 1.0;
    }

    double waveTime (int column, int columns, double clipSeconds, double speed, double offset,
                     double sampleSeconds, bool loop)
    {
        double t = (double) column * clipSeconds / (double) juce::jmax (1, columns) * speed + offset;
        if (t >= sampleSeconds)
        {
            if (! loop)
                return -1.0;
            // Wraps within the part after offset, not the whole file: with offset 1 and a sample
            // of 5 seconds, t = 7 becomes 1 + fmod (6, 4) = 3.
            t = offset + std::fmod (t - offset, juce::jmax (sampleSeconds - offset, 0.01));
        }
        return t;
    }

    void noteWindow (int lo, int hi, int& bottom, int& top)
    {
        if (hi - lo > 11)
        {
            bottom = lo;
            top = hi;
            return;
        }
        // Centres a window of 12 semitones on a narrow range: 60 to 64 gives 56 to 68. The widest
        // range that comes here, such as 60 to 71, still fits in 59 to 71.
        const int m = (lo + hi) / 2;
        bottom = m - 6;
        top = m + 6;
    }

    bool pasteFits (ClipKind clip, int fromKind, int toKind, bool hasInstrument)
    {
        const bool mediaTrack = toKind == 2 || toKind == 5;
        if ((clip == ClipKind::media) != mediaTrack)
            return false;
        // Both tracks are video (5) or neither is, so audio and video clips do not cross over.
        if ((toKind == 5) != (fromKind == 5))
            return false;
        if (clip == ClipKind::pattern && ! hasInstrument)
            return false;
        return true;
    }

    int sectionLength (const juce::String& text, int maxLen)
    {
        // Text without a leading number reads as 0 and becomes 1.
        return juce::jlimit (1, maxLen, text.trim().getIntValue());
    }

    double sectionTempo (const juce::String& text)
    {
        const auto value = zplat::numberFromText (text.replaceCharacter (',', '.').trim());
        // 0 stands for no usable tempo; both limits, 40 and 400, are accepted.
        return value >= 40.0 && value <= 400.0 ? value : 0.0;
    }

    juce::String sectionName (const juce::String& text)
    {
        return text.toUpperCase().substring (0, 16);
    }
} // namespace zdaw::arrange
