/*
 * Draws bytes from the kernel with getrandom and builds unbiased bounded numbers on them. Both
 * loops stop after 64 rounds and report failure, so neither can hang.
 */
#include "SecureRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace zplat
{
    bool secureRandom (void* bytes, std::size_t size) noexcept
    {
        auto* at = static_cast<unsigned char*> (bytes);
        for (int tries = 0; size > 0 && tries < 64; ++tries)
        {
            const auto got = ::getrandom (at, size, 0);
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // getrandom may deliver fewer bytes than asked; the next round fetches the rest.
            at += got;
            size -= (std::size_t) got;
        }
        return size == 0;
    }

    bool secureUniform (std::uint32_t range, std::uint32_t& out) noexcept
    {
        if (range == 0)
            return false;
        // Uniform by drawing again above the last whole multiple of the range.
        const std::uint32_t limit = (0xFFFFFFFFu / range) * range;
        for (int attempt = 0; attempt < 64; ++attempt)
        {
            std::uint32_t value = 0;
            if (! secureRandom (&value, sizeof (value)))
                return false;
            // For range 10 the limit is 4294967290; the six values from there up would favour 0 to
            // 5.
            if (value < limit)
            {
                out = value % range;
                return true;
            }
        }
        return false;
    }
}
