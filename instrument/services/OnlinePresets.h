#pragma once

#include "platform/Http.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace zavo
{
    // The client of the maker's online preset service ("ZavoCUT"): sharing the current sound and
    // loading sounds that others shared. Every reply is untrusted: at most maxReplyBytes are read
    // and JSON and XML go through the guarded parsers; a downloaded preset is only ever data for
    // ZavoVSTProcessor::loadPresetXml, and nothing downloaded is run.
    //
    // One background request at a time per editor runs on an OnlineJob; its result returns to the
    // message thread.
    class OnlineJob : private juce::Thread
    {
    public:
        OnlineJob();

        // Cancels a running request and waits for the thread to end (it is never killed); a
        // result still on its way to the message thread is dropped.
        ~OnlineJob() override;

        // Runs work on the job's thread and then done with its result on the message thread,
        // while the job exists. False, dropping both, while a request runs.
        bool start (std::function<juce::var()> work, std::function<void (const juce::var&)> done);

        bool isBusy() const { return isThreadRunning(); }

        // Cancels the running request (it ends as a failed connection).
        void cancelRequest() { cancel.cancel(); }

        // The job's cancel flag, for the requests its work sends.
        const zplat::HttpCancel* cancelFlag() const { return &cancel; }

        // The requests. Each fills error (empty on success); a cancel flag stops a running one.
        struct Service
        {
            juce::String address; // the service address (onlinePresetsUrl)
            const zplat::HttpCancel* cancel = nullptr;
        };

        // One request with the fields ("action" first) in the body (post) or the address.
        static juce::String fetch (const Service& service, const juce::StringPairArray& fields, bool post,
                                   juce::String& error);

        static bool share (const Service& service, const juce::String& name, const juce::String& author,
                           const juce::String& category, const juce::String& xml, juce::String& error);
        static juce::var list (const Service& service, juce::String& error);
        static juce::String get (const Service& service, const juce::String& id, juce::String& error);

        // Largest reply read.
        static constexpr juce::int64 maxReplyBytes = 2 * 1024 * 1024;

        JUCE_DECLARE_WEAK_REFERENCEABLE (OnlineJob)

    private:
        void run() override;

        std::function<juce::var()> work;
        std::function<void (const juce::var&)> done;
        zplat::HttpCancel cancel;
    };

    // The service address: the trimmed text of Documents/ZavoVST/presets-url.txt when it is a
    // service address (zplat::isAllowedServiceUrl), else the build's setting (may be empty: then
    // every request fails as a missing connection and nothing is sent).
    juce::String onlinePresetsUrl();

    // The 14 categories of the share dialog, in its order.
    const juce::StringArray& shareCategories();

    // One published preset as the browse menu shows it.
    struct OnlineEntry
    {
        juce::String id, name, category, author;
        juce::int64 downloads = 0;
    };

    // The entries of a list reply in array order: at most maxListEntries, names, authors and
    // categories cut to maxNameLength characters, a missing category "Other".
    std::vector<OnlineEntry> onlineEntries (const juce::var& presets);

    inline constexpr int maxListEntries = 1000;
    inline constexpr int maxNameLength = 64;

    // The browse menu's items: the categories in character order, each with its entries as
    // (number counted from 1 in the list, text).
    struct OnlineMenuGroup
    {
        juce::String category;
        std::vector<std::pair<int, juce::String>> items;
    };
    std::vector<OnlineMenuGroup> onlineMenu (const std::vector<OnlineEntry>& entries);

    // The user preset file a download is kept in: "<name> (online).zvst", then " 2", " 3" ...
    juce::File onlinePresetFile (const juce::String& name);
}
