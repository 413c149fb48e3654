#include "platform/Threads.h"

namespace zplat
{
    juce::String threadName (const juce::String& name)
    {
        const char* bytes = name.toRawUTF8();
        const auto size = (int) name.getNumBytesAsUTF8();
        if (size <= maxThreadNameBytes)
            return name;

        // Back to the start of the character that the cut would split (continuation bytes are
        // 10xxxxxx).
        int cut = maxThreadNameBytes;
        while (cut > 0 && (static_cast<unsigned char> (bytes[cut]) & 0xc0) == 0x80)
            --cut;
        return juce::String::fromUTF8 (bytes, cut);
    }
}
