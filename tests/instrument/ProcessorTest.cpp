/*
 * Drives the instrument as a host would: it builds the processor, sets up buses and programs,
 * saves and restores state, then feeds blocks of MIDI and transport. Results are read from the
 * output buffer and from the processor's public members. ProcessorTest leaves the processor
 * unprepared, so a test calls prepare before its first block, while RackRoutingTest prepares it
 * with Out 2 enabled. Controls written between blocks, such as clockRunning, rollVoice or
 * resetRequest, act in the next block. Many checks ask for exact silence, which is why earlier
 * sound has to be cut before a new setting is measured.
 */
#include "instrument/PluginEditor.h"
#include "tests/instrument/ui/UiFixture.h"
#include "instrument/PluginProcessor.h"
#include "instrument/presets/DrumPresets.h"
#include "instrument/presets/FactoryPresets.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <set>

namespace
{
    // A play head that reports what the test sets.
    struct ScriptedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};
            PositionInfo info;
            // A tempo of 0 is left out rather than reported, so a test can play a host that gives
            // a position but no tempo.
            if (bpm > 0.0)
                info.setBpm (bpm);
            info.setPpqPosition (ppq);
            info.setIsPlaying (isPlaying);
            return info;
        }

        bool hasPosition = true;
        double bpm = 120.0;
        double ppq = 0.0;
        bool isPlaying = false;
    };

    class ProcessorTest : public ztest::TempHomeTest
    {
    protected:
        ProcessorTest()
        {
            proc = std::make_unique<ZavoVSTProcessor>();
        }

        void prepare (double rate = 48000.0, int block = 256, bool out2 = false)
        {
            // Enabled before preparation, so that the processor is prepared for four channels and
            // the buffer gets four as well.
            if (out2)
                proc->getBus (false, 1)->enable (true);
            proc->setRateAndBufferSizeDetails (rate, block);
            proc->prepareToPlay (rate, block);
            buffer.setSize (proc->getTotalNumOutputChannels(), block);
        }

        void block (juce::MidiBuffer& midi)
        {
            buffer.clear();
            proc->processBlock (buffer, midi);
        }

        void block()
        {
            juce::MidiBuffer midi;
            block (midi);
        }

        float plain (const juce::String& id)
        {
            return proc->apvts.getRawParameterValue (id)->load();
        }

        void set (const juce::String& id, float value)
        {
            auto* p = proc->apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        std::unique_ptr<ZavoVSTProcessor> proc;
        juce::AudioBuffer<float> buffer;
    };

    int initIndex()
    {
        const auto& programs = zavo::factoryPresets();
        for (size_t i = 0; i < programs.size(); ++i)
            if (juce::String (programs[i].name) == "Init")
                return static_cast<int> (i);
        // Without a program of that name the first one is used.
        return 0;
    }
}

TEST_F (ProcessorTest, NewInstrumentStartsAtItsDefaults)
{
    EXPECT_EQ (proc->programs.presetName, "Init");
    EXPECT_EQ (proc->getCurrentProgram(), initIndex());
    EXPECT_EQ (juce::roundToInt (plain ("play_mode")), 0);
    EXPECT_LT (plain ("dm_play"), 0.5f);
    EXPECT_EQ (proc->slots.getLivePattern(), zavo::patternFromPreset (zavo::drumPresets()[0]));
    EXPECT_EQ (proc->slots.drumSlot, 0);
    EXPECT_EQ (proc->slots.seqSlot, 0);
    EXPECT_FALSE (proc->undoManager.canUndo());
    // Two tempos: the instrument's own, and the one last taken from a host, which holds a default
    // until a block has run.
    EXPECT_EQ (proc->clockBpm.load(), 128.0f);
    EXPECT_EQ (proc->hostBpm.load(), 120.0);
    // In this and the checks below, -1 stands for none: no step, no held roll, no controller
    // waiting to be learned.
    EXPECT_EQ (proc->drumStep.load(), -1);
    EXPECT_EQ (proc->rollVoice.load(), -1);
    EXPECT_EQ (proc->rollRate.load(), 2);
    EXPECT_EQ (proc->learnTarget.load(), -1);
    for (const auto& entry : proc->learnMap)
        EXPECT_EQ (entry.load(), -1);
    EXPECT_EQ (proc->soundSnapshot.seqStep, -1);
    EXPECT_EQ (proc->refSampleRate, 44100.0);
    EXPECT_EQ (proc->refGain.load(), 1.0f);
    // The FIFO keeps one place unused to tell full from empty, so an empty one offers one less
    // than its size.
    EXPECT_EQ (proc->scopeFifo.getFreeSpace(), ZavoVSTProcessor::scopeSize - 1);
    // Left and right are stored in turn, two floats for each frame.
    EXPECT_EQ (proc->stereoScopeBuffer.size(), static_cast<size_t> (2 * ZavoVSTProcessor::scopeSize));
    EXPECT_EQ (proc->apvts.state.getType().toString(), "ZavoVST");

    int bound = 0;
    for (int i = 0; i < zavo::numParams; ++i)
        if (proc->paramPtrs[static_cast<size_t> (i)] != nullptr)
            ++bound;
    // live_lock is the one parameter without a pointer, so code that walks paramPtrs has to allow
    // for null.
    EXPECT_EQ (bound, zavo::numParams - 1);
    EXPECT_EQ (proc->paramPtrs[static_cast<size_t> (proc->paramIndex ("live_lock"))], nullptr);
    // The very same address: a parameter change reaches the processor without a copy that could go
    // stale.
    EXPECT_EQ (proc->paramPtrs[static_cast<size_t> (proc->paramIndex ("master"))], proc->apvts.getRawParameterValue ("master"));

    
    
    ASSERT_TRUE (proc->atem.hostBeat != nullptr);
    // Changed after construction, so the callback has to read the clock when it is called and not
    // a value kept from earlier.
    proc->beatClock = 7.25;
    EXPECT_EQ (proc->atem.hostBeat(), 7.25);
    EXPECT_TRUE (proc->atem.isThreadRunning());
    EXPECT_EQ (proc->atem.getStatusText(), "Not connected");
    EXPECT_EQ (proc->pcCapture.getStatus(), "Idle");
    EXPECT_EQ (proc->restreamer.getStatus(), "Off");
    EXPECT_FALSE (proc->recorder.isRecording());
}

