#pragma once

#include "live/ui/SvxPage.h"

namespace svx
{
    // The "STREAM & REC" tab: the switcher's own streaming and recording, the six restream slots
    // with the relay's buttons and status, and the PC recorder (device lists kept in pcrec.xml,
    // its button and status line). The page keeps nothing of its own: slots live in the relay,
    // the device choice in pcrec.xml, and refresh() follows the services.
    class StreamPage : public Page
    {
    public:
        struct Row
        {
            juce::ToggleButton on;
            juce::ComboBox platform;
            juce::TextEditor key;
            juce::TextEditor url;
        };

        explicit StreamPage (Ctx& c);
        ~StreamPage() override;

        void refresh() override;
        void flush() override;
        void resized() override;
        int minimumHeight (int width) const override;
        void paint (juce::Graphics& g) override;

        // (Re)lists the capture devices and selects the saved choice again.
        void fillDevices();
        // Starts or stops the PC recording.
        void togglePc();
        // Stores row i into relay slot i and saves restream.xml.
        void rowChanged (int i);

        static juce::File pcrecFile();

        // The info line's start: the FFmpeg program found (at path), that STREAM SERVER
        // INSTALLEREN can fetch it (a download is configured), or the system's package.
        static juce::String serverText (bool found, bool installable, const juce::String& path);
        static constexpr int videoKbps = 16000;
        static constexpr int autoId = 1;

        Row rows[6];
        juce::TextButton atemStream { "ATEM STREAM" };
        juce::TextButton atemRec { "ATEM REC" };
        juce::TextButton install { "STREAM SERVER INSTALLEREN" };
        juce::TextButton restream { "RESTREAM START" };
        juce::TextButton makeXml { "ATEM-INSTELLING MAKEN (XML)" };
        juce::TextButton pcRec { "PC REC START" };
        juce::TextButton refreshDevices { "VERNIEUW" };
        juce::TextButton openFolder { "MAP" };
        juce::ComboBox video;
        juce::ComboBox audio;
        juce::Label info;
        juce::Label ingest;
        juce::Label pcStatus;

        static const char* const restreamTitle;
        static const char* const pcRecTitle;

    private:
        static juce::String chosenName (const juce::ComboBox& list);
        static void setToggle (juce::Button& b, bool on);
    };
}
