/*
 * Renders a song to a loudness-adjusted WAV, places it in the DJ folder, and writes a JSON cue
 * file and an entry in rekordbox.xml that point at it. DawEngine::exportForDJ drives the steps in
 * order: render, move, cue file, then the merged collection, which goes last because the clean-up
 * after a failure does not restore it. The helpers in djexport build the texts and XML in memory,
 * and the move and the text writes go through one shared, replaceable set of file operations.
 * Section times come from one formula, so the cue file and the collection agree on where a section
 * starts.
 */
#include "project/DJExport.h"

#include "app/core/Settings.h"
#include "engine/DawEngine.h"
#include "engine/dj/DJCueFile.h"
#include "platform/AudioFiles.h"
#include "platform/FileOut.h"
#include "platform/Files.h"
#include "project/MasterExport.h"

#include <cmath>
#include <limits>
#include <set>

namespace zdaw
{
    namespace
    {
        struct CueColour
        {
            int red, green, blue;
        };

        // Hot-cue colours by section colour index (modulo 8).
        const CueColour cueColours[8] = {
            { 232, 176, 76 }, { 76, 217, 100 }, { 64, 196, 255 }, { 255, 225, 76 },
            { 255, 92, 158 }, { 163, 107, 255 }, { 214, 255, 76 }, { 255, 76, 76 },
        };

        // Sections past this count still get a plain mark in the collection, but no coloured hot
        // cue.
        constexpr int maxHotCues = 8;
        constexpr int maxCopies = 10000;
        // Track ids from an existing collection must stay below this, so that adding one for the
        // next id cannot overflow.
        constexpr juce::int64 largestId = std::numeric_limits<juce::int64>::max() / 2;

        // mergeTrack finds its playlist by this name, and newCollection creates it under the same
        // one. A playlist still carrying the former name is taken over and renamed.
        const char* const playlistName = "ZavoStudio";
        const char* const formerPlaylistName = "ZavoDAW";

        double sectionSeconds (const Section& s, double bpm)
        {
            // A section's start counts bars of four beats. Bar 8 at 120 bpm is 8 * 4 * 0.5 = 16
            // seconds.
            return s.start * 4.0 * djexport::secondsPerBeat (bpm);
        }

        // Gives the track's id, or -1 when it is missing, not purely digits or too large. The
        // caller takes a maximum starting at 0, so -1 simply has no influence on the next id.
        juce::int64 idOf (const juce::XmlElement& track)
        {
            const auto text = track.getStringAttribute ("TrackID").trim();
            if (text.isEmpty() || ! text.containsOnly ("0123456789"))
                return -1;
            const auto id = text.getLargeIntValue();
            // At most 18 digits are accepted, since a longer run of digits may not fit 64 bits and
            // its converted value would mean nothing.
            return id >= 0 && id < largestId && text.length() < 19 ? id : -1;
        }

        // Returns a collection element that the document owns, so the caller must not delete it.
        // It is never null, which lets later code use the element unchecked once a track has been
        // merged.
        juce::XmlElement* collectionOf (juce::XmlElement& document)
        {
            if (auto* c = document.getChildByName ("COLLECTION"))
                return c;

            // A collection without its COLLECTION element gets one, ahead of its playlists.
            auto* c = new juce::XmlElement ("COLLECTION");
            // Counts the children ahead of PLAYLISTS to find the insertion index. With PRODUCT and
            // then PLAYLISTS it is 1; without a PLAYLISTS element it equals the number of
            // children, so the new element goes at the end.
            int index = 0;
            for (auto* child : document.getChildIterator())
            {
                if (child->hasTagName ("PLAYLISTS"))
                    break;
                ++index;
            }
            document.insertChildElement (c, index);
            return c;
        }

        djexport::FileOps defaultOps()
        {
            // The order must follow the members of FileOps: move, copy, writeText. Move and copy
            // have the same signature, so swapping them would still compile.
            return {
                [] (const juce::File& from, const juce::File& to) { return zplat::renameWithoutReplacing (from, to); },
                [] (const juce::File& from, const juce::File& to) { return from.copyFileTo (to); },
                [] (const juce::File& file, const juce::String& text) { return zplat::replaceFileAtomically (file, text); },
            };
        }
    }

