#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "app/standins/Sorvantix.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/StudioLogo.h"

namespace zdaw
{
    // A provisional layout: menu bar, header with the transport, the page row, the browser on
    // the left, the page in the centre and the bottom area with its editor and the compact mixer.
    void MainComponent::resized()
    {
        auto r = getLocalBounds();
        menuBar.setBounds (r.removeFromTop (24));
        headerArea = r.removeFromTop (64);
        pageRowArea = r.removeFromTop (34);

        // Header: transport on the left, tempo, then the header buttons on the right.
        {
            auto h = headerArea.reduced (8, 12);
            h.removeFromLeft (150);   // logo
            for (auto* b : { &recordButton, &toStartButton, &playButton, &stopButton, &loopButton })
            {
                b->setBounds (h.removeFromLeft (40));
                h.removeFromLeft (4);
            }
            h.removeFromLeft (8);
            tempoDownButton.setBounds (h.removeFromLeft (28));
            h.removeFromLeft (220);   // the tempo and position display
            tempoUpButton.setBounds (h.removeFromLeft (28));
            h.removeFromLeft (4);
            tapButton.setBounds (h.removeFromLeft (44));
            for (auto* b : { &exportButton, &liveButton, &settingsButton, &menuButton })
            {
                b->setBounds (h.removeFromRight (b == &settingsButton ? 40 : 70));
                h.removeFromRight (4);
            }
            saveButton.setBounds ({});
        }

        // Page row: page buttons, then the rack buttons.
        {
            auto p = pageRowArea.reduced (8, 4);
            for (const auto& entry : pageButtons())
            {
                entry.first->setBounds (p.removeFromLeft (entry.first->text.length() > 8 ? 96 : 76));
                p.removeFromLeft (4);
            }
            djButton.setBounds ({});
            p.removeFromLeft (12);
            for (auto* b : { &clickButton, &addSynthButton, &addDrumsButton, &zoomOutButton, &zoomInButton,
                             &loopTextButton, &resolveButton, &resolumeButton })
            {
                b->setBounds (p.removeFromLeft (b->text.length() > 6 ? 104 : (b->text.length() > 2 ? 70 : 30)));
                p.removeFromLeft (4);
            }
        }

        // Browser on the left.
        browserArea = {};
        const bool browserShown = settings.browserOpen && view != 2;
        if (browserShown)
            browserArea = r.removeFromLeft (juce::jlimit (180, juce::jmax (180, getWidth() / 3), settings.browserW));
        browserSplit.setBounds (view != 2 ? r.removeFromLeft (6) : juce::Rectangle<int>());
        {
            auto b = browserArea.reduced (6);
            auto tabs = b.removeFromTop (26);
            const int w = tabs.getWidth() / 3;
            tabInstr.setBounds (tabs.removeFromLeft (w).reduced (2, 0));
            tabFiles.setBounds (tabs.removeFromLeft (w).reduced (2, 0));
            tabPlugins.setBounds (tabs.reduced (2, 0));
            b.removeFromTop (6);
            auto buttons = browserTab == 1 ? b.removeFromBottom (26) : juce::Rectangle<int>();
            rootBox.setBounds (browserTab == 1 ? b.removeFromTop (24) : juce::Rectangle<int>());
            presetList.setBounds (b);
            fileTree.setBounds (b);
            plugList.setBounds (b.withTrimmedBottom (30));
            auto plugButtons = browserTab == 2 ? b.removeFromBottom (26) : juce::Rectangle<int>();
            addRootButton.setBounds (buttons.removeFromLeft (buttons.getWidth() / 2).reduced (2, 0));
            scanButton.setBounds (plugButtons.removeFromLeft (plugButtons.getWidth() / 2).reduced (2, 0));
            addVstFolderButton.setBounds (plugButtons.reduced (2, 0));
            presetList.setVisible (browserShown && browserTab == 0);
            fileTree.setVisible (browserShown && browserTab == 1);
            rootBox.setVisible (browserShown && browserTab == 1);
            addRootButton.setVisible (browserShown && browserTab == 1);
            plugList.setVisible (browserShown && browserTab == 2);
            scanButton.setVisible (browserShown && browserTab == 2);
            addVstFolderButton.setVisible (browserShown && browserTab == 2);
            for (auto* t : { &tabInstr, &tabFiles, &tabPlugins })
                t->setVisible (browserShown);
        }

        // Bottom area: pages 0, 1 and 3 have one.
        dockArea = {};
        const bool dockPage = view == 0 || view == 1 || view == 3;
        if (dockPage && settings.dockOpen)
            dockArea = r.removeFromBottom (juce::jlimit (150, juce::jmax (150, getHeight() - 288), settings.dockH));
        dockSplit.setBounds (dockPage ? r.removeFromBottom (6) : juce::Rectangle<int>());
        centreArea = r;

        {
            auto d = dockArea;
            const bool mixerInDock = view != 1 && ! d.isEmpty();
            auto mixerPart = mixerInDock ? d.removeFromRight (juce::jmin (d.getWidth() / 2, 62 * trackCount() + 202))
                                         : juce::Rectangle<int>();
            mixerSmallW.setBounds (mixerPart);
            mixerSmallW.setVisible (mixerInDock);
            const bool dockShown = ! d.isEmpty();
            const bool p = dockShown && pianoMode();
            const bool k = dockShown && ! p && kickMode();
            const bool v = dockShown && videoMode();
            piano.setBounds (p ? d : juce::Rectangle<int>());
            kickW.setBounds (k ? d : juce::Rectangle<int>());
            videoW.setBounds (v ? d : juce::Rectangle<int>());
            patternW.setBounds (dockShown && ! p && ! k && ! v ? d : juce::Rectangle<int>());
            piano.setVisible (p);
            kickW.setVisible (k);
            videoW.setVisible (v);
            patternW.setVisible (dockShown && ! p && ! k && ! v);
        }

        arrange.setBounds (centreArea);
        for (auto* w : { &mixerBigW, &sessionW, &aiW, &masterW, &helpW })
            w->setBounds (centreArea);
        if (liveModule != nullptr)
            liveModule->setBounds (getLocalBounds().withTrimmedTop (pageRowArea.getBottom()));
        for (auto* w : { &mixerBigW, &sessionW, &aiW, &masterW, &helpW, &patternW, &kickW, &videoW, &mixerSmallW })
            w->layout();
    }

