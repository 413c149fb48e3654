// ZavoVST as a new user meets it in a host we did not write: Debian's ardour (installed by
// scripts/setup). Its VST3 scanner reads the built bundle from ~/.vst3 of a temporary HOME, and
// its headless Lua session tool plays, saves and reopens the instrument on the dummy back-end
// (ardour_session.lua beside this file). The stand-alone program starts under the virtual
// display without a sound card and quits on SIGTERM.
//
// The program runs in a network namespace with only loopback up (its launcher), and the
// instrument's switcher client is pointed at loopback as well.

#include "instrument/PluginProcessor.h"
#include "instrument/presets/FactoryPresets.h"
#include "instrument/services/UpdateCheck.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

#if defined(ZAVO_INSTRUMENT_VST3_SO) && defined(ZAVO_INSTRUMENT_STANDALONE) &&                               \
    defined(ZAVO_HOST_SESSION_SCRIPT)

namespace
{
    // One finished (or stopped) child process.
    struct Outcome
    {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1; // when it exited by itself
        int signal = 0;    // when a signal ended it
        juce::String output;

        bool clean() const { return started && ! timedOut && signal == 0 && exitCode == 0; }

        juce::String describe() const
        {
            const auto how = ! started     ? juce::String ("did not start")
                             : timedOut    ? juce::String ("hung and was stopped")
                             : signal != 0 ? "ended by signal " + juce::String (signal) + " (" +
                                                 juce::String (strsignal (signal)) + ")"
                                           : "exited with " + juce::String (exitCode);
            return how + "\n--- its output (end) ---\n" + output.getLastCharacters (6000);
        }
    };

    // A child in a process group of its own with the current environment plus extra entries,
    // its standard output and error into a log file.
    class Child
    {
    public:
        Child (const juce::StringArray& args, const juce::StringArray& extraEnv, const juce::File& logFile)
            : log (logFile)
        {
            std::vector<std::string> env;
            for (auto& e : extraEnv)
                env.push_back (e.toStdString());
            for (char** e = environ; *e != nullptr; ++e)
            {
                const std::string entry (*e);
                const auto name = entry.substr (0, entry.find ('=') + 1);
                if (std::none_of (env.begin(), env.end(),
                                  [&] (const std::string& x) { return x.rfind (name, 0) == 0; }))
                    env.push_back (entry);
            }
            std::vector<std::string> argv;
            for (auto& a : args)
                argv.push_back (a.toStdString());

            std::vector<char*> argp, envp;
            for (auto& a : argv)
                argp.push_back (a.data());
            argp.push_back (nullptr);
            for (auto& e : env)
                envp.push_back (e.data());
            envp.push_back (nullptr);

            posix_spawn_file_actions_t files;
            posix_spawn_file_actions_init (&files);
            const auto logPath = log.getFullPathName().toStdString();
            posix_spawn_file_actions_addopen (&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2 (&files, 1, 2);
            posix_spawn_file_actions_addopen (&files, 0, "/dev/null", O_RDONLY, 0);
            posix_spawnattr_t attributes;
            posix_spawnattr_init (&attributes);
            posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup (&attributes, 0);
            outcome.started =
                posix_spawn (&pid, argv[0].c_str(), &files, &attributes, argp.data(), envp.data()) == 0;
            posix_spawnattr_destroy (&attributes);
            posix_spawn_file_actions_destroy (&files);
        }

        ~Child() { stop(); }

        bool running()
        {
            if (! outcome.started || pid <= 0)
                return false;
            int status = 0;
            const auto r = waitpid (pid, &status, WNOHANG);
            if (r == 0)
                return true;
            if (r == pid)
            {
                if (WIFEXITED (status))
                    outcome.exitCode = WEXITSTATUS (status);
                else if (WIFSIGNALED (status))
                    outcome.signal = WTERMSIG (status);
            }
            pid = -1;
            return false;
        }

        void signal (int number)
        {
            if (running())
                ::kill (pid, number);
        }

        // Waits up to timeoutMs for the child to end by itself; after that it and its group are
        // killed and it counts as hung.
        Outcome finish (int timeoutMs)
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
            while (running() && juce::Time::getMillisecondCounterHiRes() < end)
                juce::Thread::sleep (20);
            if (running())
            {
                outcome.timedOut = true;
                stop();
            }
            outcome.output = log.loadFileAsString();
            return outcome;
        }

