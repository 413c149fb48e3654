/*
 * Connects one page of controls to three services: the switcher, the restream relay and the PC
 * recorder. Clicks and edits go straight to a service or a settings file, and the buttons do not
 * update their own look. Instead refresh() reads the services' state back into the buttons and
 * labels, so it has to be called repeatedly for the page to stay current. Relay slots and the
 * recorder's status are shared data, touched here only under the lock of the service that owns
 * them. Handlers are attached after the controls are filled, so loading does not count as an edit.
 */
#include "live/ui/SvxStreamPage.h"

#include "live/ui/SvxLinks.h"
#include "live/ui/SvxLook.h"
#include "platform/Files.h"

namespace svx
{
    const char* const StreamPage::restreamTitle = "RESTREAM  (1 stream van de ATEM naar max 6 platforms, zonder opnieuw te encoderen)";
    const char* const StreamPage::pcRecTitle = "PC REC  (ATEM USB-uitgang + audio opnemen als MP4 op deze pc)";

    namespace
    {
        // Display text only: chosenName() turns this entry into an empty name, so the text is
        // neither saved nor passed to the recorder.
        const char* const automaticItem = "Automatisch (Blackmagic / ATEM)";

        void styleEditor (juce::TextEditor& e, const juce::String& emptyText)
        {
            e.setTextToShowWhenEmpty (emptyText, zui::col::dim);
            e.setFont (juce::Font (15.0f, juce::Font::plain));
            e.setJustification (juce::Justification::centredLeft);
            e.setIndents (8, 0);
        }
    }

    StreamPage::StreamPage (Ctx& c) : Page (c)
    {
        for (auto* b : { &atemStream, &atemRec, &restream, &pcRec })
            zui::styleButton (*b, zui::col::red);
        for (auto* b : { &install, &makeXml, &refreshDevices, &openFolder })
            zui::styleButton (*b, zui::col::acc);
        for (auto* b : { &atemStream, &atemRec, &install, &restream, &makeXml, &pcRec, &refreshDevices, &openFolder })
            addAndMakeVisible (b);

        // Asks for the opposite of the state the client holds at that moment. The button lights up
        // only when refresh() finds that state changed, not because of the click.
        atemStream.onClick = [this] { ctx.atem.setStreaming (! ctx.atem.streaming.load()); };
        atemRec.onClick = [this] { ctx.atem.setRecording (! ctx.atem.recording.load()); };
        // The completion callback is empty because refresh() looks for the program itself and
        // shows the relay's status text.
        install.onClick = [this] { ctx.restreamer.installServer ([] (bool, juce::String) {}); };
        restream.onClick = [this] {
            if (ctx.restreamer.running)
                ctx.restreamer.stop();
            else
                ctx.restreamer.start();
        };
        makeXml.onClick = [this] {
            const auto file = ctx.restreamer.writeAtemXml();
            shellOpen() (file.getParentDirectory().getFullPathName());
        };
        pcRec.onClick = [this] { togglePc(); };
        refreshDevices.onClick = [this] { fillDevices(); };
        openFolder.onClick = [] { shellOpen() (zavo::PcCapture::recordingsFolder().getFullPathName()); };

        addLabel (info, {}, 14.0f, zui::col::dim);
        addLabel (ingest, {}, 14.0f, zui::col::text);
        addLabel (pcStatus, {}, 14.0f, zui::col::dim);

        const auto names = zlive::RestreamRelay::platformNames();
        for (int i = 0; i < 6; ++i)
        {
            auto& r = rows[i];
            r.on.setButtonText (juce::String (i + 1));
            // Item ids start at 1, so platform index 0 is id 1; the selection below and
            // rowChanged() rely on this offset of one.
            r.platform.addItemList (names, 1);
            r.key.setPasswordCharacter ((juce::juce_wchar) 0x2022);
            styleEditor (r.key, "stream key");
            styleEditor (r.url, "server URL (alleen als nodig)");

            zlive::RestreamRelay::Slot slot;
            {
                // Copies the slot under the lock and fills the controls after releasing it, so the
                // relay is not held up by the interface.
                const juce::ScopedLock sl (ctx.restreamer.lock);
                slot = ctx.restreamer.slots[i];
            }
            r.on.setToggleState (slot.on, juce::dontSendNotification);
            r.platform.setSelectedId (slot.platform + 1, juce::dontSendNotification);
            r.key.setText (slot.key, false);
            r.url.setText (slot.url, false);

            // From here on each edit, including each keystroke in the key and URL fields, stores
            // and saves the whole row.
            r.on.onClick = [this, i] { rowChanged (i); };
            r.platform.onChange = [this, i] { rowChanged (i); };
            r.key.onTextChange = [this, i] { rowChanged (i); };
            r.url.onTextChange = [this, i] { rowChanged (i); };
            for (juce::Component* part : { (juce::Component*) &r.on, (juce::Component*) &r.platform, (juce::Component*) &r.key, (juce::Component*) &r.url })
                addAndMakeVisible (part);
        }

        addAndMakeVisible (video);
        addAndMakeVisible (audio);
        // Comes last because it also attaches the change handlers of the two device lists.
        fillDevices();
    }