    void MainComponent::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        g.fillAll (pal.bg);
        if (background.isValid())
        {
            g.setOpacity (1.0f);
            g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
            g.setColour (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, settings.photoDim)));
            g.fillRect (getLocalBounds());
        }

        // Header and page row.
        fillRack (g, headerArea.toFloat());
        g.setColour (panelFill());
        g.fillRect (pageRowArea);
        const auto logo = studioLogo();
        if (logo.isValid())
            g.drawImage (logo, headerArea.withWidth (150).reduced (10, 12).toFloat(), juce::RectanglePlacement::centred);

        // The display: tempo, position, project name and the status line.
        const auto lcd = juce::Rectangle<int> (tempoDownButton.getRight() + 4, headerArea.getY() + 8, 212, headerArea.getHeight() - 16)
                             .toFloat();
        drawLcd (g, lcd);
        const double beats = engine.position.load();
        const int bar = (int) std::floor (beats / 4.0) + 1;
        const int beat = (int) std::floor (std::fmod (juce::jmax (0.0, beats), 4.0)) + 1;
        lcdText (g, numText (engine.bpm.load(), 2) + " BPM", lcd.withTrimmedBottom (lcd.getHeight() * 0.5f).reduced (8.0f, 2.0f),
                 18.0f, juce::Justification::centredLeft);
        lcdText (g, juce::String (bar) + "." + juce::String (beat), lcd.withTrimmedBottom (lcd.getHeight() * 0.5f).reduced (8.0f, 2.0f),
                 18.0f, juce::Justification::centredRight);
        lcdText (g, engine.projectName, lcd.withTrimmedTop (lcd.getHeight() * 0.5f).reduced (8.0f, 2.0f), 12.0f,
                 juce::Justification::centredLeft);

        auto info = headerArea.reduced (8, 12);
        info.setLeft (tapButton.getRight() + 16);
        info.setRight (menuButton.getX() - 16);
        const auto shown = shownStatus();
        g.setColour (shown.isNotEmpty() ? pal.lime : pal.dim);
        g.setFont (13.0f);
        g.drawFittedText (shown.isNotEmpty() ? shown : sorvantixStatus (liveModule.get()), info,
                          juce::Justification::centredLeft, 2);

        if (! browserArea.isEmpty())
        {
            g.setColour (pal.panel2.withAlpha (look().panelAlpha));
            g.fillRect (browserArea);
        }
    }

    void MainComponent::mouseDown (const juce::MouseEvent&) {}
    void MainComponent::mouseDrag (const juce::MouseEvent&) {}
}
