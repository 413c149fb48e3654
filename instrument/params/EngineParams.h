/*
 * Defines the plain record that carries one block's worth of settings from the parameter values to
 * the synth engine. It holds only values and fixed-size arrays of its own, and its initialisers
 * give every field a value before the first read. EngineParamSource fills it through pointers to
 * these members, so renaming a field or changing its type also means changing the tables there.
 */
#pragma once

#include "engine/dsp/MasterParams.h"

#include <array>

namespace zavo
{
    // The synth engine's settings for one block: one field per parameter, named after its
    // identifier, already converted (raw floats, nearest integers, switches), copied whole.
    struct EngineParams
    {
        // One step of the sequencer pattern.
        struct Step
        {
            // The step parameter runs from 0 to 24.
            int note = 0;
            bool gate = true;
            bool accent = false;
            bool slide = false;
        };

        // Octave and semitone are whole-number parameters, yet they are stored as floats here and
        // copied unrounded.
        float o1Shape = 2.0f, o1Oct = 0.0f, o1Semi = 0.0f, o1Fine = 0.0f, o1Pw = 0.5f, o1Level = 0.8f;
        float o2Shape = 3.0f, o2Oct = 0.0f, o2Semi = 0.0f, o2Fine = 7.0f, o2Pw = 0.5f, o2Level = 0.0f, o2Fm = 0.0f;
        bool o2Sync = false;
        float subLevel = 0.0f, noiseLevel = 0.0f, foldAmt = 0.0f, foldSym = 0.0f;

        int filterType = 0;
        float cutoff = 400.0f, reso = 0.7f, envAmt = 0.6f, drive = 0.3f, keyTrack = 0.3f, accent = 0.7f;

        float e1A = 0.001f, e1D = 0.3f, e1S = 0.0f, e1R = 0.1f;
        float e2A = 0.001f, e2D = 0.6f, e2S = 0.9f, e2R = 0.02f;

        float l1Rate = 2.0f, l2Rate = 0.5f;
        bool l1Sync = false, l2Sync = false, l1Retrig = false, l2Retrig = false;
        int l1Div = 8, l2Div = 10;
        int l1Shape = 0, l2Shape = 1;

        float glide = 0.06f;
        float bendRange = 2.0f, velSens = 0.3f, drift = 0.15f;
        // The factor itself, 2 or 4, not the index of the quality choice.
        int oversample = 2;
        int uniVoices = 1;
        float uniDetune = 0.3f;
        // Element 0 belongs to the parameter "macro1".
        std::array<float, 4> macro {};
        int glideMode = 1;
        bool legatoRetrig = false;

        // Slot i of these three arrays forms one modulation route; source and destination are
        // choice indices, where 0 is the empty entry "---".
        std::array<int, 8> modSrc {}, modDst {};
        std::array<float, 8> modAmt {};

        int playMode = 1;
        int seqLen = 16, seqRate = 1;
        // Already includes the live transposition and is limited to 0 to 108, so nothing needs
        // adding later.
        int seqRoot = 36;
        int arpMode = 0, arpOct = 1;
        float seqSwing = 0.0f, seqGate = 0.5f;
        std::array<Step, 16> steps {};

        int distType = 0;
        float distDrive = 0.3f, distTone = 0.7f, distMix = 0.0f;
        float chorusRate = 0.5f, chorusDepth = 0.5f, chorusMix = 0.0f;
        int delayDiv = 5;
        float delayFb = 0.4f, delayTone = 0.6f, delayMix = 0.0f;
        bool delayPingPong = true;
        float revSize = 0.6f, revDamp = 0.5f, revWidth = 1.0f, revMix = 0.0f;

        // Linear gain, converted from decibels when the parameters are read.
        float masterGain = 0.5f;
        float liveCutoff = 0.0f; // octaves

        zdsp::MasterParams masterParams;
    };
}
