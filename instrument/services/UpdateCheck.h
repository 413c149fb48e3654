#pragma once

#include "platform/Http.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace zavo
{
    // The once-per-process check for a newer published version of the instrument: a thread that
    // fetches the small JSON document "zavovst/version.json" from the update server and keeps
    // its "version" and download "url". Nothing is downloaded or installed; the editor only
    // shows a button that opens the page. The thread is stopped through its request, which it
    // cancels, and waited for; it is never killed.
    class UpdateInfo : public juce::Thread
    {
    public:
        // Where the check goes; the process-wide instance takes the build's settings and the
        // user's override file Documents/ZavoVST/update-url.txt.
        struct Settings
        {
            juce::String updateEndpoint; // scheme and host; the document is this + "zavovst/version.json"
            juce::String downloadPage;   // an https:// page used when the document gives none
            juce::File overrideFile;     // update-url.txt; its trimmed text replaces the address
        };

        explicit UpdateInfo (Settings settings);
        ~UpdateInfo() override;

        // Starts the check unless it was started before (one atomic exchange), at low priority.
        // True when this call started it.
        bool startOnce();

        // The check itself; it ends early when the thread is asked to stop.
        void run() override;

        // Cancels a running request and waits for the thread to end.
        void stop();

        // Whether version text a is newer than b: the first four dot-separated fields compared
        // as integers (leading digits with an optional sign, anything else 0, saturating).
        static bool newer (const juce::String& a, const juce::String& b);

        // The address the check reads: the override's text when it is a service address
        // (zplat::isAllowedServiceUrl), else the endpoint + "zavovst/version.json".
        juce::String documentAddress() const;

        std::atomic<bool> finished { false };
        juce::String version;
        juce::String url;
        std::atomic<bool> started { false };

        // The instrument's own version.
        static constexpr const char* ownVersion = "2.9.0";

        // A document larger than this is not read.
        static constexpr juce::int64 maxDocumentBytes = 64 * 1024;

    private:
        Settings settings;
        zplat::HttpCancel cancel;

        JUCE_DECLARE_NON_COPYABLE (UpdateInfo)
    };

    // The single check of the process, built on first use from the build settings.
    UpdateInfo& updateInfo();
}
