/*
 * Turns the saved slots into a supervised FFmpeg process that takes in one RTMP stream and copies
 * it to the chosen platforms. start raises the running flag and starts the thread; its loop builds
 * the arguments from the slots, opens the gate on the public port, starts FFmpeg on a loopback
 * port behind it and begins again when FFmpeg ends, until stop clears the flag and kills the
 * process. The slots and status are shared under lock, the process under procLock and the address
 * source under addressLock. Installing FFmpeg runs on a separate thread that reaches the relay
 * only through a shared sink, so the relay may be destroyed during a download.
 */
#include "live/core/RestreamRelay.h"

#include "live/core/PublisherGate.h"
#include "platform/Files.h"
#include "platform/Outbound.h"
#include "platform/SecretStore.h"
#include "platform/Sha256.h"
#include "platform/Threads.h"

#include <juce_events/juce_events.h>
#include <mutex>
#include <sys/stat.h>

#include <algorithm>
#include <unistd.h>

namespace zlive
{
    namespace
    {
        // FFmpeg's tee muxer splits outputs at "|" and reads "\" and "'" as escapes: a typed URL
        // or key holding them must stay one output with exactly these characters.
        juce::String escapeTeeOutput (const juce::String& url)
        {
            juce::String out;
            for (auto c : url)
            {
                // Square brackets are escaped too, because the tee muxer reads a bracketed group
                // in front of an output as its options. A key "a|b" comes out as "a\|b" and stays
                // part of one address.
                if (c == '\\' || c == '\'' || c == '|' || c == '[' || c == ']')
                    out << '\\';
                out << juce::String::charToString (c);
            }
            return out;
        }

        // buildArgs joins address and key with its own "/", so a typed "host/app//" must first
        // become "host/app" or the path would hold empty parts.
        juce::String withoutTrailingSlashes (juce::String s)
        {
            while (s.endsWithChar ('/'))
                s = s.dropLastCharacters (1);
            return s;
        }

        // run builds the waiting status from these two texts and setStatus searches for the same
        // two to cut the key out of the log line, so both places must keep sharing them.
        const char* const waitingPrefix = "Waiting for the ATEM on ";
        const char* const keyPrefix = "  (key: ";
    }

    // What the download thread reports through: it outlives the relay, which detaches itself.
    struct RestreamRelay::StatusSink
    {
        // Taken before the relay's own lock, which setStatus takes inside set. Code that holds the
        // relay's lock must not wait for this mutex, or the two threads could block each other.
        std::mutex mutex;
        RestreamRelay* relay = nullptr;

        // The mutex stays held for the whole setStatus call, so the destructor, which clears the
        // pointer under the same mutex, waits for a report in progress and the relay cannot vanish
        // in the middle of one. After that the text is dropped.
        void set (const juce::String& text)
        {
            const std::lock_guard<std::mutex> g (mutex);
            if (relay != nullptr)
                relay->setStatus (text);
        }
    };

    RestreamRelay::RestreamRelay (Variant v) : RestreamRelay (std::move (v), Settings {})
    {
    }

    // The thread base is initialised before the members, so v.threadName is read before v is moved
    // into variant.
    RestreamRelay::RestreamRelay (Variant v, Settings s)
        : juce::Thread (zplat::threadName (v.threadName)), variant (std::move (v)), settings (std::move (s)), sink (std::make_shared<StatusSink>())
    {
        // Set before load and before an installation can copy the sink; the destructor is the
        // place that clears it again.
        sink->relay = this;
        load();
    }

    RestreamRelay::~RestreamRelay()
    {
        {
            // A download still running reports to nobody from now on.
            const std::lock_guard<std::mutex> g (sink->mutex);
            sink->relay = nullptr;
        }
        // stop joins the thread while the members it uses, the gate and the process among them,
        // still exist.
        stop();
    }

