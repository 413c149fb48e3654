// A small X window that stands in for DaVinci Resolve in the desktop tests: it logs every key
// press and release it gets (keysym name and modifier state) and its focus changes to a file.
//
//   ztest_keywindow --log FILE [--title TEXT] [--no-pid] [--owned] [--iconic] [--take-focus]
//                   [--x N --y N]
//   ztest_keywindow --log FILE --deaf-wm
//
// The first line of the log is "ready <window id>" once the window is on the screen (or
// minimised, with --iconic). --no-pid leaves _NET_WM_PID out, --owned makes it a transient of
// a second window of its own, --take-focus gives it the keyboard once it is shown (a terminal
// the user types in). --deaf-wm stands in for a window manager that ignores every request to
// activate a window: it announces itself as one (its check window) and does nothing else. It
// runs until it is killed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main (int argc, char** argv)
{
    std::string logPath, title = "DaVinci Resolve - test";
    bool pid = true, owned = false, iconic = false, takeFocus = false, deafWm = false;
    int x = 0, y = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--log" && hasValue)
            logPath = argv[++i];
        else if (a == "--title" && hasValue)
            title = argv[++i];
        else if (a == "--x" && hasValue)
            x = std::atoi (argv[++i]);
        else if (a == "--y" && hasValue)
            y = std::atoi (argv[++i]);
        else if (a == "--no-pid")
            pid = false;
        else if (a == "--owned")
            owned = true;
        else if (a == "--iconic")
            iconic = true;
        else if (a == "--take-focus")
            takeFocus = true;
        else if (a == "--deaf-wm")
            deafWm = true;
    }
    if (logPath.empty())
        return 2;
    FILE* log = std::fopen (logPath.c_str(), "w");
    Display* d = XOpenDisplay (nullptr);
    if (log == nullptr || d == nullptr)
        return 1;

    const Window root = DefaultRootWindow (d);
    if (deafWm)
    {
        const Window check = XCreateSimpleWindow (d, root, -10, -10, 1, 1, 0, 0, 0);
        const Atom supporting = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", False);
        for (const Window on : { root, check })
            XChangeProperty (d, on, supporting, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&check), 1);
        XSync (d, False);
        std::fprintf (log, "ready %lu\n", (unsigned long) check);
        std::fflush (log);
        for (;;)
            pause();
    }
    const Window w = XCreateSimpleWindow (d, root, x, y, 300, 200, 0, 0, 0x202020);
    XStoreName (d, w, title.c_str());
    XChangeProperty (d, w, XInternAtom (d, "_NET_WM_NAME", False), XInternAtom (d, "UTF8_STRING", False), 8,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (title.c_str()), (int) title.size());
    if (pid)
    {
        const long p = (long) getpid();
        XChangeProperty (d, w, XInternAtom (d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&p), 1);
    }
    if (owned)
    {
        const Window owner = XCreateSimpleWindow (d, root, x + 320, y, 100, 100, 0, 0, 0x404040);
        XStoreName (d, owner, "owner");
        XMapWindow (d, owner);
        XSetTransientForHint (d, w, owner);
    }
    XWMHints hints {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = iconic ? IconicState : NormalState;
    XSetWMHints (d, w, &hints);
    XSizeHints size {};
    size.flags = USPosition | PPosition;
    size.x = x;
    size.y = y;
    XSetWMNormalHints (d, w, &size);
    XSelectInput (d, w, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask);
    XMapWindow (d, w);
    XSync (d, False);
    if (iconic)
    {
        std::fprintf (log, "ready %lu\n", (unsigned long) w);
        std::fflush (log);
    }

    for (;;)
    {
        XEvent e;
        XNextEvent (d, &e);
        switch (e.type)
        {
            case MapNotify:
                if (takeFocus)
                {
                    XSetInputFocus (d, w, RevertToParent, CurrentTime);
                    XSync (d, False);
                }
                std::fprintf (log, iconic ? "mapped %lu\n" : "ready %lu\n", (unsigned long) w);
                break;
            case KeyPress:
            case KeyRelease:
            {
                char text[16];
                KeySym sym = 0;
                XLookupString (&e.xkey, text, sizeof (text), &sym, nullptr);
                const char* name = XKeysymToString (sym);
                std::fprintf (log, "%s %s %u\n", e.type == KeyPress ? "press" : "release", name != nullptr ? name : "?",
                              e.xkey.state);
                break;
            }
            case FocusIn:
                std::fprintf (log, "focus in\n");
                break;
            case FocusOut:
                std::fprintf (log, "focus out\n");
                break;
            default:
                break;
        }
        std::fflush (log);
    }
}
