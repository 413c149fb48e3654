/*
 * Builds a whole song in the engine from a request and an optional plan, and reads a finished song
 * back into a structure the memory can keep. generate clears the engine, lays the sections end to
 * end, then adds the parts one after another: each part makes a short phrase, planSegments decides
 * which track plays which bars, and makeClip loops the phrase over them. Shaping, folding into the
 * MIDI range and the engine's sync come last because they work on the finished clips. One random
 * source runs through all parts but the pads, so the order of the parts and of their draws decides
 * what a given seed sounds like. structureOf goes the other way and recognises kick patterns by
 * comparing note starts.
 */
#include "assistant/core/AIGenerator.h"
#include "assistant/core/AINumbers.h"
#include "editors/core/KickPatterns.h"
#include "engine/DawEngine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace zdaw
{
    namespace
    {
        // The song never grows past what a project file holds, and a plan cannot make it a list
        // of thousands of sections.
        constexpr int maxSongBars = 999;
        constexpr int maxPlanSections = 64;
        constexpr int maxPlanText = 64;

        // Highest tempo a plan may set; a larger or non-finite one keeps the request's tempo.
        constexpr double maxPlanBpm = 999.0;

        // One clip to be made: its section, first bar, length and the leading bars that fade in.
        struct Seg
        {
            int section = 0;
            int startBar = 0;
            int bars = 0;
            int rampBars = 0;
        };

        using Plays = std::function<bool (const Section& section, int dropsSoFar)>;

        // NaN passes through a clamp and has no defined integer value, so it is caught first. The
        // fraction is cut off: 174.6 gives 174, so tempos within the same whole beat seed the same
        // draws.
        juce::int64 wholeTempo (double bpm) noexcept
        {
            if (std::isnan (bpm))
                return 0;
            constexpr double limit = 1.0e15;
            return static_cast<juce::int64> (juce::jlimit (-limit, limit, bpm));
        }

        // Semitones above the root, seven to the octave. 1 is the Phrygian scale and 2 the major;
        // every other number falls back to natural minor.
        std::vector<int> scaleSteps (int scale)
        {
            if (scale == 1)
                return { 0, 1, 3, 5, 7, 8, 10 };
            if (scale == 2)
                return { 0, 2, 4, 5, 7, 9, 11 };
            return { 0, 2, 3, 5, 7, 8, 10 };
        }

        // The first track keeps the bare name and counting starts at the second: ACID, ACID 2,
        // ACID 3.
        juce::String trackName (const juce::String& base, int index)
        {
            return index == 0 ? base : base + " " + juce::String (index + 1);
        }

        int clampCount (int count, int low, int high)
        {
            return juce::jlimit (low, high, count);
        }

        // A plan's text field: only a JSON string counts (an object, array or number would come
        // out as the framework's debug text), cut to maxPlanText.
        juce::String planText (const juce::var& value)
        {
            return value.isString() ? value.toString().substring (0, maxPlanText) : juce::String();
        }

        // Every note of the song within MIDI's 0..127, moved by whole octaves so the line keeps
        // its shape; the variation and octave steps can carry a high riff past the top.
        void foldIntoMidiRange (std::vector<Note>& notes)
        {
            // 130 becomes 118 and -5 becomes 7. The range is wider than an octave, so neither loop
            // can step over it.
            for (auto& note : notes)
            {
                while (note.pitch > 127)
                    note.pitch -= 12;
                while (note.pitch < 0)
                    note.pitch += 12;
            }
        }

        // The member of a JSON object under exactly this name (void when there is none).
        juce::var memberNamed (const juce::var& object, const juce::String& name)
        {
            // A value that is no object, such as the void one used when there is no plan, has no
            // members and gives void.
            if (auto* dynamic = object.getDynamicObject())
                for (const auto& property : dynamic->getProperties())
                    if (property.name.toString() == name)
                        return property.value;
            return {};
        }

        // The plan's section list, held to the size limits above.
        std::vector<SecPlan> planSections (const juce::var& sections)
        {
            std::vector<SecPlan> plan;
            const auto* array = sections.getArray();
            // No list gives an empty plan, which makes generate fall back to a remembered or
            // default layout.
            if (array == nullptr)
                return plan;

            int total = 0;
            for (const auto& element : *array)
            {
                SecPlan entry;
                entry.name = planText (element["name"]).toUpperCase();
                entry.bars = juce::jlimit (4, 64, ainum::asInt (element["bars"]));
                // Stops at the first section that does not fit instead of skipping it, so the song
                // is the unbroken beginning of the plan. With 990 bars placed, a 16-bar section
                // ends the list even if a shorter one follows.
                if (plan.size() >= static_cast<size_t> (maxPlanSections) || total + entry.bars > maxSongBars)
                    break;
                total += entry.bars;
                plan.push_back (entry);
            }
            return plan;
        }

        // A clip's start and length count bars, while the notes inside it count beats from the
        // clip's start.
        Clip noteClip (int start, int len)
        {
            Clip clip;
            clip.noteClip = true;
            clip.start = start;
            clip.len = len;
            return clip;
        }

        // The clip of one segment: the phrase looped from the segment's section start, so ramp
        // bars before the section play the phrase's last bars, faded in.
        Clip makeClip (const Seg& seg, const std::vector<Note>& phrase, int phraseBars, const std::vector<Section>& sections)
        {
            auto clip = noteClip (seg.startBar, seg.bars);
            // A phrase without bars would make the remainder below divide by zero.
            if (phraseBars <= 0 || seg.bars <= 0)
                return clip;

            // The phrase's notes by the bar they start in.
            std::vector<std::vector<const Note*>> byBar (static_cast<size_t> (phraseBars));
            // Sorting the notes by bar once lets each clip bar copy its own notes without
            // searching the phrase again. Notes starting outside the phrase are left out. The
            // pointers refer into phrase, which stays unchanged during the call.
            for (const auto& note : phrase)
            {
                const double bar = std::floor (note.start / 4.0);
                if (bar >= 0.0 && bar < phraseBars)
                    byBar[static_cast<size_t> (bar)].push_back (&note);
            }

            const int sectionStart = sections[static_cast<size_t> (seg.section)].start;
            const double clipBeats = 4.0 * seg.bars;
            for (int i = 0; i < seg.bars; ++i)
            {
                // Counts from the section's start, not the clip's. A clip from bar 14 in a section
                // from bar 16 with an eight-bar phrase has offsets -2, -1, 0, which become phrase
                // bars 6, 7, 0; adding phraseBars is what turns the negative remainders round.
                const int c = (((i + seg.startBar - sectionStart) % phraseBars) + phraseBars) % phraseBars;
                // The fade climbs but stays below full level: two ramp bars play at about 0.52 and
                // 0.68, a single one at 0.6, and the bars after that at 1.
                const double factor = i < seg.rampBars ? (i + 1) * 0.5 / (seg.rampBars + 1) + 0.35 : 1.0;
                for (const auto* note : byBar[static_cast<size_t> (c)])
                {
                    Note copy = *note;
                    // Takes the note out of its phrase bar and puts it in clip bar i: a start of
                    // 25.5 in phrase bar 6 is 1.5 within the bar, so 9.5 in clip bar 2.
                    copy.start = note->start - 4.0 * c + 4.0 * i;
                    // Only the end of the clip cuts a note; one that rings over a bar line inside
                    // the clip keeps its length.
                    copy.len = std::min (note->len, clipBeats - copy.start);
                    // At least 1, because a MIDI note-on with velocity 0 means note-off.
                    copy.vel = juce::jlimit (1, 127, static_cast<int> (std::round (note->vel * factor)));
                    if (copy.len > 0.01)
                        clip.notes.push_back (copy);
                }
            }
            return clip;
        }

        // Cuts the sections a part plays into chunks and hands them round the part's tracks; a
        // chunk that follows another track's chunk directly reaches back rampBars bars into it.
        std::vector<std::vector<Seg>> planSegments (const std::vector<Section>& sections, const Plays& plays,
                                                    int trackCount, int chunkBars, int rampBars)
        {
            // Holds at least one list even when there are no tracks, so the result is never empty.
            std::vector<std::vector<Seg>> result (static_cast<size_t> (std::max (trackCount, 1)));
            if (trackCount <= 0)
                return result;

            const bool ramps = rampBars > 0 && trackCount >= 2;
            // d is the bar where the last chunk ended and e the track that played it, -1 for none.
            // r hands out the tracks and runs on across sections; n counts the drops so far, the
            // current one included.
            int d = -1, e = -1, r = 0, n = 0;
            for (size_t i = 0; i < sections.size(); ++i)
            {
                const auto& section = sections[i];
                if (AIGenerator::sectionKind (section.name) == AIGenerator::dropKind)
                    ++n;

                if (! plays (section, n))
                {
                    // A section the part sits out breaks the chain, so the next chunk starts
                    // without a ramp.
                    e = -1;
                    continue;
                }
                if (section.len < 1)
                    continue;

                const int end = section.start + section.len;
                // A section's last chunk takes what is left: 20 bars in chunks of 8 give 8, 8 and
                // 4.
                for (int t = section.start; t < end; t += chunkBars)
                {
                    const int u = std::min (chunkBars, end - t);
                    const int track = trackCount > 1 ? (r++ % trackCount) : 0;
                    auto& list = result[static_cast<size_t> (track)];
                    // Chunks of the same section that meet on one track become one clip. With a
                    // single track that joins a whole 32-bar drop; with more tracks neighbouring
                    // chunks alternate, and none are joined.
                    if (! list.empty() && list.back().section == static_cast<int> (i)
                        && list.back().startBar + list.back().bars == t)
                    {
                        list.back().bars += u;
                    }
                    else
                    {
                        // Only a change of track without a gap gets a ramp. With two tracks and
                        // the first 16-bar section at bar 16, track 0 plays bars 16 to 23 and
                        // track 1 gets a ten-bar clip from bar 22, whose first two bars fade in
                        // under track 0.
                        const int ramp = (t == d && e >= 0 && e != track && ramps) ? rampBars : 0;
                        list.push_back ({ static_cast<int> (i), t - ramp, u + ramp, ramp });
                    }
                    e = track;
                    d = t + u;
                }
            }
            return result;
        }

        // Takes the notes by value, so the caller's phrase stays as it was and can be used for the
        // next track.
        std::vector<Note> transposed (std::vector<Note> notes, int semitones)
        {
            for (auto& n : notes)
                n.pitch += semitones;
            return notes;
        }

        // Lead notes in a break held on to the next note, at most two beats. Holding never
        // shortens: a note already longer than that keeps its length.
        void makeLegato (std::vector<Note>& notes)
        {
            if (notes.size() < 2)
                return;
            // Looks at each note and the one after it, so the last note keeps its own length.
            for (size_t k = 0; k + 1 < notes.size(); ++k)
            {
                // Needs the notes in order of start. A half-beat note with the next one 1 beat on
                // becomes 1 long, with the next one 3 beats on it becomes 2. Overlapping notes are
                // left alone.
                const double gap = notes[k + 1].start - notes[k].start;
                if (gap >= notes[k].len)
                    notes[k].len = std::max (notes[k].len, std::min (gap, 2.0));
            }
        }

        void addClips (Track& track, const std::vector<Seg>& segs, const std::vector<Note>& phrase, int phraseBars,
                       const std::vector<Section>& sections)
        {
            for (const auto& seg : segs)
            {
                auto clip = makeClip (seg, phrase, phraseBars, sections);
                // A segment that falls on silent bars of the phrase leaves no clip on the track.
                if (! clip.notes.empty())
                    track.clips.push_back (std::move (clip));
            }
        }
    }

    void AIGenerator::generate (DawEngine& engine, const AISpec& request, const juce::var& plan)
    {
        // The request held to what the page and the free-text reader can set: a tempo that is no
        // number is the style's own, a length that no song has is brought into range.
        AISpec spec = request;
        spec.bpm = std::isfinite (spec.bpm) ? juce::jlimit (60.0, 320.0, spec.bpm) : AISpec::defaultBpm (spec.style);
        spec.length = juce::jlimit (32, 320, (int) spec.length);

        // Widened to 64 bits before multiplying, so a large seed cannot overflow. Seed 2 at 174.5
        // gives 15838 + 174 = 16012. The request's tempo is used, not the plan's, so a planned
        // tempo does not change the starting point of the draws.
        juce::Random random (static_cast<juce::int64> (spec.seed) * 7919 + wholeTempo (spec.bpm));
        const bool hasPlan = plan.isObject();
        const auto family = AIMemory::family (spec.style);
        const int root = rootOf (spec);
        const auto steps = scaleSteps (spec.scale);
        auto& memory = aiMemory();

        // Everything below appends to the engine's lists, so they have to be emptied first.
        engine.clear();

        // Title and tempo.
        juce::String title = spec.title;
        // The request's own title wins over the plan's; titleFor gets the random source only when
        // both are empty.
        if (title.isEmpty() && hasPlan)
            title = planText (plan["title"]);
        if (title.isEmpty())
            title = titleFor (spec, random);
        engine.projectName = title;

        double tempo = spec.bpm;
        if (hasPlan)
        {
            const double planned = plan["bpm"];
            // Wider than the request's own 60 to 320, and spec.bpm is left alone, so the functions
            // that take spec still see the request's tempo.
            if (std::isfinite (planned) && planned > 40.0 && planned <= maxPlanBpm)
                tempo = planned;
        }
        engine.bpm.store (tempo);
        // An empty file detaches the new song from the project file that was open before.
        engine.projectFile = juce::File();

        // Sections: the plan's, a liked structure, or the default layout.
        std::vector<SecPlan> layout;
        if (hasPlan)
            layout = planSections (plan["sections"]);
        if (layout.empty())
        {
            const auto liked = memory.likedStructure (family, spec.length, random);
            // The chance is drawn only when there is a liked structure. It is used three times out
            // of four, so the default layout still comes up.
            if (! liked.empty() && random.nextFloat() < 0.75f)
            {
                int total = 0;
                for (const auto& [name, bars] : liked)
                {
                    // Written as a subtraction so that a huge remembered length cannot overflow
                    // the sum; total never exceeds maxSongBars.
                    if (layout.size() >= static_cast<size_t> (maxPlanSections) || bars > maxSongBars - total)
                        break;
                    SecPlan entry;
                    entry.name = name;
                    entry.bars = bars;
                    layout.push_back (entry);
                    total += bars;
                }
            }
        }
        if (layout.empty())
            layout = structureFor (spec);

        // Each section starts where the one before it ended. The ramps depend on this, since they
        // compare a start with the previous end for equality.
        int counter = 0;
        for (auto& entry : layout)
        {
            entry.colour = colourFor (entry.name);
            Section section;
            section.name = entry.name;
            section.start = counter;
            section.len = entry.bars;
            section.colour = entry.colour;
            engine.sections.push_back (section);
            counter += entry.bars;
        }
        // A reference to the engine's own list; no section is added from here on, so it and the
        // references taken from it stay valid.
        const auto& sections = engine.sections;

        // Kick: one clip per section but the breaks, drops handed round the kick tracks.
        if (spec.useKick)
        {
            // With the kick switched on, a count of 0 still gives one track, so the remainder by
            // count below is never by zero.
            const int count = clampCount (spec.kickTracks, 1, 3);
            std::vector<Track*> kicks;
            for (int m = 0; m < count; ++m)
            {
                auto* track = engine.addTrack (Track::kickKind, trackName ("ZAVOKICK", m), 7);
                if (track->kick != nullptr)
                    track->kick->params = kickParams (spec, m);
                // The engine holds its tracks by pointer, so these stay good while later calls add
                // more.
                kicks.push_back (track);
            }

            const auto planKicks = hasPlan ? plan["kickPattern"] : juce::var();
            // previous is the kick track that played last and previousEnd the bar it stopped at. A
            // break resets previous, so the kick after it comes in without a fade.
            int drops = 0, previous = -1, previousEnd = -1;
            for (size_t i = 0; i < sections.size(); ++i)
            {
                const auto& section = sections[i];
                const int kind = sectionKind (section.name);
                if (kind == breakKind)
                {
                    previous = -1;
                    continue;
                }

                // Three sources in rising order: the default for the kind, what the memory makes
                // of it, then the plan's number.
                int pattern = memory.kickFor (family, kind, defaultKickPattern (kind, spec), random);
                // The key has to equal the section's name exactly, and planSections has put the
                // plan's names in upper case.
                const auto planned = memberNamed (planKicks, section.name);
                // Only a JSON integer counts; a fraction or a string leaves the pattern as chosen.
                if (planned.isInt() || planned.isInt64())
                    pattern = ainum::asInt (planned);

                // Only drops move round: with two kick tracks they go 0, 1, 0, while the other
                // kinds stay on track 0.
                const int target = kind == dropKind ? drops % count : 0;
                const auto notes = KickPatterns::pattern (pattern, section.len);
                Seg seg { static_cast<int> (i), section.start, section.len, 0 };
                // A kick that takes over from another track starts a bar early. A drop at bar 40
                // on track 1 after a build on track 0 gets a clip from bar 39, whose first bar is
                // the pattern's last one at 0.6 of its velocity.
                if (previous != -1 && previous != target && previousEnd == section.start)
                {
                    seg.startBar -= 1;
                    seg.bars += 1;
                    seg.rampBars = 1;
                }
                kicks[static_cast<size_t> (target)]->clips.push_back (makeClip (seg, notes, section.len, sections));

                previousEnd = section.start + section.len;
                previous = target;
                if (kind == dropKind)
                    ++drops;
            }
        }

        // Drums: the drum pattern, percussion and fills, one clip per section that has notes.
        if (spec.useDrums)
        {
            // The upper limit matches the three entries of the name and pan tables below; raising
            // it means extending both.
            const int count = clampCount (spec.drumTracks, 1, 3);
            static const char* const names[3] = { "DRUMS", "PERCUSSIE", "FILLS" };
            static const float pans[3] = { 0.0f, 0.2f, -0.15f };
            for (int m = 0; m < count; ++m)
            {
                auto* track = engine.addTrack (Track::drumsKind, names[m], 2);
                for (const auto& section : sections)
                {
                    // Track by track, then section by section: percussion draws as it goes, so
                    // adding a drum track can change the acid, lead and bass that follow.
                    const int kind = sectionKind (section.name);
                    auto notes = m == 0 ? drumsFor (kind, section.len, spec, random)
                                        : percFor (kind, section.len, spec, random, m);
                    if (notes.empty())
                        continue;
                    auto clip = noteClip (section.start, section.len);
                    clip.notes = std::move (notes);
                    track->clips.push_back (std::move (clip));
                }
                track->vol.store (m == 0 ? 0.7f : 0.45f);
                track->pan.store (pans[m]);
            }
        }

        // Acid: a one-bar riff and its variation, four bars each, on every acid track.
        {
            // Stays empty with acid off; count is then 0 and no track is made.
            std::vector<Note> riffA;
            if (spec.useAcid)
                riffA = hasPlan && plan["acidRiff"].isArray() ? riffFromPlan (plan["acidRiff"], root + 36)
                                                               : acidLearned (spec, steps, root + 36, random);
            // Below complexity 3 the second half repeats the first.
            const auto riffB = spec.complexity < 3 ? riffA : variation (riffA, steps, root, random, 0.25f);

            const int count = spec.useAcid ? clampCount (spec.acidTracks, 1, 4) : 0;
            const Plays plays = [&spec] (const Section& section, int)
            {
                const int kind = sectionKind (section.name);
                return kind == buildKind || kind == dropKind || (kind == breakKind && spec.acidity >= 4)
                       || (kind == otherKind && spec.energy >= 4);
            };
            // Chunks as long as the eight-bar phrase, with two bars of fade where another track
            // takes over.
            const auto segs = planSegments (sections, plays, count, 8, 2);

            for (int t = 0; t < count; ++t)
            {
                auto* track = engine.addTrack (Track::instrumentKind, trackName ("ACID", t), t % 2 == 1 ? 6 : 0);
                setPreset (*track, acidPresetFor (spec, t));

                auto a = riffA, b = riffB;
                // The further tracks vary the original riff, not each other, by 0.25, 0.3 and 0.35
                // in turn. Only the third goes up an octave.
                if (t > 0)
                {
                    a = variation (riffA, steps, root, random, 0.2f + 0.05f * static_cast<float> (t));
                    b = variation (riffB, steps, root, random, 0.2f);
                    if (t == 2)
                    {
                        a = transposed (a, 12);
                        b = transposed (b, 12);
                    }
                }

                // The one-bar riffs laid out as a, a, a, a, b, b, b, b. Each note is copied before
                // it is moved, so the riffs keep their starts within the bar.
                std::vector<Note> phrase;
                for (int bar = 0; bar < 8; ++bar)
                    for (auto note : bar < 4 ? a : b)
                    {
                        note.start += 4.0 * bar;
                        phrase.push_back (note);
                    }

                addClips (*track, segs[static_cast<size_t> (t)], phrase, 8, sections);
                track->vol.store (t == 0 ? 0.75f : 0.68f);
                track->pan.store (0.0f);
                track->duck.store (spec.useSidechain);
                if (spec.useSends)
                    track->sendB.store (0.18f);
            }
        }

        // Lead: an eight-bar motif in the breaks and in the second drop (every drop with three
        // leads or more); in breaks of the melodic styles its notes are held on.
        {
            std::vector<Note> motif;
            if (spec.useLead)
                motif = hasPlan && plan["leadRiff"].isArray() ? leadFromPlan (plan["leadRiff"], root + 60)
                                                               : leadMotif (spec, steps, root + 60, random);

            const int count = spec.useLead ? clampCount (spec.leadTracks, 1, 4) : 0;
            // With one or two leads DROP 1 stays without a lead and DROP 2 gets one; from three
            // leads on the name no longer matters.
            const Plays plays = [count] (const Section& section, int)
            {
                const int kind = sectionKind (section.name);
                return kind == breakKind || (kind == dropKind && (section.name.contains ("2") || count >= 3));
            };
            const auto segs = planSegments (sections, plays, count, 8, 2);
            const bool legatoBreaks = family == "STYLE" || family == "TRANCE" || spec.style == "FRENCHCORE";

            for (int t = 0; t < count; ++t)
            {
                auto* track = engine.addTrack (Track::instrumentKind, trackName ("LEAD", t), t % 2 == 1 ? 4 : 1);
                setPreset (*track, t == 0 ? leadPreset (spec) : altLeadPreset (spec, t));

                auto notes = motif;
                // The first lead plays the motif untouched; the fourth is both varied and an
                // octave up.
                if (t > 0)
                    notes = variation (motif, steps, root, random, 0.3f);
                if (t == 3)
                    notes = transposed (notes, 12);

                // Not addClips, because the notes are held on in the finished clip, where the
                // looped bars already follow one another. A held note ends no later than the next
                // one starts, so it stays inside the clip.
                for (const auto& seg : segs[static_cast<size_t> (t)])
                {
                    auto clip = makeClip (seg, notes, 8, sections);
                    if (legatoBreaks && sectionKind (sections[static_cast<size_t> (seg.section)].name) == breakKind)
                        makeLegato (clip.notes);
                    if (! clip.notes.empty())
                        track->clips.push_back (std::move (clip));
                }
                track->vol.store (t == 0 ? 0.48f : 0.44f);
                track->duck.store (spec.useSidechain);
                if (spec.useSends)
                {
                    track->sendA.store (0.3f);
                    track->sendB.store (0.18f);
                }
            }
        }

        // Bass: four-bar lines in the drops, and in the builds with energy.
        {
            // Bass has no switch: a count of 0 turns it off, as it does for the pads and the
            // effects.
            const int count = clampCount (spec.bassTracks, 0, 3);
            const Plays plays = [&spec] (const Section& section, int)
            {
                const int kind = sectionKind (section.name);
                return kind == dropKind || (kind == buildKind && spec.energy >= 3);
            };
            const auto segs = planSegments (sections, plays, count, 8, 1);
            for (int t = 0; t < count; ++t)
            {
                auto* track = engine.addTrack (Track::instrumentKind, trackName ("BAS", t), 3);
                setPreset (*track, bassPreset (spec, t));
                // The second bass sits an octave above the others. Each track gets a line of its
                // own, drawn from the shared source.
                const auto line = bassLine (spec, steps, t == 1 ? root + 36 : root + 24, random, t);
                addClips (*track, segs[static_cast<size_t> (t)], line, 4, sections);
                track->vol.store (0.58f);
                // The bass ducks whatever useSidechain says, unlike the acid, lead and pad tracks.
                track->duck.store (true);
            }
        }

        // Pads: chords from a source of their own, so they follow the seed alone.
        {
            juce::Random padRandom (static_cast<juce::int64> (spec.seed) * 31 + 7);
            // Made even when there are no pad tracks; with a separate source that leaves the
            // effects and all other parts unchanged.
            const auto chords = padChords (spec, steps, root + 48, padRandom);
            const int count = clampCount (spec.padTracks, 0, 2);
            const Plays plays = [] (const Section& section, int)
            {
                const int kind = sectionKind (section.name);
                return kind == introKind || kind == breakKind || kind == otherKind;
            };
            const auto segs = planSegments (sections, plays, count, 8, 2);
            for (int t = 0; t < count; ++t)
            {
                auto* track = engine.addTrack (Track::instrumentKind, trackName ("PAD", t), 5);
                setPreset (*track, padPreset (spec, t));
                // Both pads share the same chords, the second an octave higher.
                addClips (*track, segs[static_cast<size_t> (t)], t == 1 ? transposed (chords, 12) : chords, 8, sections);
                track->vol.store (0.34f);
                track->duck.store (spec.useSidechain);
                if (spec.useSends)
                    track->sendA.store (0.4f);
            }
        }

        // Effects: a rise into every drop, a down sweep at the start of each drop.
        {
            const int count = clampCount (spec.fxTracks, 0, 2);
            for (int t = 0; t < count; ++t)
            {
                auto* track = engine.addTrack (Track::instrumentKind, trackName ("FX", t), 6);
                setPreset (*track, fxPreset (t));
                for (size_t i = 0; i < sections.size(); ++i)
                {
                    const auto& section = sections[i];
                    auto clip = noteClip (section.start, section.len);
                    if (t == 0)
                    {
                        // The rise belongs to the section before the drop, so the last section,
                        // with nothing after it, is ruled out before looking ahead.
                        if (i + 1 < sections.size() && sectionKind (sections[i + 1].name) == dropKind)
                        {
                            // At most eight bars, ending with the section: 16 bars give a note
                            // from beat 32 lasting 32 beats, four bars give one from beat 0
                            // lasting 16.
                            const int rise = std::min (section.len, 8);
                            clip.notes.push_back ({ (section.len - rise) * 4.0, rise * 4.0, root + 60, 110 });
                        }
                    }
                    else if (sectionKind (section.name) == dropKind)
                    {
                        clip.notes.push_back ({ 0.0, 8.0, root + 48, 120 });
                    }
                    if (! clip.notes.empty())
                        track->clips.push_back (std::move (clip));
                }
                track->vol.store (0.42f);
                if (spec.useSends)
                {
                    track->sendA.store (0.5f);
                    track->sendB.store (0.3f);
                }
            }
        }

        // The request's note shape on every note clip, without the aspects a drum or kick
        // track does not take.
        if (spec.shape.isActive())
        {
            for (auto& track : engine.tracks)
            {
                for (auto& clip : track->clips)
                {
                    if (! clip.noteClip || clip.notes.empty())
                        continue;
                    // Each clip gets its own copy, so switching aspects off for drums and kick
                    // leaves the request's shape whole for the next clip.
                    clip.shape = spec.shape;
                    if (track->kind != Track::instrumentKind)
                    {
                        clip.shape.on[NoteShape::length] = false;
                        clip.shape.on[NoteShape::melody] = false;
                    }
                    if (track->kind == Track::kickKind)
                        clip.shape.on[NoteShape::speed] = false;
                    // Taking aspects away can leave nothing active; such a clip is reset and its
                    // notes stay as written.
                    if (clip.shape.isActive())
                        clip.reshape (track->kind != Track::instrumentKind);
                    else
                        clip.shape.reset();
                }
            }
        }

        // After the variations, octave steps and shaping, since no later step here edits a note.
        // shapeBase is folded as well, so both note lists keep to the range.
        for (auto& track : engine.tracks)
            for (auto& clip : track->clips)
            {
                foldIntoMidiRange (clip.notes);
                foldIntoMidiRange (clip.shapeBase);
            }

        // Energy 1 gives 0.63 and energy 5 gives 0.95.
        engine.scAmount.store (static_cast<float> (spec.energy * 0.08 + 0.55));
        engine.revSize.store (spec.darkness >= 4 ? 0.85f : 0.65f);
        engine.loop.store (false);
        engine.position.store (0.0);

        // Waits until clips, levels and sends are all in place, so each track is synced once in
        // its final state.
        for (int i = 0; i < static_cast<int> (engine.tracks.size()); ++i)
            engine.syncTrack (i);
        engine.rebuildTempo();
    }

    // Notes the section names and lengths, and per section kind the number of the kick pattern
    // that fits best. Without a kick track, or for a kind where nothing fits, the kick entry is
    // simply absent.
    StructMem AIGenerator::structureOf (const DawEngine& engine, const juce::String& style, int rating)
    {
        StructMem result;
        result.family = AIMemory::family (style);
        result.rating = rating;
        for (const auto& section : engine.sections)
            result.sections.push_back ({ section.name, static_cast<int> (section.len) });

        // The first kick track is enough for a generated song: it plays every kind that has a
        // kick, and the first drop goes to it.
        const Track* kick = nullptr;
        for (const auto& track : engine.tracks)
        {
            if (track->kind == Track::kickKind)
            {
                kick = track.get();
                break;
            }
        }
        if (kick == nullptr)
            return result;

        for (const auto& section : engine.sections)
        {
            const int kind = sectionKind (section.name);
            // The first section of a kind that yields a pattern settles it; one that yields none
            // leaves the kind open for a later section.
            if (result.kick.count (kind) != 0)
                continue;

            const Clip* found = nullptr;
            for (const auto& clip : kick->clips)
            {
                // The start has to match exactly, so a clip that begins a bar early for its fade
                // is passed over.
                if (clip.start == section.start && clip.noteClip && ! clip.notes.empty())
                {
                    found = &clip;
                    break;
                }
            }
            if (found == nullptr)
                continue;

            std::vector<double> starts;
            // The first four bars, 16 beats, are compared, the same stretch the candidate patterns
            // are made for below.
            for (const auto& note : found->notes)
                if (note.start < 16.0)
                    starts.push_back (note.start);
            const int c = static_cast<int> (starts.size());

            int best = 0;
            int bestScore = std::numeric_limits<int>::min();
            for (int i = 1; i <= KickPatterns::count; ++i)
            {
                const auto pattern = KickPatterns::pattern (i, std::min (static_cast<int> (found->len), 4));
                int m = 0;
                for (double start : starts)
                {
                    // Finds the first pattern note no earlier than 0.01 beat before the start,
                    // then checks that it is no more than 0.01 after it. The binary search needs
                    // the pattern in order of start.
                    const auto near = std::lower_bound (pattern.begin(), pattern.end(), start - 0.01,
                                                        [] (const Note& n, double s) { return n.start < s; });
                    if (near != pattern.end() && near->start <= start + 0.01)
                        ++m;
                }
                // Matches minus the difference in note count, so a busy pattern does not win just
                // by covering everything. For 16 starts, an identical pattern scores 16, while one
                // of 32 notes that contains them all scores 0.
                const int score = m - std::abs (c - static_cast<int> (pattern.size()));
                // On a tie the lower pattern number stays.
                if (score > bestScore)
                {
                    bestScore = score;
                    best = i;
                }
            }
            // Below zero the counts differ by more than the notes that match, and the kick is
            // taken as none of the known patterns.
            if (bestScore >= 0)
                result.kick[kind] = best;
        }
        return result;
    }
}
