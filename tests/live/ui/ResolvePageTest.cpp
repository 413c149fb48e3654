/*
 * Drives the RESOLVE page through its buttons and editors, and checks what reaches the settings,
 * plan.json, the script folder and the list of sent keys. The page works on a Ctx built just
 * before it, whose key sender is replaced so that nothing goes to the desktop. Clicks arrive
 * through the message loop, so tests pump until the effect is there before reading it; status and
 * toggle states follow on refresh. The last test sends camera choices from a second thread to the
 * message thread.
 */
#include "ModuleFixture.h"

#include "live/ui/SvxResolvePage.h"
#include "resources/QRTData.h"

#include <thread>

using namespace ztest;
namespace zui = svx::zui;

namespace
{
    // The RESOLVE page on a container of its own; keys go to a list instead of the desktop.
    struct ResolvePageTest : ModuleTest
    {
        // Declared before the page, so that it is also destroyed after it.
        std::unique_ptr<svx::Ctx> ctx;
        std::unique_ptr<svx::ResolvePage> page;
        juce::StringArray sent;

        // A test calls this itself, because files the page reads at construction must be written
        // first. An old page goes before the Ctx it was built on is replaced.
        void build()
        {
            page.reset();
            ctx = std::make_unique<svx::Ctx> (options());
            // Returning true reports the key as sent.
            ctx->resolve.onSendKey = [this] (const juce::String& k) {
                sent.add (k);
                return true;
            };
            page = std::make_unique<svx::ResolvePage> (*ctx);
            page->setSize (1340, 700);
        }

        // The page goes first, as it was built on the Ctx.
        void TearDown() override
        {
            page.reset();
            ctx.reset();
        }

        static juce::String slotKey (const svx::Ctx& c, int i) { return c.resolve.keys[(size_t) i]; }
    };
}

TEST_F (ResolvePageTest, TextsButtonsAndSlots)
{
    build();
    auto& p = *page;
    EXPECT_EQ (p.installButton.getButtonText(), "BELANG-CUT IN RESOLVE ZETTEN");
    EXPECT_EQ (p.cutButton.getButtonText(), "CUT (Ctrl+cijfer)");
    EXPECT_EQ (p.switchButton.getButtonText(), "SWITCH (Alt+cijfer)");
    EXPECT_EQ (p.followButton.getButtonText(), "ATEM-PROGRAM VOLGEN");
    EXPECT_EQ (p.miniButton.getButtonText(), "MINI-PANEEL");
    EXPECT_EQ (p.defaultsButton.getButtonText(), "STANDAARD TERUGZETTEN");
    EXPECT_EQ (zui::roleOf (p.followButton), 2);
    EXPECT_EQ (zui::roleOf (p.installButton), 0);
    EXPECT_EQ (zui::roleOf (*p.buttons.camButtons[0]), 1);
    EXPECT_EQ (zui::roleOf (*p.buttons.transportButtons[0]), 0);
    EXPECT_EQ (p.gridBox.getItemText (0), "Knippen op tellen (vast tempo)");
    EXPECT_EQ (p.gridBox.getItemText (1), "Knippen op de beats uit de muziek");
    // Item ids start at 1 while indexes start at 0. Without a plan.json the grid is "tellen", id
    // 1.
    EXPECT_EQ (p.gridBox.getSelectedId(), 1);
    EXPECT_TRUE (p.helpLabel.getText().startsWith ("In Resolve: zet een multicam-clip op de tijdlijn"));
    EXPECT_TRUE (p.helpLabel.getText().contains ("\"Video & Audio\""));
    EXPECT_TRUE (p.belangLabel.getText().contains ("\"... ZavoCut belang\""));
    // Stays empty until a refresh or an installation has something to report.
    EXPECT_TRUE (p.scriptLabel.getText().isEmpty());

    ASSERT_EQ (p.buttons.camButtons.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (p.buttons.camButtons[i]->getButtonText(), juce::String (i + 1));
    const juce::StringArray transport { "<<  J", "PLAY / STOP", "L  >>", "|<  EDIT", "EDIT  >|" };
    // The clicks are only queued here; the pump below delivers all six, and the joined text also
    // proves their order. Buttons do not follow slot order: the first sends slot 10 (j), the
    // second slot 9 (space), and slot 11 (k) has no button.
    for (int t = 0; t < 5; ++t)
    {
        EXPECT_EQ (p.buttons.transportButtons[t]->getButtonText(), transport[t]);
        p.buttons.transportButtons[t]->triggerClick();
    }
    // Index 6 is camera 7, hence ctrl+7.
    p.buttons.camButtons[6]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return sent.size() == 6; }));
    EXPECT_EQ (sent.joinIntoString (","), "j,space,l,up,down,ctrl+7");
    EXPECT_EQ (ctx->resolve.currentCam.load(), 7);

    ASSERT_EQ (p.slotEditors.size(), 19);
    EXPECT_EQ (p.slotLabels[10]->getText(), "Achteruit (J)");
    EXPECT_EQ (p.slotEditors[17]->getText(), "ctrl+b");

    // Toggle states are set here from the settings and currentCam, which is 7 after the click
    // above. The red status relies on no Resolve window being open on the test display.
    p.refresh();
    EXPECT_EQ (p.statusLabel.getText(), "Resolve niet gevonden - start DaVinci Resolve");
    EXPECT_EQ (p.statusLabel.findColour (juce::Label::textColourId), zui::col::red);
    EXPECT_TRUE (p.cutButton.getToggleState());
    EXPECT_FALSE (p.switchButton.getToggleState());
    EXPECT_FALSE (p.followButton.getToggleState());
    EXPECT_TRUE (p.buttons.camButtons[6]->getToggleState());
    EXPECT_FALSE (p.buttons.camButtons[0]->getToggleState());
}

