/*
 * Tests the effects page through the real page factory and a real processor. They check the module
 * table and its grid cells, the split of the height into two rows, and the hold buttons, whose
 * presses write atomic flags on the processor while their light follows those flags only on
 * tick(). The last test renders the page with effects running and saves the image. The order
 * press, tick, check matters throughout, because lit is stale until the next tick.
 */
#include "instrument/ui/FxPage.h"
#include "instrument/ui/Controls.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    using FxPageTest = ztest::UiTest;

    // Builds page 5 through the factory and hands it back under its concrete type, so the tests
    // can reach modules, items and holds. Gives nullptr when the factory made another type; the
    // page is then destroyed with made.
    std::unique_ptr<zui::FxPage> makeFxPage (ZavoVSTProcessor& p)
    {
        auto made = zui::createPage (5, p);
        auto* fx = dynamic_cast<zui::FxPage*> (made.get());
        if (fx == nullptr)
            return nullptr;
        // Ownership is released only after the cast has succeeded, so exactly one unique_ptr owns
        // the page on either path.
        made.release();
        return std::unique_ptr<zui::FxPage> (fx);
    }

    // The cell of the control in module m that is a knob on the parameter key, or a switch or
    // choice captioned key; (-1, -1) when there is none.
    juce::Point<int> cellOf (const zui::Module& m, const juce::String& key)
    {
        // The first match wins. A component of another type leaves name empty and so matches no
        // real key.
        for (const auto& item : m.placements)
        {
            juce::String name;
            if (auto* k = dynamic_cast<zui::Knob*> (item.component))
                name = k->getProperties()["paramId"].toString();
            else if (auto* t = dynamic_cast<zui::Toggle*> (item.component))
                name = t->button.getButtonText();
            else if (auto* c = dynamic_cast<zui::Choice*> (item.component))
                name = c->label;
            if (name == key)
                return {item.column, item.row};
        }
        return {-1, -1};
    }

    TEST_F (FxPageTest, ModulesComeFromOneTableAndOnlyTheDjFilterIsBipolar)
    {
        auto page = makeFxPage (*proc);
        ASSERT_NE (page, nullptr);
        // An ASSERT, because the loops and cases below index modules 0 to 7 directly.
        ASSERT_EQ (page->modules.size(), 8u);
        const char* titles[] = {"DJ Filter", "Ringmod", "Bitcrusher", "Phaser",
                                "Flanger",   "Delay 2", "Reverb 2",   "Live FX  (hold)"};
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ (page->modules[i]->title, titles[i]);

        // Every knob binds to a parameter the tree knows; exactly one is bipolar.
        int bipolar = 0, knobs = 0;
        // Walks the page's own list of controls and not the placements, so a knob counts even if
        // it sits in no cell. A null attachment would mean the knob moves without changing a
        // parameter.
        for (const auto& item : page->items)
            if (auto* k = dynamic_cast<zui::Knob*> (item.get()))
            {
                ++knobs;
                EXPECT_NE (k->attachment, nullptr);
                if ((bool) k->slider.getProperties()["bipolar"])
                {
                    ++bipolar;
                    EXPECT_EQ (k->label, "LP <> HP");
                }
            }
        EXPECT_EQ (bipolar, 1);
        // Pins the total at 22, so adding or dropping a knob on the page has to be matched here.
        EXPECT_EQ (knobs, 20 + 2);

        struct Case
        {
            size_t module;
            const char* id;
            juce::Point<int> cell;
        };
        // Cells are column first, then row: {5, "fx_dl_mix", {2, 1}} expects the mix knob of Delay
        // 2 in the third column of the second row. Switches and choices are looked up by caption,
        // so renaming one breaks its case.
        const Case cases[] = {
            {5, "Time", {0, 1}},     {5, "fx_dl_fb", {1, 1}},   {5, "fx_dl_mix", {2, 1}},
            {5, "P-PONG", {0, 2}},   {3, "fx_ph_rate", {0, 1}}, {3, "fx_ph_depth", {1, 1}},
            {3, "fx_ph_fb", {2, 1}}, {3, "fx_ph_mix", {0, 2}},  {0, "ON", {0, 0}},
            {0, "fx_flt_reso", {1, 1}}, {7, "LATCH", {2, 0}},  {7, "fx_riser_time", {3, 2}},
            {7, "Gater", {2, 2}},
        };
        for (const auto& c : cases)
            EXPECT_EQ (cellOf (*page->modules[c.module], c.id), c.cell) << c.id;
    }

    TEST_F (FxPageTest, RowsSplitTheHeightAndAnOddHeightRoundsDown)
    {
        auto page = makeFxPage (*proc);
        ASSERT_NE (page, nullptr);
        for (int h : {600, 601})
        {
            page->setBounds (0, 0, 1006, h);
            // The 10 pixel gap comes off before halving. At 600 this gives 590 / 2 = 295; at 601
            // it gives 590 / 2 = 295 again, so the upper row stays the same and the lower one,
            // from 305 to 601, takes the spare pixel and is 296 high.
            const int first = (h - (h % 2 == 0 ? 10 : 11)) / 2;
            EXPECT_EQ (page->modules[0]->getHeight(), first) << h;
            EXPECT_EQ (page->modules[3]->getRight(), 1006);
            EXPECT_EQ (page->modules[4]->getY(), first + 10) << h;
            EXPECT_EQ (page->modules[7]->getBottom(), h) << h;
            EXPECT_EQ (page->modules[7]->getRight(), 1006);
        }
    }

    TEST_F (FxPageTest, HoldButtonsDriveTheLiveFlagsAndLightFromThem)
    {
        auto page = makeFxPage (*proc);
        ASSERT_NE (page, nullptr);
        ASSERT_EQ (page->holds.size(), 4u);
        const std::atomic<bool>* flags[] = {&proc->fxStutter, &proc->fxTape, &proc->fxGate, &proc->fxRiser};
        const char* labels[] = {"STUTTER", "TAPE STOP", "GATER", "RISER"};
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (page->holds[i].first->label, labels[i]);
            // Compares addresses, not values: the button must be wired to this very flag, since
            // two flags that are both false would compare equal.
            EXPECT_EQ (page->holds[i].second, flags[i]);
        }

        auto& stutter = *page->holds[0].first;
        page->setBounds (0, 0, 1400, 600);
        // Without latch: on while held, dark within one tick after release.
        stutter.mouseDown (event (stutter, {5, 5}));
        // The press reaches the flag at once, while the light waits for tick(). That is why lit is
        // still false on the next line.
        EXPECT_TRUE (proc->fxStutter.load());
        EXPECT_FALSE (stutter.lit);
        page->tick();
        EXPECT_TRUE (stutter.lit);
        stutter.mouseUp (event (stutter, {5, 5}));
        EXPECT_FALSE (proc->fxStutter.load());
        page->tick();
        EXPECT_FALSE (stutter.lit);

        // With latch: each press toggles, a release changes nothing.
        setParam ("fx_live_latch", 1.0f);
        ASSERT_TRUE (page->latched());
        auto& gater = *page->holds[2].first;
        // The flag starts off, so three presses give on, off, on. The odd number leaves the gater
        // on for the part that follows.
        for (bool expected : {true, false, true})
        {
            gater.mouseDown (event (gater, {5, 5}));
            EXPECT_EQ (proc->fxGate.load(), expected);
            gater.mouseUp (event (gater, {5, 5}));
            EXPECT_EQ (proc->fxGate.load(), expected);
            page->tick();
            EXPECT_EQ (gater.lit, expected);
        }

        // Latch switched off while latched: the flag stays on until the next press and release.
        setParam ("fx_live_latch", 0.0f);
        page->tick();
        EXPECT_TRUE (proc->fxGate.load());
        EXPECT_TRUE (gater.lit);
        // Without latch a press sets the flag, which is already set here, and the release clears
        // it. The button thus takes a full press and release to go dark.
        gater.mouseDown (event (gater, {5, 5}));
        EXPECT_TRUE (proc->fxGate.load());
        gater.mouseUp (event (gater, {5, 5}));
        EXPECT_FALSE (proc->fxGate.load());

        // A flag set elsewhere (the pads page, the audio side) lights its button on the next tick.
        proc->fxRiser = true;
        page->tick();
        EXPECT_TRUE (page->holds[3].first->lit);
        proc->fxRiser = false;
        page->tick();
        EXPECT_FALSE (page->holds[3].first->lit);
    }

    TEST_F (FxPageTest, SnapshotWithEffectsOnAndLiveEffectsHeld)
    {
        useTheme (1);
        auto page = makeFxPage (*proc);
        ASSERT_NE (page, nullptr);
        for (const char* id : {"fx_flt_on", "fx_ph_on", "fx_dl_on", "fx_rv_on"})
            setParam (id, 1.0f);
        setParam ("fx_flt_freq", -0.6f);
        proc->fxStutter = true;
        proc->fxRiser = true;

        // Twenty blocks of 256 samples give the processor 5120 samples of running time with the
        // effects on. The buffer is processed in place, so it is cleared before each block to keep
        // the input silent.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            proc->processBlock (buffer, midi);
        }
        page->setBounds (0, 0, 1440, 800);
        page->tick();
        const auto image = ztest::saveSnapshot (*page, "instrument_fx_page", 1440, 800);
        // The held STUTTER button glows in the live colour.
        auto* held = page->holds[0].first;
        // A point on the button's middle column, 4 pixels below its top edge, converted to page
        // coordinates because the image shows the whole page.
        const auto at = page->getLocalPoint (held, juce::Point<int> (held->getWidth() / 2, 4));
        // Alpha is forced to opaque so that only the colour counts. The wide limit of 120 leaves
        // room for the glow blending with the button face.
        EXPECT_LT (ztest::colourDistance (image.getPixelAt (at.x, at.y).withAlpha (1.0f), zui::Colours::live), 120);
        proc->fxStutter = false;
        proc->fxRiser = false;
    }
} // namespace
