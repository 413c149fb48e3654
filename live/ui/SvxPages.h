/*
 * Brings in all the tab pages through one include and declares the information page itself.
 */
#pragma once

#include "live/ui/SvxAudioPage.h"
#include "live/ui/SvxAutoPage.h"
#include "live/ui/SvxMidiPage.h"
#include "live/ui/SvxPage.h"
#include "live/ui/SvxResolvePage.h"
#include "live/ui/SvxScreensPage.h"
#include "live/ui/SvxSwitcherPage.h"
#include "live/ui/SvxStreamPage.h"

namespace svx
{
    /* Its text is static, so it can be had without a page; the label and buttons are members the
       page lays out itself. */
    class InfoPage : public Page
    {
    public:
        explicit InfoPage (Ctx& c);
        ~InfoPage() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        int minimumHeight (int width) const override;

        static juce::String overviewText();
        static juce::String versionText();

        juce::Label overview;
        juce::TextButton folderButton { "MAP OPENEN" };
        juce::TextButton webButton { "VIZORA" };
    };
}
