#include "ModuleFixture.h"

#include "tests/support/Snapshot.h"

using namespace ztest;
namespace zui = svx::zui;

TEST (SvxTheme, EachThemeWritesItsTenColoursAndTheNumberIsClamped)
{
    struct Case
    {
        int asked, theme;
        juce::uint32 bg, panel, line, text, dim, acc, red, green, blue, btn;
    };
    const Case cases[] = {
        { 0, 0, 0xFF0E0F12, 0xFF23262C, 0xFF3A3E46, 0xFFD9DDE3, 0xFFA4AAB4, 0xFFFF8A3D, 0xFFFF3D3D, 0xFF35D65A, 0xFF3DA5FF, 0xFF2B2F36 },
        { 1, 1, 0xFF120C08, 0xFF1E1510, 0xFF6B4A33, 0xFFF6EBE0, 0xFFC9B3A0, 0xFFFF9F1C, 0xFFFF3D3D, 0xFF35D65A, 0xFF3DA5FF, 0xFF2E2219 },
        { 2, 2, 0xFF000000, 0xFF000000, 0xCCFFFFFF, 0xFFFFFFFF, 0xFFD0D0D0, 0xFFC6FF3D, 0xFFFF4040, 0xFFC6FF3D, 0xFF3DA5FF, 0xFF101010 },
        { 3, 3, 0xFF0A0E0A, 0xFF141A14, 0xFF2B3A2A, 0xFFE6F4E3, 0xFFA9C2A5, 0xFF38FD14, 0xFFFF3D3D, 0xFF2EE66B, 0xFF3DA5FF, 0xFF1D251D },
        { -4, 0, 0xFF0E0F12, 0xFF23262C, 0xFF3A3E46, 0xFFD9DDE3, 0xFFA4AAB4, 0xFFFF8A3D, 0xFFFF3D3D, 0xFF35D65A, 0xFF3DA5FF, 0xFF2B2F36 },
        { 9, 3, 0xFF0A0E0A, 0xFF141A14, 0xFF2B3A2A, 0xFFE6F4E3, 0xFFA9C2A5, 0xFF38FD14, 0xFFFF3D3D, 0xFF2EE66B, 0xFF3DA5FF, 0xFF1D251D },
    };
    // From theme 2 (red 0xFFFF4040) to every other: red is set again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        zui::applyTheme (2);
        zui::applyTheme (c.asked);
        EXPECT_EQ (zui::theme, c.theme);
        const juce::uint32 got[] = { zui::col::bg.getARGB(), zui::col::panel.getARGB(), zui::col::line.getARGB(),
                                     zui::col::text.getARGB(), zui::col::dim.getARGB(), zui::col::acc.getARGB(),
                                     zui::col::red.getARGB(), zui::col::green.getARGB(), zui::col::blue.getARGB(),
                                     zui::col::btn.getARGB() };
        const juce::uint32 want[] = { c.bg, c.panel, c.line, c.text, c.dim, c.acc, c.red, c.green, c.blue, c.btn };
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (got[i], want[i]) << "colour " << i;
    }
    zui::applyTheme (1);
}

