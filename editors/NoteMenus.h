#pragma once

#include "editors/core/NoteTools.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zdaw::cliptools
{
    // Appends the note tools as five sub-menus ("Kwantiseren", "Transponeren", "Velocity /
    // gevoel", "Lengte / tempo", "Melodie") with ids base + tool number, every item enabled.
    // The texts are Dutch and translated when the menu is drawn.
    void addNoteMenus (juce::PopupMenu& menu, int base);
}