TEST_F (ProcessorTest, FrameworkOverridesAndBuses)
{
    EXPECT_EQ (proc->getName(), "ZavoVST");
    EXPECT_EQ (proc->getTailLengthSeconds(), 4.0);
    EXPECT_TRUE (proc->acceptsMidi());
    EXPECT_FALSE (proc->producesMidi());
    EXPECT_FALSE (proc->isMidiEffect());
    EXPECT_TRUE (proc->hasEditor());
    // The factory hands over a raw pointer that the caller must delete.
    const std::unique_ptr<juce::AudioProcessor> fromFactory (createPluginFilter());
    EXPECT_NE (dynamic_cast<ZavoVSTProcessor*> (fromFactory.get()), nullptr);

    EXPECT_EQ (proc->getBusCount (true), 0);
    ASSERT_EQ (proc->getBusCount (false), 2);
    EXPECT_EQ (proc->getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (proc->getBus (false, 0)->isEnabled());
    EXPECT_EQ (proc->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (proc->getBus (false, 1)->getName(), "Out 2");
    EXPECT_FALSE (proc->getBus (false, 1)->isEnabled());
    EXPECT_EQ (proc->getBus (false, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (proc->getTotalNumOutputChannels(), 2);

    // The workstation's track set-up enables every bus.
    EXPECT_TRUE (proc->enableAllBuses());
    EXPECT_EQ (proc->getTotalNumOutputChannels(), 4);

    const ztest::ThemeGuard theme; // the editor applies the saved theme
    // A local, so the editor goes before the fixture's processor and also before the theme guard
    // declared above it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (proc->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), proc.get());
    EXPECT_NE (dynamic_cast<ZavoVSTEditor*> (editor.get()), nullptr);
    EXPECT_GT (editor->getNumChildComponents(), 0);
}

TEST_F (ProcessorTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { const char* name; juce::Array<Set> outputs; bool ok; };
    // The main output may be mono or stereo but not off or wider, and a second output must be off
    // or stereo. A layout may leave the second bus out altogether.
    const Case cases[] {
        { "stereo, Out 2 off",  { Set::stereo(), Set::disabled() }, true },
        { "stereo, Out 2 on",   { Set::stereo(), Set::stereo() },   true },
        { "mono main",          { Set::mono(), Set::disabled() },   true },
        { "mono main only",     { Set::mono() },                    true },
        { "Out 2 mono",         { Set::stereo(), Set::mono() },     false },
        { "main 5.1",           { Set::create5point1(), Set::disabled() }, false },
        { "main off",           { Set::disabled(), Set::stereo() }, false },
        { "no output",          {},                                 false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses = c.outputs;
        layout.inputBuses.add (Set::stereo()); // inputs are not examined
        EXPECT_EQ (proc->isBusesLayoutSupported (layout), c.ok) << c.name;
    }
}

TEST_F (ProcessorTest, PreparationSizesTheBlockBuffers)
{
    struct Case { int block; size_t length; };
    // The lengths fit twice the block size with a floor of 1024: 2048 gives 4096, while 256 and 64
    // both give 1024. The last case comes after the largest, so a buffer that only ever grew would
    // fail.
    for (const auto& c : { Case { 256, 1024 }, Case { 2048, 4096 }, Case { 64, 1024 } })
    {
        prepare (48000.0, c.block);
        EXPECT_EQ (proc->renderL.size(), c.length) << c.block;
        EXPECT_EQ (proc->renderR.size(), c.length) << c.block;
        EXPECT_TRUE (std::all_of (proc->renderL.begin(), proc->renderL.end(), [] (float x) { return x == 0.0f; }));
        // Room reserved ahead, so that queuing hits need not allocate in the audio block.
        EXPECT_GE (proc->pendingDrums.capacity(), 256u);
        EXPECT_EQ (proc->drumClock.lastDrumTick, -1);
    }
    // 72 samples at 48 kHz are a look-ahead of 1.5 ms.
    EXPECT_EQ (proc->recChain.limLen, 72);
    EXPECT_EQ (proc->engine.masterBus.getSampleRate(), 48000.0f);
}

TEST_F (ProcessorTest, ProgramInterfaceForwardsToTheFactoryList)
{
    EXPECT_EQ (proc->getNumPrograms(), static_cast<int> (zavo::factoryPresets().size()));
    EXPECT_EQ (proc->getProgramName (3), juce::String (zavo::factoryPresets()[3].name));
    EXPECT_TRUE (proc->getProgramName (-1).isEmpty());
    EXPECT_TRUE (proc->getProgramName (proc->getNumPrograms()).isEmpty());

    const auto before = proc->slots.getLivePattern();
    proc->setCurrentProgram (5);
    EXPECT_EQ (proc->getCurrentProgram(), 5);
    EXPECT_EQ (proc->programs.presetName, proc->getProgramName (5));
    EXPECT_EQ (proc->slots.getLivePattern(), before); // programs leave the drum pattern alone

    // An index outside the list is ignored rather than held to the nearest end, so program 5 stays
    // selected.
    proc->setCurrentProgram (-3);
    proc->setCurrentProgram (100000);
    EXPECT_EQ (proc->getCurrentProgram(), 5);

    // Accepted without effect: names come from the fixed factory list.
    proc->changeProgramName (5, "Renamed");
    EXPECT_EQ (proc->getProgramName (5), juce::String (zavo::factoryPresets()[5].name));
}

TEST_F (ProcessorTest, SlotSwitchingPlaysTheSelectedDrumSlot)
{
    const auto& presets = zavo::drumPresets();
    for (int i = 0; i < zavo::PatternSlots::numSlots; ++i)
    {
        // Slots beyond the end of the preset list repeat its last entry. With five presets, slot 6
        // would take min (7, 5) - 1 = 4.
        const auto preset = static_cast<size_t> (std::min (i + 1, static_cast<int> (presets.size())) - 1);
        EXPECT_EQ (proc->slots.drumSlots[static_cast<size_t> (i)], zavo::patternFromPreset (presets[preset])) << i;
    }

    auto edited = proc->slots.getLivePattern();
    // Flipping the step makes the pattern differ from its preset whatever that preset holds.
    edited.set (0, 3, ! edited.isSet (0, 3));
    proc->slots.setLivePattern (edited);
    // Selecting a slot first puts the live pattern back into the slot being left; otherwise the
    // edit would be lost.
    proc->slots.selectSlot (2);
    EXPECT_EQ (proc->slots.drumSlot, 2);
    EXPECT_EQ (proc->slots.getLivePattern(), proc->slots.drumSlots[2]);
    proc->slots.selectSlot (0);
    EXPECT_EQ (proc->slots.getLivePattern(), edited); // the edit was kept in slot 0

    // The song helper hands the selection to the audio thread.
    proc->slots.selectSlot (4);
    proc->slots.selectSeqSlot (3);
    // The selection may arrive later than the call, so messages are pumped until it does, for at
    // most 2000 ms.
    EXPECT_TRUE (ztest::pumpUntil ([this] { return proc->songDrumSlot.load() == 4 && proc->songSeqSlot.load() == 3; }, 2000));
}

TEST_F (ProcessorTest, StateRoundTripKeepsParametersAndPresetName)
{
    set ("f_cutoff", 900.0f);
    proc->programs.presetName = "Mijn klank";
    proc->clockBpm = 140.0f;
    juce::MemoryBlock data;
    proc->getStateInformation (data);

    // A second instrument at its defaults, so each value found in it must have come from the saved
    // data.
    ZavoVSTProcessor other;
    other.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    EXPECT_NEAR (other.apvts.getRawParameterValue ("f_cutoff")->load(), 900.0f, 1.0f);
    EXPECT_EQ (other.programs.presetName, "Mijn klank");
    EXPECT_EQ (other.clockBpm.load(), 140.0f);

    // Another element or junk changes nothing.
    juce::XmlElement foreign ("Other");
    // The root element's name is checked before anything is applied, and false reports the
    // refusal.
    EXPECT_FALSE (other.applyStateXml (foreign));
    other.setStateInformation ("junk", 4);
    EXPECT_EQ (other.programs.presetName, "Mijn klank");
}

//==============================================================================
TEST_F (ProcessorTest, ResetRequestDropsTheBlocksMidi)
{
    prepare();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 10);
    // Raised by hand; the next block takes it once. The note in that block is not queued and does
    // not count as MIDI activity, so lastMidiMs stays 0.
    proc->resetRequest = true;
    block (midi);
    EXPECT_FALSE (proc->resetRequest.load());
    EXPECT_TRUE (proc->pendingDrums.empty());
    EXPECT_EQ (proc->lastMidiMs, 0.0);
}

TEST_F (ProcessorTest, ChannelTenNotesQueueDrumHits)
{
    prepare();
    EXPECT_EQ (ZavoVSTProcessor::drumVoiceForNote (36), 0);
    EXPECT_EQ (ZavoVSTProcessor::drumVoiceForNote (39), 2);
    EXPECT_EQ (ZavoVSTProcessor::drumVoiceForNote (56), 7);
    // -1 marks a note without a drum voice. A number above the MIDI range gives the same answer
    // instead of reading past a table.
    EXPECT_EQ (ZavoVSTProcessor::drumVoiceForNote (49), -1);
    EXPECT_EQ (ZavoVSTProcessor::drumVoiceForNote (200), -1);

    juce::MidiBuffer midi;
    // Of these four events one becomes a drum hit: note 49 has no voice, note-offs do not count,
    // and channel 1 belongs to the synth.
    midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOn (10, 49, (juce::uint8) 100), 11);
    midi.addEvent (juce::MidiMessage::noteOff (10, 36), 12);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 13);
    block (midi);
    ASSERT_EQ (proc->pendingDrums.size(), 1u);
    EXPECT_EQ (proc->pendingDrums[0].offset, 10);
    EXPECT_EQ (proc->pendingDrums[0].voice, 0);
    EXPECT_FLOAT_EQ (proc->pendingDrums[0].velocity, 100.0f / 127.0f);
    EXPECT_GT (proc->lastMidiMs, 0.0);

    juce::MidiBuffer many;
    // More hits than one block may queue; those beyond the limit are dropped. The remainder keeps
    // each offset inside the 256-sample block.
    for (int i = 0; i < 260; ++i)
        many.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 90), i % 256);
    block (many);
    EXPECT_EQ (proc->pendingDrums.size(), static_cast<size_t> (ZavoVSTProcessor::maxDrumHitsPerBlock));

    // The hits sound on the main output.
    float peak = buffer.getMagnitude (0, 0, buffer.getNumSamples());
    EXPECT_GT (peak, 0.001f);
}

