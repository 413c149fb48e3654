/*
 * Records one video capture device, with an audio device when one can be joined to it, into an MP4
 * file on a thread of its own. start ends any earlier run, stores the request under the lock and
 * starts the thread. run copies that request, opens the devices, adds the writer's tracks and then
 * moves samples from source to writer. The running flag is the stop signal between the two sides:
 * endThread clears it, the read loop and keepGoing watch it, and run clears it when it ends by
 * itself. Results reach the owner as status text.
 */
#include "live/core/CaptureRecorder.h"
#include "platform/Threads.h"

#include <map>

namespace zlive
{
    namespace capture = zplat::capture;

    // The Thread base is initialised before the members, so v.threadName is still there when it is
    // read; v is moved into variant afterwards.
    CaptureRecorder::CaptureRecorder (Variant v, Backend b) : juce::Thread (zplat::threadName (v.threadName)), variant (std::move (v)), backend (std::move (b))
    {
        // The three sources get defaults so that start and run can call them unchecked. onStatus
        // may stay empty and is tested where it is used.
        if (backend.provider == nullptr)
            backend.provider = [] () -> capture::Provider& { return capture::provider(); };
        if (backend.writer == nullptr)
            backend.writer = [] { return capture::mp4Writer(); };
        if (backend.clock == nullptr)
            backend.clock = [] { return juce::Time::getCurrentTime(); };
    }

    CaptureRecorder::~CaptureRecorder()
    {
        // The thread uses this object's members, so it has to end here, before they are destroyed;
        // the base class destructor would be too late.
        endThread();
    }

    bool CaptureRecorder::endThread()
    {
        // Every read of the thread ends once running is cleared, and the thread then finalises
        // its file. It is not asked to exit: that would also cut the file's last writes short.
        running = false;
        // Also returns true at once when no thread runs, as on the first start.
        if (waitForThreadToExit (stopTimeoutMs))
            return true;
        // Only now is the thread asked to exit; JUCE ends it by force after one more second and
        // then returns false.
        return stopThread (1000);
    }

    int CaptureRecorder::clampKbps (int k) { return juce::jlimit (minKbps, maxKbps, k); }

    juce::File CaptureRecorder::recordingsFolderOf (const juce::String& product)
    {
        auto dir = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (product).getChildFile ("Recordings");
        dir.createDirectory();
        return dir;
    }

    juce::File CaptureRecorder::freeRecordingFile (const juce::File& folder, juce::Time when)
    {
        const auto stem = "ATEM_" + when.formatted ("%Y-%m-%d_%H-%M-%S");
        auto file = folder.getChildFile (stem + ".mp4");
        // Two starts within one second share a stem, so the second gets "_2". Nothing is created
        // here; the name is taken once the writer creates the file.
        for (int n = 2; file.exists(); ++n)
            file = folder.getChildFile (stem + "_" + juce::String (n) + ".mp4");
        return file;
    }

    juce::StringArray CaptureRecorder::listVideoDevices() { return capture::namesOf (capture::provider().devices (capture::Kind::video)); }
    juce::StringArray CaptureRecorder::listAudioDevices() { return capture::namesOf (capture::provider().devices (capture::Kind::audio)); }

    void CaptureRecorder::setStatus (const juce::String& text)
    {
        {
            const juce::ScopedLock sl (lock);
            status = text;
        }
        // Called after the lock is released, so a slow listener does not hold up getStatus on
        // another thread.
        if (backend.onStatus != nullptr)
            backend.onStatus (text);
    }

    juce::String CaptureRecorder::getStatus() const
    {
        const juce::ScopedLock sl (lock);
        return status;
    }

    juce::File CaptureRecorder::getOutputFile() const
    {
        const juce::ScopedLock sl (lock);
        return outputFile;
    }

    int CaptureRecorder::getKbps() const
    {
        const juce::ScopedLock sl (lock);
        return kbps;
    }

    bool CaptureRecorder::start (const juce::String& video, const juce::String& audio, int k)
    {
        // The earlier run has to be over first: its last status then comes before "Starting...",
        // and its file already exists when a free name is looked for.
        endThread();
        {
            const juce::ScopedLock sl (lock);
            videoDevice = video;
            audioDevice = audio;
            kbps = clampKbps (k);
            outputFile = freeRecordingFile (recordingsFolder(), backend.clock());
        }
        setStatus ("Starting...");
        elapsedSeconds = 0.0;
        // Set before the thread starts, because the read loop and keepGoing would take false as a
        // stop request.
        running = true;
        startThread();
        return true;
    }

    bool CaptureRecorder::stop()
    {
        return endThread();
    }

    void CaptureRecorder::finishRun (const juce::String& text)
    {
        // The text comes before the flag, so an owner that sees running cleared already finds the
        // reason in the status.
        setStatus (text);
        running = false;
    }

