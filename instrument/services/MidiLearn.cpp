/*
 * Binds MIDI controllers to processor parameters through a map whose index is the controller
 * number and whose value is a parameter's list position. The file holds parameter IDs instead of
 * positions, so findParameter and idOf translate between the two on loading and saving. Learning
 * takes two steps: startLearn puts a position in the shared target, and the next controller passed
 * to bindController takes it. bindController touches atomics only and writes no file; it raises a
 * flag instead, and storing the new binding takes a later save. save, forget and forgetAll all end
 * in write, which replaces the whole file.
 */
#include "instrument/services/MidiLearn.h"
#include "instrument/services/EventLog.h"
#include "platform/Files.h"

namespace zavo
{
    namespace
    {
        // The controller number of a stored binding, -1 unless "cc" is a whole number 0..127:
        // text such as "abc" or "7.5" must not bind controller 0 or 7.
        int controllerOf (const juce::XmlElement& binding)
        {
            const auto text = binding.getStringAttribute ("cc").trim();
            // The length limit keeps the conversion below from overflowing; 128 to 999 still pass
            // here and fall to the range test. " 64 " gives 64, while "-1" is refused for its
            // minus sign.
            if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
                return -1;
            const int cc = text.getIntValue();
            return cc <= 127 ? cc : -1;
        }
    }

    // Only references are kept, so the processor, the map and the target must outlive this object.
    MidiLearn::MidiLearn (juce::AudioProcessor& p, Map& learnMap, std::atomic<int32_t>& learnTarget)
        : processor (p), map (learnMap), target (learnTarget)
    {
    }

    juce::File MidiLearn::defaultFile()
    {
        return EventLog::zavoFolder().getChildFile ("midilearn.xml");
    }

    int MidiLearn::findParameter (const juce::String& paramId) const
    {
        const auto& params = processor.getParameters();
        // Parameters without an ID are passed over but still counted, so the result is a position
        // in the full list.
        for (int i = 0; i < params.size(); ++i)
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]))
                if (withId->paramID == paramId)
                    return i;
        return -1;
    }

    juce::String MidiLearn::idOf (int index) const
    {
        const auto& params = processor.getParameters();
        // An unbound entry (-1) ends here as an empty ID, which is how write recognises a free
        // controller.
        if (index < 0 || index >= params.size())
            return {};
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[index]))
            return withId->paramID;
        return {};
    }

    void MidiLearn::load (const juce::File& file)
    {
        if (! file.existsAsFile())
            return;

        const auto xml = zplat::parseXmlFile (file, zplat::textLimits::settings);
        if (xml == nullptr)
            return;

        for (auto* child : xml->getChildWithTagNameIterator ("map"))
        {
            const int cc = controllerOf (*child);
            const int index = findParameter (child->getStringAttribute ("param"));
            if (index >= 0 && cc >= 0 && cc <= 127)
                map[static_cast<size_t> (cc)] = index;
        }
    }

    void MidiLearn::save (const juce::File& file) const
    {
        write (file, {}, false);
    }

    void MidiLearn::write (const juce::File& file, const juce::String& forgottenId, bool forgetAll) const
    {
        // Every instrument of the process shares the file, and each holds only the bindings it had
        // when it was created plus its own changes. The bindings this map has win; the file's other
        // bindings stay, unless their controller or parameter is bound here or was just forgotten,
        // so learning on one instrument no longer erases what another one learned.
        std::array<juce::String, 128> ids;
        juce::StringArray boundHere;
        for (size_t cc = 0; cc < ids.size(); ++cc)
        {
            // Each entry is read once into ids, so the rest of the write works from one copy even
            // when bindController changes the map meanwhile. boundHere must be complete before the
            // file's bindings are weighed against it.
            ids[cc] = idOf (map[cc].load());
            if (ids[cc].isNotEmpty())
                boundHere.add (ids[cc]);
        }

        if (! forgetAll && file.existsAsFile())
        {
            if (const auto stored = zplat::parseXmlFile (file, zplat::textLimits::settings))
            {
                for (auto* child : stored->getChildWithTagNameIterator ("map"))
                {
                    const int cc = controllerOf (*child);
                    const auto id = child->getStringAttribute ("param");
                    // Say controller 7 is bound to "a" here and the file holds 7 to "b", 10 to "a"
                    // and 11 to "c". The first is dropped because 7 is taken, the second because
                    // "a" is bound here, and 11 stays.
                    if (cc < 0 || cc > 127 || ids[static_cast<size_t> (cc)].isNotEmpty() || id == forgottenId
                        || boundHere.contains (id) || findParameter (id) < 0)
                        continue;
                    // Filling the slot makes the first stored binding of a controller win over
                    // later ones in the file.
                    ids[static_cast<size_t> (cc)] = id;
                }
            }
        }

        juce::XmlElement root ("ZavoVSTMidiLearn");
        for (size_t cc = 0; cc < ids.size(); ++cc)
        {
            if (ids[cc].isEmpty())
                continue;

            auto* child = root.createNewChildElement ("map");
            child->setAttribute ("cc", static_cast<int> (cc));
            child->setAttribute ("param", ids[cc]);
        }
        file.getParentDirectory().createDirectory();
        zplat::replaceFileAtomically (file, root.toString()); // a failed write leaves the old one
    }

    void MidiLearn::startLearn (const juce::String& paramId)
    {
        target = findParameter (paramId);
    }

    void MidiLearn::forget (const juce::String& paramId, const juce::File& file)
    {
        // The map is cleared before the write, because write would otherwise store the binding
        // again from the map. Passing the ID along keeps the file's own copy from being merged
        // back in.
        const int index = findParameter (paramId);
        if (index >= 0)
            for (auto& entry : map)
                if (entry.load() == index)
                    entry = -1;
        write (file, index >= 0 ? paramId : juce::String(), false);
    }

    void MidiLearn::forgetAll (const juce::File& file)
    {
        for (auto& entry : map)
            entry = -1;
        write (file, {}, true);
    }

    int MidiLearn::ccForParam (const juce::String& paramId) const
    {
        const int index = findParameter (paramId);
        if (index < 0)
            return -1;
        for (int cc = 0; cc < 128; ++cc)
            if (map[static_cast<size_t> (cc)].load() == index)
                return cc;
        return -1;
    }

    int MidiLearn::bindController (Map& learnMap, std::atomic<int32_t>& learnTarget, std::atomic<bool>& learnChanged,
                                   int controller, int numParams) noexcept
    {
        const auto cc = static_cast<size_t> (juce::jlimit (0, 127, controller));
        // Taking the target and disarming it is one atomic step, so one armed parameter is given
        // to one message only.
        const int armed = learnTarget.exchange (-1);
        if (armed >= 0)
        {
            // The old bindings go first, since clearing afterwards would also erase the new one.
            // With parameter 5 on controller 20 and controller 74 arriving, entry 20 becomes -1
            // and entry 74 becomes 5.
            for (auto& entry : learnMap)
                if (entry.load() == armed)
                    entry = -1;
            learnMap[cc] = armed;
            // Raised after the map is written, so a thread that sees the flag also sees the new
            // binding.
            learnChanged = true;
        }
        const int index = learnMap[cc].load();
        // The range test lets the caller use the result as an index below numParams, whatever the
        // map holds.
        return index >= 0 && index < numParams ? index : -1;
    }
}
