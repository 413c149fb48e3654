/*
 * Keeps a strip of controls, the stored switcher settings and the switcher itself in step. The
 * constructor fills the controls from the settings and attaches the handlers only afterwards, so
 * that filling is not saved back. An edit runs store(), and a change of destination then runs
 * loadDest(), which refills the shared URL and key editors. apply() stores once more and sends
 * from the stored copy, not from the controls. Separately, a timer rebuilds the status line from
 * what the switcher reports, so stored choices and actual state can differ on screen.
 */
#include "live/ui/SvxSetupPanel.h"

#include "live/ui/SvxLook.h"

namespace svx
{
    namespace
    {
        // Offset between a value and its list id. Id 0 means "nothing selected" in a ComboBox and
        // id 1 is the "leave alone" item, so video mode 0 becomes id 100 and 9 Mbit/s becomes id
        // 109.
        constexpr int firstModeId = 100;
        constexpr juce::juce_wchar bullet = 0x2022;

        // Leaves equal text alone, which keeps the caret in place, and passes false so that the
        // editor does not report the change as an edit.
        void setTextQuietly (juce::TextEditor& e, const juce::String& text)
        {
            if (e.getText() != text)
                e.setText (text, false);
        }
    }

    AtemSetupPanel::AtemSetupPanel (Ctx& c) : ctx (c)
    {
        const auto s = ctx.atem.getSettings();

        videoModeBox.addItem ("Beeldformaat: niet aanpassen", 1);
        for (const int m : zatem::AtemClient::videoModeChoices())
            videoModeBox.addItem ("Beeldformaat: " + zatem::AtemClient::videoModeName (m), m + firstModeId);
        qualityBox.addItem ("Kwaliteit: niet aanpassen", 1);
        for (const int q : qualities())
        {
            juce::String text = "Kwaliteit: " + juce::String (q) + " Mbit/s";
            if (q == 9)
                text << "  (ATEM standaard hoog)";
            else if (q > 49)
                text << "  (alleen opnemen / lokaal)";
            qualityBox.addItem (text, q + firstModeId);
        }
        destBox.addItem ("Stream naar: Streaming Bridge", 1);
        destBox.addItem ("Stream naar: deze pc (restream)", 2);
        destBox.addItem ("Stream naar: eigen server (RTMP)", 3);

        // Mode 0 is a real choice, so only a negative mode means "leave alone"; for the quality
        // below, 0 already means that.
        videoModeBox.setSelectedId (s.vmode < 0 ? 1 : s.vmode + firstModeId, juce::dontSendNotification);
        qualityBox.setSelectedId (s.mbps < 1 ? 1 : s.mbps + firstModeId, juce::dontSendNotification);
        // Destinations 0, 1 and 2 are list ids 1, 2 and 3.
        destBox.setSelectedId (s.sdest + 1, juce::dontSendNotification);

        for (auto* e : { &recNameEditor, &urlEditor, &keyEditor })
        {
            e->setJustification (juce::Justification::centredLeft);
            e->setIndents (8, 0);
            e->setFont (juce::Font (15.0f));
        }
        recNameEditor.setText (s.recName, false);
        recNameEditor.setTextToShowWhenEmpty ("bestandsnaam opname (leeg = laten)", zui::col::dim);
        keyEditor.setTextToShowWhenEmpty ("stream key", zui::col::dim);
        keyEditor.setPasswordCharacter (bullet);

        loadDest();

        videoModeBox.onChange = [this] { store(); };
        qualityBox.onChange = [this] { store(); };
        // The order matters: store() records the new destination, and loadDest() reads it back
        // from the settings. The other way round, the editors would be refilled with the old
        // destination's values.
        destBox.onChange = [this] {
            store();
            loadDest();
        };
        for (auto* e : { &recNameEditor, &urlEditor, &keyEditor })
            e->onTextChange = [this] { store(); };
        applyButton.onClick = [this] { apply(); };

        zui::styleButton (applyButton, zui::col::green);
        statusLabel.setFont (juce::Font (13.0f));
        statusLabel.setColour (juce::Label::textColourId, zui::col::dim);
        resultLabel.setFont (juce::Font (13.0f));
        resultLabel.setColour (juce::Label::textColourId, zui::col::acc);

        for (auto* comp : std::initializer_list<juce::Component*> { &videoModeBox, &qualityBox, &recNameEditor, &destBox,
                                                                    &urlEditor, &keyEditor, &applyButton, &statusLabel,
                                                                    &resultLabel })
            addAndMakeVisible (comp);

        startTimer (statusIntervalMs);
    }

