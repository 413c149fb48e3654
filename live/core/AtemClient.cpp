/*
 * Runs a video switcher session: picks the local network card to reach it through, keeps the
 * settings on disk and decides when to cut to which camera. The network side binds a fresh UDP
 * socket whenever the target or the card that suits it changes, and incoming records update the
 * recording, streaming, logo and input name state. The automatic cutting reads a beat from the
 * host or from its own clock, plans the next cut on that scale and picks a camera when the beat
 * passes it. Settings, input names and the bound addresses are guarded by stateLock, and functions
 * work on copies so that file writes and log callbacks run outside it.
 */
#include "live/core/AtemClient.h"
#include "platform/TextInput.h"
#include "platform/Files.h"

#include <cmath>
#include <limits>

namespace zatem
{
    //==============================================================================
    juce::XmlElement AtemSettings::toXml() const
    {
        juce::XmlElement root (rootTag);
        writeAutoSwitchXml (root);
        root.setAttribute ("clock", clock);
        root.setAttribute ("bpm", (double) bpm);
        return root;
    }

    AtemSettings AtemSettings::fromXml (const juce::XmlElement& root)
    {
        AtemSettings s;
        int beatsFallback = s.beats;
        // A bar count is turned into the fallback for beats at four per bar, so bars="2" gives 8;
        // zero or a negative count is taken as one bar.
        if (root.hasAttribute ("bars"))
            beatsFallback = 4 * juce::jmax (1, root.getIntAttribute ("bars"));
        s.readAutoSwitchXml (root, beatsFallback);
        s.clock = root.getIntAttribute ("clock", s.clock);
        // Kept as it stands unless no float can hold it (not finite, or too large).
        if (const double read = root.getDoubleAttribute ("bpm", (double) s.bpm); std::abs (read) <= (double) std::numeric_limits<float>::max())
            s.bpm = (float) read;
        return s;
    }

    //==============================================================================
    AtemClient::AtemClient() : AtemClient (Options {})
    {
    }

    AtemClient::AtemClient (Options options)
        : AtemClientBase ("ZavoVST ATEM", options.port, std::move (options.clock)),
          beatClock (std::move (options.beatClock)),
          nextInt (std::move (options.nextInt)),
          localAddresses (std::move (options.localAddresses)),
          logFunction (std::move (options.log)),
          folder (options.folder != juce::File()
                      ? options.folder
                      : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("ZavoVST"))
    {
        // An empty address matches no card, so this binds any free port on the default route
        // without a log line. The socket and the settings must be in place before the thread
        // starts.
        rebindFor ({});
        loadSettings();
        if (options.runThread)
            startThread();
    }

    AtemClient::~AtemClient()
    {
        // Stopped here, while this class's members and overrides still exist; the base destructor
        // runs only after they are gone.
        stopClientThread();
    }

    void AtemClient::log (const juce::String& text) const
    {
        if (logFunction)
            logFunction (text);
    }

    void AtemClient::connectionChanged (bool isConnected)
    {
        log (isConnected ? "ATEM connected (" + getProductName() + ")" : juce::String ("ATEM connection lost"));
    }

    //==============================================================================
    juce::Array<juce::IPAddress> AtemClient::locals() const
    {
        if (localAddresses)
            return localAddresses();
        juce::Array<juce::IPAddress> list;
        juce::IPAddress::findAllAddresses (list, false);
        return list;
    }

    juce::String AtemClient::lanAddressFor (const juce::String& address)
    {
        juce::Array<juce::IPAddress> list;
        juce::IPAddress::findAllAddresses (list, false);
        return lanAddressFor (address, list);
    }

    juce::String AtemClient::lanAddressFor (const juce::String& address, const juce::Array<juce::IPAddress>& localList)
    {
        const auto text = address.trim();
        const auto parts = juce::StringArray::fromTokens (text, ".", "");
        if (parts.size() != 4)
            return {};
        int t[4] {};
        for (int i = 0; i < 4; ++i)
        {
            // Host names and malformed numbers end up on the default route. The limit of three
            // digits also keeps the conversion within int.
            if (parts[i].isEmpty() || ! parts[i].containsOnly ("0123456789") || parts[i].length() > 3)
                return {};
            t[i] = parts[i].getIntValue();
            if (t[i] > 255)
                return {};
        }

        juce::String taken;
        int best = 0;
        for (const auto& a : localList)
        {
            if (a.isIPv6 || a.isNull() || a == juce::IPAddress::local())
                continue;
            if (a.address[0] != t[0] || a.address[1] != t[1])
                continue;
            if (a.address[2] == t[2])
            {
                const int score = a.address[3] == t[3] ? 4 : 3;
                if (score > best)
                {
                    taken = a.toString();
                    best = score;
                }
            }
            else if (best <= 1 && (t[0] == 10 || t[0] == 172 || t[0] == 192))
            {
                // The first card of this weaker kind is kept, since best is then 2; a later one
                // with the same third number still beats it.
                taken = a.toString();
                best = 2;
            }
        }
        return taken;
    }

