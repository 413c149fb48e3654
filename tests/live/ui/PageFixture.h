/*
 * Gives page tests a service container whose switcher client moves on just when a test runs a
 * pass, with the simulator at the other end. makeCtx() comes first, since atem(), connect(),
 * passUntil() and report() all use the container; connect() is needed when commands should reach
 * the simulator. Reports go in through the simulator or straight into the client, and commands are
 * read back from what the simulator received. The static helpers build and read the big-endian
 * payloads both directions use.
 */
#pragma once

#include "ModuleFixture.h"

#include "live/ui/SvxCtx.h"
#include "platform/SecretStore.h"

namespace ztest
{
    // A page's service container of its own whose switcher client the test drives pass by pass
    // against the simulator (reports either scripted at the simulator or applied directly), with
    // the commands the simulator got read back as (code, payload) records.
    struct LivePageTest : ModuleTest
    {
        using Sim = AtemSimulator;
        using Bytes = Sim::Bytes;

        // The beat clock's time in milliseconds. It stands still until a test moves it, so ages
        // come out exact, and it starts far enough from zero to set times in the past.
        std::atomic<double> beatMs { 1.0e6 };
        // Declared after beatMs, which its client's beat clock reads, so it is destroyed first.
        std::unique_ptr<svx::Ctx> ctx;

        void makeCtx()
        {
            // Removed before the container is built, so that no key left by an earlier test is
            // picked up.
            for (auto entry : { svx::zatem::AtemSettings::bridgeKeyEntry, svx::zatem::AtemSettings::customKeyEntry })
                zplat::SecretStore::user().remove (svx::zatem::AtemSettings::secretProduct, entry);
            auto o = options();
            o.beatClock = [this] { return beatMs.load(); };
            ctx = std::make_unique<svx::Ctx> (o);
        }

        svx::zatem::AtemClient& atem() { return ctx->atem; }

        // A failed ASSERT_TRUE in here leaves this function, not the calling test.
        void connect()
        {
            atem().connectTo ("127.0.0.1");
            // Connected, and the switcher's dump has begun (its version comes first).
            ASSERT_TRUE (passUntil ([this] {
                return atem().connected.load() && atem().sessionReady.load() && atem().protocolVersion.load() != 0;
            }));
        }

        // Tests the condition before each pass, so one that already holds runs none. The timeout
        // is real time; clockMs does not move by itself.
        bool passUntil (std::function<bool()> condition, int timeoutMs = 3000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                atem().runPass();
            }
            return true;
        }

        // Handles the report at once on the calling thread, with no network or pass involved.
        void report (const Sim::Record& r) { atem().handleCommand (r.code.toRawUTF8(), r.payload.data(), (int) r.payload.size()); }

        // Flattens the datagrams into one list in the order they came in, covering what the
        // simulator has kept since its last clear().
        std::vector<Sim::Record> sent() const
        {
            std::vector<Sim::Record> list;
            for (const auto& d : sim.received())
                if (d.isCommand())
                    for (const auto& r : d.records)
                        list.push_back (r);
            return list;
        }
        std::vector<Sim::Record> sent (const juce::String& code) const
        {
            std::vector<Sim::Record> list;
            for (const auto& r : sent())
                if (r.code == code)
                    list.push_back (r);
            return list;
        }
        // Counts commands, not datagrams, as one datagram may carry several.
        bool waitForSent (size_t n) const
        {
            return sim.waitFor ([n] (const std::vector<Sim::Datagram>& ds) {
                size_t count = 0;
                for (const auto& d : ds)
                    if (d.isCommand())
                        count += d.records.size();
                return count >= n;
            });
        }
        // Nothing reaches the simulator within the time.
        bool nothingSent (int ms = 150) const
        {
            // Commands still held from before count as well, so clear the simulator first. Success
            // takes the full time.
            return ! sim.waitFor ([] (const std::vector<Sim::Datagram>& ds) {
                for (const auto& d : ds)
                    if (d.isCommand())
                        return true;
                return false;
            }, ms);
        }

