/*
 * Captures picture and sound from devices through FFmpeg and hands them on as samples timed in 100
 * ns units. A provider lists devices and opens one as a source, whose read() pulls packets,
 * decodes them and wraps each frame in a shared payload. Two such sources can be joined: each is
 * then read on its own thread into one bounded queue, which the caller empties through the same
 * read() call. Payloads go on to the picture reader, which turns a video frame into bytes, or to
 * the MP4 writer, which takes both kinds. The provider in use can be swapped for one whose devices
 * are generated by filter graphs.
 */
#include "Capture.h"
#include "FrameToBgra.h"
#include "Media.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// These are C headers without C++ guards of their own, so the C linkage has to be given here or
// the calls would not link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

namespace zplat::capture
{
    // Owns one decoded frame. deliver() hands it out in a shared_ptr, so the frame's buffers live
    // until the last copy of the sample is gone.
    struct Payload
    {
        AVFrame* frame = nullptr;
        ~Payload() { av_frame_free (&frame); }
    };

    namespace
    {
        constexpr int soundRate = 48000;
        constexpr int soundChannels = 2;
        // The unit of every sample time here: 10,000,000 to the second, so 10 ms is 100,000.
        const AVRational hundredNs { 1, 10000000 };

        // Called before each lookup of an input format, since device formats such as "v4l2" are
        // found by name only after registration. Once is enough for the process, whichever thread
        // comes first.
        void registerDevices()
        {
            static std::once_flag once;
            std::call_once (once, [] {
                av_log_set_level (AV_LOG_FATAL);
                avdevice_register_all();
            });
        }

        double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

        // One opened device: its demuxer, the decoder of its one stream and, for sound, the
        // conversion to 48 kHz stereo 16-bit.
        class DeviceSource : public Source
        {
        public:
            DeviceSource (Kind k, KeepGoing keep) : kind (k), keepGoing (std::move (keep)) {}

            // Also runs after an open() that failed half way: each of these calls accepts a
            // pointer that is still null.
            ~DeviceSource() override
            {
                swr_free (&resampler);
                av_packet_free (&packet);
                avcodec_free_context (&decoder);
                avformat_close_input (&format);
            }