    void AtemClient::rebindFor (const juce::String& address)
    {
        auto fresh = std::make_unique<juce::DatagramSocket> (false);
        const auto lan = lanAddressFor (address, locals());
        const bool onCard = lan.isNotEmpty() && fresh->bindToPort (0, lan);
        if (! onCard)
        {
            // A new socket for the fallback, so the failed bind leaves nothing behind on the one
            // that is used.
            fresh = std::make_unique<juce::DatagramSocket> (false);
            fresh->bindToPort (0);
        }
        replaceSocket (std::move (fresh));
        {
            // The chosen card is stored even if binding to it failed. beforeHello compares against
            // this choice, so a failed bind doesn't cause a new socket on each call while the
            // cards stay the same.
            const juce::ScopedLock sl (stateLock);
            boundFor = address;
            localAddress = lan;
        }
        if (address.isNotEmpty())
            log ("ATEM " + address + ": "
                 + (onCard ? "via local network card " + lan + " (works with VPN on)" : juce::String ("via the default route")));
    }

    void AtemClient::beforeHello()
    {
        // The card is looked up again as well as the target, because local addresses can change
        // while the target stays the same, for example when a network comes up.
        const auto target = getTarget();
        if (target != getBoundFor() || lanAddressFor (target, locals()) != getLocalAddress())
            rebindFor (target);
    }

    juce::String AtemClient::getBoundFor() const
    {
        const juce::ScopedLock sl (stateLock);
        return boundFor;
    }

    juce::String AtemClient::getLocalAddress() const
    {
        const juce::ScopedLock sl (stateLock);
        return localAddress;
    }

    //==============================================================================
    void AtemClient::connectTo (const juce::String& address)
    {
        setTarget (address);
        {
            const juce::ScopedLock sl (stateLock);
            settings.ip = address.trim();
        }
        saveSettings();
        restartConnecting();
    }

    void AtemClient::disconnect()
    {
        // The flag is cleared directly, without a log line. The planned beat may remain, but
        // setAutoSwitch discards it when switching is turned on again.
        endSession();
        autoSwitch = false;
    }

    juce::String AtemClient::getStatusText() const
    {
        return statusText ("Not connected", "Connecting to ", "Connected");
    }

    juce::String AtemClient::getInputName (int id) const
    {
        {
            const juce::ScopedLock sl (stateLock);
            const auto it = inputNames.find (id);
            if (it != inputNames.end())
                return it->second;
        }
        return "CAM " + juce::String (id);
    }

    //==============================================================================
    void AtemClient::setLogo (bool on)
    {
        send4 ("CDsL", 0, on ? 1 : 0);
        // Set at once so callers see the change; a later DskS record for key 0 overwrites it with
        // the reported state.
        logoOn = on;
    }

    void AtemClient::setAutoSwitch (bool on)
    {
        if (on != autoSwitch.load())
            log (on ? "ATEM auto switch ON" : "ATEM auto switch OFF");
        autoSwitch = on;
        // A negative beat means no cut is planned. Even a repeated "on" therefore restarts the
        // interval from the current beat.
        nextCutBeat = -1.0;
    }

    //==============================================================================
    juce::File AtemClient::settingsFile() const { return folder.getChildFile ("atem.xml"); }

    void AtemClient::loadSettings()
    {
        AtemSettings loaded;
        // Through the guarded reader: a damaged file must not hang or overflow whoever builds the
        // client (the instrument's processor builds one, so any host loading the plug-in).
        if (const auto xml = zplat::parseXmlFile (settingsFile(), zplat::textLimits::settings);
            xml != nullptr && xml->hasTagName (AtemSettings::rootTag))
            loaded = AtemSettings::fromXml (*xml);
        // Defaults apply if the file is missing, unreadable or has another root tag. The lock
        // covers only the assignment, not the parsing.
        const juce::ScopedLock sl (stateLock);
        settings = loaded;
    }

    void AtemClient::saveSettings() const
    {
        const auto xml = getSettings().toXml();
        if (! folder.isDirectory())
            folder.createDirectory();
        // Written beside, synced and renamed over, so a failed write leaves the old file.
        zplat::replaceFileAtomically (settingsFile(), xml.toString());
    }