        // For example 13 AF reads as 0x13 * 256 + 0xAF = 5039. Neither index is checked against
        // the size.
        static int u16 (const Bytes& b, size_t at) { return (b[at] << 8) | b[at + 1]; }
        static juce::String text (const Bytes& b, size_t at, size_t size)
        {
            size_t n = 0;
            // Stops at the field's size, the payload's end or the first zero byte, so a text that
            // fills its field needs no terminator.
            while (n < size && at + n < b.size() && b[at + n] != 0)
                ++n;
            return juce::String::fromUTF8 ((const char*) b.data() + at, (int) n);
        }

        static Bytes zeroed (size_t size, std::initializer_list<std::pair<size_t, juce::String>> texts = {})
        {
            Bytes b (size, 0);
            // Copies without a terminator or a bounds check, so each text must fit behind its
            // offset: in inputName() that is 26 - 2 = 24 bytes.
            for (const auto& [at, t] : texts)
                std::memcpy (b.data() + at, t.toRawUTF8(), t.getNumBytesAsUTF8());
            return b;
        }
        static Bytes be16 (int v) { return { (juce::uint8) (v >> 8), (juce::uint8) v }; }

        // Reports as the switcher sends them.
        static Sim::Record inputName (int id, const juce::String& name)
        {
            auto p = zeroed (26, { { 2, name } });
            p[0] = (juce::uint8) (id >> 8);
            p[1] = (juce::uint8) id;
            return { "InPr", p };
        }
        static Sim::Record macro (int index, const juce::String& name)
        {
            auto p = zeroed (8 + (size_t) name.getNumBytesAsUTF8(), { { 8, name } });
            p[0] = (juce::uint8) (index >> 8);
            p[1] = (juce::uint8) index;
            p[2] = 1;
            // The length is in UTF-8 bytes, not characters, and fits this one byte up to 255.
            p[5] = (juce::uint8) name.getNumBytesAsUTF8();
            return { "MPrp", p };
        }
        static Sim::Record keyOn (int keyer, bool on) { return { "KeOn", Sim::bytesOf ({ 0, keyer, on ? 1 : 0 }) }; }
        static Sim::Record dskState (int keyer, bool onAir) { return { "DskS", Sim::bytesOf ({ keyer, onAir ? 1 : 0 }) }; }
        static Sim::Record dskTie (int keyer, bool tie) { return { "DskP", Sim::bytesOf ({ keyer, tie ? 1 : 0, 0, 0 }) }; }
        static Sim::Record programInput (int s) { return { "PrgI", Sim::bytesOf ({ 0, 0, s >> 8, s & 0xFF }) }; }
        static Sim::Record previewInput (int s) { return { "PrvI", Sim::bytesOf ({ 0, 0, s >> 8, s & 0xFF }) }; }
        static Sim::Record fadeState (bool black, bool fading) { return { "FtbS", Sim::bytesOf ({ 0, black ? 1 : 0, fading ? 1 : 0 }) }; }
        static Sim::Record videoMode (int mode) { return { "VidM", Sim::bytesOf ({ mode }) }; }
        static Sim::Record recordStatus (int status) { return { "RTMS", Sim::bytesOf ({ status >> 8, status & 0xFF }) }; }
        static Sim::Record recordingName (const juce::String& name) { return { "RMSu", zeroed (128, { { 0, name } }) }; }
        static Sim::Record streamService (const juce::String& name, const juce::String& url, const juce::String& key, int b1, int b2)
        {
            // Fixed fields: 64 bytes for the name, 512 each for the address and the key, then two
            // 32-bit numbers, 1096 in all.
            auto p = zeroed (1096, { { 0, name }, { 64, url }, { 576, key } });
            for (const auto& [at, v] : { std::pair<size_t, int> { 1088, b1 }, { 1092, b2 } })
                for (int i = 0; i < 4; ++i)
                    p[at + (size_t) i] = (juce::uint8) ((juce::uint32) v >> (24 - 8 * i));
            // Shifts of 24, 16, 8 and 0 put the highest byte first: 6000000 becomes 00 5B 8D 80.
            return { "SRSU", p };
        }
    };
}
