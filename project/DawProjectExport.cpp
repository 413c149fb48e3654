// The DAWproject archive: the message-thread copy of the project, the job that renders the stems
// into a private folder and writes the archive, and the archive's two XML documents.

#include "project/DawProjectExport.h"

#include "app/core/Lang.h"
#include "app/core/Settings.h"
#include "editors/core/PatternPreview.h"
#include "engine/DawEngine.h"
#include "platform/AudioFiles.h"
#include "platform/FileOut.h"
#include "platform/Files.h"
#include "project/MidiFiles.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Every element with an id takes "id" and the next number of the export, from 0.
        class IdCounter
        {
        public:
            // One counter serves a whole document, so every id is unique and follows the order in
            // which the elements ask for one. Moving a call to next() renumbers everything created
            // after it.
            juce::String next() { return "id" + juce::String (value++); }

        private:
            int value = 0;
        };

        // The mask drops alpha, and the padding keeps leading zeros that the hex conversion leaves
        // out: ARGB 0xff0080ff gives "80ff", then "0080ff", then "#0080FF".
        juce::String colourText (juce::Colour colour)
        {
            const auto rgb = (int) (colour.getARGB() & 0xffffffu);
            return "#" + juce::String::toHexString (rgb).paddedLeft ('0', 6).toUpperCase();
        }

        // Track, Channel with its Mute, Pan and Volume into the structure; returns the track's id.
        juce::String addTrack (juce::XmlElement& structure, IdCounter& ids, const DawProjectJob::Part& part,
                               const char* contentType, const juce::String& name, bool mute)
        {
            auto* track = structure.createNewChildElement ("Track");
            track->setAttribute ("contentType", contentType);
            track->setAttribute ("loaded", "true");
            const auto trackId = ids.next();
            // The same id is returned at the end, so that the caller can tie the track's lane in
            // the arrangement to this element.
            track->setAttribute ("id", trackId);
            track->setAttribute ("name", name);
            track->setAttribute ("color", colourText (part.colour));

            auto* channel = track->createNewChildElement ("Channel");
            channel->setAttribute ("audioChannels", 2);
            channel->setAttribute ("role", "regular");
            channel->setAttribute ("solo", "false");
            channel->setAttribute ("id", ids.next());

            auto* muteElement = channel->createNewChildElement ("Mute");
            muteElement->setAttribute ("value", mute ? "true" : "false");
            muteElement->setAttribute ("id", ids.next());

            auto* pan = channel->createNewChildElement ("Pan");
            pan->setAttribute ("max", 1);
            pan->setAttribute ("min", 0);
            pan->setAttribute ("unit", "normalized");
            // Pan moves from -1..+1 to the 0..1 range declared above: -1 gives 0, the centre 0.5,
            // and 0.15 gives 0.575.
            pan->setAttribute ("value", (double) part.pan * 0.5 + 0.5);
            pan->setAttribute ("id", ids.next());

            auto* volume = channel->createNewChildElement ("Volume");
            volume->setAttribute ("max", 2);
            volume->setAttribute ("min", 0);
            volume->setAttribute ("unit", "linear");
            volume->setAttribute ("value", (double) part.vol);
            volume->setAttribute ("id", ids.next());
            return trackId;
        }

        // The notes of a clip as they play: starts within the clip (non-finite ones left out),
        // each cut at the clip's end.
        bool playsInClip (const Note& note, double clipBeats)
        {
            // Both comparisons are false for NaN, and each infinity fails one of them. The end is
            // exclusive: in a clip of 2 bars, or 8 beats, a note at 7.99 plays and one at 8 does
            // not. A clip of zero length plays nothing.
            return note.start >= 0.0 && note.start < clipBeats;
        }

        // Applies the same test as the note loop in projectXml, so a clip that passes here gets at
        // least one Note element there. The two must stay in step, or empty clips would be
        // written.
        bool hasNotes (const Clip& clip)
        {
            // Clip lengths are in bars and note times in beats, at a fixed four beats to the bar.
            const double clipBeats = clip.len * 4.0;
            for (const auto& note : clip.notes)
                if (playsInClip (note, clipBeats))
                    return true;
            return false;
        }

        // Names the stem both in the zip directory and in the File element of project.xml. The two
        // must be identical, or the project would point at an entry that does not exist.
        juce::String entryName (const juce::File& stem) { return "audio/" + stem.getFileName(); }

        // What a stored or deflated entry adds to the archive at most: its data (deflate grows
        // data that does not compress by a few bytes per block), a local header and a directory
        // entry, each with the name.
        juce::int64 entryBound (juce::int64 bytes, const juce::String& name, bool deflated)
        {
            const auto nameBytes = (juce::int64) name.getNumBytesAsUTF8();
            // A deflated text of 1,000,000 bytes is counted as 1,001,064; stored data counts as it
            // is.
            const auto data = deflated ? bytes + bytes / 1000 + 64 : bytes;
            // The fixed parts of the two headers are 30 and 46 bytes. A stored stem of 1000 bytes
            // called "audio/01 Bass.wav" (17 bytes) counts as 1000 + 30 + 46 + 34 = 1110.
            return data + 30 + 46 + 2 * nameBytes;
        }
    }

    //==============================================================================
    DawProjectExport::Start DawProjectExport::prepare (DawEngine& engine, const TrackColours& colours,
                                                       DawProjectJob& job, juce::String& text)
    {
        // Names, clips and sections are read here without a lock, which is why this belongs to the
        // message thread and run works from the copy.
        JUCE_ASSERT_MESSAGE_THREAD
        if (engine.offline.load())
            return Start::busy;
        if (engine.lastBar() < 1)
        {
            text = TR ("Er staan nog geen clips in het project");
            return Start::empty;
        }

        // Cleared only after both early returns: a busy or empty start leaves the caller's job as
        // it was, and a reused job does not collect parts twice.
        job = {};
        job.stems = engine.exportJob();   // every track synchronised, the tempo map rebuilt
        text = TR ("DAWproject maken: stems renderen...");

        for (size_t i = 0; i < engine.tracks.size(); ++i)
        {
            auto& track = *engine.tracks[i];
            // A skipped video track still uses up its index. With audio, video and synth tracks
            // the parts get positions 0 and 2, which keeps them in line with stems.tracks and the
            // numbers in the stem file names.
            if (track.kind == Track::videoKind)
                continue;

            DawProjectJob::Part part;
            part.position = (int) i;
            part.name = track.name;
            part.notes = Track::playsNotes (track.kind);
            part.mute = track.mute.load();
            part.vol = track.vol.load();
            part.pan = track.pan.load();
            // The low three bits keep any index inside the eight colours: 9 picks colour 1, and -1
            // picks colour 7.
            part.colour = colours[(size_t) (track.colour & 7)];
            for (const auto& clip : track.clips)
            {
                // The clip is copied before the conversion, so that patternToNotes works on the
                // job's copy and the pattern clip in the project stays a pattern clip.
                part.clips.push_back (clip);
                if (part.notes && ! part.clips.back().noteClip)
                    patternToNotes (track, part.clips.back());
            }
            job.parts.push_back (std::move (part));
        }

        job.sections = engine.sections;
        job.projectName = engine.projectName;
        // The archive carries a single tempo. Once the tempo map has entries, the base tempo is
        // that value instead of bpm. It also sets how many beats each stem's clip lasts.
        job.tempo = engine.tempoCount.load() > 0 ? engine.baseBpm.load() : engine.bpm.load();
        return Start::ready;
    }

    DawProjectExport::Outcome DawProjectExport::run (DawEngine& engine, const DawProjectJob& job)
    {
        Outcome outcome;
        // Must live until writeArchive has returned, because the zip reads the stems from this
        // folder while it is being written.
        const zplat::PrivateTempFolder temp ("zavostudio_dawproject_");
        if (! temp.isValid())
        {
            DawEngine::log ("dawproject: geen tijdelijke map");
            return outcome;
        }

        // Success is not judged here. findStems looks at what is really in the folder, and a part
        // without a usable stem simply gets no audio track.
        engine.exportStems (job.stems, {}, temp.folder());

        // The name is free when chosen; should another program take it meanwhile, the archive
        // goes to the next free one rather than over it.
        for (int tries = 0; tries < 8; ++tries)
        {
            // Chosen anew in each round, since the name from the previous round may have been
            // taken in the meantime.
            const auto destination = archiveFileFor (job.projectName);
            if (writeArchive (job, temp.folder(), destination))
            {
                outcome.ok = true;
                outcome.archive = destination;
                DawEngine::log ("dawproject klaar: " + destination.getFullPathName());
                return outcome;
            }
            // If the destination is still free, the failure had another cause, such as a failed
            // write or an archive that is too large, and another name would not help.
            if (! MidiFiles::isTaken (destination))
                break;
        }
        DawEngine::log ("dawproject mislukt");
        return outcome;
    }

    juce::String DawProjectExport::resultText (const Outcome& outcome)
    {
        if (! outcome.ok)
            return "DAWproject maken mislukt";
        return "Klaar: " + outcome.archive.getFileName()
               + " - open hem in Bitwig, Studio One of Cubase (stems + MIDI + secties)";
    }

    //==============================================================================
    std::vector<DawProjectExport::Stem> DawProjectExport::findStems (const DawProjectJob& job,
                                                                     const juce::File& stemFolder)
    {
        std::vector<Stem> stems;
        for (const auto& part : job.parts)
        {
            // An entry is added for every part, even when nothing is found, because projectXml
            // pairs stems[i] with parts[i].
            Stem stem;
            // The name must be the one the stem render was given, so the job's track list comes
            // first and the part's own name is only the fallback for a position outside it.
            // Position 2 with the name "Bass" looks for "03 Bass.wav".
            const bool known = juce::isPositiveAndBelow (part.position, (int) job.stems.tracks.size());
            const auto& trackName = known ? job.stems.tracks[(size_t) part.position].name : part.name;
            const auto file = stemFolder.getChildFile (ExportNames::stemFileName (part.position, trackName));
            // Links are refused, so only files that lie in the stem folder itself go into the
            // archive.
            if (zplat::isRegularFile (file) && ! file.isSymbolicLink())
            {
                // Only the header is read: the length and the rate are all the project needs.
                zplat::AudioLimits limits;
                if (auto reader = zplat::openPcmReader (file, limits))
                {
                    // Set only once the header has been read. An empty file is how projectXml and
                    // writeArchive recognise a part without a stem.
                    stem.file = file;
                    stem.samples = reader->lengthInSamples;
                    stem.sampleRate = reader->sampleRate;
                }
            }
            stems.push_back (stem);
        }
        return stems;
    }

    juce::File DawProjectExport::archiveFileFor (const juce::String& projectName)
    {
        // An archive does not use up the WAV number. While "Acid Night x01.wav" is free, the first
        // export becomes "Acid Night x01.dawproject" and the next one "Acid Night
        // x01-2.dawproject".
        return ExportNames::derivedFileFor (DawEngine::nextFreeExportFile (projectName), "dawproject");
    }

    std::unique_ptr<juce::XmlElement> DawProjectExport::projectXml (const DawProjectJob& job,
                                                                    const std::vector<Stem>& stems)
    {
        IdCounter ids;
        auto project = std::make_unique<juce::XmlElement> ("Project");
        project->setAttribute ("version", "1.0");

        auto* application = project->createNewChildElement ("Application");
        application->setAttribute ("name", applicationName);
        application->setAttribute ("version", applicationVersion);

        auto* transport = project->createNewChildElement ("Transport");
        auto* tempo = transport->createNewChildElement ("Tempo");
        tempo->setAttribute ("max", 666.0);
        tempo->setAttribute ("min", 20.0);
        tempo->setAttribute ("unit", "bpm");
        tempo->setAttribute ("value", job.tempo);
        tempo->setAttribute ("id", ids.next());
        auto* signature = transport->createNewChildElement ("TimeSignature");
        signature->setAttribute ("denominator", 4);
        signature->setAttribute ("numerator", 4);
        signature->setAttribute ("id", ids.next());

        // Structure and the arrangement's lanes are filled side by side in the loop below:
        // addTrack puts the track in the first and returns the id that its lane in the second
        // refers to.
        auto* structure = project->createNewChildElement ("Structure");
        auto* arrangement = project->createNewChildElement ("Arrangement");
        arrangement->setAttribute ("id", ids.next());
        auto* lanes = arrangement->createNewChildElement ("Lanes");
        lanes->setAttribute ("timeUnit", "beats");
        lanes->setAttribute ("id", ids.next());

        for (size_t i = 0; i < job.parts.size(); ++i)
        {
            const auto& part = job.parts[i];
            // A list shorter than the parts counts as missing stems instead of being read past its
            // end.
            const Stem stem = i < stems.size() ? stems[i] : Stem {};

            // The rate is checked because it divides the sample count below. A part may yield an
            // audio track, a note track, both or neither.
            if (stem.file != juce::File() && stem.sampleRate > 0.0)
            {
                const auto trackId = addTrack (*structure, ids, part, "audio", part.name, part.mute);
                auto* lane = lanes->createNewChildElement ("Lanes");
                lane->setAttribute ("track", trackId);
                lane->setAttribute ("id", ids.next());
                auto* clips = lane->createNewChildElement ("Clips");
                clips->setAttribute ("id", ids.next());

                const double seconds = (double) stem.samples / stem.sampleRate;
                auto* clip = clips->createNewChildElement ("Clip");
                clip->setAttribute ("time", 0);
                // The lanes count in beats, while the Audio element below counts in seconds.
                // 4,800,000 samples at 48000 Hz last 100 s, which at tempo 150 is 250 beats. One
                // clip from time 0 covers the whole stem.
                clip->setAttribute ("duration", job.tempo * seconds / 60.0);
                clip->setAttribute ("playStart", 0);
                auto* audio = clip->createNewChildElement ("Audio");
                audio->setAttribute ("channels", 2);
                audio->setAttribute ("duration", seconds);
                audio->setAttribute ("sampleRate", (int) stem.sampleRate);
                audio->setAttribute ("algorithm", "raw");
                audio->setAttribute ("id", ids.next());
                audio->createNewChildElement ("File")->setAttribute ("path", entryName (stem.file));
            }

            bool anyNotes = false;
            for (const auto& clip : part.clips)
                anyNotes = anyNotes || hasNotes (clip);
            // Without this a note track whose clips hold nothing playable would add an empty MIDI
            // track.
            if (! part.notes || ! anyNotes)
                continue;

            // Written muted whatever the part's own mute says, since the stem already contains the
            // sound of these notes and both would otherwise play together.
            const auto trackId = addTrack (*structure, ids, part, "notes", part.name + " (MIDI)", true);
            auto* lane = lanes->createNewChildElement ("Lanes");
            lane->setAttribute ("track", trackId);
            lane->setAttribute ("id", ids.next());
            auto* clips = lane->createNewChildElement ("Clips");
            clips->setAttribute ("id", ids.next());

            for (const auto& source : part.clips)
            {
                if (! hasNotes (source))
                    continue;
                const double clipBeats = source.len * 4.0;
                auto* clip = clips->createNewChildElement ("Clip");
                // Bars to beats: a clip at bar 16 starts at beat 64. The notes inside keep times
                // counted from the clip's start.
                clip->setAttribute ("time", source.start * 4.0);
                clip->setAttribute ("duration", clipBeats);
                clip->setAttribute ("playStart", 0);
                auto* notes = clip->createNewChildElement ("Notes");
                notes->setAttribute ("id", ids.next());
                for (const auto& note : source.notes)
                {
                    if (! playsInClip (note, clipBeats))
                        continue;
                    // A negative or non-finite length becomes 0, so the note stays in the clip at
                    // its start time without a bad number reaching the XML.
                    const double length = std::isfinite (note.len) ? std::max (0.0, note.len) : 0.0;
                    auto* element = notes->createNewChildElement ("Note");
                    element->setAttribute ("time", note.start);
                    // The remainder is above zero, because playsInClip has let through only starts
                    // before the end. In a clip of 8 beats, a note at 7.5 with length 2 is cut to
                    // 0.5.
                    element->setAttribute ("duration", std::min (length, clipBeats - note.start));
                    element->setAttribute ("channel", 0);
                    element->setAttribute ("key", juce::jlimit (0, 127, (int) note.pitch));
                    // Limited as a whole number first, then scaled to 0..1 by a floating-point
                    // division: 100 becomes about 0.787.
                    element->setAttribute ("vel", juce::jlimit (0, 127, (int) note.vel) / 127.0);
                    element->setAttribute ("rel", 0.5);
                }
            }
        }

        auto* markers = arrangement->createNewChildElement ("Markers");
        markers->setAttribute ("id", ids.next());
        // Markers keep the stored order and carry only a start and a name; a section's length is
        // not written.
        for (const auto& section : job.sections)
        {
            auto* marker = markers->createNewChildElement ("Marker");
            marker->setAttribute ("time", section.start * 4.0);
            marker->setAttribute ("name", section.name);
        }
        return project;
    }

    std::unique_ptr<juce::XmlElement> DawProjectExport::metadataXml (const juce::String& title)
    {
        auto meta = std::make_unique<juce::XmlElement> ("MetaData");
        meta->createNewChildElement ("Title")->addTextElement (title);
        meta->createNewChildElement ("Comment")->addTextElement ("Gemaakt met ZavoStudio 0.99.9");
        return meta;
    }

    bool DawProjectExport::writeArchive (const DawProjectJob& job, const juce::File& stemFolder,
                                         const juce::File& destination)
    {
        // Checked before any work is done. run asks the same question after a failure to decide
        // whether to try the next name.
        if (MidiFiles::isTaken (destination))
            return false;

        // The same list feeds the XML and the zip entries below, so the two agree on which stems
        // are present.
        const auto stems = findStems (job, stemFolder);
        const auto projectText = projectXml (job, stems)->toString();
        const auto metadataText = metadataXml (job.projectName)->toString();

        juce::ZipFile::Builder zip;
        juce::int64 bound = 22;   // the end of the directory
        int entries = 0;
        for (const auto& stem : stems)
        {
            if (stem.file == juce::File())
                continue;
            // The builder only notes the file here and reads it in writeToStream, so the stems
            // must stay in place and unchanged until then.
            zip.addFile (stem.file, stemCompression, entryName (stem.file));
            bound += entryBound (stem.file.getSize(), entryName (stem.file), false);
            ++entries;
        }

        const auto now = juce::Time::getCurrentTime();
        const auto addText = [&] (const char* name, const juce::String& text)
        {
            const auto size = text.getNumBytesAsUTF8();
            // The stream keeps its own copy of the text and belongs to the builder from here on.
            // The size is in UTF-8 bytes, not characters, so names with accents are not cut short.
            zip.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), size, true), xmlCompression, name, now);
            bound += entryBound ((juce::int64) size, name, true);
            ++entries;
        };
        addText ("project.xml", projectText);
        addText ("metadata.xml", metadataText);

        // Sizes, offsets and the entry count of the archive are 32 and 16 bits wide.
        if (bound > maxArchiveBytes || entries > 0xffff)
        {
            DawEngine::log ("dawproject: archief te groot");
            return false;
        }

        // Created in the destination's own folder, so the final step is a move within one folder
        // and an unfinished archive never stands under the final name.
        zplat::PendingFile pending (destination.getParentDirectory());
        // Declared outside the block because the stream reports through it and must not outlive
        // it.
        bool failed = false;
        bool written = false;
        juce::int64 size = 0;
        {
            // The block closes the stream before the file is moved.
            auto out = pending.takeStream (streamBuffer, &failed);
            if (out == nullptr)
                return false;
            // The builder does not see failed writes of its target: the stream's flag does.
            written = zip.writeToStream (*out, nullptr);
            // Pushes out what is still buffered, so that a write failing this late is reported
            // before the result is judged.
            out->flush();
            size = out->getPosition();
        }
        // The size is checked again on the bytes really written, as the earlier figure was an
        // estimate made from the file sizes before writing.
        if (! written || failed || size > maxArchiveBytes)
            return false;
        // Can still fail when the name has been taken since the first check; run then sees that
        // and picks another.
        return pending.moveTo (destination);
    }
}
