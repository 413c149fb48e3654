#pragma once

#include <juce_core/juce_core.h>

namespace ztest
{
    // Tests of the user's keyring run again in a child process of their own, inside a private
    // session bus with a gnome-keyring-daemon unlocked for it, so that no test ever reaches the
    // real user's keyring (the test main hides the user's session bus from every test).
    //
    // A test body starts with
    //     if (! ztest::insideKeyringSession())
    //         return ztest::runInKeyringSession();
    // which, in the normal run, runs this same test in the child, fails when the child fails,
    // and skips with a message when dbus-run-session or gnome-keyring-daemon is missing. The
    // child keeps HOME, so the keyring's own files land in the parent's temporary HOME.

    // True inside the child process.
    bool insideKeyringSession();

    // Runs the current test in the child; reports the child's failures as this test's.
    void runInKeyringSession();

    // Files below the folder whose bytes contain the text (for secrets that must not be there).
    juce::StringArray filesContaining (const juce::File& folder, const juce::String& text);
}