TEST_F (ProcessorTest, MidiLearnBindsTheFirstControllerAndSetsTheParameter)
{
    prepare();
    const int cutoff = proc->paramIndex ("f_cutoff");
    // learnMap is indexed by controller number and holds a parameter index. A parameter keeps one
    // controller, so learning a new one has to clear this entry.
    proc->learnMap[20] = cutoff; // an old binding of the same parameter
    proc->learnTarget = cutoff;

    juce::MidiBuffer midi;
    // The first controller to arrive is bound and its value applied at once: 127 sets the
    // parameter to 1.0. By the second event the target is already -1, so controller 75 stays free.
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 74, 127), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 75, 0), 1);
    block (midi);
    EXPECT_EQ (proc->learnTarget.load(), -1);
    EXPECT_EQ (proc->learnMap[74].load(), cutoff);
    EXPECT_EQ (proc->learnMap[20].load(), -1);
    EXPECT_EQ (proc->learnMap[75].load(), -1);
    EXPECT_TRUE (proc->learnChanged.load());
    EXPECT_FLOAT_EQ (proc->apvts.getParameter ("f_cutoff")->getValue(), 1.0f);

    // An index outside the parameter list is ignored.
    proc->learnMap[30] = 5000;
    juce::MidiBuffer stray;
    stray.addEvent (juce::MidiMessage::controllerEvent (1, 30, 64), 0);
    // There is no value to compare; the point is that the block returns normally.
    block (stray);
}

