#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>

namespace zplat
{
    // The user's protected store for secrets (service keys, stream keys, access codes): the
    // desktop's keyring over the Secret Service when one is reachable on the session bus.
    // Without one, a secret is kept in memory until the program ends and the caller gets one
    // notice to show, saying that it will not be remembered. A secret never goes to a file or
    // a log from here.
    //
    // Entries are named per product ("ZavoStudio", "Sorvantix", ...), so that two products can
    // use the same entry name. Every operation may be called from any thread; they are meant
    // for the message thread, where an owner stores its secrets when it saves its file.
    class SecretStore
    {
    public:
        // The store of the current user, shared by the whole process.
        static SecretStore& user();

        // Replaces the entry's text; an empty text removes the entry. True when the keyring
        // holds the new text; false when it is kept in memory for this session only.
        bool store (const juce::String& product, const juce::String& entry, const juce::String& text);

        // The entry's text, or an empty text when there is none or it cannot be read.
        juce::String load (const juce::String& product, const juce::String& entry);

        // As load, but false when the keyring could not be read (text is then empty), so that
        // an owner can tell an unreadable entry from a missing one.
        bool load (const juce::String& product, const juce::String& entry, juce::String& text);

        // Removes the entry; the same as storing an empty text.
        bool remove (const juce::String& product, const juce::String& entry);

        // True while secrets go to the keyring: one answered when the store was first used, and
        // the last store did not fail (a locked keyring whose unlock prompt failed, a keyring
        // that went away).
        bool remembersSecrets();

        // The notice for the user, given once: non-empty the first time a secret could not be
        // put into the keyring, empty after that and while every store succeeded.
        juce::String takeNotice();

        // The notice's text.
        static const char* const notRememberedNotice;

    private:
        SecretStore() = default;

        bool keyringReachable();   // expects mutex held
        void keepInMemory (const juce::String& key, const juce::String& text);

        std::mutex mutex;
        bool probed = false;
        bool reachable = false;
        bool lastStoreFailed = false;
        bool noticeDue = false;
        bool noticeGiven = false;
        std::map<juce::String, juce::String> memory;   // session-only copies, by product and entry
    };
}