    AtemSetupPanel::~AtemSetupPanel()
    {
        // Ends the status updates before the labels they write to are destroyed.
        stopTimer();
    }

    juce::Array<int> AtemSetupPanel::qualities()
    {
        // Each value must stay above 0, because a stored quality of 0 means "leave alone".
        return { 6, 9, 15, 25, 35, 50, 70 };
    }

    // Input that already starts with "rtmp", in upper or lower case, is returned trimmed but
    // otherwise unchanged. A bare host gets the usual RTMP port 1935, while "bridge:1940" keeps
    // its own port; both get the path /app. An empty address would give a URL without a host, so
    // apply() rejects it before calling this.
    juce::String AtemSetupPanel::bridgeUrl (juce::String address)
    {
        address = address.trim();
        if (address.startsWithIgnoreCase ("rtmp"))
            return address;
        return "rtmp://" + address + (address.containsChar (':') ? "" : ":1935") + "/app";
    }

    void AtemSetupPanel::loadDest()
    {
        const auto s = ctx.atem.getSettings();
        // Makes store() return at once while the editors hold a mix of old and new values.
        loading = true;
        if (s.sdest == 1)
        {
            // The relay dictates these two values, so they are shown read-only and store() does
            // not copy them into the settings.
            setTextQuietly (urlEditor, ctx.restreamer.ingestUrl());
            setTextQuietly (keyEditor, ctx.restreamer.streamKey());
            urlEditor.setReadOnly (true);
            keyEditor.setReadOnly (true);
        }
        else
        {
            const bool own = s.sdest != 0;
            urlEditor.setReadOnly (false);
            keyEditor.setReadOnly (false);
            urlEditor.setTextToShowWhenEmpty (own ? "rtmp://server/app" : "IP van je Streaming Bridge", zui::col::dim);
            setTextQuietly (urlEditor, own ? s.customUrl : s.bridgeIp);
            setTextQuietly (keyEditor, own ? s.customKey : s.bridgeKey);
        }
        loading = false;
    }

    void AtemSetupPanel::store()
    {
        if (loading)
            return;
        // Starts from the current settings so that whatever the controls don't cover, such as the
        // other destinations' addresses and keys, survives the write at the end.
        auto s = ctx.atem.getSettings();
        const int modeId = videoModeBox.getSelectedId();
        const int qualityId = qualityBox.getSelectedId();
        // Ids below 100, which are "leave alone" (1) and no selection (0), become -1; id 100
        // becomes mode 0.
        s.vmode = modeId >= firstModeId ? modeId - firstModeId : -1;
        s.mbps = qualityId >= firstModeId ? qualityId - firstModeId : 0;
        // No selection gives id 0, which is raised to 1 and so counts as destination 0, the
        // Streaming Bridge.
        const int d = juce::jmax (1, destBox.getSelectedId()) - 1;
        // Right after a destination change the editors still show the previous one's values.
        if (d == s.sdest)
        {
            if (d == 0)
            {
                s.bridgeIp = urlEditor.getText().trim();
                s.bridgeKey = keyEditor.getText().trim();
            }
            else if (d != 1)
            {
                s.customUrl = urlEditor.getText().trim();
                s.customKey = keyEditor.getText().trim();
            }
        }
        // Assigned only after the comparison above. Going from 0 to 2, d is 2 while the settings
        // still say 0, so the bridge's texts are not saved as the own server's; from the next edit
        // on the two agree and the editors are stored.
        s.sdest = d;
        s.recName = recNameEditor.getText().trim();
        ctx.atem.setSettings (s);
    }