    const juce::Array<RestreamRelay::Platform>& RestreamRelay::platforms()
    {
        // A row's index is what a slot stores in restream.xml, so inserting or reordering rows
        // would point saved slots at other platforms. customPlatform is 16 and must stay the index
        // of the last row here. Rows without an address need one typed into the slot, otherwise
        // buildArgs leaves the slot out.
        static const juce::Array<Platform> table = juce::Array<Platform> (std::initializer_list<Platform> {
            { "Blackmagic stream server (paste URL)", {} },
            { "YouTube", "rtmp://a.rtmp.youtube.com/live2" },
            { "YouTube (backup server)", "rtmp://b.rtmp.youtube.com/live2?backup=1" },
            { "Twitch", "rtmp://live.twitch.tv/app" },
            { "Kick", "rtmps://fa723fc1b171.global-contribute.live-video.net:443/app" },
            { "Facebook", "rtmps://live-api-s.facebook.com:443/rtmp" },
            { "Instagram (paste URL)", {} },
            { "TikTok (paste URL)", {} },
            { "X / Twitter (paste URL)", {} },
            { "LinkedIn (paste URL)", {} },
            { "Mixcloud Live", "rtmp://rtmp.mixcloud.com/broadcast" },
            { "Vimeo", "rtmps://rtmp-global.cloud.vimeo.com:443/live" },
            { "Trovo", "rtmp://livepush.trovo.live/live" },
            { "DLive", "rtmp://stream.dlive.tv/live" },
            { "Rumble (paste URL)", {} },
            { "Owncast / own server (paste URL)", {} },
            { "Custom (full URL incl. key)", {} },
        });
        return table;
    }

    juce::StringArray RestreamRelay::platformNames()
    {
        juce::StringArray names;
        for (const auto& p : platforms())
            names.add (p.name);
        return names;
    }

    juce::StringArray RestreamRelay::standardUrls()
    {
        // Rows without an address add an empty string, which keeps every position equal to its row
        // in the table; defaultUrl depends on that.
        juce::StringArray urls;
        for (const auto& p : platforms())
            urls.add (p.url);
        return urls;
    }

    juce::String RestreamRelay::defaultUrl (int i) const
    {
        // The index comes from a saved file and the owner's list may be shorter than the table, so
        // both bounds are checked. An empty result makes buildArgs skip a slot that has no address
        // of its own.
        if (i < 0 || i >= platforms().size() || i >= settings.defaultUrls.size())
            return {};
        return settings.defaultUrls[i];
    }

    juce::File RestreamRelay::folder() const
    {
        return zplat::productFolder (variant.product);
    }

    juce::String RestreamRelay::pickLocalIp (const juce::StringArray& addresses)
    {
        // The first pass runs over the whole list before the second starts, so a 10.x address in
        // second place wins over a 172.x address in first place.
        for (const auto& a : addresses)
            if (a.startsWith ("192.168.") || a.startsWith ("10."))
                return a;
        for (const auto& a : addresses)
            if (! a.startsWith ("127."))
                return a;
        return "127.0.0.1";
    }

    juce::String RestreamRelay::localIp()
    {
        juce::StringArray texts;
        // false leaves out IPv6 addresses, which the prefix tests in pickLocalIp are not written
        // for.
        for (const auto& a : juce::IPAddress::getAllAddresses (false))
            texts.add (a.toString());
        return pickLocalIp (texts);
    }

    juce::String RestreamRelay::ingestUrl() const
    {
        // Built from the address found at the time of the call, not from listenAddress, which may
        // be a wildcard nobody can connect to. The text changes when the PC's network address
        // does.
        return "rtmp://" + localIp() + ":" + juce::String (settings.listenPort) + "/" + relayApp;
    }

    juce::File RestreamRelay::ownToolsExe() const
    {
        return folder().getChildFile ("tools/ffmpeg/ffmpeg");
    }

