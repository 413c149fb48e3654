/*
 * Builds the page for sending one incoming stream on to several platforms, and keeps it in step
 * with a LiveLink. The link holds the state: the constructor fills the controls from its slots,
 * edits go back through storeSlot, and button presses call the link directly. Nothing is pushed
 * the other way, so tick asks the link again on each call and rewrites button texts, enablement
 * and labels from the answers. The static text functions work from their arguments alone, and the
 * constructor and tick share them.
 */
#include "instrument/ui/StreamPage.h"
#include "instrument/PluginProcessor.h"
#include "platform/Files.h"

namespace zui
{
    StreamPage::StreamPage (ZavoVSTProcessor& p, std::shared_ptr<LiveLink> l) : PageBase (p), link (std::move (l))
    {
        // Opens the folder holding the file, not the file itself. As a member, it can be replaced
        // by another function or left empty, which the ATEM XML button checks for.
        reveal = [] (const juce::File& file) { zplat::openInShell (file.getParentDirectory().getFullPathName()); };
        const auto mod = Colours::mod;
        const auto names = link->platformNames();
        const bool usable = link->canRestream();

        for (int i = 0; i < LiveLink::numSlots; ++i)
        {
            // The four controls fill the 10 columns without a gap: ON takes column 0, the platform
            // 1 to 2, the key 3 to 5 and the URL 6 to 9.
            auto& module = addModule ("Platform " + juce::String (i + 1), mod, 10, {1});
            const auto slot = link->getSlot (i);
            auto& row = rows[(size_t) i];

            row.on = &make<juce::ToggleButton> ("ON");
            row.on->setColour (juce::ToggleButton::tickColourId, mod);
            row.on->setToggleState (slot.on, juce::dontSendNotification);
            module.add (*row.on, 0, 0);

            row.platform = &make<juce::ComboBox>();
            // Item ids start at 1 because JUCE keeps id 0 for "nothing selected". The slot stores
            // the index, which still starts at 0.
            for (int n = 0; n < names.size(); ++n)
                row.platform->addItem (names[n], n + 1);
            row.platform->setSelectedItemIndex (slot.platform, juce::dontSendNotification);
            row.platform->setColour (juce::ComboBox::arrowColourId, mod);
            module.add (*row.platform, 1, 0, 2, 1);

            // The key is the platform's secret: it stays behind bullets here and is never put
            // into a tooltip or a status.
            row.key = &make<juce::TextEditor>();
            row.key->setPasswordCharacter ((juce::juce_wchar) 0x2022);
            row.key->setText (slot.key, false);
            row.key->setTextToShowWhenEmpty ("stream key", Colours::dimText);
            module.add (*row.key, 3, 0, 3, 1);

            row.url = &make<juce::TextEditor>();
            row.url->setText (slot.url, false);
            row.url->setTextToShowWhenEmpty (hintFor (slot.platform), Colours::dimText);
            module.add (*row.url, 6, 0, 4, 1);

            // Assigned only after all four controls exist and hold the slot's values, because
            // storeSlot reads the whole row whichever control changed. The index is captured by
            // value, since the callbacks outlive the loop.
            auto store = [this, i] { storeSlot (i); };
            row.on->onClick = store;
            row.platform->onChange = store;
            row.key->onTextChange = store;
            row.url->onTextChange = store;
            for (juce::Component* c : {(juce::Component*) row.on, (juce::Component*) row.platform,
                                       (juce::Component*) row.key, (juce::Component*) row.url})
                c->setEnabled (usable);
        }

        auto& relay = addModule ("Restream  -  ATEM > this PC > max 6 platforms", mod, 6, {1, 0.5f, 0.5f, 1.3f});
        restreamButton = &make<HoldButton> ("RESTREAM ON", mod);
        // The press decides from the link's state rather than the button's text, which may be as
        // old as the last tick.
        restreamButton->onPress = [this]
        {
            if (! link->canRestream())
                return;
            if (link->restreamEnabled())
                link->stopRestream();
            else
                link->startRestream();
        };
        relay.add (*restreamButton, 0, 0, 2, 1);

        installButton.onClick = [this]
        {
            // Without this flag the next tick would find the install still on offer and enable the
            // button again while the download runs.
            installPending = true;
            installButton.setEnabled (false);
            // The install may finish after the page has been deleted. The SafePointer is null by
            // then, and the callback does nothing.
            juce::Component::SafePointer<StreamPage> page (this);
            link->installServer ([page] (bool, juce::String)
                                 {
                                     // The outcome shows in the relay's status text.
                                     if (page != nullptr)
                                     {
                                         page->installPending = false;
                                         const auto& liveLink = *page->link;
                                         // The same condition tick uses once installPending is
                                         // false, so the button does not flicker at the next tick.
                                         page->installButton.setEnabled (liveLink.canRestream() && liveLink.canInstallServer());
                                     }
                                 });
        };
        relay.add (installButton, 2, 0);

        xmlButton.onClick = [this]
        {
            const auto file = link->writeAtemXml();
            if (file.existsAsFile() && reveal)
                reveal (file);
        };
        relay.add (xmlButton, 3, 0);

        atemStreamButton = &make<HoldButton> ("ATEM STREAM", Colours::live);
        atemStreamButton->onPress = [this] { link->setStreaming (! link->streaming()); };
        relay.add (*atemStreamButton, 4, 0, 2, 1);

        statusLabel = &lab ({});
        statusLabel->setFont (uiFont (13.0f, false));
        statusLabel->setColour (juce::Label::textColourId, Colours::text);
        relay.add (*statusLabel, 0, 1, 6, 1);
        targetLabel = &lab ({});
        targetLabel->setFont (uiFont (14.0f, true));
        targetLabel->setColour (juce::Label::textColourId, Colours::filter);
        relay.add (*targetLabel, 0, 2, 6, 1);

        // Starts as if no server had been found; the tick at the end of the constructor puts in
        // the real first step.
        helpLabel = &lab (helpText (serverStep (false, link->canInstallServer(), {})));
        helpLabel->setFont (uiFont (12.0f, false));
        helpLabel->setJustificationType (juce::Justification::topLeft);
        relay.add (*helpLabel, 0, 3, 6, 1);

        // ATEM STREAM is left out here and stays usable when the link cannot restream.
        if (! usable)
            for (juce::Component* c : {(juce::Component*) restreamButton, (juce::Component*) &installButton,
                                       (juce::Component*) &xmlButton})
            {
                c->setEnabled (false);
                c->setAlpha (0.45f);
            }
        tick();
    }

