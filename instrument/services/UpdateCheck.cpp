/*
 * Fetches a small JSON document on a low-priority thread and publishes the version and link it
 * names. startOnce launches run, which picks an address, makes one request with time and size
 * limits, parses the reply and sets finished last. A failed request still finishes, with an empty
 * version. Readers must wait for finished before touching version or url, which have no lock of
 * their own.
 */
#include "instrument/services/UpdateCheck.h"
#include "instrument/services/ServiceAddresses.h"
#include "platform/Files.h"
#include "platform/TextInput.h"
#include "platform/Threads.h"

#include <limits>

namespace zavo
{
    namespace
    {
        // The integer at the start of a field: optional sign and leading digits, saturating at
        // the range of 64 bits; 0 when the field starts otherwise.
        juce::int64 leadingInteger (const juce::String& field)
        {
            auto p = field.getCharPointer();
            bool negative = false;
            if (*p == '-' || *p == '+')
            {
                negative = *p == '-';
                ++p;
            }
            constexpr auto top = std::numeric_limits<juce::int64>::max();
            juce::int64 value = 0;
            for (; *p >= '0' && *p <= '9'; ++p)
            {
                const auto digit = (juce::int64) (*p - '0');
                // Tested before multiplying, so the value sticks at the largest integer instead of
                // overflowing; negating that still fits in 64 bits.
                value = value > (top - digit) / 10 ? top : value * 10 + digit;
            }
            return negative ? -value : value;
        }
    }

    UpdateInfo::UpdateInfo (Settings s)
        : juce::Thread (zplat::threadName ("ZavoVST update check")), settings (std::move (s))
    {
    }

    // Must happen here: run uses settings and cancel, which are destroyed right after this body.
    UpdateInfo::~UpdateInfo() { stop(); }

    bool UpdateInfo::startOnce()
    {
        // The flag is never reset, so a stopped check is not started again by a later call.
        if (started.exchange (true))
            return false;
        startThread (juce::Thread::Priority::low);
        return true;
    }

    void UpdateInfo::stop()
    {
        // The exit signal comes before the cancel, so that run sees it once the request returns
        // and leaves without publishing. The wait has no time limit.
        signalThreadShouldExit();
        cancel.cancel();
        waitForThreadToExit (-1);
    }

    juce::String UpdateInfo::documentAddress() const
    {
        if (zplat::isRegularFile (settings.overrideFile))
        {
            juce::String text;
            if (zplat::readTextFile (settings.overrideFile, zplat::textLimits::settings, text))
            {
                text = text.trim();
                // A text that fails this test is passed over and the configured endpoint is used.
                if (text.startsWith ("http") && zplat::isAllowedServiceUrl (text))
                    return text;
            }
        }
        if (settings.updateEndpoint.isEmpty())
            return {};
        return settings.updateEndpoint + "zavovst/version.json";
    }

    void UpdateInfo::run()
    {
        const auto address = documentAddress();
        juce::String text;
        if (address.isNotEmpty())
        {
            zplat::HttpRequest request;
            request.url = address;
            request.connectTimeoutMs = 5000;
            request.totalTimeoutMs = 15000;
            request.maxReplyBytes = maxDocumentBytes;
            const auto reply = zplat::httpGet (request, &cancel);
            // Anything else leaves text empty, and the check goes on to finish with the fallback
            // page.
            if (reply.outcome == zplat::HttpReply::Outcome::ok && reply.status < 400)
                if (zplat::isValidUtf8 (reply.body.getData(), reply.body.getSize()))
                    text = juce::String::fromUTF8 (static_cast<const char*> (reply.body.getData()), (int) reply.body.getSize());
        }
        if (threadShouldExit())
            return;

        juce::var document;
        zplat::parseJsonText (text, {maxDocumentBytes, 16}, document);
        // Null when the document is no JSON object; member then gives empty texts.
        const auto* object = document.getDynamicObject();
        const auto member = [object] (const char* name)
        {
            return object != nullptr && object->hasProperty (name) ? object->getProperty (name).toString().trim()
                                                                   : juce::String();
        };
        version = member ("version");
        url = member ("url");
        // Only an https link is accepted, from the document or from the settings; otherwise url
        // ends up empty.
        if (! url.startsWith ("https://"))
            url = settings.downloadPage.startsWith ("https://") ? settings.downloadPage : juce::String();
        finished.store (true);
    }

    bool UpdateInfo::newer (const juce::String& a, const juce::String& b)
    {
        const auto x = juce::StringArray::fromTokens (a, ".", "");
        const auto y = juce::StringArray::fromTokens (b, ".", "");
        for (int i = 0; i < 4; ++i)
        {
            // A missing field reads as 0, so 2.9 equals 2.9.0, while 2.10.0 beats 2.9.0 because 10
            // exceeds 9 as a number.
            const auto xi = leadingInteger (x[i]), yi = leadingInteger (y[i]);
            if (xi != yi)
                return xi > yi;
        }
        return false;
    }

    UpdateInfo& updateInfo()
    {
        static UpdateInfo info ({serviceAddresses::updateEndpoint(), serviceAddresses::downloadPage(),
                                 zplat::documentsFolder().getChildFile ("ZavoVST").getChildFile ("update-url.txt")});
        return info;
    }
}
