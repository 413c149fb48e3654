#pragma once

#include "engine/dj/DJDeck.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zdaw
{
    // The two-deck DJ mixer: loads files into decks A and B with their cue side files,
    // renders both decks through an equal-power crossfader into the live output, and
    // matches one deck's tempo and beat phase to the other.
    class DJMixer
    {
    public:
        // Estimates a decoded file's tempo and writes the time of its first beat.
        using TempoDetector = double (*) (const juce::AudioBuffer<float>&, double, double&);

        // What a load puts into a deck, gathered before the deck is touched.
        struct DeckContents
        {
            std::shared_ptr<Sample> sample;
            juce::String name;
            double bpm = 0.0;
            double firstBeat = 0.0;
            std::array<double, DJDeck::numCues> cues { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
            juce::StringArray cueNames;
            std::vector<float> peaks;
        };

        DJMixer();
        ~DJMixer();

        // Loads a decoded file into deck 0 (A) or 1 (B) on the message thread: stops the deck,
        // reads the side file (or detects the tempo), computes the peaks and swaps the deck's
        // contents under djLock. Returns false for another deck index or a missing sample.
        // The engine log line is handed back in logLine, to be written after the lock is left.
        bool load (int deck, std::shared_ptr<Sample> sample, const juce::File& file,
                   juce::SpinLock& djLock, juce::String& logLine);

        // Steps of a load that need no lock: side file or tempo detection, and peaks.
        DeckContents readContents (std::shared_ptr<Sample> sample, const juce::File& file) const;

        // 2000 peaks of channel 0.
        static std::vector<float> computePeaks (const juce::AudioBuffer<float>& buffer);

        // Adds both decks, through the crossfader, to the two buffers (audio thread; the
        // caller holds djLock).
        void renderDecks (float* left, float* right, int n, double sampleRate) noexcept;

        // Adds n samples of one deck, at the crossfader gain, to the two buffers.
        void renderDeck (DJDeck& deck, float* left, float* right, int n, double sampleRate, float gain) noexcept;

        // Matches deck `deck` (0 or 1) to the other deck's tempo and beat phase.
        void sync (int deck);

        // Crossfader gains of deck A and deck B.
        static float gainA (float crossfader) noexcept;
        static float gainB (float crossfader) noexcept;

        std::array<DJDeck, 2> decks;
        std::atomic<float> crossfader { 0.5f };
        std::atomic<bool> active { false };

        // Tempo detection used when a file has no usable side file (the editors' detector
        // unless replaced); none = no tempo.
        TempoDetector detectTempo;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DJMixer)
    };
}
