/*
 * Talks to the preset service over HTTP and turns its replies into menu entries and file names.
 * OnlineJob runs one piece of work on its own thread and posts the result to the message thread.
 * The requests are static and block until they finish or fail, so they belong inside such work.
 * They all pass through fetch, which reports failure in its error text, so that text has to be
 * looked at before the result is used. A list reply goes through onlineEntries and then
 * onlineMenu, which number the entries so that a menu choice leads back to its entry.
 */
#include "instrument/services/OnlinePresets.h"
#include "instrument/presets/UserPresets.h"
#include "instrument/services/ServiceAddresses.h"
#include "platform/Files.h"
#include "platform/TextInput.h"
#include "platform/Threads.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zavo
{
    namespace
    {
        constexpr zplat::TextLimits replyLimits { OnlineJob::maxReplyBytes, 64 };

        const char* const noConnection = "No connection with the ZavoCUT preset server.";

        // The reply's bytes as text; empty when they are not whole UTF-8.
        juce::String replyText (const juce::MemoryBlock& body)
        {
            // The cast to int cannot overflow for replies from fetch, which asks for at most 2
            // MiB. The bytes are checked before the conversion because fromUTF8 expects valid
            // UTF-8.
            const auto* data = static_cast<const char*> (body.getData());
            const auto size = (int) body.getSize();
            if (size == 0 || ! zplat::isValidUtf8 (data, (size_t) size))
                return {};
            return juce::String::fromUTF8 (data, size);
        }

        juce::var parseReply (const juce::String& text)
        {
            // The parser's own verdict is not passed on. Callers rely on a value that is not an
            // object answering getProperty with the default, so a broken reply looks like one
            // without the field.
            juce::var result;
            zplat::parseJsonText (text, replyLimits, result);
            return result;
        }

        juce::String encode (const juce::StringPairArray& fields)
        {
            juce::StringArray parts;
            // Names and values are escaped separately, before the joining, so a "&" or "=" inside
            // a value cannot split the field: "A&B" is sent as "A%26B".
            for (int i = 0; i < fields.size(); ++i)
                parts.add (juce::URL::addEscapeChars (fields.getAllKeys()[i], true, false) + "="
                           + juce::URL::addEscapeChars (fields.getAllValues()[i], true, false));
            return parts.joinIntoString ("&");
        }

        juce::String cut (const juce::String& text) { return text.substring (0, maxNameLength); }
    }

    //==============================================================================
    OnlineJob::OnlineJob() : juce::Thread (zplat::threadName ("ZavoVST online presets")) {}

    OnlineJob::~OnlineJob()
    {
        // The order matters. The exit signal makes run drop its result, the cancel flag cuts a
        // running request short, and only then does the wait begin, which has no time limit. Work
        // that ignores the cancel flag holds up the destructor until it returns. Clearing the
        // master reference last turns a callback that is already queued into a no-op.
        signalThreadShouldExit();
        cancel.cancel();
        waitForThreadToExit (-1);
        masterReference.clear();
    }

    bool OnlineJob::start (std::function<juce::var()> w, std::function<void (const juce::var&)> d)
    {
        if (isThreadRunning())
            return false;
        // The last run may have ended its thread without the flag being read back yet.
        waitForThreadToExit (-1);
        // run reads both members without a lock, so they may be replaced only here, after the
        // previous thread has ended.
        work = std::move (w);
        done = std::move (d);
        // The weak reference's master is made here, before the thread can look for it.
        const juce::WeakReference<OnlineJob> made (this);
        juce::ignoreUnused (made);
        startThread();
        return true;
    }

    void OnlineJob::run()
    {
        const auto result = work != nullptr ? work() : juce::var();
        // The destructor is waiting when this is set, so nothing is posted any more.
        if (threadShouldExit())
            return;
        juce::WeakReference<OnlineJob> self (this);
        // The callback carries its own copy, because the thread may end and a new start may
        // replace done before the message thread gets to this result.
        auto reaction = done;
        juce::MessageManager::callAsync (
            [self, reaction, result]
            {
                if (self != nullptr && reaction != nullptr)
                    reaction (result);
            });
    }

    juce::String OnlineJob::fetch (const Service& service, const juce::StringPairArray& fields, bool post,
                                   juce::String& error)
    {
        error.clear();
        zplat::HttpRequest request;
        request.connectTimeoutMs = 8000;
        request.totalTimeoutMs = 30000;
        request.maxReplyBytes = maxReplyBytes;
        const auto query = encode (fields);
        if (post)
        {
            request.url = service.address;
            request.headers.add ("Content-Type: application/x-www-form-urlencoded");
            request.body.append (query.toRawUTF8(), query.getNumBytesAsUTF8());
        }
        else
        {
            // An address that already holds a query is extended with "&"; a second "?" would not
            // start a new field.
            request.url = service.address + (service.address.containsChar ('?') ? "&" : "?") + query;
        }

        // No address (none configured) sends nothing.
        if (service.address.isEmpty() || ! zplat::isAllowedServiceUrl (service.address))
        {
            error = noConnection;
            return {};
        }

        const auto reply = post ? zplat::httpPost (request, service.cancel) : zplat::httpGet (request, service.cancel);
        if (reply.outcome == zplat::HttpReply::Outcome::tooLarge)
        {
            error = "The reply of the ZavoCUT preset server is too large.";
            return {};
        }
        if (reply.outcome != zplat::HttpReply::Outcome::ok)
        {
            error = noConnection;
            return {};
        }

        // An empty body or one that is not UTF-8 becomes empty text without setting error here.
        // list and share then report it through their own checks, while get hands the empty text
        // to its caller.
        const auto text = replyText (reply.body);
        // Error replies are searched for the server's own message, cut to 300 characters. A reply
        // without one gives, for status 503, "Server error 503". The text is still returned, so a
        // non-empty result is no sign of success.
        if (reply.status >= 400)
        {
            const auto json = parseReply (text);
            const auto message = json.getProperty ("error", {});
            error = message.isString() && message.toString().isNotEmpty() ? message.toString().substring (0, 300)
                                                                          : "Server error " + juce::String (reply.status);
        }
        return text;
    }

    bool OnlineJob::share (const Service& service, const juce::String& name, const juce::String& author,
                           const juce::String& category, const juce::String& xml, juce::String& error)
    {
        juce::StringPairArray fields;
        fields.set ("action", "share");
        fields.set ("name", name);
        fields.set ("author", author);
        fields.set ("category", category);
        fields.set ("xml", xml);
        const auto text = fetch (service, fields, true, error);
        if (error.isNotEmpty())
            return false;
        const auto reply = parseReply (text);
        // Only a JSON boolean true counts as accepted. A 1, the text "true" or a reply that is not
        // JSON ends in the refusal below, with the server's message when there is one.
        if (! (reply.getProperty ("ok", {}).isBool() && (bool) reply.getProperty ("ok", {})))
        {
            const auto message = reply.getProperty ("error", {});
            error = message.isString() && message.toString().isNotEmpty()
                        ? message.toString().substring (0, 300)
                        : juce::String ("The preset server did not accept the preset.");
            return false;
        }
        return true;
    }

    juce::var OnlineJob::list (const Service& service, juce::String& error)
    {
        juce::StringPairArray fields;
        fields.set ("action", "list");
        const auto text = fetch (service, fields, false, error);
        const auto reply = parseReply (text);
        const auto* object = reply.getDynamicObject();
        // An error from fetch is kept, as it says more than the missing list. Only the presence of
        // "presets" is tested; a value that is not an array becomes an empty list in
        // onlineEntries.
        if (error.isEmpty() && (object == nullptr || ! object->hasProperty ("presets")))
            error = "The preset server gave no list.";
        return object != nullptr ? object->getProperty ("presets") : juce::var();
    }

    juce::String OnlineJob::get (const Service& service, const juce::String& id, juce::String& error)
    {
        juce::StringPairArray fields;
        fields.set ("action", "get");
        fields.set ("id", id);
        return fetch (service, fields, false, error);
    }

    //==============================================================================
    juce::String onlinePresetsUrl()
    {
        const auto file = zplat::documentsFolder().getChildFile ("ZavoVST").getChildFile ("presets-url.txt");
        // A file that is missing, unreadable or holds no allowed address falls through to the
        // build's setting instead of failing.
        if (zplat::isRegularFile (file))
        {
            juce::String text;
            if (zplat::readTextFile (file, zplat::textLimits::settings, text))
            {
                text = text.trim();
                if (zplat::isAllowedServiceUrl (text))
                    return text;
            }
        }
        const auto configured = serviceAddresses::presetService();
        return zplat::isAllowedServiceUrl (configured) ? configured : juce::String();
    }

    const juce::StringArray& shareCategories()
    {
        static const juce::StringArray categories {"Acid",     "Bass", "Lead",  "Pad", "Sequence", "Arp", "Drums",
                                                   "FX",       "80s",  "90s",   "Foute Muziek", "Techno", "Hard",
                                                   "Other"};
        return categories;
    }

    std::vector<OnlineEntry> onlineEntries (const juce::var& presets)
    {
        std::vector<OnlineEntry> entries;
        const auto* array = presets.getArray();
        if (array == nullptr)
            return entries;
        for (const auto& item : *array)
        {
            // The limit is tested before each item, and no item is skipped, so entry i always
            // stems from array element i. An element that is not an object still gives an entry,
            // with empty texts and the category "Other".
            if ((int) entries.size() >= maxListEntries)
                break;
            OnlineEntry e;
            const auto text = [&item] (const char* key)
            {
                const auto v = item.getProperty (key, {});
                // Plain values are turned into text, so a numeric id works too; an object, array
                // or null gives an empty string.
                return v.isString() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool() ? v.toString()
                                                                                             : juce::String();
            };
            e.id = text ("id").substring (0, 200);
            e.name = cut (text ("name"));
            e.author = cut (text ("author"));
            e.category = cut (text ("category"));
            // The test is on the property, not on its text: a category that is present but empty
            // stays empty.
            if (! item.hasProperty ("category"))
                e.category = "Other";
            const auto downloads = item.getProperty ("downloads", {});
            if (downloads.isInt() || downloads.isInt64())
                e.downloads = (juce::int64) downloads;
            else if (downloads.isDouble() && std::isfinite ((double) downloads))
                e.downloads = (juce::int64) juce::jlimit (-9.0e15, 9.0e15, (double) downloads);
            entries.push_back (e);
        }
        return entries;
    }

    std::vector<OnlineMenuGroup> onlineMenu (const std::vector<OnlineEntry>& entries)
    {
        // Ordered by the characters' codes, case included.
        std::map<juce::String, OnlineMenuGroup> groups;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& e = entries[i];
            auto& g = groups[e.category];
            g.category = e.category;
            // The number is the entry's place in the whole list plus one, not its place in the
            // group, so number n means entries[n - 1] and 0 stays free. Entries with the
            // categories Bass, Acid, Bass give Acid with 2 and Bass with 1 and 3.
            g.items.emplace_back ((int) i + 1,
                                  e.name + "   - " + e.author + "  (" + juce::String (e.downloads) + "x)");
        }
        std::vector<OnlineMenuGroup> out;
        for (auto& [name, g] : groups)
            out.push_back (std::move (g));
        return out;
    }

    juce::File onlinePresetFile (const juce::String& name)
    {
        // The suffix is added before the name is made legal, so the check covers the complete
        // name.
        auto base = userPresets::legalName (name + " (online)");
        // Room for a number after it within the names the preset folder takes.
        while (base.getNumBytesAsUTF8() > 180)
            base = base.dropLastCharacters (1).trimCharactersAtEnd (". ");
        if (base.isEmpty())
            base = "(online)";
        auto file = userPresets::fileFor (base);
        // The first name without a number is tried as it is, then 2, 3 and so on until one is
        // free, so an earlier download of the same name keeps its file.
        for (int n = 2; file.exists() && n < 100000; ++n)
            file = userPresets::fileFor (base + " " + juce::String (n));
        return file;
    }
}
