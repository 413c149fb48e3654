#include "SecretStore.h"
#include "TextInput.h"

#include <cstdlib>
#include <cstring>
#include <libsecret/secret.h>

namespace zplat
{
    const char* const SecretStore::notRememberedNotice =
        "Geen sleutelbos bereikbaar: geheime sleutels worden alleen tot het afsluiten onthouden";

    namespace
    {
        // Entries are found by product and entry name; the schema name keeps them apart from
        // every other program's items in the keyring.
        const SecretSchema& schema()
        {
            static const SecretSchema s = [] {
                SecretSchema value {};
                value.name = "nl.zavostudio.Secret";
                value.flags = SECRET_SCHEMA_NONE;
                value.attributes[0] = { "product", SECRET_SCHEMA_ATTRIBUTE_STRING };
                value.attributes[1] = { "entry", SECRET_SCHEMA_ATTRIBUTE_STRING };
                value.attributes[2] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
                return value;
            }();
            return s;
        }

        // The attribute table of one entry; the strings must outlive the call that uses it.
        struct Attributes
        {
            Attributes (const juce::String& product, const juce::String& entry)
            {
                table = g_hash_table_new (g_str_hash, g_str_equal);
                g_hash_table_insert (table, const_cast<char*> ("product"), const_cast<char*> (product.toRawUTF8()));
                g_hash_table_insert (table, const_cast<char*> ("entry"), const_cast<char*> (entry.toRawUTF8()));
            }

            ~Attributes() { g_hash_table_unref (table); }

            GHashTable* table = nullptr;

            JUCE_DECLARE_NON_COPYABLE (Attributes)
        };

        juce::String memoryKey (const juce::String& product, const juce::String& entry)
        {
            return product + "\n" + entry;
        }
    }

    SecretStore& SecretStore::user()
    {
        static SecretStore instance;
        return instance;
    }

    bool SecretStore::keyringReachable()
    {
        if (probed)
            return reachable;
        probed = true;

        // Only a session bus that the environment names is used: asking the bus library
        // without one would start a bus of its own through the X display, left running
        // after the program ends.
        const char* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS");
        if (address == nullptr || *address == 0)
            return reachable = false;

        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync (G_BUS_TYPE_SESSION, nullptr, &error);
        if (bus == nullptr)
        {
            g_clear_error (&error);
            return reachable = false;
        }
        // The bus library ends the process when the shared session connection closes; a
        // keyring that goes away must only make the next store fail.
        g_dbus_connection_set_exit_on_close (bus, FALSE);

        // Is a Secret Service on the bus (or can it be started there)?
        SecretService* service = secret_service_get_sync (SECRET_SERVICE_NONE, nullptr, &error);
        reachable = service != nullptr;
        g_clear_error (&error);
        if (service != nullptr)
            g_object_unref (service);
        g_object_unref (bus);
        return reachable;
    }

    void SecretStore::keepInMemory (const juce::String& key, const juce::String& text)
    {
        memory[key] = text;
        if (! noticeGiven)
            noticeDue = true;
    }

    bool SecretStore::store (const juce::String& product, const juce::String& entry, const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        const auto key = memoryKey (product, entry);

        if (keyringReachable())
        {
            const Attributes attributes (product, entry);
            GError* error = nullptr;
            bool done = false;

            if (text.isEmpty())
            {
                secret_password_clearv_sync (&schema(), attributes.table, nullptr, &error);
                done = error == nullptr;   // false only for a failure; no entry is fine
            }
            else
            {
                const auto label = product + ": " + entry;
                done = secret_password_storev_sync (&schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                                    label.toRawUTF8(), text.toRawUTF8(), nullptr, &error) != FALSE;
            }
            g_clear_error (&error);

            lastStoreFailed = ! done;
            if (done)
            {
                memory.erase (key);
                return true;
            }
        }

        // Kept for this session (an empty text marks the entry as removed, so that an older
        // keyring value does not come back).
        if (text.isEmpty() && ! reachable)
            memory.erase (key);
        else
            keepInMemory (key, text);
        return false;
    }

    bool SecretStore::load (const juce::String& product, const juce::String& entry, juce::String& text)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        text = {};

        const auto found = memory.find (memoryKey (product, entry));
        if (found != memory.end())
        {
            text = found->second;
            return true;
        }
        if (! keyringReachable())
            return true;

        const Attributes attributes (product, entry);
        GError* error = nullptr;
        gchar* value = secret_password_lookupv_sync (&schema(), attributes.table, nullptr, &error);
        const bool readable = error == nullptr;
        g_clear_error (&error);

        if (value != nullptr)
        {
            text = textFromUtf8 (value, std::strlen (value));
            secret_password_free (value);
        }
        return readable;
    }

    juce::String SecretStore::load (const juce::String& product, const juce::String& entry)
    {
        juce::String text;
        load (product, entry, text);
        return text;
    }

    bool SecretStore::remove (const juce::String& product, const juce::String& entry)
    {
        return store (product, entry, {});
    }

    bool SecretStore::remembersSecrets()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return keyringReachable() && ! lastStoreFailed;
    }

    juce::String SecretStore::takeNotice()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        if (! noticeDue)
            return {};
        noticeDue = false;
        noticeGiven = true;
        return notRememberedNotice;
    }
}