    juce::File RestreamRelay::ffmpegExe() const
    {
        // Looked up afresh at each call, so a program installed while the relay runs is picked up
        // at the next restart.
        const auto own = ownToolsExe();
        if (zplat::isRegularFile (own))
            return own;
        if (variant.alsoInstrumentTools)
        {
            const auto instrument = zplat::productFolder ("ZavoVST").getChildFile ("tools/ffmpeg/ffmpeg");
            if (zplat::isRegularFile (instrument))
                return instrument;
        }
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        for (const auto& dir : juce::StringArray::fromTokens (path, ":", ""))
        {
            // Empty and relative PATH entries are skipped, since what they name would depend on
            // the process's current folder.
            if (! juce::File::isAbsolutePath (dir))
                continue;
            const auto f = juce::File (dir).getChildFile ("ffmpeg");
            if (zplat::isRegularFile (f) && f.hasReadAccess() && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0)
                return f;
        }
        // Nothing was found: the caller gets a path that fails the regular-file test in start,
        // which then shows the install hint.
        return own;
    }

    juce::String RestreamRelay::secretEntry (int slot, const char* what) const
    {
        // Slot 0 gives "restream.slot0.key" and "restream.slot0.url". load and save must build the
        // same names, and changing the pattern would leave stored keys unfound.
        return "restream.slot" + juce::String (slot) + "." + what;
    }

    void RestreamRelay::load()
    {
        const juce::ScopedLock sl (lock);
        // Everything is reset first, so a missing or unreadable file leaves six switched-off slots
        // instead of a mix of old and new values.
        for (auto& s : slots)
            s = {};
        for (auto& k : clearKeyInFile)
            k.clear();

        const auto xml = zplat::parseXmlFile (folder().getChildFile ("restream.xml"));
        if (xml == nullptr)
            return;
        auto& store = zplat::SecretStore::user();
        for (int i = 0; i < numSlots; ++i)
        {
            const auto* e = xml->getChildByName ("slot" + juce::String (i));
            if (e == nullptr)
                continue;
            auto& s = slots[i];
            s.on = e->getBoolAttribute ("on", false);
            s.platform = e->getIntAttribute ("platform", 0);
            s.url = e->getStringAttribute ("url");
            // A key attribute is there only when the file holds the key in the clear. It is
            // remembered in clearKeyInFile so that save can tell whether this same key still
            // depends on the file.
            if (e->hasAttribute ("key"))
                s.key = clearKeyInFile[i] = e->getStringAttribute ("key");
            else
                s.key = store.load (variant.product, secretEntry (i, "key"));
            // save writes a Custom row's address as empty, so an empty one here is fetched from
            // the store. An address still present in the file is used as it stands.
            if (s.url.isEmpty() && s.platform == customPlatform)
                s.url = store.load (variant.product, secretEntry (i, "url"));
        }
    }

    void RestreamRelay::save() const
    {
        // Held for the whole save, so the file and the store receive the same state of all slots.
        const juce::ScopedLock sl (lock);
        auto& store = zplat::SecretStore::user();
        juce::XmlElement root ("ZavoVSTRestream");
        for (int i = 0; i < numSlots; ++i)
        {
            const auto& s = slots[i];
            auto* e = root.createNewChildElement ("slot" + juce::String (i));
            e->setAttribute ("on", s.on ? "1" : "0");
            e->setAttribute ("platform", s.platform);

            // A Custom row's URL holds the platform's key: it goes to the store with the key.
            const bool custom = s.platform == customPlatform;
            // The store entry is written for the other platforms too, as an empty text, so that a
            // row changed from Custom to another platform does not leave its old address there.
            e->setAttribute ("url", custom ? juce::String() : s.url);
            store.store (variant.product, secretEntry (i, "url"), custom ? s.url : juce::String());

            // If storing fails, the key goes back into the file only when it equals the clear key
            // that was already there; a new or changed key is not written in the clear. Once
            // clearKeyInFile is emptied, later saves no longer put that key in the file.
            const bool kept = store.store (variant.product, secretEntry (i, "key"), s.key);
            // An older file's clear key leaves the file only once the store keeps it durably.
            if (kept || s.key != clearKeyInFile[i])
                clearKeyInFile[i].clear();
            else if (s.key.isNotEmpty())
                e->setAttribute ("key", s.key);
        }
        // The file is replaced in one step after all slots are collected, so a reader does not
        // meet a half-written one.
        zplat::replaceFileAtomically (folder().getChildFile ("restream.xml"), root.toString());
    }