    void AtemSetupPanel::apply()
    {
        // Brings the settings up to date first, since everything below is read from them. This
        // happens even without a connection, so the choices are kept either way.
        store();
        auto& atem = ctx.atem;
        if (! atem.connected.load())
        {
            resultLabel.setText ("Niet verbonden met de ATEM.", juce::dontSendNotification);
            return;
        }

        const auto s = atem.getSettings();
        juce::StringArray parts;

        // A mode is sent only when one is chosen and it differs from the mode the switcher
        // reports.
        if (s.vmode >= 0 && s.vmode != atem.videoMode.load())
        {
            // A running recording or stream holds back the mode change only; the remaining
            // settings are still sent, and the result line tells the user why the mode stayed.
            if (atem.recording.load() || atem.streaming.load())
            {
                parts.add ("beeldformaat NIET aangepast (eerst opname/stream stoppen)");
            }
            else
            {
                atem.setVideoMode (s.vmode);
                parts.add (zatem::AtemClient::videoModeName (s.vmode));
            }
        }

        juce::String name, url, key;
        if (s.sdest == 1)
        {
            name = "Sorvantix";
            url = ctx.restreamer.ingestUrl();
            key = ctx.restreamer.streamKey();
        }
        else if (s.sdest == 0)
        {
            if (s.bridgeIp.isEmpty())
            {
                resultLabel.setText ("Vul het IP-adres van je Streaming Bridge in.", juce::dontSendNotification);
                return;
            }
            name = "Streaming Bridge";
            url = bridgeUrl (s.bridgeIp);
            key = s.bridgeKey;
        }
        else
        {
            name = "Eigen server";
            url = s.customUrl;
            key = s.customKey;
        }

        if (url.isNotEmpty())
        {
            // The setting is in Mbit/s and the call takes bit/s: 9 becomes 9000000. Without a
            // chosen quality the bitrate passed is 0 and the result text leaves it out.
            atem.setStreamService (name, url, key, s.mbps * 1000000);
            parts.add ("stream naar " + url + (s.mbps > 0 ? "  (" + juce::String (s.mbps) + " Mbit/s)" : juce::String()));
        }
        else if (s.mbps > 0)
        {
            // Only the bitrate changes: the switcher's own service goes back with it. Until the
            // switcher has reported that service its texts are unknown, and sending empty ones
            // would wipe its stream settings.
            const auto own = atem.getStreamService();
            if (own.valid)
            {
                atem.setStreamService (own.name, own.url, own.key, s.mbps * 1000000);
                parts.add (juce::String (s.mbps) + " Mbit/s");
            }
            else
            {
                parts.add ("kwaliteit NIET aangepast (stream-instelling van de ATEM nog niet bekend)");
            }
        }

        // An empty name means the switcher keeps the file name it has.
        if (s.recName.isNotEmpty())
        {
            atem.setRecordingFilename (s.recName);
            parts.add ("bestandsnaam " + s.recName);
        }

        resultLabel.setText ("Naar de ATEM gestuurd: " + parts.joinIntoString (",  "), juce::dontSendNotification);
    }

