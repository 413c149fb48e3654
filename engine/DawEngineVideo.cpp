// Video clips on video tracks: their lengths from the files, and the beat montage.

#include "engine/DawEngine.h"
#include "video/core/VideoMF.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Gives null for an index out of range and for a track of another kind; both callers then
        // add a new video track.
        Track* videoTrackAt (std::vector<std::unique_ptr<Track>>& tracks, int index)
        {
            if (index < 0 || index >= (int) tracks.size() || tracks[(size_t) index]->kind != Track::videoKind)
                return nullptr;
            return tracks[(size_t) index].get();
        }
    }

    // Returns 0 for a file that can't be opened or has no usable length, which the callers treat
    // as an unknown length.
    double DawEngine::videoDuration (const juce::File& file)
    {
        VideoReader reader;
        if (! reader.open (file))
            return 0.0;
        return std::isfinite (reader.duration) ? juce::jmax (0.0, reader.duration) : 0.0;
    }

    Track* DawEngine::addVideoClip (int trackIndex, const juce::File& file, int bar)
    {
        auto* track = videoTrackAt (tracks, trackIndex);
        if (track == nullptr)
            track = addTrack (Track::videoKind, "VIDEO", 1);

        Clip clip;
        clip.start = juce::jmax (0, bar);
        clip.file = file.getFullPathName();

        const double d = videoDuration (file);
        if (d <= 0.0)
        {
            clip.len = unreadableVideoBars;
        }
        else
        {
            // A bar lasts 240 / bpm seconds, so at 120 bpm 10 s is 5 bars. The 0.02 lets a file of
            // 10.03 s stay at 5, while 10.1 s becomes 6.
            const double barsLong = std::ceil (bpm.load() * d / 240.0 - 0.02);
            clip.len = (int) juce::jlimit (1.0, (double) maxVideoClipBars, std::isfinite (barsLong) ? barsLong : 1.0);
        }

        // Video clips make no sound: no play list to rebuild.
        track->clips.push_back (std::move (clip));
        log ("video: " + file.getFileName() + " " + juce::String (d, 1) + " s");
        return track;
    }

    // Fills the bars from fromBar up to toBar with shots of barsPerShot bars, taking the files in
    // turn or at random. A seed other than zero gives the same choices again for the same input.
    void DawEngine::videoMontage (int trackIndex, const juce::StringArray& files, int fromBar, int toBar,
                                  int barsPerShot, bool random, juce::int64 seed)
    {
        if (fromBar >= toBar || files.isEmpty() || barsPerShot < 1)
            return;

        auto* track = videoTrackAt (tracks, trackIndex);
        if (track == nullptr)
            track = addTrack (Track::videoKind, "MONTAGE", 1);

        const int n = files.size();
        std::vector<double> dur;
        // One entry per file, in the same order, because h indexes both lists. An unreadable file
        // or relative path gets 0 and still takes its turn.
        for (const auto& f : files)
            dur.push_back (juce::File::isAbsolutePath (f) ? videoDuration (juce::File (f)) : 0.0);

        // The floor of 20 bpm keeps the division valid and a bar at 12 seconds at most.
        const double tempo = juce::jmax (bpm.load(), 20.0);
        const double spb = 240.0 / tempo;

        // What lies outside the range stays; clips across its edges are cut there.
        std::vector<Clip> kept;
        // One clip can leave two pieces: with a range of 4 to 8, a clip over bars 0 to 16 keeps 0
        // to 4 and 8 to 16.
        for (const auto& c : track->clips)
        {
            const int s = c.start;
            const int e = c.start + c.len;
            if (e <= fromBar || s >= toBar)
            {
                kept.push_back (c);
                continue;
            }
            if (s < fromBar)
                kept.push_back (trimClip (c, s, fromBar, 0.0));
            if (e > toBar)
                kept.push_back (trimClip (c, toBar, e, spb));
        }

        juce::Random rng (seed != 0 ? seed : juce::Random::getSystemRandom().nextInt64());
        std::vector<double> cursor ((size_t) n, 0.0);
        int previous = -1;
        int k = 0;
        for (int b = fromBar; b < toBar; b += barsPerShot)
        {
            int h = 0;
            if (random)
            {
                h = rng.nextInt (n);
                // Avoids the same file twice in a row by taking the next one; with a single file a
                // repeat can't be avoided.
                if (n > 1 && h == previous)
                    h = (previous + 1) % n;
            }
            else
            {
                h = k % n;
            }

            // The last shot is shortened to end at toBar: 10 bars in shots of 4 become 4, 4 and 2.
            const int len = juce::jmin (barsPerShot, toBar - b);
            const double o = len * spb;
            const double d = dur[(size_t) h];
            double offset = 0.0;
            if (random)
            {
                // The start is chosen so that the whole shot fits in the file: 10 s with a 2 s
                // shot starts somewhere from 0 up to 8. A file no longer than the shot starts at
                // 0.
                offset = d > o ? rng.nextDouble() * (d - o) : 0.0;
            }
            else
            {
                // Each file continues where its own last shot ended. With 5 s of file and 2 s
                // shots the offsets run 0, 2, 0, since a third shot would need 6 s. With an
                // unknown length the offset just keeps growing.
                const double t = cursor[(size_t) h];
                offset = t;
                // The next shot of the file would run past its end: it starts over.
                cursor[(size_t) h] = (d > 0.0 && d < t + 2.0 * o) ? 0.0 : t + o;
            }

            Clip shot;
            shot.start = b;
            shot.len = len;
            shot.file = files[h];
            shot.offset = offset;
            kept.push_back (std::move (shot));
            ++k;
            previous = h;
        }

        // The list is not in order of start: pieces kept from after the range come before the
        // shots.
        track->clips = std::move (kept);
        log ("montage: " + juce::String (k) + " shots, elke " + juce::String (barsPerShot) + " maten");
    }
}