    DJExportInput djExportInput (const DawEngine& engine)
    {
        // The song end is at least 1, so an empty song still gives a range of one bar to render.
        return { engine.projectName, engine.bpm.load(), engine.sections, juce::jmax (1, (int) engine.lastBar()) };
    }

    namespace djexport
    {
        // Returns the one shared set by reference. An assignment through it holds for each later
        // export until resetFileOps puts the defaults back.
        FileOps& fileOps()
        {
            static FileOps ops = defaultOps();
            return ops;
        }

        void resetFileOps() { fileOps() = defaultOps(); }

        juce::File folder()
        {
            auto dir = Settings::folder().getChildFile ("DJ");
            dir.createDirectory();
            return dir;
        }

        // Picks a name that is free at the moment of the call. If "Set.wav" is taken the result is
        // "Set (2).wav", then "Set (3).wav", so earlier exports keep their files.
        juce::File destinationFor (const juce::File& dir, const juce::String& fileName)
        {
            auto candidate = dir.getChildFile (fileName);
            const auto base = juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();
            for (int n = 2; candidate.exists() && n < maxCopies; ++n)
                candidate = dir.getChildFile (base + " (" + juce::String (n) + ").wav");
            return candidate;
        }

        double secondsPerBeat (double bpm)
        {
            // Tempos under 20 bpm count as 20, which avoids dividing by zero or a negative number.
            // A tempo that is not finite gives the same 3 seconds per beat, as 60 / 20.
            return std::isfinite (bpm) ? 60.0 / juce::jmax (bpm, 20.0) : 3.0;
        }

        // The var takes a reference to the object at once and frees it on return; each cue object
        // is handed to a var in the same way.
        juce::String cueJson (const DJExportInput& input)
        {
            auto* object = new juce::DynamicObject();
            const juce::var root (object);
            // JSON has no way to write infinity or NaN, so such a tempo is written as 0.
            object->setProperty ("bpm", std::isfinite (input.bpm) ? input.bpm : 0.0);
            object->setProperty ("firstBeat", 0);

            juce::Array<juce::var> cues;
            for (const auto& s : input.sections)
            {
                auto* cue = new juce::DynamicObject();
                cue->setProperty ("name", s.name);
                cue->setProperty ("sec", sectionSeconds (s, input.bpm));
                cues.add (juce::var (cue));
            }
            object->setProperty ("cues", cues);
            return juce::JSON::toString (root, false, 15);
        }

        juce::String rekordboxLocation (const juce::File& file)
        {
            const auto path = file.getFullPathName().replaceCharacter ('\\', '/');
            juce::String encoded;
            const juce::String kept ("/:-_.~");

            // Byte by byte over the UTF-8 form: only ASCII letters and digits and the kept marks
            // stay as they are, so the address reads the same whatever the system's locale.
            const char* bytes = path.toRawUTF8();
            for (size_t i = 0; bytes[i] != 0; ++i)
            {
                // The cast to unsigned matters for bytes above 127: "é" must become %C3%A9, while
                // a negative char would give a long hex number with leading f's.
                const auto b = (unsigned char) bytes[i];
                const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
                                   || (b < 128 && kept.containsChar ((juce::juce_wchar) b));
                if (plain)
                    encoded += (char) b;
                else
                    encoded += "%" + juce::String::toHexString ((int) b).paddedLeft ('0', 2).toUpperCase();
            }

            // The prefix already ends in a slash, so the path's own leading ones are dropped.
            while (encoded.startsWithChar ('/'))
                encoded = encoded.substring (1);
            return "file://localhost/" + encoded;
        }

