/*
 * Bends one sample with the curve of the chosen type, evens out its level, smooths it in the tone
 * filter and blends it with the dry input. The filter, the crusher's hold and the silence watch
 * carry over between calls, so one object serves one channel.
 */
#include "instrument/voice/Distortion.h"


namespace zdsp
{
    float Distortion::process (float x, int type, float drive, float toneCoef, float mix) noexcept
    {
        if (mix <= 0.0001f)
            return x;
        // Silence through a tone filter settled at zero stays silence (the crusher keeps its own
        // count and held sample).
        if (type == crush)
            silence.wake();
        else if (silence.rests (x == 0.0f, [this] { return settleTail<float> ({ &toneState }); }))
            return x;

        const float b = drive;
        float e;
        if (type == fold)
        {
            e = std::sin ((8.0f * b + 1.0f) * x * VoiceMath::pi * 0.5f);
        }
        else
        {
            const float f = (24.0f * b + 1.0f) * x;
            if (type == hardClip)
            {
                e = VoiceMath::clamp (f, -1.0f, 1.0f);
            }
            else if (type == crush)
            {
                // Drive 0 gives 65536 levels per unit and drive 1 gives 8.
                const float levels = std::exp2 (16.0f - 13.0f * b);
                counter += 1.0f;
                if (counter >= 24.0f * b + 1.0f)
                {
                    counter = 0.0f;
                    held = std::round (x * levels) / levels;
                }
                e = held;
            }
            else
            {
                // Subtracting the curve's value at the bias keeps a zero input at zero.
                e = VoiceMath::sat (f + 0.15f * b) - VoiceMath::sat (0.15f * b);
            }
        }

        if (type != crush)
            e *= 1.0f / (1.0f + 0.5f * b) + 0.3f;

        toneState += (e - toneState) * toneCoef;
        return x + (toneState - x) * mix;
    }
}
