/*
 * Turns a parsed project document into the engine's live state. fromXml first checks the root tag
 * and the size limits, then reads root values, sections and tracks into locals, and finally clears
 * the engine and moves the results in. Tracks go through readTrack, which also recreates their
 * stored plug-ins and keeps the XML of those that cannot be created, so the writer can store them
 * again. The order at the end matters: tracks, sections and tempo must be in place before the
 * tracks are synced and the tempo map is rebuilt. load adds the file parsing in front and
 * remembers the file once all of that has succeeded.
 */
#include "ProjectXml.h"

#include "engine/DawEngine.h"
#include "platform/TextInput.h"

#include <limits>

namespace zdaw
{
    namespace
    {
        // Passed to readInt where the format sets no narrower range; the value is then limited
        // just by what an int can hold.
        constexpr int intMin = std::numeric_limits<int>::min();
        constexpr int intMax = std::numeric_limits<int>::max();

        // Counts direct children only. Notes inside a clip's SHAPEBASE are one level deeper, so
        // withinLimits counts them with a second call.
        int countChildren (const juce::XmlElement& parent, const char* tag)
        {
            int count = 0;
            for (const auto* child : parent.getChildWithTagNameIterator (tag))
            {
                juce::ignoreUnused (child);
                ++count;
            }
            return count;
        }

        // The limits that keep a document from costing more than a real project could: every
        // track brings a sound source, every insert a plug-in instance, every clip and note
        // copies in the model and the play lists.
        bool withinLimits (const juce::XmlElement& root)
        {
            // The sums are 64-bit so that adding up the counts of many clips cannot wrap before
            // they are compared with a limit.
            juce::int64 numTracks = 0, numClips = 0, numNotes = 0;
            for (const auto* t : root.getChildWithTagNameIterator ("Track"))
            {
                // The track is counted before the test, so number 512 passes and number 513 is
                // refused, before any of its clips are looked at.
                if (++numTracks > ProjectXml::maxTracks || countChildren (*t, "Insert") > ProjectXml::maxInserts)
                    return false;

                for (const auto* clip : t->getChildWithTagNameIterator ("Clip"))
                {
                    // A shaped clip holds two note lists, and both count. With 999,990 notes so
                    // far, a clip with 6 notes and 6 source notes brings the sum to 1,000,002, and
                    // the document is refused at that clip without walking the rest.
                    numNotes += countChildren (*clip, "N");
                    if (const auto* base = clip->getChildByName ("SHAPEBASE"))
                        numNotes += countChildren (*base, "N");
                    if (++numClips > ProjectXml::maxClips || numNotes > ProjectXml::maxNotes)
                        return false;
                }
            }
            return true;
        }

        // Everything of the file's root and its FX element, read apart from the engine.
        struct ProjectValues
        {
            juce::String name;
            double bpm = 150.0;
            int bars = 64;
            bool loop = false;
            int loopStart = 0;
            int loopEnd = 8;

            // Stays false when the document has no FX element; fromXml then skips the whole block
            // of effect values instead of assigning the defaults below.
            bool hasFx = false;
            float revSize = 0.7f, revDamp = 0.4f, revReturn = 0.8f;
            int dlyNote = 1;
            float dlyFb = 0.4f, dlyReturn = 0.7f, dlyTone = 0.6f;
            float scAmount = 0.7f, scRelease = 180.0f;
            int scKey = -1;
            float masterGain = 1.0f;

