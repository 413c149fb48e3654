#pragma once

#include <functional>

namespace ztest
{
    // Counts the files the current thread opens while it is alive, so a test can show that
    // audio-thread code does no file I/O. Linking it interposes open, open64, openat and fopen.
    // A probe, when given, runs at each counted open (it must open no file itself), so a test
    // can check what holds at that moment, for example that no lock is held.
    class FileOpenCounter
    {
    public:
        FileOpenCounter() noexcept;
        explicit FileOpenCounter (std::function<void()> probe);
        ~FileOpenCounter();

        int count() const noexcept { return opens; }

        // Called by the interposed entry points.
        void opened() noexcept;

    private:
        int opens = 0;
        std::function<void()> probe;
        bool probing = false;
        FileOpenCounter* previous = nullptr;

        FileOpenCounter (const FileOpenCounter&) = delete;
        FileOpenCounter& operator= (const FileOpenCounter&) = delete;
    };
}