        // Builds an empty collection in the shape mergeTrack expects: a COLLECTION, and under
        // PLAYLISTS a root NODE that directly holds the program's playlist.
        std::unique_ptr<juce::XmlElement> newCollection()
        {
            auto document = std::make_unique<juce::XmlElement> ("DJ_PLAYLISTS");
            document->setAttribute ("Version", "1.0.0");

            auto* product = document->createNewChildElement ("PRODUCT");
            product->setAttribute ("Name", "rekordbox");
            product->setAttribute ("Version", "6.0.0");
            product->setAttribute ("Company", "ZavoStudio");

            document->createNewChildElement ("COLLECTION")->setAttribute ("Entries", 0);

            auto* root = document->createNewChildElement ("PLAYLISTS")->createNewChildElement ("NODE");
            root->setAttribute ("Type", "0");
            root->setAttribute ("Name", "ROOT");
            root->setAttribute ("Count", 1);
            auto* list = root->createNewChildElement ("NODE");
            list->setAttribute ("Name", playlistName);
            list->setAttribute ("Type", "1");
            list->setAttribute ("KeyType", "0");
            list->setAttribute ("Entries", 0);
            return document;
        }

        // Accepts null, so a text the parser refused and a well-formed file with another root
        // element are both answered with false.
        bool isCollection (const juce::XmlElement* root)
        {
            return root != nullptr && root->hasTagName ("DJ_PLAYLISTS");
        }

        // Adds the track to the collection and the program's playlist, changing only the document
        // in memory, and returns the new id. Tracks with ids 1, 5 and 3 lead to id 6; an empty
        // collection leads to 1.
        juce::int64 mergeTrack (juce::XmlElement& document, const RekordboxTrack& t)
        {
            auto* collection = collectionOf (document);

            // The next id, and the last earlier export of the same file, which this one replaces.
            juce::int64 largest = 0;
            juce::XmlElement* sameFile = nullptr;
            for (auto* track : collection->getChildWithTagNameIterator ("TRACK"))
            {
                largest = juce::jmax (largest, idOf (*track));
                if (track->getStringAttribute ("Location") == t.location)
                    sameFile = track;
            }
            // The track about to be replaced has counted towards the maximum, so its id is not
            // reused. Its old playlist entry then names no track and is dropped further down.
            const juce::int64 id = largest + 1;
            // Removal waits until the loop is over, because deleting the element being visited
            // would break the iteration.
            if (sameFile != nullptr)
                collection->removeChildElement (sameFile, true);

            const juce::String bpmText (t.bpm, 2);
            auto* track = collection->createNewChildElement ("TRACK");
            track->setAttribute ("TrackID", juce::String (id));
            track->setAttribute ("Name", t.name);
            track->setAttribute ("Artist", "ZavoStudio");
            track->setAttribute ("Album", "ZavoStudio");
            track->setAttribute ("Genre", "");
            track->setAttribute ("Kind", "WAV File");
            // The attribute is written as an int, so sizes beyond its range are held at the
            // largest int instead of wrapping to a negative number.
            track->setAttribute ("Size", (int) juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max(), t.sizeBytes));
            track->setAttribute ("TotalTime", (int) std::lround (juce::jmax (0.0, t.seconds)));
            track->setAttribute ("AverageBpm", bpmText);
            track->setAttribute ("DateAdded", t.dateAdded);
            // Kilobits per second for 24-bit stereo: 24 * 48000 * 2 / 1000 = 2304.
            track->setAttribute ("BitRate", (int) (24.0 * t.sampleRate * 2.0 / 1000.0));
            track->setAttribute ("SampleRate", (int) t.sampleRate);
            track->setAttribute ("Location", t.location);
            // Fixed text that repeats djTargetLufs; the two must be changed together.
            track->setAttribute ("Comments", "ZavoStudio -9 LUFS");

            // One tempo entry at time zero describes the whole song: a constant tempo in 4/4, with
            // the first beat of a bar at the very start.
            auto* tempo = track->createNewChildElement ("TEMPO");
            tempo->setAttribute ("Inizio", "0.000");
            tempo->setAttribute ("Bpm", bpmText);
            tempo->setAttribute ("Metro", "4/4");
            tempo->setAttribute ("Battito", "1");