TEST (SvxTheme, LitTextIsBlackOnBrightFacesAndRolesFollowThePalette)
{
    const std::pair<juce::uint32, juce::Colour> faces[] = {
        { 0xFFFF9F1C, juce::Colours::black }, { 0xFF3DA5FF, juce::Colours::black },
        { 0xFF35D65A, juce::Colours::black }, { 0xFFFF3D3D, juce::Colours::white },
        { 0xFFFF3D3D, juce::Colours::white },
    };
    for (const auto& [face, text] : faces)
        EXPECT_EQ (zui::litTextColour (juce::Colour (face)), text) << std::hex << face;
    // A hovered red is judged on its brightened colour.
    EXPECT_EQ (zui::litTextColour (juce::Colour (0xFFFF3D3D).brighter (0.15f)),
               juce::Colour (0xFFFF3D3D).brighter (0.15f).getPerceivedBrightness() > 0.55f ? juce::Colours::black
                                                                                          : juce::Colours::white);

    zui::applyTheme (1);
    juce::TextButton connect, red, blue, other;
    zui::styleButton (connect, zui::col::green);
    zui::styleButton (red, zui::col::red);
    zui::styleButton (blue, zui::col::blue);
    zui::styleButton (other, juce::Colours::hotpink);
    EXPECT_EQ (zui::roleOf (connect), 2);
    EXPECT_EQ (zui::roleOf (red), 1);
    EXPECT_EQ (zui::roleOf (blue), 3);
    EXPECT_EQ (zui::roleOf (other), 0);
    EXPECT_FALSE (connect.getClickingTogglesState());
    connect.triggerClick();
    EXPECT_FALSE (connect.getToggleState());

    // In Delta17 green is the accent: a button styled then gets role 0; the earlier one keeps 2.
    zui::applyTheme (2);
    juce::TextButton late;
    zui::styleButton (late, zui::col::green);
    EXPECT_EQ (zui::roleOf (late), 0);
    EXPECT_EQ (zui::roleOf (connect), 2);
    EXPECT_EQ (zui::roleColour (2), zui::col::green);

    // The glass button sets the lit text colour from its face when it paints.
    zui::Look look;
    juce::TextButton lit ("X");
    zui::styleButton (lit, zui::col::red);
    lit.setLookAndFeel (&look);
    lit.setSize (100, 30);
    lit.setToggleState (true, juce::dontSendNotification);
    lit.createComponentSnapshot (lit.getLocalBounds());
    EXPECT_EQ (lit.findColour (juce::TextButton::textColourOnId), juce::Colours::white);
    lit.setLookAndFeel (nullptr);
    zui::applyTheme (1);
}

TEST (SvxTheme, Delta17CapsAlphasAndTheOtherThemesDeriveThemFromPanelAlpha)
{
    const float saved = zui::panelAlpha;
    struct Case
    {
        int theme;
        float panelAlpha, field, unlit, panel, header;
    };
    const Case cases[] = {
        { 1, 0.35f, 0.70f, 0.80f, 0.35f, 0.55f }, { 1, 0.95f, 1.0f, 1.0f, 0.95f, 1.0f },
        { 1, 0.0f, 0.55f, 0.6f, 0.0f, 0.2f },     { 2, 0.35f, 0.45f, 0.55f, 0.15f, 0.35f },
        { 2, 0.10f, 0.45f, 0.55f, 0.10f, 0.30f }, { 3, 0.18f, 0.55f, 0.63f, 0.18f, 0.38f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + juce::String (c.panelAlpha));
        zui::applyTheme (c.theme);
        zui::panelAlpha = c.panelAlpha;
        EXPECT_NEAR (zui::fieldAlpha(), c.field, 1e-5);
        EXPECT_NEAR (zui::unlitButtonAlpha(), c.unlit, 1e-5);
        EXPECT_NEAR (zui::panelFillAlpha(), c.panel, 1e-5);
        EXPECT_NEAR (zui::headerAlpha(), c.header, 1e-5);
        zui::Look look;
        EXPECT_NEAR (look.findColour (juce::TextEditor::backgroundColourId).getFloatAlpha(), c.field, 0.01);
    }
    zui::panelAlpha = saved;
    zui::applyTheme (1);
}

TEST (SvxTheme, RetintMovesLabelsOfTheOldFiveAndLeavesOthers)
{
    zui::applyTheme (1);
    juce::Component root;
    juce::Label dim, own, plain;
    dim.setColour (juce::Label::textColourId, zui::col::dim);
    own.setColour (juce::Label::textColourId, juce::Colours::hotpink);
    juce::Component inner;
    root.addChildComponent (inner);
    inner.addChildComponent (dim);
    root.addChildComponent (own);
    root.addChildComponent (plain);   // no own colour: the look's text colour counts

    const juce::Colour before[] = { zui::col::text, zui::col::dim, zui::col::acc, zui::col::green, zui::col::red };
    zui::applyTheme (0);
    const juce::Colour after[] = { zui::col::text, zui::col::dim, zui::col::acc, zui::col::green, zui::col::red };
    zui::Look look;   // made under theme 0; the plain label's colour comes from the default look
    zui::retint (root, before, after, 5);
    EXPECT_EQ (dim.findColour (juce::Label::textColourId).getARGB(), 0xFFA4AAB4u);
    EXPECT_EQ (own.findColour (juce::Label::textColourId), juce::Colours::hotpink);
    zui::applyTheme (1);
}

