#pragma once

#include "engine/DawEngine.h"
#include "tests/support/TempHome.h"

namespace ztest
{
    // An instrument stand-in that records, when destroyed, whether the engine lock was free.
    struct LockProbeInstrument : public ZavoVSTProcessor
    {
        LockProbeInstrument (juce::SpinLock& l, int& freeCount) : engineLock (l), freeOnDestroy (freeCount) {}

        ~LockProbeInstrument() override
        {
            if (engineLock.tryEnter())
            {
                engineLock.exit();
                ++freeOnDestroy;
            }
        }

        juce::SpinLock& engineLock;
        int& freeOnDestroy;
    };

    // A fresh engine under a temporary HOME, with helpers to build small projects.
    class EngineTest : public TempHomeTest
    {
    protected:
        zdaw::Track& appendTrack (int kind, const juce::String& name)
        {
            auto track = std::make_unique<zdaw::Track>();
            track->kind = kind;
            track->name = name;
            auto& ref = *track;
            engine.tracks.push_back (std::move (track));
            return ref;
        }

        // The engine's known plug-in of that name (a test failure when the scan did not find it).
        juce::PluginDescription scanned (const juce::String& name)
        {
            for (const auto& d : engine.knownPlugins.getTypes())
                if (d.name == name)
                    return d;
            ADD_FAILURE() << "not scanned: " << name;
            return {};
        }

        juce::StringArray trackNames() const
        {
            juce::StringArray names;
            for (const auto& t : engine.tracks)
                names.add (t->name);
            return names;
        }

        void addSection (int start, int len, double bpm, double bpmEnd = 0.0)
        {
            zdaw::Section s;
            s.name = "S" + juce::String (engine.sections.size());
            s.start = start;
            s.len = len;
            s.bpm = bpm;
            s.bpmEnd = bpmEnd;
            engine.sections.push_back (s);
        }

        zdaw::DawEngine engine;
    };
}
