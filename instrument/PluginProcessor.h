#pragma once

#include "engine/dsp/MasterBus.h"
#include "instrument/drums/DrumClock.h"
#include "instrument/drums/DrumSynth.h"
#include "instrument/fx/FxParams.h"
#include "instrument/fx/RackEffects.h"
#include "instrument/fx/RackMixer.h"
#include "instrument/fx/RecChain.h"
#include "instrument/params/EngineParamSource.h"
#include "instrument/params/EngineParams.h"
#include "instrument/params/Params.h"
#include "instrument/patterns/DrumPattern.h"
#include "instrument/patterns/PatternSlots.h"
#include "instrument/patterns/SynthSlot.h"
#include "instrument/presets/ProgramList.h"
#include "instrument/services/AbCompare.h"
#include "instrument/services/AudioRecorder.h"
#include "instrument/services/MidiLearn.h"
#include "instrument/services/SoundLogLine.h"
#include "instrument/song/Song.h"
#include "instrument/song/SongHelper.h"
#include "instrument/song/SongPlayer.h"
#include "instrument/song/SongRecorder.h"
#include "instrument/voice/Engine.h"
#include "live/core/AtemClient.h"
#include "live/core/PcCapture.h"
#include "instrument/services/EventLog.h"
#include "live/core/Restreamer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <cmath>
#include <atomic>
#include <memory>
#include <vector>

// The built-in instrument: a monophonic synthesizer with step sequencer and arpeggiator, an
// eight-voice drum machine, an effects rack with a two-channel mixer, a master bus, a recording
// chain and a WAV recorder. One processor plays every instrument and drum track of the workstation.
//
// Threads: construction, destruction, the timers, slot selection and the program interface run on
// the message thread; processBlock runs on the audio thread (or an offline render's worker) and
// reaches the other threads only through the atomic members, the scope FIFOs and try-locks.
class ZavoEditorAhead;

class ZavoVSTProcessor : public juce::AudioProcessor
{
public:
    // One drum hit queued for the rack within the current block.
    struct PendingDrum
    {
        int32_t offset = 0; // sample index in the block
        int32_t voice = 0;  // drum voice 0-7
        float velocity = 0.0f;
    };

    // The state captured when sound returns after silence.
    using SoundSnapshot = zavo::SoundSnapshot;

    class SoundLog;

    ZavoVSTProcessor();
    ~ZavoVSTProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "ZavoVST"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    //==============================================================================
    // The instrument state element (tag "ZavoVST"): parameters, pattern slots, clock tempo,
    // preset name and song. Message thread. Numbers that are not finite read as missing.

    // The state as an element (null when the tree gives none); refreshes the current slots.
    std::unique_ptr<juce::XmlElement> createStateXml();

    // createStateXml in two halves: the state copied (message thread, a fraction of the whole),
    // and the element made from that copy, on any thread. The copy shares nothing with the
    // instrument.
    struct StateCapture
    {
        juce::ValueTree state;
        std::unique_ptr<juce::XmlElement> song;
    };
    StateCapture captureState();
    static std::unique_ptr<juce::XmlElement> stateXml (StateCapture capture);

    // Restores a state element exactly; false, changing nothing, for another tag.
    bool applyStateXml (const juce::XmlElement& xml);

    // Loads a preset element into the playing instrument under the given name, keeping
    // os_quality and, while live_lock is on, the master section; false for another tag.
    bool loadPresetXml (const juce::XmlElement& xml, const juce::String& name);

    // User presets in Documents/ZavoVST/Presets (see zavo::userPresets). Saving takes the
    // name as a legal file name, which becomes the preset name (also when the write then
    // fails); false, with the reason in error, when no file was written.
    static juce::File getUserPresetFolder();
    bool saveUserPreset (const juce::String& name);
    bool saveUserPreset (const juce::String& name, juce::String& error);
    bool loadUserPreset (const juce::File& file);
    bool loadUserPreset (const juce::File& file, juce::String& error);

    // Documents/ZavoVST of the current user, after trying to create it.
    static juce::File getZavoFolder();

