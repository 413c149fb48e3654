#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace zplat
{
    // Stops a running request from another thread: its connection is closed and httpPost
    // returns within a fraction of a second.
    class HttpCancel
    {
    public:
        void cancel() noexcept { cancelled = true; }
        bool isCancelled() const noexcept { return cancelled; }

    private:
        std::atomic<bool> cancelled { false };
    };

    struct HttpRequest
    {
        juce::String url;
        juce::StringArray headers;   // "Name: value" lines
        juce::MemoryBlock body;
        int connectTimeoutMs = 30000;
        int totalTimeoutMs = 60000;    // the whole exchange, connecting included
        juce::int64 maxReplyBytes = 1 << 20;
    };

    struct HttpReply
    {
        enum class Outcome
        {
            ok,             // a whole reply came: status and body
            refused,        // not sent: an address or header line that may not be used
            noConnection,   // no connection, or it broke off (certificate checks included)
            timedOut,       // the whole exchange took longer than allowed
            tooLarge,       // the reply's body passed maxReplyBytes (reading stopped there)
            cancelled
        };

        Outcome outcome = Outcome::noConnection;
        int status = 0;
        juce::MemoryBlock body;
    };

    // One HTTP POST over libcurl, for sending secrets to a service: only to https:// with the
    // certificate and host name checked, or plain http:// to 127.0.0.1 (local test peers); no
    // redirect is followed, no proxy sees a loopback request, no compressed reply is asked
    // for, and header lines with control characters are refused. Blocking; any thread.
    HttpReply httpPost (const HttpRequest& request, const HttpCancel* cancel = nullptr);

    // The same exchange as a GET of the address (the request's body is not sent).
    HttpReply httpGet (const HttpRequest& request, const HttpCancel* cancel = nullptr);

    struct HttpDownload
    {
        enum class Outcome
        {
            ok,             // a whole reply came: status (the body is in the file only for 2xx)
            refused,        // an address, a redirect or a header line that may not be used
            noConnection,   // no connection, or it broke off (certificate checks included)
            timedOut,       // the whole exchange took longer than allowed
            tooLarge,       // the body passed maxReplyBytes (writing stopped there)
            writeFailed,    // the file could not be opened or written
            cancelled
        };

        Outcome outcome = Outcome::noConnection;
        int status = 0;             // of the last reply
        juce::int64 bytes = 0;      // written to the file
    };

    // A GET whose body goes to a file, for downloads too large to hold in memory. The file is
    // replaced from its first byte; only a 2xx reply's body is written to it, never more than
    // request.maxReplyBytes. Up to maxRedirects redirects are followed, each hop under the same
    // rule as the first address (https with the certificate checked, or plain http to
    // 127.0.0.1): a hop to plain http elsewhere, ftp or any other scheme is refused and not
    // fetched. Blocking; any thread.
    HttpDownload httpDownload (const HttpRequest& request, const juce::File& file, int maxRedirects,
                               const HttpCancel* cancel = nullptr);

    // True when httpPost would send to the address.
    bool isAllowedPostUrl (const juce::String& url);

    // An address of an outside service that a user may configure: "https://" to any host, or
    // "http://" to host 127.0.0.1 exactly (local test peers), never with user information
    // ("user:password@"), the scheme written out.
    bool isAllowedServiceUrl (const juce::String& url);

    // True when the text holds no control character (so it cannot end or add a header line).
    bool isPlainHeaderText (const juce::String& text);
}
