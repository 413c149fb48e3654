#pragma once

#include "engine/DawEngine.h"

namespace zbench
{
    // The large project of the interface benches: 64 tracks over 200 bars in ten sections, a
    // clip every 8 bars (8 synth, 8 drum, 24 audio and 24 kick tracks; the note clips hold 20
    // notes each, the audio clips name a file that is not there).
    inline void buildLargeProject (zdaw::DawEngine& engine)
    {
        engine.clear();
        engine.bars = 200;
        for (int s = 0; s < 10; ++s)
            engine.sections.push_back ({ "Deel " + juce::String (s + 1), s * 20, 20, s, 0.0, 0.0 });
        juce::Random random (20);
        for (int i = 0; i < 64; ++i)
        {
            const int kind = i < 8 ? 0 : i < 16 ? 1 : i < 40 ? 3 : 2;
            auto* track = engine.addTrack (kind, "SPOOR " + juce::String (i + 1), i % 8);
            for (int bar = 0; bar < 200; bar += 8)
            {
                zdaw::Clip clip;
                clip.start = bar;
                clip.len = 8;
                if (kind == zdaw::Track::audioKind)
                {
                    clip.file = "/nergens/loop " + juce::String (i) + ".wav";
                }
                else
                {
                    clip.noteClip = true;
                    for (int n = 0; n < 20; ++n)
                        clip.notes.push_back ({ n * 1.5, 0.25 + random.nextDouble(), 36 + random.nextInt (60), 100 });
                }
                track->clips.push_back (std::move (clip));
            }
        }
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
            engine.syncTrack (i);
    }
}
