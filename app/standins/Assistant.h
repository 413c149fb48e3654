#pragma once

#include "editors/core/NoteShape.h"

#include <juce_core/juce_core.h>

namespace zdaw
{
    class DawEngine;

    // The song request: the fields the workstation reads so far, with the record's defaults.
    struct AISpec
    {
        juce::String prompt;
        juce::String style { "UPTEMPO" };
        double bpm = 205.0;
        int key = 9;      // pitch class, 9 = A
        int scale = 0;    // 0 minor, 1 phrygian, 2 major
        int length = 96;  // bars
        bool useKick = true, useDrums = true, useAcid = true, useLead = true;
        bool useBreak = true, useBuild = true, useRumble = false, useSidechain = true, useSends = true;
        int hardness = 4, energy = 4, acidity = 3, complexity = 3, darkness = 4;
        NoteShape shape;
        int kickTracks = 1, drumTracks = 1, acidTracks = 1, leadTracks = 1;
        int bassTracks = 0, padTracks = 0, fxTracks = 0;
        int seed = 1;
        bool smart = false;
    };

    // The arrangement generator. Until the assistant's own generator is in, it builds the demo
    // arrangement under the request's style name and tempo.
    struct AIGenerator
    {
        static void generate (DawEngine& engine, const AISpec& request, const juce::var& plan);
    };
}
