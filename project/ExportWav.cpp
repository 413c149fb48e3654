// The offline render into WAV files and into memory. The render itself is the engine's
// (renderOffline: engine lock, offline flag, processors reset and restored); this file turns its
// blocks into a file and owns what happens to that file.

#include "Export.h"

#include "engine/DawEngine.h"
#include "platform/AudioFiles.h"
#include "platform/FileOut.h"

namespace zdaw
{
    namespace
    {
        constexpr double tailBeats = 2.0;
        constexpr size_t streamBuffer = 32768;

        // Thrown by the block consumer when the writer refuses a block: it leaves the render
        // loop at once, and renderOffline's guard gives the engine back as on success.
        struct WriteFailed
        {
        };

        bool onMessageThread()
        {
            auto* mm = juce::MessageManager::getInstanceWithoutCreating();
            return mm != nullptr && mm->isThisTheMessageThread();
        }

        // A toBar not above fromBar means the song's end (at least bar 1); the start is never
        // before bar 0.
        void resolveRange (const DawEngine& engine, int& fromBar, int& toBar)
        {
            if (toBar <= fromBar)
                toBar = juce::jmax (1, (int) engine.lastBar());
            fromBar = juce::jmax (0, fromBar);
        }

        // Renders the range into a WAV writer on the stream (which was opened on file). On any
        // failure the file is removed; `failed` is the stream's failure flag.
        bool renderInto (DawEngine& engine, const juce::File& file, std::unique_ptr<zplat::FileOut> stream,
                         const bool& failed, const std::function<void (float)>& progress, int fromBar, int toBar)
        {
            const double rate = engine.sampleRate.load();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
            if (writer == nullptr)
            {
                DawEngine::log ("export: wav-writer mislukt");
                stream.reset();
                file.deleteFile();
                return false;
            }
            stream.release(); // the writer owns it now

            bool stopped = false;
            try
            {
                engine.renderOffline (fromBar * 4.0, toBar * 4.0, tailBeats,
                    [&writer] (const float* left, const float* right, int n)
                    {
                        const float* channels[] = { left, right };
                        if (! writer->writeFromFloatArrays (channels, 2, n))
                            throw WriteFailed {};
                    },
                    progress);
            }
            catch (const WriteFailed&)
            {
                stopped = true;
            }

            writer.reset(); // writes the header and closes the file
            if (stopped || failed)
            {
                DawEngine::log ("export: schrijven mislukt");
                file.deleteFile();
                return false;
            }
            DawEngine::log ("export klaar");
            return true;
        }

        bool renderDryBars (DawEngine& engine, juce::AudioBuffer<float>& buffer, double& sampleRate,
                            const std::function<void (float)>& progress, int toBar)
        {
            zplat::PrivateTempFile temp ("zavostudio_dry_", ".wav");
            bool failed = false;
            auto stream = temp.takeStream (streamBuffer, &failed);
            if (stream == nullptr)
            {
                DawEngine::log ("export: geen tijdelijk bestand");
                return false;
            }

            int fromBar = 0;
            resolveRange (engine, fromBar, toBar);
            if (onMessageThread())
                engine.prepareOfflineRender();
            DawEngine::log ("export: " + temp.file().getFullPathName());
            if (! renderInto (engine, temp.file(), std::move (stream), failed, progress, fromBar, toBar))
                return false;

            // Read back through the platform's decoder, with no length limit of its own: a song
            // may be longer than any sample the workstation loads.
            zplat::AudioLimits limits;
            limits.maxSeconds = 1.0e7;
            zplat::DecodedAudio decoded;
            if (! zplat::decodeAudioFile (temp.file(), limits, decoded) || decoded.buffer.getNumSamples() <= 0)
                return false;
            buffer = std::move (decoded.buffer);
            sampleRate = decoded.sampleRate;
            return true;
        }
    }

    bool DawEngine::exportWav (const juce::File& file, std::function<void (float)> progress, int fromBar, int toBar)
    {
        resolveRange (*this, fromBar, toBar);
        if (onMessageThread())
            prepareOfflineRender();

        log ("export: " + file.getFullPathName());
        bool failed = false;
        file.deleteFile();
        auto stream = zplat::FileOut::createNew (file, streamBuffer, &failed);
        if (stream == nullptr)
        {
            log ("export: kan bestand niet maken");
            return false;
        }
        return renderInto (*this, file, std::move (stream), failed, progress, fromBar, toBar);
    }

    bool DawEngine::renderDry (juce::AudioBuffer<float>& buffer, double& rate, std::function<void (float)> progress)
    {
        return renderDryBars (*this, buffer, rate, progress, -1);
    }

    bool renderDryTo (DawEngine& engine, juce::AudioBuffer<float>& buffer, double& sampleRate,
                      const std::function<void (float)>& progress, int toBar)
    {
        return renderDryBars (engine, buffer, sampleRate, progress, toBar);
    }

    bool DawEngine::exportFlac (const ExportJob& job, juce::File& file)
    {
        double rate = 48000.0;
        juce::AudioBuffer<float> buffer;
        const bool rendered = renderDryBars (*this, buffer, rate, {}, job.songEnd);

        file = ExportNames::flacFileFor (nextFreeExportFile (job.projectName));
        if (! rendered)
            return false;
        log ("export: " + file.getFullPathName());
        if (! writeFlac (file, buffer, rate))
        {
            log ("export: flac mislukt");
            return false;
        }
        log ("export klaar");
        return true;
    }

    bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        if (buffer.getNumChannels() < 2)
            return false;

        bool failed = false;
        auto stream = zplat::FileOut::createNew (file, streamBuffer, &failed);
        if (stream == nullptr)
            return false;

        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            file.deleteFile();
            return false;
        }
        stream.release();

        const bool wrote = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        writer.reset(); // finishes the stream and closes the file
        if (! wrote || failed)
        {
            file.deleteFile();
            return false;
        }
        return true;
    }
}
