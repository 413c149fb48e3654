#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Our layer over capture devices: video capture nodes (V4L2) and audio capture devices (ALSA)
// through FFmpeg's libavdevice, opened as sources of timestamped pictures or of 48 kHz stereo
// 16-bit sound, and an MP4 writer (H.264 and AAC) that takes their samples. Nothing of the
// libraries shows through this header.
//
// Every read of a device waits at most readTimeoutMs and ends as soon as the source's keep-going
// test says no, so a thread that stops its capture is never left in a read.
namespace zplat
{
    class FrameToBgra;
}

namespace zplat::capture
{
    enum class Kind
    {
        video,
        audio
    };

    // A device as the user sees it (name) and as the layer opens it (id).
    struct Device
    {
        juce::String name;
        juce::String id;
    };

    // What one stream of a source delivers. Rates are fractions; 0 where the device names none.
    struct StreamInfo
    {
        Kind kind = Kind::video;
        int width = 0;
        int height = 0;
        int rateNum = 0;
        int rateDen = 1;
        int sampleRate = 0;
        int channels = 0;
    };

    // The picture or sound of one sample, kept by the layer while any sample refers to it.
    struct Payload;

    struct Sample
    {
        int stream = -1;        // index of the source's stream
        std::int64_t time = 0;  // 100 ns units on the device's clock
        std::shared_ptr<const Payload> payload; // null for samples made up by tests
    };

    enum class Read
    {
        sample,   // one sample is ready
        noSample, // nothing this time (a gap, or data that gave no frame); read again
        failed,   // the device failed, went away, stayed silent too long, or the read was stopped
        ended     // the source has delivered everything it had
    };

    using KeepGoing = std::function<bool()>;

    constexpr int readTimeoutMs = 3000;

    class Source
    {
    public:
        virtual ~Source() = default;
        virtual int numStreams() const = 0;
        virtual StreamInfo stream (int index) const = 0;
        // Blocks until a stream delivers, at most readTimeoutMs, and ends when keep-going says no
        // or interrupt() was called.
        virtual Read read (Sample& out) = 0;
        // Ends the read in progress and every later one (any thread).
        virtual void interrupt() = 0;
    };

    // Where devices come from: the system's (systemDevices()), or named test sources.
    class Provider
    {
    public:
        virtual ~Provider() = default;

        // False when the device layer cannot be used at all.
        virtual bool available() const { return true; }
        // The devices of a kind, in the system's enumeration order.
        virtual std::vector<Device> devices (Kind kind) = 0;
        // Null when the device cannot be opened.
        virtual std::unique_ptr<Source> open (Kind kind, const Device& device, KeepGoing keepGoing) = 0;
        // One source reading both: the video source's streams first, then the audio source's,
        // samples in the order they arrive. On success both inputs are taken; on failure
        // (null) they are left as they were.
        virtual std::unique_ptr<Source> join (std::unique_ptr<Source>& video, std::unique_ptr<Source>& audio, KeepGoing keepGoing);
    };

    // V4L2 capture nodes named by their card name, and ALSA capture devices with their
    // descriptions (ALSA's "null" device, which only makes silence, is left out).
    Provider& systemDevices();

    // The provider the program uses: systemDevices() unless a test put another in its place.
    Provider& provider();
    void setProvider (Provider* replacement); // null: the system's again

    juce::StringArray namesOf (const std::vector<Device>& devices);

    // The device to use for a requested name: the first with exactly that name; else the first
    // whose name, in lower case, holds "blackmagic" or "atem"; else the first device when the
    // name is empty, -1 when it is not (and always -1 for an empty list).
    int find (const juce::StringArray& names, const juce::String& name);

    // FFmpeg's generated sources as named devices, for tests and benchmarks only: each entry is
    // a filter graph of the library's lavfi device (for example "testsrc2=size=1920x1080:rate=30").
    // Graphs come from code, never from a user.
    class TestDevices : public Provider
    {
    public:
        struct Entry
        {
            juce::String name;
            Kind kind = Kind::video;
            juce::String graph;
        };

        explicit TestDevices (std::vector<Entry> entries);

        std::vector<Device> devices (Kind kind) override;
        std::unique_ptr<Source> open (Kind kind, const Device& device, KeepGoing keepGoing) override;

        // How many sources have been opened (tests).
        std::atomic<int> opened { 0 };

    private:
        std::vector<Entry> entries;
    };

    // Turns the samples of a video stream into 32-bit pictures (blue, green, red and 255 in memory,
    // top row first) of a chosen size, keeping its scaler from one sample to the next. One
    // reader per thread.
    class PictureReader
    {
    public:
        PictureReader();
        ~PictureReader();

        // False for a sample without a picture (sound, or made up by a test) or an empty size;
        // stride is set to the row length, width x 4.
        bool picture (const Sample& sample, int width, int height, std::vector<std::uint8_t>& bytes, int& stride);

    private:
        std::unique_ptr<FrameToBgra> toBgra;
    };

    // Writes what a capture source delivers into a file.
    class Writer
    {
    public:
        virtual ~Writer() = default;
        virtual bool create (const juce::File& file) = 0;
        // The writer's stream index, -1 when the stream cannot be added.
        virtual int addVideo (int width, int height, int rateNum, int rateDen, int bitRate) = 0;
        virtual int addAudio (int sampleRate, int channels, int bitRate) = 0;
        virtual bool begin() = 0;
        // time: 100 ns units from the file's start.
        virtual bool write (int writerStream, const Sample& sample, std::int64_t time) = 0;
        virtual bool finish() = 0;
    };

    // An MP4 file (platform/Media's writer: libx264 and AAC), written beside its name and moved
    // there by finish().
    std::unique_ptr<Writer> mp4Writer();
}
