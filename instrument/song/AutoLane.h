#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <vector>

namespace zavo
{
    // One point of an automation lane: a normalised value at a beat from the song's start.
    struct AutoPoint
    {
        double beat = 0.0;
        float value = 0.0f;
    };

    // An automation lane: the curve of one parameter over the song, as sorted points.
    struct AutoLane
    {
        static constexpr int maxPoints = 20000;
        static constexpr double mergeDistance = 1e-6;

        juce::String param;
        int paramIndex = -1;
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* raw = nullptr;
        std::vector<AutoPoint> points;
        bool enabled = true;
        double lastBeat = -1.0;
        double lastTime = 0.0;

        // Counts the changes of the points made through insertPoint and removePoints, so that a
        // picture of the lane knows when it is out of date without reading the points; the last
        // few changes keep the beats they touched.
        juce::uint32 edits = 0;
        struct Edit
        {
            juce::uint32 count = 0;
            double from = 0.0, to = 0.0;
        };
        static constexpr int keptEdits = 16;
        std::array<Edit, keptEdits> recentEdits {};

        // The beats (from, to) the changes after the count `seen` touched; false when they are
        // more than the kept ones.
        bool editedSince (juce::uint32 seen, double& from, double& to) const noexcept;

        // A lane bound to the tree's parameter with that id; false (and the lane unbound)
        // when the tree has no such parameter.
        bool bind (const juce::String& id, juce::AudioProcessorValueTreeState& tree);

        // Inserts (beat, value) with the value clamped to 0-1: a point closer than 1e-6 beat
        // takes the new value; with the lane full (20000 points) a new point is dropped.
        void insertPoint (double beat, float value);

        // Removes every point whose beat lies in (from, to].
        void removePoints (double from, double to);

        // The curve's value at a beat: flat before the first and after the last point, straight
        // between points. -1 without points. Audio thread: a bisection, no allocation.
        float valueAt (double beat) const noexcept;

        // "beat:value " for each point, four decimals each, trailing blank trimmed.
        juce::String pointsText() const;

    private:
        void noteEdit (double from, double to) noexcept;

    public:
        // Adds the points of a points text; tokens without a colon past the first character,
        // and points with a non-finite beat or value, are ignored.
        void readPointsText (const juce::String& text);
    };
}
