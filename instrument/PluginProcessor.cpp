#include "instrument/PluginProcessor.h"
#include "instrument/PluginEditor.h"
#include "instrument/presets/DrumPresets.h"
#include "instrument/services/Gift.h"
#include "instrument/services/SoundLog.h"

namespace
{
    void setChoice (juce::AudioProcessorValueTreeState& state, const char* id, float plain)
    {
        if (auto* p = state.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
}

ZavoVSTProcessor::ZavoVSTProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Out 2", juce::AudioChannelSet::stereo(), false))
{
    for (auto& entry : learnMap)
        entry = -1;

    const auto& params = getParameters();
    for (int i = 0; i < params.size() && i < zavo::numParams; ++i)
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]))
            if (p->paramID != "live_lock")
                paramPtrs[static_cast<size_t> (i)] = apvts.getRawParameterValue (p->paramID);

    engineParamSource.bind (apvts);
    resolveRackParams();

    // The pattern slots have loaded the drum presets into the drum slots and slot 0 into livePattern.
    programs.applyInitProgram (apvts);
    setChoice (apvts, "play_mode", 0.0f);
    setChoice (apvts, "dm_play", 0.0f);
    programs.presetName = "Init";

    const auto& gift = zavo::gift::get();
    if (gift.isGift && gift.state != nullptr)
        applyStateXml (*gift.state);

    for (auto& entry : learnMap)
        entry = -1;
    loadLearn();

    undoManager.clearUndoHistory();
    takeStateShape();

    atem.hostBeat = [this] { return beatClock.load(); };
    // The switcher may publish to the relay from the address it is reached at.
    restreamer.setSwitcherAddressSource ([this] { return atem.getSettings().ip; });

    soundLog = std::make_unique<SoundLog> (*this);
    soundLog->startTimer (500);

    songHelper = std::make_unique<zavo::SongHelper> (*this, apvts, song, songRecorder, slots, songSeqSlot, songDrumSlot);

    // The editor's photo (and, in a plug-in of its own, where nothing else of the process draws
    // text, the font scan) is made ready on a worker before an editor is asked for.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        ZavoContent::startWarmUp (wrapperType != wrapperType_Undefined);
        if (wrapperType != wrapperType_Undefined || editorAheadUnwrapped)
            editorAhead = ZavoEditorAhead::startFor (*this);
    }
}

ZavoVSTProcessor::~ZavoVSTProcessor()
{
    editorAhead.reset();
    ZavoContent::finishWarmUp();
    soundLog.reset();
    recorder.stop(); // withdraws the writer under its lock, then closes the file
    pcCapture.stop();
}

//==============================================================================
void ZavoVSTProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const float rate = static_cast<float> (sampleRate > 0.0 ? sampleRate : 44100.0);

    engine.prepare (rate);
    updateEngineParams();
    applyEngineParams();

    drums.prepare (rate);
    drums.rng = 2654435769u; // the drum noise, as a new instrument starts it, in every render

    mixer.prepare (rate);
    rack.prepare (rate);

    recChain.prepare (rate);

    loadMeasurer.reset (sampleRate, maximumBlockSize);

    const auto length = static_cast<size_t> (std::max (maximumBlockSize, 512)) * 2;
    renderL.assign (length, 0.0f);
    renderR.assign (length, 0.0f);

    pendingDrums.clear();
    pendingDrums.reserve (256);

    drumClock.stop();
    drumClock.stopRoll();
}

juce::AudioProcessorEditor* ZavoVSTProcessor::createEditor()
{
    return new ZavoVSTEditor (*this);
}

bool ZavoVSTProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.outputBuses.isEmpty())
        return false;

    const auto main = layout.outputBuses[0];
    if (main != juce::AudioChannelSet::mono() && main != juce::AudioChannelSet::stereo())
        return false;

    if (layout.outputBuses.size() > 1)
    {
        const auto second = layout.outputBuses[1];
        if (! second.isDisabled() && second != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

//==============================================================================
int ZavoVSTProcessor::getNumPrograms()
{
    return programs.getNumPrograms();
}

int ZavoVSTProcessor::getCurrentProgram()
{
    return programs.getCurrentProgram();
}

void ZavoVSTProcessor::setCurrentProgram (int index)
{
    // Under the slots' lock, as every preset load: a state capture sees it before or after.
    const juce::ScopedLock sl (slots.lock);
    programs.setCurrentProgram (apvts, index);
}

const juce::String ZavoVSTProcessor::getProgramName (int index)
{
    return programs.getProgramName (index);
}

//==============================================================================
float ZavoVSTProcessor::raw (int index) const noexcept
{
    if (index < 0 || index >= zavo::numParams)
        return 0.0f;
    const auto* p = paramPtrs[static_cast<size_t> (index)];
    return p != nullptr ? p->load() : 0.0f;
}

int ZavoVSTProcessor::paramIndex (const juce::String& id) const
{
    if (auto* p = apvts.getParameter (id))
        return p->getParameterIndex();
    return -1;
}

//==============================================================================
// The framework's plug-in factory; the workstation constructs its processors directly.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZavoVSTProcessor();
}