    juce::StringArray RestreamRelay::buildArgs (int inputPort, juce::StringArray* urls) const
    {
        juce::StringArray outputs;
        {
            const juce::ScopedLock sl (lock);
            for (const auto& s : slots)
            {
                if (! s.on)
                    continue;
                // A Custom slot may have no key, as its address already contains it. Any other
                // slot without a key is left out even when it is switched on.
                const bool custom = s.platform == customPlatform;
                const auto key = s.key.trim();
                if (key.isEmpty() && ! custom)
                    continue;
                // A typed address goes before the platform's default; only an empty one falls back
                // to the settings.
                auto url = s.url.trim();
                if (url.isEmpty())
                    url = defaultUrl (s.platform);
                if (url.isEmpty())
                    continue;
                if (! custom)
                {
                    const int q = url.indexOfChar ('?');
                    if (q <= 0)
                        url = withoutTrailingSlashes (url) + "/" + key;
                    else
                        url = withoutTrailingSlashes (url.substring (0, q)) + "/" + key + url.substring (q);
                }
                // onfail=ignore lets the other outputs carry on when one platform fails. The list
                // in urls gets the unescaped form, because run passes it to the outbound check as
                // a real address.
                outputs.add ("[f=flv:onfail=ignore]" + escapeTeeOutput (url));
                if (urls != nullptr)
                    urls->add (url);
            }
        }
        // An empty list is the signal for "nothing to send"; run then shows a hint and tries again
        // instead of starting FFmpeg.
        if (outputs.isEmpty())
            return {};

        const int port = inputPort > 0 ? inputPort : settings.listenPort;
        // The path after the port is the application and relay key, the same pair run gives to the
        // gate's expect. "-c copy" with "-map 0" passes every input stream on without encoding it
        // again.
        return { ffmpegExe().getFullPathName(), "-hide_banner", "-loglevel", "error", "-listen", "1",
                 "-i", "rtmp://127.0.0.1:" + juce::String (port) + "/" + relayApp + "/" + settings.relayKey,
                 "-c", "copy", "-map", "0", "-f", "tee", outputs.joinIntoString ("|") };
    }

    juce::String RestreamRelay::maskSecrets (const juce::String& text) const
    {
        juce::StringArray secrets;
        {
            const juce::ScopedLock sl (lock);
            for (const auto& s : slots)
            {
                // Trimmed because buildArgs sends the trimmed form, which is what can turn up in
                // FFmpeg's messages. Slots that are off count as well, since a text may come from
                // a process started before they were switched off.
                secrets.add (s.key.trim());
                if (s.platform == customPlatform)
                    secrets.add (s.url.trim());
            }
        }
        secrets.add (settings.relayKey.trim());
        secrets.removeEmptyStrings();
        // Longest first, so a key inside a custom URL does not leave the URL's rest half-masked.
        std::sort (secrets.begin(), secrets.end(), [] (const juce::String& a, const juce::String& b) { return a.length() > b.length(); });
        auto out = text;
        for (const auto& s : secrets)
            out = out.replace (s, "****");
        return out;
    }

    void RestreamRelay::setStatus (const juce::String& text)
    {
        {
            const juce::ScopedLock sl (lock);
            // An unchanged text returns here, so a loop that reports the same state each second
            // adds one log line, not one per round.
            if (text == status)
                return;
            status = text;
        }
        auto logged = text;
        if (logged.startsWith (waitingPrefix) && logged.contains (keyPrefix))
        {
            // Cuts from the key prefix through its closing bracket: "...1935/live  (key: abc)  ->
            // 2 platform(s)" is logged as "...1935/live  ->  2 platform(s)". The status on screen
            // keeps the key, because the user has to type it into the switcher.
            const int from = logged.indexOf (keyPrefix);
            const int to = logged.indexOf (from, ")");
            if (to > from)
                logged = logged.substring (0, from) + logged.substring (to + 1);
        }
        // Called after the lock is released, so a slow log function does not hold up threads that
        // read the slots or status.
        if (variant.log != nullptr)
            variant.log ("Restream: " + maskSecrets (logged));
    }

