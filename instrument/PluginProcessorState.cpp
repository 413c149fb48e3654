#include "instrument/PluginProcessor.h"
#include "instrument/presets/UserPresets.h"
#include "platform/TextInput.h"

#include <map>
#include <optional>

namespace
{
    constexpr const char* songTag = "Song";

    // A number from a state property: absent, unreadable and non-finite values are all missing.
    std::optional<double> readNumber (const juce::var& value)
    {
        if (value.isVoid() || value.isUndefined())
            return {};

        double number = 0.0;
        if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        {
            number = static_cast<double> (value);
        }
        else
        {
            const auto text = value.toString().trim();
            if (! text.containsAnyOf ("0123456789"))
                return {};
            number = zplat::numberFromText (text);
        }

        if (! std::isfinite (number))
            return {};
        return number;
    }

    int readSlotIndex (const juce::var& value)
    {
        const auto number = readNumber (value).value_or (0.0);
        return juce::roundToInt (juce::jlimit (0.0, static_cast<double> (zavo::PatternSlots::numSlots - 1), number));
    }

    // Drum slots from "drumSlots" (the eight texts joined with ";"): token k fills slot k while
    // tokens last, "drumSlot" selects the slot that plays. States from before the slots carry one
    // "drumPattern", read into slot 0 when oldForm allows it. Without either nothing changes.
    void restoreDrumSlots (zavo::PatternSlots& slots, const juce::ValueTree& tree, bool oldForm)
    {
        const auto joined = tree.getProperty ("drumSlots").toString();
        const juce::ScopedLock sl (slots.lock);

        if (joined.isNotEmpty())
        {
            juce::StringArray tokens;
            tokens.addTokens (joined, ";", "");

            for (int k = 0; k < zavo::PatternSlots::numSlots && k < tokens.size(); ++k)
                slots.drumSlots[static_cast<size_t> (k)].fromString (tokens[k].trim());

            slots.drumSlot = readSlotIndex (tree.getProperty ("drumSlot"));
        }
        else if (oldForm && tree.hasProperty ("drumPattern"))
        {
            slots.drumSlots[0].fromString (tree.getProperty ("drumPattern").toString().trim());
            slots.drumSlot = 0;
        }
        else
        {
            return;
        }

        slots.setLivePattern (slots.drumSlots[static_cast<size_t> (slots.drumSlot)]);
    }

    template <typename Texts>
    juce::String joinSlots (const Texts& texts)
    {
        juce::StringArray parts;
        for (const auto& text : texts)
            parts.add (text);
        return parts.joinIntoString (";");
    }
}

//==============================================================================
void ZavoVSTProcessor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock sl (slots.lock);
    programs.presetName = name;
}

void ZavoVSTProcessor::takeStateShape()
{
    const juce::ScopedLock sl (slots.lock);
    stateShape = apvts.state.createCopy();
}

std::unique_ptr<juce::XmlElement> ZavoVSTProcessor::createStateXml()
{
    return stateXml (captureState());
}

ZavoVSTProcessor::StateCapture ZavoVSTProcessor::captureState()
{
    // A host may save on a thread of its own (an autosave) while the message thread loads a
    // preset, moves a control or groups undo steps. The parameter tree and its undo manager
    // belong to the message thread, so the state is not copied from the tree: it is the tree's
    // shape as last restored, with every parameter's current value, the preset name and the
    // slots, all taken under the slots' lock that loads hold while they write.
    juce::ValueTree state;
    zavo::PatternSlots::Copy copy;
    juce::String name;
    {
        const juce::ScopedLock sl (slots.lock);
        state = stateShape.createCopy();
        name = programs.presetName;
        copy = slots.copyForState();

        // What the tree would hold once flushed: the playing value where it differs from the
        // value stored (so a value read from a file keeps the text it had).
        for (auto child : state)
        {
            const auto* value = apvts.getRawParameterValue (child.getProperty ("id").toString());
            if (value == nullptr)
                continue;
            const auto now = value->load();
            const auto* stored = child.getPropertyPointer ("value");
            if (stored == nullptr || static_cast<float> (*stored) != now)
                child.setProperty ("value", now, nullptr);
        }
    }
    if (! state.isValid())
        return {};

    state.setProperty ("presetName", name, nullptr);

    juce::StringArray drumTexts;
    for (const auto& pattern : copy.drumSlots)
        drumTexts.add (pattern.toString());
    state.setProperty ("drumSlots", joinSlots (drumTexts), nullptr);
    state.setProperty ("drumSlot", copy.drumSlot, nullptr);

    state.setProperty ("seqSlots", joinSlots (copy.seqSlots), nullptr);
    state.setProperty ("seqSlot", copy.seqSlot, nullptr);

    state.setProperty ("bpm", static_cast<double> (clockBpm.load()), nullptr);

    StateCapture capture;
    capture.state = std::move (state);
    {
        const juce::SpinLock::ScopedLockType sl (song.lock);
        capture.song = song.toXml();
    }
    return capture;
}

std::unique_ptr<juce::XmlElement> ZavoVSTProcessor::stateXml (StateCapture capture)
{
    auto xml = capture.state.createXml();
    if (xml == nullptr)
        return {};
    xml->addChildElement (capture.song.release());
    return xml;
}