    juce::String AtemSetupPanel::statusText() const
    {
        const auto& atem = ctx.atem;
        if (! atem.connected.load())
            return "Nu op de ATEM: niet verbonden";

        juce::String text = "Nu op de ATEM:  " + zatem::AtemClient::videoModeName (atem.videoMode.load());
        const auto service = atem.getStreamService();
        if (service.valid)
        {
            // Shows the higher of the two reported bitrates with one decimal, so 9000000 reads as
            // 9.0; when both are 0 the part is left out.
            const int b = juce::jmax (service.bitrate1, service.bitrate2);
            if (b > 0)
                text << "   |   " << juce::String (b / 1000000.0, 1) << " Mbit/s (stream = opname)";
            text << "   |   " << (service.url.isNotEmpty() ? service.url : juce::String ("geen stream-server"));
        }

        const int status = atem.recordStatus.load();
        // A negative status leaves the recording part out. Status 0 has no bits set and therefore
        // shows the default text about the missing USB disk.
        if (status >= 0)
        {
            struct State { int bit; const char* text; };
            // The order is the priority, because the first set bit wins and several can be set
            // together. Status 6 has bits 1 and 2 set and shows "schijf vol", not "klaar", which
            // is why bit 1 comes last.
            static constexpr State states[] = { { 0, "loopt" },           { 2, "schijf vol" },
                                                { 3, "schijffout" },      { 4, "schijf niet geformatteerd" },
                                                { 5, "beelden vallen weg" }, { 1, "klaar" } };
            const char* shown = "geen USB-schijf";
            for (const auto& st : states)
            {
                if ((status & (1 << st.bit)) != 0)
                {
                    shown = st.text;
                    break;
                }
            }
            text << "   |   opname: " << shown;
        }

        const auto file = atem.getRecordingFilename();
        if (file.isNotEmpty())
            text << "  (" << file << ")";
        return text;
    }

    void AtemSetupPanel::timerCallback()
    {
        const auto text = statusText();
        if (statusLabel.getText() != text)
            statusLabel.setText (text, juce::dontSendNotification);
    }

    // The 16 are the two 8 px gaps between three columns. A width of 796 gives columns of 260 and
    // keeps two rows; 795 gives 259 and switches to three.
    bool AtemSetupPanel::inThreeRows (int width)
    {
        // A third of the width would cut the file name's hint ("bestandsnaam opname ...").
        return (width - 16) / 3 < 260;
    }

    // Adds up the heights that resized() hands out: 110 px with two rows and 148 with three. A
    // change to a row or gap there must be made here too.
    int AtemSetupPanel::neededHeight (int width)
    {
        return (inThreeRows (width) ? 3 * 32 + 2 * 6 : 2 * 32 + 6) + 4 + 18 + 18;
    }

    void AtemSetupPanel::resized()
    {
        auto r = getLocalBounds();
        const int third = juce::jmax (0, (r.getWidth() - 16) / 3);

        auto row1 = r.removeFromTop (32);
        if (inThreeRows (getWidth()))
        {
            // Narrow: the two lists, then the file name beside the destination, then the rest.
            const int half = juce::jmax (0, (r.getWidth() - 8) / 2);
            videoModeBox.setBounds (row1.removeFromLeft (half));
            row1.removeFromLeft (8);
            qualityBox.setBounds (row1);
            r.removeFromTop (6);
            auto middle = r.removeFromTop (32);
            recNameEditor.setBounds (middle.removeFromLeft (half));
            middle.removeFromLeft (8);
            destBox.setBounds (middle);
        }
        else
        {
            videoModeBox.setBounds (row1.removeFromLeft (third));
            row1.removeFromLeft (8);
            qualityBox.setBounds (row1.removeFromLeft (third));
            row1.removeFromLeft (8);
            recNameEditor.setBounds (row1);
        }

        // In the narrow layout this is the gap below the middle row, and the row that follows is
        // the third.
        r.removeFromTop (6);
        auto row2 = r.removeFromTop (32);
        // The narrow layout has already placed the destination list beside the file name.
        if (! inThreeRows (getWidth()))
        {
            destBox.setBounds (row2.removeFromLeft (third));
            row2.removeFromLeft (8);
        }
        applyButton.setBounds (row2.removeFromRight (juce::jmin (200, row2.getWidth())));
        row2.removeFromRight (8);
        const int w = row2.getWidth();
        // Splits the space about 3 to 2 between URL and key after taking off the 8 px gap: with
        // 500 px the URL gets 295 and the key 197. The limit keeps the width from going negative
        // when hardly any space is left.
        urlEditor.setBounds (row2.removeFromLeft (juce::jlimit (0, w, (3 * w - 24) / 5)));
        row2.removeFromLeft (8);
        keyEditor.setBounds (row2);

        r.removeFromTop (4);
        statusLabel.setBounds (r.removeFromTop (18));
        resultLabel.setBounds (r.removeFromTop (18));
    }
}
