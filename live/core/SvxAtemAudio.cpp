/*
 * Translates between the switcher's audio payloads and the client's mirror of them. The setters
 * fill a zeroed payload, mark the fields that count in a mask and pass it to sendCommand;
 * handleAudioCommand decodes incoming reports into audioSources and the master fields. Only the
 * two dynamics setters also write the mirror themselves; the other values change there when a
 * report arrives. stateLock guards the source list and the master dynamics. A source has to be
 * reported by FASP before its dynamics can be stored.
 */
#include "live/core/SvxAtemClient.h"

#include <algorithm>
#include <cstring>

// The switcher client's Fairlight side: the mirror of every audio source and of the master bus,
// and the commands that change them.
namespace svx::zatem
{
    namespace wire = ::zatem::wire;

    namespace
    {
        // The narrowing cast restores the sign: a raw 0xFFFF becomes -1 instead of 65535.
        int s16 (const juce::uint8* p) { return (int) (juce::int16) wire::u16 (p); }
        int s32 (const juce::uint8* p) { return (int) (juce::int32) wire::u32 (p); }
        juce::int64 s64 (const juce::uint8* p)
        {
            return (juce::int64) (((juce::uint64) wire::u32 (p) << 32) | wire::u32 (p + 4));
        }

        void put32s (juce::uint8* p, int value) { wire::put32 (p, (juce::uint32) value); }
        void put64 (juce::uint8* p, juce::int64 value)
        {
            // The high half goes first, as s64 expects. Shifting the unsigned form keeps the bits
            // intact for negative ids: -2 is written as FFFFFFFF and FFFFFFFE.
            wire::put32 (p, (juce::uint32) ((juce::uint64) value >> 32));
            wire::put32 (p + 4, (juce::uint32) ((juce::uint64) value & 0xFFFFFFFFu));
        }

        // Compressor and limiter fields of a report, from the offset where the switch sits.
        void readCompressor (Dynamics& d, const juce::uint8* p)
        {
            // Offsets count from the switch, which sits at byte 16 in a source report and at byte
            // 0 in a master report, so one reader serves both. It needs 24 bytes from p, the
            // limiter's 20; the length checks in handleAudioCommand follow from that.
            d.compOn = p[0] != 0;
            d.compThreshold = s32 (p + 4);
            d.compRatio = s16 (p + 8);
            d.compAttack = s32 (p + 12);
            d.compHold = s32 (p + 16);
            d.compRelease = s32 (p + 20);
        }

        void readLimiter (Dynamics& d, const juce::uint8* p)
        {
            d.limOn = p[0] != 0;
            d.limThreshold = s32 (p + 4);
            d.limAttack = s32 (p + 8);
            d.limHold = s32 (p + 12);
            d.limRelease = s32 (p + 16);
        }

        // Mirrors readCompressor's layout and needs 24 bytes at p. The gaps at bytes 1 to 3 and 10
        // to 11 are not written, so the caller has to zero the payload.
        void writeCompressor (juce::uint8* p, const Dynamics& d)
        {
            p[0] = d.compOn ? 1 : 0;
            put32s (p + 4, d.compThreshold);
            wire::put16 (p + 8, d.compRatio);
            put32s (p + 12, d.compAttack);
            put32s (p + 16, d.compHold);
            put32s (p + 20, d.compRelease);
        }

        void writeLimiter (juce::uint8* p, const Dynamics& d)
        {
            p[0] = d.limOn ? 1 : 0;
            put32s (p + 4, d.limThreshold);
            put32s (p + 8, d.limAttack);
            put32s (p + 12, d.limHold);
            put32s (p + 16, d.limRelease);
        }

        // Bytes 0 and 1 stay free for the caller's mask. The ids sit at the same offsets in the
        // CFSP, CICP and CILP payloads.
        void putSourceIds (juce::uint8* p, const AudioSource& source)
        {
            wire::put16 (p + 2, source.inputId);
            put64 (p + 8, source.sourceId);
        }
    }

    //==============================================================================
    std::vector<AudioSource> AtemClient::getAudioSources() const
    {
        // The copy is made under the lock, so the caller can walk it while reports change the
        // list.
        const juce::ScopedLock sl (stateLock);
        return audioSources;
    }

    // Always writes both the fader and the mix option; the mask says which one is meant. The
    // callers fill the other from the source they were given.
    void AtemClient::sendAudioSource (const AudioSource& source, int mask, int fader, int option)
    {
        juce::uint8 payload[48] {};
        wire::put16 (payload, mask);
        putSourceIds (payload, source);
        put32s (payload + 40, fader);
        payload[44] = (juce::uint8) option;
        sendCommand ("CFSP", payload, (int) sizeof (payload));
    }

    // Values outside the limits are clamped, not rejected. audioSources keeps the old fader until
    // a FASP report brings the new one.
    void AtemClient::setAudioFader (const AudioSource& source, int value)
    {
        sendAudioSource (source, 0x0080, juce::jlimit (audioLimits::faderMin, audioLimits::faderMax, value), source.mixOption);
    }