            // Takes ownership of options and frees them on each path, so the caller must not touch
            // them afterwards. On false the object is only good for destruction; what was
            // allocated so far is freed by the destructor.
            bool open (const char* formatName, const juce::String& url, AVDictionary* options)
            {
                registerDevices();
                const AVInputFormat* input = av_find_input_format (formatName);
                format = avformat_alloc_context();
                if (input == nullptr || format == nullptr)
                {
                    av_dict_free (&options);
                    return false;
                }
                // Lets a blocking call inside the library be broken off when the source is stopped
                // or the deadline passes. The deadline must therefore be set before each such
                // call, as the lines below do.
                format->interrupt_callback = { &DeviceSource::interruptCallback, this };
                // Devices are read without blocking: read() waits between tries and checks
                // whether to go on.
                format->flags |= AVFMT_FLAG_NONBLOCK;
                deadline = nowMs() + readTimeoutMs;
                const int opened = avformat_open_input (&format, url.toRawUTF8(), input, &options);
                // Entries the device did not recognise are still in the dictionary at this point
                // and are dropped without an error.
                av_dict_free (&options);
                if (opened < 0)
                    return false; // the library has freed the context

                // Probing gets a fresh deadline of its own, so opening may take up to about twice
                // the timeout.
                deadline = nowMs() + readTimeoutMs;
                if (avformat_find_stream_info (format, nullptr) < 0)
                    return false;
                index = av_find_best_stream (format, kind == Kind::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
                if (index < 0)
                    return false;
                // Only the chosen stream is wanted; the demuxer is told to drop the others'
                // packets.
                for (unsigned int i = 0; i < format->nb_streams; ++i)
                    if ((int) i != index)
                        format->streams[i]->discard = AVDISCARD_ALL;

                const AVStream* st = format->streams[index];
                const AVCodec* codec = avcodec_find_decoder (st->codecpar->codec_id);
                decoder = codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr;
                packet = av_packet_alloc();
                if (decoder == nullptr || packet == nullptr || avcodec_parameters_to_context (decoder, st->codecpar) < 0)
                    return false;
                // Packets reach the decoder with times in the stream's own time base, the same one
                // deliver() converts from.
                decoder->pkt_timebase = st->time_base;
                if (avcodec_open2 (decoder, codec, nullptr) < 0)
                    return false;

                info.kind = kind;
                if (kind == Kind::video)
                {
                    info.width = st->codecpar->width;
                    info.height = st->codecpar->height;
                    // Three guesses at the frame rate, best first: the base rate, the average
                    // rate, then a time base that looks like one frame per tick. 1/25 is read as
                    // 25 fps, while a microsecond base of 1/1000000 says nothing about frames and
                    // is passed over by the limit of 240. If none fits, info keeps its default
                    // rate.
                    AVRational rate = st->r_frame_rate;
                    if (rate.num <= 0 || rate.den <= 0)
                        rate = st->avg_frame_rate;
                    if ((rate.num <= 0 || rate.den <= 0) && st->time_base.num == 1 && st->time_base.den <= 240)
                        rate = AVRational { st->time_base.den, 1 };
                    if (rate.num > 0 && rate.den > 0)
                    {
                        info.rateNum = rate.num;
                        info.rateDen = rate.den;
                    }
                }
                else
                {
                    // What deliver() converts to, not what the device was opened with.
                    info.sampleRate = soundRate;
                    info.channels = soundChannels;
                }
                return true;
            }

            int numStreams() const override { return 1; }
            StreamInfo stream (int) const override { return info; }
            // May be called from another thread while read() is running. Nothing clears the flag,
            // so every later read() fails as well.
            void interrupt() override { interrupted = true; }

            // Asks the decoder for a frame first and feeds it a packet only when it wants more, so
            // several frames out of one packet are handed out over successive calls before the
            // next packet is read. noSample means nothing usable this time and the caller may call
            // again; ended and failed are final for the callers here.
            Read read (Sample& out) override
            {
                // One deadline covers the whole call. Each new call starts a new one, so it
                // measures silence between samples, not the length of the recording.
                deadline = nowMs() + readTimeoutMs;
                for (;;)
                {
                    if (stopped())
                        return Read::failed;

                    // A new frame on each round, because deliver() gives it away inside the
                    // payload; when the decoder has nothing, it is freed again below.
                    AVFrame* frame = av_frame_alloc();
                    if (frame == nullptr)
                        return Read::failed;
                    const int received = avcodec_receive_frame (decoder, frame);
                    if (received >= 0)
                        return deliver (frame, out);
                    av_frame_free (&frame);
                    if (received == AVERROR_EOF)
                        return Read::ended;
                    if (received != AVERROR (EAGAIN))
                        return Read::noSample;

                    const int got = av_read_frame (format, packet);
                    if (got == AVERROR (EAGAIN))
                    {
                        if (nowMs() > deadline)
                            return Read::failed; // the device has gone quiet
                        // A short pause keeps a quiet device from using a whole core, and
                        // stopped() is checked again after it.
                        std::this_thread::sleep_for (std::chrono::milliseconds (2));
                        continue;
                    }
                    if (got == AVERROR_EOF)
                    {
                        // A null packet puts the decoder into draining: it returns the frames it
                        // still holds and then AVERROR_EOF, which ends the read above.
                        avcodec_send_packet (decoder, nullptr);
                        continue; // hand out what the decoder holds, then the end
                    }
                    if (got < 0)
                        return Read::failed;
                    if (packet->stream_index == index)
                        avcodec_send_packet (decoder, packet);
                    // The packet object is reused on the next round, so its data has to be
                    // released here whether it was used or not.
                    av_packet_unref (packet);
                }
            }

        private:
            const Kind kind;
            KeepGoing keepGoing;
            std::atomic<bool> interrupted { false };
            std::atomic<double> deadline { 0.0 };
            AVFormatContext* format = nullptr;
            AVCodecContext* decoder = nullptr;
            AVPacket* packet = nullptr;
            SwrContext* resampler = nullptr;
            int index = -1;
            StreamInfo info;
            std::int64_t counted = 0; // 100 ns time of the next sample when the device gives none

            // An empty keepGoing has no say. Otherwise it is called on the thread that reads, also
            // from inside library calls, so it should be quick and must not wait for that thread.
            bool stopped() const { return interrupted || (keepGoing != nullptr && ! keepGoing()); }

            static int interruptCallback (void* opaque)
            {
                auto* self = static_cast<DeviceSource*> (opaque);
                return self->stopped() || nowMs() > self->deadline ? 1 : 0;
            }

            // Takes ownership of frame: it ends up in the payload or is freed here, also when no
            // sample results.
            Read deliver (AVFrame* frame, Sample& out)
            {
                const AVStream* st = format->streams[index];
                const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                // With a time base of 1/1000000, a pts of 2,500,000 becomes 25,000,000, which is
                // 2.5 s. Without a timestamp the sample starts where the one before it ended, as
                // kept in counted.
                std::int64_t time = pts != AV_NOPTS_VALUE ? av_rescale_q (pts, st->time_base, hundredNs) : counted;

                auto payload = std::make_shared<Payload>();
                if (kind == Kind::video)
                {
                    payload->frame = frame;
                    // With no known rate a frame is taken to last 1/30 s. At 25 fps counted moves
                    // on by 400,000. This matters only if the next frame has no time of its own.
                    const AVRational rate { info.rateNum > 0 ? info.rateNum : 30, info.rateNum > 0 ? info.rateDen : 1 };
                    counted = time + av_rescale_q (1, av_inv_q (rate), hundredNs);
                }
                else
                {
                    AVFrame* sound = av_frame_alloc();
                    if (sound == nullptr)
                    {
                        av_frame_free (&frame);
                        return Read::failed;
                    }
                    // Rate, format and layout are the request to the converter; it allocates the
                    // sample buffer itself, as none is attached.
                    sound->format = AV_SAMPLE_FMT_S16;
                    sound->sample_rate = soundRate;
                    av_channel_layout_default (&sound->ch_layout, soundChannels);
                    // swr_convert_frame sets the converter up from the two frames on first use.
                    const int converted = swr_convert_frame (resampler == nullptr ? (resampler = swr_alloc()) : resampler, sound, frame);
                    // The length is that of the converted sound: 480 samples at 48000 Hz add
                    // 100,000, or 10 ms. It is added even if nothing came out, so the count keeps
                    // any device time just read.
                    counted = time + av_rescale (sound->nb_samples, 10000000, soundRate);
                    av_frame_free (&frame);
                    if (converted < 0 || sound->nb_samples <= 0)
                    {
                        av_frame_free (&sound);
                        return Read::noSample;
                    }
                    payload->frame = sound;
                }
                out.stream = 0;
                out.time = time;
                out.payload = std::move (payload);
                return Read::sample;
            }
        };