    private:
        void stop()
        {
            if (running())
            {
                ::kill (-pid, SIGKILL);
                int status = 0;
                waitpid (pid, &status, 0);
                pid = -1;
            }
        }

        juce::File log;
        pid_t pid = -1;
        Outcome outcome;
    };

    // The newest file of a folder whose name fits the pattern (ardour7-lua, /usr/lib/ardour7, ...).
    juce::File newest (const juce::File& folder, const juce::String& pattern, int what)
    {
        auto found = folder.findChildFiles (what, false, pattern);
        found.sort();
        return found.isEmpty() ? juce::File() : found.getLast();
    }

    juce::StringPairArray attributesOf (const juce::String& output, const juce::String& tag)
    {
        juce::StringPairArray result;
        const auto start = output.indexOf ("<" + tag + " ");
        if (start < 0)
            return result;
        if (auto xml = juce::parseXML (
                output.substring (start, output.indexOf (start, ">") + 1).replace (">", "/>")))
            for (int i = 0; i < xml->getNumAttributes(); ++i)
                result.set (xml->getAttributeName (i), xml->getAttributeValue (i));
        return result;
    }

    // The report of a session run: the words of every line, by its first word(s).
    struct Report
    {
        explicit Report (const juce::File& file)
            : lines (juce::StringArray::fromLines (file.loadFileAsString()))
        {
        }

        // The words after the line that starts with key ("values saved", "level new note", ...).
        juce::StringArray after (const juce::String& key) const
        {
            for (auto& line : lines)
                if (line.startsWith (key + " ") || line == key)
                    return juce::StringArray::fromTokens (line.substring (key.length()).trim(), " ", "");
            return {};
        }

        bool has (const juce::String& line) const { return lines.contains (line); }

        juce::StringArray lines;
    };

    std::vector<double> numbers (const juce::StringArray& words)
    {
        std::vector<double> v;
        for (auto& w : words)
            v.push_back (w.getDoubleValue());
        return v;
    }

    class ArdourHost : public ztest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            luaTool = newest (juce::File ("/usr/bin"), "ardour*-lua", juce::File::findFiles);
            const auto library = newest (juce::File ("/usr/lib"), "ardour*", juce::File::findDirectories);
            scanner = library.getChildFile ("ardour-vst3-scanner");
            ASSERT_TRUE (luaTool.existsAsFile() && scanner.existsAsFile())
                << "Debian's ardour is not installed (no /usr/bin/ardour*-lua or "
                   "/usr/lib/ardour*/ardour-vst3-scanner): "
                   "scripts/setup installs it";
            ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
                << "the host test needs a display (the framework's message thread opens one, and without "
                   "DISPLAY it "
                   "tries :0, whoever owns it): run it under xvfb-run as scripts/test does";

            // The bundle where a user's hosts look for it.
            const auto built = juce::File (ZAVO_INSTRUMENT_VST3_SO)
                                   .getParentDirectory()
                                   .getParentDirectory()
                                   .getParentDirectory();
            bundle = home().getChildFile (".vst3/ZavoVST.vst3");
            ASSERT_TRUE (bundle.getParentDirectory().createDirectory());
            ASSERT_TRUE (built.copyDirectoryTo (bundle));
            // The host keeps a scanner's cache only when it is newer than the plug-in in whole
            // seconds: a bundle copied within the second of its scan would count as changed since.
            const auto installed = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
            for (const auto& entry :
                 juce::RangedDirectoryIterator (bundle, true, "*", juce::File::findFilesAndDirectories))
                entry.getFile().setLastModificationTime (installed);
            bundle.setLastModificationTime (installed);