TEST_F (ModuleTest, APushedThemeBeatsStyleXmlAndStyleValuesAreClamped)
{
    seedAtem ("");
    write ("style.xml", "<ZavoPanelStyle theme=\"3\" bgMode=\"0\" bgPath=\"\" panelAlpha=\"0.72\" bgDim=\"0.5\"/>");
    {
        auto m = make();
        EXPECT_EQ (zui::theme, 3);
        EXPECT_NEAR (zui::panelAlpha, 0.72f, 1e-6);
        EXPECT_EQ (m->bgMode, 0);
        EXPECT_FALSE (m->background.isValid());
        // A label coloured dim under theme 1 at construction moved to theme 3's dim.
        auto* info = dynamic_cast<svx::InfoPage*> (m->pages[7]);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->overview.findColour (juce::Label::textColourId).getARGB(), 0xFFA9C2A5u);
    }
    zdaw::sorvantixSetTheme (nullptr, 0);
    {
        auto m = make();
        EXPECT_EQ (zui::theme, 0);
    }
    zui::dawTheme = -1;

    struct Case
    {
        const char* file;
        int theme, mode;
        float alpha, dim;
    };
    const Case cases[] = {
        { "<ZavoPanelStyle theme=\"9\" bgMode=\"7\" panelAlpha=\"5\" bgDim=\"-2\"/>", 3, 7, 1.0f, 0.0f },
        { "<Other/>", 1, 1, 0.35f, 0.3f },
        { "not xml at all", 1, 1, 0.35f, 0.3f },
        { "<ZavoPanelStyle theme=\"2\" bgMode=\"2\" bgPath=\"relative/x.jpg\"/>", 2, 1, 0.35f, 0.3f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        zui::panelAlpha = 0.35f;
        zui::bgDim = 0.3f;
        write ("style.xml", c.file);
        auto m = make();
        EXPECT_EQ (zui::theme, c.theme);
        EXPECT_EQ (m->bgMode, c.mode);
        EXPECT_NEAR (zui::panelAlpha, c.alpha, 1e-6);
        EXPECT_NEAR (zui::bgDim, c.dim, 1e-6);
        EXPECT_EQ (m->background.isValid(), c.mode == 1);
        m->saveStyle();
        EXPECT_EQ (svx::MainComponent::session().getTagName(), "SorvantixSession");
        auto saved = juce::parseXML (dataFolder().getChildFile ("style.xml"));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getIntAttribute ("bgMode"), c.mode);   // an unknown mode is written back
    }

    // Values go out in the fewest digits that read back as the same float.
    for (const float alpha : { 0.18f, 0.35f, 0.1f, 1.0f, 0.0f, 0.123456789f })
    {
        SCOPED_TRACE (alpha);
        zui::panelAlpha = alpha;
        zui::bgDim = 0.3f;
        auto m = make();
        zui::panelAlpha = alpha;
        m->saveStyle();
        const auto text = dataFolder().getChildFile ("style.xml").loadFileAsString();
        const auto written = juce::parseXML (text)->getStringAttribute ("panelAlpha");
        EXPECT_EQ (std::strtof (written.toRawUTF8(), nullptr), alpha);
        EXPECT_LE (written.length(), 11);
        if (alpha == 0.18f)
        {
            EXPECT_TRUE (text.contains ("panelAlpha=\"0.18\" bgDim=\"0.3\"")) << text;
        }
    }
}