        // Two sources read on a thread each into one queue, in the order their samples come.
        class JoinedSource : public Source
        {
        public:
            JoinedSource (std::unique_ptr<Source> v, std::unique_ptr<Source> a, KeepGoing keep)
                : keepGoing (std::move (keep))
            {
                parts[0] = std::move (v);
                parts[1] = std::move (a);
                // The picture source's streams are numbered first, then the sound's: with one
                // stream each, picture is 0 and sound is 1. The list is complete before the
                // threads start and is not changed afterwards, so it is read without the lock.
                for (int p = 0; p < 2; ++p)
                    for (int i = 0; i < parts[p]->numStreams(); ++i)
                        infos.push_back ({ p, i, parts[p]->stream (i) });
                const int offsets[2] = { 0, parts[0]->numStreams() };
                // Started last, since pump() uses the members at once.
                for (int p = 0; p < 2; ++p)
                    readers[p] = std::thread ([this, p, offset = offsets[p]] { pump (*parts[p], offset); });
            }

            // The threads use the parts, the queue and the mutex, so they must be joined before
            // any of these are destroyed. Interrupting first keeps the join from waiting for a
            // device's timeout.
            ~JoinedSource() override
            {
                interrupt();
                for (auto& t : readers)
                    if (t.joinable())
                        t.join();
            }

            int numStreams() const override { return (int) infos.size(); }
            StreamInfo stream (int i) const override { return infos[(size_t) i].info; }

            void interrupt() override
            {
                {
                    const std::lock_guard<std::mutex> l (mutex);
                    stop = true;
                }
                // A reader thread may be inside its device's read() rather than waiting on the
                // queue, where the stop flag alone would not reach it.
                for (auto& p : parts)
                    p->interrupt();
                changed.notify_all();
            }

