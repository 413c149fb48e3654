/*
 * Turns reports from an ATEM switcher into a mirror of its state, and turns actions into
 * four-letter commands with hand-packed payloads. handleCommand writes each report into atomics,
 * or into strings and maps under stateLock, and the getters read from there. The actions here
 * leave the mirrored switcher state alone: a change shows up once the switcher reports it back.
 * connectTo empties the parts that must not carry over to another switcher, so counts and known
 * flags build up again from the new session's reports.
 */
#include "live/core/SvxAtemClient.h"

#include "live/core/SvxEventLog.h"

#include <cmath>

namespace svx::zatem
{
    namespace wire = ::zatem::wire;

    AtemClient::AtemClient() : AtemClient (Options {})
    {
    }

    AtemClient::AtemClient (Options options)
        : AtemClientBase ("Sorvantix ATEM", options.port, std::move (options.clock)),
          beatClock (std::move (options.beatClock)),
          draws (std::move (options.draws))
    {
        // Read before the thread starts, so its first pass already works with the stored settings
        // instead of the defaults.
        loadSettings();
        if (options.runThread)
            startThread();
    }

    AtemClient::~AtemClient()
    {
        // Must happen here and not in the base destructor: the thread calls this class's overrides
        // and uses its members, which are gone by the time the base is destroyed.
        stopClientThread();
    }

    void AtemClient::connectionChanged (bool isConnected)
    {
        if (isConnected)
            zavo::logEvent ("ATEM verbonden (" + getProductName() + ")");
        else
            zavo::logEvent ("ATEM verbinding verloren");
    }

    //==============================================================================
    void AtemClient::connectTo (const juce::String& address)
    {
        setTarget (address);
        {
            // The lock ends with this block, before saveSettings writes its files, so readers of
            // the names and macros don't wait for the disk.
            const juce::ScopedLock sl (stateLock);
            settings.ip = getTarget();
            inputNames.clear();
            macros.clear();
            audioSources.clear();
        }
        // The keyer counts only grow while reports come in, so without this reset a switcher with
        // fewer keyers would keep the higher count of the previous one.
        dskCount = 0;
        uskCount = 0;
        auxKnown = false;
        fairlightKnown = false;
        // Back to 0 so that dskAuto sends nothing until the new switcher has reported its version;
        // the old version could select the wrong byte layout.
        protocolVersion = 0;
        masterCompressorKnown = false;
        masterLimiterKnown = false;
        saveSettings();
        restartConnecting();
    }

    void AtemClient::disconnect()
    {
        endSession();
    }

    //==============================================================================
    juce::String AtemClient::getStatusText() const
    {
        return statusText ("Niet verbonden", "Verbinden met ", "Verbonden");
    }

    juce::String AtemClient::getInputName (int id) const
    {
        // These fixed labels win over names the switcher has announced, and need no lock. Other
        // ids use the announced name, or a made-up one: id 7 without a name gives "CAM 7".
        switch (id)
        {
            case 0: return "BLACK";
            case 1000: return "BARS";
            case 1301: return "MIC 1";
            case 1302: return "MIC 2";
            case 2001: return "COL 1";
            case 3010: return "MP 1";
            case 9001: return "MULTIVIEW";
            case 10010: return "PROGRAM";
            case 10011: return "PREVIEW";
            default: break;
        }
        const juce::ScopedLock sl (stateLock);
        const auto found = inputNames.find (id);
        return found != inputNames.end() ? found->second : "CAM " + juce::String (id);
    }

    bool AtemClient::hasInputName (int id) const
    {
        const juce::ScopedLock sl (stateLock);
        return inputNames.count (id) > 0;
    }

    juce::Array<int> AtemClient::getExternalInputs() const
    {
        juce::Array<int> ids;
        {
            const juce::ScopedLock sl (stateLock);
            // The map is ordered by id, so the list comes out ascending without sorting. Before a
            // name in 1..40 has arrived, the caller gets 1 to 4 instead of an empty list.
            for (const auto& [id, name] : inputNames)
                if (id >= 1 && id <= 40)
                    ids.add (id);
        }
        return ids.isEmpty() ? juce::Array<int> { 1, 2, 3, 4 } : ids;
    }

    juce::Array<Macro> AtemClient::getMacros() const
    {
        juce::Array<Macro> list;
        const juce::ScopedLock sl (stateLock);
        for (const auto& [index, name] : macros)
            list.add ({ index, name });
        return list;
    }