    // Whether a processor made without a plug-in wrapper draws its editor's pictures ahead as
    // one in a plug-in does (once a process, see ZavoEditorAhead): a program that makes its own
    // turns it on. Message thread.
    static inline bool editorAheadUnwrapped = false;

    // The address of the maker's web tool: the trimmed text of vizora-url.txt in the ZavoVST
    // folder when it starts with "http", else the address the build was configured with (empty
    // when none was).
    static juce::String vizoraUrl();

    //==============================================================================
    // MIDI learn, A/B compare and the reference track; message thread.

    // Reads the stored MIDI-learn bindings into learnMap.
    void loadLearn();
    void saveLearn();
    void startLearn (const juce::String& paramId);
    void forgetLearn (const juce::String& paramId);
    void forgetAllLearn();
    int ccForParam (const juce::String& paramId) const;

    void selectAB (int slot);
    void copyABToOther();

    // Empty on success, otherwise the error text to show.
    juce::String loadReference (const juce::File& file);
    void clearReference();
    void setReferenceOn (bool on);

    //==============================================================================
    // Stops everything the instrument plays live.
    void panic();

    // Starts a WAV recording of the recording chain's output; false when no file could be opened.
    bool startAudioRecording();
    void stopAudioRecording();

    //==============================================================================
    // The song page's edits of the song; message thread. Each holds the song lock for its work;
    // indices that name no block or lane change nothing.
    void songAddBlock (int i);
    void songDuplicateBlock (int i);
    void songDeleteBlock (int i);
    void songMoveBlock (int i, int delta);
    void songSetBlock (int i, int bars, int synthSlot, int drumSlot);
    void songClearLane (int i);
    void songClearAll();
    void songDrawLane (int i, double beatA, double beatB, float valueA, float valueB);

    // Plays from block i's first beat: the next audio block starts there and, when no host
    // plays, the internal clock starts.
    void songPlayFrom (int i);

    // One name per lane, in lane order.
    juce::StringArray songLaneNames() const;

    //==============================================================================
    // Copies the synth's parameters into engineParams, with the live transposition and filter
    // offset. Audio thread.
    void updateEngineParams() noexcept;

    // Copies the rack's parameters into its block snapshots. Audio thread.
    void updateRackParams() noexcept;

    // Renders the drum machine, the mixer channels and the master bus into the outputs for samples
    // start .. start + count of the block; out2L and out2R are null when Out 2 is not in use.
    void renderRack (const float* synthL, const float* synthR, float* outL, float* outR, float* out2L, float* out2R,
                     int start, int count, double ppq, double beatsPerSample, bool isPlaying, double bpm) noexcept;

    // The drum voice of a channel-10 note (General MIDI map), -1 for notes the drum machine ignores.
    static int drumVoiceForNote (int note) noexcept;

    // The raw value of a parameter by index (its plain value); 0 for live_lock and out-of-range indices.
    float raw (int index) const noexcept;

    // The parameter index of an id, -1 when unknown. Message thread.
    int paramIndex (const juce::String& id) const;

    //==============================================================================
    // The rack's single parameters, resolved to indices once.
    enum RackParam
    {
        dmModel, dmLevel, dmAccent, dmShuffle, dmLength, dmRate, dmPlay,
        lofiOn, lofiBits, lofiRate, lofiCrackle, lofiTone, lofiDrive, lofiMix,
        mxXfader, mxXfcurve, sndAOn, sndASize, sndADamp, sndBOn, sndBDiv, sndBFb,
        out2LevelParam,
        fxFltOn, fxFltTgt, fxFltFreq, fxFltReso,
        fxRingOn, fxRingTgt, fxRingFreq, fxRingMix,
        fxCrOn, fxCrTgt, fxCrBits, fxCrDown, fxCrMix,
        fxPhOn, fxPhTgt, fxPhRate, fxPhDepth, fxPhFb, fxPhMix,
        fxFlOn, fxFlTgt, fxFlRate, fxFlDepth, fxFlFb, fxFlMix,
        fxDlOn, fxDlTgt, fxDlDiv, fxDlFb, fxDlMix, fxDlPp,
        fxRvOn, fxRvTgt, fxRvSize, fxRvDamp, fxRvMix,
        fxLiveTgt, fxStutDiv, fxTapeTime, fxGateDiv, fxGateDuty, fxGateDepth, fxRiserTime,
        recMbOn, recLoThr, recMidThr, recHiThr, recRatio, recAtt, recRel, recMakeup,
        recXlo, recXhi, recLimOn, recCeiling, recLimGain, recOnOut,
        numRackParams
    };

