#pragma once

#include <juce_events/juce_events.h>

#include <cfloat>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

// What every fuzz target shares: the framework started once, with the main thread as its
// message thread, and HOME in a temporary folder so that no file lands in a real one.
namespace zfuzz
{
    inline juce::File home()
    {
        static const juce::File folder = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("zavo-fuzz-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
            f.createDirectory();
            f.getChildFile ("Documents").createDirectory();
            ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1);
            return f;
        }();
        return folder;
    }

    inline void start()
    {
        home();
        // Kept to the end of the process: torn down by the exit handlers it would outlive the
        // objects it deletes.
        static auto* framework = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (framework);
    }

    // The input as a file of the given name under the temporary HOME.
    inline juce::File asFile (const juce::String& name, const uint8_t* data, size_t size)
    {
        const auto file = home().getChildFile (name);
        file.replaceWithData (data, size);
        return file;
    }

    // The input as text, when it is whole UTF-8 (what every file reader insists on first).
    inline bool asText (const uint8_t* data, size_t size, juce::String& text)
    {
        const auto* chars = reinterpret_cast<const char*> (data);
        if (size > (1u << 24) || ! juce::CharPointer_UTF8::isValidString (chars, (int) size))
            return false;
        text = juce::String::fromUTF8 (chars, (int) size);
        return true;
    }

    // A check of what a reader made of the input: a failure ends the run the way a crash does,
    // so libFuzzer keeps the input.
    [[noreturn]] inline void failed (const char* what, const char* file, int line, const juce::String& detail)
    {
        std::fprintf (stderr, "fuzz check failed: %s (%s:%d) %s\n", what, file, line, detail.toRawUTF8());
        std::fflush (stderr);
        std::abort();
    }

    inline bool finite (double value) { return std::isfinite (value); }

    inline bool within (double value, double low, double high) { return std::isfinite (value) && value >= low && value <= high; }

    // The first line where two texts differ, for a check's message.
    inline juce::String firstDifference (const juce::String& a, const juce::String& b)
    {
        juce::StringArray x, y;
        x.addLines (a);
        y.addLines (b);
        for (int i = 0; i < juce::jmax (x.size(), y.size()); ++i)
            if (x[i] != y[i])
                return "line " + juce::String (i + 1) + ": [" + x[i].substring (0, 300) + "] / [" + y[i].substring (0, 300) + "]";
        return {};
    }

    // libFuzzer's time-out alarm (SIGALRM, once a second) interrupts the blocking call of
    // whichever thread it lands on. Threads started while an object of this lives keep it blocked,
    // so the alarm lands on the fuzzing thread, whose own socket calls then retry.
    class AlarmStaysHere
    {
    public:
        AlarmStaysHere()
        {
            sigset_t alarm;
            sigemptyset (&alarm);
            sigaddset (&alarm, SIGALRM);
            pthread_sigmask (SIG_BLOCK, &alarm, &previous);
        }

        ~AlarmStaysHere() { pthread_sigmask (SIG_SETMASK, &previous, nullptr); }

    private:
        sigset_t previous {};
    };

    // Every file under the temporary HOME with its size and time, to see afterwards what a
    // reader wrote and where.
    class WrittenFiles
    {
    public:
        WrittenFiles() : before (snapshot()) {}

        // The files made or changed since the object was made that lie outside every one of the
        // folders given (empty when there is none).
        juce::String outside (std::initializer_list<juce::File> allowed) const
        {
            juce::StringArray stray;
            for (const auto& [path, stamp] : snapshot())
            {
                const auto found = before.find (path);
                if (found != before.end() && found->second == stamp)
                    continue;
                const juce::File file (path);
                bool inside = false;
                for (const auto& folder : allowed)
                    inside = inside || file.isAChildOf (folder);
                if (! inside)
                    stray.add (path);
            }
            return stray.joinIntoString (", ");
        }

    private:
        using Stamps = std::map<juce::String, std::pair<juce::int64, juce::int64>>;

        static Stamps snapshot()
        {
            Stamps stamps;
            for (const auto& entry : juce::RangedDirectoryIterator (home(), true, "*", juce::File::findFiles))
                stamps[entry.getFile().getFullPathName()] = { entry.getFileSize(), entry.getModificationTime().toMilliseconds() };
            return stamps;
        }

        const Stamps before;
    };
}

// Fails the run when the condition does not hold; an optional second argument says what was
// read: ZFUZZ_CHECK (condition) or ZFUZZ_CHECK (condition, text).
#define ZFUZZ_CHECK(...) ZFUZZ_CHECK_WITH (__VA_ARGS__, "", "")
#define ZFUZZ_CHECK_WITH(condition, detail, ...)                                                    \
    do                                                                                              \
    {                                                                                               \
        if (! (condition))                                                                          \
            zfuzz::failed (#condition, __FILE__, __LINE__, juce::String (detail));                  \
    } while (false)

#define ZAVO_FUZZ_INIT                                                   \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                  \
    {                                                                    \
        zfuzz::start();                                                  \
        return 0;                                                        \
    }
