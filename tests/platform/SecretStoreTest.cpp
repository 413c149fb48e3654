#include "platform/SecretStore.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/TempHome.h"

namespace
{
    using SecretStoreTest = ztest::TempHomeTest;

    const char* const product = "ZavoStudioTest";
    const char* const keptSecret = "kept-secret-5f3a9c1e";

    // The keyring's own answer, asked through the Secret Service's command-line client, so the
    // test sees what is in the keyring and not the store's memory.
    juce::String keyringLookup (const juce::String& entry)
    {
        juce::ChildProcess tool;
        if (! tool.start (juce::StringArray { "secret-tool", "lookup", "product", product, "entry", entry }))
            return "<secret-tool missing>";
        return tool.readAllProcessOutput();
    }
}

// Without a reachable keyring (the test main hides any session bus), secrets live for the
// session only, the user is told once, and nothing is written anywhere.
TEST_F (SecretStoreTest, WithoutKeyringKeepsSecretsForTheSessionAndNoticesOnce)
{
    auto& store = zplat::SecretStore::user();
    EXPECT_FALSE (store.remembersSecrets());

    EXPECT_FALSE (store.store (product, "streamKey", keptSecret));
    EXPECT_EQ (store.load (product, "streamKey"), keptSecret);
    EXPECT_EQ (store.load ("Sorvantix", "streamKey"), "");   // products keep their entries apart
    EXPECT_EQ (store.takeNotice(), zplat::SecretStore::notRememberedNotice);
    EXPECT_EQ (store.takeNotice(), "");

    EXPECT_FALSE (store.store (product, "streamKey", "second"));
    EXPECT_EQ (store.load (product, "streamKey"), "second");
    EXPECT_EQ (store.takeNotice(), "");   // told once per run

    juce::String text = "x";
    store.remove (product, "streamKey");
    EXPECT_TRUE (store.load (product, "streamKey", text));
    EXPECT_EQ (text, "");

    store.store (product, "other", keptSecret);
    EXPECT_TRUE (ztest::filesContaining (tempHome.home(), keptSecret).isEmpty());
    store.remove (product, "other");
}

// Against a real keyring: gnome-keyring-daemon, unlocked, on a private session bus.
TEST_F (SecretStoreTest, KeepsSecretsInTheKeyring)
{
    if (! ztest::insideKeyringSession())
    {
        ztest::runInKeyringSession();
        // The keyring's files lie in this HOME; none of them holds the secret in clear text.
        if (! IsSkipped())
        {
            EXPECT_TRUE (tempHome.home().getChildFile (".local/share/keyrings").isDirectory());
            EXPECT_EQ (ztest::filesContaining (tempHome.home(), keptSecret), juce::StringArray());
        }
        return;
    }

    auto& store = zplat::SecretStore::user();
    ASSERT_TRUE (store.remembersSecrets());

    EXPECT_TRUE (store.store (product, "bridgeKey", "first"));
    EXPECT_TRUE (store.store (product, "bridgeKey", "second"));   // replaced, not added
    EXPECT_EQ (keyringLookup ("bridgeKey"), "second");
    EXPECT_EQ (store.load (product, "bridgeKey"), "second");
    EXPECT_EQ (store.load ("Sorvantix", "bridgeKey"), "");

    EXPECT_TRUE (store.remove (product, "bridgeKey"));
    EXPECT_EQ (keyringLookup ("bridgeKey"), "");
    juce::String text = "x";
    EXPECT_TRUE (store.load (product, "bridgeKey", text));
    EXPECT_EQ (text, "");
    EXPECT_TRUE (store.remove (product, "never-stored"));

    // Left in the keyring for the parent's look at the files.
    EXPECT_TRUE (store.store (product, "customKey", keptSecret));
    EXPECT_EQ (keyringLookup ("customKey"), keptSecret);
    EXPECT_EQ (store.takeNotice(), "");
    EXPECT_TRUE (ztest::filesContaining (tempHome.home(), keptSecret).isEmpty());
}

// A keyring that is locked and cannot be unlocked (its prompt fails): a store keeps the secret
// in memory, tells the user once, and the next store tries the keyring again.
TEST_F (SecretStoreTest, LockedKeyringKeepsSecretsInMemory)
{
    if (! ztest::insideKeyringSession())
    {
        ztest::runInKeyringSession();
        if (! IsSkipped())
        {
            EXPECT_EQ (ztest::filesContaining (tempHome.home(), keptSecret), juce::StringArray());
        }
        return;
    }

    auto& store = zplat::SecretStore::user();
    ASSERT_TRUE (store.store (product, "accessCode", "before"));

    juce::ChildProcess lockCall;
    ASSERT_TRUE (lockCall.start (juce::StringArray { "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                                     "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                                                     "array:objpath:/org/freedesktop/secrets/collection/login" }));
    lockCall.readAllProcessOutput();
    ASSERT_EQ (lockCall.getExitCode(), 0u);

    EXPECT_FALSE (store.store (product, "accessCode", keptSecret));
    EXPECT_FALSE (store.remembersSecrets());
    EXPECT_EQ (store.load (product, "accessCode"), keptSecret);
    EXPECT_EQ (store.takeNotice(), zplat::SecretStore::notRememberedNotice);
    EXPECT_FALSE (store.store (product, "accessCode", keptSecret));
    EXPECT_EQ (store.takeNotice(), "");
}
