#pragma once

#include "instrument/ui/LiveLink.h"
#include "instrument/ui/PageBase.h"

#include <array>
#include <functional>
#include <memory>

namespace zui
{
    // Page 8 (tab STREAM): the front panel of the restream relay. Six platform rows write
    // straight into the relay's slots (stored and saved on every keystroke and click); the relay
    // is switched, its program installed and the switcher's streaming-service file written here,
    // and the switcher's own streaming is started and stopped.
    class StreamPage : public PageBase
    {
    public:
        StreamPage (ZavoVSTProcessor& processor, std::shared_ptr<LiveLink> link);

        void resized() override;
        void tick() override;

        juce::Label& lab (const juce::String& text);

        // The height of each platform row on a page of height h.
        static int rowHeight (int pageHeight);

        // The URL editor's hint for a platform.
        juce::String hintFor (int platform) const;

        // "RESTREAM ON", "RESTREAM OFF" or "LIVE - STOP RESTREAM".
        static juce::String restreamText (bool enabled, bool live);

        // The help's first step: the program found (at path), INSTALL SERVER when a download is
        // configured, else the system's package.
        static juce::String serverStep (bool found, bool installable, const juce::String& path);
        // The help under the relay's buttons, starting with that step.
        static juce::String helpText (const juce::String& serverStep);

        // "ATEM streams to:  <ingest>     key:  <relay key>".
        juce::String targetText() const;

        struct PlatformRow
        {
            juce::ToggleButton* on = nullptr;
            juce::ComboBox* platform = nullptr;
            juce::TextEditor* key = nullptr;
            juce::TextEditor* url = nullptr;
        };

        // Takes row i's four controls into slot i and saves the slots.
        void storeSlot (int i);

        std::shared_ptr<LiveLink> link;
        std::array<PlatformRow, LiveLink::numSlots> rows;
        HoldButton* restreamButton = nullptr;
        HoldButton* atemStreamButton = nullptr;
        juce::Label* statusLabel = nullptr;
        juce::Label* targetLabel = nullptr;
        juce::Label* helpLabel = nullptr;
        bool installPending = false;   // INSTALL SERVER was pressed and its outcome has not come
        juce::TextButton installButton { "INSTALL SERVER" };
        juce::TextButton xmlButton { "ATEM XML" };

        // Shows a file's folder with the desktop's handler; tests replace it.
        std::function<void (const juce::File&)> reveal;
    };
} // namespace zui