    StreamPage::~StreamPage() = default;

    juce::File StreamPage::pcrecFile() { return zatem::AtemClient::folder().getChildFile ("pcrec.xml"); }

    void StreamPage::rowChanged (int i)
    {
        // Row and slot index are clamped in the same way, so an index out of range addresses the
        // first or last pair and not memory outside the arrays.
        auto& r = rows[juce::jlimit (0, 5, i)];
        zlive::RestreamRelay::Slot slot;
        slot.on = r.on.getToggleState();
        const int id = r.platform.getSelectedId();
        // Undoes the offset of the list ids: id 3 is platform 2. No selection (0) counts as
        // platform 0, like id 1.
        slot.platform = id > 1 ? id - 1 : 0;
        slot.key = r.key.getText();
        slot.url = r.url.getText();
        {
            // The slot is built completely beforehand and assigned in one go, so other users of
            // this lock don't see a half-changed slot. The scope ends before save() is called.
            const juce::ScopedLock sl (ctx.restreamer.lock);
            ctx.restreamer.slots[juce::jlimit (0, 5, i)] = slot;
        }
        ctx.restreamer.save();
    }

    void StreamPage::fillDevices()
    {
        // Detached while the lists are rebuilt; otherwise the temporary automatic selection could
        // run flush() and overwrite the saved device names before they are read below.
        video.onChange = nullptr;
        audio.onChange = nullptr;
        const juce::StringArray lists[2] = { zavo::PcCapture::listVideoDevices(), zavo::PcCapture::listAudioDevices() };
        juce::ComboBox* boxes[2] = { &video, &audio };
        for (int k = 0; k < 2; ++k)
        {
            auto& box = *boxes[k];
            box.clear (juce::dontSendNotification);
            box.addItem (automaticItem, autoId);
            // Devices get ids from 2 upwards in list order. These ids change with the devices
            // present, which is why the choice is saved by name.
            box.addItemList (lists[k], autoId + 1);
            box.setSelectedId (autoId, juce::dontSendNotification);
        }

        // The saved names select every equal entry in turn, so the last one stays; a device that
        // is gone leaves the automatic choice.
        if (auto xml = zplat::parseXmlFile (pcrecFile()))
        {
            // A missing attribute reads as an empty string, the same as a saved automatic choice,
            // and is skipped.
            const juce::String saved[2] = { xml->getStringAttribute ("video"), xml->getStringAttribute ("audio") };
            for (int k = 0; k < 2; ++k)
                if (saved[k].isNotEmpty())
                    for (int item = 0; item < boxes[k]->getNumItems(); ++item)
                        if (boxes[k]->getItemText (item) == saved[k])
                            boxes[k]->setSelectedItemIndex (item, juce::dontSendNotification);
        }

        video.onChange = [this] { flush(); };
        audio.onChange = [this] { flush(); };
    }

    juce::String StreamPage::chosenName (const juce::ComboBox& list)
    {
        // Ids 0 (nothing selected) and 1 (automatic) both give an empty name; from 2 on the text
        // is the device name.
        return list.getSelectedId() < autoId + 1 ? juce::String() : list.getText();
    }