    static constexpr int scopeSize = 32768;
    static constexpr int maxDrumHitsPerBlock = 250;

    juce::AbstractFifo scopeFifo { scopeSize };
    std::vector<float> scopeBuffer = std::vector<float> (scopeSize);
    juce::AbstractFifo stereoScopeFifo { scopeSize };
    std::vector<float> stereoScopeBuffer = std::vector<float> (scopeSize * 2);

    juce::UndoManager undoManager { 30000, 40 };
    juce::AudioProcessorValueTreeState apvts { *this, &undoManager, "ZavoVST", zavo::createLayout() };

    std::array<std::unique_ptr<juce::XmlElement>, 2> abState;
    int32_t abCurrent = 0;

    std::array<std::atomic<int32_t>, 128> learnMap;
    std::atomic<int32_t> learnTarget { -1 };
    std::atomic<bool> learnChanged { false };
    zavo::MidiLearn midiLearn { *this, learnMap, learnTarget };
    zavo::AbCompare abCompare { abState, abCurrent, [this] { return createStateXml(); },
                                [this] (const juce::XmlElement& xml) { applyStateXml (xml); }, undoManager };

    juce::SpinLock refLock;
    juce::AudioBuffer<float> refBuffer;
    double refSampleRate = 44100.0;
    double refPos = 0.0;
    std::atomic<bool> refOn { false };
    std::atomic<bool> refLoaded { false };
    std::atomic<float> refGain { 1.0f };
    std::atomic<float> programMeanSquare { 0.0f };
    float refRms = 0.0f;
    juce::String refName;
    std::vector<float> refSpectrum;

    juce::AudioProcessLoadMeasurer loadMeasurer;
    juce::MidiKeyboardState keyboardState;

    std::atomic<bool> clockRunning { false };
    std::atomic<float> clockBpm { 128.0f };
    std::atomic<bool> playing { false };
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> beatClock { 0.0 };

    zavo::DrumSynth drums;

    // The pattern slots: livePattern, drumSlots, drumSlot, seqSlots and seqSlot.
    zavo::PatternSlots slots { apvts };

    std::atomic<int32_t> rollVoice { -1 };
    std::atomic<int32_t> rollRate { 2 };
    std::atomic<bool> fxFill { false }, fxStutter { false }, fxTape { false }, fxGate { false }, fxRiser { false };
    std::atomic<float> liveFilter { 0.0f };
    std::atomic<float> delayThrow { 0.0f };
    std::atomic<float> reverbThrow { 0.0f };
    std::atomic<int32_t> transpose { 0 };

    std::atomic<bool> resetRequest { false };

    // Set by a host's state restore in a plug-in wrapper; the next block tells the host every
    // parameter's restored value (see announceRestoredValues).
    std::atomic<bool> restoredValuesPending { false };

    std::atomic<bool> soundLogPending { false };
    SoundSnapshot soundSnapshot;
    juce::String soundLogFx;
    std::unique_ptr<SoundLog> soundLog;
    int32_t silentBlocks = 0;
    double lastMidiMs = 0.0;

    std::array<std::atomic<float>, 2> mixMeters {};

    zavo::AudioRecorder recorder;
    zavo::RecChain recChain;

    // The switcher client writes its lines into the instrument's event log.
    static zatem::AtemClient::Options atemOptions();
    zatem::AtemClient atem { atemOptions() };
    zavo::PcCapture pcCapture;
    zavo::Restreamer restreamer { [] (const juce::String& text) { zavo::logEvent (text); } };

    // The song: blocks, slot copies and automation lanes under its own spin lock, its player on the
    // audio thread and the recorder of parameter moves.
    zavo::Song song;
    std::atomic<int32_t> songSeqSlot { 0 }, songDrumSlot { 0 };
    zavo::SongPlayer songPlayer;
    zavo::SongRecorder songRecorder { *this, song };
    std::unique_ptr<zavo::SongHelper> songHelper;