    // A server that was found wins over an offer to install one, and only that case uses the path.
    juce::String StreamPage::serverStep (bool found, bool installable, const juce::String& path)
    {
        // On Linux FFmpeg normally comes from the system's package and is found on the PATH.
        if (found)
            return "1. The stream server (ffmpeg) is ready: " + path;
        if (installable)
            return "1. Click INSTALL SERVER once (downloads ffmpeg, about 100 MB).";
        return "1. Install the stream server: the system's ffmpeg package (sudo apt install ffmpeg). "
               "This page finds it by itself.";
    }

    juce::String StreamPage::helpText (const juce::String& step)
    {
        return juce::StringArray {
            step,
            "2. Click ATEM XML and load that file in ATEM Software Control (Output > Live Stream > Load streaming "
            "settings), choose service 'ZavoVST Restream'. Or fill in the URL + key above by hand.",
            "3. Pick max 6 platforms, fill in their stream keys, click RESTREAM ON, then press STREAM on the ATEM.",
            "Allow ffmpeg in the Windows firewall the first time. Upload needed: about the ATEM bitrate x the "
            "number of platforms."}.joinIntoString ("\n");
    }

    juce::Label& StreamPage::lab (const juce::String& text)
    {
        auto& l = make<juce::Label>();
        l.setText (text, juce::dontSendNotification);
        l.setFont (uiFont (11.5f, true));
        l.setColour (juce::Label::textColourId, Colours::dimText.brighter (0.4f));
        return l;
    }

