#include "platform/Threads.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

    bool runBehindOtherThreads()
    {
        // On Linux a thread's niceness is its own, set through its thread id.
        const auto self = (id_t) ::syscall (SYS_gettid);
        errno = 0;
        const int now = ::getpriority (PRIO_PROCESS, self);
        if (now == -1 && errno != 0)
            return false;
        return ::setpriority (PRIO_PROCESS, self, std::min (now + 10, 19)) == 0;
    }
}
