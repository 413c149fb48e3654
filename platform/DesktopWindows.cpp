/*
 * Lists, identifies and activates top-level windows over one shared X11 connection, and sends
 * synthetic keys and clicks through the XTest extension. Window queries take their order from
 * clientsFrontToBack() and their details from titleOf() and describe(), which rest on
 * readProperty(). Where a window manager runs, its root-window properties and messages are used;
 * otherwise order and focus are handled with the server directly. Calls that may meet a vanished
 * window run under an ErrorTrap. The connection, atom map and trap state are shared without a lock
 * here, so calls must not overlap.
 */
#include "platform/DesktopWindows.h"
#include "platform/TextInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <string>

// Xlib's macros collide with the framework's names; use them only in this file.
#undef Bool
#undef Status
#undef None

namespace zplat::desktop
{
    namespace
    {
        // One connection of our own, opened on first use and kept (the windows are never cached).
        ::Display* display()
        {
            // The open is tried once: a null result stays for the life of the process, so callers
            // have to test for it.
            static ::Display* d = XOpenDisplay (nullptr);
            return d;
        }

        // Errors on our connection (a window that closed between two calls) are noted and
        // otherwise ignored; errors of other connections go to the handler that was there.
        int (*previousHandler) (::Display*, XErrorEvent*) = nullptr;
        // Says that some request failed since the current trap began, not which one.
        bool trappedError = false;

        // Xlib's default handler ends the program on an error, so a window closing between two
        // calls would be fatal without this one.
        int trapHandler (::Display* d, XErrorEvent* e)
        {
            if (d == display())
            {
                trappedError = true;
                return 0;
            }
            return previousHandler != nullptr ? previousHandler (d, e) : 0;
        }

        // Xlib buffers requests and their errors arrive later, so both ends of the scope
        // synchronise. The first XSync hands older errors to the older handler; the last one
        // collects this scope's errors before that handler returns. Traps must not nest: the saved
        // handler is one shared variable, and an inner trap would store trapHandler as its own
        // predecessor.
        struct ErrorTrap
        {
            explicit ErrorTrap (::Display* d) : dpy (d)
            {
                XSync (dpy, 0);
                trappedError = false;
                previousHandler = XSetErrorHandler (trapHandler);
            }
            ~ErrorTrap()
            {
                XSync (dpy, 0);
                XSetErrorHandler (previousHandler);
            }
            // The flag is complete only after the server has worked through all that was sent,
            // hence the round trip before it is read.
            bool failed()
            {
                XSync (dpy, 0);
                return trappedError;
            }
            ::Display* dpy;
        };

        // Atoms are interned once per name (each XInternAtom is a round trip to the server).
        ::Atom atom (::Display* d, const char* name)
        {
            // The name alone is a sufficient key because there is one connection. Passing 0 to
            // XInternAtom makes the server create a missing atom, so a name nobody has used yet
            // still gets an id.
            static std::map<std::string, ::Atom> known;
            const auto it = known.find (name);
            if (it != known.end())
                return it->second;
            const auto a = XInternAtom (d, name, 0);
            known[name] = a;
            return a;
        }

        // A whole property as a byte vector plus its type and format; empty when missing.
        struct Property
        {
            ::Atom type = 0;
            // Bits per item as the server stores them. readProperty() fills bytes for 8 and longs
            // for 32; a format of 16 leaves both empty.
            int format = 0;
            // Counts items, not bytes.
            unsigned long count = 0;
            std::vector<unsigned char> bytes;
            std::vector<unsigned long> longs;   // format 32 items (Xlib hands them as longs)
        };

        Property readProperty (::Display* d, ::Window w, ::Atom name, ::Atom type)
        {
            // The length of 4096 is in 32-bit units, so a read yields at most 4096 longs or 16384
            // bytes, and anything beyond stays unread. A property of another type than the one
            // asked for comes back with no items, so callers see it as empty.
            Property p;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty (d, w, name, 0, 4096, 0, type, &p.type, &p.format, &p.count, &after, &data) != Success
                || data == nullptr)
                return p;
            if (p.format == 32)
                p.longs.assign (reinterpret_cast<unsigned long*> (static_cast<void*> (data)),
                                reinterpret_cast<unsigned long*> (static_cast<void*> (data)) + p.count);
            else if (p.format == 8)
                p.bytes.assign (data, data + p.count);
            XFree (data);
            return p;
        }

