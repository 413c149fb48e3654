// The song assistant's generate for the largest request (21 tracks: 3 kick, 3 drums, 4 acid,
// 4 lead, 3 bass, 2 pad, 2 effects; 320 bars) with a full taste memory (400 lead and 400 acid
// motifs, 200 structures of the request's family), as a multiple of adding the same 21 tracks
// alone (clear, addTrack for each, syncTrack for each), which is the floor of any generated song.
// Best of seven runs each, alternated, in the same process. Then the free-text reader on texts
// of 4 kB (the prompt box's limit) and of 40 and 400 kB against one of 4 kB: a reader that
// takes linear time gives 10x and 100x.

#include "assistant/core/AIGenerator.h"
#include "bench/BenchUtil.h"
#include "engine/DawEngine.h"

#include <algorithm>
#include <cstdio>

namespace
{
    constexpr int runs = 7;

    zdaw::AISpec largestRequest()
    {
        zdaw::AISpec spec;
        spec.style = "HARDSTYLE";
        spec.bpm = 150.0;
        spec.length = 320;
        spec.kickTracks = 3;
        spec.drumTracks = 3;
        spec.acidTracks = 4;
        spec.leadTracks = 4;
        spec.bassTracks = 3;
        spec.padTracks = 2;
        spec.fxTracks = 2;
        spec.complexity = 5;
        spec.energy = 5;
        spec.acidity = 5;
        spec.shape.on[zdaw::NoteShape::velocity] = true;
        spec.shape.on[zdaw::NoteShape::melody] = true;
        spec.shape.stars[zdaw::NoteShape::melody] = 4;
        return spec;
    }

    // Fills the memory to its limits with liked and disliked material of the request's family
    // (in the process only; nothing is saved).
    void fillMemory (const zdaw::AISpec& spec)
    {
        auto& memory = zdaw::aiMemory();
        const auto family = zdaw::AIMemory::family (spec.style);
        juce::Random random (5);
        for (int i = 0; i < 400; ++i)
        {
            for (const bool isLead : { true, false })
            {
                zdaw::Motif motif;
                motif.family = i % 4 == 0 ? juce::String ("HARD") : family;
                motif.source = i % 3 == 0 ? "niet" : "goed";
                motif.rating = i % 3 == 0 ? -1 : 1;
                const int notes = isLead ? 24 : 8;
                const double span = isLead ? 32.0 : 4.0;
                for (int n = 0; n < notes; ++n)
                    motif.notes.push_back ({ n * span / notes, span / notes * 0.8, random.nextInt (24) - 7, 80 + random.nextInt (47) });
                memory.add (isLead, motif);
            }
        }
        const char* const names[] = { "INTRO", "BUILD", "DROP", "BREAK", "BUILD 2", "DROP 2", "OUTRO" };
        for (int i = 0; i < 200; ++i)
        {
            zdaw::StructMem structure;
            structure.family = family;
            structure.rating = i % 5 == 0 ? -1 : 1;
            for (int s = 0; s < 7; ++s)
                structure.sections.push_back ({ names[s], 8 + 4 * random.nextInt (6) });
            for (int kind = 0; kind < 5; ++kind)
                structure.kick[kind] = 1 + random.nextInt (8);
            memory.addStruct (structure);
        }
    }

    void addTracksAlone (zdaw::DawEngine& engine)
    {
        struct Part
        {
            int kind, count, colour;
            const char* name;
        };
        const Part parts[] = { { 3, 3, 7, "ZAVOKICK" }, { 1, 3, 2, "DRUMS" }, { 0, 4, 0, "ACID" }, { 0, 4, 1, "LEAD" },
                               { 0, 3, 3, "BAS" },      { 0, 2, 5, "PAD" },   { 0, 2, 6, "FX" } };
        engine.clear();
        for (const auto& part : parts)
            for (int i = 0; i < part.count; ++i)
                engine.addTrack (part.kind, juce::String (part.name) + " " + juce::String (i + 1), part.colour);
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
            engine.syncTrack (i);
        engine.rebuildTempo();
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto spec = largestRequest();
    fillMemory (spec);

    zdaw::DawEngine engine;
    // Alternated, so that a busy moment of a shared machine weighs on both alike.
    double alone = 1.0e30, generate = 1.0e30;
    for (int run = 0; run < runs; ++run)
    {
        alone = std::min (alone, zbench::seconds ([&] { addTracksAlone (engine); }));
        generate = std::min (generate, zbench::seconds ([&] { zdaw::AIGenerator::generate (engine, spec, {}); }));
    }

    size_t clips = 0, notes = 0;
    for (const auto& t : engine.tracks)
        for (const auto& c : t->clips)
        {
            ++clips;
            notes += c.notes.size();
        }
    int bars = 0;
    for (const auto& s : engine.sections)
        bars = std::max (bars, s.start + s.len);

    std::printf ("song assistant: %d tracks, %d sections over %d bars, %zu clips, %zu notes\n", (int) engine.tracks.size(),
                 (int) engine.sections.size(), bars, clips, notes);
    std::printf ("21 tracks added alone: %8.2f ms\n", alone * 1000.0);
    std::printf ("generate:              %8.2f ms  (%.2fx adding the tracks alone)\n", generate * 1000.0, generate / alone);

    // A request as people type it, repeated to the size.
    const juce::String phrase ("uptempo van 205 bpm in f mineur, donker en keihard, met acid, lange break en een gallop-kick. ");
    double small = 0.0;
    for (const int bytes : { 4000, 40000, 400000 })
    {
        const auto text = juce::String::repeatedString (phrase, bytes / phrase.length());
        double best = 1.0e30;
        for (int run = 0; run < 3; ++run)
            best = std::min (best, zbench::seconds ([&] { zdaw::AISpec spec; spec.parsePrompt (text); }));
        if (bytes == 4000)
            small = best;
        std::printf ("free text of %6d bytes: %8.3f ms  (%.1fx the 4 kB text)\n", bytes, best * 1000.0, best / small);
    }
    return 0;
}