    // Writes both names each time, since the file is replaced as a whole and a single name would
    // drop the other.
    void StreamPage::flush()
    {
        juce::XmlElement xml ("SorvantixPcRec");
        xml.setAttribute ("video", chosenName (video));
        xml.setAttribute ("audio", chosenName (audio));
        zplat::replaceFileAtomically (pcrecFile(), xml.toString());
    }

    void StreamPage::togglePc()
    {
        auto& rec = ctx.pcCapture;
        // Decides from the recorder's own state and not from the button's, which may lag until the
        // next refresh(). An empty name passed to start() stands for the automatic choice.
        if (rec.isRecording())
            rec.stop();
        else
            rec.start (chosenName (video), chosenName (audio), videoKbps);
    }

    // A program that was found takes precedence over an available download, and the advice to use
    // the system package remains for when neither applies.
    juce::String StreamPage::serverText (bool found, bool installable, const juce::String& path)
    {
        // On Linux FFmpeg normally comes from the system's package and is found on the PATH.
        if (found)
            return "Stream server (ffmpeg): " + path + ".";
        if (installable)
            return "Stream server nog niet geinstalleerd: klik STREAM SERVER INSTALLEREN.";
        return "Stream server (ffmpeg) niet gevonden: installeer het ffmpeg-pakket van het systeem (sudo apt install ffmpeg).";
    }

    void StreamPage::setToggle (juce::Button& b, bool on)
    {
        if (b.getToggleState() != on)
            b.setToggleState (on, juce::dontSendNotification);
    }

    // Most texts and states are compared before they are set, so a call that finds nothing new
    // leaves those controls untouched.
    void StreamPage::refresh()
    {
        auto& relay = ctx.restreamer;
        setToggle (atemStream, ctx.atem.streaming.load());
        setToggle (atemRec, ctx.atem.recording.load());
        // Read once so that the button's lit state and its text cannot contradict each other if
        // the relay stops in between.
        const bool relayOn = relay.running.load();
        setToggle (restream, relayOn);
        // A relay that runs but is not yet live shows "WACHT"; a click stops it in both cases.
        const juce::String restreamText = relayOn ? (relay.live.load() ? "RESTREAM LIVE - STOP" : "RESTREAM WACHT - STOP") : "RESTREAM START";
        if (restream.getButtonText() != restreamText)
            restream.setButtonText (restreamText);

        const auto exe = relay.ffmpegExe();
        // Checked on each refresh, so a program that appears or disappears while the page is open
        // changes the info line without a restart.
        const bool found = zplat::isRegularFile (exe);
        const bool installable = relay.downloadConfigured();
        const juce::String infoText = serverText (found, installable, exe.getFullPathName()) + "  " + relay.getStatus();
        if (info.getText() != infoText)
            info.setText (infoText, juce::dontSendNotification);
        // The download is offered only where one is configured.
        if (install.isEnabled() != installable)
            install.setEnabled (installable);
        ingest.setText ("ATEM streamt naar deze pc:  " + relay.ingestUrl() + "   key: " + relay.streamKey(), juce::dontSendNotification);

        auto& rec = ctx.pcCapture;
        const bool recording = rec.isRecording();
        setToggle (pcRec, recording);
        const juce::String pcText = recording ? "PC REC - STOP" : "PC REC START";
        if (pcRec.getButtonText() != pcText)
            pcRec.setButtonText (pcText);

        juce::String line;
        juce::File file;
        {
            // Status and file are copied together under the recorder's lock, so they belong to the
            // same moment; the text is put together after the lock is released.
            const juce::ScopedLock sl (rec.lock);
            line = rec.status;
            file = rec.outputFile;
        }
        // The "0" is what is shown for a duration of exactly zero, at the very start of a
        // recording.
        if (recording)
            line << "   " << juce::RelativeTime (rec.elapsedSeconds.load()).getDescription ("0") << "   " << file.getFileName();
        pcStatus.setText (line, juce::dontSendNotification);
    }

