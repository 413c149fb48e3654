#pragma once

#include "instrument/ui/PageBase.h"

#include <array>
#include <functional>

namespace zui
{
    // The recorder's running time and its file line: the file being written, the last take or
    // the recordings folder.
    class RecStatus : public juce::Component
    {
    public:
        explicit RecStatus (ZavoVSTProcessor& processor);

        // "HH:MM:SS" for whole seconds.
        static juce::String timeText (juce::int64 seconds);

        // The line under the time for the recorder's present state.
        juce::String line() const;

        // The running (or last) take's length in whole seconds.
        juce::int64 seconds() const;

        void paint (juce::Graphics&) override;

        // The page's tick: repaints when the time, the line or the recording state changes.
        void follow();

        ZavoVSTProcessor& processor;
        juce::String shownTime, shownLine;
        bool shownRecording = false, shownOnce = false;
    };

    // Four gain-reduction bars (LOW, MID, HIGH, LIMIT) growing down from the top, 12 dB full
    // scale, with a peak hold that falls by 10 % a tick.
    class GrMeters : public juce::Component
    {
    public:
        explicit GrMeters (ZavoVSTProcessor& processor);

        // Takes the recording chain's present gain reductions, repainting when a bar moves.
        void update();

        // The filled fraction of a bar showing db of reduction.
        static float fraction (float db);

        void paint (juce::Graphics&) override;

        ZavoVSTProcessor& processor;
        std::array<float, 4> levels {}, shownLevels {};
    };

    // Page 6 (no tab; opened from the main menu): REC / STOP, the take's time and file, the
    // recording format, the multiband compressor and limiter of the recording chain and their
    // gain-reduction meters.
    class RecPage : public PageBase
    {
    public:
        explicit RecPage (ZavoVSTProcessor& processor);

        void resized() override;
        void tick() override;

        HoldButton* recButton = nullptr;
        RecStatus* status = nullptr;
        GrMeters* meters = nullptr;
        juce::TextButton openFolderButton {"OPEN RECORDINGS FOLDER"};

        // Shows a folder in the desktop's file browser; tests replace it.
        std::function<void (const juce::File&)> openFolder;
    };
} // namespace zui
