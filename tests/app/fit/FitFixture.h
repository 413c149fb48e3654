#pragma once

#include "app/ZavoDAWApp.h"
#include "live/SvxMainComponent.h"
#include "live/ui/SvxSwitcherPage.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/TextFitCheck.h"

#include <vector>

namespace ztest
{
    // The main window as a user meets it (the program's look-and-feel, the demo project, a
    // status warning showing), with helpers that switch its language and its page.
    class FitSnapshot : public ShellTest
    {
    public:
        // One shown state of the window: a page, and for the arrangement the editor in the dock.
        struct Page
        {
            juce::String name;
            int view;
            int track;         // the selected track's kind for the dock (-1: leave the selection)
            bool noteClip;     // select a note clip on it (the piano roll)
            int livePage = -1; // the live module's page on view 2
        };

        static const std::vector<Page>& pages()
        {
            static const std::vector<Page> all = {
                {"arrange-pattern", 0, zdaw::Track::instrumentKind, false},
                {"arrange-pianoroll", 0, zdaw::Track::instrumentKind, true},
                {"arrange-kick", 0, zdaw::Track::kickKind, false},
                {"arrange-video", 0, zdaw::Track::videoKind, false},
                {"mixer", 1, -1, false},
                {"session", 3, -1, false},
                {"assistant", 5, -1, false},
                {"mastering", 6, -1, false},
                {"help", 7, -1, false},
                {"live-switcher", 2, -1, false, 0},
                {"live-screens", 2, -1, false, 1},
                {"live-audio", 2, -1, false, 2},
                {"live-auto", 2, -1, false, 3},
                {"live-stream", 2, -1, false, 4},
                {"live-resolve", 2, -1, false, 5},
                {"live-midi", 2, -1, false, 6},
                {"live-info", 2, -1, false, 7},
            };
            return all;
        }

        static juce::String langCode (int lang)
        {
            static const char* const codes[] = {"nl", "en", "de", "it", "fr", "es"};
            return codes[juce::jlimit (0, 5, lang)];
        }

        FitSnapshot()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&laf);
            zfit::setNamer (
                [] (const juce::Component& c)
                {
                    if (auto* pad = dynamic_cast<const zdaw::PadButton*> (&c))
                        return "pad \"" + pad->text + "\"";
                    return juce::String();
                });
        }
        ~FitSnapshot() override
        {
            zfit::setNamer (nullptr);
            mc.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        zdaw::MainComponent& window (int width, int height)
        {
            auto& m = start();
            m.setSize (width, height);
            if (m.engine.tracks.size() < 5)
            {
                m.engine.addTrack (zdaw::Track::kickKind, "KICK", 4);
                m.engine.addTrack (zdaw::Track::videoKind, "VIDEO", 1);
                for (int t = 0; t < (int) m.engine.tracks.size(); ++t)
                    if (auto& track = m.engine.tracks[(size_t) t]; track->kind == zdaw::Track::instrumentKind)
                    {
                        zdaw::Clip clip;
                        clip.start = 8;
                        clip.noteClip = true;
                        for (int i = 0; i < 16; ++i)
                            clip.notes.push_back ({i * 0.5, 0.4, 48 + (i * 5) % 24, 100});
                        track->clips.push_back (clip);
                        m.engine.syncTrack (t);
                        break;
                    }
                m.arrange.updateScroll();
            }
            return m;
        }

        void useLanguage (int lang)
        {
            mc->setLanguage (lang);
            // The warning the status line shows when the program starts without sound.
            mc->status (
                zdaw::TR ("GEEN GELUID: geen audio-apparaat gevonden. Kies er een in Instellingen > Audio."));
        }

        void showPage (const Page& page)
        {
            auto& m = *mc;
            if (page.track >= 0)
                for (int i = 0; i < (int) m.engine.tracks.size(); ++i)
                    if (m.engine.tracks[(size_t) i]->kind == page.track)
                    {
                        m.arrange.selectedClip = -1;
                        if (page.noteClip)
                        {
                            auto& clips = m.engine.tracks[(size_t) i]->clips;
                            for (int c = 0; c < (int) clips.size(); ++c)
                                if (clips[(size_t) c].noteClip)
                                    m.arrange.selectedClip = c;
                        }
                        m.selectTrack (i);
                        break;
                    }
            m.setView (page.view);
            if (page.livePage >= 0)
                if (auto* live = liveRoot())
                {
                    live->showPage (page.livePage);
                    if (auto* switcher = dynamic_cast<svx::SwitcherPage*> (live->pages[page.livePage]))
                        fillSwitcher (*live, *switcher);
                }
            m.resized();
        }

        // The switcher page as a four-keyer switcher with eight inputs and sixteen macros shows it.
        static void fillSwitcher (svx::MainComponent& live, svx::SwitcherPage& page)
        {
            live.ctx.atem.uskCount.store (4);
            live.ctx.atem.dskCount.store (2);
            juce::Array<int> inputs;
            juce::Array<svx::zatem::Macro> macros;
            for (int i = 1; i <= 8; ++i)
                inputs.add (i);
            for (int i = 0; i < 16; ++i)
                macros.add ({i, "MACRO " + juce::String (i + 1)});
            page.rebuild (inputs, macros);
            page.resized();
        }

        // The live module's root inside the holder the workstation shows it in.
        svx::MainComponent* liveRoot() const
        {
            std::function<svx::MainComponent*(juce::Component*)> search =
                [&search] (juce::Component* c) -> svx::MainComponent*
            {
                if (c == nullptr)
                    return nullptr;
                if (auto* root = dynamic_cast<svx::MainComponent*> (c))
                    return root;
                for (auto* child : c->getChildren())
                    if (auto* found = search (child))
                        return found;
                return nullptr;
            };
            return search (mc->liveModule.get());
        }

        // Faults found and not mended yet: listed in the test's output, not failed on. None now;
        // a page still to finish names its notes here.
        static bool notMendedYet (const zfit::Note&)
        {
            return false;
        }

        // The faults the named mends answer for, held at every size: the header's status line and
        // pads, the piano roll's toolbar, the kick designer's captions, and everything inside the
        // live module.
        static bool mended (const zfit::Note& n)
        {
            return n.text.startsWith ("GEEN GELUID") || n.owner.contains ("PianoRoll / pad") ||
                   n.owner.contains ("KickEditor / zdaw::KnobControl") ||
                   n.owner.endsWith ("MainComponent / pad \"SAVE\"") ||
                   n.owner.contains ("svx::MainComponent");
        }

        // Splits the faults: those a test fails on (every one when held, else the mended kinds)
        // and the rest, which are only reported.
        static std::vector<zfit::Note> failing (const std::vector<zfit::Note>& faults, bool held,
                                                juce::String& reported)
        {
            std::vector<zfit::Note> out;
            std::vector<zfit::Note> rest;
            for (const auto& n : faults)
                if ((held && ! notMendedYet (n)) || mended (n))
                    out.push_back (n);
                else
                    rest.push_back (n);
            reported = ztest::describe (rest, 100000);
            return out;
        }

        static void append (std::vector<zfit::Note>& to, std::vector<zfit::Note> more)
        {
            for (auto& n : more)
                to.push_back (std::move (n));
        }

    private:
        ZavoDAWApp::Laf laf;
    };
} // namespace ztest
