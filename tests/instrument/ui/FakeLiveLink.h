/*
 * A test double that stands in for the live services, so a page can be driven without a switcher,
 * capture device or server. Queries return whatever the test put in the public fields, and
 * commands append a line to calls. Most commands stop there: setRecording, for example, logs its
 * line but leaves isRecording alone, so a test that wants the page to see the new state must set
 * the field itself. Only setSettings, setSlot and installServer also store what they were given.
 */
#pragma once

#include "instrument/ui/LiveLink.h"

#include <array>

namespace ztest
{
    // A link that records what the pages ask of the services: flags, texts and settings are set by
    // the test, and every command is written to calls as one line ("cutTo 3", "setSettings").
    struct FakeLiveLink : zui::LiveLink
    {
        // Replaced as a whole by setSettings, so a test can read here what the page last wrote.
        zatem::AtemSettings settings;
        // Grows in call order and is not emptied by the fake, so a test that checks one step must
        // clear it or look at the last line.
        juce::StringArray calls;
        bool isConnected = false, isRecording = false, isStreaming = false, logoOn = false, autoOn = false;
        // Inputs count from 1, as getInputName shows, so -1 matches no input.
        int program = -1, preview = -1, nextCut = -1;
        double beat = 0.0, bpm = 120.0;
        juce::String statusText { "Not connected" };
        juce::StringArray inputNames;   // "CAM n" where empty

        bool capture = true;
        juce::StringArray videoDevices, audioDevices;
        juce::String capStatus { "Idle" };
        bool capActive = false;
        double elapsed = 0.0;
        juce::File folder;

        bool restream = true;
        // Value-initialised, so each slot starts from its defaults until the test or setSlot fills
        // it.
        std::array<Slot, numSlots> slots {};
        juce::StringArray platforms { "YouTube", "Twitch", "Custom" };
        // Parallel to platforms: the same index gives the name and its default address, so the two
        // lists must be extended together.
        juce::StringArray defaults { "rtmp://127.0.0.1/youtube", "rtmp://127.0.0.1/twitch", "" };
        juce::String ingest { "rtmp://127.0.0.1:1935/live" };
        juce::File ffmpeg;
        bool installable = true;
        juce::String key { "pelu" };
        juce::String relayStatus { "Off" };
        bool enabled = false, isLive = false;
        // The callback of the last installServer call. A test runs it by hand to play the end of
        // the install, with success or failure; it is empty until then.
        std::function<void (bool, juce::String)> pendingInstall;
        juce::File xmlFile;

        void call (const juce::String& line) { calls.add (line); }
        // Gives on/off commands a fixed text, so setLogo (true) is logged as "setLogo 1".
        static juce::String flag (bool on) { return on ? "1" : "0"; }

        bool switcher = true;
        bool canSwitch() const override { return switcher; }
        zatem::AtemSettings getSettings() const override { return settings; }
        void setSettings (const zatem::AtemSettings& s) override
        {
            settings = s;
            call ("setSettings");
        }
        void connectTo (const juce::String& address) override { call ("connectTo " + address); }
        void disconnect() override { call ("disconnect"); }
        juce::String getStatusText() const override { return statusText; }
        // Input 1 reads element 0. StringArray yields an empty string for an index outside the
        // list, so with no names set input 3 comes out as "CAM 3".
        juce::String getInputName (int input) const override
        {
            return inputNames[input - 1].isNotEmpty() ? inputNames[input - 1] : "CAM " + juce::String (input);
        }
        int getNextCutIn() const override { return nextCut; }
        void cutTo (int input) override { call ("cutTo " + juce::String (input)); }
        void setRecording (bool on) override { call ("setRecording " + flag (on)); }
        void setStreaming (bool on) override { call ("setStreaming " + flag (on)); }
        void setLogo (bool on) override { call ("setLogo " + flag (on)); }
        void setTransitionStyle (int style) override { call ("setTransitionStyle " + juce::String (style)); }
        void setAutoSwitch (bool on) override { call ("setAutoSwitch " + flag (on)); }
        bool connected() const override { return isConnected; }
        bool recording() const override { return isRecording; }
        bool streaming() const override { return isStreaming; }
        bool logo() const override { return logoOn; }
        bool autoSwitch() const override { return autoOn; }
        int programInput() const override { return program; }
        int previewInput() const override { return preview; }
        double beatNow() const override { return beat; }
        double hostBpm() const override { return bpm; }

        bool canCapture() const override { return capture; }
        juce::StringArray listVideoDevices() const override { return videoDevices; }
        juce::StringArray listAudioDevices() const override { return audioDevices; }
        // The brackets mark where each device name begins and ends, so an empty name still shows
        // up as [] in the log.
        void startCapture (const juce::String& video, const juce::String& audio, int kbps) override
        {
            call ("startCapture [" + video + "] [" + audio + "] " + juce::String (kbps));
        }
        void stopCapture() override { call ("stopCapture"); }
        juce::String captureStatus() const override { return capStatus; }
        bool captureActive() const override { return capActive; }
        double elapsedSeconds() const override { return elapsed; }
        juce::File recordingsFolder() const override { return folder; }

        bool canRestream() const override { return restream; }
        // The index is clamped, so -1 reads the first slot and numSlots reads the last one.
        Slot getSlot (int i) const override { return slots[(size_t) juce::jlimit (0, numSlots - 1, i)]; }
        void setSlot (int i, const Slot& s) override
        {
            // Stored under the clamped index but logged with the index as given, so a test can
            // still see what the page really asked for.
            slots[(size_t) juce::jlimit (0, numSlots - 1, i)] = s;
            call ("setSlot " + juce::String (i));
        }
        juce::StringArray platformNames() const override { return platforms; }
        juce::String defaultUrl (int platform) const override { return defaults[platform]; }
        juce::String ingestUrl() const override { return ingest; }
        juce::File ffmpegExe() const override { return ffmpeg; }
        juce::String relayKey() const override { return key; }
        void save() override { call ("save"); }
        void startRestream() override { call ("startRestream"); }
        void stopRestream() override { call ("stopRestream"); }
        // Returns at once without calling done, which lets a test look at the page while the
        // install is still running. A second call replaces the callback of the first.
        void installServer (std::function<void (bool, juce::String)> done) override
        {
            call ("installServer");
            pendingInstall = std::move (done);
        }
        bool canInstallServer() const override { return installable; }
        juce::File writeAtemXml() override
        {
            call ("writeAtemXml");
            return xmlFile;
        }
        juce::String restreamStatus() const override { return relayStatus; }
        bool restreamEnabled() const override { return enabled; }
        bool restreamLive() const override { return isLive; }
    };
} // namespace ztest