            explicit ProjectValues (const juce::XmlElement& root)
            {
                name = root.getStringAttribute ("name", "Project");
                // readDouble checks for a finite number but not for a range, so the tempo is
                // limited here: 500 becomes 300, while a missing tempo becomes 150.
                bpm = juce::jlimit (40.0, 300.0, ProjectXml::readDouble (root, "bpm", 150.0));
                bars = ProjectXml::readInt (root, "bars", 64, 8, 999);
                loop = ProjectXml::readBool (root, "loop", false);
                // Loop points may lie before bar 0, hence the symmetric range.
                loopStart = ProjectXml::readInt (root, "loopStart", 0, -ProjectXml::maxBars, ProjectXml::maxBars);
                loopEnd = ProjectXml::readInt (root, "loopEnd", 8, -ProjectXml::maxBars, ProjectXml::maxBars);

                if (const auto* fx = root.getChildByName ("FX"))
                {
                    hasFx = true;
                    revSize = ProjectXml::readFloat (*fx, "revSize", 0.7f);
                    revDamp = ProjectXml::readFloat (*fx, "revDamp", 0.4f);
                    revReturn = ProjectXml::readFloat (*fx, "revReturn", 0.8f);
                    // Out-of-range choices move to the nearest end rather than to the default: 9
                    // becomes 4, not 1.
                    dlyNote = ProjectXml::readInt (*fx, "dlyNote", 1, 0, 4);
                    dlyFb = ProjectXml::readFloat (*fx, "dlyFb", 0.4f);
                    dlyReturn = ProjectXml::readFloat (*fx, "dlyReturn", 0.7f);
                    dlyTone = ProjectXml::readFloat (*fx, "dlyTone", 0.6f);
                    scAmount = ProjectXml::readFloat (*fx, "scAmount", 0.7f);
                    scRelease = ProjectXml::readFloat (*fx, "scRelease", 180.0f);
                    scKey = ProjectXml::readInt (*fx, "scKey", -1, -1, intMax);
                    masterGain = ProjectXml::readFloat (*fx, "masterGain", 1.0f);
                }
            }
        };

        // A stored plug-in (a Track's Plugin or Insert element): created only through the engine's
        // trusted path, given its state and prepared; null with the reason in error otherwise.
        std::unique_ptr<juce::AudioPluginInstance> createStoredPlugin (DawEngine& engine, const juce::XmlElement& e,
                                                                       const juce::PluginDescription& description,
                                                                       juce::String& error)
        {
            auto instance = engine.createPlugin (description, error);
            if (instance == nullptr)
                return {};

            juce::MemoryBlock state;
            // A missing, undecodable or empty state is no failure: the plug-in is kept with the
            // settings it was created with. The size test protects the cast below, because
            // setStateInformation takes its length as an int.
            if (state.fromBase64Encoding (e.getStringAttribute ("state")) && state.getSize() > 0
                && state.getSize() <= static_cast<size_t> (intMax))
                instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

            engine.preparePlug (*instance);
            return instance;
        }

        // The description is the first child of the stored element, where pluginToXml puts it.
        // Without a child, or with one that is not a plug-in description, a blank description is
        // returned and the caller still tries to create from it.
        juce::PluginDescription descriptionOf (const juce::XmlElement& e)
        {
            juce::PluginDescription description;
            if (const auto* first = e.getFirstChildElement())
                if (! description.loadFromXml (*first))
                    description = {};
            return description;
        }

        // Builds one track that is not yet in the engine's list. A plug-in that cannot be created
        // does not fail the track or the load; it is logged and its element kept.
        std::unique_ptr<Track> readTrack (DawEngine& engine, const juce::XmlElement& e)
        {
            const int kind = ProjectXml::readInt (e, "kind", 0, intMin, intMax);
            auto track = engine.makeTrack (kind, e.getStringAttribute ("name"),
                                           ProjectXml::readInt (e, "colour", 0, intMin, intMax));

            // The instrument's state sits one level down, as the first child of ZavoVST, the same
            // nesting trackToXml writes. Tracks that makeTrack gave no instrument ignore the
            // element.
            if (track->instrument != nullptr)
                if (const auto* vst = e.getChildByName ("ZavoVST"))
                    if (const auto* state = vst->getFirstChildElement())
                        track->instrument->applyStateXml (*state);

            if (kind == Track::pluginKind)
            {
                if (const auto* stored = e.getChildByName ("Plugin"))
                {
                    const auto description = descriptionOf (*stored);
                    // Set before creation is tried, so the track carries the name even when the
                    // plug-in is missing.
                    track->pluginName = description.name;

                    juce::String error;
                    if (auto instance = createStoredPlugin (engine, *stored, description, error))
                    {
                        track->plugin = std::move (instance);
                    }
                    else
                    {
                        // A full copy, state included, because the parsed document belongs to the
                        // caller and is gone once load returns. captureTrack writes this copy back
                        // while the track has no plug-in instance.
                        track->missingPluginXml = std::make_unique<juce::XmlElement> (*stored);
                        DawEngine::log ("plugin ontbreekt: " + description.name + " (" + error + ")");
                    }
                }
            }

            track->vol = ProjectXml::readFloat (e, "vol", 0.8f);
            track->pan = ProjectXml::readFloat (e, "pan", 0.0f);
            track->mute = ProjectXml::readBool (e, "mute", false);
            track->solo = ProjectXml::readBool (e, "solo", false);
            track->sendA = ProjectXml::readFloat (e, "sendA", 0.0f);
            track->sendB = ProjectXml::readFloat (e, "sendB", 0.0f);
            track->duck = ProjectXml::readBool (e, "duck", false);
            track->extCh = ProjectXml::readInt (e, "extCh", 0, 0, 16);

            if (track->kick != nullptr)
                if (const auto* kick = e.getChildByName ("Kick"))
                    track->kick->params.fromXml (*kick);
            // The writer leaves Strip out when eq, comp and low cut are all off; the strip then
            // stays as makeTrack set it up.
            if (const auto* strip = e.getChildByName ("Strip"))
                track->strip.fromXml (*strip);

            for (const auto* stored : e.getChildWithTagNameIterator ("Insert"))
            {
                const auto description = descriptionOf (*stored);
                juce::String error;
                if (auto instance = createStoredPlugin (engine, *stored, description, error))
                {
                    track->inserts.push_back (std::move (instance));
                }
                else
                {
                    track->missingInserts.push_back (std::make_unique<juce::XmlElement> (*stored));
                    DawEngine::log ("effect ontbreekt: " + description.name + " (" + error + ")");
                }
            }

            for (const auto* clip : e.getChildWithTagNameIterator ("Clip"))
                track->clips.push_back (ProjectXml::clipFromXml (*clip));

            // Comes last, when the instrument, the plug-in and the inserts of the track are in
            // place.
            engine.sizeWorkBuffer (*track);
            return track;
        }
    }