TEST_F (ProcessorTest, TransportFollowsHostOrInternalClock)
{
    // 480 samples at 48 kHz make blocks of 10 ms.
    prepare (48000.0, 480);
    ScriptedPlayHead head;
    proc->setPlayHead (&head);

    head.isPlaying = false;
    head.bpm = 10.0;
    block();
    EXPECT_EQ (proc->hostBpm.load(), 20.0); // a stopped host below 20 BPM
    EXPECT_FALSE (proc->playing.load());

    head.bpm = 0.0; // no tempo: the instrument's own, while following the host's position
    head.isPlaying = true;
    head.ppq = 8.0;
    block();
    EXPECT_EQ (proc->hostBpm.load(), 128.0);
    EXPECT_TRUE (proc->playing.load());
    EXPECT_TRUE (proc->hostPlaying.load());
    // beatClock holds the beat at the end of the block: 8 + 480 * 128 / 60 / 48000 = 8.0213.
    EXPECT_NEAR (proc->beatClock.load(), 8.0 + 480 * 128.0 / 60.0 / 48000.0, 1e-9);

    // Stopped host, internal clock running.
    head.isPlaying = false;
    head.bpm = 120.0;
    // The internal clock starts from 0, not from the host's beat 8, but it does take the stopped
    // host's tempo of 120.
    proc->clockRunning = true;
    block();
    block();
    // 0.02 beat, so two blocks reach 0.04.
    const double perBlock = 480 * 120.0 / 60.0 / 48000.0;
    EXPECT_NEAR (proc->clockPpq, 2 * perBlock, 1e-9);
    EXPECT_NEAR (proc->beatClock.load(), 2 * perBlock, 1e-9);

    // A play-from request while stopped starts the next block there.
    proc->song.playFromBeat = 16.0;
    block();
    EXPECT_NEAR (proc->beatClock.load(), 16.0 + perBlock, 1e-9);
    EXPECT_EQ (proc->song.playFromBeat.load(), -1.0);

    // Both stopped: the clock returns to 0, the beat clock keeps counting.
    proc->clockRunning = false;
    const double before = proc->beatClock.load();
    block();
    EXPECT_EQ (proc->clockPpq, 0.0);
    // The running beat is what lets a held roll play while the transport is stopped.
    EXPECT_NEAR (proc->beatClock.load(), before + perBlock, 1e-9);

    proc->setPlayHead (nullptr);
    block();
    // Without a play head the tempo falls back to the instrument's own.
    EXPECT_EQ (proc->hostBpm.load(), 128.0);
}

