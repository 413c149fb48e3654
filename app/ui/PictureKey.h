#pragma once

#include "app/core/Lang.h"
#include "app/ui/Look.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace zdaw
{
    // A hash (FNV-1a) over what a kept picture or a painted area shows: when the key of what
    // is there now differs from the key it was painted with, it is painted again.
    struct PictureKey
    {
        uint64_t h = 1469598103934665603ull;

        void bytes (const void* data, size_t size)
        {
            const auto* p = static_cast<const unsigned char*> (data);
            for (size_t k = 0; k < size; ++k)
                h = (h ^ p[k]) * 1099511628211ull;
        }
        template <typename Value>
        void operator() (Value value)
        {
            bytes (&value, sizeof (value));
        }
        void text (const juce::String& t)
        {
            (*this) (t.getNumBytesAsUTF8());
            bytes (t.toRawUTF8(), t.getNumBytesAsUTF8());
        }
        // The theme, its palette and the interface language, which every picture shows.
        void lookAndLanguage()
        {
            const auto& lk = look();
            (*this) (lk.theme);
            (*this) (lk.panelAlpha);
            (*this) (lk.glow);
            for (int k = 0; k < Palette::numSlots; ++k)
                (*this) (lk.pal.slot (k).getARGB());
            (*this) (uiLang());
        }
    };
} // namespace zdaw