    // Leaves 280 pixels for the relay and splits the rest over six rows, each kept within 1 to 90.
    // A height of 700 gives (700 - 280) / 6 = 70; 1000 gives 120, cut to 90; 200 gives a negative
    // result, raised to 1.
    int StreamPage::rowHeight (int h)
    {
        // A page lower than the relay's module keeps one-pixel rows rather than none.
        return std::max (std::min ((h - 280) / 6, 90), 1);
    }

    // Shown only while the URL box is empty, so the default address is never stored as if it had
    // been typed.
    juce::String StreamPage::hintFor (int platform) const
    {
        const auto d = link->defaultUrl (platform);
        return d.isNotEmpty() ? d + "   (empty = default)" : juce::String ("paste the server URL from the platform here");
    }

    // The text names what a press will do, not the present state: an enabled restream that is not
    // yet live reads "RESTREAM OFF". While disabled, `live` is ignored.
    juce::String StreamPage::restreamText (bool enabled, bool live)
    {
        if (! enabled)
            return "RESTREAM ON";
        return live ? "LIVE - STOP RESTREAM" : "RESTREAM OFF";
    }

    juce::String StreamPage::targetText() const
    {
        return "ATEM streams to:  " + link->ingestUrl() + "     key:  " + link->relayKey();
    }

    // Runs on every change of either text box, so each keystroke stores the slot and saves.
    void StreamPage::storeSlot (int i)
    {
        const auto& row = rows[(size_t) juce::jlimit (0, LiveLink::numSlots - 1, i)];
        LiveLink::Slot slot;
        slot.on = row.on->getToggleState();
        // A box with no selection reports -1, which is stored as platform 0.
        slot.platform = std::max (row.platform->getSelectedItemIndex(), 0);
        slot.key = row.key->getText();
        slot.url = row.url->getText();
        link->setSlot (i, slot);
        link->save();
        // The platform may just have changed, and the default address in the hint with it.
        row.url->setTextToShowWhenEmpty (hintFor (slot.platform), Colours::dimText);
        row.url->repaint();
    }

    void StreamPage::resized()
    {
        const int v = rowHeight (getHeight());
        // The rows are written out by hand, so another value of LiveLink::numSlots needs a change
        // here and in rowHeight's division by 6.
        layoutRows (getLocalBounds(), {{v, {1}}, {v, {1}}, {v, {1}}, {v, {1}}, {v, {1}}, {v, {1}}, {0, {1}}});
    }

    void StreamPage::tick()
    {
        const bool enabled = link->restreamEnabled();
        restreamButton->show (restreamText (enabled, link->restreamLive()), enabled);
        const bool streaming = link->streaming();
        // Repaints only when the state flips, not on every tick.
        if (atemStreamButton->lit != streaming)
        {
            atemStreamButton->lit = streaming;
            atemStreamButton->repaint();
        }
        const auto exe = link->ffmpegExe();
        const bool found = zplat::isRegularFile (exe);
        const bool installable = link->canInstallServer();
        // The text follows whether the executable exists, while enablement follows `offered`, so
        // the two can change independently.
        installButton.setButtonText (found ? "SERVER OK" : "INSTALL SERVER");
        // The download is offered only where one is configured.
        const bool offered = link->canRestream() && installable && ! installPending;
        if (installButton.isEnabled() != offered)
            installButton.setEnabled (offered);
        const auto help = helpText (serverStep (found, installable, exe.getFullPathName()));
        // Only step 1 can differ between ticks; the other lines are constant.
        if (helpLabel->getText() != help)
            helpLabel->setText (help, juce::dontSendNotification);
        statusLabel->setText (link->restreamStatus(), juce::dontSendNotification);
        targetLabel->setText (targetText(), juce::dontSendNotification);
    }
} // namespace zui
