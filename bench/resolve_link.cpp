// One key to DaVinci Resolve through the live module's Resolve link, against a 60 fps frame:
// finding the Resolve window among 50 top-level windows (it is the one furthest back, so every
// window is looked at; each names itself as today's toolkits do) and the whole sendKey (search, key plan, injection of ctrl+1 through
// XTEST) while Resolve already has the focus. The bench starts a virtual display of its own, so
// the keys never reach a real desktop. Best of five runs.

#include "bench/BenchUtil.h"
#include "live/ui/SvxResolveLink.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    juce::ChildProcess server;
    if (! server.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" },
                        juce::ChildProcess::wantStdOut))
    {
        std::printf ("bench_resolve_link: Xvfb could not be started\n");
        return 1;
    }
    juce::String number;
    char c = 0;
    while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
        number += c;
    if (number.isEmpty())
    {
        std::printf ("bench_resolve_link: Xvfb gave no display\n");
        return 1;
    }
    setenv ("DISPLAY", (":" + number.trim()).toRawUTF8(), 1);

    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr || ! zplat::desktop::available())
    {
        std::printf ("bench_resolve_link: no display with XTEST\n");
        server.kill();
        return 1;
    }
    const auto root = DefaultRootWindow (d);
    Window resolve = 0;
    for (int i = 0; i < 50; ++i)
    {
        const auto w = XCreateSimpleWindow (d, root, 10 * i, 10 * i, 200, 150, 0, 0, 0);
        const auto title = i == 0 ? juce::String ("DaVinci Resolve - bench") : "Editor window " + juce::String (i);
        // Both titles, as today's toolkits set them.
        XStoreName (d, w, title.toRawUTF8());
        XChangeProperty (d, w, XInternAtom (d, "_NET_WM_NAME", 0), XInternAtom (d, "UTF8_STRING", 0), 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (title.toRawUTF8()), (int) title.getNumBytesAsUTF8());
        XMapWindow (d, w);
        if (i == 0)
            resolve = w;
    }
    XSync (d, 0);
    XSetInputFocus (d, resolve, RevertToParent, CurrentTime);
    XSync (d, 0);

    svx::zavo::ResolveLink link;
    if (link.findWindow() != resolve || ! link.sendKey ("ctrl+1"))
    {
        std::printf ("bench_resolve_link: the Resolve window was not found or took no key\n");
        server.kill();
        return 1;
    }
    const double frame = 1.0 / 60.0;
    const double search = zbench::bestSecondsPerCall (5, 200, [&] (int) { return (float) link.findWindow(); });
    const double send = zbench::bestSecondsPerCall (5, 200, [&] (int) { return link.sendKey ("ctrl+1") ? 1.0f : 0.0f; });
    std::printf ("findWindow among 50 windows: %.3f ms, %.4f of a 60 fps frame\n", search * 1e3, search / frame);
    std::printf ("sendKey ctrl+1 (search and injection): %.3f ms, %.4f of a 60 fps frame (%.2fx the search)\n",
                 send * 1e3, send / frame, send / search);
    XCloseDisplay (d);
    server.kill();
    return 0;
}