TEST_F (ResolvePageTest, SlotEditorsModesAndFollow)
{
    build();
    auto& p = *page;
    auto& editor = *p.slotEditors[17];
    // Setting text without a notification stores nothing; the return key does. The key is stored
    // trimmed and in lower case.
    editor.setText ("Ctrl+Shift+B ", false);
    editor.onReturnKey();
    EXPECT_EQ (slotKey (*ctx, 17), "ctrl+shift+b");
    EXPECT_EQ (editor.getText(), "Ctrl+Shift+B ");   // as typed until the editors are shown again
    // A new link reads the file, so this proves the save and not just the value in memory.
    EXPECT_EQ (svx::zavo::ResolveLink().keys[17], "ctrl+shift+b");   // saved

    // Losing focus stores the key as return does.
    p.slotEditors[3]->setText ("F4", false);
    p.slotEditors[3]->onFocusLost();
    EXPECT_EQ (slotKey (*ctx, 3), "f4");

    p.switchButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ctx->resolve.switchMode; }));
    // The mode change fills the editors again. Slot 0 had its default and moves to alt+1; slot 17
    // now shows the stored form instead of the typed one.
    EXPECT_EQ (p.slotEditors[0]->getText(), "alt+1");
    EXPECT_EQ (p.slotEditors[3]->getText(), "f4");   // the user's key stays
    EXPECT_EQ (editor.getText(), "ctrl+shift+b");
    p.refresh();
    EXPECT_TRUE (p.switchButton.getToggleState());
    EXPECT_FALSE (p.cutButton.getToggleState());

    p.followButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ctx->resolve.mirror.load(); }));
    EXPECT_TRUE (svx::zavo::ResolveLink().mirror.load());
    p.refresh();
    EXPECT_TRUE (p.followButton.getToggleState());

    // The mode is still SWITCH, so slot 3 loses f4 for alt+4. Being a default again, it follows
    // the next mode change to ctrl+4.
    p.defaultsButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return slotKey (*ctx, 17) == "ctrl+b"; }));
    EXPECT_EQ (p.slotEditors[3]->getText(), "alt+4");
    p.cutButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! ctx->resolve.switchMode; }));
    EXPECT_EQ (p.slotEditors[3]->getText(), "ctrl+4");

    int panels = 0;
    // The page opens no window itself; it only calls this hook.
    ctx->openMiniPanel = [&] { ++panels; };
    p.miniButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return panels == 1; }));
}

