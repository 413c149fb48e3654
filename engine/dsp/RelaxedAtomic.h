#pragma once

#include <atomic>

namespace zdsp
{
    // A plain value that one thread writes and another reads, such as a setting the user interface
    // changes while the audio thread plays. Every access is a relaxed atomic, so a reader never sees a
    // torn value; unlike std::atomic it can be copied, so records made of these stay plain records.
    template <typename Type>
    struct RelaxedAtomic
    {
        RelaxedAtomic() noexcept = default;
        RelaxedAtomic (Type initial) noexcept : value (initial) {}
        RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}

        RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
        {
            store (other.load());
            return *this;
        }

        RelaxedAtomic& operator= (Type newValue) noexcept
        {
            store (newValue);
            return *this;
        }

        operator Type() const noexcept { return load(); }
        Type load() const noexcept { return value.load (std::memory_order_relaxed); }
        void store (Type newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

        std::atomic<Type> value { Type() };
    };
}
