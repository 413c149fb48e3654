#include "instrument/PluginEditor.h"
#include "instrument/ui/Content.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/TextFitCheck.h"

#include <functional>

// The editor's dialogs and message boxes as a user meets them: opened the way the editor opens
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
            {"share-unfilled", [&] { c->applyShare ({}, {}, "Other"); },
             {"Share preset", "Fill in a preset name and your name.", "OK"}},
            {"reference-unreadable", [&] { c->referenceChosen (garbage); }, {"Reference track"}},
            {"online-error", [&] { c->showOnlineMenu (juce::JSON::parse ("{\"error\": \"" + serverError + "\"}")); },
             {"Online presets", serverError}},
            {"gift-ready",
             [&]
             {
                 c->showMessage ("Gift ready",
                                 "Made: ZavoVST voor " + longName + ".zip\nin Documents/ZavoVST/Gifts\n\nThe photo of "
                                     + longName + " always stays in this edition.",
                                 false);
             },
             {"Gift ready"}},
        };

        for (const auto& [w, h] : {std::pair {740, 546}, std::pair {defaultSize, editor.getHeight()},
                                   std::pair {2960, 2184}})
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

                const auto faults = ztest::textFaults (*dialog, "instrument_dialog_" + juce::String (k.name) + "_" + size);
                EXPECT_TRUE (faults.empty()) << k.name << " at " << size << "\n" << ztest::describe (faults);
                const auto texts = drawn (*dialog);
                for (const auto& t : k.mustShow)
                    EXPECT_TRUE (texts.contains (plain (t))) << k.name << " at " << size << " misses \"" << t << "\" in\n"
                                                     << texts.joinIntoString ("\n");
                closeDialog (*dialog);
            }
        }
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
        juce::Image image (juce::Image::ARGB, juce::jmax (1, safe->getWidth()), juce::jmax (1, safe->getHeight()), true);
        juce::Graphics g (image);
        safe->paintEntireComponent (g, false);
        closeDialog (*safe);
    }
} // namespace
