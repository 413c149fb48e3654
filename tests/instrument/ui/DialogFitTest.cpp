#include "instrument/PluginEditor.h"
#include "instrument/ui/Content.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/TextFitCheck.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

// The editor's dialogs, message boxes and menus as a user meets them: opened the way the editor opens
// them, at the editor's smallest, default and largest size, and checked for texts cut, squeezed
// or outside their box and for controls without room (ZTEST_FIT_DEBUG=1 prints each text drawn).
// Each one leaves a picture in the snapshot folder.

namespace
{
    using ztest::UiTest;

    class EditorDialogs : public UiTest
    {
    protected:
        EditorDialogs() { zui::dawTheme = -1; }

        static juce::ModalComponentManager& modal() { return *juce::ModalComponentManager::getInstance(); }

        // The dialog the editor has open on top, once it is there.
        juce::AlertWindow* openDialog()
        {
            if (! ztest::pumpUntil ([] { return modal().getNumModalComponents() > 0; }, 3000))
                return nullptr;
            return dynamic_cast<juce::AlertWindow*> (modal().getModalComponent (0));
        }

        void closeDialog (juce::AlertWindow& w)
        {
            w.exitModalState (0);
            ztest::pumpUntil ([] { return modal().getNumModalComponents() == 0; }, 3000);
        }

        // The editor at its default size in a window on the screen, its timer stopped: menus and
        // lists open at their buttons there.
        struct ShownEditor
        {
            explicit ShownEditor (ZavoVSTProcessor& p) : editor (p)
            {
                if (auto* c = editor.content())
                    c->stopTimer();
                window.setBounds (0, 0, 1480, 1092);
                window.addAndMakeVisible (editor);
                window.addToDesktop (0);
                window.setVisible (true);
            }
            ZavoVSTEditor editor;
            juce::Component window;
        };