    juce::String RestreamRelay::getStatus() const
    {
        const juce::ScopedLock sl (lock);
        return status;
    }

    void RestreamRelay::setSwitcherAddressSource (std::function<juce::String()> source)
    {
        const juce::ScopedLock sl (addressLock);
        addressSource = std::move (source);
    }

    juce::String RestreamRelay::switcherAddress() const
    {
        // The function is copied under the lock and called outside it, so it may take locks of its
        // own or be replaced meanwhile without a deadlock.
        std::function<juce::String()> source;
        {
            const juce::ScopedLock sl (addressLock);
            source = addressSource;
        }
        return (source != nullptr ? source() : settings.switcherAddress).trim();
    }

    void RestreamRelay::start()
    {
        if (! zplat::isRegularFile (ffmpegExe()))
        {
            setStatus ("Install the stream server first");
            return;
        }
        // Set before the thread starts, because run tests it at once and would otherwise end
        // straight away. If the thread is already running, nothing more is needed.
        running = true;
        if (! isThreadRunning())
            startThread();
    }

    void RestreamRelay::stop()
    {
        // Cleared before procLock is taken. run tests running under that lock just before starting
        // FFmpeg, so either the process exists and is killed below, or run sees false and starts
        // none.
        running = false;
        {
            const juce::ScopedLock sl (procLock);
            if (proc != nullptr)
                proc->kill();
        }
        signalThreadShouldExit();
        // Wakes the thread from its waits of up to two seconds, so the join below does not have to
        // sit them out.
        notify();
        stopThread (stopTimeoutMs);
        // These come after the join, so they overwrite whatever the loop wrote on its way out.
        live = false;
        setStatus ("Off");
    }

