#pragma once

#include "live/ui/SvxAudioPage.h"
#include "live/ui/SvxAutoPage.h"
#include "live/ui/SvxPage.h"
#include "live/ui/SvxSwitcherPage.h"

namespace svx
{
    // Tab pages whose full versions come later: each shows its name in one panel.
    class StandInPage : public Page
    {
    public:
        StandInPage (Ctx& c, const juce::String& title);
        void resized() override;

        const juce::String title;
    };

    struct ScreensPage : StandInPage { explicit ScreensPage (Ctx& c) : StandInPage (c, "SCHERMEN") {} };
    struct StreamPage : StandInPage { explicit StreamPage (Ctx& c) : StandInPage (c, "STREAM & REC") {} };
    struct ResolvePage : StandInPage { explicit ResolvePage (Ctx& c) : StandInPage (c, "RESOLVE") {} };
    struct MidiPage : StandInPage { explicit MidiPage (Ctx& c) : StandInPage (c, "MIDI") {} };

    // The always-on-top mini panel with one button per camera (lit by the main component).
    class MiniPanel : public juce::Component
    {
    public:
        explicit MiniPanel (Ctx& c);
        ~MiniPanel() override;
        void resized() override;
        void paint (juce::Graphics& g) override;

        static constexpr int cameraCount = 8;
        Ctx& ctx;
        juce::OwnedArray<juce::TextButton> camButtons;
    };

    class InfoPage : public Page
    {
    public:
        explicit InfoPage (Ctx& c);
        ~InfoPage() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        static juce::String overviewText();
        static juce::String versionText();

        juce::Label overview;
        juce::TextButton folderButton { "MAP OPENEN" };
        juce::TextButton webButton { "VIZORA" };
    };
}
