#include "DawEngine.h"

// Note recording, message-thread side: the audio thread writes one RecEvent per live note-on or
// note-off into recFifo while REC is on and the transport plays; the 30 Hz drain here turns them
// into notes. Note-ons wait in recHeld until their note-off; the note then lands in the clip that
// covers its start bar, found, grown or made by recordClip.

namespace zdaw
{
    namespace
    {
        constexpr double shortestRecordedNote = 0.05;   // beats
        constexpr double reversedNoteLength = 0.25;     // a note-off before its note-on
        constexpr double shortestClosedNote = 0.25;     // a note still held when the take ends

        bool overlaps (const Clip& clip, int start, int len) noexcept
        {
            return clip.start < start + len && start < clip.start + clip.len;
        }

        // Appends the note when its start lies inside the clip.
        bool appendNote (Clip& clip, double onBeat, double length, int note, int vel)
        {
            const double startInClip = onBeat - 4.0 * clip.start;
            if (! (startInClip >= 0.0 && startInClip < 4.0 * clip.len))
                return false;
            clip.notes.push_back ({ startInClip, length, note, vel });
            return true;
        }
    }

    void DawEngine::rememberRecordClip (int trackIndex, int clipIndex) noexcept
    {
        const auto& track = *tracks[(size_t) trackIndex];
        const auto& clip = track.clips[(size_t) clipIndex];
        recClipTrack = trackIndex;
        recClipIndex = clipIndex;
        recClipOwner = &track;
        recClipStart = clip.start;
        recClipLen = clip.len;
    }

    Clip* DawEngine::recordClip (int trackIndex, double beat)
    {
        if (trackIndex < 0 || trackIndex >= (int) tracks.size() || ! std::isfinite (beat))
            return nullptr;

        auto& track = *tracks[(size_t) trackIndex];
        if (! Track::playsNotes (track.kind))   // audio and video tracks take no notes
            return nullptr;

        const auto bar = (int) juce::jlimit (0.0, 1.0e7, std::floor (beat / 4.0));
        auto& clips = track.clips;

        // The clip that took the last note, followed to wherever an edit of the clip list has
        // put it; when no note clip of its bars is left, the search starts afresh.
        if (trackIndex == recClipTrack && recClipOwner != &track)
            forgetRecordClip();   // another track now stands at that index

        if (trackIndex == recClipTrack)
        {
            const auto isRemembered = [this] (const Clip& c)
            {
                return c.noteClip && c.start == recClipStart && c.len == recClipLen;
            };

            if (recClipIndex < 0 || recClipIndex >= (int) clips.size()
                || ! isRemembered (clips[(size_t) recClipIndex]))
            {
                const auto found = std::find_if (clips.begin(), clips.end(), isRemembered);
                if (found == clips.end())
                    forgetRecordClip();
                else
                    recClipIndex = (int32_t) std::distance (clips.begin(), found);
            }
        }

        if (recClipTrack == trackIndex && recClipIndex >= 0)
        {
            auto& clip = clips[(size_t) recClipIndex];
            if (bar >= clip.start && bar < clip.start + clip.len)
                return &clip;

            if (bar >= clip.start + clip.len)
            {
                clip.len = bar - clip.start + 1;   // the clip grows to take the new bar
                recClipLen = clip.len;
                return &clip;
            }
        }

        for (size_t i = 0; i < clips.size(); ++i)
        {
            if (clips[i].noteClip && clips[i].start <= bar && bar < clips[i].start + clips[i].len)
            {
                rememberRecordClip (trackIndex, (int) i);
                return &clips[i];
            }
        }

        Clip made;
        made.noteClip = true;
        made.start = bar;
        made.len = 4;
        if (loop.load())
        {
            const int from = loopStart.load(), to = loopEnd.load();
            made.len = juce::jmax (1, to - bar);
            if (from <= bar && bar < to)
            {
                made.start = from;
                made.len = to - from;
            }
        }

        for (const auto& clip : clips)
        {
            if (! clip.noteClip && overlaps (clip, made.start, made.len))
            {
                made.start = bar;
                made.len = 1;
                break;
            }
        }

        clips.push_back (std::move (made));
        rememberRecordClip (trackIndex, (int) clips.size() - 1);
        return &clips.back();
    }

    void DawEngine::drainRecording()
    {
        const int ready = recFifo.getNumReady();
        bool closeHeld = true;
        if (playing.load())
        {
            if (ready > 0)
            {
                closeHeld = ! recording.load();
            }
            else
            {
                if (recording.load())
                    return;
                if (recHeld.empty())
                {
                    forgetRecordClip();
                    return;
                }
            }
        }
        else if (ready == 0 && recHeld.empty())
        {
            forgetRecordClip();
            return;
        }

        std::vector<RecEvent> events;
        events.reserve ((size_t) ready);
        {
            const auto scope = recFifo.read (ready);
            for (int i = 0; i < scope.blockSize1; ++i)
                events.push_back (recEvents[(size_t) (scope.startIndex1 + i)]);
            for (int i = 0; i < scope.blockSize2; ++i)
                events.push_back (recEvents[(size_t) (scope.startIndex2 + i)]);
        }

        std::vector<int> touched;
        const auto mark = [&touched] (int index)
        {
            if (std::find (touched.begin(), touched.end(), index) == touched.end())
                touched.push_back (index);
        };

        for (const auto& event : events)
        {
            if (! std::isfinite (event.beat))
                continue;

            if (event.vel > 0)
            {
                recHeld[event.note] = { event.beat, event.vel };
                continue;
            }

            const auto held = recHeld.find (event.note);
            if (held == recHeld.end())
                continue;   // a note-off whose note-on was never recorded

            const auto [onBeat, onVel] = held->second;
            recHeld.erase (held);

            if (auto* clip = recordClip (event.track, onBeat))
            {
                double length = event.beat - onBeat;
                if (length < 0.0)
                    length = reversedNoteLength;
                length = juce::jmax (length, shortestRecordedNote);
                appendNote (*clip, onBeat, length, event.note, onVel);
            }
            mark (event.track);
        }

        if (closeHeld)
        {
            const double now = position.load();
            const int live = liveTrack.load();
            for (const auto& [note, held] : recHeld)
            {
                if (auto* clip = recordClip (live, held.first))
                    appendNote (*clip, held.first, juce::jmax (now - held.first, shortestClosedNote), note, held.second);
                mark (live);
            }
            recHeld.clear();
            forgetRecordClip();
        }

        std::sort (touched.begin(), touched.end());
        for (const int index : touched)
            syncTrack (index);
    }
}