    // Returns false before anything has been changed; once past this check, the load runs to the
    // end and returns true.
    bool DawEngine::fromXml (const juce::XmlElement& root)
    {
        if (root.getTagName() != ProjectXml::rootTag || ! withinLimits (root))
            return false;

        // The new project is built apart, with its sound sources and plug-ins prepared, while the
        // open one plays on; only then is it swapped in.
        const ProjectValues values (root);

        std::vector<Section> newSections;
        for (const auto* s : root.getChildWithTagNameIterator ("Section"))
            newSections.push_back (ProjectXml::sectionFromXml (*s));

        std::vector<std::unique_ptr<Track>> newTracks;
        for (const auto* t : root.getChildWithTagNameIterator ("Track"))
            newTracks.push_back (readTrack (*this, *t));

        // Everything read so far lives in locals, so the open project's tracks and sections stay
        // in use up to this call.
        clear();
        {
            // The lock covers nothing but the exchange of two vectors, since others spin while it
            // is held. Whatever the engine's list still held ends up in newTracks and is freed
            // when the function returns, outside the lock.
            const juce::SpinLock::ScopedLockType sl (lock);
            tracks.swap (newTracks);
        }
        sections = std::move (newSections);

        projectName = values.name;
        bpm = values.bpm;
        bars = values.bars;
        loop = values.loop;
        loopStart = values.loopStart;
        loopEnd = values.loopEnd;

        if (values.hasFx)
        {
            revSize = values.revSize;
            revDamp = values.revDamp;
            revReturn = values.revReturn;
            dlyNote = values.dlyNote;
            dlyFb = values.dlyFb;
            dlyReturn = values.dlyReturn;
            dlyTone = values.dlyTone;
            scAmount = values.scAmount;
            scRelease = values.scRelease;
            scKey = values.scKey;
            masterGain = values.masterGain;
        }

        // The base tempo must match the loaded one: captureXml saves baseBpm instead of bpm when
        // there are tempo sections.
        baseBpm = values.bpm;
        lastAppliedBpm = values.bpm;

        // syncTrack finds its track by index in the engine's list, so it can run only after the
        // swap. The tempo map follows once the new sections and base tempo are set.
        for (int i = 0; i < static_cast<int> (tracks.size()); ++i)
            syncTrack (i);
        rebuildTempo();

        position = 0.0;
        return true;
    }

    bool DawEngine::load (const juce::File& file)
    {
        // Only a regular file within the size cap, of well-formed, not too deeply nested XML.
        const auto root = zplat::parseXmlFile (file, zplat::textLimits::project);
        if (root == nullptr || ! fromXml (*root))
            return false;

        // Reached only after a successful load, so a refused file leaves the earlier project file
        // in place.
        projectFile = file;
        return true;
    }
}
