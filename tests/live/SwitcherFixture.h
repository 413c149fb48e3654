#pragma once

#include "live/core/SvxAtemClient.h"
#include "live/core/SvxEventLog.h"
#include "platform/SecretStore.h"
#include "tests/support/AtemSimulator.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace ztest
{
    using Bytes = AtemSimulator::Bytes;
    using Record = AtemSimulator::Record;
    using Datagram = AtemSimulator::Datagram;

    // A switcher client driven pass by pass on a clock of the test's own, against a simulator
    // on a free loopback port, with HOME in a temporary folder.
    struct SwitcherTest : TempHomeTest
    {
        std::atomic<juce::uint32> clockMs { 100000 };
        AtemSimulator sim;
        std::unique_ptr<svx::zatem::AtemClient> client;

        void SetUp() override
        {
            for (auto entry : { svx::zatem::AtemSettings::bridgeKeyEntry, svx::zatem::AtemSettings::customKeyEntry })
                zplat::SecretStore::user().remove (svx::zatem::AtemSettings::secretProduct, entry);
            client = makeClient();
        }

        void TearDown() override { client.reset(); }

        svx::zatem::AtemClient::Options options()
        {
            svx::zatem::AtemClient::Options o;
            o.port = sim.port();
            o.clock = [this] { return clockMs.load(); };
            o.runThread = false;
            return o;
        }

        std::unique_ptr<svx::zatem::AtemClient> makeClient()
        {
            return std::make_unique<svx::zatem::AtemClient> (options());
        }

        void advance (juce::uint32 ms) { clockMs += ms; }

        // Runs passes (each waits at most 2 ms for a datagram) until the condition holds.
        bool passUntil (std::function<bool()> condition, int timeoutMs = 3000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                client->runPass();
            }
            return true;
        }

        void passes (int count)
        {
            for (int i = 0; i < count; ++i)
                client->runPass();
        }

        static int count (const std::vector<Datagram>& ds, std::function<bool (const Datagram&)> which)
        {
            return (int) std::count_if (ds.begin(), ds.end(), which);
        }
        int hellos() const { return count (sim.received(), [] (const Datagram& d) { return d.isHello(); }); }
        std::vector<Datagram> commands() const
        {
            std::vector<Datagram> list;
            for (const auto& d : sim.received())
                if (d.isCommand())
                    list.push_back (d);
            return list;
        }
        bool waitForCommands (int n) const
        {
            return sim.waitFor ([n] (const std::vector<Datagram>& ds) {
                return count (ds, [] (const Datagram& d) { return d.isCommand(); }) >= n;
            });
        }

        // Connects to the simulator: hello, its answer, the acknowledgement, and the first packet
        // of the switcher's own session (its version), after which the session id is the
        // switcher's.
        void connect()
        {
            client->connectTo ("127.0.0.1");
            ASSERT_TRUE (passUntil ([this] {
                return client->connected.load() && client->sessionReady.load() && client->sessionId.load() == sim.sessionId.load()
                       && client->protocolVersion.load() != 0;
            }));
            ASSERT_TRUE (sim.waitFor ([] (const std::vector<Datagram>& ds) {
                return count (ds, [] (const Datagram& d) { return d.isAck(); }) >= 2;
            }));
        }

        // A record that the simulator or a test hands in.
        static Record rec (const char* code, Bytes payload) { return { code, std::move (payload) }; }

        // Applies one report to the client directly.
        static void report (svx::zatem::AtemClient& c, const char* code, const Bytes& payload)
        {
            c.handleCommand (code, payload.data(), (int) payload.size());
        }

        static juce::String logText() { return svx::zavo::logFile().loadFileAsString(); }
    };

    inline Bytes bytes (std::initializer_list<int> values) { return AtemSimulator::bytesOf (values); }

    // A zeroed payload of the given size with byte runs placed at offsets.
    inline Bytes zeroed (size_t size, std::initializer_list<std::pair<size_t, Bytes>> runs = {})
    {
        Bytes b (size, 0);
        for (const auto& [offset, run] : runs)
            std::copy (run.begin(), run.end(), b.begin() + (std::ptrdiff_t) offset);
        return b;
    }

    inline Bytes textBytes (const juce::String& text)
    {
        const auto* p = text.toRawUTF8();
        return Bytes (p, p + text.getNumBytesAsUTF8());
    }
}