        // Window managers put WM_STATE on the client windows they manage, which tells a client
        // from its frame or its inner children. state is written only on success, so callers give
        // it a starting value.
        bool hasWmState (::Display* d, ::Window w, long* state = nullptr)
        {
            const auto wmState = atom (d, "WM_STATE");
            const auto p = readProperty (d, w, wmState, wmState);
            if (p.longs.empty())
                return false;
            if (state != nullptr)
                *state = (long) p.longs[0];
            return true;
        }

        // The client window inside a frame: the first window below it that carries WM_STATE.
        ::Window clientBelow (::Display* d, ::Window w, int depth)
        {
            if (hasWmState (d, w))
                return w;
            // The window itself is tested before this limit: with the first call at depth 0,
            // windows down to depth 4 are examined but those at depth 4 are not opened further.
            if (depth > 3)
                return 0;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree (d, w, &root, &parent, &children, &n) == 0)
                return 0;
            ::Window found = 0;
            // XQueryTree lists children bottom to top, so counting down tries the topmost first.
            // Testing before the decrement keeps the unsigned index in range: n = 2 visits 1 and
            // then 0, and n = 0 visits nothing.
            for (unsigned int i = n; i-- > 0 && found == 0;)
                found = clientBelow (d, children[i], depth + 1);
            if (children != nullptr)
                XFree (children);
            return found;
        }

        bool windowManagerRuns (::Display* d)
        {
            // The property outlives a window manager that was killed; its check window does not.
            const auto check = readProperty (d, DefaultRootWindow (d), atom (d, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
            if (check.longs.empty())
                return false;
            // Asking about a destroyed window raises an X error besides returning 0, so the caller
            // must already hold an ErrorTrap.
            XWindowAttributes a {};
            return XGetWindowAttributes (d, (::Window) check.longs[0], &a) != 0;
        }

        // Client windows front to back: the window manager's stacking list when it keeps one;
        // without a window manager the root's children are the clients themselves.
        std::vector<::Window> clientsFrontToBack (::Display* d)
        {
            std::vector<::Window> out;
            const auto root = DefaultRootWindow (d);
            const bool managed = windowManagerRuns (d);
            const auto stacking = managed ? readProperty (d, root, atom (d, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW) : Property {};
            if (! stacking.longs.empty())
            {
                // The property is ordered bottom to top; A, B, C is returned as C, B, A.
                for (auto it = stacking.longs.rbegin(); it != stacking.longs.rend(); ++it)
                    out.push_back ((::Window) *it);
                return out;
            }
            ::Window r = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree (d, root, &r, &parent, &children, &n) == 0)
                return out;
            for (unsigned int i = n; i-- > 0;)
            {
                // A window manager without a stacking list keeps its clients inside frames.
                const auto client = managed ? clientBelow (d, children[i], 0) : 0;
                // A child with no client inside, such as a menu, is kept as it is; describe()
                // later decides whether it counts as shown.
                out.push_back (client != 0 ? client : children[i]);
            }
            if (children != nullptr)
                XFree (children);
            return out;
        }

        juce::String titleOf (::Display* d, ::Window w)
        {
            // The UTF-8 name comes first. WM_NAME is the fallback when that is missing or empty,
            // and its bytes are widened one by one: 0xE9 becomes U+00E9.
            auto p = readProperty (d, w, atom (d, "_NET_WM_NAME"), atom (d, "UTF8_STRING"));
            juce::String title;
            if (! p.bytes.empty())
                title = textFromUtf8 (p.bytes.data(), p.bytes.size());
            else
            {
                p = readProperty (d, w, XA_WM_NAME, AnyPropertyType);
                for (auto b : p.bytes)
                    title += (juce::juce_wchar) b;   // Latin-1
            }
            return title.substring (0, 511);
        }

        // Everything but the title, which the caller has read already.
        TopWindow describe (::Display* d, ::Window w, const juce::String& title)
        {
            TopWindow t;
            t.id = w;
            t.title = title;
            XWindowAttributes a {};
            // The window may have closed since it was listed. The attributes then stay zero and
            // shown comes out false, but an entry is still returned.
            const bool exists = XGetWindowAttributes (d, w, &a) != 0;
            long state = 0;
            const bool managed = hasWmState (d, w, &state);
            // A minimised window is normally unmapped, so its map state looks like that of a
            // hidden one; WM_STATE tells them apart and lets shown stay true for it.
            t.minimised = managed && state == IconicState;
            // Override-redirect windows (menus, tips) are no one's main window.
            t.shown = exists && ! a.override_redirect && (a.map_state == IsViewable || t.minimised);
            ::Window owner = 0;
            t.owned = XGetTransientForHint (d, w, &owner) != 0;
            const auto pid = readProperty (d, w, atom (d, "_NET_WM_PID"), XA_CARDINAL);
            // The property is set by the client itself and may be missing; the 0 used then makes
            // processName() return an empty name.
            t.pid = pid.longs.empty() ? 0 : (int) pid.longs[0];
            return t;
        }

        // The top-level client that holds a window (the focus may sit on a child or a frame).
        ::Window clientOf (::Display* d, ::Window w)
        {
            const auto root = DefaultRootWindow (d);
            while (w != 0 && w != root)
            {
                if (hasWmState (d, w))
                    return w;
                ::Window r = 0, parent = 0, *children = nullptr;
                unsigned int n = 0;
                if (XQueryTree (d, w, &r, &parent, &children, &n) == 0)
                    return 0;
                if (children != nullptr)
                    XFree (children);
                // Here w sits directly under the root and has no WM_STATE. It is either a frame,
                // whose client is searched for downwards, or an unmanaged window, which is itself
                // the answer.
                if (parent == root)
                {
                    const auto inside = clientBelow (d, w, 0);
                    return inside != 0 ? inside : w;
                }
                w = parent;
            }
            return 0;
        }

        // Virtual-key codes and the keys (keysyms) they stand for on this desktop.
        const std::map<unsigned short, KeySym>& keysyms()
        {
            // Built on the first call and shared afterwards. injectKeys() looks up by code, while
            // keyForCharacter() searches it backwards by keysym.
            static const std::map<unsigned short, KeySym> table = [] {
                std::map<unsigned short, KeySym> m {
                    { 0x08, XK_BackSpace }, { 0x09, XK_Tab },       { 0x0D, XK_Return },     { 0x10, XK_Shift_L },
                    { 0x11, XK_Control_L }, { 0x12, XK_Alt_L },     { 0x1B, XK_Escape },     { 0x20, XK_space },
                    { 0x21, XK_Prior },     { 0x22, XK_Next },      { 0x23, XK_End },        { 0x24, XK_Home },
                    { 0x25, XK_Left },      { 0x26, XK_Up },        { 0x27, XK_Right },      { 0x28, XK_Down },
                    { 0x2D, XK_Insert },    { 0x2E, XK_Delete },    { 0x5B, XK_Super_L },    { 0xBA, XK_semicolon },
                    { 0xBB, XK_equal },     { 0xBC, XK_comma },     { 0xBD, XK_minus },      { 0xBE, XK_period },
                    { 0xBF, XK_slash },     { 0xC0, XK_grave },     { 0xDB, XK_bracketleft }, { 0xDC, XK_backslash },
                    { 0xDD, XK_bracketright }, { 0xDE, XK_apostrophe },
                };
                for (unsigned short i = 0; i < 10; ++i)
                {
                    // Digit keysyms are consecutive, so an offset is enough: 0x35 becomes XK_5 and
                    // 0x65 the keypad's XK_KP_5.
                    m[(unsigned short) (0x30 + i)] = XK_0 + i;
                    m[(unsigned short) (0x60 + i)] = XK_KP_0 + i;
                }
                // Letters map to their lower-case keysyms, 0x41 to XK_a; a capital needs its own
                // Shift record. keyForCharacter() lowers its base key to match.
                for (unsigned short i = 0; i < 26; ++i)
                    m[(unsigned short) (0x41 + i)] = XK_a + i;
                // Starting from 112, code 123 gives XK_F12 and the last one, 135, gives XK_F24.
                for (unsigned short i = 0; i < 24; ++i)
                    m[(unsigned short) (112 + i)] = XK_F1 + i;
                return m;
            }();
            return table;
        }
    }

    // A connection alone is not enough, since injectKeys() and clickAt() depend on the server
    // offering XTest. The numbers it reports are not used.
    bool available()
    {
        auto* d = display();
        if (d == nullptr)
            return false;
        int event = 0, error = 0, major = 0, minor = 0;
        return XTestQueryExtension (d, &event, &error, &major, &minor) != 0;
    }

    // Adds the trap that the inner overload needs. Functions that already hold one call the
    // overload with the display instead, because traps must not nest.
    bool windowManagerRuns()
    {
        auto* d = display();
        if (d == nullptr)
            return false;
        ErrorTrap trap (d);
        return windowManagerRuns (d);
    }

    std::vector<TopWindow> topWindows()
    {
        std::vector<TopWindow> out;
        if (auto* d = display())
        {
            ErrorTrap trap (d);
            // Nothing is filtered out: hidden, owned and override-redirect windows are listed too,
            // and the caller judges them by shown and owned.
            for (auto w : clientsFrontToBack (d))
                out.push_back (describe (d, w, titleOf (d, w)));
        }
        return out;
    }

    WindowId findWindow (const std::function<bool (const TopWindow&)>& accept, const juce::String& titleMustContain)
    {
        auto* d = display();
        if (d == nullptr)
            return 0;
        ErrorTrap trap (d);
        // The search runs front to back, so the topmost accepted window wins. accept is called
        // while the trap is held and must not call a function here that sets up its own;
        // processName() sets none.
        for (auto w : clientsFrontToBack (d))
        {
            const auto title = titleOf (d, w);
            if (! title.contains (titleMustContain))
                continue;   // the rest is read only for windows that may match
            const auto t = describe (d, w, title);
            if (accept (t))
                return t.id;
        }
        return 0;
    }

    juce::String processName (int pid)
    {
        if (pid <= 0)
            return {};
        char buffer[PATH_MAX] {};
        const auto link = "/proc/" + juce::String (pid) + "/exe";
        // readlink adds no terminating zero, so the length n bounds the text. It fails when the
        // process is gone or its link may not be read, which gives an empty name.
        const auto n = readlink (link.toRawUTF8(), buffer, sizeof (buffer) - 1);
        if (n <= 0)
            return {};
        auto path = textFromUtf8 (buffer, (size_t) n);
        // Linux adds this 10-character suffix once the program's file has been removed or replaced
        // while it runs; "/opt/app/tool (deleted)" still gives "tool".
        if (path.endsWith (" (deleted)"))
            path = path.dropLastCharacters (10);
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    WindowId activeWindow()
    {
        auto* d = display();
        if (d == nullptr)
            return 0;
        ErrorTrap trap (d);
        if (windowManagerRuns (d))
        {
            const auto active = readProperty (d, DefaultRootWindow (d), atom (d, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
            // A value of 0 is returned as it stands and means that no window is active; the input
            // focus is asked only when the property is missing.
            if (! active.longs.empty())
                return (WindowId) active.longs[0];
        }
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus (d, &focus, &revert);
        // Neither value names a window: PointerRoot means that the focus follows the pointer, 0
        // that there is none.
        if (focus == PointerRoot || focus == 0)
            return 0;
        return clientOf (d, focus);
    }

    bool bringForward (WindowId window)
    {
        auto* d = display();
        if (d == nullptr || window == 0)
            return false;
        ErrorTrap trap (d);
        const auto w = (::Window) window;
        long state = 0;
        if (hasWmState (d, w, &state) && state == IconicState)
            XMapWindow (d, w);   // an iconic window mapped again is restored (ICCCM)
        const auto root = DefaultRootWindow (d);
        if (windowManagerRuns (d))
        {
            // Activation is asked of the window manager by a message sent to the root window. The
            // event mask used below routes it to the manager, which listens there for changes to
            // the root's children.
            XEvent ev {};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = atom (d, "_NET_ACTIVE_WINDOW");
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = 2;   // asked for by the user's tool, as a pager does
            ev.xclient.data.l[1] = CurrentTime;
            XSendEvent (d, root, 0, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        }
        else
        {
            XMapRaised (d, w);
            // Focusing a window that is not yet viewable is an X error, so the map request has to
            // be carried out first.
            XSync (d, 0);
            XSetInputFocus (d, w, RevertToParent, CurrentTime);
        }
        // True means that the server reported no error. A window manager may still decline the
        // request without one.
        return ! trap.failed();
    }

    // Works in two passes: all records are turned into key codes before the first event goes out.
    // The result is therefore either 0 or the full number of records.
    int injectKeys (const std::vector<KeyRecord>& records)
    {
        auto* d = display();
        if (d == nullptr || records.empty())
            return 0;
        ErrorTrap trap (d);
        std::vector<KeyCode> codes;
        for (const auto& r : records)
        {
            const auto it = keysyms().find (r.code);
            const KeyCode kc = it == keysyms().end() ? 0 : XKeysymToKeycode (d, it->second);
            if (kc == 0)
                return 0;   // nothing half-sent: no modifier is left held down
            codes.push_back (kc);
        }
        // The bit worth 2 in flags marks a release: flags 0 presses the key and flags 2 lets it
        // go. Other bits have no effect here.
        for (size_t i = 0; i < records.size(); ++i)
            XTestFakeKeyEvent (d, codes[i], (records[i].flags & 2) == 0 ? 1 : 0, CurrentTime);
        return trap.failed() ? 0 : (int) records.size();
    }

    // Returns the virtual-key code, plus 0x100 when Shift is needed. On a US layout "!" shares a
    // key with "1": it is found at level 1, the base key gives 0x31, and the result is 0x131.
    int keyForCharacter (juce::juce_wchar c)
    {
        auto* d = display();
        if (d == nullptr || c == 0)
            return -1;
        // Latin-1 characters are their own keysyms; others are the code point plus 0x01000000, so
        // U+1E9E becomes 0x01001E9E.
        const KeySym sym = c < 0x100 ? (KeySym) c : (KeySym) (0x01000000u | (unsigned) c);
        const KeyCode kc = XKeysymToKeycode (d, sym);
        if (kc == 0)
            return -1;
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping (d, kc, 1, &perCode);
        if (map == nullptr)
            return -1;
        // The first two entries are the key without and with Shift. For a key holding a and A, "a"
        // is level 0 and "A" level 1.
        int level = -1;
        for (int i = 0; i < std::min (perCode, 2); ++i)
            if (map[i] == sym)
            {
                level = i;
                break;
            }
        // Copied out before XFree releases the mapping.
        const KeySym base = perCode > 0 ? map[0] : 0;
        XFree (map);
        if (level < 0)
            return -1;   // only on a third level (AltGr): not typed by these modifiers
        const KeySym lowerBase = (base >= XK_A && base <= XK_Z) ? base - XK_A + XK_a : base;
        // Modifier codes are passed over because they type no character. A base key missing from
        // the table, such as an accented letter, ends in -1 although the keyboard has it.
        for (const auto& [code, keysym] : keysyms())
            if (keysym == lowerBase && code != 0x10 && code != 0x11 && code != 0x12 && code != 0x5B)
                return code | (level == 1 ? 0x100 : 0);
        return -1;
    }

    bool neverTakeFocus (void* nativeWindow)
    {
        auto* d = display();
        if (d == nullptr || nativeWindow == nullptr)
            return false;
        ErrorTrap trap (d);
        const auto w = (::Window) reinterpret_cast<std::uintptr_t> (nativeWindow);
        // Existing hints are changed in place so that the window's other settings survive; an
        // empty set serves a window that has none. Just hints that came from Xlib are freed.
        XWMHints* hints = XGetWMHints (d, w);
        XWMHints fresh {};
        XWMHints* h = hints != nullptr ? hints : &fresh;
        h->flags |= InputHint;
        h->input = 0;
        XSetWMHints (d, w, h);
        if (hints != nullptr)
            XFree (hints);

        ::Atom* protocols = nullptr;
        int n = 0;
        std::vector<::Atom> kept;
        if (XGetWMProtocols (d, w, &protocols, &n) != 0)
        {
            // The input hint alone is not enough: under ICCCM a window that lists WM_TAKE_FOCUS is
            // still offered the focus by message. That protocol is removed and the rest, such as
            // the close request, are written back.
            const auto takeFocus = atom (d, "WM_TAKE_FOCUS");
            for (int i = 0; i < n; ++i)
                if (protocols[i] != takeFocus)
                    kept.push_back (protocols[i]);
            XFree (protocols);
            XSetWMProtocols (d, w, kept.data(), (int) kept.size());
        }

        // Under EWMH a window manager compares this time with the active window's when a window
        // appears, and an older one does not take the focus. Xlib expects format 32 data as longs,
        // so the variable must be a long.
        const long oldest = 1;
        XChangeProperty (d, w, atom (d, "_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&oldest), 1);
        return ! trap.failed();
    }

    bool clickAt (int x, int y)
    {
        auto* d = display();
        if (d == nullptr)
            return false;
        ErrorTrap trap (d);
        // The screen value -1 keeps the pointer on its current screen, and x and y are absolute
        // positions there. The pointer is not moved back after the click.
        XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (d, 1, 1, CurrentTime);
        XTestFakeButtonEvent (d, 1, 0, CurrentTime);
        // The check synchronises with the server, so the move, press and release have been
        // processed when this returns.
        return ! trap.failed();
    }
}
