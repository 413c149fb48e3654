#pragma once

namespace zdsp
{
    // An exponential ADSR envelope of the synth voice. Attack aims at 1.2 and stops at 1, so that it
    // takes the set time from 0; decay and release fall by 4.6 time constants in their set times.
    // An attack starts from the current value, never from zero, so a retrigger never jumps.
    struct Envelope
    {
        enum Stage
        {
            idle = 0,
            attack = 1,
            decaySustain = 2,
            release = 3
        };

        int stage = idle;
        float value = 0.0f;
        float rate = 44100.0f;
        float attackCoef = 1.0f, decayCoef = 0.0f, releaseCoef = 0.0f, sustain = 0.0f;
        float decayScale = 1.0f; // shortens the decay of accented notes

        // Designs the coefficients from times in seconds and the sustain level, at rate.
        void setTimes (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept;

        void start() noexcept { stage = attack; }

        // Enters the release unless idle.
        void releaseNote() noexcept
        {
            if (stage != idle)
                stage = release;
        }

        void reset() noexcept
        {
            stage = idle;
            value = 0.0f;
        }

        float process() noexcept
        {
            switch (stage)
            {
                case attack:
                    value += (1.2f - value) * attackCoef;
                    if (value >= 1.0f)
                    {
                        value = 1.0f;
                        stage = decaySustain;
                    }
                    break;
                case decaySustain:
                    value = (value - sustain) * decayCoef + sustain;
                    break;
                case release:
                    value *= releaseCoef;
                    if (value < 0.00001f)
                    {
                        value = 0.0f;
                        stage = idle;
                    }
                    break;
                default:
                    break;
            }
            return value;
        }
    };
}
