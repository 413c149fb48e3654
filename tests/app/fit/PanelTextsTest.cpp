#include "tests/app/fit/FitFixture.h"

#include "app/SettingsDialog.h"
#include "instrument/PluginEditor.h"
#include "instrument/ui/Content.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// The dialogs and panels that open over the main window, in each language: the settings dialog's
// tabs, the strip editor, the DJ page at each window size, the instrument editor's pages at each
// of its sizes and the live module's mini panel at the sizes it can be given.

namespace
{
    using ztest::FitSnapshot;

    int limit()
    {
        return std::getenv ("ZTEST_FIT_DEBUG") != nullptr ? 100000 : 60;
    }

    // Fails on the faults the case holds and prints the rest.
    void expectFit (const std::vector<zfit::Note>& faults, bool held)
    {
        juce::String reported;
        const auto failed = FitSnapshot::failing (faults, held, reported);
        if (reported.isNotEmpty())
            std::printf ("Not mended yet:\n%s", reported.toRawUTF8());
        EXPECT_TRUE (failed.empty()) << ztest::describe (failed, limit());
    }

    // A renderer that notes how tall each glyph lands in its image, the context's transform
    // included: the texts as the screen shows them. A run of glyphs is named by the kit's record
    // of the text it ends with (the kit notes a text after drawing it).
    class ScreenHeights : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        explicit ScreenHeights (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

        void drawGlyph (int glyph, const juce::AffineTransform& t) override
        {
            settle();
            const auto height =
                getFont().getHeight() * std::hypot (t.mat01, t.mat11) * getPhysicalPixelScaleFactor();
            smallest = pending ? juce::jmin (smallest, height) : height;
            pending = true;
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
        }

        // The texts drawn below the kit's readable minimum on screen, once painting is done.
        std::vector<zfit::Note> takeFaults (const juce::String& owner)
        {
            settle();
            if (pending)
                add ({zfit::Fault::squeezed, {}, "(a text drawn past the kit)", {}, {}});
            for (auto& n : faults)
                n.owner = n.owner.isEmpty() ? owner : owner + ": " + n.owner;
            return std::move (faults);
        }

    private:
        void settle()
        {
            for (auto& n : zfit::takeNotes())
                if (pending)
                {
                    add (n);
                    pending = false;
                }
        }

        void add (zfit::Note n)
        {
            if (smallest >= zfit::minHeight - 0.05f)
                return;
            n.fault = zfit::Fault::squeezed;
            n.detail = "text height " + juce::String (smallest, 1) + " on screen";
            faults.push_back (std::move (n));
        }

        bool pending = false;
        float smallest = 0.0f;
        std::vector<zfit::Note> faults;
    };

    // The component painted whole through its own transform (as its parent shows it), with the
    // glyphs that land smaller than the kit's minimum.
    std::vector<zfit::Note> screenHeightFaults (juce::Component& c, const juce::String& name)
    {
        const auto shown = c.getLocalBounds().transformedBy (c.getTransform());
        juce::Image image (juce::Image::ARGB, juce::jmax (1, shown.getRight()), juce::jmax (1, shown.getBottom()),
                           true);
        ztest::TextRecord record;
        zfit::takeNotes();
        ScreenHeights heights (image);
        {
            juce::Graphics g (heights);
            g.addTransform (c.getTransform());
            c.paintEntireComponent (g, true);
        }
        return heights.takeFaults (name);
    }
} // namespace

TEST_F (FitSnapshot, SettingsDialogTabs)
{
    auto& m = window (1600, 1000);
    std::vector<zfit::Note> faults;
    for (int lang = 0; lang < zdaw::langCount; ++lang)
    {
        useLanguage (lang);
        auto* panel = zdaw::showSettingsDialog (m, zdaw::SettingsPanel::lookTab);
        ASSERT_NE (panel, nullptr);
        for (int tab = 0; tab <= zdaw::SettingsPanel::controllerTab; ++tab)
        {
            panel->selectTab (tab);
            append (faults,
                    ztest::textFaults (*panel, "Settings-" + langCode (lang) + "-tab" + juce::String (tab)));
        }
        delete panel->findParentComponentOfClass<juce::DialogWindow>();
    }
    expectFit (faults, true);
}