TEST_F (ProcessorTest, MonoOutputFoldsDownAndOut2StaysSilent)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled() };
    // The layout is set before preparation, which then sizes the test's buffer to one channel.
    ASSERT_TRUE (proc->setBusesLayout (mono));
    prepare();
    ASSERT_EQ (buffer.getNumChannels(), 1);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127), 0);
    block (midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.001f);

    // A fresh processor, because the first one is still in the mono layout.
    auto second = std::make_unique<ZavoVSTProcessor>();
    proc = std::move (second);
    prepare (48000.0, 256, true);
    ASSERT_EQ (buffer.getNumChannels(), 4);
    // The same MIDI buffer is played again here and below, so the test relies on processBlock
    // leaving its events in place.
    block (midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.001f);
    // Channels 2 and 3 belong to Out 2. No channel is routed there, so the level must be exactly
    // zero.
    EXPECT_EQ (buffer.getMagnitude (2, 0, buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (3, 0, buffer.getNumSamples()), 0.0f);

    // A caller that hands the stereo instrument a single channel gets the mono fold-down.
    juce::AudioBuffer<float> single (1, 256);
    single.clear();
    proc->processBlock (single, midi);
    EXPECT_GT (single.getMagnitude (0, 0, 256), 0.001f);
}

TEST_F (ProcessorTest, SoundAfterSilenceIsCapturedOnlyAfterTwoSeconds)
{
    struct Case { int silentBlocks; bool captured; };
    for (const auto& c : { Case { 300, true }, Case { 190, false } }) // 3 s and 1.9 s at 48 kHz / 480
    {
        // A new processor for each case, so neither the count of silent blocks nor a raised flag
        // carries over.
        proc = std::make_unique<ZavoVSTProcessor>();
        prepare (48000.0, 480);
        for (int i = 0; i < c.silentBlocks; ++i)
            block();
        // Gives the capture an effect to name.
        proc->fxTape = true;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127), 0);
        block (midi);
        EXPECT_EQ (proc->soundLogPending.load(), c.captured) << c.silentBlocks;
        // Any sound starts the count again, even when the silence was too short to be captured.
        EXPECT_EQ (proc->silentBlocks, 0);
        if (c.captured)
        {
            EXPECT_EQ (proc->soundSnapshot.midiEvents, 1);
            EXPECT_EQ (proc->soundSnapshot.drumHits, 1);
            EXPECT_EQ (proc->soundLogFx, "tape ");
            EXPECT_GT (proc->soundSnapshot.peak, 0.003);
        }
    }
}

TEST_F (ProcessorTest, ReferencePlaysResampledAndLoops)
{
    prepare (48000.0, 256);
    {
        const juce::SpinLock::ScopedLockType lock (proc->refLock);
        proc->refBuffer.setSize (1, 100);
        for (int i = 0; i < 100; ++i)
            proc->refBuffer.setSample (0, i, static_cast<float> (i) * 0.01f);
        // A rising line, so the value heard shows which position was read: frame i holds i * 0.01.
        proc->refSampleRate = 44100.0;
        proc->refPos = 0.0;
    }
    proc->refOn = true;
    block();
    // Each output frame moves 44100 / 48000 = 0.91875 reference frames. 256 of them make 235.2,
    // which is 35.2 after two turns through the 100 frames.
    const double expected = std::fmod (256 * 44100.0 / 48000.0, 100.0);
    EXPECT_NEAR (proc->refPos, expected, 1e-6);
    // Frame 1 falls at 0.91875, between the values 0 and 0.01, so it must be interpolated to
    // 0.0091875.
    EXPECT_NEAR (buffer.getSample (0, 1), 0.91875f * 0.01f, 1e-5f);
    EXPECT_EQ (buffer.getSample (0, 1), buffer.getSample (1, 1)); // a mono reference on both sides

    // The stereo scope shows the reference.
    const auto read = proc->stereoScopeFifo.read (2);
    // The scope stores left and right in turn, so the left value of frame 1 sits two places after
    // the start.
    EXPECT_NEAR (proc->stereoScopeBuffer[static_cast<size_t> (2 * read.startIndex1 + 2)], 0.91875f * 0.01f, 1e-5f);
}

TEST_F (ProcessorTest, DestroyingWhileRecordingClosesTheFile)
{
    prepare (48000.0, 256);
    ASSERT_TRUE (proc->recorder.start (48000.0, 0));
    // Copied now, because the recorder is gone by the time the file is read.
    const auto file = proc->recorder.file;
    for (int i = 0; i < 10; ++i)
        block();
    EXPECT_EQ (proc->recorder.samplesWritten.load(), 2560);
    // No stop before this: destroying the processor has to finish the file, or the reader would
    // not find all 2560 frames.
    proc.reset();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 2560);
    EXPECT_EQ (reader->numChannels, 2u);
}

//==============================================================================
namespace
{
    // A processor with Out 2 enabled, one kick on channel 10 per block.
    class RackRoutingTest : public ProcessorTest
    {
    protected:
        RackRoutingTest() { prepare (48000.0, 512, true); }

        struct Levels { float main, out2; };

        // Cuts every drum voice and lets the master bus's look-ahead run empty.
        void silence()
        {
            proc->drums.prepare (48000.0);
            // Four blocks are 2048 samples, time for the look-ahead to drain.
            for (int i = 0; i < 4; ++i)
                block();
        }

        Levels kick()
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127), 0);
            block (midi);
            const int n = buffer.getNumSamples();
            // The louder side of each stereo pair, so a hit panned to one side is not missed.
            return { std::max (buffer.getMagnitude (0, 0, n), buffer.getMagnitude (1, 0, n)),
                     std::max (buffer.getMagnitude (2, 0, n), buffer.getMagnitude (3, 0, n)) };
        }
    };
}

