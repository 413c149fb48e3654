/*
 * Decides whether traffic to a host may leave. The URL and argument checks cut their input down to
 * a host and end in outboundAllowed, which passes everything until guardOutbound sets the flag.
 * One process-wide Guard holds flag and handler; the flag is atomic, so the normal path takes no
 * lock.
 */
#include "Outbound.h"

#include <atomic>
#include <mutex>

namespace zplat
{
    namespace
    {
        struct Guard
        {
            std::mutex mutex;
            std::atomic<bool> on { false };
            std::function<void (const juce::String&)> onRefused;
        };

        Guard& guard()
        {
            static Guard g;
            return g;
        }

        // "scheme://user@host:port/path" → "host"; an empty text when the text is no URL.
        juce::String hostOfUrl (const juce::String& url)
        {
            const auto schemeEnd = url.indexOf ("://");
            if (schemeEnd <= 0)
                return {};
            auto rest = url.substring (schemeEnd + 3);
            rest = rest.upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false);
            rest = rest.fromLastOccurrenceOf ("@", false, false);
            if (rest.startsWithChar ('['))
                return rest.substring (1).upToFirstOccurrenceOf ("]", false, false);
            return rest.upToFirstOccurrenceOf (":", false, false);
        }
    }

    bool isLoopbackHost (const juce::String& host)
    {
        const auto h = host.trim().toLowerCase();
        if (h == "localhost" || h == "::1")
            return true;

        const auto parts = juce::StringArray::fromTokens (h, ".", "");
        if (parts.size() != 4 || parts[0] != "127")
            return false;
        for (const auto& p : parts)
            if (p.isEmpty() || p.length() > 3 || ! p.containsOnly ("0123456789") || p.getIntValue() > 255)
                return false;
        return true;
    }

    bool outboundAllowed (const juce::String& host)
    {
        auto& g = guard();
        if (! g.on.load() || isLoopbackHost (host))
            return true;

        // The handler is copied under the lock and called after it, so it may itself call
        // guardOutbound or releaseOutboundGuard without a deadlock.
        std::function<void (const juce::String&)> handler;
        {
            const std::lock_guard<std::mutex> lock (g.mutex);
            handler = g.onRefused;
        }
        if (handler != nullptr)
            handler (host);
        return false;
    }

    bool outboundUrlAllowed (const juce::String& url)
    {
        return outboundAllowed (hostOfUrl (url.trim()));
    }

    bool outboundArgumentsAllowed (const juce::StringArray& arguments)
    {
        // No early return: each refused URL reaches the handler.
        bool allowed = true;
        for (const auto& a : arguments)
            if (a.contains ("://") && ! outboundUrlAllowed (a))
                allowed = false;
        return allowed;
    }

    std::function<void (const juce::String& host)> guardOutbound (std::function<void (const juce::String& host)> onRefused)
    {
        auto& g = guard();
        const std::lock_guard<std::mutex> lock (g.mutex);
        auto previous = std::move (g.onRefused);
        g.onRefused = std::move (onRefused);
        g.on = true;
        return previous;
    }

    void releaseOutboundGuard()
    {
        auto& g = guard();
        const std::lock_guard<std::mutex> lock (g.mutex);
        g.on = false;
        g.onRefused = nullptr;
    }
}