TEST_F (ResolvePageTest, GridChoiceAndTheScriptInstaller)
{
    // Written before build, because the page takes its grid choice from the file when it is made.
    write ("plan.json", "{\"grid\": \"beats\", \"bpm\": 128}");
    const auto plan = dataFolder().getChildFile ("plan.json");
    const auto before = plan.loadFileAsString();
    build();
    auto& p = *page;
    EXPECT_EQ (p.gridBox.getSelectedId(), 2);
    EXPECT_EQ (plan.loadFileAsString(), before);   // shown, not rewritten
    // The combo box reports its change asynchronously, hence the pump.
    p.gridBox.setSelectedId (1);
    ASSERT_TRUE (pumpUntil ([&] { return svx::zavo::ResolveLink::getPlanGrid() == "tellen"; }));
    EXPECT_EQ ((int) juce::JSON::parse (plan.loadFileAsString())["bpm"], 128);

    // Installed by an earlier run: said on the first refresh; after installing again the
    // installer's text stays.
    const auto script = svx::zavo::ResolveLink::resolveScriptFolder().getChildFile ("Sorvantix_Belang.py");
    ASSERT_TRUE (script.getParentDirectory().createDirectory());
    // Being installed means that the file is there, whatever it holds. The size check further down
    // shows that "old" was really replaced.
    ASSERT_TRUE (script.replaceWithText ("old"));
    // Removed so that its presence after the click can only come from the installer.
    dataFolder().getChildFile ("belang.json").deleteFile();
    p.refresh();
    EXPECT_EQ (p.scriptLabel.getText(), "Staat in Resolve: Workspace > Scripts > Edit > Sorvantix_Belang");
    p.installButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return p.scriptLabel.getText().startsWith ("Geinstalleerd."); }));
    EXPECT_EQ (p.scriptLabel.getText(), "Geinstalleerd. In Resolve: Workspace > Scripts > Edit > Sorvantix_Belang");
    EXPECT_EQ (script.getSize(), (juce::int64) QRTData::Sorvantix_Belang_pySize);
    EXPECT_TRUE (dataFolder().getChildFile ("belang.json").existsAsFile());   // the settings go with it
    p.refresh();
    EXPECT_TRUE (p.scriptLabel.getText().startsWith ("Geinstalleerd."));

    // A script folder that cannot be made.
    ASSERT_TRUE (script.getParentDirectory().deleteRecursively());
    ASSERT_TRUE (script.getParentDirectory().replaceWithText ("in the way"));
    p.installButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return p.scriptLabel.getText() == "Kon het script niet in de Resolve-map zetten."; }));
}

TEST_F (ResolvePageTest, ButtonBlockAndPageLayout)
{
    build();
    svx::ResolveButtons b (*ctx, 9);
    // Five columns with gaps of 8: (620 - 32) / 5 gives 117, a step of 125. The transport row
    // takes the bottom 54, leaving 158 above its gap, so two camera rows get (158 - 8) / 2 = 75
    // and the second starts at 83.
    b.setSize (620, 220);
    EXPECT_EQ (b.transportButtons[0]->getBounds(), juce::Rectangle<int> (0, 166, 117, 54));
    EXPECT_EQ (b.transportButtons[4]->getBounds(), juce::Rectangle<int> (500, 166, 117, 54));
    EXPECT_EQ (b.camButtons[0]->getBounds(), juce::Rectangle<int> (0, 0, 117, 75));
    EXPECT_EQ (b.camButtons[4]->getBounds(), juce::Rectangle<int> (500, 0, 117, 75));
    EXPECT_EQ (b.camButtons[5]->getBounds(), juce::Rectangle<int> (0, 83, 117, 75));
    EXPECT_EQ (b.camButtons[8]->getBounds(), juce::Rectangle<int> (375, 83, 117, 75));
    svx::ResolveButtons few (*ctx, 3);
    // Three cameras make three columns: (316 - 16) / 3 = 100, so the third starts at 216. The
    // transport row keeps five columns, (316 - 32) / 5 = 56.
    few.setSize (316, 90);
    EXPECT_EQ (few.transportButtons[0]->getBounds(), juce::Rectangle<int> (0, 60, 56, 30));
    EXPECT_EQ (few.camButtons[2]->getBounds(), juce::Rectangle<int> (216, 0, 100, 52));

    auto& p = *page;   // 1340 x 700: left column 962, right 360
    EXPECT_EQ (p.statusLabel.getBounds(), juce::Rectangle<int> (18, 38, 934, 26));
    // Four buttons share the 934 pixels: (934 - 24) / 4 gives 227, a step of 235.
    EXPECT_EQ (p.cutButton.getBounds(), juce::Rectangle<int> (18, 72, 227, 44));
    EXPECT_EQ (p.miniButton.getBounds(), juce::Rectangle<int> (18 + 3 * 235, 72, 227, 44));
    EXPECT_EQ (p.buttons.getBounds(), juce::Rectangle<int> (18, 180, 934, 270));
    EXPECT_EQ (p.defaultsButton.getBounds(), juce::Rectangle<int> (990, 646, 332, 36));
    EXPECT_EQ (p.slotLabels[0]->getBounds(), juce::Rectangle<int> (990, 40, 150, 30));
    // Rows are 30 high and an editor of 26 sits 2 below the row's top, so the last one starts at
    // 582. Label and editor, 150 + 182, fill the 332 of the defaults button.
    EXPECT_EQ (p.slotEditors[18]->getBounds(), juce::Rectangle<int> (1140, 40 + 18 * 30 + 2, 182, 26));
    ASSERT_EQ (p.panels.size(), 4u);
    EXPECT_EQ (p.panels[0].second, "DAVINCI RESOLVE LIVE MULTICAM");
    EXPECT_EQ (p.panels[1].second, "CAMERA'S  (V1-V9 van de multicam-clip)");
    EXPECT_EQ (p.panels[3].second, "SNELTOETSEN IN RESOLVE");
    p.setSize (200, 40);   // far too small: nothing negative
    for (auto* c : p.getChildren())
        EXPECT_GE (c->getWidth(), 0);
}

