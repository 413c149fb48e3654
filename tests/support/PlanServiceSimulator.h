#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ztest
{
    // A stand-in for the language model's plan service: HTTP/1.1 on 127.0.0.1 at a free port,
    // started by the test. It records every request and answers each with the reply set last:
    // canned, slow (a wait before answering), dripping (the body a few bytes at a time),
    // oversized (filler past any cap) or redirecting. One connection at a time.
    class PlanServiceSimulator : private juce::Thread
    {
    public:
        struct Request
        {
            juce::String method, path;
            juce::StringArray headerLines;   // as received, without the line ends
            juce::String body;

            // The value of a header (name compared without case), or empty.
            juce::String header (const juce::String& name) const;
        };

        struct Reply
        {
            int status = 200;
            juce::StringArray headers;     // extra "Name: value" lines
            std::string body;
            int delayMs = 0;               // before anything is sent
            int dripBytes = 0;             // > 0: the body in pieces of this size ...
            int dripEveryMs = 0;           // ... one every this many milliseconds
            juce::int64 fillerBytes = 0;   // > 0: this many bytes of filler as the body instead
        };

        PlanServiceSimulator();
        ~PlanServiceSimulator() override;

        int port() const { return boundPort; }
        juce::String endpoint() const { return "http://127.0.0.1:" + juce::String (boundPort); }

        void setReply (const Reply& reply);

        // Answers each request with what the function makes of it (any thread), in place of the
        // reply set last; an empty function goes back to that reply.
        void setResponder (std::function<Reply (const Request&)> responder);
        std::vector<Request> requests() const;

        // A reply of the service with this text as the model's answer.
        static Reply answer (const juce::String& modelText);
        static Reply canned (int status, const std::string& body);
        static Reply redirect (const juce::String& location);

        // A port on 127.0.0.1 that nothing listens on.
        static int closedPort();

    private:
        void run() override;
        void serve (juce::StreamingSocket& client);
        bool sendAll (juce::StreamingSocket& client, const void* data, size_t size);
        bool pause (int ms);

        juce::StreamingSocket listener;
        int boundPort = 0;
        mutable std::mutex lock;
        Reply reply;
        std::function<Reply (const Request&)> responder;
        std::vector<Request> received;
    };
}
