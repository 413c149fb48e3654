/*
 * Creates tracks and turns their clips into the lists used for playing. addTrack has makeTrack
 * finish a track before it joins the list under lock. syncTrack sorts a copy of the clips, builds
 * play clips or notes from it and swaps them in under the track's playLock. For tracks with an
 * instrument, the same sorted clips also become the blocks of the instrument's song. A change to
 * the clips reaches these lists when syncTrack runs.
 */
#include "DawEngine.h"
#include "engine/InstrumentTracks.h"

namespace zdaw
{
    namespace
    {
        // Note starts count from the clip's first beat and are shifted to song beats here. A clip
        // at bar 2 with len 1 spans beats 8 to 12, so a note at 3.5 with length 2 plays from 11.5
        // and is cut at 12.
        std::vector<PlayNote> buildPlayNotes (const std::vector<Clip>& clips)
        {
            std::vector<PlayNote> notes;
            for (const auto& clip : clips)
            {
                if (! clip.noteClip)
                    continue;

                const double clipStart = clip.start * 4.0;
                const double clipEnd = (static_cast<double> (clip.start) + clip.len) * 4.0;
                for (const auto& note : clip.notes)
                {
                    const double start = note.start + clipStart;
                    if (! (start >= clipStart && start < clipEnd))   // also drops non-finite starts
                        continue;

                    PlayNote play;
                    play.start = start;
                    play.end = std::min (start + std::max (note.len, 0.01), clipEnd);
                    // A length that is not a number passes through std::max and std::min
                    // unchanged, so the end is checked again and the note gets the shortest
                    // length.
                    if (! (play.end > start))
                        play.end = std::min (start + 0.01, clipEnd);
                    play.pitch = juce::jlimit (0, 127, note.pitch);
                    // Never 0, because MIDI reads a note-on with velocity 0 as a note-off.
                    play.vel = static_cast<uint8_t> (juce::jlimit (1, 127, note.vel));
                    notes.push_back (play);
                }
            }

            std::stable_sort (notes.begin(), notes.end(),
                              [] (const PlayNote& a, const PlayNote& b) { return a.start < b.start; });
            return notes;
        }
    }

    Track* DawEngine::addTrack (int kind, const juce::String& name, int colour)
    {
        auto track = makeTrack (kind, name, colour);
        // Taken before the move below empties the pointer. It stays valid when the vector grows,
        // since only the unique_ptrs move, not the tracks.
        auto* added = track.get();
        int index = 0;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            tracks.push_back (std::move (track));
            index = static_cast<int> (tracks.size()) - 1;
        }

        // Even without clips the instrument's song must be written: it becomes one empty block of
        // 4 bars.
        if (kind == Track::instrumentKind || kind == Track::drumsKind)
            syncTrack (index);

        return added;
    }

    std::unique_ptr<Track> DawEngine::makeTrack (int kind, const juce::String& name, int colour)
    {
        auto track = std::make_unique<Track>();
        track->name = name;
        track->kind = kind;
        track->colour = colour;

        // A block size not yet set counts as 1, so the buffer is never empty.
        const int workSamples = 2 * std::max (1, blockSize.load());
        track->work.setSize (2, workSamples);

        if (Track::playsNotes (kind))
            track->midi.ensureSize (Track::midiReserveBytes);

        if (kind == Track::kickKind)
        {
            track->kick = std::make_unique<KickSynth>();
            track->kick->params = KickParams::fromPreset ("GABBER");
            track->kick->prepare (sampleRate.load());
        }

        if (kind == Track::instrumentKind || kind == Track::drumsKind)
        {
            track->instrument = std::make_unique<ZavoVSTProcessor>();
            InstrumentTracks::studioInit (*track->instrument);
            preparePlug (*track->instrument);
            sizeWorkBuffer (*track);
        }

        return track;
    }

    void DawEngine::syncTrack (int index)
    {
        if (index < 0 || index >= static_cast<int> (tracks.size()))
            return;

        auto& track = *tracks[static_cast<size_t> (index)];
        if (track.kind == Track::videoKind)
            return;

        // The sort works on a copy, so the track's own clip order and the indices into it stay as
        // they are.
        auto sorted = track.clips;
        std::stable_sort (sorted.begin(), sorted.end(),
                          [] (const Clip& a, const Clip& b) { return a.start < b.start; });

        // This covers an instrument track with note clips or with no clips at all. One with only
        // pattern clips keeps its play mode.
        if (track.kind == Track::instrumentKind && track.instrument != nullptr && InstrumentTracks::needsKeys (sorted))
            InstrumentTracks::keepKeysMode (*track.instrument);

        if (track.kind == Track::audioKind)
        {
            std::vector<PlayClip> clips;
            clips.reserve (sorted.size());
            for (const auto& clip : sorted)
            {
                PlayClip play;
                play.startBeat = clip.start * 4.0;
                play.endBeat = (static_cast<double> (clip.start) + clip.len) * 4.0;
                // Loading can mean decoding a whole file, so it is done before playLock is taken.
                // If it fails, the clip stays in the list without a sample.
                if (clip.file.isNotEmpty())
                    play.sample = loadSample (juce::File (clip.file));
                play.gain = clip.gain;
                play.loop = clip.loop;
                play.fit = clip.fit;
                play.offset = clip.offset;
                play.fadeIn = clip.fadeIn;
                play.fadeOut = clip.fadeOut;
                play.srcBpm = clip.srcBpm;
                clips.push_back (std::move (play));
            }

            {
                const juce::SpinLock::ScopedLockType sl (track.playLock);
                track.playClips.swap (clips);
            }
            return;   // the old list and its sample shares go here, outside the lock
        }

        auto notes = buildPlayNotes (sorted);
        {
            const juce::SpinLock::ScopedLockType sl (track.playLock);
            track.playNotes.swap (notes);
        }

        // A kick track has no instrument, so for it the note list is all there is to update.
        if (track.instrument != nullptr)
            InstrumentTracks::rewriteSong (*track.instrument,
                                           InstrumentTracks::songBlocks (sorted, track.kind == Track::drumsKind));
    }

    // An index in scKey that exists wins, whatever the track's kind. Otherwise the whole list is
    // searched for a kick track before drums are considered: with audio, drums and kick in that
    // order the result is 2. With neither kind it is -1.
    int32_t DawEngine::keyTrack() const
    {
        const int key = scKey.load();
        if (key >= 0 && key < static_cast<int> (tracks.size()))
            return key;

        for (const int kind : { static_cast<int> (Track::kickKind), static_cast<int> (Track::drumsKind) })
            for (size_t i = 0; i < tracks.size(); ++i)
                if (tracks[i]->kind == kind)
                    return static_cast<int32_t> (i);

        return -1;
    }
}