    juce::String AtemClient::getRecordingFilename() const
    {
        const juce::ScopedLock sl (stateLock);
        return recordingFilename;
    }

    AtemClient::StreamService AtemClient::getStreamService() const
    {
        const juce::ScopedLock sl (stateLock);
        return streamService;
    }

    juce::Array<int> AtemClient::videoModeChoices()
    {
        // The order is the one to show, not numeric: 1080p by rising frame rate (which puts 26
        // between 11 and 12), then 1080i, then 720p. The 2160p modes have names below but are not
        // offered.
        return { 8, 9, 10, 11, 26, 12, 13, 27, 6, 7, 4, 5 };
    }

    juce::String AtemClient::videoModeName (int mode)
    {
        struct Name { int mode; const char* text; };
        static constexpr Name names[] = {
            { 4, "720p50" },       { 5, "720p59.94" },   { 6, "1080i50" },     { 7, "1080i59.94" },
            { 8, "1080p23.98" },   { 9, "1080p24" },     { 10, "1080p25" },    { 11, "1080p29.97" },
            { 12, "1080p50" },     { 13, "1080p59.94" }, { 14, "2160p23.98" }, { 15, "2160p24" },
            { 16, "2160p25" },     { 17, "2160p29.97" }, { 18, "2160p50" },    { 19, "2160p59.94" },
            { 26, "1080p30" },     { 27, "1080p60" },
        };
        // videoMode starts at -1 and stays there until the first "VidM" report.
        if (mode < 0)
            return "?";
        for (const auto& n : names)
            if (n.mode == mode)
                return n.text;
        return "modus " + juce::String (mode);
    }

    //==============================================================================
    void AtemClient::cut() { send4 ("DCut", 0); }
    void AtemClient::fadeToBlack() { send4 ("FtbA", 0); }
    void AtemClient::setMixRate (int frames) { send4 ("CTMx", 0, juce::jlimit (1, 250, frames)); }
    // A position runs to 10000 and does not fit in one byte, so it takes the same route as the
    // source ids rather than send4.
    void AtemClient::setTransitionPosition (int position) { sendSourceCommand ("CTPs", 0, juce::jlimit (0, 10000, position)); }
    void AtemClient::setDskOnAir (int keyer, bool on) { send4 ("CDsL", keyer, on ? 1 : 0); }
    void AtemClient::dskAuto (int keyer)
    {
        // Before protocol 2.29 the keyer is byte 0. From 2.29 on byte 0 is a mask (bit 0: the
        // direction in byte 2 counts), byte 1 the keyer, byte 2 towards on air; a plain auto sets
        // no direction. Read in the old layout, the new one would name another keyer, so nothing
        // leaves until the switcher has said which it speaks.
        const auto version = protocolVersion.load();
        if (version == 0)
            return;
        if (version >= firstMaskedDskAutoVersion)
            send4 ("DDsA", 0, keyer, 0, 0);
        else
            send4 ("DDsA", keyer);
    }
    void AtemClient::setDskTie (int keyer, bool tie) { send4 ("CDsT", keyer, tie ? 1 : 0); }
    void AtemClient::setUskOnAir (int keyer, bool on) { send4 ("CKOn", 0, keyer, on ? 1 : 0); }
    void AtemClient::setVideoMode (int mode) { send4 ("CVdM", mode); }
    // The index is split into a high and a low byte: macro 300 goes out as 1 and 44. The last byte
    // is the action, 0 to run.
    void AtemClient::runMacro (int index) { send4 ("MAct", (index >> 8) & 0xFF, index & 0xFF, 0); }
    // Stopping names no macro: both index bytes are 0xFF and the action byte is 1.
    void AtemClient::stopMacro() { send4 ("MAct", 0xFF, 0xFF, 1); }

    void AtemClient::setDskSources (int keyer, int fill, int key)
    {
        sendSourceCommand ("CDsF", keyer, fill);
        sendSourceCommand ("CDsC", keyer, key);
    }

    void AtemClient::setDskPremultiplied (int keyer, bool premultiplied)
    {
        juce::uint8 payload[12] {};
        // Byte 0 selects the fields to apply. Only the premultiplied bit is set, so the zeros in
        // the rest of the payload do not overwrite the keyer's other settings.
        payload[0] = 0x01;
        payload[1] = (juce::uint8) keyer;
        payload[2] = premultiplied ? 1 : 0;
        sendCommand ("CDsG", payload, (int) sizeof (payload));
    }