    void AtemClient::setAudioMix (const AudioSource& source, int option)
    {
        sendAudioSource (source, 0x0100, source.fader, option);
    }

    void AtemClient::setAudioGain (const AudioSource& source, int value)
    {
        juce::uint8 payload[48] {};
        // Each mask bit belongs to one payload offset, and the two must be changed together: here
        // 0x0002 goes with the gain at byte 20, further down 0x0040 with byte 36, 0x0020 with byte
        // 32 and 0x0008 with byte 26.
        wire::put16 (payload, 0x0002);
        putSourceIds (payload, source);
        put32s (payload + 20, juce::jlimit (audioLimits::gainMin, audioLimits::gainMax, value));
        sendCommand ("CFSP", payload, (int) sizeof (payload));
    }

    void AtemClient::setAudioBalance (const AudioSource& source, int value)
    {
        juce::uint8 payload[48] {};
        wire::put16 (payload, 0x0040);
        putSourceIds (payload, source);
        wire::put16 (payload + 36, juce::jlimit (audioLimits::balanceMin, audioLimits::balanceMax, value));
        sendCommand ("CFSP", payload, (int) sizeof (payload));
    }

    void AtemClient::setAudioMakeUp (const AudioSource& source, int value)
    {
        juce::uint8 payload[48] {};
        wire::put16 (payload, 0x0020);
        putSourceIds (payload, source);
        put32s (payload + 32, juce::jlimit (audioLimits::makeUpMin, audioLimits::makeUpMax, value));
        sendCommand ("CFSP", payload, (int) sizeof (payload));
    }

    void AtemClient::setAudioEq (const AudioSource& source, bool on)
    {
        juce::uint8 payload[48] {};
        wire::put16 (payload, 0x0008);
        putSourceIds (payload, source);
        payload[26] = on ? 1 : 0;
        sendCommand ("CFSP", payload, (int) sizeof (payload));
    }

    void AtemClient::setAudioDynamics (const AudioSource& source, const Dynamics& d)
    {
        {
            juce::uint8 payload[40] {};
            // All six compressor fields are selected, one bit each; the limiter below has five,
            // hence 0x1F. The whole of d is sent, so the caller must fill in the fields it does
            // not mean to change.
            payload[0] = 0x3F;
            putSourceIds (payload, source);
            writeCompressor (payload + 16, d);
            sendCommand ("CICP", payload, (int) sizeof (payload));
        }
        {
            juce::uint8 payload[36] {};
            payload[0] = 0x1F;
            putSourceIds (payload, source);
            writeLimiter (payload + 16, d);
            sendCommand ("CILP", payload, (int) sizeof (payload));
        }
        const juce::ScopedLock sl (stateLock);
        // If no entry matches, the commands have still been sent but nothing is stored.
        for (auto& s : audioSources)
            if (s.sameSource (source))
                s.dynamics = d;
    }

    void AtemClient::setMasterDynamics (const Dynamics& d)
    {
        // Until the switcher has reported its master compressor or limiter, the mirror holds our
        // defaults, not its values: only the fields that differ from the mirror (the ones the
        // user moved) are selected, so the others keep what the switcher has.
        Dynamics before;
        {
            const juce::ScopedLock sl (stateLock);
            before = masterDynamics;
        }
        // Full masks apply once a report has come in. Before that, moving only the compressor
        // threshold gives compMask 0x02 and limMask 0, so a single CMCP goes out and no CMLP.
        int compMask = 0x3F, limMask = 0x1F;
        if (! masterCompressorKnown.load())
            compMask = (d.compOn != before.compOn ? 0x01 : 0) | (d.compThreshold != before.compThreshold ? 0x02 : 0)
                       | (d.compRatio != before.compRatio ? 0x04 : 0) | (d.compAttack != before.compAttack ? 0x08 : 0)
                       | (d.compHold != before.compHold ? 0x10 : 0) | (d.compRelease != before.compRelease ? 0x20 : 0);
        if (! masterLimiterKnown.load())
            limMask = (d.limOn != before.limOn ? 0x01 : 0) | (d.limThreshold != before.limThreshold ? 0x02 : 0)
                      | (d.limAttack != before.limAttack ? 0x04 : 0) | (d.limHold != before.limHold ? 0x08 : 0)
                      | (d.limRelease != before.limRelease ? 0x10 : 0);

        if (compMask != 0)
        {
            juce::uint8 payload[24] {};
            writeCompressor (payload, d);   // the switch moves to byte 1, the mask takes byte 0
            payload[0] = (juce::uint8) compMask;
            payload[1] = d.compOn ? 1 : 0;
            sendCommand ("CMCP", payload, (int) sizeof (payload));
        }
        if (limMask != 0)
        {
            juce::uint8 payload[20] {};
            // The same shift as for the compressor: writeLimiter puts the switch in byte 0, so the
            // mask has to be written after it.
            writeLimiter (payload, d);
            payload[0] = (juce::uint8) limMask;
            payload[1] = d.limOn ? 1 : 0;
            sendCommand ("CMLP", payload, (int) sizeof (payload));
        }
        const juce::ScopedLock sl (stateLock);
        // Stored after the comparison. A further call before any report is then compared with
        // these values and selects only what has moved since.
        masterDynamics = d;
    }