            for (size_t j = 0; j < t.sections.size(); ++j)
            {
                const auto& s = t.sections[j];
                const juce::String start (sectionSeconds (s, t.bpm), 3);
                // Adds one mark at the section's start and returns it, still owned by the track,
                // so that the caller can put a colour on it.
                const auto mark = [&] (int num)
                {
                    auto* m = track->createNewChildElement ("POSITION_MARK");
                    m->setAttribute ("Name", s.name);
                    m->setAttribute ("Type", "0");
                    m->setAttribute ("Start", start);
                    m->setAttribute ("Num", num);
                    return m;
                };
                if (j < (size_t) maxHotCues)
                {
                    // The double modulo keeps the index within 0 to 7 for negative colours too: 9
                    // gives 1, and -1 gives (-1 + 8) % 8 = 7.
                    const auto& c = cueColours[(size_t) (((s.colour % 8) + 8) % 8)];
                    auto* hot = mark ((int) j);
                    hot->setAttribute ("Red", c.red);
                    hot->setAttribute ("Green", c.green);
                    hot->setAttribute ("Blue", c.blue);
                }
                // Each section also gets a mark numbered -1, the memory cue, next to any hot cue.
                // Ten sections thus make eight hot cues and ten memory cues.
                mark (-1);
            }
            collection->setAttribute ("Entries", collection->getNumChildElements());

            // The playlists: keys that name no track any more go, the new track is added.
            std::set<juce::String> ids;
            // Collected after the replaced track is gone and the new one is in, so the set matches
            // the final collection.
            for (auto* each : collection->getChildWithTagNameIterator ("TRACK"))
                ids.insert (each->getStringAttribute ("TrackID").trim());

            auto* playlists = document.getChildByName ("PLAYLISTS");
            auto* root = playlists != nullptr ? playlists->getChildByName ("NODE") : nullptr;
            // Without a playlist tree the track still stands in the collection, so this is a
            // normal result and not an error.
            if (root == nullptr)
                return id;

            for (auto* node : root->getChildWithTagNameIterator ("NODE"))
            {
                const auto name = node->getStringAttribute ("Name");
                // Only nodes directly under the root are looked at, and playlists with other names
                // stay untouched.
                if (name != playlistName && name != formerPlaylistName)
                    continue;
                node->setAttribute ("Name", playlistName);

                // Runs from the last child to the first, because removing one shifts the indices
                // of those after it.
                for (int i = node->getNumChildElements(); --i >= 0;)
                {
                    auto* entry = node->getChildElement (i);
                    if (entry->hasTagName ("TRACK") && ids.count (entry->getStringAttribute ("Key").trim()) == 0)
                        node->removeChildElement (entry, true);
                }
                node->createNewChildElement ("TRACK")->setAttribute ("Key", juce::String (id));
                node->setAttribute ("Entries", node->getNumChildElements());
                root->setAttribute ("Count", root->getNumChildElements());
            }
            return id;
        }