    // Compares with the mirror and sends only what differs. Sources and premultiplied go out
    // before the on-air command, so the keyer does not come on with its old picture. Switching off
    // leaves both as they are.
    void AtemClient::setLogo (int keyer, bool on)
    {
        // The mirror has slots for keyers 0 to 3. Any other number counts as unknown, which sends
        // everything and, through the short-circuit tests below, keeps the arrays from being
        // indexed out of range.
        const bool known = keyer >= 0 && keyer <= 3;
        if (on)
        {
            if (! known || dskFill[(size_t) keyer].load() != 3010 || dskKey[(size_t) keyer].load() != 3011)
                setDskSources (keyer, 3010, 3011);
            if (! known || ! dskPremultiplied[(size_t) keyer].load())
                setDskPremultiplied (keyer, true);
        }
        setDskOnAir (keyer, on);
    }

    void AtemClient::setAuxSource (int source)
    {
        juce::uint8 payload[4] = { 0x01, 0, 0, 0 };
        wire::put16 (payload + 2, source);
        sendCommand ("CAuS", payload, 4);
    }

    void AtemClient::setStreamService (const juce::String& name, const juce::String& url, const juce::String& key, int bitrate)
    {
        // Byte 0 selects fields, then come the name at 1, the address at 65, the key at 577 and
        // two bitrates at 1092 and 1096. Each text is limited to one less than its field (63 of
        // 64, 511 of 512), which leaves room for a closing zero.
        juce::uint8 payload[1100] {};
        // The low three bits select name, address and key; 0x08 adds the bitrates. With a bitrate
        // of 0 or less that bit stays clear, so the switcher keeps its own rates.
        payload[0] = bitrate > 0 ? 0x0F : 0x07;
        wire::putText (payload + 1, name, 63);
        wire::putText (payload + 65, url, 511);
        wire::putText (payload + 577, key, 511);
        if (bitrate > 0)
        {
            wire::put32 (payload + 1092, (juce::uint32) bitrate);
            wire::put32 (payload + 1096, (juce::uint32) bitrate);
        }
        sendCommand ("CRSS", payload, (int) sizeof (payload));
    }

    void AtemClient::setRecordingFilename (const juce::String& name)
    {
        juce::uint8 payload[144] {};
        payload[0] = 0x01;
        wire::putText (payload + 1, name, 127);
        sendCommand ("CRMS", payload, (int) sizeof (payload));
    }

    void AtemClient::setAutoSwitch (bool on)
    {
        if (on != autoSwitch.load())
            zavo::logEvent (on ? "Auto switch AAN" : "Auto switch UIT");
        autoSwitch = on;
        // Reset on every call, even one that repeats the current state, so a cut beat planned
        // earlier is not carried over.
        nextCutBeat = -1.0;
    }

