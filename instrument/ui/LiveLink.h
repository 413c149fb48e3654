#pragma once

#include "live/core/AtemClient.h"
#include "live/core/PcCapture.h"
#include "live/core/Restreamer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

class ZavoVSTProcessor;

namespace zui
{
    // What the switcher and stream pages use of the processor's three live services: the
    // switcher client, the USB capture recorder and the restream relay. A member a service does
    // not have yet reports itself as not available (the pages disable what needs it) and does
    // nothing: no member pretends to connect, cut, record, stream or relay. Message thread,
    // except the flags, which the services' own threads write.
    class LiveLink
    {
    public:
        virtual ~LiveLink() = default;

        //==============================================================================
        // The switcher client. canSwitch: the client is there (the top bar disables its buttons
        // without it).
        virtual bool canSwitch() const { return true; }
        virtual zatem::AtemSettings getSettings() const = 0;
        virtual void setSettings (const zatem::AtemSettings& settings) = 0;
        virtual void connectTo (const juce::String& address) = 0;
        virtual void disconnect() = 0;
        virtual juce::String getStatusText() const = 0;
        virtual juce::String getInputName (int input) const = 0;
        virtual int getNextCutIn() const = 0;
        virtual void cutTo (int input) = 0;
        virtual void setRecording (bool on) = 0;
        virtual void setStreaming (bool on) = 0;
        virtual void setLogo (bool on) = 0;
        virtual void setTransitionStyle (int style) = 0;
        virtual void setAutoSwitch (bool on) = 0;

        virtual bool connected() const = 0;
        virtual bool recording() const = 0;
        virtual bool streaming() const = 0;
        virtual bool logo() const = 0;
        virtual bool autoSwitch() const = 0;
        virtual int programInput() const = 0;
        virtual int previewInput() const = 0;
        virtual double beatNow() const = 0;

        // The tempo of the host's last block, for the beat view's DAW clock.
        virtual double hostBpm() const = 0;

        //==============================================================================
        // The USB capture recorder. canCapture: the device lists and start are there.
        virtual bool canCapture() const = 0;
        virtual juce::StringArray listVideoDevices() const = 0;
        virtual juce::StringArray listAudioDevices() const = 0;
        // Empty names let the recorder choose; noAudio records without sound.
        virtual void startCapture (const juce::String& video, const juce::String& audio, int kbps) = 0;
        virtual void stopCapture() = 0;
        virtual juce::String captureStatus() const = 0;
        // The capture thread runs and a recording is wanted.
        virtual bool captureActive() const = 0;
        virtual double elapsedSeconds() const = 0;
        virtual juce::File recordingsFolder() const = 0;

        // The audio device name that asks the recorder for no sound at all.
        static constexpr const char* noAudioDevice = zlive::CaptureRecorder::noAudioDevice;

        //==============================================================================
        // The restream relay.
        using Slot = zlive::RestreamRelay::Slot;
        static constexpr int numSlots = zlive::RestreamRelay::numSlots;

        virtual bool canRestream() const = 0;
        // Slot i (clamped to 0..5), copied or stored under the relay's lock.
        virtual Slot getSlot (int i) const = 0;
        virtual void setSlot (int i, const Slot& slot) = 0;
        virtual juce::StringArray platformNames() const = 0;
        virtual juce::String defaultUrl (int platform) const = 0;
        virtual juce::String ingestUrl() const = 0;
        virtual juce::File ffmpegExe() const = 0;
        virtual juce::String relayKey() const = 0;
        virtual void save() = 0;
        virtual void startRestream() = 0;
        virtual void stopRestream() = 0;
        // done(ok, message) comes on the message thread.
        virtual void installServer (std::function<void (bool, juce::String)> done) = 0;
        // Whether installServer can fetch the program: a download and its digest are configured.
        virtual bool canInstallServer() const = 0;
        virtual juce::File writeAtemXml() = 0;
        // The relay's status with every stream key masked.
        virtual juce::String restreamStatus() const = 0;
        virtual bool restreamEnabled() const = 0;
        virtual bool restreamLive() const = 0;
    };

    // The link over the services themselves: the processor's switcher client, USB recorder and
    // restream relay.
    class ServiceLink : public LiveLink
    {
    public:
        ServiceLink (zatem::AtemClient& client, zavo::PcCapture& capture, zavo::Restreamer& restreamer,
                     const std::atomic<double>& hostBpm);

        zatem::AtemSettings getSettings() const override;
        void setSettings (const zatem::AtemSettings& settings) override;
        void connectTo (const juce::String& address) override;
        void disconnect() override;
        juce::String getStatusText() const override;
        juce::String getInputName (int input) const override;
        int getNextCutIn() const override;
        void cutTo (int input) override;
        void setRecording (bool on) override;
        void setStreaming (bool on) override;
        void setLogo (bool on) override;
        void setTransitionStyle (int style) override;
        void setAutoSwitch (bool on) override;
        bool connected() const override;
        bool recording() const override;
        bool streaming() const override;
        bool logo() const override;
        bool autoSwitch() const override;
        int programInput() const override;
        int previewInput() const override;
        double beatNow() const override;
        double hostBpm() const override;

        bool canCapture() const override;
        juce::StringArray listVideoDevices() const override;
        juce::StringArray listAudioDevices() const override;
        void startCapture (const juce::String& video, const juce::String& audio, int kbps) override;
        void stopCapture() override;
        juce::String captureStatus() const override;
        bool captureActive() const override;
        double elapsedSeconds() const override;
        juce::File recordingsFolder() const override;

        bool canRestream() const override;
        Slot getSlot (int i) const override;
        void setSlot (int i, const Slot& slot) override;
        juce::StringArray platformNames() const override;
        juce::String defaultUrl (int platform) const override;
        juce::String ingestUrl() const override;
        juce::File ffmpegExe() const override;
        juce::String relayKey() const override;
        void save() override;
        void startRestream() override;
        void stopRestream() override;
        void installServer (std::function<void (bool, juce::String)> done) override;
        bool canInstallServer() const override;
        juce::File writeAtemXml() override;
        juce::String restreamStatus() const override;
        bool restreamEnabled() const override;
        bool restreamLive() const override;

    private:
        zatem::AtemClient& client;
        zavo::PcCapture& capture;
        zavo::Restreamer& restreamer;
        const std::atomic<double>& tempo;
    };

    // The link to the processor's own services.
    std::shared_ptr<LiveLink> makeLiveLink (ZavoVSTProcessor& processor);
} // namespace zui
