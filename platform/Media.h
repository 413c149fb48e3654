#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

// Our layer over the platform's media libraries (FFmpeg's libavformat, libavcodec, libswscale
// and libswresample): demuxing and decoding of local video files, and writing of H.264/AAC MP4
// files. Nothing of the libraries shows through these headers.
//
// Every file goes to the demuxer or muxer through the file protocol alone: no network, pipe,
// concat or subfile protocols, also not for files that a container refers to. A blocking open,
// read or write ends when the calling thread is a juce::Thread that has been asked to stop.
namespace zplat
{
    // True for a path that may be handed to the demuxer: an existing regular local file.
    // Folders, FIFOs, devices and dangling links are refused before anything opens them.
    bool isLocalMediaFile (const juce::File& file);

    // What one read from a media source gave.
    enum class MediaRead
    {
        failed,      // the file could not be read further (or the thread was asked to stop)
        endOfStream, // every frame of the stream has been delivered
        noSample,    // data was consumed but no decoded frame came out yet; read again
        sample       // one decoded frame (or block of sound) is ready
    };

    // Decodes the first video stream of a local file. Pictures come out as RGB32 rows: four
    // bytes per pixel in the order blue, green, red, alpha (alpha 255).
    class MediaVideoSource
    {
    public:
        enum class OpenResult
        {
            opened,
            cannotOpen, // not a local regular file, not a container the demuxer knows, unreadable
            noDecoder   // no video stream, or none that a decoder here can decode
        };

        MediaVideoSource();
        ~MediaVideoSource();

        OpenResult open (const juce::File& file);
        void close();

        int width() const;
        int height() const;
        double frameRate() const; // frames per second; 0 when the file names none
        double duration() const;  // seconds; 0 when the file names none (a guess from the bit rate counts as none)

        // Moves the read position to the key frame at or before the time (seconds from the
        // stream's start). A stream that cannot seek is opened again from its start; one that
        // lands after the time is moved back further by the reads that follow.
        bool seek (double seconds);

        // One read step: at most one packet of the video stream goes to the decoder. On a
        // sample, seconds is the frame's presentation time from the stream's start.
        MediaRead read (double& seconds);

        // Converts the frame of the last successful read to RGB32 rows at the given size
        // (scaled when it differs from the frame's); stride is the bytes of one row.
        bool picture (int outWidth, int outHeight, std::vector<std::uint8_t>& bytes, int& stride);

        // Seeks made on the demuxer since construction (for tests).
        int seeksMade() const;

    private:
        struct State;
        std::unique_ptr<State> state;
        juce::File source;
        int seeks = 0;

        bool seekTo (double seconds);

        JUCE_DECLARE_NON_COPYABLE (MediaVideoSource)
    };

    // Decodes the first audio stream of a local file to interleaved 16-bit samples at the
    // stream's own rate and channel count.
    class MediaAudioSource
    {
    public:
        enum class OpenResult
        {
            opened,
            cannotOpen,
            noAudio,  // the file has no audio stream
            noDecoder // the audio stream's codec cannot be decoded here
        };

        MediaAudioSource();
        ~MediaAudioSource();

        OpenResult open (const juce::File& file);

        int channels() const;   // channels of the stream (at least 1)
        int sampleRate() const; // samples per second of the stream
        double duration() const; // seconds; 0 when the file names none

        // One read step. On a sample, samples points at frames x channels() interleaved values
        // (valid until the next read) and seconds is the block's start time.
        MediaRead read (const std::int16_t*& samples, int& frames, double& seconds);

    private:
        struct State;
        std::unique_ptr<State> state;

        JUCE_DECLARE_NON_COPYABLE (MediaAudioSource)
    };

    // A picture in one of the media libraries' pixel formats, as a capture source hands it on
    // (format is the library's pixel format number; planes and strides as the library lays them).
    struct MediaPicture
    {
        const std::uint8_t* planes[4] {};
        int strides[4] {};
        int width = 0;
        int height = 0;
        int format = -1;
        int colourSpace = 2; // the library's colour space number; 2: unspecified
        bool fullRange = false;
    };

    // Writes an MP4 file with one H.264 video stream and one AAC audio stream. The file is
    // written under a temporary name beside the target and moved over it by finish(); a writer
    // destroyed before a successful finish() removes what it wrote.
    class Mp4Writer
    {
    public:
        enum class StreamResult
        {
            added,
            noEncoder, // the encoder is missing, or the stream cannot be added
            refused    // the encoder does not accept these settings
        };

        Mp4Writer();
        ~Mp4Writer();

        bool create (const juce::File& target);

        // Progressive H.264 at an average bit rate, square pixels, BT.709 colours, yuv 4:2:0.
        StreamResult addVideo (int width, int height, int framesPerSecond, int bitRate);
        // AAC from planar float input; only 44100 and 48000 Hz are accepted.
        StreamResult addAudio (int sampleRate, int channels, int bitRate);

        bool begin();

        // One picture of RGB32 rows (blue, green, red, alpha; top row first) of any size: it is
        // scaled to the stream's size. Frames are numbered in the order they arrive.
        bool writeVideo (const std::uint8_t* rows, int stride, int width, int height);
        // Sound in planar floats, one pointer per channel of the stream.
        bool writeAudio (const float* const* channels, int numSamples);

        // Timed writing, for sources with a clock of their own: times are in 100 ns units from the
        // start of the file. A picture is placed on the frame of its time (rounded), and one that
        // falls on or before the frame of the picture before it is left out. The first sound
        // starts at its time; later sound follows on without gaps.
        bool writePictureAt (const MediaPicture& picture, std::int64_t time);
        bool writeAudioAt (const float* const* channels, int numSamples, std::int64_t time);

        // Flushes both encoders, writes the index and moves the file to the target name.
        bool finish();

    private:
        struct State;
        std::unique_ptr<State> state;

        JUCE_DECLARE_NON_COPYABLE (Mp4Writer)
    };
}