    void RestreamRelay::run()
    {
        const auto allowed = [this] (const juce::String& peer)
        {
            // Asked anew for each peer, so a changed switcher address applies without a restart.
            // An empty address must not match, which leaves loopback as the only allowed source.
            const auto switcher = switcherAddress();
            return zplat::isLoopbackHost (peer) || (switcher.isNotEmpty() && peer == switcher);
        };
        const auto refused = [this] (const juce::String& peer, const juce::String& why)
        {
            if (variant.log != nullptr)
                variant.log ("Restream: refused a publisher from " + peer + (why.isNotEmpty() ? " (" + why + ")" : juce::String()));
        };

        while (! threadShouldExit() && running)
        {
            // A new port for each round; it goes both to FFmpeg's arguments and to the gate, and
            // the two must agree.
            const int inner = PublisherGate::freeLoopbackPort();
            juce::StringArray urls;
            const auto args = buildArgs (inner, &urls);
            if (args.isEmpty())
            {
                // The slots are read again a second later, so filling in a key is enough to get
                // the relay going without another start.
                setStatus ("Choose at least 1 platform and fill in its stream key");
                wait (1000);
                continue;
            }

            setStatus (waitingPrefix + ingestUrl() + keyPrefix + settings.relayKey + ")  ->  " + juce::String (urls.size()) + " platform(s)");

            // Every platform address passes the outbound check before FFmpeg may reach it.
            bool refusedAddress = false;
            // One refused address keeps the whole round from starting, not just its own output,
            // because all outputs share a single FFmpeg process.
            for (const auto& u : urls)
                if (! zplat::outboundUrlAllowed (u))
                    refusedAddress = true;

            bool started = false;
            if (! refusedAddress)
            {
                // The gate opens before FFmpeg starts, so a port that cannot be taken ends the
                // round without a process to clean up. expect has to come before open.
                gate = std::make_unique<PublisherGate> (allowed, refused);
                gate->expect (relayApp, settings.relayKey);
                if (gate->open (settings.listenAddress, settings.listenPort, inner))
                {
                    const juce::ScopedLock sl (procLock);
                    proc = std::make_unique<zplat::ChildProcess>();
                    // running is tested again under procLock, so a stop that came since the loop
                    // test cannot be followed by a new process.
                    started = running && proc->start (args, zplat::ChildProcess::captureStdErr);
                    if (! started)
                        proc.reset();
                }
            }
            if (! started)
            {
                // Frees the public port before the pause, so the next round can take it again.
                gate.reset();
                setStatus ("Could not start the stream server");
                wait (2000);
                continue;
            }

            juce::MemoryBlock errors;
            const auto t0 = juce::Time::getMillisecondCounter();
            while (! threadShouldExit() && running)
            {
                {
                    // Held only for one short poll and released during the wait below, which gives
                    // stop its chance to kill the process.
                    const juce::ScopedLock sl (procLock);
                    if (proc == nullptr)
                        break;
                    char buffer[4096];
                    for (int got; (got = proc->read (buffer, (int) sizeof (buffer), 0)) > 0;)
                        errors.append (buffer, (size_t) got);
                    // Keeps the last 8192 bytes, as the newest messages tell why FFmpeg ended: at
                    // 10000 bytes the first 1808 are dropped.
                    if (errors.getSize() > 8192)
                        errors.removeSection (0, errors.getSize() - 8192);
                    if (! proc->isRunning())
                        break;
                }
                // True once this process has run for more than 3000 ms, so one that fails at once
                // never counts as live. The unsigned difference stays right when the counter
                // wraps: from 4294967000 to 3000 it is 3296.
                live = juce::Time::getMillisecondCounter() - t0 > (juce::uint32) liveAfterMs;
                wait (300);
            }

            juce::String output;
            {
                const juce::ScopedLock sl (procLock);
                if (proc != nullptr)
                {
                    // FFmpeg may still be running if the loop ended through stop. The read that
                    // follows collects what it wrote between the last poll and its end.
                    proc->kill();
                    char buffer[4096];
                    for (int got; (got = proc->read (buffer, (int) sizeof (buffer), 0)) > 0;)
                        errors.append (buffer, (size_t) got);
                    proc.reset();
                }
            }
            // Ends this round's gate, whose callbacks refer to this relay, before the next round
            // opens the same port.
            gate.reset();
            output = zplat::ChildProcess::safeText (errors).trim();
            live = false;

            // Skipped after stop, so no restart message appears. Otherwise the pause keeps an
            // FFmpeg that fails immediately from being restarted in a tight loop.
            if (running)
            {
                // The key is masked before the cut, so a key cut in half never shows either.
                const auto masked = maskSecrets (output);
                setStatus (masked.isNotEmpty() ? "Restarting: " + masked.getLastCharacters (160) : "ATEM stream stopped - waiting again");
                wait (1000);
            }
        }
    }
}

