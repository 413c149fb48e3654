/*
 * Turns PNG or JPEG data from memory or a file into a premultiplied ARGB image, or gives an
 * invalid image and a short reason. decodeImageFile checks and reads the file, then passes its
 * bytes to decodeImage, which picks decodePng or decodeJpeg by the leading bytes. Both decoders
 * take the same path: read the header, compare its size with the limits, reserve the pixel buffer,
 * read the rows, convert them with toImage. Reading the header and the rows sits in small helpers
 * with a setjmp of their own, so a library error comes back as false and the decoder's own objects
 * are destroyed normally.
 */
#include "Images.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
#include <sys/stat.h>

#include <jpeglib.h>
#include <png.h>

namespace zplat
{
    namespace
    {
        // Works in 64 bits, so the product cannot wrap for sides that passed the checks before it.
        // With the default limits 8000 x 5000 is exactly 40,000,000 and passes; 16384 x 16384
        // passes on its sides but fails on its pixel count.
        bool withinLimits (juce::uint64 width, juce::uint64 height, const ImageLimits& limits)
        {
            return width >= 1 && height >= 1 && width <= (juce::uint64) limits.maxWidth
                   && height <= (juce::uint64) limits.maxHeight && width * height <= (juce::uint64) limits.maxPixels;
        }

