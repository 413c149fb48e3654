/*
 * Reads video and sound from local files and writes MP4 files with the FFmpeg libraries. Both
 * sources hold a StreamDecoder, whose readInto moves packets from demuxer to decoder in small
 * steps; the video source keeps the last frame for FrameToBgra to scale, the audio source
 * resamples each frame to 16 bits. A read that gives noSample is simply repeated by the caller.
 * Mp4Writer needs the order create, addVideo and addAudio, begin, the writes, finish: it encodes
 * into a temporary file, which finish renames to the target. Opening and reading give up when the
 * calling juce::Thread is asked to exit.
 */
#include "Media.h"
#include "FrameToBgra.h"
#include "Files.h"

#include <cmath>
#include <cstdio>
#include <mutex>

// The FFmpeg headers are plain C and declare no C linkage for C++ themselves.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace zplat
{
    namespace
    {
        // Ends a blocking open, read or write when the calling juce::Thread is asked to stop.
        int stopRequested (void*)
        {
            // Non-zero makes the library give up with AVERROR_EXIT. On a thread that is not a
            // juce::Thread this stays 0, so nothing is interrupted there.
            return juce::Thread::currentThreadShouldExit() ? 1 : 0;
        }

        const AVIOInterruptCB interruptCallback { &stopRequested, nullptr };

        // Damaged files make the libraries report every broken packet: only fatal errors are
        // worth printing.
        void quietLibraryLog()
        {
            // The log level belongs to the whole process, so it is set once for all threads.
            static std::once_flag once;
            std::call_once (once, [] { av_log_set_level (AV_LOG_FATAL); });
        }

        // The URL of a local file for the file protocol: a name such as "http:x" or "concat:a|b"
        // can then never be taken for another protocol.
        juce::String fileUrl (const juce::File& file)
        {
            return "file:" + file.getFullPathName();
        }

        // Opens a local file for demuxing with the file protocol as the only one allowed, also
        // for files the container refers to. Null when the file cannot be opened or read.
        AVFormatContext* openInput (const juce::File& file)
        {
            quietLibraryLog();
            if (! isLocalMediaFile (file))
                return nullptr;

            AVFormatContext* context = avformat_alloc_context();
            if (context == nullptr)
                return nullptr;
            // Set before the open, so that the open itself can be interrupted.
            context->interrupt_callback = interruptCallback;

            AVDictionary* options = nullptr;
            av_dict_set (&options, "protocol_whitelist", "file", 0);
            // The library takes the entries it used out of options and leaves the others, so the
            // dictionary is freed whatever the result.
            const int opened = avformat_open_input (&context, fileUrl (file).toRawUTF8(), nullptr, &options);
            av_dict_free (&options);
            if (opened < 0)
                return nullptr; // the library has freed the context

            // Some containers show their streams' parameters only in the packets. This reads ahead
            // to find them and keeps those packets for later reads, so none is lost.
            if (avformat_find_stream_info (context, nullptr) < 0)
            {
                avformat_close_input (&context);
                return nullptr;
            }
            return context;
        }

        // In seconds, with 0.0 for unknown. The library counts in microseconds: 12,500,000 gives
        // 12.5.
        double durationOf (const AVFormatContext& context)
        {
            // A duration guessed from the file size and bit rate is no duration: raw streams get
            // one, and it is often far off.
            if (context.duration == AV_NOPTS_VALUE || context.duration <= 0
                || context.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
                return 0.0;
            return (double) context.duration / AV_TIME_BASE;
        }

        int decoderThreads()
        {
            // With frame threading each further thread delays the output by about one frame, so
            // the upper limit also bounds how many reads give noSample after a seek.
            return juce::jlimit (1, 8, juce::SystemStats::getNumCpus());
        }

        // The demuxer and decoder of one stream, shared by the video and the audio source.
        struct StreamDecoder
        {
            AVFormatContext* format = nullptr;
            AVCodecContext* decoder = nullptr;
            AVPacket* packet = nullptr;
            int stream = -1;
            AVRational timeBase { 1, 1 };
            // The stream's first timestamp in timeBase units; secondsOf subtracts it so that times
            // begin at 0.
            std::int64_t startPts = 0;
            // The decoder has been told that no packet follows, but may still hold frames.
            bool draining = false;
            // The decoder has nothing left. Stays set until a seek clears it.
            bool finished = false;

            // Each of these calls accepts a null object, so one that was only partly opened is
            // released the same way.
            ~StreamDecoder()
            {
                av_packet_free (&packet);
                avcodec_free_context (&decoder);
                avformat_close_input (&format);
            }

            // Opens the decoder of the given stream and has the demuxer drop every other one.
            bool openDecoder (int index)
            {
                // format has to be open and index one of its streams. After a false return the
                // destructor frees what was made so far.
                stream = index;
                for (unsigned int i = 0; i < format->nb_streams; ++i)
                    if ((int) i != index)
                        format->streams[i]->discard = AVDISCARD_ALL;

                const AVStream* st = format->streams[index];
                const AVCodec* codec = avcodec_find_decoder (st->codecpar->codec_id);
                if (codec == nullptr)
                    return false;
                decoder = avcodec_alloc_context3 (codec);
                packet = av_packet_alloc();
                if (decoder == nullptr || packet == nullptr
                    || avcodec_parameters_to_context (decoder, st->codecpar) < 0)
                    return false;
                // Gives the decoder the unit of the packets' timestamps.
                decoder->pkt_timebase = st->time_base;
                decoder->thread_count = decoderThreads();
                decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
                if (avcodec_open2 (decoder, codec, nullptr) < 0)
                    return false;

                timeBase = st->time_base;
                startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
                return true;
            }

            // One read step into frame: at most one packet of the stream goes to the decoder.
            MediaRead readInto (AVFrame* frame)
            {
                if (finished)
                    return MediaRead::endOfStream;

                // True once this call has fed the decoder. A usual call goes round twice: the
                // decoder has nothing (EAGAIN), a packet is sent, and the second receive gives a
                // frame or, with EAGAIN again, noSample.
                bool sent = false;
                for (;;)
                {
                    // Receiving comes before reading, since one packet can give several frames and
                    // a decoder may refuse a new packet until they are taken out.
                    const int received = avcodec_receive_frame (decoder, frame);
                    if (received >= 0)
                        return MediaRead::sample;
                    if (received == AVERROR_EOF)
                    {
                        finished = true;
                        return MediaRead::endOfStream;
                    }
                    if (received != AVERROR (EAGAIN) || sent)
                        return MediaRead::noSample; // a frame the decoder could not make, or none yet
                    // Nothing can be fed after the end was sent, so a decoder that still asks for
                    // input counts as finished.
                    if (draining)
                    {
                        finished = true;
                        return MediaRead::endOfStream;
                    }

                    const int got = nextPacket();
                    // Tested before got < 0: an interrupted read is negative too and would
                    // otherwise pass for the end of the file.
                    if (got == AVERROR_EXIT || juce::Thread::currentThreadShouldExit())
                    {
                        av_packet_unref (packet);
                        return MediaRead::failed;
                    }
                    if (got < 0)
                    {
                        // End of file, or a file cut short: let the decoder hand out what it holds.
                        avcodec_send_packet (decoder, nullptr);
                        // From now on calls only receive, until the decoder answers AVERROR_EOF.
                        draining = true;
                    }
                    else
                    {
                        // A damaged packet gives no frame; the next read goes on after it.
                        avcodec_send_packet (decoder, packet);
                        av_packet_unref (packet);
                    }
                    sent = true;
                }
            }

            // Leaves the stream's next packet in packet, or returns the library's negative error.
            // discard is only a request to the demuxer, so packets of other streams are still
            // sorted out here.
            int nextPacket()
            {
                for (;;)
                {
                    const int result = av_read_frame (format, packet);
                    if (result < 0)
                        return result;
                    if (packet->stream_index == stream)
                        return 0;
                    av_packet_unref (packet);
                }
            }

            // With a time base of 1/90000 and a start of 126,000, timestamp 216,000 gives 1.0 s.
            double secondsOf (std::int64_t timestamp) const
            {
                return (double) (timestamp - startPts) * av_q2d (timeBase);
            }
        };

        // What a scaler context converts: its colour details are set again whenever it changes.
        struct ScalerKey
        {
            // The defaults fit no real picture, so the first comparison finds a difference.
            // colours combines matrix and range as matrix * 2 + range, so a change of either one
            // counts.
            int inWidth = 0, inHeight = 0, inFormat = -1, outWidth = 0, outHeight = 0, colours = -1;

            bool operator== (const ScalerKey& o) const
            {
                return inWidth == o.inWidth && inHeight == o.inHeight && inFormat == o.inFormat
                    && outWidth == o.outWidth && outHeight == o.outHeight && colours == o.colours;
            }
        };

        // height is that of the source picture: an untagged file of 576 lines uses BT.601 even
        // when it is scaled up to 1080.
        int colourMatrix (AVColorSpace space, int height)
        {
            switch (space)
            {
                case AVCOL_SPC_BT709: return SWS_CS_ITU709;
                case AVCOL_SPC_BT470BG:
                case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
                case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
                case AVCOL_SPC_FCC: return SWS_CS_FCC;
                case AVCOL_SPC_BT2020_NCL:
                case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
                // These have no table of their own here and share the choice by height below.
                case AVCOL_SPC_RGB:
                case AVCOL_SPC_UNSPECIFIED:
                case AVCOL_SPC_RESERVED:
                case AVCOL_SPC_YCGCO:
                case AVCOL_SPC_SMPTE2085:
                case AVCOL_SPC_CHROMA_DERIVED_NCL:
                case AVCOL_SPC_CHROMA_DERIVED_CL:
                case AVCOL_SPC_ICTCP:
                case AVCOL_SPC_NB:
                default: break;
            }
            // Untagged files: high definition is BT.709, smaller pictures BT.601.
            return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        }

        // The YUVJ formats mean full range by themselves, even when the frame's range is not
        // tagged. Without either sign the frame counts as limited range.
        bool fullRange (const AVFrame& frame)
        {
            const auto format = (AVPixelFormat) frame.format;
            return frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P
                || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P
                || format == AV_PIX_FMT_YUVJ411P;
        }
    }

    bool isLocalMediaFile (const juce::File& file)
    {
        return file.getFullPathName().isNotEmpty() && isRegularFile (file);
    }

    //==============================================================================
    struct MediaVideoSource::State
    {
        StreamDecoder input;
        AVFrame* frame = nullptr;    // the frame of the last successful read
        // readInto decodes into this one. read moves it to frame only on success, so picture still
        // has the last frame when a read gives nothing.
        AVFrame* incoming = nullptr;
        FrameToBgra toBgra;
        int width = 0;
        int height = 0;
        // 0.0 when the rate is unknown; the divisions by it therefore use at least 1.
        double fps = 0.0;
        double duration = 0.0;
        // For frames without a timestamp, which are placed after this one; -1.0 before the first.
        double lastSeconds = -1.0;
        bool hasFrame = false;
        // Nothing has been read or sought since the open, so a seek to 0 has nothing to do.
        bool atStart = true;
        double seekTarget = -1.0; // the time of the last seek until its first frame has come
        int seekRetries = 0;

        double timeOf (const AVFrame& f) const;

        ~State()
        {
            av_frame_free (&incoming);
            av_frame_free (&frame);
        }
    };

    MediaVideoSource::MediaVideoSource() = default;
    MediaVideoSource::~MediaVideoSource() = default;

    void MediaVideoSource::close()
    {
        state.reset();
    }

    MediaVideoSource::OpenResult MediaVideoSource::open (const juce::File& file)
    {
        close();
        // Kept for seekTo, which opens the file again when the stream cannot be sought.
        source = file;

        // Built apart and moved to state only at the end, so each failure leaves the source
        // closed.
        auto s = std::make_unique<State>();
        s->input.format = openInput (file);
        if (s->input.format == nullptr)
            return OpenResult::cannotOpen;

        int index = -1;
        for (unsigned int i = 0; i < s->input.format->nb_streams && index < 0; ++i)
        {
            const AVStream* st = s->input.format->streams[i];
            // Cover pictures of sound files are video streams of one frame: not a video.
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (st->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
                index = (int) i;
        }
        // A file without a real video stream gives the same result as one without a decoder for
        // it.
        if (index < 0 || ! s->input.openDecoder (index))
            return OpenResult::noDecoder;

        s->frame = av_frame_alloc();
        s->incoming = av_frame_alloc();
        if (s->frame == nullptr || s->incoming == nullptr)
            return OpenResult::noDecoder;

        AVStream* st = s->input.format->streams[index];
        // The size the container tells. Frames may differ from it, and FrameToBgra goes by the
        // frame's own size.
        s->width = st->codecpar->width;
        s->height = st->codecpar->height;
        const AVRational rate = av_guess_frame_rate (s->input.format, st, nullptr);
        if (rate.num > 0 && rate.den > 0)
            s->fps = av_q2d (rate);
        s->duration = durationOf (*s->input.format);

        state = std::move (s);
        return OpenResult::opened;
    }

    int MediaVideoSource::width() const { return state != nullptr ? state->width : 0; }
    int MediaVideoSource::height() const { return state != nullptr ? state->height : 0; }
    double MediaVideoSource::frameRate() const { return state != nullptr ? state->fps : 0.0; }
    double MediaVideoSource::duration() const { return state != nullptr ? state->duration : 0.0; }
    int MediaVideoSource::seeksMade() const { return seeks; }

    // Aims at a key frame at or before the time, not at the time itself: the caller reads on until
    // the wanted frame comes. Where the seek really ended is checked by the next read.
    bool MediaVideoSource::seek (double seconds)
    {
        if (state == nullptr)
            return false;
        if (state->atStart && seconds <= 0.0)
            return true; // nothing read since the open: already there
        if (! seekTo (seconds))
            return false;
        // seekTo may have replaced state by opening the file again, so the target is set through
        // the member. A negative time leaves seekTarget below 0, which turns the check in read
        // off.
        if (state != nullptr)
        {
            state->seekTarget = seconds;
            state->seekRetries = 0;
        }
        return true;
    }

    bool MediaVideoSource::seekTo (double seconds)
    {
        auto& s = *state;
        // Lives outside state, so the count goes on when the file is opened again. The steps back
        // made by read are counted too.
        ++seeks;
        if (seconds >= 0.0)
        {
            const auto micros = (std::int64_t) std::llround (seconds * AV_TIME_BASE);
            // Timestamps use the stream's own unit and start: 2.5 s is 2,500,000 microseconds or
            // 225,000 units of 1/90000, and with a start of 126,000 the target is 351,000.
            const auto target = s.input.startPts + av_rescale_q (micros, AVRational { 1, AV_TIME_BASE }, s.input.timeBase);
            if (av_seek_frame (s.input.format, s.input.stream, target, AVSEEK_FLAG_BACKWARD) >= 0)
            {
                // Frames from the old position would come out first otherwise. Flushing also ends
                // the draining state, so both flags are cleared with it.
                avcodec_flush_buffers (s.input.decoder);
                s.input.draining = false;
                s.input.finished = false;
                s.atStart = false;
                return true;
            }
        }
        // Before the start, or a stream without an index (raw elementary streams): open it again.
        const auto file = source;
        // Works on a copy, because open assigns source while it still uses its argument. After
        // success reading begins at the first frame, with a new state.
        return open (file) == OpenResult::opened;
    }

    double MediaVideoSource::State::timeOf (const AVFrame& f) const
    {
        // The decoder's estimate from the packet times, which can exist where pts is missing.
        auto stamp = f.best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            stamp = f.pts;
        if (stamp != AV_NOPTS_VALUE)
            return input.secondsOf (stamp);
        // No timestamp at all: one frame after the last, so 2.00 is followed by 2.04 at 25 frames
        // a second. An unknown rate gives steps of one second.
        return lastSeconds < 0.0 ? 0.0 : lastSeconds + 1.0 / juce::jmax (1.0, fps);
    }

    // Sets seconds only with sample. A read may also spend itself on stepping further back after a
    // seek and then gives noSample.
    MediaRead MediaVideoSource::read (double& seconds)
    {
        if (state == nullptr)
            return MediaRead::failed;
        auto& s = *state;
        const auto result = s.input.readInto (s.incoming);
        const double time = result == MediaRead::sample ? s.timeOf (*s.incoming) : 0.0;

        if (s.seekTarget >= 0.0 && (result == MediaRead::endOfStream || result == MediaRead::sample))
        {
            // Containers without an index of key frames (MPEG-TS, some AVI and Matroska files)
            // can land after the wanted time, or past the last frame: go back further, up to
            // the start, until the first frame lies at or before it.
            const double target = s.seekTarget;
            // Half a frame of tolerance absorbs rounding in the timestamps: at 25 frames a second
            // a frame up to 0.02 s late still counts as on target.
            const bool overshot = result == MediaRead::endOfStream || time > target + 0.5 / juce::jmax (1.0, s.fps);
            if (! overshot)
            {
                // The seek has landed, so the frames that follow are no longer compared.
                s.seekTarget = -1.0;
            }
            else if (s.seekRetries < 4)
            {
                // The steps are measured from the target and double: for 10 s the tries go to 9,
                // 8, 6 and 2 s. A result below 0, as for a target of 0.5 s, means the start of the
                // file. After four tries the frame is handed out wherever it lies.
                const double earlier = target > 0.0 ? juce::jmax (-1.0, target - (double) (1 << s.seekRetries)) : -1.0;
                ++s.seekRetries;
                av_frame_unref (s.incoming);
                if (! seekTo (earlier)) // opens the file again for a time before 0: s is gone then
                    return MediaRead::failed;
                // From the start of the file there is no going back further, so the check is set
                // again only for a time inside it.
                if (earlier >= 0.0)
                    state->seekTarget = target;
                return MediaRead::noSample;
            }
        }
        if (result != MediaRead::sample)
            return result;

        // av_frame_move_ref overwrites its target without freeing it, so the old picture's buffers
        // have to be released first.
        av_frame_unref (s.frame);
        av_frame_move_ref (s.frame, s.incoming);
        s.hasFrame = true;
        s.atStart = false;
        s.lastSeconds = time;
        seconds = time;
        return MediaRead::sample;
    }

    // Does not use the frame up: it can be called again for the same frame, also with another
    // size.
    bool MediaVideoSource::picture (int outWidth, int outHeight, std::vector<std::uint8_t>& bytes, int& stride)
    {
        if (state == nullptr || ! state->hasFrame)
            return false;
        return state->toBgra.convert (*state->frame, outWidth, outHeight, bytes, stride);
    }

    //==============================================================================
    struct FrameToBgra::Scaler
    {
        SwsContext* context = nullptr;
        // What the context was last set up for; convert sets the colour details again only when
        // this differs.
        ScalerKey key;
        ~Scaler() { sws_freeContext (context); }
    };

    FrameToBgra::FrameToBgra() : scaler (std::make_unique<Scaler>()) {}
    FrameToBgra::~FrameToBgra() = default;

    bool FrameToBgra::convert (const AVFrame& frame, int outWidth, int outHeight, std::vector<std::uint8_t>& bytes, int& stride)
    {
        if (outWidth <= 0 || outHeight <= 0 || frame.width <= 0 || frame.height <= 0)
            return false;
        auto& s = *scaler;
        // Averages areas when the width shrinks to half or less, where bilinear scaling would skip
        // source pixels: 1920 to 960 does, 1920 to 1280 does not.
        const int flags = outWidth * 2 <= frame.width ? SWS_AREA : SWS_BILINEAR;
        auto* context = sws_getCachedContext (s.context, frame.width, frame.height, (AVPixelFormat) frame.format,
                                             outWidth, outHeight, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
        if (context == nullptr)
            return false;
        const int matrix = colourMatrix (frame.colorspace, frame.height);
        const int range = fullRange (frame) ? 1 : 0;
        // The cached context may be a new one at the old address: compare what it converts.
        const ScalerKey key { frame.width, frame.height, frame.format, outWidth, outHeight, matrix * 2 + range };
        if (context != s.context || ! (key == s.key))
        {
            // Has no effect (and reports so) for pictures that are RGB already.
            sws_setColorspaceDetails (context, sws_getCoefficients (matrix), range, sws_getCoefficients (SWS_CS_DEFAULT),
                                      1, 0, 1 << 16, 1 << 16);
            s.context = context;
            s.key = key;
        }

        // Rows are packed without padding. A vector passed in again with the same size is not
        // allocated anew.
        stride = outWidth * 4;
        bytes.resize ((size_t) stride * (size_t) outHeight);
        std::uint8_t* planes[4] = { bytes.data(), nullptr, nullptr, nullptr };
        int strides[4] = { stride, 0, 0, 0 };
        // The result is the number of rows written, so any other value means an incomplete
        // picture.
        if (sws_scale (context, frame.data, frame.linesize, 0, frame.height, planes, strides) != outHeight)
            return false;

        // Pictures with their own transparency keep none of it.
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 255;
        return true;
    }

    //==============================================================================
    struct MediaAudioSource::State
    {
        StreamDecoder input;
        AVFrame* frame = nullptr;
        SwrContext* resampler = nullptr;
        // The layout handed out, fixed in open. inLayout, inFormat and inRate describe the frames
        // the resampler was made for.
        AVChannelLayout outLayout {};
        AVChannelLayout inLayout {};
        int inFormat = -1;
        int inRate = 0;
        // Like rate, settled in open and then constant, even if later frames have another format.
        int channels = 2;
        int rate = 48000;
        double duration = 0.0;
        // Counted per channel, to date blocks without a timestamp: 96,000 at 48,000 Hz is 2.0 s.
        std::int64_t samplesOut = 0;
        bool flushed = false;
        std::vector<std::int16_t> samples;

        ~State()
        {
            swr_free (&resampler);
            av_channel_layout_uninit (&outLayout);
            av_channel_layout_uninit (&inLayout);
            av_frame_free (&frame);
        }

        // A converter from the frame's format, layout and rate to interleaved 16-bit samples
        // of the stream's channel count at the stream's rate; made again when the input changes.
        bool prepareResampler()
        {
            // May own memory, so it is either released or handed over to inLayout below.
            AVChannelLayout layout {};
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
                av_channel_layout_default (&layout, juce::jmax (1, frame->ch_layout.nb_channels));
            else if (av_channel_layout_copy (&layout, &frame->ch_layout) < 0)
                return false;

            // Kept while the input stays the same, since a new converter would lose the samples
            // this one holds back.
            if (resampler != nullptr && inFormat == frame->format && inRate == frame->sample_rate
                && av_channel_layout_compare (&inLayout, &layout) == 0)
            {
                av_channel_layout_uninit (&layout);
                return true;
            }

            swr_free (&resampler);
            const int made = swr_alloc_set_opts2 (&resampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &layout,
                                                  (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit (&inLayout);
            // Hands over ownership by a plain struct copy: layout must not be released after this,
            // and the old inLayout had to be released before.
            inLayout = layout;
            inFormat = frame->format;
            inRate = frame->sample_rate;
            if (made < 0 || resampler == nullptr || swr_init (resampler) < 0)
            {
                // Leaves resampler null, so the comparison above fails and the next frame tries
                // again.
                swr_free (&resampler);
                return false;
            }
            return true;
        }

        // Returns the samples per channel now in samples, or a negative error. Null with a count
        // of 0 draws out what the converter still holds.
        int convert (const std::uint8_t** in, int inSamples)
        {
            // An upper bound that includes samples held back earlier; swr_convert returns the real
            // count.
            const int room = swr_get_out_samples (resampler, inSamples);
            if (room <= 0)
                return 0;
            // room counts per channel: 1024 samples in stereo need 2048 values.
            samples.resize ((size_t) room * (size_t) channels);
            auto* out = reinterpret_cast<std::uint8_t*> (samples.data());
            return swr_convert (resampler, &out, room, in, inSamples);
        }
    };

    MediaAudioSource::MediaAudioSource() = default;
    MediaAudioSource::~MediaAudioSource() = default;

    MediaAudioSource::OpenResult MediaAudioSource::open (const juce::File& file)
    {
        state.reset();
        auto s = std::make_unique<State>();
        s->input.format = openInput (file);
        if (s->input.format == nullptr)
            return OpenResult::cannotOpen;

        int index = -1;
        for (unsigned int i = 0; i < s->input.format->nb_streams && index < 0; ++i)
            if (s->input.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                index = (int) i;
        // Has a result of its own, so a file without sound can be told from one whose sound cannot
        // be decoded.
        if (index < 0)
            return OpenResult::noAudio;
        if (! s->input.openDecoder (index))
            return OpenResult::noDecoder;
        s->frame = av_frame_alloc();
        if (s->frame == nullptr)
            return OpenResult::noDecoder;

        const auto* decoder = s->input.decoder;
        // A stream may tell neither before its first frame. Stereo at 48,000 Hz is assumed then,
        // and the resampler converts to it.
        s->channels = decoder->ch_layout.nb_channels > 0 ? decoder->ch_layout.nb_channels : 2;
        s->rate = decoder->sample_rate > 0 ? decoder->sample_rate : 48000;
        // A layout that does not name its channels is replaced by the usual one for their number.
        if (decoder->ch_layout.nb_channels == s->channels && decoder->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy (&s->outLayout, &decoder->ch_layout);
        else
            av_channel_layout_default (&s->outLayout, s->channels);
        s->duration = durationOf (*s->input.format);

        state = std::move (s);
        return OpenResult::opened;
    }

    int MediaAudioSource::channels() const { return state != nullptr ? state->channels : 0; }
    int MediaAudioSource::sampleRate() const { return state != nullptr ? state->rate : 0; }
    double MediaAudioSource::duration() const { return state != nullptr ? state->duration : 0.0; }

    // samples points to interleaved data inside state, which the next conversion overwrites, so
    // the caller has to use or copy it before reading again. frames counts samples per channel.
    MediaRead MediaAudioSource::read (const std::int16_t*& samples, int& frames, double& seconds)
    {
        if (state == nullptr)
            return MediaRead::failed;
        auto& s = *state;
        const auto result = s.input.readInto (s.frame);

        // Done once, after the decoder's last frame; the read after it passes endOfStream on.
        if (result == MediaRead::endOfStream && s.resampler != nullptr && ! s.flushed)
        {
            // What the rate converter still holds.
            s.flushed = true;
            const int got = s.convert (nullptr, 0);
            if (got > 0)
            {
                samples = s.samples.data();
                frames = got;
                seconds = (double) s.samplesOut / s.rate;
                s.samplesOut += got;
                return MediaRead::sample;
            }
        }
        if (result != MediaRead::sample)
            return result;

        if (! s.prepareResampler())
            return MediaRead::noSample;
        // extended_data rather than data, because planar sound with more than eight channels does
        // not fit in data.
        const int got = s.convert (const_cast<const std::uint8_t**> (s.frame->extended_data), s.frame->nb_samples);
        // Taken before av_frame_unref, which resets the frame's fields.
        const auto stamp = s.frame->best_effort_timestamp;
        seconds = stamp != AV_NOPTS_VALUE ? s.input.secondsOf (stamp) : (double) s.samplesOut / s.rate;
        av_frame_unref (s.frame);
        // The converter may keep a short block and give it out with a later one.
        if (got <= 0)
            return MediaRead::noSample;

        samples = s.samples.data();
        frames = got;
        s.samplesOut += got;
        return MediaRead::sample;
    }

    //==============================================================================
    struct Mp4Writer::State
    {
        juce::File target;
        // In the target's folder. The destructor deletes it unless finish got to its end.
        juce::File temporary;
        AVFormatContext* output = nullptr;
        AVCodecContext* video = nullptr;
        AVCodecContext* audio = nullptr;
        AVStream* videoStream = nullptr;
        AVStream* audioStream = nullptr;
        SwsContext* scaler = nullptr;
        AVFrame* picture = nullptr;
        AVFrame* sound = nullptr;
        AVPacket* packet = nullptr;
        AVAudioFifo* fifo = nullptr;
        ScalerKey scalerKey;
        int audioFrameSize = 1024;
        // Numbers the pictures of writeVideo, while lastTimedPts belongs to writePictureAt.
        // Neither takes account of the other, so one file should use only one of the two.
        std::int64_t nextVideoPts = 0;
        std::int64_t nextAudioPts = 0;
        std::int64_t lastTimedPts = -1;
        bool audioStarted = false;
        bool headerWritten = false;
        bool finished = false;

        ~State()
        {
            av_audio_fifo_free (fifo);
            sws_freeContext (scaler);
            av_frame_free (&picture);
            av_frame_free (&sound);
            av_packet_free (&packet);
            avcodec_free_context (&video);
            avcodec_free_context (&audio);
            if (output != nullptr)
            {
                // avformat_free_context does not close the file itself. After finish pb is null
                // and nothing is left to close.
                avio_closep (&output->pb);
                avformat_free_context (output);
            }
            if (! finished && temporary != juce::File())
                temporary.deleteFile();
        }

        // Sends one frame (null: the end) to an encoder and writes every packet it gives.
        bool encode (AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
        {
            // A null frame begins the drain: the encoder then gives the packets it held back,
            // until AVERROR_EOF.
            if (avcodec_send_frame (codec, frame) < 0)
                return false;
            for (;;)
            {
                const int got = avcodec_receive_packet (codec, packet);
                // EAGAIN is no failure: the encoder wants more input before it gives the next
                // packet.
                if (got == AVERROR (EAGAIN) || got == AVERROR_EOF)
                    return true;
                if (got < 0)
                    return false;
                // libx264 hands out packets without a duration: without one an MP4 reader drops
                // the last frame.
                if (packet->duration <= 0)
                    packet->duration = codec == video ? 1 : audioFrameSize;
                // Follows the duration, which is converted too. The muxer may set its own stream
                // time base in the header: from 1/25 to 1/12800, timestamp 3 becomes 1536.
                av_packet_rescale_ts (packet, codec->time_base, stream->time_base);
                packet->stream_index = stream->index;
                // Takes over the packet's data and holds it back until it can be put in time order
                // with the other stream.
                if (av_interleaved_write_frame (output, packet) < 0)
                    return false;
            }
        }

        // count has to be from 1 to audioFrameSize, with at least as many samples in the fifo.
        bool sendSound (int count)
        {
            // The encoder may still refer to the last frame's buffer; writing into it would change
            // sound already handed over.
            if (av_frame_make_writable (sound) < 0)
                return false;
            const bool smallLast = (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
            if (av_audio_fifo_read (fifo, reinterpret_cast<void**> (sound->data), count) < count)
                return false;
            // Only the last frame can be short. With 300 of 1024 samples left, an encoder that
            // takes no small last frame gets 724 silent ones after them; any other gets just the
            // 300.
            if (count < audioFrameSize && ! smallLast)
                av_samples_set_silence (sound->data, count, audioFrameSize - count, audio->ch_layout.nb_channels,
                                        audio->sample_fmt);
            sound->nb_samples = smallLast ? count : audioFrameSize;
            // The time base is one sample, so each frame begins where the one before it ended.
            sound->pts = nextAudioPts;
            nextAudioPts += sound->nb_samples;
            return encode (audio, audioStream, sound);
        }
    };

    Mp4Writer::Mp4Writer() = default;
    Mp4Writer::~Mp4Writer() = default;

    bool Mp4Writer::create (const juce::File& target)
    {
        quietLibraryLog();
        // Drops an earlier state, whose destructor deletes its file if it was not finished.
        state = std::make_unique<State>();
        auto& s = *state;
        s.target = target;
        if (! target.getParentDirectory().isDirectory() || target.isDirectory())
            return false;
        // The same folder normally means the same file system, which rename needs. clip.mp4 is
        // written as clip_temp.mp4, or under a numbered name if that exists.
        s.temporary = target.getParentDirectory().getNonexistentChildFile (
            target.getFileNameWithoutExtension() + "_temp", target.getFileExtension(), false);

        // The format is named outright, so the file is an MP4 whatever its extension.
        if (avformat_alloc_output_context2 (&s.output, nullptr, "mp4", nullptr) < 0 || s.output == nullptr)
            return false;
        s.output->interrupt_callback = interruptCallback;
        s.packet = av_packet_alloc();
        if (s.packet == nullptr)
            return false;

        AVDictionary* options = nullptr;
        av_dict_set (&options, "protocol_whitelist", "file", 0);
        const int opened = avio_open2 (&s.output->pb, fileUrl (s.temporary).toRawUTF8(), AVIO_FLAG_WRITE,
                                       &interruptCallback, &options);
        av_dict_free (&options);
        return opened >= 0;
    }

    Mp4Writer::StreamResult Mp4Writer::addVideo (int width, int height, int framesPerSecond, int bitRate)
    {
        // Belongs between create and begin. A refused call has already set video, so another try
        // on the same state gives noEncoder: create has to be called again first.
        if (state == nullptr || state->output == nullptr || state->video != nullptr)
            return StreamResult::noEncoder;
        auto& s = *state;

        const AVCodec* codec = avcodec_find_encoder_by_name ("libx264");
        if (codec == nullptr)
            codec = avcodec_find_encoder (AV_CODEC_ID_H264);
        if (codec == nullptr)
            return StreamResult::noEncoder;
        s.videoStream = avformat_new_stream (s.output, nullptr);
        s.video = avcodec_alloc_context3 (codec);
        if (s.videoStream == nullptr || s.video == nullptr)
            return StreamResult::noEncoder;

        // 4:2:0 pictures need even sizes.
        if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || framesPerSecond <= 0 || bitRate <= 0)
            return StreamResult::refused;

        auto& v = *s.video;
        v.width = width;
        v.height = height;
        // One tick is one frame, so timestamps are plain frame numbers.
        v.time_base = AVRational { 1, framesPerSecond };
        v.framerate = AVRational { framesPerSecond, 1 };
        v.pix_fmt = AV_PIX_FMT_YUV420P;
        v.bit_rate = bitRate;
        // Two seconds between key frames at most, 60 frames at 30 a second. Seeking in the file
        // can start only at a key frame.
        v.gop_size = 2 * framesPerSecond;
        v.sample_aspect_ratio = AVRational { 1, 1 };
        v.field_order = AV_FIELD_PROGRESSIVE;
        // These tags have to agree with the conversions in writeVideo and writePictureAt, which
        // produce BT.709 in limited range. A change on one side only would shift the colours in
        // players.
        v.colorspace = AVCOL_SPC_BT709;
        v.color_primaries = AVCOL_PRI_BT709;
        v.color_trc = AVCOL_TRC_BT709;
        v.color_range = AVCOL_RANGE_MPEG;
        // MP4 keeps the codec's parameter sets in the file's header, and the encoder has to know
        // this before it is opened.
        if ((s.output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary* options = nullptr;
        if (juce::String (codec->name) == "libx264")
            av_dict_set (&options, "preset", "veryfast", 0);
        const int opened = avcodec_open2 (s.video, codec, &options);
        av_dict_free (&options);
        // Copied after the open, because the parameter sets exist only then.
        if (opened < 0 || avcodec_parameters_from_context (s.videoStream->codecpar, s.video) < 0)
            return StreamResult::refused;
        s.videoStream->time_base = v.time_base;
        s.videoStream->avg_frame_rate = v.framerate;
        s.videoStream->sample_aspect_ratio = v.sample_aspect_ratio;

        s.picture = av_frame_alloc();
        if (s.picture == nullptr)
            return StreamResult::refused;
        s.picture->format = v.pix_fmt;
        s.picture->width = width;
        s.picture->height = height;
        s.picture->colorspace = v.colorspace;
        s.picture->color_range = v.color_range;
        s.picture->color_primaries = v.color_primaries;
        s.picture->color_trc = v.color_trc;
        s.picture->sample_aspect_ratio = v.sample_aspect_ratio;
        if (av_frame_get_buffer (s.picture, 0) < 0)
            return StreamResult::refused;
        return StreamResult::added;
    }

    Mp4Writer::StreamResult Mp4Writer::addAudio (int sampleRate, int channels, int bitRate)
    {
        if (state == nullptr || state->output == nullptr || state->audio != nullptr)
            return StreamResult::noEncoder;
        auto& s = *state;

        const AVCodec* codec = avcodec_find_encoder (AV_CODEC_ID_AAC);
        if (codec == nullptr)
            return StreamResult::noEncoder;
        s.audioStream = avformat_new_stream (s.output, nullptr);
        s.audio = avcodec_alloc_context3 (codec);
        if (s.audioStream == nullptr || s.audio == nullptr)
            return StreamResult::noEncoder;

        // The encoder takes no other rates from us: sound is never resampled on its way in.
        if ((sampleRate != 44100 && sampleRate != 48000) || channels < 1 || channels > 2 || bitRate <= 0)
            return StreamResult::refused;

        auto& a = *s.audio;
        // Floats with one plane per channel, just as writeAudio receives them, so they go into the
        // fifo unconverted.
        a.sample_fmt = AV_SAMPLE_FMT_FLTP;
        a.sample_rate = sampleRate;
        av_channel_layout_default (&a.ch_layout, channels);
        a.bit_rate = bitRate;
        a.time_base = AVRational { 1, sampleRate };
        if ((s.output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            a.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2 (s.audio, codec, nullptr) < 0
            || avcodec_parameters_from_context (s.audioStream->codecpar, s.audio) < 0)
            return StreamResult::refused;
        s.audioStream->time_base = a.time_base;

        // An encoder that takes blocks of any size reports 0; 1024 is used then.
        s.audioFrameSize = a.frame_size > 0 ? a.frame_size : 1024;
        // Only the starting size: the fifo grows when a longer block is written.
        s.fifo = av_audio_fifo_alloc (a.sample_fmt, channels, s.audioFrameSize);
        s.sound = av_frame_alloc();
        if (s.fifo == nullptr || s.sound == nullptr)
            return StreamResult::refused;
        s.sound->format = a.sample_fmt;
        s.sound->sample_rate = sampleRate;
        s.sound->nb_samples = s.audioFrameSize;
        if (av_channel_layout_copy (&s.sound->ch_layout, &a.ch_layout) < 0 || av_frame_get_buffer (s.sound, 0) < 0)
            return StreamResult::refused;
        return StreamResult::added;
    }

    bool Mp4Writer::begin()
    {
        // The header lists the streams, so they have to be added before this. It is written once;
        // a further call is refused.
        if (state == nullptr || state->output == nullptr || state->output->pb == nullptr || state->headerWritten)
            return false;
        state->headerWritten = avformat_write_header (state->output, nullptr) >= 0;
        return state->headerWritten;
    }

    bool Mp4Writer::writeVideo (const std::uint8_t* rows, int stride, int width, int height)
    {
        if (state == nullptr || ! state->headerWritten || state->video == nullptr || rows == nullptr || width <= 0
            || height <= 0)
            return false;
        auto& s = *state;

        // Input sizes may change from call to call; each picture is stretched to the encoder's
        // size.
        auto* scaler = sws_getCachedContext (s.scaler, width, height, AV_PIX_FMT_BGRA, s.video->width, s.video->height,
                                             AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return false;
        // The 0 marks full range RGB. writePictureAt stores matrix * 2 + range, which is at least
        // 2, so changing between the two sets the colours anew.
        const ScalerKey key { width, height, AV_PIX_FMT_BGRA, s.video->width, s.video->height, 0 };
        if (scaler != s.scaler || ! (key == s.scalerKey))
        {
            // From full range (1) to limited range BT.709 (0). The last three values change
            // nothing: no brightness offset, contrast and saturation at 1.0 in 16.16 fixed point.
            sws_setColorspaceDetails (scaler, sws_getCoefficients (SWS_CS_DEFAULT), 1, sws_getCoefficients (SWS_CS_ITU709),
                                      0, 0, 1 << 16, 1 << 16);
            s.scaler = scaler;
            s.scalerKey = key;
        }
        // The encoder may still refer to the picture sent before; picture gets a new buffer in
        // that case.
        if (av_frame_make_writable (s.picture) < 0)
            return false;
        const std::uint8_t* planes[4] = { rows, nullptr, nullptr, nullptr };
        const int strides[4] = { stride, 0, 0, 0 };
        if (sws_scale (scaler, planes, strides, 0, height, s.picture->data, s.picture->linesize) != s.video->height)
            return false;
        s.picture->pts = s.nextVideoPts++;
        return s.encode (s.video, s.videoStream, s.picture);
    }

    // Needs one pointer for each channel given to addAudio, each with numSamples values.
    bool Mp4Writer::writeAudio (const float* const* channels, int numSamples)
    {
        if (state == nullptr || ! state->headerWritten || state->audio == nullptr || channels == nullptr)
            return false;
        if (numSamples <= 0)
            return true;
        auto& s = *state;
        auto* planes = reinterpret_cast<void**> (const_cast<float**> (channels));
        if (av_audio_fifo_write (s.fifo, planes, numSamples) < numSamples)
            return false;
        // Cuts blocks of any length into encoder frames: of 1500 samples 1024 are encoded, and 476
        // wait for the next call or for finish.
        while (av_audio_fifo_size (s.fifo) >= s.audioFrameSize)
            if (! s.sendSound (s.audioFrameSize))
                return false;
        return true;
    }

    bool Mp4Writer::writePictureAt (const MediaPicture& p, std::int64_t time)
    {
        // time counts in units of 1/10,000,000 s. format and colourSpace hold FFmpeg's own enum
        // values.
        if (state == nullptr || ! state->headerWritten || state->video == nullptr || p.planes[0] == nullptr
            || p.width <= 0 || p.height <= 0 || p.format < 0 || p.format >= AV_PIX_FMT_NB || time < 0)
            return false;
        auto& s = *state;

        // Frames are numbered in the encoder's time base of one frame each.
        const auto rate = s.video->time_base;
        // At 30 frames a second 1,000,000 (0.1 s) is frame 3, and so is 1,100,000 (3.3), which is
        // skipped below. Halves go up: 500,000 is 1.5 and becomes 2. A pause between pictures
        // leaves a gap in the numbers.
        const std::int64_t pts = av_rescale_q_rnd (time, AVRational { 1, 10000000 }, rate,
                                                   (AVRounding) (AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        // Holds for times that go back as well, since the encoder needs rising numbers.
        if (pts <= s.lastTimedPts)
            return true; // a second picture within one frame: the first stands

        const auto format = (AVPixelFormat) p.format;
        auto* scaler = sws_getCachedContext (s.scaler, p.width, p.height, format, s.video->width, s.video->height,
                                             AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return false;
        const int matrix = colourMatrix ((AVColorSpace) p.colourSpace, p.height);
        const ScalerKey key { p.width, p.height, p.format, s.video->width, s.video->height, matrix * 2 + (p.fullRange ? 1 : 0) };
        if (scaler != s.scaler || ! (key == s.scalerKey))
        {
            sws_setColorspaceDetails (scaler, sws_getCoefficients (matrix), p.fullRange ? 1 : 0,
                                      sws_getCoefficients (SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
            s.scaler = scaler;
            s.scalerKey = key;
        }
        if (av_frame_make_writable (s.picture) < 0)
            return false;
        if (sws_scale (scaler, p.planes, p.strides, 0, p.height, s.picture->data, s.picture->linesize) != s.video->height)
            return false;
        s.picture->pts = pts;
        s.lastTimedPts = pts;
        return s.encode (s.video, s.videoStream, s.picture);
    }

    bool Mp4Writer::writeAudioAt (const float* const* channels, int numSamples, std::int64_t time)
    {
        if (state == nullptr || ! state->headerWritten || state->audio == nullptr || time < 0)
            return false;
        auto& s = *state;
        // Only the first call's time counts: 2,500,000 at 48,000 Hz starts the sound at sample
        // 12,000. Later blocks follow without a gap whatever their time, so a pause has to be sent
        // as silence.
        if (! s.audioStarted)
        {
            s.nextAudioPts = av_rescale (time, s.audio->sample_rate, 10000000);
            s.audioStarted = true;
        }
        return writeAudio (channels, numSamples);
    }

    bool Mp4Writer::finish()
    {
        if (state == nullptr || ! state->headerWritten || state->finished)
            return false;
        auto& s = *state;

        if (s.audio != nullptr)
        {
            // Less than one frame, as writeAudio has sent the full ones. It has to go in before
            // the null frame, after which the encoder takes no more.
            const int rest = av_audio_fifo_size (s.fifo);
            if ((rest > 0 && ! s.sendSound (rest)) || ! s.encode (s.audio, s.audioStream, nullptr))
                return false;
        }
        if (s.video != nullptr && ! s.encode (s.video, s.videoStream, nullptr))
            return false;
        // The trailer describes the packets written, so both encoders are drained first. The close
        // is checked because buffered data may fail to reach the disk only there.
        if (av_write_trailer (s.output) < 0 || avio_closep (&s.output->pb) < 0)
            return false;

        // rename() replaces the target in one step.
        if (std::rename (s.temporary.getFullPathName().toRawUTF8(), s.target.getFullPathName().toRawUTF8()) != 0)
            return false;
        // Set last: after a failure above, the destructor still deletes the temporary file, and
        // the target stays as it was.
        s.finished = true;
        return true;
    }
}
