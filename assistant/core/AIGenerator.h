#pragma once

#include "assistant/core/AIMemory.h"
#include "assistant/core/AISpec.h"
#include "engine/Note.h"
#include "engine/dsp/KickParams.h"
#include "platform/Http.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace zdaw
{
    class DawEngine;
    struct Track;

    // One planned section of a generated song; the generator colours it by its name.
    struct SecPlan
    {
        juce::String name;
        int32_t bars = 0;
        int32_t colour = 0;
    };

    // The song assistant's composer: static functions with no object, each drawing from the
    // caller's seeded juce::Random in a fixed order, so one request gives one song. The parts
    // are spread over several sources (melodic parts, the plan client, ...); each group below
    // is defined in its own file.
    struct AIGenerator
    {
        //==============================================================================
        // Melodic parts (AIMelodic.cpp). `scale` holds the seven semitone steps of the key's
        // scale; pitches of the results are MIDI notes around `baseNote` unless said otherwise.

        // The 8-bar lead motif: the best-scoring of the style's candidates and, when the taste
        // memory likes a lead of the family, recombined and varied liked leads.
        static std::vector<Note> leadMotif (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                            juce::Random& random);
        // One 8-bar lead candidate, pitches relative to the key root (0 = root).
        static std::vector<Note> leadForStyle (const AISpec& spec, const std::vector<int>& scale, juce::Random& random);
        // The one-bar acid riff, chosen as leadMotif chooses the lead.
        static std::vector<Note> acidLearned (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                              juce::Random& random);
        // One random one-bar acid riff.
        static std::vector<Note> acidRiff (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                           juce::Random& random);
        // A varied copy: off-bar-line notes move by one or two scale degrees with chance `amount`,
        // and the last note lands on the root or the fifth degree. root is the key root 0..11.
        static std::vector<Note> variation (std::vector<Note> notes, const std::vector<int>& scale, int root,
                                            juce::Random& random, float amount);
        // The 4-bar bass line of bass track `index` (0, 1, 2).
        static std::vector<Note> bassLine (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                           juce::Random& random, int index);
        // 8 bars of pad triads on scale degrees.
        static std::vector<Note> padChords (const AISpec& spec, const std::vector<int>& scale, int baseNote,
                                            juce::Random& random);

        // The scale tone nearest to `target`, scale steps tried in list order over three octaves.
        static int nearestScaleTone (int target, const std::vector<int>& scale);

        //==============================================================================
        // Plan client for the language model (AIPlan.cpp).
        //
        // A request is prepared on the message thread (preparePlan: the user message reads the
        // taste memory there) and sent from a worker (askClaude with the prepared call), which
        // then touches nothing shared. The key is passed per request and never kept, logged or
        // shown; it goes only to https:// addresses with certificate checks (plain http:// only
        // to 127.0.0.1, for tests), and no redirect is followed.

        struct PlanCall
        {
            juce::String endpoint;   // scheme and host; "/v1/messages" is added
            juce::String key;
            juce::String body;       // the request body, with the user message
            int timeoutMs = 180000;                        // the whole exchange
            int connectTimeoutMs = 90000;
            juce::int64 maxReplyBytes = 1 << 20;
            std::shared_ptr<zplat::HttpCancel> cancel = std::make_shared<zplat::HttpCancel>();
        };

        // The service address (scheme and host) from the settings; set on the message thread.
        static void setPlanEndpoint (const juce::String& endpoint);
        static juce::String planEndpoint();

        // Everything the worker needs, built on the message thread.
        static PlanCall preparePlan (const juce::String& key, const AISpec& spec);

        // Sends one prepared request and waits for the answer (call it off the message thread).
        // Returns the plan object, or a void value with `error` filled in. cancel() on the
        // call's token closes the connection and ends the wait.
        static juce::var askClaude (const PlanCall& call, juce::String& error);

        // preparePlan and askClaude in one, on the calling thread (the message thread).
        static juce::var askClaude (const juce::String& key, const AISpec& spec, juce::String& error);

        // The plan read from a reply: status and body as received; `key` is masked out of an
        // error's excerpt of the body.
        static juce::var readPlanReply (int status, const juce::MemoryBlock& body, const juce::String& key,
                                        juce::String& error);

        // The user message describing the request (reads the taste memory: message thread).
        static juce::String claudeUser (const AISpec& spec);
        // The fixed instructions sent with every request.
        static const juce::String& claudeSystem();
        // The request body around a user message, on one line.
        static juce::String claudeBody (const juce::String& userMessage);

        // The plan's acid riff (one bar) and lead motif (eight bars) as notes.
        static std::vector<Note> riffFromPlan (const juce::var& array, int baseNote);
        static std::vector<Note> leadFromPlan (const juce::var& array, int baseNote);

        static constexpr int maxPlanRiffNotes = 64;
        static constexpr int maxPlanLeadNotes = 256;
        static constexpr int maxReplyDepth = 32;

        static const char* const noConnectionError;
        static const char* const unreadablePlanError;
        static const char* const noPlanError;
        static const char* const badKeyError;

        //==============================================================================
        // Arrangement: the whole song, its layout, rhythm section and sounds (AIGenerate.cpp,
        // AIStructure.cpp, AIDrums.cpp, AISound.cpp).

        // Replaces the engine's project with a song made from the request and an optional plan
        // (a JSON object; anything else counts as no plan). Message thread. The same request,
        // plan and taste memory always give the same project.
        static void generate (DawEngine& engine, const AISpec& spec, const juce::var& plan);

        // The structure of the current project for the taste memory: its sections and, read from
        // the first kick track, the kick rhythm that best matches each kind of section.
        static StructMem structureOf (const DawEngine& engine, const juce::String& style, int rating);

        // The section kinds of AIMemory::sectionKind.
        enum SectionKind
        {
            introKind = 0,
            buildKind = 1,
            dropKind = 2,
            breakKind = 3,
            otherKind = 4
        };
        static int sectionKind (const juce::String& name) { return AIMemory::sectionKind (name); }

        // The default layout (INTRO, BUILD, DROP, BREAK, BUILD 2, DROP 2, OUTRO) for the length
        // and the build and break switches; colours are left at 0.
        static std::vector<SecPlan> structureFor (const AISpec& spec);
        // Two random words and the style in lower case: "Neon Storm (hardstyle)".
        static juce::String titleFor (const AISpec& spec, juce::Random& random);
        // The palette index of a section by its name's prefix.
        static int colourFor (const juce::String& name);

        // Notes of the "DRUMS" track for one section of a kind and length.
        static std::vector<Note> drumsFor (int kind, int bars, const AISpec& spec, juce::Random& random);
        // Notes of the second (track 1, "PERCUSSIE") or third (track 2, "FILLS") drum track.
        static std::vector<Note> percFor (int kind, int bars, const AISpec& spec, juce::Random& random, int track);
        // The kick rhythm (KickPatterns) of drop sections.
        static int dropPattern (const juce::String& style, int complexity);
        // The kick rhythm of a section kind before the taste memory and the plan; 0 for a break
        // (no kick clip).
        static int defaultKickPattern (int kind, const AISpec& spec);
        // The kick preset of kick track m (0..2) and its sound for the request.
        static juce::String kickPreset (const AISpec& spec, int m);
        static KickParams kickParams (const AISpec& spec, int m);

        // Selects the first program whose name starts (ignoring case) with the name up to " (",
        // keeping the current one when none does, and always sets "play_mode" to "Keys".
        static void setPreset (Track& track, const juce::String& name);
        static juce::String acidPreset (const AISpec& spec);
        static juce::String leadPreset (const AISpec& spec);
        static juce::String altLeadPreset (const AISpec& spec, int n);
        static juce::String bassPreset (const AISpec& spec, int n);
        // The sound of acid track n (0 = acidPreset), pad track n and effect track n.
        static juce::String acidPresetFor (const AISpec& spec, int n);
        static juce::String padPreset (const AISpec& spec, int n);
        static juce::String fxPreset (int n);

        // The key's root 0..11 (a negative key counts down from C).
        static int rootOf (const AISpec& spec);
    };
}