        // The menu window on screen, if one is.
        static juce::Component* menuWindow()
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* comp = desktop.getComponent (i);
                    comp->isVisible() && juce::String (typeid (*comp).name()).contains ("MenuWindow"))
                    return comp;
            return nullptr;
        }

        // Checks the menu that open shows, and closes it.
        static void checkMenu (const juce::String& name, const std::function<void()>& open)
        {
            open();
            ASSERT_TRUE (ztest::pumpUntil ([] { return menuWindow() != nullptr; }, 3000)) << name;
            auto* menu = menuWindow();
            auto faults = ztest::textFaults (*menu, "instrument_menu_" + name);
            // A list taller than the screen scrolls: its rows past the window's edge are out of sight.
            int rows = 0;
            for (auto* row : menu->getChildren())
                rows += row->getHeight();
            if (rows > menu->getHeight())
                faults.erase (std::remove_if (faults.begin(), faults.end(),
                                              [] (const zfit::Note& n)
                                              { return n.fault == zfit::Fault::outsideParent; }),
                              faults.end());
            EXPECT_TRUE (faults.empty()) << name << "\n" << ztest::describe (faults);
            EXPECT_FALSE (ztest::drawnTexts (*menu).empty()) << name << " is not drawn by the kit";
            juce::PopupMenu::dismissAllActiveMenus();
            ASSERT_TRUE (ztest::pumpUntil ([] { return menuWindow() == nullptr; }, 3000)) << name;
        }

        // The texts the window shows, as the kit drew them, with the line breaks it made left out.
        static juce::String plain (const juce::String& text) { return text.removeCharacters (" \n"); }
        static juce::StringArray drawn (juce::AlertWindow& w)
        {
            juce::StringArray texts;
            for (const auto& n : ztest::drawnTexts (w))
                texts.add (plain (n.text));
            return texts;
        }
    };

    TEST_F (EditorDialogs, EveryDialogShowsItsTextsWholeAtEveryEditorSize)
    {
        ZavoVSTEditor editor (*proc);
        auto* c = editor.content();
        ASSERT_NE (c, nullptr);
        c->stopTimer();
        const auto defaultSize = editor.getBounds().getWidth();

        const juce::String longName = "Late Night Warehouse Acid With A Very Long Name Indeed 303";
        // A server may answer with any text up to 300 characters, a word without blanks too.
        const auto serverError = juce::String::repeatedString ("x", 300);
        const auto garbage = tempHome.home().getChildFile ("not audio.wav");
        garbage.replaceWithText ("no sound in here");

        struct Case
        {
            const char* name;
            std::function<void()> open;
            juce::StringArray mustShow; // texts the dialog draws whole
        };
        const Case cases[] = {
            {"find", [&] { c->findPresetDialog(); }, {"Find preset", "Find", "Cancel"}},
            {"save",
             [&]
             {
                 proc->setPresetName (longName);
                 c->savePresetDialog();
             },
             {"Save preset", "Name for this preset (sound, drums and mixer):", "Save"}},
            {"share", [&] { c->shareOnlineDialog(); }, {"Share this preset online", "Share"}},
            {"compile-for", [&] { c->showCompileForDialog(); }, {"Compile for...", "Choose photo + make"}},
            {"share-unfilled",
             [&] { c->applyShare ({}, {}, "Other"); },
             {"Share preset", "Fill in a preset name and your name.", "OK"}},
            {"reference-unreadable", [&] { c->referenceChosen (garbage); }, {"Reference track"}},
            {"online-error",
             [&] { c->showOnlineMenu (juce::JSON::parse ("{\"error\": \"" + serverError + "\"}")); },
             {"Online presets", serverError}},
            {"gift-ready",
             [&]
             {
                 c->showMessage ("Gift ready",
                                 "Made: ZavoVST voor " + longName +
                                     ".zip\nin Documents/ZavoVST/Gifts\n\nThe photo of " + longName +
                                     " always stays in this edition.",
                                 false);
             },
             {"Gift ready"}},
            // The gift edition's own failures are Dutch.
            {"compile-for-failed",
             [&]
             {
                 juce::File zip;
                 const auto made = c->makeGift ({}, "Zavo", {}, garbage, zip);
                 c->showMessage ("Compile for...", made.getErrorMessage(), true);
             },
             {"Compile for...", "Vul in voor wie het cadeau is."}},
        };

        for (const auto& [w, h] :
             {std::pair{740, 546}, std::pair{defaultSize, editor.getHeight()}, std::pair{2960, 2184}})
        {
            editor.setSize (w, h);
            ASSERT_EQ (editor.getWidth(), w);
            const auto size = juce::String (w) + "x" + juce::String (h);
            for (const auto& k : cases)
            {
                k.open();
                auto* dialog = openDialog();
                ASSERT_NE (dialog, nullptr) << k.name;
                // It keeps to the screen, whatever the text.
                const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
                EXPECT_LE (dialog->getWidth(), screen.getWidth()) << k.name;
                EXPECT_LE (dialog->getHeight(), screen.getHeight()) << k.name;

                const auto faults =
                    ztest::textFaults (*dialog, "instrument_dialog_" + juce::String (k.name) + "_" + size);
                EXPECT_TRUE (faults.empty()) << k.name << " at " << size << "\n" << ztest::describe (faults);
                const auto texts = drawn (*dialog);
                for (const auto& t : k.mustShow)
                    EXPECT_TRUE (texts.contains (plain (t)))
                        << k.name << " at " << size << " misses \"" << t << "\" in\n"
                        << texts.joinIntoString ("\n");
                closeDialog (*dialog);
            }
        }
    }

    // Every menu the editor opens, shown as the editor shows it (at its button), with the longest
    // texts it can hold: each row and heading drawn whole.
    TEST_F (EditorDialogs, EveryMenuShowsItsRowsWhole)
    {
        ShownEditor onScreen (*proc);
        auto& editor = onScreen.editor;
        auto* c = editor.content();
        ASSERT_NE (c, nullptr);

        // A reference and a parameter with the longest names they take.
        proc->refName = juce::String::repeatedString ("Long Reference Mixdown ", 3) + "(final).wav";
        proc->refLoaded.store (true);
        juce::String longestParam;
        int longest = 0;
        for (auto* p : proc->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getName (40).length() > longest)
                {
                    longest = ranged->getName (40).length();
                    longestParam = ranged->getParameterID();
                }
        proc->learnMap[127].store (proc->midiLearn.findParameter (longestParam));
        // An online list of names and authors as long as the server may send them.
        juce::Array<juce::var> online;
        for (int i = 0; i < 3; ++i)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("id", juce::String (i));
            o->setProperty ("name", juce::String::repeatedString ("Wide Name ", 7).substring (0, 64));
            o->setProperty ("author", juce::String::repeatedString ("Author ", 10).substring (0, 64));
            o->setProperty ("category", "Acid Bass");
            o->setProperty ("downloads", 123456);
            online.add (juce::var (o));
        }
        auto* listed = new juce::DynamicObject();
        listed->setProperty ("list", online);
        const juce::var onlineResult (listed);

        const auto atMenu = [c] (juce::PopupMenu menu)
        { c->showMenu (std::move (menu), c->menuButton, [] (int) {}); };
        const auto subMenu = [] (const juce::PopupMenu& menu, const juce::String& text)
        {
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == text && it.getItem().subMenu != nullptr)
                    return *it.getItem().subMenu;
            return juce::PopupMenu();
        };

        const std::pair<const char*, std::function<void()>> cases[] = {
            {"main", [&] { c->showMainMenu(); }},
            {"main-colours", [&] { atMenu (subMenu (c->mainMenu(), "Colour scheme")); }},
            {"background", [&] { c->showBackgroundMenu(); }},
            {"background-panels", [&] { atMenu (subMenu (c->backgroundMenu(), "Panel transparency")); }},
            {"background-photo", [&] { atMenu (subMenu (c->backgroundMenu(), "Photo brightness")); }},
            {"reference", [&] { c->showReferenceMenu(); }},
            {"learn", [&] { c->showLearnMenu (&c->menuButton, longestParam); }},
            {"quality", [&] { c->showQualityMenu(); }},
            {"find", [&] { c->showFindResults ("a"); }},
            {"find-nothing", [&] { c->showFindResults ("no preset has a name like this one at all"); }},
            {"online", [&] { c->showOnlineMenu (onlineResult); }},
            {"online-group",
             [&]
             {
                 std::vector<std::pair<juce::String, juce::String>> choices;
                 atMenu (subMenu (c->onlineMenu (onlineResult, choices), "Acid Bass"));
             }},
            {"preset-box", [&] { c->presetBox.showPopup(); }},
        };
        for (const auto& [name, open] : cases)
            checkMenu (name, open);
    }

    // The lists of every choice box on every page.
    TEST_F (EditorDialogs, EveryListOnEveryPageShowsItsRowsWhole)
    {
        ShownEditor onScreen (*proc);
        auto& editor = onScreen.editor;
        auto* c = editor.content();
        ASSERT_NE (c, nullptr);

        std::function<void (juce::Component&, juce::Array<juce::ComboBox*>&)> boxes =
            [&boxes] (juce::Component& under, juce::Array<juce::ComboBox*>& out)
        {
            for (auto* child : under.getChildren())
                if (child->isVisible())
                {
                    if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                        out.add (box);
                    else
                        boxes (*child, out);
                }
        };
        int shown = 0;
        for (int page = 0; page < ZavoContent::numPages; ++page)
        {
            c->setPage (page);
            juce::Array<juce::ComboBox*> found;
            boxes (*c, found);
            for (auto* box : found)
                if (box != &c->presetBox && box->getNumItems() > 0)
                {
                    ++shown;
                    const auto param = box->getProperties()["paramId"].toString();
                    checkMenu ("page" + juce::String (page) + "_" +
                                   (param.isNotEmpty() ? param : "list" + juce::String (shown)),
                               [box] { box->showPopup(); });
                }
        }
        EXPECT_GT (shown, 0);
    }

    // A message box the content opened stays usable when the content goes first: it falls back
    // to the framework's look instead of keeping one that is gone.
    TEST_F (EditorDialogs, MessageBoxOutlivesTheEditor)
    {
        auto editor = std::make_unique<ZavoVSTEditor> (*proc);
        editor->content()->applyShare ({}, {}, "Other");
        auto* box = openDialog();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (&box->getLookAndFeel(), &editor->content()->lookAndFeel);
        juce::Component::SafePointer<juce::AlertWindow> safe (box);
        editor.reset();
        ASSERT_NE (safe.getComponent(), nullptr);
        EXPECT_EQ (&safe->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        juce::Image image (juce::Image::ARGB, juce::jmax (1, safe->getWidth()),
                           juce::jmax (1, safe->getHeight()), true);
        juce::Graphics g (image);
        safe->paintEntireComponent (g, false);
        closeDialog (*safe);
    }
} // namespace
