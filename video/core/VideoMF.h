#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace zdaw
{
    // The workstation's one door to video files. An object opens one file and hands out its
    // decoded frames as ARGB images (alpha 255) for a time in seconds; forward playback reads on
    // without seeking. The static operations decode a video's sound into a WAV file and write
    // an H.264/AAC MP4 file from a WAV file and a callback that draws each frame.
    //
    // A reader belongs to one thread at a time. Failures return false or a null image and
    // leave their reason in lastError(), which every thread shares.
    class VideoReader
    {
    public:
        VideoReader();
        ~VideoReader();

        // Closes the file; size, duration and frame rate keep their values.
        void close();

        // Closes any open file, then opens this one; true when it has frames to show.
        bool open (const juce::File& file);

        // The frame shown at the time (clamped to 0 .. duration - 0.05 s), scaled down to
        // maxWidth pixels wide when that is positive and smaller than the frame; a null image
        // when there is none.
        juce::Image frameAt (double seconds, int maxWidth);

        // Decodes the first audio stream of a video into a 16-bit WAV file at the stream's rate:
        // mono stays mono, anything wider gives its first two channels. progress (0..1) may be
        // empty. The WAV is written beside the target and moved there only when it holds sound.
        static bool extractAudio (const juce::File& video, const juce::File& wav,
                                  std::function<void (float)> progress);

        // Writes an MP4 file of H.264 video (width x height at fps, 8 Mbit/s, progressive,
        // square pixels) and AAC stereo sound (192 kbit/s, 44.1 or 48 kHz as the WAV) for the
        // length of the WAV. frameFor draws the frame for a time in seconds (a null image is
        // black); progress (0..1, every 10 frames) may be empty. A file that fails is removed.
        static bool writeMp4 (const juce::File& mp4, const juce::File& wav, int width, int height, int fps,
                              std::function<juce::Image (double)> frameFor, std::function<void (float)> progress);

        // Why the last operation that failed (on any thread) failed. A copy, taken under the
        // text's lock: take it right after the failed call.
        static juce::String lastError();

        bool ok = false;       // a file is open with a frame size above 0
        double duration = 0.0; // seconds; 0 when the file names none
        double fps = 25.0;     // frames per second; an open that finds none keeps the previous
        double lastPos = -1.0; // time of the last frame read; -1: the next request seeks
        int width = 0;
        int height = 0;

        // Seeks that frameAt has made, and the reads of its last request (for tests).
        int seeksMade() const { return seeks; }
        int readsOfLastRequest() const { return reads; }

        static constexpr int maxReadsPerFrame = 600;
        static constexpr int videoBitRate = 8000000;
        static constexpr int audioBitRate = 192000;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
        int seeks = 0;
        int reads = 0;

        static void setLastError (const juce::String& text);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoReader)
    };
}
