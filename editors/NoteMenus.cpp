/*
 * Turns one static table into five sub-menus on the caller's menu, giving each tool the id base
 * plus its number, so the caller finds the chosen tool by subtracting base again.
 */
#include "editors/NoteMenus.h"

namespace zdaw::cliptools
{
    void addNoteMenus (juce::PopupMenu& menu, int base)
    {
        struct Item
        {
            // Numbers leave gaps between the groups. With a base of 100 the ids run from 101 to
            // 144, so the caller's other items must keep clear of that range.
            int tool; // 0: a separator
            const char* text;
        };
        struct Sub
        {
            const char* title;
            std::vector<Item> items;
        };
        // Built on the first call and kept for later ones. The numbers are what the caller gets
        // back, so changing one changes which tool its text starts.
        static const Sub subs[] = {
            { "Kwantiseren",
              { { 1, "1/4" }, { 2, "1/8" }, { 3, "1/16" }, { 4, "1/32" }, { 0, "" },
                { 5, "1/16 met swing (56 %)" }, { 6, "1/16 met swing (66 %, shuffle)" },
                { 7, "Alleen begin (lengtes houden)" } } },
            { "Transponeren",
              { { 10, "+1 octaaf" }, { 11, "-1 octaaf" }, { 12, "+1 halve toon" }, { 13, "-1 halve toon" },
                { 14, "+ kwint (7)" }, { 15, "- kwart (5)" }, { 0, "" },
                { 16, "Naar de toonsoort van het project trekken" } } },
            { "Velocity / gevoel",
              { { 20, "Alles hard (127)" }, { 21, "Alles gelijk" }, { 22, "Aanzwellen (crescendo)" },
                { 23, "Uitsterven" }, { 24, "Accent op de tellen" }, { 25, "Accent op de offbeats" },
                { 26, "Menselijk maken (timing + velocity)" } } },
            { "Lengte / tempo",
              { { 30, "Legato (elke noot tot de volgende)" }, { 31, "Staccato (kort)" },
                { 32, "Dubbel zo langzaam (x2)" }, { 33, "Dubbel zo snel (/2)" } } },
            { "Melodie",
              { { 40, "Variatie maken (blijft in toonsoort)" }, { 41, "Omkeren (achterstevoren)" },
                { 42, "Spiegelen (melodie op z'n kop)" }, { 43, "Octaaf erbij (dikker)" },
                { 44, "Dubbele noten opruimen" } } },
        };

        for (const auto& sub : subs)
        {
            juce::PopupMenu m;
            for (const auto& item : sub.items)
            {
                // The separator test comes first, since an entry with tool 0 would otherwise
                // become an item with the bare base as its id.
                if (item.tool == 0)
                    m.addSeparator();
                else
                    m.addItem (base + item.tool, juce::String::fromUTF8 (item.text));
            }
            menu.addSubMenu (juce::String::fromUTF8 (sub.title), m);
        }
    }
}
