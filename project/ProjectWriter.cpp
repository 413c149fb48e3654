/*
 * Turns the engine's state into a project document in two steps and saves it. captureXml reads the
 * live model: it makes the elements for the root, effects, sections and track settings, and takes
 * copies of clips and instrument state. toXml then works on that capture alone, turns the copies
 * into elements and joins everything into one tree, so this step does not depend on the model
 * staying unchanged. A capture is used up by its conversion. save runs both steps, replaces the
 * file and then remembers it.
 */
#include "ProjectXml.h"

#include "engine/DawEngine.h"
#include "platform/Files.h"

#include <optional>

namespace zdaw
{
    namespace
    {
        // A hosted plug-in as the framework's description plus its state. The description's
        // info-update time is the moment the instance was asked, not part of the plug-in: it is
        // left out, so that writing the same project twice gives the same text.
        std::unique_ptr<juce::XmlElement> pluginToXml (const char* tag, juce::AudioPluginInstance& plugin)
        {
            auto e = std::make_unique<juce::XmlElement> (tag);
            auto description = plugin.getPluginDescription();
            description.lastInfoUpdateTime = juce::Time();

            // The state is binary, so it is stored as base64 text in an attribute;
            // createStoredPlugin decodes the same attribute on load.
            juce::MemoryBlock state;
            plugin.getStateInformation (state);
            e->setAttribute ("state", state.toBase64Encoding());
            // addChildElement takes ownership, hence the release. The description must stay the
            // first child element, because descriptionOf looks there.
            e->addChildElement (description.createXml().release());
            return e;
        }

        // A track as toXml reads it: the element with its attributes and the children that ask
        // the model (kick, strip, plug-in states), then copies of the clips and of the
        // instrument's state, made into elements later.
        struct TrackCapture
        {
            // Carries the attributes only until trackToXml attaches the children, which are
            // gathered in a list so that they can be attached in one pass.
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
            std::vector<Clip> clips;
            // Empty for a track without an instrument, and no ZavoVST element is written then.
            std::optional<ZavoVSTProcessor::StateCapture> instrument;
        };

        // The half of the work that needs the track itself. The reader looks children up by tag,
        // so the order between different tags is free, but clips and inserts must keep their own
        // order.
        TrackCapture captureTrack (const Track& track)
        {
            TrackCapture captured;
            auto& e = captured.element;
            e = std::make_unique<juce::XmlElement> ("Track");
            e->setAttribute ("name", track.name);
            e->setAttribute ("kind", static_cast<int> (track.kind));
            e->setAttribute ("colour", static_cast<int> (track.colour));
            e->setAttribute ("vol", ProjectXml::number (track.vol.load()));
            e->setAttribute ("pan", ProjectXml::number (track.pan.load()));
            e->setAttribute ("mute", track.mute.load() ? 1 : 0);
            e->setAttribute ("solo", track.solo.load() ? 1 : 0);
            e->setAttribute ("sendA", ProjectXml::number (track.sendA.load()));
            e->setAttribute ("sendB", ProjectXml::number (track.sendB.load()));
            e->setAttribute ("duck", track.duck.load() ? 1 : 0);
            // Left out at 0, which is what the reader assumes when the attribute is missing.
            if (track.extCh.load() > 0)
                e->setAttribute ("extCh", static_cast<int> (track.extCh.load()));

            auto& children = captured.children;
            if (track.kick != nullptr)
            {
                children.push_back (std::make_unique<juce::XmlElement> ("Kick"));
                track.kick->params.toXml (*children.back());
            }

            const auto& strip = track.strip;
            // A strip with eq and comp off and the low cut at 0 adds no element.
            if (strip.eq.load() || strip.comp.load() || strip.lowCut.load() > 0.0f)
            {
                children.push_back (std::make_unique<juce::XmlElement> ("Strip"));
                strip.toXml (*children.back());
            }

            for (const auto& insert : track.inserts)
                if (insert != nullptr)
                    children.push_back (pluginToXml ("Insert", *insert));
            // Inserts that could not be created on load are written back as they were stored, so
            // saving on a system without the plug-in does not lose it. They are copied because the
            // track keeps its own.
            for (const auto& missing : track.missingInserts)
                if (missing != nullptr)
                    children.push_back (std::make_unique<juce::XmlElement> (*missing));

            if (track.kind == Track::pluginKind)
            {
                // A live instance wins, since its state may have changed. The stored element is
                // used only when there is no instance, and with neither the track gets no Plugin
                // child.
                if (track.plugin != nullptr)
                    children.push_back (pluginToXml ("Plugin", *track.plugin));
                else if (track.missingPluginXml != nullptr)
                    children.push_back (std::make_unique<juce::XmlElement> (*track.missingPluginXml));
            }

            // Copied by value, so that trackToXml can build the clip elements later without
            // touching the track.
            captured.clips = track.clips;
            if (track.instrument != nullptr)
                captured.instrument = track.instrument->captureState();
            return captured;
        }