            // Hands out items in order of arrival, not sorted by time, so picture and sound may
            // overlap slightly in their times. After an interrupt it fails at once, even if
            // samples are still queued.
            Read read (Sample& out) override
            {
                const double deadline = nowMs() + readTimeoutMs;
                std::unique_lock<std::mutex> l (mutex);
                while (stop || queue.empty())
                {
                    if (stop || (keepGoing != nullptr && ! keepGoing()) || nowMs() > deadline)
                        return Read::failed;
                    // Wakes every 20 ms because nothing signals the condition when keepGoing
                    // changes its answer or the deadline passes.
                    changed.wait_for (l, std::chrono::milliseconds (20));
                }
                auto item = std::move (queue.front());
                queue.pop_front();
                // The same condition serves both directions: this tells a reader thread held up by
                // a full queue that there is room.
                changed.notify_all();
                out = std::move (item.sample);
                return item.result;
            }

        private:
            struct Part
            {
                int part;
                int stream;
                StreamInfo info;
            };
            struct Item
            {
                Read result;
                Sample sample;
            };

            // The limit is shared by both parts. With 32 items waiting, the reader threads stop
            // taking samples until read() makes room, which bounds the memory held in frames.
            static constexpr size_t maxQueued = 32;

            KeepGoing keepGoing;
            std::unique_ptr<Source> parts[2];
            std::vector<Part> infos;
            std::thread readers[2];
            std::mutex mutex;
            std::condition_variable changed;
            std::deque<Item> queue;
            bool stop = false;

            // The body of each reader thread. offset turns the source's own stream number into the
            // joined one.
            void pump (Source& source, int offset)
            {
                for (;;)
                {
                    Sample s;
                    // Read without holding the lock, so a slow device blocks neither the other
                    // thread nor the consumer.
                    const auto r = source.read (s);
                    if (r == Read::noSample)
                        continue;
                    s.stream += offset;
                    std::unique_lock<std::mutex> l (mutex);
                    while (queue.size() >= maxQueued && ! stop)
                        changed.wait_for (l, std::chrono::milliseconds (20));
                    if (stop)
                        return;
                    // An end or a failure is queued like a sample, so the consumer sees it only
                    // after the samples that came before it. The thread then finishes, while the
                    // other part goes on.
                    queue.push_back ({ r, std::move (s) });
                    changed.notify_all();
                    if (r != Read::sample)
                        return;
                }
            }
        };

        // Gives an empty list when the format is not built in or cannot list its devices; callers
        // cannot tell this from having no devices.
        std::vector<Device> listed (const char* formatName, Kind kind)
        {
            registerDevices();
            std::vector<Device> out;
            const AVInputFormat* input = av_find_input_format (formatName);
            AVDeviceInfoList* list = nullptr;
            if (input == nullptr || avdevice_list_input_sources (input, nullptr, nullptr, &list) < 0 || list == nullptr)
            {
                avdevice_free_list_devices (&list);
                return out;
            }
            for (int i = 0; i < list->nb_devices; ++i)
            {
                const auto* d = list->devices[i];
                if (d == nullptr || d->device_name == nullptr)
                    continue;
                const juce::String id (juce::CharPointer_UTF8 (d->device_name));
                // ALSA's "null" is a placeholder that records silence, not a device to offer.
                if (kind == Kind::audio && id == "null")
                    continue;
                juce::String name = d->device_description != nullptr ? juce::String (juce::CharPointer_UTF8 (d->device_description)) : juce::String();
                // ALSA descriptions can run over several lines; "Card\nInput" becomes "Card,
                // Input" to fit a one-line list. A device without a description gets an empty name
                // but keeps its id.
                name = name.replace ("\n", ", ").trim();
                out.push_back ({ name, id });
            }
            avdevice_free_list_devices (&list);
            return out;
        }

        class SystemDevices : public Provider
        {
        public:
            std::vector<Device> devices (Kind kind) override
            {
                return kind == Kind::video ? listed ("v4l2", kind) : listed ("alsa", kind);
            }