TEST_F (ModuleTest, PhotosAreHeldAt2720WideAndAVanishedPathFallsBackToTheDefault)
{
    seedAtem ("");
    auto m = make();
    ASSERT_TRUE (m->background.isValid());   // the embedded photo by default
    EXPECT_EQ (m->bgMode, 1);

    const auto file = tempHome.home().getChildFile ("big.jpg");
    {
        juce::Image big (juce::Image::RGB, 4000, 3000, true);
        juce::Graphics (big).fillAll (juce::Colours::darkred);
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::JPEGImageFormat jpeg;
        ASSERT_TRUE (jpeg.writeImageToStream (big, out));
    }
    m->setBackground (2, file);
    EXPECT_EQ (m->bgMode, 2);
    EXPECT_EQ (m->bgPath, file);
    EXPECT_EQ (m->background.getWidth(), 2720);
    EXPECT_EQ (m->background.getHeight(), 2040);
    m->saveStyle();

    ASSERT_TRUE (file.deleteFile());
    auto again = make();
    EXPECT_EQ (again->bgMode, 1);
    EXPECT_TRUE (again->background.isValid());
    EXPECT_EQ (again->bgPath, juce::File());

    const auto broken = tempHome.home().getChildFile ("broken.jpg");
    ASSERT_TRUE (broken.replaceWithText ("\xFF\xD8\xFF not really a jpeg"));
    again->setBackground (2, broken);
    EXPECT_EQ (again->bgMode, 1);

    // The darkening over the photo follows bgDim at the next repaint.
    again->setBackground (1, {});
    zui::bgDim = 0.0f;
    const auto bright = again->createComponentSnapshot ({ 0, 0, 1360, 860 }).getPixelAt (5, 845).getBrightness();
    again->handleStyleMenu (24);
    const auto dark = again->createComponentSnapshot ({ 0, 0, 1360, 860 }).getPixelAt (5, 845).getBrightness();
    EXPECT_LT (dark, bright * 0.5f);

    again->setBackground (7, {});
    EXPECT_EQ (again->bgMode, 7);
    EXPECT_FALSE (again->background.isValid());
}

namespace
{
    struct Item
    {
        juce::String path;
        int id;
        bool enabled, ticked;
    };

    void walk (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<Item>& out)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                out.push_back ({ prefix + "---", 0, true, false });
            else if (item.subMenu != nullptr)
            {
                out.push_back ({ prefix + item.text + ">", 0, item.isEnabled, false });
                walk (*item.subMenu, prefix + item.text + "/", out);
            }
            else
                out.push_back ({ prefix + item.text, item.itemID, item.isEnabled, item.isTicked });
        }
    }
}