    // Each setter below selects one field by its mask bit; the zeros and false values it passes
    // for the rest only fill the unselected places.
    void AtemClient::sendMaster (int mask, bool eqOn, int makeUp, int fader, bool followFtb)
    {
        juce::uint8 payload[20] {};
        payload[0] = (juce::uint8) mask;
        payload[1] = eqOn ? 1 : 0;
        put32s (payload + 8, makeUp);
        put32s (payload + 12, fader);
        payload[16] = followFtb ? 1 : 0;
        sendCommand ("CFMP", payload, (int) sizeof (payload));
    }

    void AtemClient::setMasterEq (bool on) { sendMaster (0x01, on, 0, 0, false); }
    void AtemClient::setMasterMakeUp (int value)
    {
        sendMaster (0x04, false, juce::jlimit (audioLimits::makeUpMin, audioLimits::makeUpMax, value), 0, false);
    }
    void AtemClient::setMasterFader (int value)
    {
        sendMaster (0x08, false, 0, juce::jlimit (audioLimits::faderMin, audioLimits::faderMax, value), false);
    }
    void AtemClient::setMasterFollowFtb (bool on) { sendMaster (0x10, false, 0, 0, on); }

    //==============================================================================
    bool AtemClient::handleAudioCommand (const char* code, const juce::uint8* p, int length)
    {
        // Compares exactly four bytes, so code needs no terminator. A known code returns true even
        // when its payload is too short and gets ignored; false means the code is none of these.
        const auto is = [code] (const char* c) { return std::memcmp (code, c, 4) == 0; };

        if (is ("FASP"))
        {
            // The last byte read is p[49], so 50 bytes are the least that will do.
            if (length < 50)
                return true;
            AudioSource s;
            s.inputId = wire::u16 (p);
            s.sourceId = s64 (p + 8);
            s.gain = s32 (p + 20);
            s.eqOn = p[29] != 0;
            s.makeUp = s32 (p + 36);
            s.balance = s16 (p + 40);
            s.fader = s32 (p + 44);
            s.mixOption = p[49];
            fairlightKnown = true;

            // The list is kept in order, so a source is found and placed by bisection; a
            // switcher reports a few hundred at most, more are not taken in.
            const juce::ScopedLock sl (stateLock);
            const auto at = std::lower_bound (audioSources.begin(), audioSources.end(), s);
            if (at != audioSources.end() && at->sameSource (s))
            {
                // This report carries no dynamics, so those gathered from AICP and AILP are taken
                // over before the entry is replaced.
                s.dynamics = at->dynamics;
                *at = s;
            }
            else if ((int) audioSources.size() < maxAudioSources)
            {
                // at is the first entry not ordered before s, so inserting there keeps the list
                // sorted for the next bisection. The new entry has default dynamics until its own
                // reports arrive.
                audioSources.insert (at, s);
            }
            return true;
        }
        if (is ("FAMP"))
        {
            if (length < 17)
                return true;
            masterFader = s32 (p + 12);
            fairlightKnown = true;
            const juce::ScopedLock sl (stateLock);
            masterEqOn = p[1] != 0;
            masterMakeUp = s32 (p + 8);
            masterFollowFtb = p[16] != 0;
            return true;
        }
        if (is ("AICP") || is ("AILP"))
        {
            const bool compressor = is ("AICP");
            if (length < (compressor ? 40 : 36))
                return true;
            // Only the two ids are filled in, so the list's ordering and sameSource must depend on
            // nothing else.
            AudioSource key;
            key.inputId = wire::u16 (p);
            key.sourceId = s64 (p + 8);
            const juce::ScopedLock sl (stateLock);
            const auto at = std::lower_bound (audioSources.begin(), audioSources.end(), key);
            // A report for a source that is not in the list is dropped.
            if (at != audioSources.end() && at->sameSource (key))
            {
                if (compressor)
                    readCompressor (at->dynamics, p + 16);
                else
                    readLimiter (at->dynamics, p + 16);
            }
            return true;
        }
        if (is ("MOCP") || is ("AMLP"))
        {
            const bool compressor = is ("MOCP");
            if (length < (compressor ? 24 : 20))
                return true;
            {
                // The mirror is filled before the known flag is set, so the flag is not raised
                // while the mirror still holds defaults.
                const juce::ScopedLock sl (stateLock);
                if (compressor)
                    readCompressor (masterDynamics, p);
                else
                    readLimiter (masterDynamics, p);
            }
            (compressor ? masterCompressorKnown : masterLimiterKnown) = true;
            return true;
        }
        return false;
    }
}