    // What the first editor of the process draws, drawn ahead while none is open (see
    // ZavoEditorAhead): in a plug-in, in the standalone program, and where a program that makes
    // processors of its own turned editorAheadUnwrapped on (the workstation, as it starts).
    std::unique_ptr<ZavoEditorAhead> editorAhead;

    // The synth voice engine (its first member is the instrument's master bus), the block's
    // snapshot of its parameters and where that snapshot is read from.
    zavo::Engine engine;
    zavo::EngineParams engineParams;
    zavo::EngineParamSource engineParamSource;

    // The factory program list: programIndex and presetName. The name is written under the
    // slots' lock (setPresetName), since a state capture on a host's thread reads it.
    zavo::ProgramList programs;
    void setPresetName (const juce::String& name);

    // The parameter tree as last restored (its children, their order and what else it
    // carries), for state captures that must not touch the tree; under the slots' lock.
    juce::ValueTree stateShape;
    void takeStateShape();

    std::atomic<double> hostBpm { 120.0 };
    double clockPpq = 0.0;
    std::atomic<int32_t> drumStep { -1 };

    // Published for the editors by the audio thread: the synth sequencer's current step (-1 when
    // it does not step) and, per drum voice, 1 at each of its hits (the pages let it fade).
    std::atomic<int32_t> seqStep { -1 };
    std::array<std::atomic<float>, 8> drumHit {};

    // Rack parameter snapshots, taken by updateRackParams.
    zavo::DrumParams drumParams;
    zavo::FxParams fxParams;
    zavo::MixerParams mixerParams;
    zavo::RecParams recParams;
    int drumLength = 16, drumRate = 1;
    float drumShuffle = 0.0f;
    bool drumPlay = false;

    // Rack processors: the two mixer channels (mixer.strips) with the send-A reverb and send-B
    // delay, the effects of the three targets with the live effects, and the drum clock.
    zavo::RackMixer mixer;
    zavo::RackEffects rack;
    zavo::DrumClock drumClock;
    juce::Random fillRandom;

    std::vector<float> renderL, renderR;
    std::vector<float> monoScratch;
    std::vector<PendingDrum> pendingDrums;

    // The raw value of every parameter by index; null for live_lock, which no audio code reads.
    std::array<std::atomic<float>*, zavo::numParams> paramPtrs {};

private:
    // One stretch of a block rendered with one set of song sources and parameter snapshots.
    struct Segment
    {
        float* outL;
        float* outR;
        float* out2L;
        float* out2R;
        int start, end;
        double ppq, beatsPerSample, bpm;
        bool isPlaying, hostPlaying;
        bool takesTail; // also takes the events placed at or past the block's end
    };

    void renderSegment (juce::MidiBuffer& midi, const Segment& segment) noexcept;
    void renderSynth (int start, int count) noexcept;
    void triggerDrum (int voice, float velocity) noexcept;
    void handleSynthMessage (const juce::MidiMessage& m) noexcept;
    void playReference (float* left, float* right, int n, double rate) noexcept;
    void allNotesOff() noexcept;
    void applyEngineParams() noexcept;

    // A VST3 host may select a program on a fresh instance just before it restores the saved
    // state (Ardour does so for the program it saved), from a thread that is not the framework's
    // message thread. The wrapper then holds that program's values to report to the host after
    // the next block, and as the restore itself is not reported, the host would set the program's
    // values back over the restored ones. Announcing every parameter once after a restore, in the
    // next block, replaces the held values with the restored ones before they are reported.
    bool announcesRestoredValues() const noexcept
    {
        return wrapperType != wrapperType_Undefined && wrapperType != wrapperType_Standalone;
    }
    void announceRestoredValues() noexcept;

    void resolveRackParams();
    float rackRaw (RackParam p) const noexcept;

    std::array<int, numRackParams> rackIndex {};
    std::array<std::array<int, 5>, 8> drumVoiceIndex {};
    std::array<std::array<int, 15>, 2> channelIndex {};
    int previousPlayMode = 0;
    int drumHitsInBlock = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZavoVSTProcessor)
};