TEST_F (ModuleTest, TheStyleMenuListsTicksAndHandlesEveryItem)
{
    seedAtem ("");
    auto m = make();
    std::vector<Item> items;
    walk (m->buildStyleMenu(), "", items);
    const std::vector<std::tuple<const char*, int, bool, bool>> expected = {
        { "Kleurenschema>", 0, true, false },
        { "Kleurenschema/Classic", 100, true, false },
        { "Kleurenschema/Orange  (standaard)", 101, true, true },
        { "Kleurenschema/Delta17  (alles doorzichtig, wit + groen)", 102, true, false },
        { "Kleurenschema/Zavo Groen", 103, true, false },
        { "---", 0, true, false },
        { "Achtergrondfoto kiezen...", 1, true, false },
        { "Standaardfoto (ZavoVST)", 2, true, true },
        { "Geen foto", 3, true, false },
        { "Doorzichtigheid panelen>", 0, true, false },
        { "Doorzichtigheid panelen/Dichte panelen", 10, true, false },
        { "Doorzichtigheid panelen/Licht doorzichtig", 11, true, false },
        { "Doorzichtigheid panelen/Half doorzichtig", 12, true, false },
        { "Doorzichtigheid panelen/Sterk doorzichtig", 13, true, false },
        { "Doorzichtigheid panelen/Glas (standaard)", 14, true, true },
        { "Doorzichtigheid panelen/Bijna onzichtbaar", 15, true, false },
        { "Helderheid foto>", 0, true, false },
        { "Helderheid foto/Foto: helder", 20, true, false },
        { "Helderheid foto/Foto: iets donker", 21, true, false },
        { "Helderheid foto/Foto: donker (standaard)", 22, true, true },
        { "Helderheid foto/Foto: donkerder", 23, true, false },
        { "Helderheid foto/Foto: heel donker", 24, true, false },
    };
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& [path, id, enabled, ticked] = expected[i];
        EXPECT_EQ (items[i].path, path);
        EXPECT_EQ (items[i].id, id) << path;
        EXPECT_EQ (items[i].enabled, enabled) << path;
        EXPECT_EQ (items[i].ticked, ticked) << path;
    }

    // Delta17 lowers glass (0.35) and strong (0.55) panels to 0.18 and leaves 0.18 alone.
    for (const auto& [alphaId, before, after] : { std::tuple { 14, 0.35f, 0.18f }, std::tuple { 13, 0.55f, 0.18f },
                                                  std::tuple { 15, 0.18f, 0.18f }, std::tuple { 12, 0.72f, 0.18f } })
    {
        m->handleStyleMenu (101);
        m->handleStyleMenu (alphaId);
        EXPECT_NEAR (zui::panelAlpha, before, 1e-6);
        m->handleStyleMenu (102);
        EXPECT_EQ (zui::theme, 2);
        EXPECT_NEAR (zui::panelAlpha, after, 1e-6);
    }
    for (int id = 100; id <= 103; ++id)
    {
        m->handleStyleMenu (id);
        EXPECT_EQ (zui::theme, id - 100);
        std::vector<Item> now;
        walk (m->buildStyleMenu(), "", now);
        for (const auto& it : now)
        {
            if (it.id >= 100)
            {
                EXPECT_EQ (it.ticked, it.id == id) << it.path;
            }
        }
    }
    m->handleStyleMenu (23);
    EXPECT_NEAR (zui::bgDim, 0.5f, 1e-6);
    auto style = juce::parseXML (dataFolder().getChildFile ("style.xml"));
    ASSERT_NE (style, nullptr);
    EXPECT_EQ (style->getTagName(), "ZavoPanelStyle");
    EXPECT_NEAR (style->getDoubleAttribute ("bgDim"), 0.5, 1e-6);
    EXPECT_EQ (style->getIntAttribute ("theme"), 3);

    // No photo: the brightness submenu and its items are disabled.
    m->handleStyleMenu (3);
    EXPECT_EQ (m->bgMode, 0);
    items.clear();
    walk (m->buildStyleMenu(), "", items);
    for (const auto& it : items)
    {
        if (it.path.startsWith ("Helderheid foto"))
        {
            EXPECT_FALSE (it.enabled) << it.path;
        }
        else if (it.path == "Geen foto")
        {
            EXPECT_TRUE (it.ticked);
        }
    }
    m->handleStyleMenu (2);
    EXPECT_EQ (m->bgMode, 1);
    EXPECT_TRUE (m->background.isValid());
    m->handleStyleMenu (0);   // dismissed: nothing
    EXPECT_EQ (m->bgMode, 1);

    // The menu opens on the STIJL button (asynchronously) and goes away with the module.
    m->setVisible (true);
    m->addToDesktop (0);
    m->styleMenuButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 2000));
}