    void CaptureRecorder::run()
    {
        auto& devices = backend.provider();
        if (! devices.available())
            return finishRun ("Media Foundation not available");

        juce::String wantedVideo, wantedAudio;
        juce::File file;
        int bitRate = defaultKbps;
        {
            // The run works on copies from here on and needs the lock again only to set the
            // status.
            const juce::ScopedLock sl (lock);
            wantedVideo = videoDevice;
            wantedAudio = audioDevice;
            file = outputFile;
            bitRate = kbps;
        }

        const auto videos = devices.devices (capture::Kind::video);
        const auto audios = devices.devices (capture::Kind::audio);
        // The index found among the names is used on the device list, so both must have the same
        // order.
        const int videoIndex = capture::find (capture::namesOf (videos), wantedVideo);
        if (videoIndex < 0)
            return finishRun ("No ATEM / webcam found (connect the ATEM by USB)");
        // -1 means no sound. The special name skips the search, where an empty name would ask for
        // an automatic choice.
        const int audioIndex = wantedAudio == noAudioDevice ? -1 : capture::find (capture::namesOf (audios), wantedAudio);

        // Handed to open and join so that they can see a stop request while a device is still
        // starting.
        const capture::KeepGoing keepGoing = [this] { return running.load() && ! threadShouldExit(); };
        const auto& videoEntry = videos[(size_t) videoIndex];
        auto source = devices.open (capture::Kind::video, videoEntry, keepGoing);
        if (source == nullptr)
            return finishRun ("Could not open " + videoEntry.name);

        // Without a usable audio device the recording goes on with video alone.
        bool hasAudio = false;
        juce::String audioName;
        if (audioIndex >= 0)
        {
            auto sound = devices.open (capture::Kind::audio, audios[(size_t) audioIndex], keepGoing);
            if (sound != nullptr)
            {
                // If the open or the join fails, hasAudio stays false: the loop below then adds no
                // audio track, and the status says "(no audio)".
                if (auto joined = devices.join (source, sound, keepGoing))
                {
                    source = std::move (joined);
                    hasAudio = true;
                    audioName = audios[(size_t) audioIndex].name;
                }
            }
        }
        if (source->numStreams() <= 0)
            return finishRun ("Could not start the capture");

        auto writer = backend.writer();
        if (writer == nullptr || ! writer->create (file))
            return finishRun ("Could not create " + file.getFileName());

        // At most one video stream (the first, taken while nothing is mapped yet) and one audio
        // stream; a stream the writer does not take is skipped.
        std::map<int, int> streamMap;
        bool audioMapped = false;
        for (int i = 0; i < juce::jmin (maxStreams, source->numStreams()); ++i)
        {
            const auto info = source->stream (i);
            if (info.kind == capture::Kind::video && streamMap.empty())
            {
                const int width = info.width > 0 ? info.width : 1920;
                const int height = info.height > 0 ? info.height : 1080;
                // The rate counts as a pair: 25 over 0 becomes 30 over 1, never 25 over 1.
                const bool hasRate = info.rateNum > 0 && info.rateDen > 0;
                // The writer takes bits per second: 16000 kbit/s becomes 16000000. The upper limit
                // of 60000 gives 60000000, which still fits an int.
                const int w = writer->addVideo (width, height, hasRate ? info.rateNum : 30, hasRate ? info.rateDen : 1, bitRate * 1000);
                if (w >= 0)
                    streamMap[i] = w;
            }
            else if (info.kind == capture::Kind::audio && hasAudio && ! audioMapped)
            {
                const int w = writer->addAudio (48000, 2, audioBitRate);
                if (w >= 0)
                {
                    streamMap[i] = w;
                    audioMapped = true;
                }
            }
        }
        if (streamMap.empty() || ! writer->begin())
            return finishRun ("The ATEM video format is not supported");

        setStatus ("Recording " + videoEntry.name + (hasAudio ? " + " + audioName : juce::String (" (no audio)")));

        // One time base for every stream: the first sample of any of them.
        std::int64_t base = -1;
        int written = 0;
        bool writeFailed = false;
        while (running && ! threadShouldExit())
        {
            capture::Sample sample;
            const auto got = source->read (sample);
            if (got == capture::Read::failed || got == capture::Read::ended)
            {
                // A read may also end because of a stop; the text is set only when nobody asked
                // for one, so that "Saved" can follow below.
                if (running && ! threadShouldExit())
                    setStatus ("Capture stopped (device lost)");
                break;
            }
            // Going round again repeats the stop test, so a silent device does not keep the thread
            // alive.
            if (got == capture::Read::noSample)
                continue;
            // The map leads from the source's stream number to the writer's; samples of streams
            // without an entry are dropped.
            const auto mapped = streamMap.find (sample.stream);
            if (mapped == streamMap.end())
                continue;
            if (base < 0)
                base = sample.time;
            // The other stream may deliver a sample that is older than the first one; its time in
            // the file would be negative.
            if (sample.time < base)
                continue;
            if (! writer->write (mapped->second, sample, sample.time - base))
            {
                writeFailed = true;
                break;
            }
            ++written;
            // Sample times count 10000000 to the second: with base 5000000, a sample at 20000000
            // is written at 15000000 and shows 1.5 s.
            elapsedSeconds = (double) (sample.time - base) / 10000000.0;
        }

        // The capture ends before the file is finalised, so nothing is read meanwhile. A lost
        // device still leaves a complete file of what was recorded.
        source->interrupt();
        source.reset();
        const bool finished = writer->finish();
        writer.reset();

        // A failed save replaces the "device lost" text. Otherwise running tells the endings
        // apart: still true when the source ended by itself, false after a stop.
        if (writeFailed || (! finished && written > 0))
            finishRun ("Could not save " + file.getFileName());
        else if (running)
            running = false; // ended by itself: the status keeps its last text
        else
            setStatus ("Saved " + file.getFileName());
    }
}
