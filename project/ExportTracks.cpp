// Exports of single tracks: stems and bounces. Both render one track alone by soloing it; the
// job changes solo, mute and send values only under the engine lock, finds every track through
// its uid, and gives each track back what it had. While a job's solo or sends differ from the
// user's, the engine stays offline, so the audio callback never plays a stem's solo between two
// renders.

#include "Export.h"

#include "app/core/Settings.h"
#include "engine/DawEngine.h"
#include "platform/Files.h"

#include <optional>

namespace zdaw
{
    namespace
    {
        class SoloScope
        {
        public:
            explicit SoloScope (DawEngine& e) : engine (e) {}
            ~SoloScope() { restore(); }

            // Every track's solo becomes (it is the track `only`), every mute off. False, changing
            // nothing, when no track has that uid any more.
            bool soloAlone (uint64_t only)
            {
                const juce::SpinLock::ScopedLockType sl (engine.lock);
                if (find (only) == nullptr)
                    return false;
                hold();
                remember();
                for (auto& t : engine.tracks)
                {
                    t->solo = t->uid == only;
                    t->mute = false;
                }
                return true;
            }

            // The track's send A and B become 0 until restore.
            bool silenceSends (uint64_t uid)
            {
                const juce::SpinLock::ScopedLockType sl (engine.lock);
                auto* t = find (uid);
                if (t == nullptr)
                    return false;
                hold();
                if (! sends.has_value())
                    sends = SavedSends { uid, t->sendA.load(), t->sendB.load() };
                t->sendA = 0.0f;
                t->sendB = 0.0f;
                return true;
            }

            // Solo and mute of every track still there, then the sends.
            void restore()
            {
                const juce::SpinLock::ScopedLockType sl (engine.lock);
                for (auto& t : engine.tracks)
                    for (const auto& s : saved)
                        if (s.uid == t->uid)
                        {
                            t->solo = s.solo;
                            t->mute = s.mute;
                        }
                if (sends.has_value())
                    if (auto* t = find (sends->uid))
                    {
                        t->sendA = sends->a;
                        t->sendB = sends->b;
                    }
                saved.clear();
                sends.reset();
                if (holding)
                    engine.offline = false;
                holding = false;
            }

        private:
            struct Saved
            {
                uint64_t uid;
                bool solo, mute;
            };

            struct SavedSends
            {
                uint64_t uid;
                float a, b;
            };

            // Called under the engine lock, before the first change.
            void hold()
            {
                if (! holding)
                    engine.offline = true;
                holding = true;
            }

            Track* find (uint64_t uid) const
            {
                for (auto& t : engine.tracks)
                    if (t->uid == uid)
                        return t.get();
                return nullptr;
            }

            // Each track's flags as they were the first time this scope saw it (a track added
            // while the job runs is remembered at the next stem).
            void remember()
            {
                for (auto& t : engine.tracks)
                {
                    bool known = false;
                    for (const auto& s : saved)
                        known = known || s.uid == t->uid;
                    if (! known)
                        saved.push_back ({ t->uid, t->solo.load(), t->mute.load() });
                }
            }

            DawEngine& engine;
            std::vector<Saved> saved;
            std::optional<SavedSends> sends;
            bool holding = false;
        };
    }

    ExportJob DawEngine::exportJob()
    {
        prepareOfflineRender();

        ExportJob job;
        job.projectName = projectName;
        job.songEnd = juce::jmax (1, (int) lastBar());
        for (const auto& t : tracks)
        {
            ExportJob::TrackInfo info;
            info.uid = t->uid;
            info.kind = t->kind;
            info.colour = t->colour;
            info.name = t->name;
            info.vol = t->vol.load();
            info.pan = t->pan.load();
            info.sendA = t->sendA.load();
            info.sendB = t->sendB.load();
            job.tracks.push_back (info);
        }
        return job;
    }

    StemResult DawEngine::exportStems (const ExportJob& job, std::function<void (float)> progress, juce::File folder)
    {
        StemResult result;
        if (folder == juce::File())
            folder = ExportNames::nextFreeFolder (Settings::exportFolder(), ExportNames::legalBase (job.projectName),
                                                  " stems");
        else
            folder.createDirectory();

        const int count = (int) job.tracks.size();
        if (folder == juce::File() || ! folder.isDirectory())
        {
            log ("export: kan map voor stems niet maken");
            for (const auto& t : job.tracks)
                result.failed += t.kind == Track::videoKind ? 0 : 1;
            return result;
        }
        result.folder = folder;

        SoloScope scope (*this);
        for (int i = 0; i < count; ++i)
        {
            const auto& info = job.tracks[(size_t) i];
            if (info.kind == Track::videoKind)
                continue;

            const auto destination = folder.getChildFile (ExportNames::stemFileName (i, info.name));
            if (! scope.soloAlone (info.uid))
            {
                log ("export: stem mislukt, spoor bestaat niet meer: " + info.name);
                ++result.failed;
                continue;
            }

            std::function<void (float)> stemProgress;
            if (progress)
                stemProgress = [&progress, i, count] (float p) { progress ((float) (i + p) / (float) juce::jmax (count, 1)); };

            if (exportWav (destination, stemProgress, 0, job.songEnd))
                ++result.written;
            else
            {
                log ("export: stem mislukt: " + destination.getFullPathName());
                ++result.failed;
            }
        }
        return result;
    }

    bool DawEngine::bounceTrack (const ExportJob& job, int index, juce::String& text)
    {
        if (index < 0 || index >= (int) job.tracks.size() || job.tracks[(size_t) index].kind == Track::audioKind
            || job.tracks[(size_t) index].kind == Track::videoKind)
        {
            text = "Kies een instrumentspoor";
            return false;
        }

        const auto& source = job.tracks[(size_t) index];
        const auto file = ExportNames::bounceFile (job.projectName, source.name);
        bool rendered = false;
        {
            SoloScope scope (*this);
            if (scope.soloAlone (source.uid) && scope.silenceSends (source.uid))
                rendered = exportWav (file, {}, 0, job.songEnd);
        }

        if (! rendered)
        {
            text = "Renderen mislukt";
            return false;
        }
        text = file.getFullPathName();
        return true;
    }

    Track* DawEngine::bounceAdd (const ExportJob& job, int index, const juce::File& file)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (index < 0 || index >= (int) job.tracks.size() || ! zplat::isRegularFile (file))
            return nullptr;

        const auto& info = job.tracks[(size_t) index];
        Track* source = nullptr;
        for (auto& t : tracks)
            if (t->uid == info.uid)
                source = t.get();

        auto* track = addTrack (Track::audioKind, ExportNames::bounceTrackName (source != nullptr ? source->name : info.name),
                                source != nullptr ? source->colour : info.colour);
        if (track == nullptr)
            return nullptr;

        Clip clip;
        clip.start = 0;
        clip.len = juce::jmax (1, (int) lastBar());
        clip.file = file.getFullPathName();
        clip.gain = 1.0f;
        track->clips.push_back (clip);

        // The source's mix as it stands now; from the job's copy when the source has gone.
        track->vol = source != nullptr ? source->vol.load() : info.vol;
        track->pan = source != nullptr ? source->pan.load() : info.pan;
        track->sendA = source != nullptr ? source->sendA.load() : info.sendA;
        track->sendB = source != nullptr ? source->sendB.load() : info.sendB;
        if (source != nullptr)
            source->mute = true;

        syncTrack ((int) tracks.size() - 1);
        return track;
    }
}