    //==============================================================================
    void AtemClient::handleCommand (const char* code, const juce::uint8* p, int length)
    {
        const auto is = [code] (const char* c) { return std::memcmp (code, c, 4) == 0; };
        // Records handled by the shared code go no further. The rest check their length before
        // reading the payload, so short ones are ignored.
        if (handleSharedRecord (code, p, length))
            return;
        if (is ("RTMS") && length >= 2)
            recording = (p[1] & 0x01) != 0;
        else if (is ("StRS") && length >= 2)
            streaming = wire::u16 (p) == 2 || wire::u16 (p) == 4;
        else if (is ("DskS") && length >= 2 && p[0] == 0)
            logoOn = p[1] != 0;
        else if (is ("InPr") && length >= 26)
        {
            const int id = wire::u16 (p);
            auto name = wire::readText (p + 2, 20);
            // Other ids and empty names are dropped, so an earlier name stays, or getInputName
            // falls back to a text such as "CAM 3".
            if (id >= 1 && id <= 20 && name.isNotEmpty())
            {
                const juce::ScopedLock sl (stateLock);
                inputNames[id] = name;
            }
        }
    }

    //==============================================================================
    void AtemClient::doAutoSwitch()
    {
        const auto s = getSettings();
        double beat;
        if (s.clock != 1 && hostBeat)
        {
            beat = hostBeat();
            // Zero marks the own clock as stopped. On return to it the first call adds no time,
            // and ownBeat continues where it was.
            ownClockMs = 0.0;
        }
        else
        {
            const double nowMs = beatClock ? beatClock() : juce::Time::getMillisecondCounterHiRes();
            if (ownClockMs <= 0.0)
                ownClockMs = nowMs;
            // Only the time since the last call is added, so a tempo change never makes the beat
            // jump. At 120 BPM, 50 ms adds 0.1 beat.
            beat = ownBeat + juce::jlimit (40.0, 250.0, (double) s.bpm) * (nowMs - ownClockMs) / 60000.0;
            ownBeat = beat;
            ownClockMs = nowMs;
        }
        // Published before the checks below, so the beat keeps moving while switching is off or
        // the session isn't ready.
        currentBeat = beat;

        if (! autoSwitch.load() || ! sessionReady.load())
            return;
        const double next = nextCutBeat.load();
        // Plans without cutting when nothing is planned or the beat has jumped more than 64 away.
        // At beat 100.3 with interval 8 the cut lands on 108; if the host then jumps to 10, it is
        // planned again for 18.
        if (next < 0.0 || next < beat - 64.0 || next > beat + 64.0)
        {
            nextCutBeat = std::floor (beat) + pickNextInterval();
            return;
        }
        if (beat < next)
            return;
        // The cut is sent even when the camera is on program already.
        const int camera = pickNextCamera();
        if (camera > 0)
            cutTo (camera);
        // Counted from the planned beat, not the actual one, so late calls don't add up: a cut for
        // 108 made at 108.02 is followed by 116.
        nextCutBeat = next + pickNextInterval();
    }

    int AtemClient::pickNextInterval()
    {
        const auto s = getSettings();
        if (! s.rnd)
            return s.beats;
        // The two limits may be given in either order and both are included. If no allowed length
        // lies between them, the fixed beats apply.
        const int lo = juce::jmin (s.rmin, s.rmax), hi = juce::jmax (s.rmin, s.rmax);
        juce::Array<int> lengths;
        for (auto v : AtemSettings::beatChoices())
            if (v >= lo && v <= hi)
                lengths.add (v);
        if (lengths.isEmpty())
            return s.beats;
        const int n = lengths.size();
        // A supplied nextInt is clamped to the list, so its result can't index outside it.
        return lengths[nextInt ? juce::jlimit (0, n - 1, nextInt (n)) : random.nextInt (n)];
    }

    int AtemClient::pickNextCamera()
    {
        const auto s = getSettings();
        juce::Array<int> cands;
        // Bit 0 stands for camera 1, so a mask of 5 gives cameras 1 and 3.
        for (int cam = 1; cam <= 8; ++cam)
            if ((s.mask & (1 << (cam - 1))) != 0)
                cands.add (cam);
        if (cands.isEmpty())
            return -1;
        // Must come before the removal below, which could otherwise empty the list and leave
        // nothing to draw from.
        if (cands.size() == 1)
            return cands[0];
        const int current = program.load();
        if (s.mode == 0)
        {
            // Steps through the candidates in order and wraps: with 1, 3 and 5, program 3 leads to
            // 5 and 5 leads to 1. A program outside the list starts at the first.
            const int i = cands.indexOf (current);
            return i < 0 ? cands[0] : cands[(i + 1) % cands.size()];
        }
        // Taking out the camera on program makes a random cut always change the picture. At least
        // one candidate remains, as there were two or more.
        cands.removeFirstMatchingValue (current);
        const int n = cands.size();
        return cands[nextInt ? juce::jlimit (0, n - 1, nextInt (n)) : random.nextInt (n)];
    }
}
