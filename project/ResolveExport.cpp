// The DaVinci Resolve hand-off: the mix and the stems rendered into a new numbered folder, and
// "resolve.json", which tells the script inside Resolve what to build. The job reads only the
// copy the message thread made; "resolve.json" is replaced in one step and only after a complete
// hand-off, so the script never reads half a job or one that names missing stems.

#include "ResolveExport.h"

#include "app/core/Lang.h"
#include "app/core/Settings.h"
#include "engine/DawEngine.h"
#include "platform/Files.h"

namespace zdaw
{
    namespace
    {
        // The framework's JSON writer turns a BEL character into "\a", which no JSON reader
        // accepts: it is left out of the texts (every other control character is escaped).
        juce::String jsonText (const juce::String& s)
        {
            // The text comes back unchanged when character 7 is absent. The names and paths that
            // jobText writes pass through here, since one such character would make the whole
            // document unreadable.
            return s.containsChar ((juce::juce_wchar) 7) ? s.removeCharacters (juce::String::charToString ((juce::juce_wchar) 7)) : s;
        }

        juce::String fullPath (const juce::String& file)
        {
            // juce::File expects an absolute path, so a relative one is passed on as typed instead
            // of being resolved against some working directory.
            return juce::File::isAbsolutePath (file) ? juce::File (file).getFullPathName() : file;
        }
    }

    ResolveJob ResolveJob::from (DawEngine& engine)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        ResolveJob job;
        job.stems = engine.exportJob();   // brings the play lists and the tempo map up to date
        // A negative bar would mean nothing to the script, so both this value and the marker
        // spacing are held at 0 or higher.
        job.bars = juce::jmax (0, (int) engine.lastBar());
        job.markerEveryBars = juce::jmax (0, (int) engine.markerEveryBars.load());
        job.sections = engine.sections;

