#pragma once

#include "platform/TextFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ztest
{
    // Checks one shown state of a window, page, dialog or panel the way a user sees it: every
    // visible component under root is painted once on its own with the text record on (so the
    // record names the component that drew each text), the tree is walked for controls with no
    // size or outside their parent and for labels that do not fit, and the whole is painted into
    // the snapshot NAME. Returns the faults found, each one's owner prefixed with the state's name.
    std::vector<zfit::Note> textFaults (juce::Component& root, const juce::String& name);

    // Every text drawn (zfit::Fault::drawn included) while root and its children were painted
    // once: the drawing kits' record, for tests that check a text as a string.
    std::vector<zfit::Note> drawnTexts (juce::Component& root);

    // One line per fault, at most limit of them, for a test's failure message.
    juce::String describe (const std::vector<zfit::Note>& faults, int limit = 60);

    // The text record on for the life of the object, and off (and emptied) after.
    struct TextRecord
    {
        TextRecord() { zfit::setRecording (true); }
        ~TextRecord() { zfit::setRecording (false); }
    };
} // namespace ztest