TEST_F (FitSnapshot, StripEditorAndDjPage)
{
    auto& m = window (1600, 1000);
    std::vector<zfit::Note> faults;
    for (int lang = 0; lang < zdaw::langCount; ++lang)
    {
        useLanguage (lang);
        zdaw::StripEditor strip (m.engine, m.engine.tracks[0].get());
        strip.setSize (760, 440);
        append (faults, ztest::textFaults (strip, "Strip-" + langCode (lang)));

        // Deck A holds a track with a long name and eight named cues, deck B is empty.
        if (m.engine.dj.decks[0].sample == nullptr)
        {
            auto& deck = m.engine.dj.decks[0];
            auto sample = std::make_shared<zdaw::Sample>();
            sample->buffer.setSize (2, 44100 * 20);
            sample->buffer.clear();
            deck.sample = sample;
            deck.name = "Hard Anthem (Extended Festival Mix)";
            deck.bpm = 150.0;
            deck.cueNames = {"BREAKDOWN", "MAINDROP", "WARM UP", "BUILDUP", "VOCAL", "DROP 2", "MIDBREAK", "OUTRO"};
            for (int c = 0; c < zdaw::DJDeck::numCues; ++c)
                deck.cues[(size_t) c] = 1.0 + 2.0 * c;
        }
        for (const auto& [w, h] :
             {std::pair{960, 600}, std::pair{1280, 800}, std::pair{1600, 1000}, std::pair{1920, 1080}})
        {
            m.setSize (w, h);
            m.dj.setVisible (true);
            append (faults, ztest::textFaults (m.dj, "DJ-" + juce::String (w) + "x" + juce::String (h) + "-" +
                                                          langCode (lang)));
            m.dj.setVisible (false);
        }
    }
    expectFit (faults, true);
}

TEST_F (FitSnapshot, InstrumentEditorPages)
{
    auto& m = window (1600, 1000);
    auto* proc = m.engine.tracks[0]->instrument.get();
    ASSERT_NE (proc, nullptr);
    ZavoVSTEditor editor (*proc);
    auto* content = editor.content();
    ASSERT_NE (content, nullptr);
    std::vector<zfit::Note> faults;
    // The smallest, the opening and the largest size the editor allows.
    for (const auto& [w, h] : {std::pair{740, 546}, std::pair{editor.getWidth(), editor.getHeight()},
                               std::pair{2960, 2184}})
    {
        editor.setSize (w, h);
        ASSERT_EQ (editor.getWidth(), w);
        for (int page = 0; page < ZavoContent::numPages; ++page)
        {
            content->setPage (page);
            const auto name =
                "Instrument-" + juce::String (w) + "x" + juce::String (h) + "-page" + juce::String (page);
            append (faults, ztest::textFaults (editor, name));
            // At the smallest size the texts are judged as the screen shows them, scrolled out of
            // sight or not.
            if (w == 740)
                append (faults, screenHeightFaults (*content, name + " on screen"));
        }
    }
    expectFit (faults, true);
}

TEST_F (FitSnapshot, LiveMiniPanel)
{
    window (1280, 800);
    std::vector<zfit::Note> faults;
    for (int lang = 0; lang < zdaw::langCount; ++lang)
    {
        useLanguage (lang);
        showPage ({"live-resolve", 2, -1, false, 5});
        auto* live = liveRoot();
        ASSERT_NE (live, nullptr);
        live->ctx.openMiniPanel();
        ASSERT_NE (live->miniPanel, nullptr);
        auto& mini = *live->miniPanel;
        // Its least size, the one it opens at, and its largest.
        for (const auto& [w, h] : {std::pair{300, 140}, std::pair{620, 220}, std::pair{1600, 600}})
        {
            mini.setSize (w, h);
            append (faults, ztest::textFaults (mini, "LiveMini-" + juce::String (w) + "x" + juce::String (h) +
                                                         "-" + langCode (lang)));
        }
        mini.closeButtonPressed();
    }
    expectFit (faults, true);
}
