#include "app/ZavoDAWApp.h"
#include "engine/DawEngine.h"
#include "tests/support/Mouse.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

// The built program, and the application object in a process of its own, each case on a
// temporary home folder of its own.

namespace
{
    juce::File buildFolder()
    {
        // <build>/tests/app/test_app_process
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory()
            .getParentDirectory().getParentDirectory();
    }

    juce::File program() { return buildFolder().getChildFile ("app/ZavoStudio"); }

    // A child process with the current environment, which the test may signal and wait for.
    class Child
    {
    public:
        explicit Child (const juce::StringArray& args)
        {
            std::vector<std::string> strings;
            for (const auto& a : args)
                strings.push_back (a.toStdString());
            pid = ::fork();
            if (pid == 0)
            {
                std::vector<char*> argv;
                for (auto& s : strings)
                    argv.push_back (s.data());
                argv.push_back (nullptr);
                ::execv (argv[0], argv.data());
                ::_exit (127);
            }
        }

        ~Child()
        {
            if (pid > 0 && ! finished)
            {
                ::kill (pid, SIGKILL);
                wait (5000);
            }
        }

        // True once the child ended within the time; its exit code is then in code.
        bool wait (int timeoutMs)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! finished)
            {
                int st = 0;
                const auto r = ::waitpid (pid, &st, WNOHANG);
                if (r == pid)
                {
                    finished = true;
                    code = WIFEXITED (st) ? WEXITSTATUS (st) : 128 + WTERMSIG (st);
                    break;
                }
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                juce::Thread::sleep (20);
            }
            return true;
        }

        void signal (int s) { ::kill (pid, s); }

        pid_t pid = -1;
        bool finished = false;
        int code = -1;
    };

    bool waitForLog (const juce::String& text, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (zdaw::DawEngine::logFile().loadFileAsString().contains (text))
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    struct ScopedVar
    {
        ScopedVar (const char* n, const char* value) : name (n) { ::setenv (n, value, 1); }
        ~ScopedVar() { ::unsetenv (name); }
        const char* name;
    };

    // The instance lock belongs to the home folder, and every case runs with a temporary one:
    // neither a workstation someone runs on this machine nor another checkout's tests meet it.
    class ProgramTest : public ztest::TempHomeTest
    {
    protected:
        ScopedVar noJack { "JACK_NO_START_SERVER", "1" };
    };
}

TEST_F (ProgramTest, StartsIntoTheDemoAndQuitsOnSigtermThroughTheClosePath)
{
    ASSERT_TRUE (program().existsAsFile()) << program().getFullPathName();
    Child app (juce::StringArray { program().getFullPathName() });
    ASSERT_TRUE (waitForLog ("gestart: Acid Night", 30000));
    app.signal (SIGTERM);
    ASSERT_TRUE (app.wait (30000));
    EXPECT_EQ (app.code, 0);
    EXPECT_TRUE (waitForLog ("ZavoStudio gestopt", 1000));

    zdaw::Settings stored;
    EXPECT_TRUE (stored.load());
    EXPECT_TRUE (stored.lastProject.isEmpty());
}

TEST_F (ProgramTest, ASecondStartEndsAtOnceWithCodeZero)
{
    Child first (juce::StringArray { program().getFullPathName() });
    ASSERT_TRUE (waitForLog ("gestart: Acid Night", 30000));

    Child second (juce::StringArray { program().getFullPathName() });
    ASSERT_TRUE (second.wait (20000));
    EXPECT_EQ (second.code, 0);
    EXPECT_FALSE (first.wait (0));   // the first one runs on
    // Only the first one ever started a workstation.
    EXPECT_EQ (zdaw::DawEngine::logFile().loadFileAsString().indexOf ("gestart:"),
               zdaw::DawEngine::logFile().loadFileAsString().lastIndexOf ("gestart:"));

    first.signal (SIGINT);
    ASSERT_TRUE (first.wait (30000));
    EXPECT_EQ (first.code, 0);
}

// The program is its own plug-in scanner: started with --scan-plugins beside a running
// workstation it scans, keeps the list and ends, without starting a second workstation.
TEST_F (ProgramTest, ScansPlugInsInAProcessOfItsOwnBesideARunningWorkstation)
{
    const auto bundle = juce::File (ZTEST_GAIN_SO).getParentDirectory().getParentDirectory().getParentDirectory();
    const auto folder = tempHome.home().getChildFile ("plug-ins");
    folder.createDirectory();
    ASSERT_TRUE (bundle.copyDirectoryTo (folder.getChildFile (bundle.getFileName())));

    Child app (juce::StringArray { program().getFullPathName() });
    ASSERT_TRUE (waitForLog ("gestart: Acid Night", 30000));
    Child scanner (juce::StringArray { program().getFullPathName(), "--scan-plugins", folder.getFullPathName() });
    ASSERT_TRUE (scanner.wait (60000));
    EXPECT_EQ (scanner.code, 0);
    EXPECT_TRUE (waitForLog ("plugins gescand: 1", 1000));
    zdaw::DawEngine engine;
    engine.loadPluginList();
    EXPECT_EQ (engine.knownPlugins.getNumTypes(), 1);
    EXPECT_FALSE (app.wait (0));   // the workstation runs on

    app.signal (SIGTERM);
    ASSERT_TRUE (app.wait (30000));
    EXPECT_EQ (app.code, 0);
}