TEST_F (RackRoutingTest, DrumChannelRoutedToOut2LeavesTheMainMixButFeedsTheSends)
{
    const auto plainMain = kick();
    EXPECT_GT (plainMain.main, 0.01f);
    EXPECT_EQ (plainMain.out2, 0.0f);

    set ("mx2_out", 1.0f);
    // The first kick is still ringing on the main output and would spoil the exact zero expected
    // there.
    silence();
    const auto routed = kick();
    EXPECT_EQ (routed.main, 0.0f);
    EXPECT_GT (routed.out2, 0.01f);

    set ("out2_level", 0.4f);
    silence();
    const auto quieter = kick();
    // 0.4 / 0.8 = 0.5; the level is compared as a ratio because the kick's own loudness is not
    // fixed here.
    EXPECT_NEAR (quieter.out2 / routed.out2, 0.5f, 0.02f); // 0.4 against the default 0.8

    // The drum channel still feeds send B, whose echo comes back on the main mix.
    set ("mx2_sendB", 1.0f);
    set ("snd_b_div", 0.0f); // the shortest delay, so that the echo falls in the next blocks
    silence();
    // The levels are not used: the direct sound goes to Out 2, so whatever appears on the main
    // output in the next blocks is the send's return.
    kick();
    float echo = 0.0f;
    // 12 blocks of 512 samples, or 128 ms.
    for (int i = 0; i < 12; ++i)
    {
        block();
        echo = std::max (echo, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
    }
    EXPECT_GT (echo, 1.0e-3f);
}

TEST_F (RackRoutingTest, SoloAndMute)
{
    struct Case { const char* name; bool synthSolo, drumSolo, drumMute; bool drumsHeard; };
    // As soon as one channel is soloed, a channel without solo falls silent, and a mute wins over
    // the channel's own solo.
    const Case cases[] {
        { "nothing set",         false, false, false, true },
        { "synth soloed",        true,  false, false, false },
        { "drums soloed",        false, true,  false, true },
        { "drums muted",         false, false, true,  false },
        { "soloed and muted",    false, true,  true,  false },
    };
    for (const auto& c : cases)
    {
        set ("mx1_solo", c.synthSolo ? 1.0f : 0.0f);
        set ("mx2_solo", c.drumSolo ? 1.0f : 0.0f);
        set ("mx2_mute", c.drumMute ? 1.0f : 0.0f);
        // Applied after the switches, so that the tail of the previous case cannot be taken for
        // this one's kick.
        silence();
        EXPECT_EQ (kick().main > 0.01f, c.drumsHeard) << c.name;
    }
}

TEST_F (RackRoutingTest, CrossfaderSidesFollowTheCurve)
{
    // The drum channel sits on side B by default.
    set ("mx_xfader", -1.0f);
    // At -1 the fader is fully on the other side, and side B is cut to exact silence rather than
    // just turned down.
    EXPECT_EQ (kick().main, 0.0f);

    set ("mx2_xf", 1.0f); // THRU ignores the fader
    silence();
    EXPECT_GT (kick().main, 0.01f);

    // Back on side B, so that the fader counts again.
    set ("mx2_xf", 2.0f);
    set ("mx_xfcurve", 1.0f); // Sharp: full level a little away from the end
    // Still close to the far end. With the sharp curve the short way from -1 to -0.8 is enough to
    // let the drums through.
    set ("mx_xfader", -0.8f);
    silence();
    EXPECT_GT (kick().main, 0.01f);
}

TEST_F (RackRoutingTest, DrumClockPlaysTheLivePatternAndRollsWhileStopped)
{
    zavo::DrumPattern pattern;
    pattern.set (0, 0, true); // a kick on step 1 only
    proc->slots.setLivePattern (pattern);

    proc->clockRunning = true;
    block();
    // A running clock alone does not start the drum machine; dm_play has to be on too.
    EXPECT_EQ (proc->drumStep.load(), -1) << "the drum machine is off";
    EXPECT_EQ (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.0f);

    proc->clockRunning = false;
    // A block with the clock stopped takes it back to 0. The next start then begins on step 1, the
    // only one with a kick.
    block();
    set ("dm_play", 1.0f);
    proc->clockRunning = true;
    block();
    EXPECT_EQ (proc->drumStep.load(), 0);
    EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.01f);
    EXPECT_EQ (proc->drumHit[0].load(), 1.0f) << "each hit publishes its voice";
    EXPECT_EQ (proc->drumHit[1].load(), 0.0f);

    // Stopped: the step display clears; a held roll still plays on the free-running beat.
    proc->clockRunning = false;
    // Also runs the blocks in which the stopped clock clears the step display.
    silence();
    EXPECT_EQ (proc->drumStep.load(), -1);
    EXPECT_EQ (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.0f);
    proc->rollVoice = 1;
    // One block of 512 samples is enough: the roll sounds as soon as it is held and does not wait
    // for a later step.
    block();
    EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.01f);
    EXPECT_GT (proc->drums.flash[1].load(), 0.0f);
    EXPECT_EQ (proc->drumHit[1].load(), 1.0f);
}

