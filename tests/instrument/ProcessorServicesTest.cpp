/*
 * Runs the processor's services by hand: controller learn, audio recording, the A/B states, the
 * reference track, panic and the sound log. Tests write straight to the processor's public
 * members, call processBlock in place of an audio thread and call the sound log's timerCallback in
 * place of a running timer. Flags such as learnChanged and soundLogPending carry work from the
 * audio block to that tick, so the order of block, tick and check matters. A test has to call
 * prepare before its first block, because prepare also sizes the buffer that block hands over.
 */
#include "instrument/PluginProcessor.h"
#include "instrument/services/EventLog.h"
#include "instrument/services/SoundLog.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace
{
    class ProcessorServicesTest : public ztest::TempHomeTest
    {
    protected:
        // Held by pointer so that a test can first write a settings file and then build a second
        // processor that reads it.
        std::unique_ptr<ZavoVSTProcessor> proc = std::make_unique<ZavoVSTProcessor>();
        juce::AudioBuffer<float> buffer;

        void prepare (double rate = 48000.0, int block = 256)
        {
            proc->setRateAndBufferSizeDetails (rate, block);
            proc->prepareToPlay (rate, block);
            // The channel count comes from the current bus layout, so a layout change has to come
            // before this call.
            buffer.setSize (proc->getTotalNumOutputChannels(), block);
        }

        void block (juce::MidiBuffer midi = {})
        {
            // The buffer is reused; without clearing, the last block's output would still be in it
            // when the next one starts.
            buffer.clear();
            proc->processBlock (buffer, midi);
        }

        void set (const juce::String& id, float plain)
        {
            auto* p = proc->apvts.getParameter (id);
            // Hosts deal in values from 0 to 1, so the plain value is converted first. The id must
            // name an existing parameter, as the pointer is used unchecked.
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }

        float plain (const juce::String& id) { return proc->apvts.getRawParameterValue (id)->load(); }

        juce::StringArray logLines()
        {
            // Read from disk on each call, so a test sees lines added since the last one. A file
            // that does not exist yet gives an empty list.
            auto lines = juce::StringArray::fromLines (zavo::logFile().loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

        juce::File learnFile() const { return tempHome.documents().getChildFile ("ZavoVST/midilearn.xml"); }

        juce::File writeWav (const juce::String& name, int frames, float level)
        {
            const auto file = tempHome.home().getChildFile (name);
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            // Stereo, 16 bit, at 8000 Hz: 16000 frames last 2 s and 4000 frames 0.5 s, which
            // decides whether the reference loader accepts them.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 8000.0, 2, 16, {}, 0));
            // The writer now owns the stream; without the release it would be deleted twice.
            stream.release();
            juce::AudioBuffer<float> data (2, frames);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (data.getWritePointer (ch), level, frames);
            writer->writeFromAudioSampleBuffer (data, 0, frames);
            // The writer is destroyed on return, which completes the WAV header and closes the
            // file before the caller loads it.
            return file;
        }
    };
}

TEST_F (ProcessorServicesTest, ConstructorReadsTheLearnFileAndTheTimerSavesChangesOnce)
{
    EXPECT_EQ (ZavoVSTProcessor::getZavoFolder(), tempHome.documents().getChildFile ("ZavoVST"));
    learnFile().replaceWithText ("<ZavoVSTMidiLearn><map cc=\"74\" param=\"f_cutoff\"/></ZavoVSTMidiLearn>");
    // The fixture's first processor was built before the file was there, so only a new one can
    // pick the binding up.
    proc = std::make_unique<ZavoVSTProcessor>();
    EXPECT_EQ (proc->ccForParam ("f_cutoff"), 74);

    // A binding made by the audio thread is saved by the next tick, and only by that one.
    prepare();
    proc->startLearn ("master");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 0);
    block (midi);
    EXPECT_EQ (proc->ccForParam ("master"), 7);
    // The block only raised learnChanged; the tick writes the file and lowers the flag, which
    // keeps file access out of the audio block.
    proc->soundLog->timerCallback();
    EXPECT_FALSE (proc->learnChanged.load());
    const auto xml = juce::parseXML (learnFile());
    ASSERT_NE (xml, nullptr);
    // Controller 74 from the file and controller 7 from the block.
    EXPECT_EQ (xml->getNumChildElements(), 2);

    // With the file gone, a needless second save would show up as a new file.
    ASSERT_TRUE (learnFile().deleteFile());
    proc->soundLog->timerCallback();
    EXPECT_FALSE (learnFile().exists());

    proc->forgetLearn ("f_cutoff");
    EXPECT_EQ (proc->ccForParam ("f_cutoff"), -1);
    // No tick has run since the deletion, so forgetLearn itself wrote the file: 2 bindings less 1.
    EXPECT_EQ (juce::parseXML (learnFile())->getNumChildElements(), 1);
    proc->forgetAllLearn();
    EXPECT_EQ (proc->ccForParam ("master"), -1);
}

// The processor owns the switcher client, which reads atem.xml as it is built: a processing
// instruction inside the root (on which the framework's parser loops for ever) must not hang
// the host that loads the plug-in.
TEST (ProcessorSettingsFiles, ADamagedSwitcherFileDoesNotHangTheConstructor)
{
    ztest::TempHome home;
    const auto file = home.documents().getChildFile ("ZavoVST/atem.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<ZavoVSTAtem ip=\"127.0.0.1\"><?p?>x</ZavoVSTAtem>"));

    // Shared between test and thread: if the wait times out, the test leaves while the thread may
    // still need the promise.
    auto built = std::make_shared<std::promise<void>>();
    auto done = built->get_future();
    std::thread ([built] {
        { ZavoVSTProcessor proc; }
        // Set after the inner scope has closed, so the processor's destructor has to finish as
        // well.
        built->set_value();
    }).detach();
    // The thread is detached because a join would hang along with the constructor. The time limit
    // turns a hang into an ordinary failure.
    ASSERT_EQ (done.wait_for (std::chrono::seconds (20)), std::future_status::ready) << "the constructor hangs";
}