        // Straight RGBA (or RGB) rows into the framework's premultiplied ARGB image.
        juce::Image toImage (const std::vector<unsigned char>& pixels, int width, int height, int channels)
        {
            // Not cleared (false), since the loops below write every pixel.
            juce::Image image (juce::Image::ARGB, width, height, false);
            const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
            {
                const auto* row = pixels.data() + (size_t) y * (size_t) width * (size_t) channels;
                for (int x = 0; x < width; ++x)
                {
                    const auto* p = row + (size_t) x * (size_t) channels;
                    // An RGB source has no fourth byte of its own: p[3] would belong to the next
                    // pixel.
                    juce::PixelARGB pixel (channels == 4 ? p[3] : 255, p[0], p[1], p[2]);
                    // The framework expects colours already multiplied by alpha: pure red at alpha
                    // 128 is stored with red near 128, not 255.
                    pixel.premultiply();
                    *reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y)) = pixel;
                }
            }
            return image;
        }

        //==============================================================================
        // libpng reports errors by jumping back to the last setjmp; the functions that call it
        // hold no object with a destructor, so the jump skips nothing.
        struct PngSource
        {
            // Not owned: the caller's bytes have to outlive the reading.
            const unsigned char* data;
            size_t size;
            // Never passes size, which the subtraction in pngRead relies on.
            size_t position;
        };

        void pngRead (png_structp png, png_bytep out, png_size_t count)
        {
            auto* source = static_cast<PngSource*> (png_get_io_ptr (png));
            // Written as a subtraction because position + count could wrap for a huge count. With
            // 90 of 100 bytes handed out, a request for 11 ends the decoding; png_error does not
            // return.
            if (count > source->size - source->position)
                png_error (png, "cut off");
            std::memcpy (out, source->data + source->position, count);
            source->position += count;
        }

        // libpng requires that this handler never returns. The message is dropped, as decodePng
        // gives its own reason for each stage.
        void pngError (png_structp png, png_const_charp) { png_longjmp (png, 1); }
        void pngWarning (png_structp, png_const_charp) {}

        bool pngReadHeader (png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
        {
            // The jump target is valid only while this function runs, so pngReadRows has to set
            // its own.
            if (setjmp (png_jmpbuf (png)) != 0)
                return false;
            png_read_info (png, info);
            *width = png_get_image_width (png, info);
            *height = png_get_image_height (png, info);

            // Everything becomes 8-bit RGBA.
            png_set_expand (png);
            // Keeps the high byte of 16-bit channels, so that each channel takes one byte of the
            // row buffer.
            png_set_strip_16 (png);
            png_set_gray_to_rgb (png);
            // Adds an opaque alpha byte only where there is no alpha channel by now;
            // png_set_expand has already made one from a palette's or colour key's transparency.
            png_set_filler (png, 0xff, PNG_FILLER_AFTER);
            png_set_interlace_handling (png);
            // Brings info up to date with the conversions above; the row size that decodePng
            // checks is right only after this.
            png_read_update_info (png, info);
            return true;
        }

        // Each entry of rows needs room for a full converted row.
        bool pngReadRows (png_structp png, png_bytepp rows)
        {
            if (setjmp (png_jmpbuf (png)) != 0)
                return false;
            png_read_image (png, rows);
            return true;
        }

        juce::Image decodePng (const unsigned char* data, size_t size, const ImageLimits& limits, juce::String& error)
        {
            auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
            if (png == nullptr)
            {
                error = "out of memory";
                return {};
            }
            auto* info = png_create_info_struct (png);
            struct Release
            {
                png_structp& p;
                png_infop& i;
                ~Release() { png_destroy_read_struct (&p, i != nullptr ? &i : nullptr, nullptr); }
            } release { png, info };
            if (info == nullptr)
            {
                error = "out of memory";
                return {};
            }

            // libpng keeps only the address of this object, so it has to live until the last row
            // is read.
            PngSource source { data, size, 0 };
            png_set_read_fn (png, &source, pngRead);
            png_set_user_limits (png, (png_uint_32) limits.maxWidth, (png_uint_32) limits.maxHeight);
            png_set_chunk_malloc_max (png, 8 << 20);   // text and profile chunks can inflate without end

            png_uint_32 width = 0, height = 0;
            if (! pngReadHeader (png, info, &width, &height))
            {
                error = "damaged or oversized PNG header";
                return {};
            }
            if (! withinLimits (width, height, limits))
            {
                error = "image too large";
                return {};
            }
            // The rows are placed width * 4 bytes apart below, while libpng writes its own row
            // size to each: a larger one would run over the next row or the end of the buffer.
            if (png_get_rowbytes (png, info) != (size_t) width * 4)
            {
                error = "unsupported PNG layout";
                return {};
            }

            std::vector<unsigned char> pixels;
            std::vector<png_bytep> rows;
            try
            {
                // Up to 160,000,000 bytes at the default limits, so running out of memory is
                // turned into an error text.
                pixels.resize ((size_t) width * height * 4);
                rows.resize (height);
            }
            catch (const std::bad_alloc&)
            {
                error = "out of memory";
                return {};
            }
            for (png_uint_32 y = 0; y < height; ++y)
                rows[y] = pixels.data() + (size_t) y * width * 4;
            if (! pngReadRows (png, rows.data()))
            {
                error = "damaged PNG";
                return {};
            }
            return toImage (pixels, (int) width, (int) height, 4);
        }

        //==============================================================================
        struct JpegErrors
        {
            // Has to stay the first member: libjpeg knows only this part, and jpegErrorExit casts
            // its address back to the whole struct.
            jpeg_error_mgr manager;
            std::jmp_buf jump;
        };

        void jpegErrorExit (j_common_ptr info) { std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1); }
        // Warnings are ignored, so a JPEG whose damage libjpeg can get over still gives a picture.
        void jpegEmit (j_common_ptr, int) {}
        void jpegOutput (j_common_ptr) {}

        bool jpegReadHeader (jpeg_decompress_struct* info, JpegErrors* errors, const unsigned char* data, size_t size)
        {
            if (setjmp (errors->jump) != 0)
                return false;
            jpeg_mem_src (info, data, (unsigned long) size);
            jpeg_read_header (info, TRUE);
            // Comes after jpeg_read_header, which fills in a choice of its own and would overwrite
            // an earlier value.
            info->out_color_space = JCS_RGB;
            return true;
        }

        // pixels has to hold image_width * image_height * 3 bytes. No scaling is set, so the
        // output has the size found in the header.
        bool jpegReadRows (jpeg_decompress_struct* info, JpegErrors* errors, unsigned char* pixels)
        {
            if (setjmp (errors->jump) != 0)
                return false;
            jpeg_start_decompress (info);
            if (info->output_components != 3)
                return false;
            while (info->output_scanline < info->output_height)
            {
                JSAMPROW row = pixels + (size_t) info->output_scanline * info->output_width * 3;
                if (jpeg_read_scanlines (info, &row, 1) != 1)
                    return false;
            }
            jpeg_finish_decompress (info);
            return true;
        }

        juce::Image decodeJpeg (const unsigned char* data, size_t size, const ImageLimits& limits, juce::String& error)
        {
            jpeg_decompress_struct info {};
            JpegErrors errors {};
            // Fills in the whole table, so the three replacements have to follow it.
            info.err = jpeg_std_error (&errors.manager);
            errors.manager.error_exit = jpegErrorExit;
            errors.manager.emit_message = jpegEmit;
            errors.manager.output_message = jpegOutput;
            jpeg_create_decompress (&info);
            struct Release
            {
                jpeg_decompress_struct& i;
                ~Release() { jpeg_destroy_decompress (&i); }
            } release { info };

            // libjpeg's own working memory is capped too.
            info.mem->max_memory_to_use = 256L << 20;

            if (! jpegReadHeader (&info, &errors, data, size))
            {
                error = "damaged JPEG header";
                return {};
            }
            if (! withinLimits (info.image_width, info.image_height, limits))
            {
                error = "image too large";
                return {};
            }

            std::vector<unsigned char> pixels;
            try
            {
                pixels.resize ((size_t) info.image_width * info.image_height * 3);
            }
            catch (const std::bad_alloc&)
            {
                error = "out of memory";
                return {};
            }
            if (! jpegReadRows (&info, &errors, pixels.data()))
            {
                error = "damaged JPEG";
                return {};
            }
            return toImage (pixels, (int) info.image_width, (int) info.image_height, 3);
        }
    }

    juce::Image decodeImageFile (const juce::File& file, const ImageLimits& limits, juce::String* error)
    {
        constexpr juce::int64 maxFileBytes = 128 << 20;
        juce::MemoryBlock bytes;
        juce::String why;
        struct stat info {};
        // Asked before opening, because opening a pipe could wait for a writer. stat follows
        // links, so a link to a regular file is accepted.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            why = "not a regular file";
        else if (info.st_size > maxFileBytes)
            why = "too large";
        else
        {
            juce::FileInputStream in (file);
            // Asks for one byte more than allowed, so a file that grew after the stat call is
            // noticed instead of being cut.
            if (! in.openedOk() || in.readIntoMemoryBlock (bytes, maxFileBytes + 1) > (size_t) maxFileBytes)
                why = "cannot be read";
        }
        if (why.isNotEmpty())
        {
            if (error != nullptr)
                *error = why;
            return {};
        }
        return decodeImage (bytes.getData(), bytes.getSize(), limits, error);
    }

    juce::Image decodeImage (const void* data, size_t numBytes, const ImageLimits& limits, juce::String* error)
    {
        juce::String why;
        juce::Image image;
        const auto* bytes = static_cast<const unsigned char*> (data);
        // Eight bytes is the longest signature compared below, so no comparison reads past the
        // data.
        if (bytes == nullptr || numBytes < 8)
            why = "not an image";
        else if (std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8) == 0)
            image = decodePng (bytes, numBytes, limits, why);
        else if (bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
            image = decodeJpeg (bytes, numBytes, limits, why);
        else if (std::memcmp (bytes, "GIF87a", 6) == 0 || std::memcmp (bytes, "GIF89a", 6) == 0)
            why = "GIF images are not read";   // the framework's decoder overruns its buffers on damaged files
        else
            why = "not a PNG or JPEG image";

        // Success clears the text, so a reason left from an earlier call does not remain.
        if (error != nullptr)
            *error = image.isValid() ? juce::String() : why;
        return image;
    }
}