TEST_F (ResolvePageTest, AutoBeatChoicesAreForwardedByTarget)
{
    build();
    // The flag is shared with the forwarder, which has to check it when a posted choice is handled
    // and not just when it is posted.
    auto alive = std::make_shared<std::atomic<bool>> (true);
    const auto forward = svx::makeAutoCameraForwarder (alive, *ctx);
    const struct
    {
        // In these cases target 0 sends nothing and 1 sends regardless of the other flags. Target
        // 2 is held back only when mirror and connected are both set; the unlisted 7 acts like 1.
        int target;
        bool mirror, connected, sent;
    } cases[] = {
        { 0, false, false, false }, { 0, true, true, false },   { 1, false, false, true }, { 1, true, true, true },
        { 2, true, true, false },   { 2, true, false, true },   { 2, false, true, true },  { 7, false, false, true },
    };
    int cam = 1;
    for (const auto& c : cases)
    {
        auto s = ctx->atem.getSettings();
        s.target = c.target;
        ctx->atem.setSettings (s);
        ctx->resolve.mirror = c.mirror;
        ctx->atem.connected = c.connected;
        sent.clear();
        ctx->resolve.currentCam = 0;
        // Gives the eight cases cameras 2 to 9, so a key left over from an earlier case cannot
        // pass for the current one.
        cam = cam % 9 + 1;
        // The join blocks the message thread, so forward must post and return; waiting for the key
        // to be sent would hang here.
        std::thread switcher ([&] { forward (cam); });   // as the switcher thread calls it
        switcher.join();
        // A fixed time instead of pumpUntil, because some cases expect that nothing arrives.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_EQ (sent.size(), c.sent ? 1 : 0) << c.target << c.mirror << c.connected;
        if (c.sent)
        {
            // The page is in its default CUT mode, so the camera keys are the ctrl ones.
            EXPECT_EQ (sent[0], "ctrl+" + juce::String (cam));
            EXPECT_EQ (ctx->resolve.currentCam.load(), cam);
        }
    }
    ctx->atem.connected = false;

    // Cameras outside 1..9 are dropped on the message thread.
    auto s = ctx->atem.getSettings();
    // Target 1 lets each valid camera through, so an empty list below is due to the range check.
    s.target = 1;
    ctx->atem.setSettings (s);
    sent.clear();
    forward (0);
    forward (10);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (sent.isEmpty());

    // Posted, then the module goes: nothing happens.
    forward (4);
    // Lowered after posting but before the loop runs, so the message finds the flag down when it
    // is handled.
    alive->store (false);
    // The test gives up its own hold on the flag; calling the forwarder afterwards must still do
    // nothing.
    alive.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (sent.isEmpty());
    forward (5);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (sent.isEmpty());
}