TEST_F (RackRoutingTest, EveryEffectOnStaysFiniteAndMetersPublish)
{
    for (const char* id : { "lofi_on", "fx_flt_on", "fx_ring_on", "fx_cr_on", "fx_ph_on", "fx_fl_on", "fx_dl_on",
                            "fx_rv_on", "rec_on_out", "geq_on", "comp_on", "sat_on" })
        set (id, 1.0f);
    set ("fx_flt_freq", 0.5f);
    proc->fxStutter = true;
    proc->fxGate = true;
    proc->fxRiser = true;
    proc->clockRunning = true;
    set ("dm_play", 1.0f);
    bool finite = true;
    // Finite values alone would also be found in silence, so the loudest level is kept as proof
    // that sound went through the effects.
    float loudest = 0.0f;
    for (int i = 0; i < 50; ++i)
    {
        block();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                finite = finite && std::isfinite (buffer.getSample (ch, s));
        loudest = std::max (loudest, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (loudest, 0.01f);
    EXPECT_GT (proc->mixMeters[1].load(), 0.0f);
}

//==============================================================================
TEST_F (ProcessorTest, SynthNotesStartAtTheirSampleAndControllersReachTheVoice)
{
    prepare (48000.0, 512);
    juce::MidiBuffer midi;
    // Placed inside the block on purpose: the synth has to render up to sample 300 before the note
    // begins, not start it at the block's edge.
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 300);
    block (midi);
    float before = 0.0f, after = 0.0f;
    // renderL is read instead of the output buffer, because the master bus looks ahead and so
    // shifts the sound in time.
    for (int i = 0; i < 300; ++i)
        before = std::max (before, std::abs (proc->renderL[static_cast<size_t> (i)]));
    for (int i = 300; i < 512; ++i)
        after = std::max (after, std::abs (proc->renderL[static_cast<size_t> (i)]));
    EXPECT_EQ (before, 0.0f);
    EXPECT_GT (after, 0.0f);
    EXPECT_EQ (proc->engine.heldCount, 1);

    struct Bend { int value; float bend; };
    // The bend is (value - 8192) / 8192: 0 gives -1 and 8192 gives 0. The highest wheel value
    // stops just short of 1, at 8191 / 8192.
    for (const auto& c : { Bend { 0, -1.0f }, Bend { 8192, 0.0f }, Bend { 16383, 8191.0f / 8192.0f } })
    {
        juce::MidiBuffer wheel;
        // Channel 2, though the note came on channel 1: the bend acts on the whole synth.
        wheel.addEvent (juce::MidiMessage::pitchWheel (2, c.value), 0);
        block (wheel);
        EXPECT_FLOAT_EQ (proc->engine.pitchBend, c.bend) << c.value;
    }

    juce::MidiBuffer controls;
    controls.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    controls.addEvent (juce::MidiMessage::channelPressureChange (1, 64), 1);
    block (controls);
    EXPECT_FLOAT_EQ (proc->engine.modWheel, 1.0f);
    EXPECT_FLOAT_EQ (proc->engine.pressure, 64.0f / 127.0f);

    juce::MidiBuffer off;
    // Has to empty the list of held keys as well as close the gate; a key left in the list would
    // still count as held.
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    block (off);
    EXPECT_EQ (proc->engine.heldCount, 0);
    EXPECT_FALSE (proc->engine.gateOn);
}

TEST_F (ProcessorTest, ResetRequestSilencesTheSynth)
{
    prepare (48000.0, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    block (midi);
    // Makes sure that there is a note to silence, or the checks below would prove nothing.
    ASSERT_EQ (proc->engine.heldCount, 1);

    juce::MidiBuffer more;
    // This note arrives in the very block that carries out the reset. It must be dropped, not
    // played after the old one is cut.
    more.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), 0);
    proc->resetRequest = true;
    block (more);
    EXPECT_EQ (proc->engine.heldCount, 0);
    EXPECT_FALSE (proc->engine.gateOn);
    float peak = 0.0f;
    for (int i = 0; i < 512; ++i)
        peak = std::max (peak, std::abs (proc->renderL[static_cast<size_t> (i)]));
    EXPECT_EQ (peak, 0.0f);
}

TEST_F (ProcessorTest, LeavingTheSequencerForKeysReleasesTheVoice)
{
    prepare (48000.0, 512);
    set ("play_mode", 1.0f); // Sequencer
    proc->clockRunning = true;
    for (int i = 0; i < 4; ++i)
        block();
    ASSERT_TRUE (proc->engine.gateOn || proc->engine.seqNoteOn) << "the sequencer plays a step";
    EXPECT_EQ (proc->seqStep.load(), proc->engine.displayStep.load()) << "published for the pattern editor";
    EXPECT_GE (proc->seqStep.load(), 0);

    // The note was begun by the sequencer, so no key release will ever end it. The change of mode
    // has to do that itself.
    set ("play_mode", 0.0f); // Keys, while the clock keeps running
    block();
    EXPECT_EQ (proc->seqStep.load(), -1);
    EXPECT_FALSE (proc->engine.gateOn);
    EXPECT_FALSE (proc->engine.seqNoteOn);
    EXPECT_EQ (proc->engine.lastStep, -1);
    // Neither attack nor sustain: the second envelope must have been let go as well, not only the
    // gate.
    EXPECT_NE (proc->engine.env2.stage, zdsp::Envelope::attack);
    EXPECT_NE (proc->engine.env2.stage, zdsp::Envelope::decaySustain);

    // The note fades out instead of hanging.
    for (int i = 0; i < 400; ++i)
        block();
    float peak = 0.0f;
    for (int i = 0; i < 512; ++i)
        peak = std::max (peak, std::abs (proc->renderL[static_cast<size_t> (i)]));
    EXPECT_LT (peak, 1.0e-3f);
}