// One instance per user: a start with another home folder runs beside the first one, and each
// refuses a second start of its own user.
TEST_F (ProgramTest, AnotherUsersStartRunsBesideTheFirst)
{
    auto noSwitcher = [] (const ztest::TempHome& home)
    {
        const auto atem = home.documents().getChildFile ("Sorvantix/atem.xml");
        return atem.getParentDirectory().createDirectory()
               && atem.replaceWithText ("<ZavoPanelAtem ip=\"\"/>");
    };
    ASSERT_TRUE (noSwitcher (tempHome));
    const auto firstLock = ZavoDAWApp::instanceLockFile();
    Child first (juce::StringArray { program().getFullPathName() });
    ASSERT_TRUE (waitForLog ("gestart: Acid Night", 30000));

    {
        const ztest::TempHome otherUser;
        ASSERT_TRUE (noSwitcher (otherUser));
        EXPECT_NE (ZavoDAWApp::instanceLockFile(), firstLock);
        Child other (juce::StringArray { program().getFullPathName() });
        ASSERT_TRUE (waitForLog ("gestart: Acid Night", 30000));   // its own log, under its own home
        EXPECT_FALSE (other.wait (0));

        Child again (juce::StringArray { program().getFullPathName() });
        ASSERT_TRUE (again.wait (20000));
        EXPECT_EQ (again.code, 0);
        EXPECT_FALSE (other.wait (0));

        other.signal (SIGTERM);
        ASSERT_TRUE (other.wait (30000));
        EXPECT_EQ (other.code, 0);
    }

    EXPECT_FALSE (first.wait (0));
    first.signal (SIGTERM);
    ASSERT_TRUE (first.wait (30000));
    EXPECT_EQ (first.code, 0);
}

//==============================================================================
// End to end: two runs of the application object on one HOME, each its own process. The first
// opens every page by its button, makes an edit, saves with Ctrl+S and quits through the window's
// close button; the second starts into the same project and finds the edit.

namespace
{
    // Runs in the child (the disabled case below, started with ZAVO_E2E_PHASE set).
    int runPhase (int phase)
    {
        ZavoDAWApp app;
        app.initialise ({});
        auto* mc = app.mainComponent();
        if (mc == nullptr)
            return 10;
        int result = 0;

        if (phase == 1)
        {
            for (const auto& [button, id] : mc->pageButtons())
            {
                ztest::click (*button, button->getLocalBounds().getCentre().toFloat());
                if (mc->view != id)
                    result = 11;
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            }
            ztest::click (mc->arrangeButton, mc->arrangeButton.getLocalBounds().getCentre().toFloat());
            ztest::click (mc->tempoUpButton, mc->tempoUpButton.getLocalBounds().getCentre().toFloat());
            ztest::click (mc->addSynthButton, mc->addSynthButton.getLocalBounds().getCentre().toFloat());
            mc->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0));
            if (! mc->statusText.startsWith ("Opgeslagen: "))
                result = 12;
        }
        else
        {
            std::printf ("E2E %s %.2f %d\n", mc->engine.projectName.toRawUTF8(), mc->engine.bpm.load(),
                         (int) mc->engine.tracks.size());
            if (mc->engine.projectName != "Eind" || mc->engine.bpm.load() != 151.0 || mc->engine.tracks.size() != 4
                || mc->engine.tracks[3]->name != "SYNTH 4")
                result = 13;
        }

        // Quit through the close button: the framework's quit ends the loop, then shut-down.
        app.window()->closeButtonPressed();
        juce::MessageManager::getInstance()->runDispatchLoop();
        app.shutdown();
        return result;
    }
}

TEST (AppEndToEnd, DISABLED_Phase)
{
    const int phase = juce::SystemStats::getEnvironmentVariable ("ZAVO_E2E_PHASE", "0").getIntValue();
    ASSERT_GT (phase, 0);
    const int result = runPhase (phase);
    std::fflush (stdout);
    std::_Exit (result);
}

TEST_F (ProgramTest, TwoRunsOnOneHomeKeepTheEditAcrossTheQuit)
{
    // A project with a file, so that the first run's plain save writes there.
    {
        zdaw::DawEngine e;
        e.newDefaultProject();
        e.projectName = "Eind";
        const auto file = zdaw::Settings::projectFolder().getChildFile ("Eind.zavodaw");
        ASSERT_TRUE (e.save (file));
        zdaw::Settings s;
        s.lastProject = file.getFullPathName();
        ASSERT_TRUE (s.save());
        // The live module, opened by its page button, connects to no stored switcher.
        const auto atem = tempHome.documents().getChildFile ("Sorvantix/atem.xml");
        ASSERT_TRUE (atem.getParentDirectory().createDirectory());
        ASSERT_TRUE (atem.replaceWithText ("<ZavoPanelAtem ip=\"\"/>"));
    }
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (const char* phase : { "1", "2" })
    {
        SCOPED_TRACE (phase);
        ScopedVar p ("ZAVO_E2E_PHASE", phase);
        Child run (juce::StringArray { self, "--gtest_filter=AppEndToEnd.DISABLED_Phase", "--gtest_also_run_disabled_tests" });
        ASSERT_TRUE (run.wait (120000));
        EXPECT_EQ (run.code, 0);
    }
    zdaw::Settings after;
    after.load();
    EXPECT_TRUE (after.lastProject.endsWith ("Eind.zavodaw"));
}
