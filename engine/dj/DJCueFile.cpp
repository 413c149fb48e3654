#include "engine/dj/DJCueFile.h"

#include "platform/Files.h"

namespace zdaw
{
    namespace
    {
        // A number property, or the fallback when it is missing, not a number or not finite.
        double numberOr (const juce::var& object, const char* key, double fallback)
        {
            const auto& v = object[key];
            if (! (v.isDouble() || v.isInt() || v.isInt64()))
                return fallback;

            const double d = (double) v;
            return std::isfinite (d) ? d : fallback;
        }

        // A time in seconds: not given (0) when negative.
        double secondsOr0 (const juce::var& object, const char* key)
        {
            return juce::jmax (0.0, numberOr (object, key, 0.0));
        }
    }

    juce::File DJCueFile::fileFor (const juce::File& audioFile)
    {
        return audioFile.withFileExtension ("zavocue");
    }

    DJCueFile DJCueFile::read (const juce::File& audioFile)
    {
        // Only a regular file of sensible size is read: a FIFO or device under the side file's
        // name would block the deck loader or feed it endless data.
        const auto file = fileFor (audioFile);
        juce::String text;
        if (! zplat::readTextFile (file, zplat::TextLimits { maxBytes, zplat::textLimits::cue.maxDepth }, text))
            return {};
        return parse (text);
    }

    DJCueFile DJCueFile::parse (const juce::String& json)
    {
        DJCueFile cue;
        juce::var root;
        if (! zplat::parseJsonText (json, zplat::TextLimits { maxBytes, zplat::textLimits::cue.maxDepth }, root)
            || ! root.isObject() || root.isArray())
            return cue;

        cue.valid = true;

        const double bpm = numberOr (root, "bpm", 0.0);
        cue.bpm = bpm > 0.0 && bpm <= maxBpm ? bpm : 0.0;
        cue.firstBeat = secondsOr0 (root, "firstBeat");

        if (const auto* list = root["cues"].getArray())
        {
            for (int i = 0; i < (int) cue.cues.size() && i < list->size(); ++i)
            {
                const auto& entry = list->getReference (i);
                cue.cues[(size_t) i] = secondsOr0 (entry, "sec");
                cue.cueNames.add (entry["name"].toString());
                cue.numCues = i + 1;
            }
        }

        return cue;
    }
}