        // The target must be a free path, since a failed copy deletes whatever is there. On true
        // the target holds the file; on false the original is left for the caller to deal with.
        bool moveFile (const juce::File& from, const juce::File& to)
        {
            auto& ops = fileOps();
            if (ops.move (from, to))
                return true;

            // A rename cannot cross file systems, for instance when the render lies on another
            // disk than the DJ folder, so a copy followed by a delete takes its place.
            if (! ops.copy (from, to))
            {
                to.deleteFile();
                return false;
            }

            // The copy is whole; an original that will not go away only stays behind as well.
            if (! from.deleteFile())
                DawEngine::log ("DJ-export: kon " + from.getFileName() + " niet weghalen");
            return true;
        }
    }

    namespace
    {
        // Loudness in LUFS that the rendered master is asked to reach.
        constexpr double djTargetLufs = -9.0;

        // Length and rate from the file's header; 0 seconds at 48000 Hz when it cannot be read.
        void readFacts (const juce::File& wav, RekordboxTrack& t)
        {
            // The fallback values are set first, so a file that cannot be opened still yields a
            // complete track entry.
            t.sizeBytes = wav.getSize();
            t.seconds = 0.0;
            t.sampleRate = 48000.0;
            // Through the guarded reader: a sane header, and the length the file really holds.
            if (const auto reader = zplat::openPcmReader (wav, {}))
            {
                t.sampleRate = reader->sampleRate;
                t.seconds = (double) reader->lengthInSamples / reader->sampleRate;
            }
        }
    }

    // Returns the exported WAV, or an empty File on failure. On success text holds the path of
    // rekordbox.xml, otherwise the failure message.
    juce::File DawEngine::exportForDJ (const DJExportInput& input, std::function<void (float)> progress, juce::String& text)
    {
        // Set before any work, so each early return already leaves the failure message in place;
        // only the last step overwrites it.
        text = "DJ-export mislukt";
        auto& ops = djexport::fileOps();

        double before = -70.0, after = -70.0;
        const auto master = masterexport::writeLoudnessMaster (*this, input.projectName, input.songEnd, djTargetLufs, progress,
                                                                before, after);
        if (master == juce::File())
            return {};

        const auto dir = djexport::folder();
        const auto destination = djexport::destinationFor (dir, master.getFileName());
        // The render still lies at its first place when this fails, so it is deleted there and no
        // stray master remains.
        if (! djexport::moveFile (master, destination))
        {
            log ("DJ-export: kon " + master.getFileName() + " niet naar " + dir.getFullPathName() + " brengen");
            master.deleteFile();
            return {};
        }

        // From here a failure takes back what this export wrote, so nothing is left that a side
        // file or the collection could point at, and no side file or collection points at nothing.
        const auto sideFile = DJCueFile::fileFor (destination);
        // Stays empty until a backup is about to be made. The fail lambda holds it by reference
        // and so sees the later value, deleting a backup only when this export chose its path.
        juce::File backup;
        const auto fail = [&] (const juce::String& why)
        {
            log ("DJ-export: " + why);
            destination.deleteFile();
            sideFile.deleteFile();
            if (backup != juce::File())
                backup.deleteFile();
            return juce::File();
        };

        if (! ops.writeText (sideFile, djexport::cueJson (input)))
            return fail ("kon " + sideFile.getFileName() + " niet schrijven");

        const auto collectionFile = dir.getChildFile ("rekordbox.xml");
        std::unique_ptr<juce::XmlElement> document;
        // Set only when a file exists but cannot be used as a collection. With no file there is
        // nothing to preserve.
        bool keepOld = false;
        if (collectionFile.exists())
        {
            document = zplat::parseXmlFile (collectionFile, zplat::textLimits::general);
            if (! djexport::isCollection (document.get()))
            {
                document.reset();
                keepOld = true;
            }
        }
        if (document == nullptr)
            document = djexport::newCollection();

        RekordboxTrack track;
        track.name = input.projectName;
        track.bpm = input.bpm;
        track.sections = input.sections;
        // Taken from the final destination and not the rendered master, whose path no longer
        // applies after the move or a numbered rename.
        track.location = djexport::rekordboxLocation (destination);
        track.dateAdded = juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
        readFacts (destination, track);
        djexport::mergeTrack (*document, track);

        // A collection this export cannot read is kept beside the new one, never lost.
        if (keepOld)
        {
            // An earlier backup is not overwritten: if rekordbox.xml.bak exists, the new one gets
            // a numbered name beside it. The copy must succeed before the collection is written
            // below, as that write replaces the only original.
            backup = dir.getChildFile ("rekordbox.xml.bak").getNonexistentSibling (false);
            if (! ops.copy (collectionFile, backup))
            {
                backup.deleteFile();
                return fail ("kon rekordbox.xml niet bewaren als " + backup.getFileName());
            }
        }

        if (! ops.writeText (collectionFile, document->toString()))
            return fail ("kon rekordbox.xml niet schrijven");

        // The element is sure to exist here, because mergeTrack adds a COLLECTION when the
        // document has none.
        const auto entries = document->getChildByName ("COLLECTION")->getNumChildElements();
        log ("DJ-export: " + destination.getFileName() + " + rekordbox.xml (" + juce::String (entries) + " tracks)");
        text = collectionFile.getFullPathName();
        return destination;
    }
}
