/*
 * Sends HTTP GET and POST requests through libcurl and gives back either the reply in memory or,
 * for a download, a file on disk. The URL and the header lines are checked before a connection is
 * opened, and a request that fails a check ends as refused. Each transfer runs on a multi handle
 * in a loop on the calling thread, so the call blocks but can still be cancelled. libcurl hands
 * the received bytes to a write callback, which enforces the size limit and leaves flags that the
 * caller turns into an outcome. Redirects are never left to libcurl: a request kept in memory
 * returns them as they are, while a download follows them itself.
 */
#include "Http.h"

#include "Outbound.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zplat
{
    namespace
    {
        struct Transfer
        {
            juce::MemoryBlock body;
            juce::int64 maxBytes = 0;
            bool overLimit = false;
        };

        // Returning a count other than the one offered makes libcurl abort with a write error, so
        // overLimit is set first to tell this case from other failures. With maxBytes 100 and 90
        // bytes held, a chunk of 10 still fits and a chunk of 11 ends the transfer.
        size_t writeBody (char* data, size_t size, size_t count, void* user)
        {
            auto& t = *static_cast<Transfer*> (user);
            const auto bytes = size * count;
            if ((juce::int64) (t.body.getSize() + bytes) > t.maxBytes)
            {
                t.overLimit = true;
                return 0;   // ends the transfer
            }
            t.body.append (data, bytes);
            return bytes;
        }

        struct UrlParts
        {
            juce::String scheme, host;
        };

        bool splitUrl (const juce::String& url, UrlParts& parts)
        {
            std::unique_ptr<CURLU, decltype (&curl_url_cleanup)> handle (curl_url(), &curl_url_cleanup);
            if (handle == nullptr || curl_url_set (handle.get(), CURLUPART_URL, url.toRawUTF8(), 0) != CURLUE_OK)
                return false;
            char* scheme = nullptr;
            char* host = nullptr;
            const bool ok = curl_url_get (handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
                            && curl_url_get (handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
            if (ok)
            {
                parts.scheme = juce::String (scheme).toLowerCase();
                parts.host = juce::String (host).toLowerCase();
            }
            // libcurl allocated both strings, so they must go back through curl_free; it accepts
            // the null left behind when a part could not be read.
            curl_free (scheme);
            curl_free (host);
            return ok;
        }

        void initialiseOnce()
        {
            static std::once_flag once;
            // Global initialisation must not run twice at once from two threads; call_once makes
            // later callers wait until the first has finished.
            std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
        }
    }

    // Refuses control characters, tab included, because a CR or LF inside a header line would
    // start a second header. Empty text and characters beyond ASCII pass.
    bool isPlainHeaderText (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c < 0x20 || c == 0x7f)
                return false;
        }
        return true;
    }

    bool isAllowedPostUrl (const juce::String& url)
    {
        if (url.isEmpty() || ! isPlainHeaderText (url) || url.containsChar (' '))
            return false;
        UrlParts parts;
        if (! splitUrl (url, parts))
            return false;
        return parts.scheme == "https" || (parts.scheme == "http" && parts.host == "127.0.0.1");
    }

    bool isAllowedServiceUrl (const juce::String& url)
    {
        if (url.isEmpty() || ! isPlainHeaderText (url) || url.containsChar (' '))
            return false;
        std::unique_ptr<CURLU, decltype (&curl_url_cleanup)> handle (curl_url(), &curl_url_cleanup);
        if (handle == nullptr || curl_url_set (handle.get(), CURLUPART_URL, url.toRawUTF8(), 0) != CURLUE_OK)
            return false;
        for (const auto part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS})
        {
            char* value = nullptr;
            const auto code = curl_url_get (handle.get(), part, &value, 0);
            curl_free (value);
            if (code == CURLUE_OK)
                return false;
        }
        UrlParts parts;
        if (! splitUrl (url, parts))
            return false;
        // The scheme must be written out: curl would guess one for a bare host.
        const auto written = url.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
        // Without "://" in the text, written is the whole URL, which cannot equal the parsed
        // scheme.
        if (written != parts.scheme)
            return false;
        return (parts.scheme == "https" && parts.host.isNotEmpty()) || (parts.scheme == "http" && parts.host == "127.0.0.1");
    }

    namespace
    {
    // Shared by httpPost and httpGet. The outcome starts as refused for the checks, then becomes
    // noConnection, which stays the answer for every failure that has no outcome of its own, a
    // failed TLS handshake for example.
    HttpReply perform (const HttpRequest& request, const HttpCancel* cancel, bool post)
    {
        HttpReply reply;
        reply.outcome = HttpReply::Outcome::refused;
        if (! isAllowedPostUrl (request.url) || ! outboundUrlAllowed (request.url))
            return reply;
        for (const auto& line : request.headers)
            if (! isPlainHeaderText (line))
                return reply;

        initialiseOnce();
        std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), &curl_easy_cleanup);
        std::unique_ptr<CURLM, decltype (&curl_multi_cleanup)> multi (curl_multi_init(), &curl_multi_cleanup);
        reply.outcome = HttpReply::Outcome::noConnection;
        if (easy == nullptr || multi == nullptr)
            return reply;

        curl_slist* headerList = nullptr;
        for (const auto& line : request.headers)
            headerList = curl_slist_append (headerList, line.toRawUTF8());
        // No "Expect: 100-continue" round trip before the body.
        headerList = curl_slist_append (headerList, "Expect:");
        std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)> headers (headerList, &curl_slist_free_all);

        Transfer transfer;
        transfer.maxBytes = request.maxReplyBytes;

        auto* e = easy.get();
        curl_easy_setopt (e, CURLOPT_URL, request.url.toRawUTF8());
        curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Only request.url has been checked, so a redirect is not followed: the caller gets
        // outcome ok with the 3xx status.
        curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt (e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt (e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps libcurl from using signals for its timeouts, which is unsafe in a program with
        // several threads.
        curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L);
        if (post)
        {
            curl_easy_setopt (e, CURLOPT_POST, 1L);
            // The size has to be set before COPYPOSTFIELDS, which copies at once and would
            // otherwise measure the body with strlen, cutting it at its first zero byte. An empty
            // body passes "" because a null pointer would make libcurl ask its read callback for
            // the data.
            curl_easy_setopt (e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body.getSize());
            curl_easy_setopt (e, CURLOPT_COPYPOSTFIELDS, request.body.getSize() > 0 ? static_cast<const char*> (request.body.getData()) : "");
        }
        else
        {
            curl_easy_setopt (e, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt (e, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, &writeBody);
        curl_easy_setopt (e, CURLOPT_WRITEDATA, &transfer);
        // Ends a transfer whose announced length is already too large before its body is read;
        // writeBody covers replies that announce none.
        curl_easy_setopt (e, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) request.maxReplyBytes);
        // libcurl reads 0 as its default connect timeout and, for the total, as no limit, hence
        // the minimum of 1 ms. A connect timeout of 10000 with a total of 3000 becomes 3000.
        curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, juce::jmin (request.connectTimeoutMs, request.totalTimeoutMs)));
        curl_easy_setopt (e, CURLOPT_TIMEOUT_MS, (long) juce::jmax (1, request.totalTimeoutMs));
        UrlParts parts;
        if (splitUrl (request.url, parts) && parts.scheme == "http")
            curl_easy_setopt (e, CURLOPT_NOPROXY, "*");

        curl_multi_add_handle (multi.get(), e);
        int running = 1;
        bool cancelled = false;
        while (running > 0)
        {
            if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
                break;
            if (running == 0)
                break;
            if (cancel != nullptr && cancel->isCancelled())
            {
                cancelled = true;
                break;
            }
            // Waits for network activity but at most 50 ms, which bounds how long a cancellation
            // can go unnoticed here.
            curl_multi_poll (multi.get(), nullptr, 0, 50, nullptr);
        }

        // Stays in place when the loop ended without a completion message, so a transfer that was
        // broken off never passes for a success.
        CURLcode result = CURLE_FAILED_INIT;
        int pending = 0;
        // The messages belong to the multi handle and do not survive the removal of the easy
        // handle, so the result is copied out first.
        while (auto* message = curl_multi_info_read (multi.get(), &pending))
            if (message->msg == CURLMSG_DONE && message->easy_handle == e)
                result = message->data.result;
        curl_multi_remove_handle (multi.get(), e);

        // The order matters: a body stopped by writeBody also ends with a libcurl write error, so
        // the flag is looked at before the result code.
        if (cancelled)
            reply.outcome = HttpReply::Outcome::cancelled;
        else if (transfer.overLimit || result == CURLE_FILESIZE_EXCEEDED)
            reply.outcome = HttpReply::Outcome::tooLarge;
        else if (result == CURLE_OPERATION_TIMEDOUT)
            reply.outcome = HttpReply::Outcome::timedOut;
        else if (result == CURLE_OK)
        {
            long status = 0;
            curl_easy_getinfo (e, CURLINFO_RESPONSE_CODE, &status);
            // ok means that a complete reply arrived, whatever its status: a 404 is ok with status
            // 404, and the caller has to check it.
            reply.outcome = HttpReply::Outcome::ok;
            reply.status = (int) status;
            reply.body = std::move (transfer.body);
        }
        return reply;
    }
    }

    HttpReply httpPost (const HttpRequest& request, const HttpCancel* cancel)
    {
        return perform (request, cancel, true);
    }

    HttpReply httpGet (const HttpRequest& request, const HttpCancel* cancel)
    {
        return perform (request, cancel, false);
    }

    namespace
    {
        struct FileTransfer
        {
            CURL* easy = nullptr;
            juce::FileOutputStream* out = nullptr;
            juce::int64 written = 0;
            juce::int64 maxBytes = 0;
            bool overLimit = false;
            bool writeFailed = false;
        };

        // Asks the handle for the status on each chunk, so only a 2xx body reaches the file or
        // counts towards maxBytes. The two flags tell the limit from a failed disk write, since
        // libcurl reports both as the same write error.
        size_t writeFile (char* data, size_t size, size_t count, void* user)
        {
            auto& t = *static_cast<FileTransfer*> (user);
            const auto bytes = size * count;
            long status = 0;
            curl_easy_getinfo (t.easy, CURLINFO_RESPONSE_CODE, &status);
            if (status < 200 || status > 299)
                return bytes;   // a redirect's or an error's page is read past, not kept
            if (t.written + (juce::int64) bytes > t.maxBytes)
            {
                t.overLimit = true;
                return 0;   // ends the transfer
            }
            if (! t.out->write (data, bytes))
            {
                t.writeFailed = true;
                return 0;
            }
            t.written += (juce::int64) bytes;
            return bytes;
        }
    }

    // Each pass of the loop makes one request with fresh handles, and all of them write to the
    // same output stream. A final answer outside 2xx gives ok with its status and an empty file,
    // so the caller must check both.
    HttpDownload httpDownload (const HttpRequest& request, const juce::File& file, int maxRedirects, const HttpCancel* cancel)
    {
        HttpDownload result;
        result.outcome = HttpDownload::Outcome::refused;
        for (const auto& line : request.headers)
            if (! isPlainHeaderText (line))
                return result;
        if (! isAllowedPostUrl (request.url) || ! outboundUrlAllowed (request.url))
            return result;

        // JUCE's FileOutputStream appends to an existing file, so the old one is removed first.
        // This comes after the checks: a request refused by them leaves the old file alone.
        file.deleteFile();
        juce::FileOutputStream out (file, 16384);
        if (! out.openedOk())
        {
            result.outcome = HttpDownload::Outcome::writeFailed;
            return result;
        }

        initialiseOnce();
        curl_slist* headerList = nullptr;
        for (const auto& line : request.headers)
            headerList = curl_slist_append (headerList, line.toRawUTF8());
        std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)> headers (headerList, &curl_slist_free_all);

        // One deadline covers all hops. With a total of 30000 ms, a first hop that took 12000
        // leaves 18000 for the next.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (1, request.totalTimeoutMs);
        auto url = request.url;
        for (int hop = 0;; ++hop)
        {
            // Every address, the first and each redirect's, passes the same checks.
            if (! isAllowedPostUrl (url) || ! outboundUrlAllowed (url))
            {
                result.outcome = HttpDownload::Outcome::refused;
                return result;
            }
            const auto left = (long) (deadline - juce::Time::getMillisecondCounterHiRes());
            // left is cut to whole milliseconds, so a remainder below 1 ms counts as timed out
            // here and never reaches libcurl as 0, which would mean no limit.
            if (left <= 0)
            {
                result.outcome = HttpDownload::Outcome::timedOut;
                return result;
            }

            std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), &curl_easy_cleanup);
            std::unique_ptr<CURLM, decltype (&curl_multi_cleanup)> multi (curl_multi_init(), &curl_multi_cleanup);
            result.outcome = HttpDownload::Outcome::noConnection;
            if (easy == nullptr || multi == nullptr)
                return result;

            FileTransfer transfer;
            transfer.easy = easy.get();
            transfer.out = &out;
            transfer.written = result.bytes;
            transfer.maxBytes = request.maxReplyBytes;

            auto* e = easy.get();
            curl_easy_setopt (e, CURLOPT_URL, url.toRawUTF8());
            curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, 0L);   // followed here, each hop checked
            curl_easy_setopt (e, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt (e, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt (e, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt (e, CURLOPT_HTTPHEADER, headers.get());
            curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, &writeFile);
            curl_easy_setopt (e, CURLOPT_WRITEDATA, &transfer);
            curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, juce::jmax (1L, juce::jmin ((long) request.connectTimeoutMs, left)));
            curl_easy_setopt (e, CURLOPT_TIMEOUT_MS, left);
            UrlParts parts;
            if (splitUrl (url, parts) && parts.scheme == "http")
                curl_easy_setopt (e, CURLOPT_NOPROXY, "*");

            curl_multi_add_handle (multi.get(), e);
            int running = 1;
            bool cancelled = false;
            while (running > 0)
            {
                if (curl_multi_perform (multi.get(), &running) != CURLM_OK || running == 0)
                    break;
                if (cancel != nullptr && cancel->isCancelled())
                {
                    cancelled = true;
                    break;
                }
                curl_multi_poll (multi.get(), nullptr, 0, 50, nullptr);
            }

            CURLcode code = CURLE_FAILED_INIT;
            int pending = 0;
            while (auto* message = curl_multi_info_read (multi.get(), &pending))
                if (message->msg == CURLMSG_DONE && message->easy_handle == e)
                    code = message->data.result;
            curl_multi_remove_handle (multi.get(), e);
            result.bytes = transfer.written;

            if (cancelled)
                result.outcome = HttpDownload::Outcome::cancelled;
            else if (transfer.overLimit)
                result.outcome = HttpDownload::Outcome::tooLarge;
            else if (transfer.writeFailed)
                result.outcome = HttpDownload::Outcome::writeFailed;
            else if (code == CURLE_OPERATION_TIMEDOUT)
                result.outcome = HttpDownload::Outcome::timedOut;
            // A failure not matched above returns with the noConnection set at the start of this
            // hop.
            if (code != CURLE_OK || cancelled)
                return result;

            long status = 0;
            curl_easy_getinfo (e, CURLINFO_RESPONSE_CODE, &status);
            result.status = (int) status;
            char* next = nullptr;
            // A 3xx without a target, such as 304, is no redirect here and ends the download as a
            // final answer.
            const bool redirect = status >= 300 && status <= 399
                                  && curl_easy_getinfo (e, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next != nullptr;
            if (! redirect)
            {
                // The last bytes may still sit in the stream's buffer, so a full disk can show up
                // only at this flush; the status is read after it.
                out.flush();
                result.outcome = out.getStatus().failed() ? HttpDownload::Outcome::writeFailed : HttpDownload::Outcome::ok;
                return result;
            }
            // hop counts the redirects already followed: with maxRedirects 2 up to three requests
            // are made, and with 0 the first redirect is refused.
            if (hop >= maxRedirects)
            {
                result.outcome = HttpDownload::Outcome::refused;
                return result;
            }
            // next points into the easy handle, which is freed at the end of this pass, so the
            // address is copied before then. The checks at the top of the loop then judge it.
            url = juce::String::fromUTF8 (next);
        }
    }
}