        // Counts video tracks only, so other kinds leave no gap: with the order drums, video,
        // bass, video the two video tracks become 1 and 2.
        int videoTrack = 0;
        for (const auto& track : engine.tracks)
        {
            if (track->kind != Track::videoKind)
                continue;
            // Raised before the clips are looked at, so a video track whose clips have no file
            // still uses up its number and later tracks keep theirs.
            ++videoTrack;
            for (const auto& clip : track->clips)
                if (clip.file.isNotEmpty())
                    job.video.push_back ({ fullPath (clip.file), clip.start, clip.len, clip.offset, videoTrack });
        }
        return job;
    }

    // Runs in a fixed order: folder, mix, stems, then the job file. Each step returns early on
    // failure, and the outcome filled so far tells the caller how far it came; ok() is true only
    // when the last step was reached and worked.
    ResolveOutcome DawEngine::prepareForResolve (const ResolveJob& job, std::function<void (float)> progress)
    {
        ResolveOutcome outcome;
        const auto legal = ExportNames::legalBase (job.stems.projectName);
        const auto folder = ExportNames::nextFreeFolder (ResolveHandOff::root(), legal, {});
        // A default-constructed File stands for "no folder". The outcome goes back with its own
        // folder empty, which makes ok() false.
        if (folder == juce::File())
        {
            log ("resolve: kan map niet maken");
            return outcome;
        }

        const auto mix = folder.getChildFile (legal + " mix.wav");
        std::function<void (float)> mixProgress;
        // The mix takes the first 30 percent of the bar, so halfway through it reports 0.15.
        // Without a progress callback the wrapper stays empty too; a lambda around an empty
        // std::function would throw as soon as it was called.
        if (progress)
            mixProgress = [&progress] (float p) { progress (p * 0.3f); };
        if (! exportWav (mix, mixProgress, 0, job.stems.songEnd))
        {
            log ("resolve: mix mislukt");
            // deleteFile is not recursive and removes a directory only when nothing is in it.
            folder.deleteFile();   // still empty: the number is free again
            return outcome;
        }
        // Filled in only once the mix exists, so callers can read an empty folder as "no mix".
        // From here on a failure keeps the folder and the mix that was rendered.
        outcome.folder = folder;
        outcome.mix = mix;

        std::function<void (float)> stemsProgress;
        // The stems fill the remaining 70 percent: halfway through them the bar stands at 0.3 +
        // 0.5 * 0.7 = 0.65.
        if (progress)
            stemsProgress = [&progress] (float p) { progress (0.3f + p * 0.7f); };
        const auto stemsFolder = folder.getChildFile ("stems");
        outcome.stems = exportStems (job.stems, stemsProgress, stemsFolder);
        // Two ways to fail: no stems folder at all, or a folder in which some stems are missing.
        // The first can come with a count of 0, which is raised to 1 below because ok() looks at
        // the count and not at the stems folder.
        if (outcome.stems.folder == juce::File() || outcome.stems.failed > 0)
        {
            // resolve.json keeps naming the previous hand-off, whose files are all there.
            outcome.stems.failed = juce::jmax (1, outcome.stems.failed);
            log ("resolve: " + juce::String (outcome.stems.failed) + " stem(s) mislukt, resolve.json niet vervangen");
            return outcome;
        }

        if (progress)
            progress (1.0f);
        // The stem list is read back from the disk rather than taken from the job, so it holds the
        // files that are really in the folder.
        const auto text = ResolveHandOff::jobText (job, folder, mix, ResolveHandOff::stemFiles (stemsFolder), bpm.load());
        // Must stay the last step that can fail: once this file is replaced, the script works from
        // the new folder.
        outcome.jobWritten = zplat::replaceFileAtomically (ResolveHandOff::jobFile(), text);
        log (outcome.jobWritten ? "resolve: klaar in " + folder.getFullPathName() : juce::String ("resolve: resolve.json mislukt"));
        return outcome;
    }

    juce::File ResolveHandOff::root() { return Settings::folder().getChildFile ("Resolve"); }

    juce::File ResolveHandOff::jobFile() { return Settings::folder().getChildFile ("resolve.json"); }

    juce::File ResolveHandOff::scriptFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
            .getChildFile (".local/share/DaVinciResolve/Fusion/Scripts/Edit");
    }

    juce::StringArray ResolveHandOff::stemFiles (const juce::File& stemsFolder)
    {
        juce::StringArray paths;
        // The suffix test is case-sensitive, so "01 Kick.WAV" would be left out. Subfolders are
        // not searched.
        for (const auto& f : stemsFolder.findChildFiles (juce::File::findFiles, false, "*"))
            if (f.getFileName().endsWith (".wav") && zplat::isRegularFile (f))
                paths.add (f.getFullPathName());
        // The directory listing has no dependable order, so it is sorted by UTF-8 bytes: "02
        // Bass.wav" comes before "10 Pad.wav", and "Z" before "a".
        std::sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b) {
            return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
        });
        return paths;
    }

    juce::String ResolveHandOff::jobText (const ResolveJob& job, const juce::File& folder, const juce::File& mix,
                                          const juce::StringArray& stems, double bpm)
    {
        // The var on the next line takes shared ownership of this object. The raw pointer is only
        // a handle for filling it and stays valid as long as doc lives.
        auto* root = new juce::DynamicObject();
        const juce::var doc (root);
        root->setProperty ("name", jsonText (job.stems.projectName));
        root->setProperty ("mix", jsonText (mix.getFullPathName()));
        juce::Array<juce::var> stemList;
        for (const auto& s : stems)
            stemList.add (jsonText (s));
        // The array is copied into the property, so it has to be complete before this call. The
        // same goes for the sections and the video list further down.
        root->setProperty ("stems", stemList);
        root->setProperty ("bpm", bpm);
        root->setProperty ("bars", (int) job.bars);
        root->setProperty ("markerEveryBars", (int) job.markerEveryBars);

        juce::Array<juce::var> sections;
        for (const auto& s : job.sections)
        {
            // Owned by nobody until it is wrapped in a var at the end of the loop body, so nothing
            // in between may leave the loop.
            auto* o = new juce::DynamicObject();
            o->setProperty ("name", jsonText (s.name));
            o->setProperty ("start", (int) s.start);
            o->setProperty ("len", (int) s.len);
            o->setProperty ("colour", (int) s.colour);
            sections.add (juce::var (o));
        }
        root->setProperty ("sections", sections);

        juce::Array<juce::var> video;
        for (const auto& v : job.video)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("file", jsonText (v.file));
            o->setProperty ("start", (int) v.start);
            o->setProperty ("len", (int) v.len);
            o->setProperty ("offset", v.offset);
            o->setProperty ("track", (int) v.track);
            video.add (juce::var (o));
        }
        root->setProperty ("video", video);
        root->setProperty ("folder", jsonText (folder.getFullPathName()));
        // False spreads the document over several lines; 15 is the number of decimals kept, so a
        // fractional tempo or clip offset is not rounded to something audible.
        return juce::JSON::toString (doc, false, 15);
    }

    bool ResolveHandOff::installScript (const juce::File& folder, const void* data, size_t size)
    {
        // createDirectory also succeeds when the folder is already there, so installing again
        // takes the same path as the first time.
        if (! folder.createDirectory() || ! folder.isDirectory())
            return false;
        const auto former = folder.getChildFile (formerScriptFileName);
        // existsAsFile is false for a link whose target is gone, hence the separate link test.
        // Whether the deletion works has no influence on the result; only writing the new script
        // does.
        if (former.existsAsFile() || former.isSymbolicLink())
            former.deleteFile();
        return zplat::replaceFileAtomically (folder.getChildFile (scriptFileName), data, size);
    }

    juce::String ResolveHandOff::completionMessage (const juce::File& folder)
    {
        // The path stands between two separately translated pieces, because TR looks up a whole
        // fixed text and could not find one with a path in it. The script name in the second piece
        // is scriptFileName without ".py" and has to change along with it.
        return TR ("De mix en de stems staan klaar in:\n") + folder.getFullPathName()
               + TR ("\n\nIn Resolve (project open): Workspace > Scripts > Edit > ZavoStudio_Naar_Resolve.\nJe krijgt een "
                     "nieuwe tijdlijn met de mix op A1, de stems op A2.. (uit) en markers voor elke sectie.\nEr wordt "
                     "nooit iets overschreven.");
    }
}
