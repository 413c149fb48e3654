/*
 * Lists the engine's section names on one line of a plain page.
 */
#include "app/standins/SessionView.h"

#include "app/standins/StandIn.h"

namespace zdaw
{
    SessionView::SessionView (DawEngine& e) : engine (e)
    {
        setWantsKeyboardFocus (true);
    }

    SessionView::~SessionView() = default;

    void SessionView::paint (juce::Graphics& g)
    {
        // Gathered anew on each paint, so a renamed section shows at the next repaint.
        juce::StringArray names;
        for (const auto& s : engine.sections)
            names.add (s.name);
        standin::paintPage (g, getLocalBounds(), "SESSION", names.joinIntoString ("   "));
    }
}