TEST_F (ModuleTest, TheInfoPageShowsTheOverviewAndOpensTheFolderAndOnlyHttpsAddresses)
{
    seedAtem ("");
    svx::Ctx ctx (options());
    svx::InfoPage page (ctx);
    const auto lines = juce::StringArray::fromLines (page.overview.getText());
    ASSERT_EQ (lines.size(), 15);
    EXPECT_EQ (lines[0], "Sorvantix " + svx::InfoPage::versionText());
    EXPECT_EQ (lines[1], "");
    EXPECT_EQ (lines[2], "SWITCHER  - program / preview, CUT, AUTO, T-bar, transities, keyers, FTB, USB-uitgang, macro's, ATEM REC en STREAM.");
    EXPECT_EQ (lines[4], "           fader, ON / AFV / OFF, plus een meter (peak + LUFS) van de ATEM-audio op deze pc.");
    EXPECT_EQ (lines[7], "           Belang per camera met 1-5 sterren: bij \"Op belang\" volgt de schermtijd (%) de sterren.");
    EXPECT_EQ (lines[12], "RESOLVE   - live multicam schakelen tijdens afspelen in DaVinci Resolve, ook via het mini-paneel dat altijd bovenop blijft.");
    EXPECT_EQ (lines[13], "");
    EXPECT_EQ (lines[14], "Instellingen staan in Documenten\\Sorvantix.");
    EXPECT_EQ (page.overview.getFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (page.overview.findColour (juce::Label::textColourId), zui::col::dim);

    page.setBounds (0, 0, 1340, 724);
    ASSERT_EQ (page.panels.size(), 2u);
    EXPECT_EQ (page.panels[0].first, juce::Rectangle<int> (4, 4, 1332, 110));
    EXPECT_EQ (page.panels[1].first, juce::Rectangle<int> (4, 124, 1332, 596));
    EXPECT_EQ (page.panels[1].second, "WAT ZIT ERIN");
    EXPECT_EQ (page.folderButton.getBounds(), juce::Rectangle<int> (18, 70, 214, 30));
    EXPECT_EQ (page.webButton.getBounds(), juce::Rectangle<int> (240, 70, 214, 30));
    EXPECT_EQ (page.overview.getBounds(), juce::Rectangle<int> (18, 160, 1304, 546));

    page.setBounds (0, 0, 600, 100);
    EXPECT_EQ (page.panels[0].first.getHeight(), 92);
    EXPECT_EQ (page.panels[1].first.getHeight(), 0);
    EXPECT_EQ (page.overview.getHeight(), 0);
    EXPECT_EQ (page.folderButton.getHeight(), 12);

    // MAP OPENEN recreates a deleted data folder and hands it over as one argument.
    dataFolder().deleteRecursively();
    page.folderButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return opened.size() == 1; }));
    EXPECT_EQ (opened[0], dataFolder().getFullPathName());
    EXPECT_TRUE (dataFolder().isDirectory());

    // VIZORA: nothing without an address, nothing for anything but https.
    for (const char* url : { "", "http://127.0.0.1/tool", "file:///etc/passwd", "https://", "https://a b" })
    {
        svx::setWebToolAddress (url);
        EXPECT_FALSE (svx::openWebTool()) << url;
    }
    svx::setWebToolAddress ("https://127.0.0.1/vizora");
    page.webButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return opened.size() == 2; }));
    EXPECT_EQ (opened[1], "https://127.0.0.1/vizora");
}

TEST_F (ModuleTest, SnapshotOfTheModuleInEachThemeConnectedWithTheInfoPage)
{
    sim.setDumpAfterHello ({ { { "PrgI", AtemSimulator::bytesOf ({ 0, 0, 0, 2 }) } } });
    auto m = make();
    ASSERT_TRUE (passUntil (*m, [&] { return m->ctx.atem.connected.load(); }));
    m->showPage (7);
    for (int t = 0; t < zui::themeCount; ++t)
    {
        m->setTheme (t);
        m->tick();
        const auto image = saveSnapshot (*m, "live_module_theme" + juce::String (t), 1360, 860);
        // The header's status is lit green, the INFO tab in the accent, the logo's first letter red.
        EXPECT_EQ (m->statusLabel.findColour (juce::Label::textColourId), zui::col::green);
        EXPECT_TRUE (m->tabs[7]->getToggleState());
        const auto tab = m->tabs[7]->getBounds().getCentre();
        const auto px = image.getPixelAt (tab.x, tab.y - 12);
        EXPECT_LT (std::abs (px.getHue() - zui::col::acc.getHue()), 0.08f) << t;
    }
    m->setTheme (1);

    // The page alone, on the module's background and in its look.
    auto& info = *m->pages[7];
    ztest::PageBackdrop backdrop (info);
    const auto image = saveSnapshot (backdrop, "live_info_page", 1340, 724);
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB() | 0xFF000000u, zui::col::bg.getARGB());
}

TEST_F (ModuleTest, ThePhotoChooserOpensAndACancelChangesNothingAndAWindowStateIsSaved)
{
    seedAtem ("");
    auto m = make();
    const auto styleBefore = dataFolder().getChildFile ("style.xml").loadFileAsString();
    m->handleStyleMenu (1);
    ASSERT_NE (m->chooser, nullptr);
    EXPECT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 2000));
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (m->bgMode, 1);
    EXPECT_EQ (dataFolder().getChildFile ("style.xml").loadFileAsString(), styleBefore);
    m->chooser.reset();

    // Inside a document window of its own, the module stores that window's state.
    juce::DocumentWindow window ("Sorvantix", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setContentNonOwned (m.get(), true);
    window.setBounds (40, 50, 900, 700);
    m->saveAll();
    EXPECT_EQ (svx::MainComponent::session().getStringAttribute ("window"), window.getWindowStateAsString());
    window.clearContentComponent();
}