    //==============================================================================
    void AtemClient::handleCommand (const char* code, const juce::uint8* p, int length)
    {
        const auto is = [code] (const char* c) { return std::memcmp (code, c, 4) == 0; };
        // Does no length check of its own; each branch must test length before using it.
        const auto flag = [p] (int at) { return p[at] != 0; };

        // The audio and shared handlers go first, and a report they take never reaches the chain
        // below. A code that nobody knows is ignored.
        if (handleAudioCommand (code, p, length) || handleSharedRecord (code, p, length))
            return;
        if (is ("_ver"))
        {
            if (length >= 4)
                protocolVersion = wire::u32 (p);
        }
        else if (is ("RTMS"))
        {
            if (length >= 2)
            {
                recordStatus = wire::u16 (p);
                // The raw status is kept whole beside the flag; recording is bit 0 of its low
                // byte.
                recording = (p[1] & 0x01) != 0;
            }
        }
        else if (is ("StRS"))
        {
            if (length >= 2)
            {
                streamStatus = wire::u16 (p);
                // Either of bits 1 and 2 counts as streaming: a low byte of 2 or 4 gives true, 1
                // gives false.
                streaming = (p[1] & 0x06) != 0;
            }
        }
        else if (is ("VidM"))
        {
            if (length >= 1)
                videoMode = p[0];
        }
        else if (is ("SRSU"))
        {
            // The last field read is four bytes at 1092, hence 1096. The offsets are one lower
            // than in setStreamService because a report has no selection byte in front.
            if (length >= 1096)
            {
                StreamService s;
                s.name = wire::readText (p, 64);
                s.url = wire::readText (p + 64, 512);
                s.key = wire::readText (p + 576, 512);
                s.bitrate1 = (int) wire::u32 (p + 1088);
                s.bitrate2 = (int) wire::u32 (p + 1092);
                s.valid = true;
                const juce::ScopedLock sl (stateLock);
                streamService = s;
            }
        }
        else if (is ("RMSu"))
        {
            if (length >= 128)
            {
                auto name = wire::readText (p, 128);
                const juce::ScopedLock sl (stateLock);
                recordingFilename = name;
            }
        }
        else if (is ("TrSS"))
        {
            // Byte 1 is the style of the transition on air now; byte 3 the one the next
            // transition takes, which is what a style command changes.
            if (length >= 4 && p[0] == 0)
                transitionStyle = p[3];
        }
        else if (is ("TrPs"))
        {
            if (length >= 6 && p[0] == 0)
            {
                inTransition = flag (1);
                transitionPosition = wire::u16 (p + 4);
            }
        }
        else if (is ("TMxP"))
        {
            if (length >= 2 && p[0] == 0)
                mixRate = p[1];
        }
        else if (is ("FtbS"))
        {
            if (length >= 3 && p[0] == 0)
            {
                ftbFullyBlack = flag (1);
                ftbInTransition = flag (2);
            }
        }
        else if (is ("DskS") || is ("DskP") || is ("DskB"))
        {
            const bool sources = is ("DskB");
            // "DskB" is read up to byte 5, the others at least to byte 1. Keyers above 3 are
            // dropped because the arrays have four slots.
            if (length < (sources ? 6 : 2) || p[0] > 3)
                return;
            const auto k = (size_t) p[0];
            if (sources)
            {
                dskFill[k] = wire::u16 (p + 2);
                dskKey[k] = wire::u16 (p + 4);
                return;
            }
            if (is ("DskS"))
            {
                dskOnAir[k] = flag (1);
            }
            else
            {
                dskTie[k] = flag (1);
                // A shorter report updates the tie only and leaves the earlier premultiplied value
                // standing.
                if (length >= 4)
                    dskPremultiplied[k] = flag (3);
            }
            // The count is the highest reported keyer plus one, so a report for keyer 1 makes it
            // 2. "DskB" returned earlier and does not raise it.
            if (dskCount.load() < (int) k + 1)
                dskCount = (int) k + 1;
        }
        else if (is ("KeOn"))
        {
            if (length >= 3 && p[0] == 0 && p[1] <= 3)
            {
                const auto k = (size_t) p[1];
                uskOnAir[k] = flag (2);
                if (uskCount.load() < (int) k + 1)
                    uskCount = (int) k + 1;
            }
        }
        else if (is ("AuxS"))
        {
            if (length >= 4 && p[0] == 0)
            {
                // Stored before auxKnown, so a reader that sees the flag set also finds a reported
                // source.
                auxSource = wire::u16 (p + 2);
                auxKnown = true;
            }
        }
        else if (is ("MRPr"))
        {
            if (length >= 4)
                runningMacro = (p[0] & 0x01) != 0 ? (int) wire::u16 (p + 2) : -1;
        }
        else if (is ("MPrp"))
        {
            if (length >= 8)
            {
                const int index = wire::u16 (p);
                const bool used = flag (2);
                const int n = wire::u16 (p + 4);
                // The text starts at byte 8 and must fit in the report: a length of 5 needs 13
                // bytes. An unused slot, or a name that runs past the end, removes the macro from
                // the list.
                const bool keep = used && n + 8 <= length;
                const auto name = keep ? wire::readText (p + 8, n) : juce::String();
                const juce::ScopedLock sl (stateLock);
                if (keep)
                    macros[index] = name;
                else
                    macros.erase (index);
            }
        }
        else if (is ("InPr"))
        {
            if (length >= 26)
            {
                const int id = wire::u16 (p);
                auto name = wire::readText (p + 2, 20);
                // An empty name leaves an earlier one in place, and hasInputName does not count it
                // as announced.
                if (name.isNotEmpty())
                {
                    const juce::ScopedLock sl (stateLock);
                    inputNames[id] = name;
                }
            }
        }
    }
}
