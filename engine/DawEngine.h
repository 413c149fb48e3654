#pragma once

#include "app/core/MidiMap.h"
#include "engine/Section.h"
#include "engine/TempoSeg.h"
#include "engine/Track.h"
#include "engine/device/PluginHost.h"
#include "engine/dj/DJMixer.h"
#include "engine/dsp/MasterBus.h"
#include "engine/midi/LiveMidiQueue.h"
#include "engine/midi/MidiOutSender.h"
#include "engine/render/RenderPool.h"
#include "mixing/core/MasterChain.h"
#include "mixing/core/MasterSettings.h"
#include "mixing/core/MixAnalysis.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zdaw
{
    struct DJExportInput;
    struct ExportJob;
    struct StemResult;
    struct ResolveJob;
    struct ResolveOutcome;
    struct MasterProfile;

    // The workstation's one engine: it owns the project (tracks, sections, tempo map), is the
    // audio device's callback, the callback of every open MIDI input and the play head of every
    // hosted processor.
    //
    // Threads: the message thread edits the model and runs the commands; the audio thread takes
    // `lock` and the other spin locks only by try-lock; everything another thread reads without a
    // lock is an atomic. Tracks are destroyed only after `lock` has been left.
    class DawEngine : public juce::AudioIODeviceCallback,
                      public juce::MidiInputCallback,
                      public juce::AudioPlayHead
    {
    public:
        // One recorded note event, handed from the audio thread to the message thread.
        struct RecEvent
        {
            int32_t track = 0;
            int32_t note = 0;
            int32_t vel = 0;     // 0 = note off
            double beat = 0.0;
        };

        static constexpr int recFifoSize = 4096;

        DawEngine();
        ~DawEngine() override;

        //==============================================================================
        // Device and MIDI callbacks.
        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels,
                                               int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceStopped() override;
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

        // The play head: the start of the chunk being rendered, as written before each chunk.
        juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override;

        //==============================================================================
        // Block rendering helpers of the audio callback (audio thread).
        // Places and renders the metronome clicks of a chunk that starts at startBeat.
        void addClicks (float* left, float* right, int n, double startBeat, double beatsPerSampleNow) noexcept;
        // Adds the sounding click to samples [start, start + count) of each channel that is not null.
        void renderClick (float* left, float* right, int start, int count) noexcept;

        //==============================================================================
        // MIDI output (message thread). Opens the output device with that identifier, or closes
        // the output for an empty name; true when an output is open afterwards or the name was
        // empty. Logs "MIDI uit: " and the device name, or "geen".
        bool openMidiOut (const juce::String& name);
        // Puts a sender (or none) in place of the current output and returns the previous one;
        // the audio thread never sees a sender that is being replaced.
        std::unique_ptr<MidiOutSender> swapMidiOut (std::unique_ptr<MidiOutSender> sender);
        // The open output's device name, or empty.
        juce::String midiOutName() const;

        //==============================================================================
        // Audio device and plug-in hosting (message thread, except where noted).

        // Opens the stored device (the device manager's state XML, may be null), else the default
        // output, else the first device type that opens one; logs what it opened and registers
        // the engine as audio callback and as callback of every MIDI input.
        void startAudio (const juce::XmlElement* savedState);

        // "name / type / rate Hz / block samples" of the open device, or "GEEN audio-uitgang".
        juce::String audioDescription() const;

        // True once any audio device started for this engine. Without that the device manager's
        // state only tells which types the start-up tried, and is no setting worth keeping.
        bool audioDeviceEverStarted() const noexcept { return deviceStarted.load(); }
        static juce::String describeDevice (juce::AudioIODevice* device);

        // Documents/ZavoStudio/plugins.xml (the folder is created when missing).
        static juce::File pluginListFile();
        void loadPluginList();

        // Scans the VST3 folders plus extraFolders, saves the list and returns the number of
        // known plug-in types. Runs on a background job.
        int scanPlugins (std::function<void (const juce::String&)> progress, const juce::StringArray& extraFolders);

        // A new instance at the engine's rate and block size, created only from the user's
        // scanned list or a file the user chose (see PluginHost); empty with error on failure.
        // The project reader creates stored plug-ins through this too.
        std::unique_ptr<juce::AudioPluginInstance> createPlugin (const juce::PluginDescription& description,
                                                                 juce::String& error);

        // The standard preparation of any hosted processor: buses, play head, rate, prepare.
        void preparePlug (juce::AudioProcessor& processor);

        // A new VST3 instrument track (kind 4) at the end of the list, or null with error.
        Track* addPluginTrack (const juce::PluginDescription& description, juce::String& error);

        // Insert chain edits. Bad indexes: addInsert fails with "geen spoor"; the others do nothing.
        bool addInsert (int track, const juce::PluginDescription& description, juce::String& error);
        void removeInsert (int track, int index);
        void moveInsert (int track, int index, int delta);

        // The work buffer size rule: 2 x blockSize samples by the largest channel need of the
        // track's own sound source and its inserts (at least 2). Leaves a right-sized buffer alone.
        void sizeWorkBuffer (Track& track) const;
        static int workChannels (const Track& track);

        //==============================================================================
        // Engine log: one line per call in Documents/ZavoStudio/zavostudio-log.txt. Thread-safe;
        // failures are ignored.
        static void log (const juce::String& message);
        static juce::File logFile();
        static constexpr juce::int64 logSizeLimit = 524288;

        //==============================================================================
        // Project structure (message thread).
        int32_t lastBar() const;
        void removeTrack (int index);
        void moveTrack (int index, int delta);
        void clear();

        //==============================================================================
        // Project file (message thread). These four live in project/ (target zavo_project): a
        // program that saves or loads projects links that library.
        //
        // The whole project as a ZavoStudioProject element; reads the model and changes nothing.
        std::unique_ptr<juce::XmlElement> toXml() const;
        // toXml in two halves, for the undo snapshot and the autosave of a large project: what
        // the element holds, copied here (plug-in and instrument states asked, clips copied; a
        // small part of the work), and the element made from that copy on any thread. The copy
        // shares nothing with the model; making the element uses it up.
        struct XmlCapture;
        std::shared_ptr<XmlCapture> captureXml() const;
        static std::unique_ptr<juce::XmlElement> toXml (std::shared_ptr<XmlCapture> captured);
        // Replaces the project with the element's content. False, leaving the project as it was,
        // for an element of another name; the new project is built apart and swapped in whole.
        bool fromXml (const juce::XmlElement& root);
        // Writes toXml beside the file and moves it over; on success the file is the project's.
        bool save (const juce::File& file);
        // Reads and applies a project file; on success the file is the project's. A file that is
        // unreadable, not XML or not a project changes nothing.
        bool load (const juce::File& file);
        // Replaces the project with the demo project "Acid Night" (three tracks, six sections,
        // 150 BPM, no project file). Defined in project/ too.
        void newDefaultProject();

        //==============================================================================
        // Standard MIDI files (message thread; defined in project/MidiFiles.cpp, target
        // zavo_project, with the whole-project export in project/MidiFiles.h).
        //
        // One note clip as a one-track file at 960 ticks per quarter note: a tempo of bpm (at
        // least 20) and 4/4 at tick 0, the notes from the clip start on channel 10 for drums, else
        // channel 1. False for a clip without notes of its own or when the file cannot be
        // written; the file is written beside and moved over, never left half-written.
        static bool exportMidi (const Clip& clip, double bpm, bool drums, const juce::File& file);
        // Reads a standard MIDI file (type 0, 1 or 2, any resolution or SMPTE timing) into note
        // clips from the bar (at least 0) on: the notes of each MIDI track, split by channel into
        // parts, go onto the given track when the file has one part and the index names a note
        // track, else onto new tracks (channel 10 on a drums track). The clips replace what they
        // land on of earlier clips. With takeTempo the file's first tempo between 20 and 400 BPM
        // becomes the current tempo. Returns the tracks that received a clip, in part order;
        // empty, changing nothing, when the file is unreadable or holds no notes (both logged).
        std::vector<Track*> importMidi (const juce::File& file, int bar, int trackIndex, bool takeTempo);

        //==============================================================================
        // Audio exports (defined in project/, target zavo_project; include project/Export.h).
        // Every audio export renders through exportWav.
        //
        // Renders bars fromBar up to toBar (exclusive; a toBar not above fromBar means the song's
        // end) plus a tail of two beats into a new 24-bit stereo WAV file at the device rate.
        // Any thread; on the message thread it first brings every play list up to date. The
        // transport and tempo are as before afterwards. False, leaving no file behind, when the
        // file cannot be made or a write fails.
        bool exportWav (const juce::File& file, std::function<void (float)> progress, int fromBar, int toBar);
        // The whole song into buffer (two channels) and its rate into sampleRate, through a
        // private temporary file that is always removed. False, leaving sampleRate, when the
        // render fails or gives no samples.
        bool renderDry (juce::AudioBuffer<float>& buffer, double& sampleRate, std::function<void (float)> progress);
        // The first free "<name> x01.wav", "<name> x02.wav", ... in the export folder.
        static juce::File nextFreeExportFile (const juce::String& name);
        // A new folder "<project name><suffix> x01" (or the next free number) in parent, created.
        juce::File nextFreeFolder (const juce::File& parent, const juce::String& suffix) const;

        // Message thread: brings every play list up to date and copies what a job needs.
        ExportJob exportJob();
        // Job thread: one WAV per track of the job (video tracks skipped, numbers kept) into
        // folder, or into a new "<project> stems x01" folder of the export folder.
        StemResult exportStems (const ExportJob& job, std::function<void (float)> progress, juce::File folder = {});
        // Job thread: the whole song as FLAC beside the WAV exports; file is the destination.
        bool exportFlac (const ExportJob& job, juce::File& file);
        // Job thread: renders the job's track `index` alone and without its sends into the
        // Bounce folder; text gets the file's full path, or the error.
        bool bounceTrack (const ExportJob& job, int index, juce::String& text);
        // Message thread, after a successful bounceTrack: a new audio track that plays the file
        // with the source's mix settings; the source, when it still exists, is muted.
        Track* bounceAdd (const ExportJob& job, int index, const juce::File& file);
        // Job thread: the DaVinci Resolve hand-off of the job (project/ResolveExport.h): the mix
        // and the stems into a new folder "<project> x01" (x02 ...) of Documents/ZavoStudio/Resolve,
        // then "resolve.json" beside the settings. Progress runs 0 .. 0.3 over the mix and
        // 0.3 .. 1 over the stems. The engine lock is held only inside each render.
        ResolveOutcome prepareForResolve (const ResolveJob& job, std::function<void (float)> progress);

        //==============================================================================
        // Tracks and play lists (message thread).
        // Creates a track of the given kind with its sound source; the engine owns it.
        Track* addTrack (int kind, const juce::String& name, int colour);
        // The same track, not yet part of the project: built and prepared at the engine's rate and
        // block size, for a caller that hands it over under the engine lock itself.
        std::unique_ptr<Track> makeTrack (int kind, const juce::String& name, int colour);
        // Rebuilds a track's play lists from its clips and publishes them under its playLock.
        void syncTrack (int index);
        // The track that keys the sidechain ducking, or -1.
        int32_t keyTrack() const;

        // Audio thread: adds the note-ons and note-offs of the chunk that starts at playheadBeat
        // and lasts numSamples to the buffer. Allocates nothing.
        void addArrangementNotes (Track& track, juce::MidiBuffer& buffer, int numSamples, int channel) noexcept;

        //==============================================================================
        // Tempo map (message thread, except where noted).
        void rebuildTempo();
        double tempoAt (double beat) const;   // any thread; never waits
        void applyTempo (double beat);        // also run by the audio callback
        // Seconds from one beat to a later one at the map's tempo (at least 20 BPM), the ramps
        // integrated exactly; any thread, never waits: with the map busy, at the current tempo.
        double secondsBetween (double fromBeat, double toBeat) const;
        // The first beat after `beat` where a tempo segment starts or ends (infinity when none,
        // or when the map is busy); any thread, never waits.
        double nextTempoEdge (double beat) const noexcept;

        //==============================================================================
        // Transport commands (message thread).
        void queueSection (int index);
        void stop();
        void panicAll();

        // Launch boundaries, for the audio callback's sub-block loop while a section is queued or a
        // stop at the boundary is armed: the next boundary after beat p, the samples of a sub-block
        // from p that ends there (at least 1), and the switch or stop once `position` has reached it
        // (returns true when the boundary was reached).
        double nextLaunchBoundary (double p) const noexcept;
        static int samplesToBoundary (double p, double boundary, double beatsPerSampleNow) noexcept;
        bool passLaunchBoundary (double boundary) noexcept;

        //==============================================================================
        // Samples (message thread): decodes a file (at most 600 s) or returns the cached sample;
        // empty when the file cannot be used.
        std::shared_ptr<Sample> loadSample (const juce::File& file);
        static constexpr int samplePeakCount = 1024;
        static constexpr double maxSampleRate = 768000.0;   // files claiming more are refused

        // Appends a clip of the file at the bar (at least 0), as long in whole bars as the file
        // lasts at the current tempo, to the given audio track, or to a new audio track named after
        // the file when the index names no audio track; then rebuilds the track's play list.
        // Returns the track, or null (and changes nothing) when the file cannot be used.
        Track* addAudioClip (int trackIndex, const juce::File& file, int bar);

        //==============================================================================
        // Video clips (message thread; defined in engine/DawEngineVideo.cpp). A video clip is a
        // plain clip on a track of kind 5 whose offset is the time in the video at its start.
        //
        // The duration in seconds of a video file, 0 when it cannot be opened (the file is opened
        // here, on the calling thread).
        static double videoDuration (const juce::File& file);
        // Appends a clip of the video at the bar (at least 0) to the given video track, or to a
        // new track "VIDEO" when the index names no video track: as many whole bars as the video
        // lasts at the current tempo (a video at most 0.02 bar past a whole bar gets that bar),
        // 1 to 256, and 8 when the file cannot be read. Returns the track, never null.
        Track* addVideoClip (int trackIndex, const juce::File& file, int bar);
        // Fills bars fromBar..toBar of the given video track (or of a new track "MONTAGE") with
        // shots of barsPerShot bars, cutting the track's clips at the range's edges: at random
        // (never one file twice in a row, a random place in the video) or the files in turn, each
        // going on where its last shot ended. seed 0 draws a new seed for the random shots.
        void videoMontage (int trackIndex, const juce::StringArray& files, int fromBar, int toBar, int barsPerShot,
                           bool random, juce::int64 seed = 0);
        static constexpr int maxVideoClipBars = 256;
        static constexpr int unreadableVideoBars = 8;

        //==============================================================================
        // Starts auditioning a file through the live output, replacing any running preview; a
        // file that cannot be previewed stops it. Files of 200 MiB or more are not previewed.
        void previewFile (const juce::File& file);
        void stopPreview();
        // The same for a sample decoded elsewhere (null stops the preview); message thread.
        void playPreview (std::shared_ptr<Sample> sample);
        // Whether previewFile would try the file: an audio extension and below the size limit.
        static bool canPreview (const juce::File& file);
        // Decodes a file as loadSample does, without the cache: any thread. Empty when the file
        // cannot be used.
        static std::shared_ptr<Sample> decodeSample (const juce::File& file);
        static constexpr juce::int64 previewSizeLimit = 209715199;

        // Drops the cached samples nobody else holds any more. The cache does this itself when a
        // new preview starts and when its decoded total passes sampleCacheBudget; samples in use
        // stay cached, so a path keeps answering with the same object while it plays anywhere.
        void trimSampleCache();
        juce::int64 cachedSampleBytes() const;
        juce::int64 sampleCacheBudget = juce::int64 { 1 } << 30;

        //==============================================================================
        // Recording (message thread, from the 30 Hz timer): turns the note events the audio thread
        // put into recFifo into notes of note clips and rebuilds the touched tracks' play lists.
        void drainRecording();

        //==============================================================================
        // DJ decks (message thread): loads a file into deck 0 (A) or 1 (B).
        bool loadDeck (int deck, const juce::File& file);

        //==============================================================================
        // Mixing core: audio thread, or an offline render's thread holding `lock`.
        // Overwrites left and right with the full mix of n samples; `midi` is the chunk's live
        // MIDI input, used only when `live` (which also brings in the DJ decks and the preview).
        void renderChunk (float* left, float* right, int n, bool live, juce::MidiBuffer& midi);
        // Renders one track's sound source into its work buffer: prepareTrack, then renderSource.
        void renderTrack (int index, int n, bool live, juce::MidiBuffer& midi, int liveTrackIndex);
        // The part of a track's render that touches the engine's shared state, run on the chunk's
        // own thread in render order: sizes and clears the work buffer, gathers the track's MIDI
        // (live input, arrangement notes), records live notes and forwards MIDI to the external
        // channel.
        void prepareTrack (int index, int n, bool live, juce::MidiBuffer& midi, int liveTrackIndex);
        // The track's sound source into its work buffer (after prepareTrack). Touches only the
        // track and the scratch buffer, so tracks can render side by side on the render pool.
        void renderSource (Track& track, int n, juce::MidiBuffer& scratch, bool useTempoMap);
        // Adds the track's audio play clips of the chunk.
        void renderAudioTrack (Track& track, float* left, float* right, int n);
        void renderAudioClips (Track& track, float* left, float* right, int n, bool useTempoMap);
        // Inserts, then the channel strip, in place on the track's work buffer.
        void processTrackFx (Track& track, int n);
        void processTrackFx (Track& track, int n, juce::MidiBuffer& scratch);

        //==============================================================================
        // The render pool (message thread): the tracks of a chunk render side by side on
        // `workers` threads besides the callback's own (-1: RenderPool::automaticWorkers, 0: all
        // on the callback's thread, at most RenderPool::maxWorkers). The sums into the sends and
        // the master bus keep the track order, so the output is the same to the bit with any
        // number of workers. An engine renders on one thread until this is called; startAudio
        // calls it with renderThreads before the device opens. Offline renders use the pool too.
        void setRenderThreads (int workers);
        int renderWorkers() const noexcept;
        std::atomic<int32_t> renderThreads { -1 };   // the setting startAudio applies
        std::atomic<bool> deviceStarted { false };
        // Sizes the send buffers (never shrinking) and the 4 s send B delay lines.
        void ensureFxBuffers (int n);

        //==============================================================================
        // Offline renders. First, on the message thread, prepareOfflineRender() rebuilds every
        // track's play lists and the tempo map; then a job (any thread) calls renderOffline, which
        // only takes the engine lock, sets `offline` and renders: beats startBeat..endBeat with
        // the play head playing, then tailBeats more with it stopped, in blocks of at most 512
        // samples handed to `consume`. Transport position, playing and tempo are restored after.
        void prepareOfflineRender();
        using OfflineConsumer = std::function<void (const float* left, const float* right, int n)>;
        void renderOffline (double startBeat, double endBeat, double tailBeats, const OfflineConsumer& consume,
                            const std::function<void (float)>& progress = {});

        //==============================================================================
        // Loudness-targeted masters and the DJ export (export job thread, after the message
        // thread's prepareOfflineRender). They live in project/ (target zavo_project). Each
        // returns the written file, or the empty file on failure, and leaves nothing partial
        // behind; before and after are the loudness of the raw mix and of the file (-70 until
        // measured).
        //
        // Gain and a -1 dBFS peak limiter to the target: "<name> master -14 LUFS x01.wav".
        juce::File exportMaster (double targetLufs, std::function<void (float)> progress, double& before, double& after);
        // Through a fresh mastering chain with the settings, then soft knee and limiter to the
        // settings' loudness and ceiling: "<name> ZAVO MASTER <profile> -9.0 LUFS x01.wav".
        juce::File exportZavoMaster (const MasterSettings& settings, std::function<void (float)> progress,
                                     double& before, double& after);
        // The mastering page's analysis: renders the song dry (or takes `prerendered`, a song at
        // prerenderedRate), measures it, advises the settings for the target and searches the
        // output gain (analyseMasterBuffer, mixing/core/MasterAdvice.h). Only settings, mix,
        // mastered and curve change; the live chain and masterSettings are not touched. The
        // target is `profile`, a copy the caller took on the message thread, or else a copy of
        // the settings' profile clamped to the list. Returns the report lines.
        juce::StringArray analyseZavoMaster (MasterSettings& settings, MasterAnalysis& mix, MasterAnalysis& mastered,
                                             std::array<float, 6>& curve, std::function<void (float)> progress,
                                             const juce::AudioBuffer<float>* prerendered, double prerenderedRate,
                                             const MasterProfile* profile = nullptr);
        // A -9 LUFS club master into Documents/ZavoStudio/DJ with its ".zavocue" side file, merged
        // into the folder's "rekordbox.xml". The input is the copy djExportInput took on the
        // message thread before the job. text: the collection's full path, or "DJ-export mislukt".
        juce::File exportForDJ (const DJExportInput& input, std::function<void (float)> progress, juce::String& text);

        //==============================================================================
        // Project
        juce::String projectName { "Nieuw project" };
        juce::File projectFile;
        std::vector<Section> sections;
        std::vector<std::unique_ptr<Track>> tracks;
        juce::SpinLock lock;
        std::atomic<int32_t> bars { 64 };
        std::function<void (Track*)> onTrackRemoved;
        // Called by removeInsert with the instance about to go, before it is destroyed.
        std::function<void (juce::AudioProcessor*)> onInsertRemoved;

        // Plug-ins, DJ decks, samples
        juce::AudioPluginFormatManager pluginFormats;
        juce::KnownPluginList knownPlugins;
        DJMixer dj;
        MidiMap midiMap;
        juce::SpinLock djLock;
        std::map<juce::String, std::shared_ptr<Sample>> sampleCache;
        juce::AudioFormatManager audioFormats;
        PluginHost pluginHost { pluginFormats, knownPlugins };   // creates instances, trusted ones only
        juce::MidiBuffer pluginMidiScratch;   // MIDI of one piece of a chunk longer than the block size
        // The same for each render pool worker (index 0 is the chunk's own thread, which uses
        // pluginMidiScratch).
        std::array<juce::MidiBuffer, RenderPool::maxWorkers + 1> workerMidiScratch;
        std::unique_ptr<RenderPool> renderPool;   // replaced only under `lock`
        static constexpr int offlineSpinMicros = 2000;   // the pool's spin window during an offline render

        // Transport
        std::atomic<bool> playing { false };
        std::atomic<bool> loop { true };
        std::atomic<double> position { 0.0 };   // beats
        std::atomic<double> bpm { 150.0 };      // the tempo in force
        std::atomic<int32_t> loopStart { 16 };  // bar
        std::atomic<int32_t> loopEnd { 32 };    // bar, exclusive
        std::atomic<int32_t> liveTrack { 0 };
        std::atomic<float> masterPeakL { 0.0f };
        std::atomic<float> masterPeakR { 0.0f };
        std::atomic<float> cpuLoad { 0.0f };

        // Mix and send settings
        std::atomic<float> masterGain { 1.0f };
        std::atomic<float> revSize { 0.7f };
        std::atomic<float> revDamp { 0.4f };
        std::atomic<float> revReturn { 0.8f };
        std::atomic<float> revWidth { 1.0f };
        std::atomic<int32_t> dlyNote { 1 };
        std::atomic<float> dlyFb { 0.4f };
        std::atomic<float> dlyReturn { 0.7f };
        std::atomic<float> dlyTone { 0.6f };
        std::atomic<float> scAmount { 0.7f };
        std::atomic<float> scRelease { 180.0f };  // ms
        std::atomic<int32_t> scKey { -1 };        // -1 = automatic
        std::atomic<float> sendAPeak { 0.0f };
        std::atomic<float> sendBPeak { 0.0f };

        // Click, count-in and launching
        std::atomic<bool> metronome { false };
        std::atomic<bool> countIn { true };
        std::atomic<bool> countInPending { false };
        std::atomic<bool> countInCancel { false };   // a stop: the next block ends a running count-in
        std::atomic<float> clickVolume { 0.5f };
        std::atomic<int32_t> quantise { 1 };        // section-switch grid in bars, 0 = loop end / 8 bars
        std::atomic<int32_t> queuedSection { -1 };
        std::atomic<int32_t> currentSection { -1 };
        std::atomic<int32_t> queuedStart { 0 };     // bar
        std::atomic<int32_t> queuedLen { 8 };       // bars
        std::atomic<bool> stopAtBoundary { false };
        std::atomic<bool> recording { false };

        // Recording
        juce::AbstractFifo recFifo { recFifoSize };
        std::array<RecEvent, recFifoSize> recEvents {};
        int32_t recClipTrack = -1;
        int32_t recClipIndex = -1;
        // What the remembered clip looked like when it last took a note: it is reused only while
        // the same track still holds a note clip of those bars at that index.
        const Track* recClipOwner = nullptr;
        int32_t recClipStart = 0;
        int32_t recClipLen = 0;
        std::map<int, std::pair<double, int>> recHeld;   // note -> start beat, velocity

        // Device, export, idle and MIDI output
        juce::AudioDeviceManager deviceManager;
        std::atomic<int32_t> markerEveryBars { 4 };
        std::atomic<bool> idleStop { true };
        std::atomic<double> lastActivityMs { 0.0 };
        std::atomic<int32_t> idleLoudestTrack { -1 };
        std::atomic<float> idleLoudestLevel { 0.0f };
        std::unique_ptr<MidiOutSender> midiOut;   // the open output device and its sending thread
        juce::SpinLock midiOutLock;
        std::atomic<bool> clockOut { false };
        std::atomic<bool> clockIn { false };
        std::atomic<double> baseBpm { 150.0 };         // tempo outside tempo sections
        std::atomic<double> lastAppliedBpm { 150.0 };  // tempo last written from the map

        // Mastering: the live chain, its settings and the mastering page's working state (message
        // thread only)
        MasterChain masterChain;
        MasterSettings masterSettings;
        std::vector<float> masterWork;
        std::array<double, 4> masterLoudness { { -18.0, -20.0, -24.0, 0.0 } };
        bool masterWorkReady = false;
        std::atomic<bool> masterLive { false };
        std::atomic<bool> masterCompare { false };

        // Offline rendering
        std::atomic<bool> offline { false };
        std::atomic<float> offlineProgress { 0.0f };

        // Realtime timing and callback state
        std::atomic<double> beatsPerSample { 0.0 };
        std::atomic<double> sampleRate { 48000.0 };
        std::vector<TempoSeg> tempoSegs;
        juce::SpinLock tempoLock;
        std::atomic<int32_t> tempoCount { 0 };

        juce::MidiBuffer midiOutBuffer;
        int32_t heldNotes = 0;
        bool idleDone = false;
        int32_t subBlockOffset = 0;
        double lastClockTick = -1.0;
        bool clockWasPlaying = false;
        double lastClockInMs = 0.0;
        double clockIntervalMs = 0.0;
        int32_t clockIntervals = 0;
        int32_t countInLeft = 0;
        int32_t countInDone = 0;
        int32_t clickLeft = 0;
        int32_t clickLen = 1;
        double clickPhase = 0.0;
        double clickFreq = 1000.0;

        std::atomic<int32_t> blockSize { 512 };
        std::atomic<double> playheadBeat { 0.0 };
        std::atomic<bool> playheadPlaying { false };

        LiveMidiQueue midiCollector;   // live MIDI input for the audio thread
        zdsp::MasterBus masterBus;

        std::vector<float> mixL, mixR, sendABufL, sendABufR, sendBBufL, sendBBufR, duckGain, delayL, delayR;
        int32_t delayWrite = 0;
        float delayTone[2] = { 0.0f, 0.0f };
        float duckEnv = 0.0f, duckFast = 0.0f, duckSlow = 0.0f;
        int32_t duckHold = 0;
        juce::Reverb sendReverb;

        juce::SpinLock previewLock;
        std::shared_ptr<Sample> preview;
        double previewPos = 0.0;

        juce::AudioProcessLoadMeasurer loadMeasurer;

        // The millisecond clock of the callback and the MIDI input (the high-resolution counter;
        // tests drive time through it). Replace it only while no device or MIDI input runs.
        std::function<double()> nowMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };

        // A MIDI Stop that came in while the engine was busy: the next block raises every
        // instrument's reset request.
        std::atomic<bool> resetPending { false };

        // The callback's own MIDI buffers, reserved at construction so that it never allocates:
        // the block's live input and one sub-block's share of it.
        juce::MidiBuffer blockMidi, chunkMidi;
        static constexpr int midiReserveBytes = 65536;

    private:
        // Callback steps (audio thread).
        // Plays the count-in into the outputs: -1 while it goes on after this block, else the
        // sample at which the transport starts (0 without a count-in).
        int runCountIn (float* const* outputs, int numOutputs, int n) noexcept;
        void startClick (double frequency) noexcept;
        void sendClock (bool isPlaying, double u, int e, double d, int o, double tickEnd) noexcept;
        void guardIdle (float* const* outputs, int numOutputs, int n, double now) noexcept;
        void raiseResetRequests() noexcept;
        int clockRoom = 0;   // clock ticks the current device block may still send

        // Releases (note-offs, sustain pedal up) of live input that came in blocks the engine could
        // not play (busy, offline, count-in): the next block it plays starts with them, so no
        // live note hangs. One bit per channel and note, one per channel for the pedal.
        void keepMissedReleases() noexcept;
        void playMissedReleases() noexcept;
        std::array<uint64_t, 32> missedNoteOffs {};
        uint32_t missedPedalUps = 0;

        void forgetRecordClip() noexcept;
        void rememberRecordClip (int trackIndex, int clipIndex) noexcept;
        Clip* recordClip (int trackIndex, double beat);
        double tempoAtLocked (double beat) const noexcept;
        double secondsBetweenLocked (double fromBeat, double toBeat) const noexcept;
        juce::Reverb::Parameters sendReverbParameters() const noexcept;
        void renderDucking (Track& key, int n) noexcept;
        void renderTempoDelay (float* left, float* right, int n) noexcept;
        void renderPreview (float* left, float* right, int n) noexcept;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DawEngine)
    };
}