            // Null when the id is refused or the device does not open. The id checks come before
            // any option is set, so the early returns leave no dictionary behind.
            std::unique_ptr<Source> open (Kind kind, const Device& device, KeepGoing keepGoing) override
            {
                if (device.id.isEmpty())
                    return nullptr;
                auto source = std::make_unique<DeviceSource> (kind, std::move (keepGoing));
                AVDictionary* options = nullptr;
                if (kind == Kind::video)
                {
                    // Only capture nodes under /dev are opened.
                    if (! device.id.startsWith ("/dev/video"))
                        return nullptr;
                    // Device times on the wall clock, as ALSA gives them.
                    av_dict_set (&options, "timestamps", "mono2abs", 0);
                    return source->open ("v4l2", device.id, options) ? std::move (source) : nullptr;
                }
                // Asks the device for the format used here. Should it deliver another one,
                // deliver() converts it anyway.
                av_dict_set (&options, "sample_rate", juce::String (soundRate).toRawUTF8(), 0);
                av_dict_set (&options, "channels", juce::String (soundChannels).toRawUTF8(), 0);
                return source->open ("alsa", device.id, options) ? std::move (source) : nullptr;
            }
        };

        // Not owned: whoever sets a provider must keep it alive while it is set and in use. Null
        // means the system's devices.
        std::atomic<Provider*> replacementProvider { nullptr };
    }

    // Takes the two sources only when both are there. If either is null, nothing is moved and the
    // caller still holds what it passed in.
    std::unique_ptr<Source> Provider::join (std::unique_ptr<Source>& video, std::unique_ptr<Source>& audio, KeepGoing keepGoing)
    {
        if (video == nullptr || audio == nullptr)
            return nullptr;
        return std::make_unique<JoinedSource> (std::move (video), std::move (audio), std::move (keepGoing));
    }

    Provider& systemDevices()
    {
        static SystemDevices devices;
        return devices;
    }

    Provider& provider()
    {
        auto* p = replacementProvider.load();
        return p != nullptr ? *p : systemDevices();
    }

    void setProvider (Provider* replacement) { replacementProvider = replacement; }

    // Keeps the order and length of the list, so an index from find() is also an index into
    // devices. Skipping unnamed entries would break that.
    juce::StringArray namesOf (const std::vector<Device>& devices)
    {
        juce::StringArray names;
        for (const auto& d : devices)
            names.add (d.name);
        return names;
    }

    // Tries an exact match of the name, then the first device whose name contains one of the
    // fragments below in any case, and only for an empty name the first in the list. With "A" and
    // "B" listed, an empty name gives 0 and "C" gives -1, so a missing device is not silently
    // replaced by an arbitrary one.
    int find (const juce::StringArray& names, const juce::String& name)
    {
        if (names.isEmpty())
            return -1;
        if (name.isNotEmpty())
            for (int i = 0; i < names.size(); ++i)
                if (names[i] == name)
                    return i;
        for (int i = 0; i < names.size(); ++i)
        {
            const auto lower = names[i].toLowerCase();
            if (lower.contains ("blackmagic") || lower.contains ("atem"))
                return i;
        }
        return name.isEmpty() ? 0 : -1;
    }

    TestDevices::TestDevices (std::vector<Entry> e) : entries (std::move (e)) {}

    // The id is the position among all entries, not among those of this kind: for video, audio,
    // video the two video ids are "0" and "2". open() relies on this to index entries directly.
    std::vector<Device> TestDevices::devices (Kind kind)
    {
        std::vector<Device> out;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == kind)
                out.push_back ({ entries[i].name, juce::String ((int) i) });
        return out;
    }

    std::unique_ptr<Source> TestDevices::open (Kind kind, const Device& device, KeepGoing keepGoing)
    {
        const int i = device.id.getIntValue();
        if (! juce::isPositiveAndBelow (i, (int) entries.size()) || entries[(size_t) i].kind != kind)
            return nullptr;
        auto source = std::make_unique<DeviceSource> (kind, std::move (keepGoing));
        // The "lavfi" input takes a filter graph in place of a device path, so the test sources
        // run through the same demuxing, decoding and timing as real ones.
        if (! source->open ("lavfi", entries[(size_t) i].graph, nullptr))
            return nullptr;
        // Counts only sources that did open.
        ++opened;
        return source;
    }

    PictureReader::PictureReader() : toBgra (std::make_unique<FrameToBgra>()) {}
    // Defined here, where FrameToBgra is a complete type, as the unique_ptr needs it to destroy
    // the converter.
    PictureReader::~PictureReader() = default;

    bool PictureReader::picture (const Sample& sample, int width, int height, std::vector<std::uint8_t>& bytes, int& stride)
    {
        // A sound frame has a width of 0, so a sound sample is refused here rather than passed to
        // the converter.
        if (sample.payload == nullptr || sample.payload->frame == nullptr || sample.payload->frame->width <= 0)
            return false;
        return toBgra->convert (*sample.payload->frame, width, height, bytes, stride);
    }

