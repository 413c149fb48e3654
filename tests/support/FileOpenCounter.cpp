// The checked wrappers of the C library would clash with the definitions below.
#undef _FORTIFY_SOURCE

#include "tests/support/FileOpenCounter.h"

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>

namespace ztest
{
    namespace
    {
        // Null while no counter lives on this thread; opens are then passed on uncounted. Being
        // per thread, it needs no lock, and files opened by other threads never reach this
        // thread's counter.
        thread_local FileOpenCounter* activeCounter = nullptr;

        void counted() noexcept
        {
            if (activeCounter != nullptr)
                activeCounter->opened();
        }

        // RTLD_NEXT looks past this definition to the following one in the search order, so a
        // wrapper does not find and call itself.
        template <typename Function>
        Function next (const char* name) noexcept
        {
            return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        }

        // The caller passes a mode only with these flags, and reading an absent argument is
        // undefined. O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared: a
        // plain directory open must not match.
        int modeOf (int flags, va_list args) noexcept
        {
            return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg (args, int) : 0;
        }
    }

    // Counters nest as a stack: the inner one takes the opens until its destructor restores the
    // outer, so they must end in reverse order on the same thread.
    FileOpenCounter::FileOpenCounter() noexcept : previous (activeCounter)
    {
        activeCounter = this;
    }

    FileOpenCounter::FileOpenCounter (std::function<void()> p) : FileOpenCounter()
    {
        probe = std::move (p);
    }

    FileOpenCounter::~FileOpenCounter()
    {
        activeCounter = previous;
    }

    void FileOpenCounter::opened() noexcept
    {
        ++opens;
        // A file opened by the probe is still counted, but the flag stops the probe from calling
        // itself without end.
        if (probe && ! probing)
        {
            probing = true;
            probe();
            probing = false;
        }
    }
}

// Each entry point counts and hands the call to the C library's own.
extern "C"
{
    int open (const char* path, int flags, ...)
    {
        va_list args;
        va_start (args, flags);
        const int mode = ztest::modeOf (flags, args);
        va_end (args);
        // Counting comes before the real call, so failed opens count too and the probe runs before
        // the file is open.
        ztest::counted();
        static const auto real = ztest::next<int (*) (const char*, int, ...)> ("open");
        return real (path, flags, mode);
    }

    int open64 (const char* path, int flags, ...)
    {
        va_list args;
        va_start (args, flags);
        const int mode = ztest::modeOf (flags, args);
        va_end (args);
        ztest::counted();
        static const auto real = ztest::next<int (*) (const char*, int, ...)> ("open64");
        return real (path, flags, mode);
    }

    int openat (int folder, const char* path, int flags, ...)
    {
        va_list args;
        va_start (args, flags);
        const int mode = ztest::modeOf (flags, args);
        va_end (args);
        ztest::counted();
        static const auto real = ztest::next<int (*) (int, const char*, int, ...)> ("openat");
        return real (folder, path, flags, mode);
    }

    FILE* fopen (const char* path, const char* mode)
    {
        ztest::counted();
        static const auto real = ztest::next<FILE* (*) (const char*, const char*)> ("fopen");
        return real (path, mode);
    }
}
