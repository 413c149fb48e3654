#pragma once

#include <cstddef>
#include <cstdint>

namespace zplat
{
    // Fills `bytes` from the system's secure random source (the kernel's, not a process
    // generator); false when it cannot be read.
    bool secureRandom (void* bytes, std::size_t size) noexcept;

    // A uniform number in [0, range) from that source (range above 0); false when it cannot be read.
    bool secureUniform (std::uint32_t range, std::uint32_t& out) noexcept;
}
