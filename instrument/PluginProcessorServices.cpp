// The processor's message-thread services: its user folder, MIDI learn, A/B compare, the reference
// track, panic and the WAV recorder's start and stop.

#include "instrument/PluginProcessor.h"
#include "instrument/ServiceAddressSettings.h"
#include "instrument/services/EventLog.h"
#include "instrument/services/ReferenceTrack.h"
#include "platform/Files.h"

// The log callback captures nothing, so it does not depend on the processor that handed the
// options out.
zatem::AtemClient::Options ZavoVSTProcessor::atemOptions()
{
    zatem::AtemClient::Options o;
    o.log = [] (const juce::String& line) { zavo::logEvent (line); };
    o.folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("ZavoVST");
    return o;
}

juce::File ZavoVSTProcessor::getZavoFolder()
{
    return zavo::EventLog::zavoFolder();
}

// A text file in the user folder overrides the built-in address. It is read on each call, so an
// edit counts from the next one. The text is trimmed before the test, so a trailing newline does
// no harm; a file that is absent, unreadable or starts with anything but "http" gives the built-in
// address.
juce::String ZavoVSTProcessor::vizoraUrl()
{
    const auto file = getZavoFolder().getChildFile ("vizora-url.txt");
    if (zplat::isRegularFile (file))
    {
        juce::String text;
        if (zplat::readTextFile (file, zplat::TextLimits { 4096, 1 }, text) && text.trim().startsWith ("http"))
            return text.trim();
    }
    return ZAVO_VIZORA_URL;
}

//==============================================================================
void ZavoVSTProcessor::loadLearn()
{
    // Loading, saving and both forget calls name the same default file; change one and the others
    // must follow.
    midiLearn.load (zavo::MidiLearn::defaultFile());
}

void ZavoVSTProcessor::saveLearn()
{
    midiLearn.save (zavo::MidiLearn::defaultFile());
}

void ZavoVSTProcessor::startLearn (const juce::String& paramId)
{
    midiLearn.startLearn (paramId);
}

void ZavoVSTProcessor::forgetLearn (const juce::String& paramId)
{
    midiLearn.forget (paramId, zavo::MidiLearn::defaultFile());
}

void ZavoVSTProcessor::forgetAllLearn()
{
    midiLearn.forgetAll (zavo::MidiLearn::defaultFile());
}

int ZavoVSTProcessor::ccForParam (const juce::String& paramId) const
{
    return midiLearn.ccForParam (paramId);
}

//==============================================================================
void ZavoVSTProcessor::selectAB (int slot)
{
    abCompare.select (slot);
}

void ZavoVSTProcessor::copyABToOther()
{
    abCompare.copyToOther();
}

//==============================================================================
juce::String ZavoVSTProcessor::loadReference (const juce::File& file)
{
    zavo::ReferenceTrack::Decoded decoded;
    // Decoding fills a local object before the lock is taken. A file that fails leaves the
    // previous track in place, and nobody spins on refLock while a file is read.
    const auto error = zavo::ReferenceTrack::decode (file, decoded);
    if (error.isNotEmpty())
        return error;

    {
        // Buffer, rate, position and loudness change under one lock, so a holder never pairs new
        // samples with the old rate. The position returns to zero because the old one could lie
        // past the end of a shorter track.
        const juce::SpinLock::ScopedLockType lock (refLock);
        std::swap (refBuffer, decoded.buffer); // the old buffer is freed outside the lock
        refSampleRate = decoded.sampleRate;
        refPos = 0.0;
        refRms = decoded.rms;
    }
    refName = decoded.name;
    refLoaded = true;

    // A track replaced while it plays is matched to the program's loudness again, rather than
    // playing at the gain worked out for the previous one.
    if (refOn.load())
        refGain = zavo::ReferenceTrack::matchingGain (programMeanSquare.load(), refRms);
    // An empty string means success; other text is the decoder's error.
    return {};
}

void ZavoVSTProcessor::clearReference()
{
    refOn = false;
    // Declared outside the locked block, so the track swapped into it is freed after the lock is
    // released.
    juce::AudioBuffer<float> old;
    {
        const juce::SpinLock::ScopedLockType lock (refLock);
        // An already empty two-channel buffer is left alone.
        if (refBuffer.getNumChannels() != 2 || refBuffer.getNumSamples() != 0)
        {
            old = juce::AudioBuffer<float> (2, 0);
            std::swap (refBuffer, old);
        }
    }
    refLoaded = false;
    refName.clear();
    refSpectrum.clear();
}

void ZavoVSTProcessor::setReferenceOn (bool on)
{
    if (! on)
    {
        refOn = false;
        return;
    }
    // Without a track the request is ignored and refOn keeps its value.
    if (! refLoaded.load())
        return;

    // The gain is set before the switch, so playback never begins at a gain left from an earlier
    // match.
    refGain = zavo::ReferenceTrack::matchingGain (programMeanSquare.load(), refRms);
    refOn = true;
}

//==============================================================================
void ZavoVSTProcessor::panic()
{
    clockRunning = false;
    rollVoice = -1;
    fxFill = false;
    fxStutter = false;
    fxTape = false;
    fxGate = false;
    fxRiser = false;
    liveFilter = 0.0f;
    delayThrow = 0.0f;
    reverbThrow = 0.0f;
    transpose = 0;
    drums.muteMask = 0;
    // JUCE numbers MIDI channels from 1, hence the loop from 1 to 16.
    for (int channel = 1; channel <= 16; ++channel)
        keyboardState.allNotesOff (channel);
    // Raised last, once the live controls above are back at rest.
    resetRequest = true;
}

//==============================================================================
bool ZavoVSTProcessor::startAudioRecording()
{
    zavo::logEvent ("Audio recording started");

    const int formatIndex = juce::roundToInt (apvts.getRawParameterValue ("rec_bits")->load());
    // The rate is zero until the host has prepared the processor; 44100 stands in for it then.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;

    // The recording chain is cleared by the audio thread when it takes the new recording's start,
    // so the first recorded block already runs through a clean limiter.
    return recorder.start (rate, formatIndex);
}

void ZavoVSTProcessor::stopAudioRecording()
{
    // The file name is logged before stop() ends the recording, and only if one is running.
    if (recorder.isRecording())
        zavo::logEvent ("Audio recording saved: " + recorder.file.getFileName());
    recorder.stop();
}