            // The switcher client talks to loopback only.
            zatem::AtemSettings switcher;
            switcher.ip = "127.0.0.1";
            const auto folder = tempHome.documents().getChildFile ("ZavoVST");
            ASSERT_TRUE (folder.createDirectory());
            ASSERT_TRUE (switcher.toXml().writeTo (folder.getChildFile ("atem.xml")));
        }

        juce::File home() const { return tempHome.home(); }

        // The host's own folders inside the temporary HOME, whatever the caller's XDG settings.
        juce::StringArray environment() const
        {
            return {"HOME=" + home().getFullPathName(),
                    "XDG_CONFIG_HOME=" + home().getChildFile (".config").getFullPathName(),
                    "XDG_CACHE_HOME=" + home().getChildFile (".cache").getFullPathName(),
                    "XDG_DATA_HOME=" + home().getChildFile (".local/share").getFullPathName(),
                    "LD_LIBRARY_PATH=" + scanner.getParentDirectory().getFullPathName()};
        }

        Outcome scan()
        {
            Child child ({scanner.getFullPathName(), "-v", "-f", bundle.getFullPathName()}, environment(),
                         home().getChildFile ("scan.log"));
            return child.finish (scanTimeoutMs);
        }

        Outcome session (const juce::StringArray& arguments, const juce::String& logName)
        {
            juce::StringArray args{luaTool.getFullPathName(), ZAVO_HOST_SESSION_SCRIPT};
            args.addArray (arguments);
            Child child (args, environment(), home().getChildFile (logName));
            return child.finish (sessionTimeoutMs);
        }

        static constexpr int scanTimeoutMs = 60000;
        static constexpr int sessionTimeoutMs = 120000;

        juce::File luaTool, scanner, bundle;
    };

    TEST_F (ArdourHost, ScannerSeesTheInstrumentWithItsVersionAndBuses)
    {
        const auto outcome = scan();
        ASSERT_TRUE (outcome.clean()) << outcome.describe();

        const auto info = attributesOf (outcome.output, "VST3Info");
        ASSERT_TRUE (info.size() > 0) << outcome.describe();
        EXPECT_EQ (info["name"], "ZavoVST");
        EXPECT_EQ (info["vendor"], "Zavo");
        EXPECT_EQ (info["category"], "Instrument|Synth");
        EXPECT_EQ (info["version"], zavo::UpdateInfo::ownVersion);
        EXPECT_EQ (info["n_inputs"], "0");
        EXPECT_EQ (info["n_outputs"], "4"); // the stereo main output and the stereo "Out 2"
        EXPECT_EQ (info["n_midi_inputs"], "1");
        EXPECT_EQ (info["n_midi_outputs"], "0");
        EXPECT_TRUE (outcome.output.contains ("kOutput type: kMain n_busses: 2")) << outcome.describe();
        EXPECT_EQ (
            home().getChildFile (".cache").findChildFiles (juce::File::findFiles, true, "*.v3i").size(), 1);
    }

    // Three times over: a new session with a ZavoVST track, its parameters, silence before MIDI,
    // a note that sounds below full scale, a program and a parameter set, saved, closed, reopened
    // twice in the same process and once in a new one, each with the values as saved, and closed.
    TEST_F (ArdourHost, SessionPlaysSavesAndReopensInTheSameAndANewProcess)
    {
        const auto scanned = scan();
        ASSERT_TRUE (scanned.clean()) << scanned.describe();

        ZavoVSTProcessor instrument;
        juce::StringArray names;
        for (auto* p : instrument.getParameters())
            names.add (p->getName (128));
        names.add ("Bypass"); // the framework's own parameter, after ours
        const int cutoff = instrument.paramIndex ("f_cutoff");
        ASSERT_GE (cutoff, 0);

        const auto checkLevels = [] (const Report& report, const juce::String& label)
        {
            const auto silence = numbers (report.after ("level " + label + " silence"));
            const auto note = numbers (report.after ("level " + label + " note"));
            const auto release = numbers (report.after ("level " + label + " release"));
            ASSERT_EQ (silence.size(), 2u) << label;
            ASSERT_EQ (note.size(), 2u) << label;
            ASSERT_EQ (release.size(), 2u) << label;
            for (size_t c = 0; c < 2; ++c)
            {
                EXPECT_LT (silence[c], -90.0) << label << ": sound before any MIDI on channel " << c;
                EXPECT_GT (note[c], -40.0) << label << ": no sound from the note on channel " << c;
                EXPECT_LT (note[c], 0.0) << label << ": the note reaches full scale on channel " << c;
                EXPECT_LT (release[c], 0.0) << label << ": the release reaches full scale on channel " << c;
            }
        };
        const auto expectSameValues = [] (const std::vector<double>& saved,
                                          const std::vector<double>& restored, const juce::String& label)
        {
            ASSERT_EQ (restored.size(), saved.size()) << label;
            for (size_t i = 0; i < saved.size(); ++i)
                EXPECT_NEAR (restored[i], saved[i], 1.0e-4) << label << ": parameter " << i;
        };

        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            const auto folder = home().getChildFile ("sessions/round" + juce::String (round));
            const auto reportFile = home().getChildFile ("round" + juce::String (round) + ".txt");
            const auto program = instrument.getProgramName (round + 1);
            const double value = 0.2 + 0.2 * round;

            const auto created = session ({"create", folder.getFullPathName(), reportFile.getFullPathName(),
                                           program, juce::String (cutoff), juce::String (value)},
                                          "create" + juce::String (round) + ".log");
            const Report first (reportFile);
            ASSERT_TRUE (created.clean() && first.has ("done"))
                << created.describe() << "\n--- report ---\n"
                << first.lines.joinIntoString ("\n").getLastCharacters (3000);

            EXPECT_EQ (first.after ("plugin"),
                       juce::StringArray ({"ZavoVST", "Zavo", "Instrument|Synth", "0", "4", "1"}));
            ASSERT_EQ (first.after ("count"), juce::StringArray (juce::String (names.size())));
            for (int i = 0; i < names.size(); ++i)
                EXPECT_EQ (first.after ("name " + juce::String (i)).joinIntoString (" "), names[i])
                    << "parameter " << i;
            checkLevels (first, "new");
            EXPECT_EQ (first.after ("program").joinIntoString (" "), program);

            const auto saved = numbers (first.after ("values saved"));
            ASSERT_EQ (saved.size(), static_cast<size_t> (names.size()));
            EXPECT_NEAR (saved[static_cast<size_t> (cutoff)], value, 1.0e-4);
            expectSameValues (saved, numbers (first.after ("values same-process")),
                              "reopened in the same process");
            expectSameValues (saved, numbers (first.after ("values same-process-again")),
                              "reopened there again");
            for (auto step : {"closed first", "opened same-process", "closed same-process",
                              "opened same-process-again", "closed same-process-again"})
                EXPECT_TRUE (first.has (step)) << step;

            const auto reopened = session ({"reopen", folder.getFullPathName(), reportFile.getFullPathName()},
                                           "reopen" + juce::String (round) + ".log");
            const Report second (reportFile);
            ASSERT_TRUE (reopened.clean() && second.has ("closed new-process") &&
                         second.lines.size() > first.lines.size())
                << reopened.describe();
            expectSameValues (saved, numbers (second.after ("values new-process")),
                              "reopened in a new process");
            checkLevels (second, "reopened");
        }
    }

    TEST_F (ArdourHost, StandaloneStartsWithoutASoundCardAndQuitsOnSigterm)
    {
        const auto standaloneHome = home().getChildFile ("standalone");
        ASSERT_TRUE (standaloneHome.getChildFile ("Documents/ZavoVST").createDirectory());
        zatem::AtemSettings switcher;
        switcher.ip = "127.0.0.1";
        ASSERT_TRUE (switcher.toXml().writeTo (standaloneHome.getChildFile ("Documents/ZavoVST/atem.xml")));

        Child child ({ZAVO_INSTRUMENT_STANDALONE}, {"HOME=" + standaloneHome.getFullPathName()},
                     home().getChildFile ("standalone.log"));
        // Up with its window and the instrument, it keeps running.
        juce::Thread::sleep (4000);
        ASSERT_TRUE (child.running()) << child.finish (0).describe();

        child.signal (SIGTERM);
        const auto outcome = child.finish (10000);
        EXPECT_FALSE (outcome.timedOut) << outcome.describe();
        EXPECT_TRUE ((outcome.signal == 0 && outcome.exitCode == 0) || outcome.signal == SIGTERM)
            << outcome.describe();
    }
} // namespace

#endif
