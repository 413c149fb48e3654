#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Other programs' windows on the desktop (X11 here): finding a top-level window, bringing it
// forward, and typing into it through the input queue (XTest), as if the user had typed. Key
// records name keys by virtual-key code (0x10 shift, 0x11 control, 0x12 alt, 0x5B the Windows
// key, 'A'..'Z', '0'..'9', 0x60.. the numeric keypad, 112.. F1 and so on); this layer maps them
// to the display's keys. Message thread only; every call finds the windows anew.
namespace zplat::desktop
{
    using WindowId = unsigned long;

    // A client window as the desktop lists it.
    struct TopWindow
    {
        WindowId id = 0;
        juce::String title;
        bool shown = false;        // mapped, or minimised (iconic): a window the user has open
        bool minimised = false;
        bool owned = false;        // a transient of another window (a dialog)
        int pid = 0;               // the process the window names (_NET_WM_PID); 0 = none named
    };

    // Whether a display can be reached (DISPLAY set and the server answers) with XTEST on it.
    bool available();

    // Whether a window manager runs on the display (its check window exists).
    bool windowManagerRuns();

    // Top-level client windows, front to back.
    std::vector<TopWindow> topWindows();

    // The first window, front to back, that the test accepts; 0 when none. Enumeration stops there.
    // Windows whose title lacks titleMustContain are passed over before anything else is read.
    WindowId findWindow (const std::function<bool (const TopWindow&)>& accept, const juce::String& titleMustContain = {});

    // The executable's file name of a process (from /proc/<pid>/exe); empty when unknown.
    juce::String processName (int pid);

    // The window that has the keyboard now (the active window, or the focus window without a
    // window manager); 0 when none.
    WindowId activeWindow();

    // Restores a minimised window and asks for it to be made active. Returns false when the
    // window is gone.
    bool bringForward (WindowId window);

    // One keyboard record: a virtual-key code and its flags (1 extended key, 2 key up).
    struct KeyRecord
    {
        unsigned short code = 0;
        unsigned int flags = 0;

        bool operator== (const KeyRecord& o) const noexcept { return code == o.code && flags == o.flags; }
    };

    // Injects the records as one batch (flushed together); returns the number of records sent.
    // When a code has no key on this display nothing is sent and the result is 0.
    int injectKeys (const std::vector<KeyRecord>& records);

    // The key for one character on the current keyboard map, in the form of the Windows lookup:
    // the low byte is the virtual-key code, 0x100 adds shift, 0x200 control, 0x400 alt; -1 when
    // no key types it.
    int keyForCharacter (juce::juce_wchar c);

    // Keeps a window of ours from ever taking the keyboard focus: it asks for no input (WM_HINTS),
    // offers no WM_TAKE_FOCUS, and carries a user time older than any focus change, so neither
    // the window manager nor a focus request made for it on a click moves the focus there.
    bool neverTakeFocus (void* nativeWindow);

    // Where a window is on the screen (its own area, not the frame a window manager adds);
    // empty when the window is gone.
    juce::Rectangle<int> screenBounds (WindowId window);

    // The frame a window manager draws around a window while it is shown (title bar and
    // borders); none without one.
    juce::BorderSize<int> frameOf (WindowId window);

    // Asks that a window of ours be shown with its frame's top-left corner at the place's and
    // its own area the place's size, as a program that chose them itself, so that the window
    // manager's own placement leaves it there. Before it is shown (again: a window manager
    // places a window anew each time it is shown).
    bool placeAt (void* nativeWindow, juce::Rectangle<int> place);

    // Moves the pointer to a point of the screen and clicks the left button (tests).
    bool clickAt (int x, int y);
}
