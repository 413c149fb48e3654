#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;

// Inside the platform layer only (it names the media libraries' frame type): turns decoded
// pictures into 32-bit rows (blue, green, red, 255 in memory; top row first) at any size, with
// the colour matrix and range the frame carries (untagged high definition as BT.709). The
// scaler is kept between calls and set up again only when what it converts changes.
namespace zplat
{
    class FrameToBgra
    {
    public:
        FrameToBgra();
        ~FrameToBgra();

        // False for a frame without a picture or an empty output size.
        bool convert (const AVFrame& frame, int outWidth, int outHeight, std::vector<std::uint8_t>& bytes, int& stride);

    private:
        struct Scaler;
        std::unique_ptr<Scaler> scaler;
    };
}