    namespace
    {
        class Mp4CaptureWriter : public Writer
        {
        public:
            bool create (const juce::File& file) override { return writer.create (file); }

            int addVideo (int width, int height, int rateNum, int rateDen, int bitRate) override
            {
                // The writer takes a whole number of frames per second: 30000/1001 is rounded to
                // 30, and an unknown rate counts as 30. Each picture still carries its own time in
                // write().
                const int fps = rateNum > 0 && rateDen > 0 ? juce::jlimit (1, 240, juce::roundToInt ((double) rateNum / rateDen)) : 30;
                if (writer.addVideo (width, height, fps, bitRate) != Mp4Writer::StreamResult::added)
                    return -1;
                // Numbers are given in the order streams are added, and a refused stream uses none
                // up. write() compares against them to tell picture from sound.
                video = streams++;
                return video;
            }

            int addAudio (int sampleRate, int channels, int bitRate) override
            {
                if (writer.addAudio (sampleRate, channels, bitRate) != Mp4Writer::StreamResult::added)
                    return -1;
                audio = streams++;
                audioChannels = channels;
                return audio;
            }

            bool begin() override { return writer.begin(); }

            // Uses the time passed in, not sample.time, so the caller decides where the recording
            // starts.
            bool write (int writerStream, const Sample& sample, std::int64_t time) override
            {
                if (sample.payload == nullptr || sample.payload->frame == nullptr)
                    return false;
                const AVFrame& f = *sample.payload->frame;
                if (writerStream == video && video >= 0)
                {
                    MediaPicture p;
                    for (int i = 0; i < 4; ++i)
                    {
                        // Only pointers into the frame are passed on; the sample keeps the pixels
                        // alive during the call.
                        p.planes[i] = f.data[i];
                        p.strides[i] = f.linesize[i];
                    }
                    p.width = f.width;
                    p.height = f.height;
                    p.format = f.format;
                    p.colourSpace = (int) f.colorspace;
                    // The two YUVJ formats mean full range by definition, even when the frame's
                    // range field is not set.
                    p.fullRange = f.color_range == AVCOL_RANGE_JPEG || f.format == AV_PIX_FMT_YUVJ422P
                               || f.format == AV_PIX_FMT_YUVJ420P;
                    return writer.writePictureAt (p, time);
                }
                // Only interleaved 16-bit sound is taken, the form deliver() produces; any other
                // format is refused by the final return.
                if (writerStream == audio && audio >= 0 && f.format == AV_SAMPLE_FMT_S16)
                {
                    const int frames = f.nb_samples;
                    const int have = f.ch_layout.nb_channels;
                    const auto* in = reinterpret_cast<const std::int16_t*> (f.data[0]);
                    if (in == nullptr || have <= 0)
                        return false;
                    // The buffers are members so that their memory is reused from one block to the
                    // next.
                    planes.resize ((size_t) audioChannels);
                    for (int c = 0; c < audioChannels; ++c)
                    {
                        auto& plane = planes[(size_t) c];
                        plane.resize ((size_t) frames);
                        // Channels the frame lacks repeat its last one: with mono input and two
                        // wanted, c = 1 gives min(1, 0) = 0, so both sides get the same sound.
                        // Surplus input channels are left out.
                        const int from = juce::jmin (c, have - 1);
                        // Picks one channel out of the interleaved samples and scales it to -1.0
                        // up to just under 1.0; 16384 becomes 0.5.
                        for (int i = 0; i < frames; ++i)
                            plane[(size_t) i] = (float) in[i * have + from] / 32768.0f;
                    }
                    std::vector<const float*> pointers;
                    for (auto& plane : planes)
                        pointers.push_back (plane.data());
                    return writer.writeAudioAt (pointers.data(), frames, time);
                }
                return false;
            }

            bool finish() override { return writer.finish(); }

        private:
            Mp4Writer writer;
            int streams = 0;
            int video = -1;
            int audio = -1;
            int audioChannels = 2;
            std::vector<std::vector<float>> planes;
        };
    }

    std::unique_ptr<Writer> mp4Writer() { return std::make_unique<Mp4CaptureWriter>(); }
}