    void StreamPage::paint (juce::Graphics& g) { Page::paint (g); }

    // Comes to 658 px whatever the width. The numbers are the panel heights and gaps used in
    // resized(), so the two must change together.
    int StreamPage::minimumHeight (int) const
    {
        // ATEM, the restream panel with its six rows and buttons, PC REC, in 4 px margins.
        return 4 + 100 + 10 + 400 + 10 + 130 + 4;
    }

    void StreamPage::resized()
    {
        // Each layout adds the three panels again, so without this every resize would leave the
        // old rectangles behind.
        panels.clear();
        auto area = getLocalBounds().reduced (4);

        const auto atemPanel = area.removeFromTop (100);
        panels.emplace_back (atemPanel, "ATEM");
        // The buttons start 32 below the panel's top and end 14 above its bottom: 100 - 46 leaves
        // 54 px. The lower bound matters when the page is too short for the full panel.
        const int atemH = juce::jmax (0, atemPanel.getHeight() - 46);
        atemStream.setBounds (atemPanel.getX() + 14, atemPanel.getY() + 32, 207, atemH);
        atemRec.setBounds (atemPanel.getX() + 227, atemPanel.getY() + 32, 207, atemH);
        area.removeFromTop (10);

        // The content of a lower panel: 14 in from the sides, from 36 below the top, 50 lower.
        const auto contentOf = [] (juce::Rectangle<int> panel) {
            return juce::Rectangle<int> (panel.getX() + 14, panel.getY() + 36, juce::jmax (0, panel.getWidth() - 28), juce::jmax (0, panel.getHeight() - 50));
        };

        const auto restreamPanel = area.removeFromTop (400);
        panels.emplace_back (restreamPanel, restreamTitle);
        // The 400 px panel leaves 350 for content. The ingest line (24), six rows of 34 + 6, a gap
        // of 6, the buttons (44) and the info line (26) use 340, so a seventh row would not fit.
        auto content = contentOf (restreamPanel);
        ingest.setBounds (content.removeFromTop (24));
        for (auto& r : rows)
        {
            auto line = content.removeFromTop (34);
            content.removeFromTop (6);
            r.on.setBounds (line.removeFromLeft (60));
            r.platform.setBounds (line.removeFromLeft (300));
            line.removeFromLeft (8);
            r.key.setBounds (line.removeFromLeft (260));
            line.removeFromLeft (8);
            // The URL field takes what remains after the fixed 636 px to its left, so it is the
            // one that shrinks on a narrow page.
            r.url.setBounds (line);
        }
        content.removeFromTop (6);
        const auto buttons = content.removeFromTop (44);
        // Three buttons of 249 px with 6 px between them, hence the steps of 255 and 510.
        restream.setBounds (buttons.getX(), buttons.getY(), 249, buttons.getHeight());
        install.setBounds (buttons.getX() + 255, buttons.getY(), 249, buttons.getHeight());
        makeXml.setBounds (buttons.getX() + 510, buttons.getY(), 249, buttons.getHeight());
        info.setBounds (content.removeFromTop (26));
        area.removeFromTop (10);

        const auto pcPanel = area.removeFromTop (130);
        panels.emplace_back (pcPanel, pcRecTitle);
        // Reuses the variable for the recorder's panel; nothing of the restream content is placed
        // after this.
        content = contentOf (pcPanel);
        auto devices = content.removeFromTop (34);
        video.setBounds (devices.removeFromLeft (330));
        devices.removeFromLeft (8);
        audio.setBounds (devices.removeFromLeft (330));
        devices.removeFromLeft (8);
        refreshDevices.setBounds (devices.removeFromLeft (110));
        devices.removeFromLeft (8);
        openFolder.setBounds (devices.removeFromLeft (110));
        content.removeFromTop (8);
        auto record = content.removeFromTop (40);
        pcRec.setBounds (record.removeFromLeft (220));
        record.removeFromLeft (12);
        // The status line gets the rest of the row, since the elapsed time and file name make it
        // grow during a recording.
        pcStatus.setBounds (record);
    }
}