bool ZavoVSTProcessor::applyStateXml (const juce::XmlElement& xml)
{
    if (! xml.hasTagName (apvts.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml (xml);
    if (! tree.isValid())
        return false;

    // A state capture on a host's thread sees the slots and the step parameters before or
    // after this load, never half of it.
    const juce::ScopedLock sl (slots.lock);

    programs.takeRestoredName (tree.hasProperty ("presetName") ? tree.getProperty ("presetName").toString()
                                                               : juce::String ("Custom"));

    restoreDrumSlots (slots, tree, true);

    // The tempo is taken as stored (the clock keeps it to its range where it runs); only a number
    // that no float can hold counts as missing.
    if (const auto bpm = readNumber (tree.getProperty ("bpm")))
        if (std::isfinite (static_cast<float> (*bpm)))
            clockBpm = static_cast<float> (*bpm);

    slots.restoreSeqSlots (tree);

    tree.removeChild (tree.getChildWithName (songTag), nullptr);

    // A value that is not a finite number counts as missing: the parameter takes its default.
    // One outside its parameter's range is kept as the parameter plays it, so a later save
    // writes what was heard.
    for (auto child : tree)
    {
        if (! child.hasProperty ("value"))
            continue;
        const auto number = readNumber (child.getProperty ("value"));
        if (! number)
        {
            child.removeProperty ("value", nullptr);
            continue;
        }
        if (auto* p = apvts.getParameter (child.getProperty ("id").toString()))
        {
            const auto played = p->convertFrom0to1 (p->convertTo0to1 (static_cast<float> (*number)));
            if (static_cast<double> (played) != *number)
                child.setProperty ("value", played, nullptr);
        }
    }

    apvts.replaceState (tree);
    takeStateShape();

    if (const auto* songXml = xml.getChildByName (songTag))
        song.fromXml (songXml, apvts);

    return true;
}

bool ZavoVSTProcessor::loadPresetXml (const juce::XmlElement& xml, const juce::String& name)
{
    if (! xml.hasTagName (apvts.state.getType().toString()))
        return false;

    const auto tree = juce::ValueTree::fromXml (xml);
    const juce::ScopedLock sl (slots.lock);

    const auto* lockValue = apvts.getRawParameterValue ("live_lock");
    const bool masterLocked = lockValue != nullptr && lockValue->load() > 0.5f;

    std::map<juce::String, juce::ValueTree> byId;
    for (const auto& child : tree)
        if (child.hasProperty ("id"))
            byId.emplace (child.getProperty ("id").toString(), child);

    for (auto* parameter : getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (p == nullptr || p->paramID == "os_quality" || (masterLocked && zavo::isMasterParam (p->paramID)))
            continue;

        const auto found = byId.find (p->paramID);
        if (found == byId.end())
            continue;

        float value = 0.0f; // a missing "value" reads as 0, which the range clamps
        if (found->second.hasProperty ("value"))
        {
            const auto number = readNumber (found->second.getProperty ("value"));
            if (! number)
                continue; // not a finite number: the parameter keeps its value
            value = static_cast<float> (*number);
        }

        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    restoreDrumSlots (slots, tree, false);
    slots.restoreSeqSlots (tree);

    if (const auto* songXml = xml.getChildByName (songTag))
        song.fromXml (songXml, apvts);

    programs.presetName = name;
    return true;
}

//==============================================================================
void ZavoVSTProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = createStateXml())
        copyXmlToBinary (*xml, destData);
}

void ZavoVSTProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Through the guarded parser: a state that is too large, nested too deeply, not whole UTF-8
    // or holds what the framework's parser cannot read safely is refused like any broken one,
    // leaving the instrument as it was.
    if (const auto xml = zplat::parseXmlState (data, (size_t) sizeInBytes, zplat::textLimits::instrumentState))
        if (applyStateXml (*xml) && announcesRestoredValues())
            restoredValuesPending = true;
}

//==============================================================================
juce::File ZavoVSTProcessor::getUserPresetFolder()
{
    return zavo::userPresets::folder();
}

bool ZavoVSTProcessor::saveUserPreset (const juce::String& name)
{
    juce::String error;
    return saveUserPreset (name, error);
}

bool ZavoVSTProcessor::saveUserPreset (const juce::String& name, juce::String& error)
{
    const auto legal = zavo::userPresets::legalName (name);
    const auto file = zavo::userPresets::fileFor (legal);
    if (file == juce::File())
    {
        error = "The preset needs a name";
        return false;
    }

    // The name changes first, so the saved element carries it; a failed write leaves it changed.
    setPresetName (legal);

    const auto xml = createStateXml();
    if (xml == nullptr)
    {
        error = "The instrument gave no state to save";
        return false;
    }
    return zavo::userPresets::write (file, *xml, error);
}

bool ZavoVSTProcessor::loadUserPreset (const juce::File& file)
{
    juce::String error;
    return loadUserPreset (file, error);
}

bool ZavoVSTProcessor::loadUserPreset (const juce::File& file, juce::String& error)
{
    const auto xml = zavo::userPresets::read (file, error);
    if (xml == nullptr)
        return false;

    if (! loadPresetXml (*xml, file.getFileNameWithoutExtension()))
    {
        error = "Not a ZavoVST preset: " + file.getFileName();
        return false;
    }
    return true;
}
