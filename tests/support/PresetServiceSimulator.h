#pragma once

#include "PlanServiceSimulator.h"

#include <map>
#include <mutex>
#include <optional>

namespace ztest
{
    // A stand-in for the instrument's online preset service and its update server on 127.0.0.1
    // at a free port: "action=share" (form POST), "list" and "get" (GET) on /zavovst/presets.php,
    // and the version document (any path ending in "version.json"). Every request is recorded.
    class PresetServiceSimulator
    {
    public:
        using Request = PlanServiceSimulator::Request;
        using Reply = PlanServiceSimulator::Reply;

        PresetServiceSimulator()
        {
            server.setResponder ([this] (const Request& r) { return respond (r); });
        }

        juce::String address() const { return server.endpoint() + "/zavovst/presets.php"; }
        juce::String updateEndpoint() const { return server.endpoint() + "/"; }

        // The reply bodies per action (status 200), and one reply for every request instead.
        void setList (const std::string& json) { set (listBody, json); }
        void setPreset (const juce::String& id, const std::string& xml)
        {
            const std::lock_guard<std::mutex> guard (lock);
            presets[id] = xml;
        }
        void setShareReply (const std::string& json) { set (shareBody, json); }
        void setVersion (const std::string& json) { set (versionBody, json); }
        void setFixedReply (std::optional<Reply> reply)
        {
            const std::lock_guard<std::mutex> guard (lock);
            fixed = std::move (reply);
        }

        std::vector<Request> requests() const { return server.requests(); }

        // The fields of a request: its query, or its form body for a POST.
        static juce::StringPairArray fields (const Request& r)
        {
            juce::StringPairArray out;
            const auto text = r.method == "POST" ? r.body : r.path.fromFirstOccurrenceOf ("?", false, false);
            for (const auto& pair : juce::StringArray::fromTokens (text, "&", ""))
                out.set (juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false)),
                         juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false).replace ("+", " ")));
            return out;
        }

        // The request's field names in order.
        static juce::StringArray fieldNames (const Request& r)
        {
            juce::StringArray names;
            const auto text = r.method == "POST" ? r.body : r.path.fromFirstOccurrenceOf ("?", false, false);
            for (const auto& pair : juce::StringArray::fromTokens (text, "&", ""))
                names.add (pair.upToFirstOccurrenceOf ("=", false, false));
            return names;
        }

    private:
        void set (std::string& target, const std::string& value)
        {
            const std::lock_guard<std::mutex> guard (lock);
            target = value;
        }

        Reply respond (const Request& r)
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (fixed.has_value())
                return *fixed;
            if (r.path.upToFirstOccurrenceOf ("?", false, false).endsWith ("version.json"))
                return PlanServiceSimulator::canned (200, versionBody);
            const auto f = fields (r);
            const auto action = f["action"];
            if (action == "share")
                return PlanServiceSimulator::canned (200, shareBody);
            if (action == "list")
                return PlanServiceSimulator::canned (200, listBody);
            if (action == "get")
            {
                const auto found = presets.find (f["id"]);
                if (found != presets.end())
                    return PlanServiceSimulator::canned (200, found->second);
                return PlanServiceSimulator::canned (404, "{\"error\":\"Preset not found.\"}");
            }
            return PlanServiceSimulator::canned (400, "{\"error\":\"Unknown action.\"}");
        }

        mutable std::mutex lock;
        std::string listBody { "{\"presets\":[]}" }, shareBody { "{\"ok\":true}" }, versionBody { "{}" };
        std::map<juce::String, std::string> presets;
        std::optional<Reply> fixed;
        PlanServiceSimulator server; // last: stopped before anything it answers from goes
    };
}
