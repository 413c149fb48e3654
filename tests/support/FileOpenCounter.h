#pragma once

namespace ztest
{
    // Counts the files the current thread opens while it is alive, so a test can show that
    // audio-thread code does no file I/O. Linking it interposes open, open64, openat and fopen.
    class FileOpenCounter
    {
    public:
        FileOpenCounter() noexcept;
        ~FileOpenCounter();

        int count() const noexcept { return opens; }

    private:
        int opens = 0;
        FileOpenCounter* previous = nullptr;

        FileOpenCounter (const FileOpenCounter&) = delete;
        FileOpenCounter& operator= (const FileOpenCounter&) = delete;
    };
}