TEST_F (ProcessorServicesTest, RecordingFollowsRecBitsAndLogsStartAndSave)
{
    prepare (48000.0, 256);
    proc->stopAudioRecording(); // idle: no line
    EXPECT_TRUE (logLines().isEmpty());

    struct Case { float recBits; int bits; };
    // The parameter is a choice index, not a bit count: 0, 1 and 2 stand for 16, 24 and 32 bits.
    for (const auto c : { Case { 0.0f, 16 }, Case { 1.0f, 24 }, Case { 2.0f, 32 } })
    {
        set ("rec_bits", c.recBits);
        ASSERT_TRUE (proc->startAudioRecording());
        const auto file = proc->recorder.file;
        for (int i = 0; i < 4; ++i)
            block();
        proc->stopAudioRecording();

        const auto lines = logLines();
        // The log grows from case to case, so the last two lines are the ones that belong to this
        // recording.
        ASSERT_GE (lines.size(), 2);
        EXPECT_TRUE (lines[lines.size() - 2].endsWith ("  Audio recording started"));
        EXPECT_TRUE (lines[lines.size() - 1].endsWith ("  Audio recording saved: " + file.getFileName()));

        juce::WavAudioFormat wav;
        // The reader takes over the stream; true has it deleted if the file cannot be opened as
        // WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (static_cast<int> (reader->bitsPerSample), c.bits);
        EXPECT_EQ (reader->numChannels, 2u);
        // 4 blocks of 256 frames.
        EXPECT_EQ (reader->lengthInSamples, 1024);
    }
    // Three cases with two lines each; the idle stop at the top added none.
    EXPECT_EQ (logLines().size(), 6);
}

TEST_F (ProcessorServicesTest, RecordingChainIsClearedByTheAudioThreadAtTheStart)
{
    prepare (48000.0, 256);
    // Leftovers planted in the limiter, so that clearing them can be seen.
    proc->recChain.limDelayL[10] = 0.9f;
    proc->recChain.limGain = 0.25f;
    ASSERT_TRUE (proc->startAudioRecording());
    EXPECT_EQ (proc->recChain.limDelayL[10], 0.9f); // the message thread leaves the running chain alone
    EXPECT_EQ (proc->recChain.limGain, 0.25f);
    block();
    EXPECT_EQ (proc->recChain.limDelayL[10], 0.0f);
    EXPECT_EQ (proc->recChain.limGain, 1.0f);
    // The block that clears the chain is also recorded in full.
    EXPECT_EQ (proc->recorder.samplesWritten.load(), 256);
}

TEST_F (ProcessorServicesTest, AbSwitchRestoresTheOtherState)
{
    set ("f_cutoff", 1000.0f);
    proc->selectAB (1);
    EXPECT_EQ (proc->abCurrent, 1);
    // On its first selection the second state takes over the current sound, so the cutoff stays
    // where it was.
    EXPECT_FLOAT_EQ (plain ("f_cutoff"), 1000.0f);

    set ("f_cutoff", 3000.0f);
    // Switching stores 3000 in the state being left before it brings back 1000; the next switch
    // relies on that.
    proc->selectAB (0);
    EXPECT_NEAR (plain ("f_cutoff"), 1000.0f, 0.5f);
    proc->selectAB (1);
    EXPECT_NEAR (plain ("f_cutoff"), 3000.0f, 0.5f);

    proc->copyABToOther();
    // The copy replaced the 1000 held by the first state.
    proc->selectAB (0);
    EXPECT_NEAR (plain ("f_cutoff"), 3000.0f, 0.5f);
}