namespace zlive
{
    juce::File RestreamRelay::writeAtemXml() const
    {
        const auto text = [] (juce::String v)
        {
            // "&" is replaced first, otherwise the entities made by the later steps would be
            // escaped again: "<" would end as "&amp;lt;" instead of "&lt;".
            return v.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;").replace ("'", "&apos;");
        };
        // Closes the bitrate element opened in the loop below and finishes its config, so each
        // config line is complete only with this text after the number.
        const char* const tail = "</bitrate><audio-bitrate>128000</audio-bitrate><keyframe-interval>2</keyframe-interval></config>";
        juce::StringArray lines {
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
            "<streaming>",
            "  <service>",
            "    <name>" + text (variant.serviceName) + "</name>",
            "    <servers>",
            "      <server><name>This PC</name><url>" + text (ingestUrl()) + "</url></server>",
            "    </servers>",
            "    <key>" + text (settings.relayKey) + "</key>",
            "    <profiles>",
        };
        // a is the video bitrate at 60 frames per second and b the one at 30: "Streaming High"
        // offers 9000000 and 6000000.
        struct Profile { const char* name; int a, b; };
        for (const auto& p : { Profile { "Streaming High", 9000000, 6000000 }, Profile { "Streaming Medium", 6000000, 4000000 },
                               Profile { "Streaming Low", 4500000, 3000000 } })
        {
            lines.add ("      <profile><name>" + juce::String (p.name) + "</name>");
            lines.add ("        <config resolution=\"1080p\" fps=\"60\"><bitrate>" + juce::String (p.a) + tail);
            lines.add ("        <config resolution=\"1080p\" fps=\"30\"><bitrate>" + juce::String (p.b) + tail);
            lines.add ("      </profile>");
        }
        lines.add ("    </profiles>");
        lines.add ("  </service>");
        lines.add ("</streaming>");

        const auto file = folder().getChildFile (variant.atemFileName);
        zplat::replaceFileAtomically (file, lines.joinIntoString ("\r\n") + "\r\n");
        return file;
    }
}

namespace zlive
{
    namespace
    {
        // Shared by all relays in the process. installFrom sets it, and every way out after that
        // must clear it, or no further installation could start.
        std::atomic<bool> installing { false };   // one installation at a time in the process

        // 1073741824 bytes, the largest unpacked program installEntry accepts.
        constexpr juce::int64 maxExecutableBytes = (juce::int64) 1 << 30;

        // Hands the outcome to the message thread with copies of everything it needs, so neither
        // the worker nor the relay has to be alive when done runs. An empty done is skipped.
        void post (const std::function<void (bool, juce::String)>& done, bool ok, const juce::String& message)
        {
            if (done != nullptr)
                juce::MessageManager::callAsync ([done, ok, message] { done (ok, message); });
        }

        bool isExecutableEntry (const juce::String& name)
        {
            const auto n = name.toLowerCase();
            // Lower case lets "Build/BIN/FFmpeg.exe" match. The folder is part of the test, so
            // "build/bin/ffmpeg" matches while "build/ffmpeg" and "build/bin/ffprobe" do not.
            return n.endsWith ("bin/ffmpeg") || n.endsWith ("bin/ffmpeg.exe");
        }

        // Writes the archive's entry beside the target, checks it came whole, makes it executable
        // and only then moves it over the target: the working program is never removed first.
        bool installEntry (juce::ZipFile& zip, int index, const juce::File& target)
        {
            const auto* entry = zip.getEntry (index);
            if (entry == nullptr || entry->uncompressedSize > maxExecutableBytes || entry->isSymbolicLink)
                return false;
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
            if (in == nullptr || ! target.getParentDirectory().createDirectory())
                return false;

            // In the target's own folder, so the final move stays on one file system. A leftover
            // is deleted first because FileOutputStream appends to an existing file, which would
            // spoil the size check.
            const auto temp = target.getSiblingFile ("." + target.getFileName() + ".installing");
            temp.deleteFile();
            juce::int64 written = 0;
            {
                // The inner block closes the file before its size is checked and it is moved.
                juce::FileOutputStream out (temp, 16384);
                if (! out.openedOk())
                    return false;
                // The limit is one byte above the maximum, so an entry that unpacks to more than
                // it declares is cut off there and then fails the size comparison.
                written = out.writeFromInputStream (*in, maxExecutableBytes + 1);
                out.flush();
                if (out.getStatus().failed())
                    written = -1;
            }
            // The tests run in order and stop at the first failure, so the move is reached only
            // with a complete file that is already executable. On a wrong size or a failed chmod
            // the target is not touched.
            if (written != entry->uncompressedSize || temp.getSize() != written
                || ::chmod (temp.getFullPathName().toRawUTF8(), 0755) != 0 || ! temp.moveFileTo (target))
            {
                temp.deleteFile();
                return false;
            }
            return true;
        }
    }

