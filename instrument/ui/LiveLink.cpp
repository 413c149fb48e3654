/*
 * Gives the switcher and stream pages one object to talk to, and passes what they ask on to the
 * processor's switcher client, capture recorder and restream relay. makeLiveLink binds a
 * ServiceLink to references to the processor's own members, so the link keeps no copy of any state
 * and a getter reports what the service holds at that moment. Most calls are plain forwards. The
 * slot accessors also clamp the index and take the relay's lock, and the relay's status has its
 * secrets masked on the way out.
 */
#include "instrument/ui/LiveLink.h"
#include "instrument/PluginProcessor.h"

namespace zui
{
    // Binds references and starts nothing. The three services and the tempo atomic must outlive
    // the link; because the atomic itself is bound, hostBpm follows later tempo changes.
    ServiceLink::ServiceLink (zatem::AtemClient& c, zavo::PcCapture& p, zavo::Restreamer& r,
                              const std::atomic<double>& bpm)
        : client (c), capture (p), restreamer (r), tempo (bpm)
    {
    }

    //==============================================================================
    zatem::AtemSettings ServiceLink::getSettings() const { return client.getSettings(); }
    void ServiceLink::setSettings (const zatem::AtemSettings& s) { client.setSettings (s); }
    void ServiceLink::connectTo (const juce::String& address) { client.connectTo (address); }
    void ServiceLink::disconnect() { client.disconnect(); }
    juce::String ServiceLink::getStatusText() const { return client.getStatusText(); }
    juce::String ServiceLink::getInputName (int input) const { return client.getInputName (input); }
    int ServiceLink::getNextCutIn() const { return client.getNextCutIn(); }
    void ServiceLink::cutTo (int input) { client.cutTo (input); }
    void ServiceLink::setRecording (bool on) { client.setRecording (on); }
    void ServiceLink::setStreaming (bool on) { client.setStreaming (on); }
    void ServiceLink::setLogo (bool on) { client.setLogo (on); }
    void ServiceLink::setTransitionStyle (int style) { client.setTransitionStyle (style); }
    void ServiceLink::setAutoSwitch (bool on) { client.setAutoSwitch (on); }
    // Each flag is loaded on its own, so two calls in a row can see different moments: a page
    // should not expect connected and recording to form one consistent snapshot.
    bool ServiceLink::connected() const { return client.connected.load(); }
    bool ServiceLink::recording() const { return client.recording.load(); }
    bool ServiceLink::streaming() const { return client.streaming.load(); }
    bool ServiceLink::logo() const { return client.logo(); }
    bool ServiceLink::autoSwitch() const { return client.autoSwitch.load(); }
    int ServiceLink::programInput() const { return client.programInput(); }
    int ServiceLink::previewInput() const { return client.previewInput(); }
    double ServiceLink::beatNow() const { return client.beatNow(); }
    double ServiceLink::hostBpm() const { return tempo.load(); }

    //==============================================================================
    bool ServiceLink::canCapture() const { return true; }
    // The device lists come from static functions of the recorder, so asking for them does not
    // involve the capture object or a recording in progress.
    juce::StringArray ServiceLink::listVideoDevices() const { return zavo::PcCapture::listVideoDevices(); }
    juce::StringArray ServiceLink::listAudioDevices() const { return zavo::PcCapture::listAudioDevices(); }
    void ServiceLink::startCapture (const juce::String& video, const juce::String& audio, int kbps) { capture.start (video, audio, kbps); }
    void ServiceLink::stopCapture() { capture.stop(); }
    juce::String ServiceLink::captureStatus() const { return capture.getStatus(); }
    bool ServiceLink::captureActive() const { return capture.isRecording(); }
    double ServiceLink::elapsedSeconds() const { return capture.elapsedSeconds.load(); }
    juce::File ServiceLink::recordingsFolder() const { return zavo::PcCapture::recordingsFolder(); }

    //==============================================================================
    bool ServiceLink::canRestream() const { return true; }

    LiveLink::Slot ServiceLink::getSlot (int i) const
    {
        // The lock is held until the return value has been copied, so a slot is not read half
        // written. An index out of range is clamped: -1 reads slot 0 and 9 reads slot 5.
        const juce::ScopedLock sl (restreamer.lock);
        return restreamer.slots[juce::jlimit (0, numSlots - 1, i)];
    }

    void ServiceLink::setSlot (int i, const Slot& slot)
    {
        // Replaces the whole slot under the same lock as getSlot. Changing one field means get,
        // edit, set, and the lock is free in between, so the last writer wins. Writing the
        // settings out is a separate call to save.
        const juce::ScopedLock sl (restreamer.lock);
        restreamer.slots[juce::jlimit (0, numSlots - 1, i)] = slot;
    }

    juce::StringArray ServiceLink::platformNames() const { return zavo::Restreamer::platformNames(); }
    juce::String ServiceLink::defaultUrl (int platform) const { return restreamer.defaultUrl (platform); }
    juce::String ServiceLink::ingestUrl() const { return restreamer.ingestUrl(); }
    juce::File ServiceLink::ffmpegExe() const { return restreamer.ffmpegExe(); }
    // Handed on as the relay returns it, without the masking that restreamStatus applies.
    juce::String ServiceLink::relayKey() const { return restreamer.streamKey(); }
    void ServiceLink::save() { restreamer.save(); }
    void ServiceLink::startRestream() { restreamer.start(); }
    void ServiceLink::stopRestream() { restreamer.stop(); }

    void ServiceLink::installServer (std::function<void (bool, juce::String)> done)
    {
        // The callback is moved on to the relay, so done must not be used here after this call.
        restreamer.installServer (std::move (done));
    }

    bool ServiceLink::canInstallServer() const { return restreamer.downloadConfigured(); }

    juce::File ServiceLink::writeAtemXml() { return restreamer.writeAtemXml(); }
    juce::String ServiceLink::restreamStatus() const { return restreamer.maskSecrets (restreamer.getStatus()); }
    bool ServiceLink::restreamEnabled() const { return restreamer.running.load(); }
    bool ServiceLink::restreamLive() const { return restreamer.live.load(); }

    //==============================================================================
    std::shared_ptr<LiveLink> makeLiveLink (ZavoVSTProcessor& p)
    {
        // Copies of the pointer share the link, not the services: the processor has to stay alive
        // for as long as any copy is used.
        return std::make_shared<ServiceLink> (p.atem, p.pcCapture, p.restreamer, p.hostBpm);
    }
} // namespace zui