TEST_F (ProcessorServicesTest, ReferenceLoadSwitchAndClear)
{
    proc->setReferenceOn (true); // nothing loaded
    EXPECT_FALSE (proc->refOn.load());

    ASSERT_EQ (proc->loadReference (writeWav ("Finished Song.wav", 16000, 0.05f)), "");
    EXPECT_TRUE (proc->refLoaded.load());
    EXPECT_FALSE (proc->refOn.load());
    EXPECT_EQ (proc->refName, "Finished Song");
    // The file keeps its own rate; nothing is resampled on loading.
    EXPECT_EQ (proc->refSampleRate, 8000.0);
    EXPECT_EQ (proc->refBuffer.getNumSamples(), 16000);

    // A refused file leaves the loaded reference as it was.
    EXPECT_EQ (proc->loadReference (writeWav ("short.wav", 4000, 0.5f)), "The track is shorter than 1 second.");
    EXPECT_EQ (proc->refName, "Finished Song");
    EXPECT_EQ (proc->refBuffer.getNumSamples(), 16000);

    proc->programMeanSquare = 0.25f;
    proc->setReferenceOn (true);
    EXPECT_TRUE (proc->refOn.load());
    // The gain matches levels: a mean square of 0.25 is an RMS of 0.5, and the track's RMS is
    // 0.05. The ratio is 10, but the gain stops at 4.
    EXPECT_NEAR (proc->refGain.load(), 4.0f, 1.0e-4f);

    // A louder track loaded while the reference plays gets its own matching gain.
    ASSERT_EQ (proc->loadReference (writeWav ("Loud Song.wav", 16000, 0.5f)), "");
    EXPECT_TRUE (proc->refOn.load());
    // Here the track's RMS is 0.5 too, so 0.5 / 0.5 = 1.
    EXPECT_NEAR (proc->refGain.load(), 1.0f, 1.0e-4f);
    ASSERT_EQ (proc->loadReference (writeWav ("Quiet Song.wav", 16000, 0.05f)), "");
    proc->setReferenceOn (false);
    EXPECT_FALSE (proc->refOn.load());
    // Switching off leaves the gain as it was last computed.
    EXPECT_NEAR (proc->refGain.load(), 4.0f, 1.0e-4f);

    // Filled by hand so that clearing has something to remove.
    proc->refSpectrum.assign (16, 1.0f);
    proc->setReferenceOn (true);
    proc->clearReference();
    EXPECT_FALSE (proc->refOn.load());
    EXPECT_FALSE (proc->refLoaded.load());
    EXPECT_TRUE (proc->refName.isEmpty());
    EXPECT_TRUE (proc->refSpectrum.empty());
    EXPECT_EQ (proc->refBuffer.getNumChannels(), 2);
    EXPECT_EQ (proc->refBuffer.getNumSamples(), 0);
}

TEST_F (ProcessorServicesTest, PanicStopsLivePlayAndAsksForAReset)
{
    // Each value is moved off its neutral setting first, or the checks below would pass without
    // panic doing anything.
    proc->clockRunning = true;
    proc->rollVoice = 3;
    proc->fxStutter = proc->fxRiser = true;
    proc->liveFilter = 0.5f;
    proc->transpose = 7;
    proc->drums.muteMask = 0xff;
    proc->keyboardState.noteOn (1, 60, 1.0f);
    // The highest MIDI channel as well as the lowest, so releasing channel 1 alone is not enough.
    proc->keyboardState.noteOn (16, 62, 1.0f);

    proc->panic();

    EXPECT_FALSE (proc->clockRunning.load());
    EXPECT_EQ (proc->rollVoice.load(), -1);
    EXPECT_FALSE (proc->fxStutter.load());
    EXPECT_FALSE (proc->fxRiser.load());
    EXPECT_EQ (proc->liveFilter.load(), 0.0f);
    EXPECT_EQ (proc->transpose.load(), 0);
    EXPECT_EQ (proc->drums.muteMask.load(), 0u);
    EXPECT_FALSE (proc->keyboardState.isNoteOn (1, 60));
    EXPECT_FALSE (proc->keyboardState.isNoteOn (16, 62));
    // Panic only asks; the flag stays up because no block has run to take it.
    EXPECT_TRUE (proc->resetRequest.load());
}

TEST_F (ProcessorServicesTest, SoundLogTimerWritesThePendingCapture)
{
    proc->soundSnapshot.peak = 0.25;
    proc->soundSnapshot.playMode = 1;
    proc->soundLogFx = "gate ";
    // Raised after the snapshot is filled, since the flag tells the timer that the data is
    // complete.
    proc->soundLogPending = true;
    proc->soundLog->timerCallback();
    EXPECT_FALSE (proc->soundLogPending.load());
    proc->soundLog->timerCallback(); // nothing pending: nothing more

    const auto text = tempHome.documents().getChildFile ("ZavoVST/soundlog.txt").loadFileAsString();
    auto lines = juce::StringArray::fromLines (text);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains ("  sound after silence  peak 0.250 | "));
    EXPECT_TRUE (lines[0].contains (" | mode SEQ | "));
    // The effect text ends in a blank of its own, hence two spaces before the bar.
    EXPECT_TRUE (lines[0].contains (" | live fx gate  | wrapper Undefined")) << lines[0];
}
