/*
 * Decodes audio files into memory or opens them for streaming. Both ways first require a regular
 * file, a known signature in its first twelve bytes and an extension that matches. WAV and AIFF
 * headers are parsed into one layout description, with the claimed sizes held against the real
 * file size, and either a whole-file decoder or a streaming reader turns that layout into floats;
 * FLAC and Ogg Vorbis go through their libraries. Whole-file decoding gathers two channels up to a
 * frame cap taken from the limits. Among the helpers an empty string means success, other text the
 * reason for failure.
 */
#include "AudioFiles.h"

#include "Files.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace zplat
{
    // Limits the length a WAV or AIFF header claims to what the file can hold. The header bytes
    // are counted as audio, so the result is an upper bound: 16-bit stereo in a file of 400044
    // bytes gives at most 100011 frames. For other formats the file size says nothing about the
    // frame count, so the reader's own length is returned.
    juce::int64 framesInFile (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto& format = reader.getFormatName();
        if (format != juce::WavAudioFormat().getFormatName() && format != juce::AiffAudioFormat().getFormatName())
            return reader.lengthInSamples;

        // Widened to 64 bits before multiplying. A reader without channels or bits gives 0 here
        // and must not reach the division.
        const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels) * reader.bitsPerSample / 8;
        if (bytesPerFrame <= 0)
            return reader.lengthInSamples;
        return juce::jmin (reader.lengthInSamples, file.getSize() / bytesPerFrame);
    }

    namespace
    {
        // These helpers assemble numbers byte by byte, so they work on any host byte order and at
        // any address. The cast before each shift matters: a byte of 0x80 or more shifted by 24
        // would not fit a signed int.
        juce::uint32 le32 (const unsigned char* b) { return (juce::uint32) b[0] | ((juce::uint32) b[1] << 8) | ((juce::uint32) b[2] << 16) | ((juce::uint32) b[3] << 24); }
        juce::uint32 be32 (const unsigned char* b) { return (juce::uint32) b[3] | ((juce::uint32) b[2] << 8) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[0] << 24); }
        int le16 (const unsigned char* b) { return b[0] | (b[1] << 8); }
        int be16 (const unsigned char* b) { return b[1] | (b[0] << 8); }
        juce::uint64 le64 (const unsigned char* b) { return le32 (b) | ((juce::uint64) le32 (b + 4) << 32); }

        // True only when every byte asked for arrived, so a header cut off by the end of the file
        // counts as unreadable. It moves the stream, so the chunk loops keep their own position.
        bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int numBytes)
        {
            return in.setPosition (position) && in.read (dest, numBytes) == numBytes;
        }

        // The finite test comes with both bounds included. parseAiff passes 0.0 for a rate it
        // cannot represent, which is refused here as long as minRate is above zero.
        bool rateInRange (double rate, const AudioLimits& limits)
        {
            return std::isfinite (rate) && rate >= limits.minRate && rate <= limits.maxRate;
        }

        // The most frames a file at this rate may give.
        int maxFrames (double rate, const AudioLimits& limits)
        {
            // A negative maxSeconds counts as 0. Sixty seconds at 48000 Hz give 2880000 frames; a
            // product beyond the range of int is held at its maximum, because converting it
            // directly would be undefined.
            const auto frames = std::floor (juce::jmax (0.0, limits.maxSeconds) * rate);
            return frames >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                     : static_cast<int> (frames);
        }

        // Two channels of floats, growing as frames arrive, never past a cap.
        class StereoBuilder
        {
        public:
            // The cap is in frames and fixed for the builder's life; frames never exceeds it.
            explicit StereoBuilder (int cap) : limit (cap) {}

            bool isFull() const { return frames >= limit; }

            // False when memory runs out; frames beyond the cap are dropped.
            bool append (const float* left, const float* right, int count)
            {
                // Cut to the room left under the cap first, so the growth below never needs more
                // than limit. A full builder answers true, as reaching the cap is not a failure.
                count = juce::jmin (count, limit - frames);
                if (count <= 0)
                    return true;
                if (frames + count > buffer.getNumSamples())
                {
                    // Doubling keeps the number of copies small for long files. With a cap of
                    // 100000 and blocks of 8192 the first block reserves 65536 frames; the ninth
                    // needs 73728, doubling asks for 131072, and the cap makes it 100000.
                    const auto wanted = (juce::int64) juce::jmax (frames + count, juce::jmax (65536, buffer.getNumSamples() * 2));
                    try
                    {
                        // Keeps what was gathered and leaves the new part uncleared, which is fine
                        // because finish copies only the first frames samples.
                        buffer.setSize (2, (int) juce::jmin ((juce::int64) limit, wanted), true, false, false);
                    }
                    catch (const std::bad_alloc&)
                    {
                        return false;
                    }
                }
                copyClean (buffer.getWritePointer (0, frames), left, count);
                copyClean (buffer.getWritePointer (1, frames), right, count);
                frames += count;
                return true;
            }

            // The frames gathered, in a buffer of exactly their length.
            bool finish (juce::AudioBuffer<float>& out)
            {
                // Both buffers exist during the copy, so for a moment memory is needed for the
                // capacity and for the result. The builder is used up afterwards: its storage is
                // released while frames keeps its count.
                try
                {
                    out.setSize (2, frames);
                }
                catch (const std::bad_alloc&)
                {
                    return false;
                }
                for (int ch = 0; ch < 2; ++ch)
                    if (frames > 0)
                        out.copyFrom (ch, 0, buffer, ch, 0, frames);
                buffer.setSize (0, 0);
                return true;
            }

            int size() const { return frames; }

        private:
            // Its length is the reserved capacity, not the audio's length; samples from frames
            // onwards hold no meaningful values.
            juce::AudioBuffer<float> buffer;
            int frames = 0;
            int limit;

            // A damaged float file must not put infinities or NaNs in the program's buffers.
            static void copyClean (float* dest, const float* source, int count)
            {
                for (int i = 0; i < count; ++i)
                    dest[i] = std::isfinite (source[i]) ? source[i] : 0.0f;
            }
        };

        // Interleaved uncompressed samples.
        struct PcmLayout
        {
            // Counted from the start of the file, so a reader can seek straight to any frame.
            juce::int64 dataOffset = 0;
            // Whole frames only; a partial one at the end is not counted.
            juce::int64 frames = 0;
            int channels = 0;
            int width = 0;          // bytes per sample
            bool isFloat = false;
            bool bigEndian = false;
            // Set for one-byte WAV samples, where silence is 128; AIFF bytes are signed and leave
            // it false.
            bool unsignedBytes = false;
            double rate = 0.0;
        };

        // Fills in channels, width, isFloat and rate only after all tests pass; position, length
        // and byte order are left to the caller. After success channels and width are at least 1,
        // which the divisions by their product rely on.
        juce::String checkPcm (int channels, int bits, bool isFloat, double rate, const AudioLimits& limits, PcmLayout& pcm)
        {
            if (channels < 1 || channels > limits.maxChannels)
                return "unsupported channel count";
            if (isFloat ? (bits != 32 && bits != 64) : (bits < 8 || bits > 32))
                return "unsupported sample size";
            if (! rateInRange (rate, limits))
                return "unsupported sample rate";
            pcm.channels = channels;
            // Rounded up to whole bytes: 12 bits take 2, 20 and 24 bits take 3.
            pcm.width = (bits + 7) / 8;
            pcm.isFloat = isFloat;
            pcm.rate = rate;
            return {};
        }

        // Walks the chunks from byte 12, past the signature and form type, and stops at the first
        // data chunk. The format chunk must come before it, because the frame count needs the
        // frame size. On success the stream stands anywhere, so readers must seek to dataOffset.
        juce::String parseWav (juce::InputStream& in, juce::int64 fileSize, bool rf64, const AudioLimits& limits, PcmLayout& pcm)
        {
            bool haveFormat = false;
            // -1 means that no ds64 chunk was seen, which differs from one that gives a size of 0.
            juce::int64 rf64DataSize = -1;
            juce::int64 position = 12;
            while (position + 8 <= fileSize)
            {
                unsigned char head[8];
                if (! readAt (in, position, head, 8))
                    break;
                // Held in 64 bits so that adding a size near 4 GiB to position cannot overflow.
                const auto size = (juce::int64) le32 (head + 4);
                const auto body = position + 8;

                if (std::memcmp (head, "ds64", 4) == 0 && size >= 16)
                {
                    unsigned char sizes[16];
                    if (! readAt (in, body, sizes, 16))
                        return "damaged header";
                    // The first eight bytes hold the size of the whole file; the data size follows
                    // them.
                    const auto dataSize = le64 (sizes + 8);
                    // Compared as unsigned before the cast, since a value above the signed range
                    // would turn negative and pass as small.
                    rf64DataSize = dataSize > (juce::uint64) fileSize ? fileSize : (juce::int64) dataSize;
                }
                else if (std::memcmp (head, "fmt ", 4) == 0)
                {
                    if (size < 16)
                        return "damaged header";
                    // Zeroed because the common chunk has only 16 bytes; the fields beyond a short
                    // chunk then read as 0.
                    unsigned char format[40] {};
                    if (! readAt (in, body, format, (int) juce::jmin ((juce::int64) 40, size)))
                        return "damaged header";
                    auto tag = le16 (format);
                    if (tag == 0xfffe && size >= 40)
                        tag = le16 (format + 24);   // the extensible form names the real one here
                    if (tag != 1 && tag != 3)
                        return "unsupported WAV encoding";
                    // Byte offsets in the chunk: channels at 2, rate at 4 and bits per sample at
                    // 14. Tag 3 is floating point, tag 1 integer.
                    if (auto error = checkPcm (le16 (format + 2), le16 (format + 14), tag == 3, (double) le32 (format + 4), limits, pcm);
                        error.isNotEmpty())
                        return error;
                    pcm.unsignedBytes = pcm.width == 1;
                    haveFormat = true;
                }
                else if (std::memcmp (head, "data", 4) == 0)
                {
                    if (! haveFormat)
                        return "audio data before its format";
                    auto bytes = size;
                    // In RF64 a 32-bit size of all ones says that the real size stands in ds64. A
                    // smaller value is taken as it is.
                    if (rf64 && size == 0xffffffff && rf64DataSize >= 0)
                        bytes = rf64DataSize;
                    // A cut-off file gives what it has: if the chunk claims 1000000 bytes and
                    // 400000 remain, 16-bit stereo yields 100000 frames.
                    bytes = juce::jmin (bytes, fileSize - body);
                    pcm.dataOffset = body;
                    pcm.frames = bytes / (pcm.width * pcm.channels);
                    return {};
                }
                // Chunks are padded to an even length that their size does not include: a size of
                // 5 moves position by 8 + 5 + 1 = 14. Every round advances by at least 8, so the
                // walk ends even on sizes of 0.
                position = body + size + (size & 1);
            }
            return haveFormat ? "no audio data" : "no format";
        }

        // The same walk as parseWav with big-endian sizes. COMM must come before SSND, since it
        // supplies both the frame size and the claimed frame count.
        juce::String parseAiff (juce::InputStream& in, juce::int64 fileSize, bool aifc, const AudioLimits& limits, PcmLayout& pcm)
        {
            bool haveHeader = false;
            juce::int64 headerFrames = 0;
            juce::int64 position = 12;
            while (position + 8 <= fileSize)
            {
                unsigned char head[8];
                if (! readAt (in, position, head, 8))
                    break;
                const auto size = (juce::int64) be32 (head + 4);
                const auto body = position + 8;

                if (std::memcmp (head, "COMM", 4) == 0)
                {
                    if (size < 18)
                        return "damaged header";
                    // Plain AIFF has 18 bytes here; AIFC adds the four-character compression kind
                    // at 18, which is why 22 are read.
                    unsigned char comm[22] {};
                    if (! readAt (in, body, comm, (int) juce::jmin ((juce::int64) 22, size)))
                        return "damaged header";

                    // The rate is an 80-bit float: sign, 15-bit exponent, 64-bit mantissa.
                    const auto* r = comm + 8;
                    // The bias of 16383 is taken off, and the top bit of r[0] is the sign, tested
                    // apart below.
                    const int exponent = ((r[0] & 0x7f) << 8 | r[1]) - 16383;
                    juce::uint64 mantissa = 0;
                    for (int i = 0; i < 8; ++i)
                        mantissa = (mantissa << 8) | r[2 + i];
                    // The mantissa has its leading 1 written out, hence the 63. For 44100 the
                    // exponent is 15 and the mantissa 0xAC44 followed by zeros, so scaling by 2 to
                    // the power 15 - 63 gives 44100. Negative rates, rates below 1 and huge
                    // exponents become 0.0.
                    const double rate = (r[0] & 0x80) != 0 || exponent < 0 || exponent > 40
                                            ? 0.0 : std::ldexp ((double) mantissa, exponent - 63);

                    bool isFloat = false;
                    bool littleEndian = false;
                    const int bits = be16 (comm + 6);
                    if (aifc)
                    {
                        if (size < 22)
                            return "damaged header";
                        const auto* kind = reinterpret_cast<const char*> (comm + 18);
                        // sowt holds integers with the low byte first. The other accepted kinds,
                        // the float ones included, are read with the high byte first.
                        if (std::memcmp (kind, "sowt", 4) == 0)
                            littleEndian = true;
                        else if (std::memcmp (kind, "fl32", 4) == 0 || std::memcmp (kind, "FL32", 4) == 0
                                 || std::memcmp (kind, "fl64", 4) == 0 || std::memcmp (kind, "FL64", 4) == 0)
                            isFloat = true;
                        else if (std::memcmp (kind, "NONE", 4) != 0 && std::memcmp (kind, "twos", 4) != 0)
                            return "compressed AIFF is not read";
                    }
                    // The field is signed: 0xffff becomes -1 and is refused as a channel count
                    // instead of counting as 65535.
                    const int channels = (int) (juce::int16) be16 (comm);
                    // For float kinds the sample size in the header only decides between 64 bits
                    // and 32; any value other than 64 is taken as 32.
                    if (auto error = checkPcm (channels, isFloat && bits != 64 ? 32 : bits, isFloat, rate, limits, pcm);
                        error.isNotEmpty())
                        return error;
                    pcm.bigEndian = ! littleEndian;
                    headerFrames = be32 (comm + 2);
                    haveHeader = true;
                }
                else if (std::memcmp (head, "SSND", 4) == 0)
                {
                    if (! haveHeader)
                        return "sound data before its header";
                    unsigned char offsets[8];
                    if (size < 8 || ! readAt (in, body, offsets, 8))
                        return "damaged sound data";
                    // SSND starts with an offset and a block size of four bytes each. Only the
                    // offset is used: the samples start that many bytes after these eight.
                    const auto skip = (juce::int64) be32 (offsets);
                    const auto start = body + 8 + skip;
                    // Held at 0 twice, so an offset beyond the chunk or the file gives no frames
                    // rather than a negative count. A size of 1008 with offset 0 leaves 1000
                    // bytes.
                    auto bytes = juce::jmax ((juce::int64) 0, size - 8 - skip);
                    bytes = juce::jmin (bytes, juce::jmax ((juce::int64) 0, fileSize - start));
                    pcm.dataOffset = start;
                    // The smaller of the header's count and what the bytes allow, so neither an
                    // overstated header nor trailing bytes add frames.
                    pcm.frames = juce::jmin (headerFrames, bytes / (pcm.width * pcm.channels));
                    return {};
                }
                position = body + size + (size & 1);
            }
            return haveHeader ? "no sound data" : "no header";
        }

        // Turns one sample into a float; b must point at pcm.width readable bytes. Integers come
        // out from -1 up to just below 1, floats may lie outside that range.
        float sampleAt (const unsigned char* b, const PcmLayout& pcm)
        {
            if (pcm.isFloat)
            {
                unsigned char bytes[8];
                // Puts the bytes in order from lowest to highest, which is what the memcpy below
                // needs on a little-endian host.
                for (int i = 0; i < pcm.width; ++i)
                    bytes[i] = pcm.bigEndian ? b[pcm.width - 1 - i] : b[i];
                if (pcm.width == 4)
                {
                    float f;
                    std::memcpy (&f, bytes, 4);
                    return f;
                }
                double d;
                std::memcpy (&d, bytes, 8);
                // Limited before the cast because a double can exceed what a float holds.
                return std::isfinite (d) ? (float) juce::jlimit (-1.0e6, 1.0e6, d) : 0.0f;
            }

            // Left-justified integers: the first byte of a big-endian sample is the highest.
            juce::uint32 value = 0;
            // Each sample fills the value from the top and leaves unused low bytes 0, so one
            // divisor serves all widths. Little-endian 16-bit bytes 00 40 become 0x40000000, which
            // is 0.5.
            for (int i = 0; i < pcm.width; ++i)
            {
                const auto byte = pcm.bigEndian ? b[i] : b[pcm.width - 1 - i];
                value |= (juce::uint32) byte << (24 - 8 * i);
            }
            // Flipping the top bit moves unsigned to signed: byte 0x80 becomes 0.0 and byte 0
            // becomes -1.0.
            if (pcm.unsignedBytes)
                value ^= 0x80000000u;
            return (float) ((double) (juce::int32) value / 2147483648.0);
        }

        // Streams frames from the file on demand instead of holding them all. Reads share the
        // stream's position and one byte buffer, so an instance serves one thread at a time. The
        // base class takes ownership of the stream.
        class PcmReader : public juce::AudioFormatReader
        {
        public:
            PcmReader (juce::InputStream* source, const PcmLayout& layout, const juce::String& format)
                : juce::AudioFormatReader (source, format), pcm (layout)
            {
                sampleRate = pcm.rate;
                numChannels = static_cast<unsigned int> (pcm.channels);
                // Describes what readSamples delivers, not what the file stores: sampleAt converts
                // every width to a float.
                bitsPerSample = 32;
                usesFloatingPointData = true;
                lengthInSamples = pcm.frames;
            }

            // Works in chunks of at most 4096 frames. Whatever the file cannot supply is written
            // as silence, so the destination is filled completely and the result is true even
            // after a failed read.
            bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override
            {
                const int frameBytes = pcm.width * pcm.channels;
                while (numSamples > 0)
                {
                    const int count = juce::jmin (numSamples, chunk);
                    // Near the end only part of the chunk exists: asking for 1000 frames with 300
                    // left reads 300 and leaves 700 to be zeroed. Past the end it is 0 and nothing
                    // is read.
                    const auto available = juce::jlimit ((juce::int64) 0, (juce::int64) count, pcm.frames - startSampleInFile);
                    int got = 0;
                    if (available > 0 && input->setPosition (pcm.dataOffset + startSampleInFile * frameBytes))
                        got = juce::jmax (0, input->read (bytes.data(), (int) available * frameBytes) / frameBytes);

                    // Channels the file does not have are filled with zeros, and null destinations
                    // are skipped as the base class allows them.
                    for (int ch = 0; ch < numDestChannels; ++ch)
                    {
                        if (destChannels[ch] == nullptr)
                            continue;
                        // The interface passes int pointers for float data too;
                        // usesFloatingPointData tells the caller how to read them.
                        auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer;
                        for (int i = 0; i < count; ++i)
                            dest[i] = i < got && ch < pcm.channels
                                          ? sampleAt (bytes.data() + (size_t) i * (size_t) frameBytes + (size_t) (ch * pcm.width), pcm)
                                          : 0.0f;
                    }
                    startOffsetInDestBuffer += count;
                    startSampleInFile += count;
                    numSamples -= count;
                }
                return true;
            }

        private:
            static constexpr int chunk = 4096;
            // Must stay declared before bytes, whose initialiser uses the width and channel count
            // to size the buffer: 16-bit stereo takes 4096 * 4 = 16384 bytes.
            PcmLayout pcm;
            std::vector<unsigned char> bytes = std::vector<unsigned char> ((size_t) chunk * (size_t) pcm.width * (size_t) pcm.channels);
        };

        // Reads a parsed WAV or AIFF body into two channels. The parser must have succeeded, as
        // frameBytes is used as a divisor.
        juce::String decodePcm (juce::InputStream& in, const PcmLayout& pcm, const AudioLimits& limits, DecodedAudio& out)
        {
            // The smaller of the time limit and the file's length also serves as the builder's
            // cap, so the last append fits exactly.
            const auto frames = (int) juce::jmin ((juce::int64) maxFrames (pcm.rate, limits), pcm.frames);
            const int frameBytes = pcm.width * pcm.channels;
            constexpr int chunk = 8192;

            StereoBuilder builder (frames);
            juce::HeapBlock<unsigned char> bytes;
            std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
            try
            {
                bytes.malloc ((size_t) frameBytes * chunk);
            }
            catch (const std::bad_alloc&)
            {
                return "out of memory";
            }
            if (! in.setPosition (pcm.dataOffset))
                return "unreadable";

            while (builder.size() < frames)
            {
                const int wanted = juce::jmin (chunk, frames - builder.size());
                const int got = in.read (bytes.get(), wanted * frameBytes) / frameBytes;
                if (got <= 0)
                    break;   // the file shrank meanwhile: keep what was there
                for (int i = 0; i < got; ++i)
                {
                    const auto* frame = bytes.get() + (size_t) i * (size_t) frameBytes;
                    left[(size_t) i] = sampleAt (frame, pcm);
                    // Mono is copied to the right channel; of files with more than two channels
                    // only the first two are used.
                    right[(size_t) i] = pcm.channels > 1 ? sampleAt (frame + pcm.width, pcm) : left[(size_t) i];
                }
                if (! builder.append (left.data(), right.data(), got))
                    return "out of memory";
            }
            if (! builder.finish (out.buffer))
                return "out of memory";
            out.sampleRate = pcm.rate;
            out.fileChannels = pcm.channels;
            return {};
        }

        //==============================================================================
        struct FlacDecoding
        {
            // Holds the state the library's callbacks share through their client pointer. It keeps
            // a reference to the limits, which must outlive the decoding.
            const AudioLimits& limits;
            // Null until an acceptable stream header has arrived; both callbacks use this as the
            // sign of whether decoding may start.
            std::unique_ptr<StereoBuilder> builder;
            unsigned channels = 0, bits = 0;
            double rate = 0.0;
            juce::String error;
            std::vector<float> left, right;
        };

        // Called by the library for each decoded block. It needs the builder made by flacMetadata,
        // so audio without a header before it aborts the decoding.
        FLAC__StreamDecoderWriteStatus flacWrite (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* client)
        {
            auto& d = *static_cast<FlacDecoding*> (client);
            if (d.builder == nullptr)
            {
                if (d.error.isEmpty())
                    d.error = "no stream header";
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            }
            // The scale and the number of channel pointers depend on these values, so a block that
            // differs from the header is refused.
            if (frame->header.channels != d.channels || frame->header.bits_per_sample != d.bits)
            {
                d.error = "stream changes its format";
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            }
            const auto count = (int) frame->header.blocksize;
            d.left.resize ((size_t) count);
            d.right.resize ((size_t) count);
            // Full scale becomes 1: for 16 bits the factor is 1 / 32768. checkPcm has limited bits
            // to 8 through 32, so the shift stays between 7 and 31.
            const double scale = 1.0 / (double) (1u << (d.bits - 1));
            for (int i = 0; i < count; ++i)
            {
                d.left[(size_t) i] = (float) (buffer[0][i] * scale);
                d.right[(size_t) i] = (float) ((d.channels > 1 ? buffer[1][i] : buffer[0][i]) * scale);
            }
            if (! d.builder->append (d.left.data(), d.right.data(), count))
            {
                d.error = "out of memory";
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            }
            // Abort is also the normal way to stop at the cap; decodeFlac tells it from a failure
            // by asking whether the builder is full.
            return d.builder->isFull() ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        void flacMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
        {
            auto& d = *static_cast<FlacDecoding*> (client);
            // Only the first stream header counts: once a builder or an error exists, later ones
            // change nothing.
            if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || d.builder != nullptr || d.error.isNotEmpty())
                return;
            const auto& info = metadata->data.stream_info;
            // Only the verdict of checkPcm is wanted here; FLAC samples do not pass through
            // sampleAt.
            PcmLayout unused;
            d.error = checkPcm ((int) info.channels, (int) info.bits_per_sample, false, (double) info.sample_rate, d.limits, unused);
            if (d.error.isNotEmpty())
                return;
            d.channels = info.channels;
            d.bits = info.bits_per_sample;
            d.rate = info.sample_rate;
            d.builder = std::make_unique<StereoBuilder> (maxFrames (d.rate, d.limits));
        }

        // The library requires an error callback. Doing nothing lets it look for the next intact
        // frame and go on, so damaged blocks are missing rather than fatal.
        void flacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

        juce::String decodeFlac (const juce::File& file, const AudioLimits& limits, DecodedAudio& out)
        {
            auto* decoder = FLAC__stream_decoder_new();
            if (decoder == nullptr)
                return "out of memory";
            // The decoder keeps a pointer to d, so d has to stay in place until the decoder is
            // deleted below.
            FlacDecoding d { limits, {}, 0, 0, 0.0, {}, {}, {} };
            if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), flacWrite, flacMetadata,
                                                flacError, &d) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            {
                FLAC__stream_decoder_delete (decoder);
                return "unreadable";
            }
            // Runs the callbacks above until the end or an abort. The outcome is then read from d,
            // because stopping at the cap ends this call early too.
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
            FLAC__stream_decoder_finish (decoder);
            FLAC__stream_decoder_delete (decoder);

            // An error no longer matters once the cap was reached, since all the frames wanted are
            // already there.
            if (d.error.isNotEmpty() && ! (d.builder != nullptr && d.builder->isFull()))
                return d.error;
            if (d.builder == nullptr)
                return "no stream header";
            if (! d.builder->finish (out.buffer))
                return "out of memory";
            out.sampleRate = d.rate;
            out.fileChannels = (int) d.channels;
            return {};
        }

        //==============================================================================
        juce::String decodeOgg (const juce::File& file, const AudioLimits& limits, DecodedAudio& out)
        {
            OggVorbis_File vorbis;
            if (ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis) != 0)
                return "unreadable";

            // Releases the decoder's state on every return below. It is declared after ov_fopen
            // succeeded, since a failed open leaves nothing to clear.
            struct Closer
            {
                OggVorbis_File& f;
                ~Closer() { ov_clear (&f); }
            } closer { vorbis };

            const auto* info = ov_info (&vorbis, -1);
            PcmLayout layout;
            if (info == nullptr)
                return "unreadable";
            // The library delivers 32-bit floats, so the size given always passes and only
            // channels and rate are really tested.
            if (auto error = checkPcm (info->channels, 32, true, (double) info->rate, limits, layout); error.isNotEmpty())
                return error;

            const int channels = info->channels;
            const long rate = info->rate;
            StereoBuilder builder (maxFrames ((double) rate, limits));
            int holes = 0;
            while (! builder.isFull())
            {
                float** pcm = nullptr;
                int link = 0;
                const auto got = ov_read_float (&vorbis, &pcm, 4096, &link);
                // A hole is a gap in the data, after which decoding can continue. The first 999
                // are skipped; the thousandth falls through and ends the loop as the end of the
                // file does.
                if (got == OV_HOLE && ++holes < 1000)
                    continue;
                if (got <= 0)
                    break;
                // A file can chain several streams, and link names the one this block came from.
                // One builder holds one rate and channel count.
                const auto* now = ov_info (&vorbis, link);
                if (now == nullptr || now->channels != channels || now->rate != rate)
                    break;   // a chained stream of another kind: what came before is the file
                // The pointers lead into the library's own memory and last until its next call, so
                // the block is copied at once. Mono passes channel 0 twice.
                if (! builder.append (pcm[0], pcm[channels > 1 ? 1 : 0], (int) got))
                    return "out of memory";
            }
            if (! builder.finish (out.buffer))
                return "out of memory";
            out.sampleRate = (double) rate;
            out.fileChannels = channels;
            return {};
        }
    }

    // Opens a WAV or AIFF file for streaming and returns null with a reason on failure. Channel
    // count and rate are held to the limits, but maxSeconds does not shorten the reader. error may
    // be null; success clears it.
    std::unique_ptr<juce::AudioFormatReader> openPcmReader (const juce::File& file, const AudioLimits& limits, juce::String* error)
    {
        const auto fail = [&] (const juce::String& why)
        {
            if (error != nullptr)
                *error = why;
            return std::unique_ptr<juce::AudioFormatReader>();
        };
        // Tested before opening, because merely opening a FIFO can block.
        if (! isRegularFile (file))
            return fail ("not a regular file");

        auto in = std::make_unique<juce::FileInputStream> (file);
        unsigned char head[12] {};
        if (! in->openedOk())
            return fail ("cannot be opened");
        const auto fileSize = in->getTotalLength();
        if (fileSize < 12 || in->read (head, 12) != 12)
            return fail ("too short");

        const auto is = [&] (int at, const char* tag) { return std::memcmp (head + at, tag, 4) == 0; };
        PcmLayout pcm;
        juce::String why, format;
        // Signature, form type and extension must all agree, so a WAV file named .aif is refused.
        if ((is (0, "RIFF") || is (0, "RF64")) && is (8, "WAVE") && file.hasFileExtension ("wav;bwf"))
        {
            why = parseWav (*in, fileSize, is (0, "RF64"), limits, pcm);
            format = "WAV";
        }
        else if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")) && file.hasFileExtension ("aif;aiff;aifc"))
        {
            why = parseAiff (*in, fileSize, is (8, "AIFC"), limits, pcm);
            format = "AIFF";
        }
        else
            why = "not an uncompressed WAV or AIFF file";
        if (why.isNotEmpty())
            return fail (why);
        if (error != nullptr)
            *error = {};
        // The reader owns the stream from here on. Where the parser left the position does not
        // matter, as readSamples seeks before each read.
        return std::make_unique<PcmReader> (in.release(), pcm, format);
    }

    // Decodes a whole file to two channels. A valid file without any frames still succeeds with an
    // empty buffer, so callers that need sound must check the length. out is reset first and holds
    // only defaults after a failure.
    bool decodeAudioFile (const juce::File& file, const AudioLimits& limits, DecodedAudio& out, juce::String* error)
    {
        out = DecodedAudio();
        const auto fail = [&] (const juce::String& why)
        {
            // Reset again because a branch below may have set the format, or part of the audio,
            // before the failure was known.
            out = DecodedAudio();
            if (error != nullptr)
                *error = why;
            return false;
        };

        // A FIFO or device would block the reader or feed it endless data.
        if (! isRegularFile (file))
            return fail ("not a regular file");

        juce::FileInputStream in (file);
        unsigned char head[12] {};
        if (! in.openedOk())
            return fail ("cannot be opened");
        const auto fileSize = in.getTotalLength();
        if (fileSize < 12 || in.read (head, 12) != 12)
            return fail ("too short");

        // The name must fit the content too, as the framework's readers are chosen by name.
        juce::String why;
        const auto is = [&] (int at, const char* tag) { return std::memcmp (head + at, tag, 4) == 0; };
        const auto named = [&] (juce::StringRef extensions) { return file.hasFileExtension (extensions); };
        if (! named ("wav;bwf;aif;aiff;aifc;flac;ogg"))
            why = "not an audio file this program reads";
        else if ((is (0, "RIFF") || is (0, "RF64")) && is (8, "WAVE") && named ("wav;bwf"))
        {
            PcmLayout pcm;
            why = parseWav (in, fileSize, is (0, "RF64"), limits, pcm);
            // The layout is complete only when the parser reported no error, so decoding waits for
            // that.
            if (why.isEmpty())
                why = decodePcm (in, pcm, limits, out);
            out.format = "WAV";
        }
        else if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")) && named ("aif;aiff;aifc"))
        {
            PcmLayout pcm;
            why = parseAiff (in, fileSize, is (8, "AIFC"), limits, pcm);
            if (why.isEmpty())
                why = decodePcm (in, pcm, limits, out);
            out.format = "AIFF";
        }
        else if (is (0, "fLaC") && named ("flac"))
        {
            // The library opens the file itself by path; the stream opened above served only to
            // read the signature.
            why = decodeFlac (file, limits, out);
            out.format = "FLAC";
        }
        else if (is (0, "OggS") && named ("ogg"))
        {
            why = decodeOgg (file, limits, out);
            out.format = "Ogg Vorbis";
        }
        else
            why = "not an audio file this program reads";

        // The branches meet here: each has left a reason or an empty string in why, so failure is
        // handled in one place.
        if (why.isNotEmpty())
            return fail (why);
        if (error != nullptr)
            *error = {};
        return true;
    }
}