TEST_F (ProcessorTest, SongBlockStartingInsideABlockPlaysItsOwnPatternFromItsFirstStep)
{
    prepare (48000.0, 512);
    std::array<zavo::SynthSlot, zavo::Song::numSlots> synth {};
    std::array<zavo::DrumPattern, zavo::Song::numSlots> patterns {};
    patterns[1].set (0, 0, true); // a kick on the first step of drum slot 1 only
    // Two one-bar blocks on drum slots 0 and 1, so the second starts at beat 4. Slot 0 is empty,
    // which makes any kick the second block's.
    proc->song.replaceBlocks ({ { 1, -1, 0 }, { 1, -1, 1 } }, synth, patterns);
    // dm_play is left off: the song's drum slot is enough to make the drums play.
    proc->song.on = true;

    ScriptedPlayHead head;
    head.isPlaying = true;
    head.bpm = 120.0;
    // The boundary is 0.01 beat away. At 120 BPM a beat lasts 24000 samples, which makes 240.
    head.ppq = 3.99; // the second song block starts 240 samples into this block
    proc->setPlayHead (&head);
    block();
    EXPECT_EQ (proc->drumStep.load(), 0);
    EXPECT_GT (proc->drums.flash[0].load(), 0.0f) << "the kick of the new block's pattern";
    EXPECT_EQ (proc->song.currentBlock.load(), 1);

    // The audio before the boundary came from the first block: silent.
    EXPECT_LT (buffer.getMagnitude (0, 0, 200), 1.0e-6f);
    // From the boundary to the end of the block: 512 - 240 = 272 samples.
    EXPECT_GT (buffer.getMagnitude (0, 240, 272), 0.01f);
    proc->setPlayHead (nullptr);
}

TEST_F (RackRoutingTest, SteadyBlocksAllocateNothing)
{
    // As much as possible is switched on, since an allocation in an effect that is off would go
    // unnoticed.
    for (const char* id : { "dm_play", "lofi_on", "fx_flt_on", "fx_ring_on", "fx_cr_on", "fx_ph_on", "fx_fl_on",
                            "fx_dl_on", "fx_rv_on", "rec_on_out", "geq_on", "comp_on", "sat_on", "lufs_auto" })
        set (id, 1.0f);
    set ("mx1_sendA", 0.5f);
    set ("mx2_sendB", 0.5f);
    set ("mx2_out", 1.0f);
    proc->clockRunning = true;
    proc->fxStutter = true;
    proc->fxTape = true;
    proc->fxRiser = true;
    proc->rollVoice = 3;

    juce::MidiBuffer midi;
    // Room for the events is made now. Otherwise the test's own MIDI buffer could allocate while
    // the counter runs.
    midi.ensureSize (4096);
    auto events = [&midi] (int b)
    {
        midi.clear();
        // The synth key goes down once and stays held, while the drum hit and both controllers
        // repeat in each block.
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 5);
        midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 120), 7);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b % 128), 9);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + b), 11);
    };

    events (0);
    block (midi); // the first block after the buttons were pressed

    // Created after the first block, so what that block may allocate on starting up is not
    // counted.
    ztest::AllocationCounter counter;
    for (int b = 1; b < 40; ++b)
    {
        events (b);
        proc->processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST_F (RackRoutingTest, FillAddsHitsFromItsOwnVoicesOnlyWhileTheDrumClockRuns)
{
    proc->slots.setLivePattern (zavo::DrumPattern {}); // no step of its own: every hit is the fill's
    set ("dm_play", 1.0f);

    // The voices a fill may use, as a set for the lookup at the end.
    std::set<int> fillVoices (zavo::fillDrums.begin(), zavo::fillDrums.end());

    struct Case { const char* name; bool fill, running; bool expectHits; };
    const Case cases[] {
        { "fill off, clock running", false, true,  false },
        { "fill on, clock stopped",  true,  false, false },
        { "fill on, clock running",  true,  true,  true },
    };
    for (const auto& c : cases)
    {
        // Stopped before silence, or a fill from the previous case would go on adding hits while
        // the voices are being cut.
        proc->clockRunning = false;
        proc->fxFill = c.fill;
        silence();
        // A flash left from an earlier case would be read as a strike in this one.
        for (auto& f : proc->drums.flash)
            f = 0.0f;
        // Started only after the clean-up, so each hit seen from here on belongs to this case.
        proc->clockRunning = c.running;

        std::set<int> struck;
        float loudest = 0.0f;
        for (int b = 0; b < 400; ++b) // about 35 steps at the internal clock's 128 BPM
        {
            block();
            loudest = std::max (loudest, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
            // The exchange reads a flash and clears it in one step, so the next block shows new
            // strikes only.
            for (int v = 0; v < 8; ++v)
                if (proc->drums.flash[v].exchange (0.0f) > 0.0f)
                    struck.insert (v);
        }

        if (! c.expectHits)
        {
            EXPECT_TRUE (struck.empty()) << c.name;
            // Exactly zero: with an empty pattern and no fill there is nothing else to sound.
            EXPECT_EQ (loudest, 0.0f) << c.name;
            continue;
        }
        // About 45 % of the steps get a hit, each from the fill's own voices.
        EXPECT_GE (struck.size(), 3u) << c.name;
        EXPECT_GT (loudest, 0.01f) << c.name;
        for (int v : struck)
            EXPECT_EQ (fillVoices.count (v), 1u) << c.name << ": voice " << v;
    }
    proc->fxFill = false;
}