    void RestreamRelay::installServer (std::function<void (bool, juce::String)> done)
    {
        // An empty download address fails this test too, so an unconfigured relay ends here with a
        // message and without starting a thread.
        const auto url = settings.downloadUrl.trim();
        if (! url.startsWithIgnoreCase ("https://"))
        {
            const juce::String message ("The stream server download location is not an https address; nothing was downloaded.");
            setStatus (message);
            post (done, false, message);
            return;
        }
        installFrom (url, std::move (done));
    }

    void RestreamRelay::installFrom (const juce::String& url, std::function<void (bool, juce::String)> done)
    {
        // exchange sets the flag and returns its old value in one step, so of two calls at the
        // same moment only one goes on.
        if (installing.exchange (true))
        {
            post (done, false, "The stream server is already being installed.");
            return;
        }

        // Lower case because it is compared as text with the computed digest.
        const auto digest = settings.downloadSha256.trim().toLowerCase();
        const auto zip = folder().getChildFile ("tools/ffmpeg-download.zip");
        // The own copy, or (module) the instrument's copy it uses; never a program on the PATH.
        auto target = ownToolsExe();
        const auto instrumentCopy = zplat::productFolder ("ZavoVST").getChildFile ("tools/ffmpeg/ffmpeg");
        if (! zplat::isRegularFile (target) && variant.alsoInstrumentTools && zplat::isRegularFile (instrumentCopy))
            target = instrumentCopy;
        auto report = sink;

        // Captures copies and the shared sink but not this. If the relay is destroyed meanwhile,
        // the installation still finishes and done is still called, while the status reports go
        // nowhere.
        const bool launched = juce::Thread::launch ([report, url, digest, zip, target, done]
        {
            report->set ("Downloading stream server (ffmpeg, about 100 MB)...");
            bool ok = false;
            juce::String message;

            // Checked before any connection is made: without a digest the archive could not be
            // verified, so it is not fetched.
            if (digest.isEmpty())
            {
                message = "No checksum is configured for the stream server download; nothing was downloaded.";
            }
            else
            {
                zip.getParentDirectory().createDirectory();
                std::unique_ptr<juce::InputStream> in;
                if (zplat::outboundUrlAllowed (url))
                    in = juce::URL (url).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                                .withConnectionTimeoutMs (20000)
                                                                .withNumRedirectsToFollow (8));
                if (in == nullptr)
                {
                    message = "Could not download the stream server (no internet?).";
                }
                else
                {
                    // An old archive has to go first, because writing would append to it and the
                    // digest could not match.
                    zip.deleteFile();
                    {
                        juce::FileOutputStream out (zip, 16384);
                        if (out.openedOk())
                            out.writeFromInputStream (*in, -1);
                    }
                    in.reset();

                    // A transfer that broke off gives a different digest, so it ends here as well
                    // and the archive is not opened.
                    if (zplat::Sha256::ofFile (zip) != digest)
                    {
                        zip.deleteFile();
                        message = "The download did not match the configured checksum and was discarded.";
                    }
                    else
                    {
                        {
                            // In its own block so that the archive is closed before the file is
                            // deleted.
                            juce::ZipFile archive (zip);
                            int chosen = -1;   // of several matching entries, the last one stays
                            for (int i = 0; i < archive.getNumEntries(); ++i)
                                if (isExecutableEntry (archive.getEntry (i)->filename))
                                    chosen = i;
                            ok = chosen >= 0 && installEntry (archive, chosen, target);
                        }
                        zip.deleteFile();
                        message = ok ? "Stream server installed." : "Download finished but ffmpeg.exe was not found in it.";
                    }
                }
            }

            report->set (message);
            // Cleared before done is posted, so done itself may start another installation.
            installing = false;
            post (done, ok, message);
        });

        // The thread never ran, so the flag must be cleared and done called from here.
        if (! launched)
        {
            installing = false;
            post (done, false, "Could not download the stream server (no internet?).");
        }
    }
}
