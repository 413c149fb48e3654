/*
 * Runs a ZavoContent without real time, a real mouse or visible menus: make() stops its timer and
 * replaces its hooks with lambdas that read nowMs or record into the fixture's members. A test
 * then moves it on with tick() and checks what was recorded. The lambdas capture the fixture, so a
 * content must not outlive it.
 */
#pragma once

#include "instrument/presets/FactoryPresets.h"
#include "instrument/ui/Content.h"
#include "tests/instrument/ui/UiFixture.h"

#include <utility>
#include <vector>

namespace ztest
{
    // A content whose timer the test drives, with its messages and menus recorded.
    class BrowserTest : public UiTest
    {
    protected:
        // The theme value is shared beyond one test, so it is set before each one and nothing left
        // by an earlier test carries over.
        BrowserTest() { zui::dawTheme = -1; }

        struct Message
        {
            juce::String title, text;
            bool warning = false;
        };

        std::unique_ptr<ZavoContent> make()
        {
            auto c = std::make_unique<ZavoContent> (*proc);
            // Without this, a test that pumps the message loop could also run timerCallback
            // between its own tick() calls.
            c->stopTimer();
            c->clock = [this] { return nowMs; };
            c->mousePosition = [] { return juce::Point<int>(); };
            c->mouseDragging = [] { return false; };
            c->showMessage = [this] (const juce::String& title, const juce::String& text, bool warning)
            { messages.push_back ({title, text, warning}); };
            c->showMenu = [this] (juce::PopupMenu menu, juce::Component& at, std::function<void (int)> chosen)
            {
                // Nothing is displayed: a test makes the choice by calling menuChosen with an item
                // id. Menus and targets pile up in step, but only the latest callback is kept.
                shownMenus.push_back (std::move (menu));
                menuTargets.push_back (&at);
                menuChosen = std::move (chosen);
            };
            c->openUrl = [this] (const juce::String& url) { opened.add (url); };
            return c;
        }

        // One full tick of the content's timer.
        void tick (ZavoContent& c)
        {
            // The clock moves before the callback, so the first tick sees 1033.
            nowMs += 33.0;
            c.timerCallback();
        }

        juce::File presetFolder() const { return tempHome.documents().getChildFile ("ZavoVST/Presets"); }

        // A user preset file with a small valid state.
        juce::File userPreset (const juce::String& name)
        {
            auto f = presetFolder().getChildFile (name + ".zvst");
            f.getParentDirectory().createDirectory();
            auto xml = proc->createStateXml();
            // Replaces the processor's current preset name, so the name in the file matches the
            // file name.
            xml->setAttribute ("presetName", name);
            f.replaceWithText (xml->toString());
            return f;
        }

        // The rows of a menu in order: (id, text) for items, (0, "# heading") and (0, "-").
        static std::vector<std::pair<int, juce::String>> rows (const juce::PopupMenu& menu)
        {
            std::vector<std::pair<int, juce::String>> out;
            // The false keeps the walk to the top level; items inside sub-menus are not listed.
            for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
            {
                const auto& item = it.getItem();
                if (item.isSectionHeader)
                    out.emplace_back (0, "# " + item.text);
                else if (item.isSeparator)
                    out.emplace_back (0, "-");
                else
                    out.emplace_back (item.itemID, item.text + (item.isEnabled ? "" : " [off]"));
            }
            return out;
        }

        static std::vector<std::pair<int, juce::String>> rows (juce::ComboBox& box) { return rows (*box.getRootMenu()); }

        // Ids start at 1 because a ComboBox uses 0 for no selection: program 0 has id 1.
        static int factoryId (const juce::String& name) { return zavo::findFactoryPreset (name) + 1; }

        double nowMs = 1000.0;
        std::vector<Message> messages;
        std::vector<juce::PopupMenu> shownMenus;
        // Not owned; they dangle once the content is destroyed.
        std::vector<juce::Component*> menuTargets;
        std::function<void (int)> menuChosen;
        juce::StringArray opened;
    };
}
