#pragma once

#include "platform/Capture.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

// Capture devices that play a script of samples, for the services reading them.
namespace ztest
{
    namespace capture = zplat::capture;

    // A source that hands out a script of (stream, time) samples, then blocks until it is
    // stopped (or ends, when told to).
    class ScriptSource : public capture::Source
    {
    public:
        ScriptSource (std::vector<capture::StreamInfo> s, std::deque<std::pair<int, std::int64_t>> script, bool endAfter, capture::KeepGoing k)
            : infos (std::move (s)), samples (std::move (script)), ends (endAfter), keepGoing (std::move (k)) {}

        int numStreams() const override { return (int) infos.size(); }
        capture::StreamInfo stream (int i) const override { return infos[(size_t) i]; }
        void interrupt() override { stopped = true; }

        capture::Read read (capture::Sample& out) override
        {
            if (! samples.empty())
            {
                out.stream = samples.front().first;
                out.time = samples.front().second;
                samples.pop_front();
                return capture::Read::sample;
            }
            if (ends)
                return capture::Read::ended;
            while (! stopped && keepGoing())
                juce::Thread::sleep (1);
            return capture::Read::failed;
        }

    private:
        std::vector<capture::StreamInfo> infos;
        std::deque<std::pair<int, std::int64_t>> samples;
        bool ends;
        capture::KeepGoing keepGoing;
        std::atomic<bool> stopped { false };
    };

    inline capture::StreamInfo videoInfo() { return { capture::Kind::video, 1280, 720, 25, 1, 0, 0 }; }
    inline capture::StreamInfo audioInfo() { return { capture::Kind::audio, 0, 0, 0, 1, 48000, 2 }; }

    // Devices whose sources play a script; joining them gives one source with both streams.
    struct ScriptDevices : capture::Provider
    {
        bool isAvailable = true;
        juce::StringArray videoNames { "HD Webcam", "Blackmagic Design" };
        juce::StringArray audioNames { "Blackmagic Audio" };
        bool openVideo = true;
        capture::StreamInfo video = videoInfo();
        std::deque<std::pair<int, std::int64_t>> script;
        bool endAfter = false;
        std::atomic<int> listings { 0 };
        std::function<void()> onList;

        bool available() const override { return isAvailable; }

        std::vector<capture::Device> devices (capture::Kind kind) override
        {
            ++listings;
            if (onList != nullptr)
                onList();
            std::vector<capture::Device> out;
            for (const auto& n : kind == capture::Kind::video ? videoNames : audioNames)
                out.push_back ({ n, n });
            return out;
        }

        std::unique_ptr<capture::Source> open (capture::Kind kind, const capture::Device&, capture::KeepGoing k) override
        {
            if (kind == capture::Kind::video && ! openVideo)
                return nullptr;
            return std::make_unique<ScriptSource> (std::vector<capture::StreamInfo> { kind == capture::Kind::video ? video : audioInfo() },
                                                   script, endAfter, std::move (k));
        }

        std::unique_ptr<capture::Source> join (std::unique_ptr<capture::Source>& v, std::unique_ptr<capture::Source>& a, capture::KeepGoing k) override
        {
            v.reset();
            a.reset();
            return std::make_unique<ScriptSource> (std::vector<capture::StreamInfo> { video, audioInfo() }, script, endAfter, std::move (k));
        }
    };

}