        // Takes the capture by value and empties it, so its clips and state are freed as soon as
        // this track is done.
        std::unique_ptr<juce::XmlElement> trackToXml (TrackCapture captured)
        {
            auto children = std::move (captured.children);
            for (const auto& clip : captured.clips)
                children.push_back (ProjectXml::clipToXml (clip));

            if (captured.instrument)
            {
                // The state may come back null, and then no empty ZavoVST wrapper is written.
                // Otherwise it is nested inside the wrapper, where readTrack expects it as the
                // first child.
                if (auto state = ZavoVSTProcessor::stateXml (std::move (*captured.instrument)))
                {
                    children.push_back (std::make_unique<juce::XmlElement> ("ZavoVST"));
                    children.back()->addChildElement (state.release());
                }
            }

            ProjectXml::adoptChildren (*captured.element, std::move (children));
            // The move is needed: a member of a parameter is not moved implicitly on return, and a
            // unique_ptr cannot be copied.
            return std::move (captured.element);
        }
    }

    // What captureXml hands to toXml. The root holds attributes only, children holds FX followed
    // by the sections, and the tracks wait apart because they still need converting.
    struct DawEngine::XmlCapture
    {
        std::unique_ptr<juce::XmlElement> root;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        std::vector<TrackCapture> tracks;
    };

    // Reads the live engine, so it belongs where the model may be read. The result shares nothing
    // with the engine's clips or sections and can be converted afterwards.
    std::shared_ptr<DawEngine::XmlCapture> DawEngine::captureXml() const
    {
        auto captured = std::make_shared<XmlCapture>();
        auto& root = captured->root;
        root = std::make_unique<juce::XmlElement> (ProjectXml::rootTag);

        // With tempo sections the current tempo follows playback; the project's own tempo is the
        // base tempo the map falls back to.
        const double tempo = tempoCount.load() > 0 ? baseBpm.load() : bpm.load();

        root->setAttribute ("version", ProjectXml::formatVersion);
        root->setAttribute ("name", projectName);
        // With a base tempo of 120 and playback inside a section at 140, 120 is stored. The reader
        // puts this one value into both bpm and baseBpm.
        root->setAttribute ("bpm", ProjectXml::number (tempo));
        root->setAttribute ("bars", static_cast<int> (bars.load()));
        root->setAttribute ("loop", loop.load() ? 1 : 0);
        root->setAttribute ("loopStart", static_cast<int> (loopStart.load()));
        root->setAttribute ("loopEnd", static_cast<int> (loopEnd.load()));

        // Written even when the effects stand at their defaults, so a saved project replaces the
        // effect values of the one open before it.
        auto fx = std::make_unique<juce::XmlElement> ("FX");
        fx->setAttribute ("revSize", ProjectXml::number (revSize.load()));
        fx->setAttribute ("revDamp", ProjectXml::number (revDamp.load()));
        fx->setAttribute ("revReturn", ProjectXml::number (revReturn.load()));
        fx->setAttribute ("dlyNote", static_cast<int> (dlyNote.load()));
        fx->setAttribute ("dlyFb", ProjectXml::number (dlyFb.load()));
        fx->setAttribute ("dlyReturn", ProjectXml::number (dlyReturn.load()));
        fx->setAttribute ("dlyTone", ProjectXml::number (dlyTone.load()));
        fx->setAttribute ("scAmount", ProjectXml::number (scAmount.load()));
        fx->setAttribute ("scRelease", ProjectXml::number (scRelease.load()));
        fx->setAttribute ("scKey", static_cast<int> (scKey.load()));
        fx->setAttribute ("masterGain", ProjectXml::number (masterGain.load()));

        captured->children.push_back (std::move (fx));
        for (const auto& section : sections)
            captured->children.push_back (ProjectXml::sectionToXml (section));
        captured->tracks.reserve (tracks.size());
        for (const auto& track : tracks)
            captured->tracks.push_back (captureTrack (*track));
        return captured;
    }

    // Uses up the capture: the root is moved out, so a second call with the same capture returns
    // null, just as a null capture does.
    std::unique_ptr<juce::XmlElement> DawEngine::toXml (std::shared_ptr<XmlCapture> captured)
    {
        if (captured == nullptr || captured->root == nullptr)
            return {};
        auto children = std::move (captured->children);
        // Tracks are converted one by one and each capture is released after its turn, so the
        // copied clips and the finished elements of all tracks need not exist side by side.
        for (auto& track : captured->tracks)
            children.push_back (trackToXml (std::move (track)));
        captured->tracks.clear();
        auto root = std::move (captured->root);
        ProjectXml::adoptChildren (*root, std::move (children));
        return root;
    }

    std::unique_ptr<juce::XmlElement> DawEngine::toXml() const
    {
        return toXml (captureXml());
    }

    // Returns false when there is no document or the file cannot be replaced; projectFile then
    // keeps its earlier value.
    bool DawEngine::save (const juce::File& file)
    {
        const auto root = toXml();
        if (root == nullptr)
            return false;

        // Written beside the target and moved over it: a failed write leaves the old file whole.
        if (! zplat::replaceFileAtomically (file, ProjectXml::toText (*root)))
            return false;

        projectFile = file;
        return true;
    }
}
