// The MP4 video export: a -14 LUFS master of the song, then a 1080p25 video of a still made from
// the project with the played waveform, the play head and the time moving over it.

#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "app/ui/Look.h"
#include "platform/AudioFiles.h"
#include "project/MasterExport.h"
#include "video/core/VideoMF.h"

namespace zdaw
{
    YouTubeStill MainComponent::youtubeStill() const
    {
        auto still = YouTubeStill::fromProject (engine);
        still.accent = look().pal.lime;
        if (background.isValid())
            still.photo = background.createCopy();
        return still;
    }

    juce::Image MainComponent::youtubeBackground (int width, int height, const juce::File& wav, std::vector<float>& peaks)
    {
        return youtube::drawStill (youtubeStill(), width, height, wav, peaks);
    }

    void MainComponent::exportYouTube()
    {
        // An export runs or a master still renders (this command's or another's): nothing.
        if (exportBusy() || songIsEmpty())
            return;

        engine.prepareOfflineRender();   // every track synchronised, the tempo rebuilt
        const int songEnd = juce::jmax (1, (int) engine.lastBar());

        const bool mastered = engine.masterSettings.analysed;
        auto settingsCopy = engine.masterSettings;
        settingsCopy.lufs = -14.0;
        status (mastered ? "YouTube-video: ZAVO MASTER naar -14 LUFS..." : "YouTube-video: eerst masteren naar -14 LUFS...");

        // Everything the job draws is copied here: it reads nothing of the window.
        const auto still = youtubeStill();
        const auto name = engine.projectName;

        VideoJob::prune (youTubeJobs);
        youTubeRendering.store (true);
        juce::Component::SafePointer<MainComponent> safe (this);
        auto* e = &engine;
        auto* rendering = &youTubeRendering;   // the component waits for its jobs before it goes
        auto job = std::make_unique<VideoJob> ("ZavoStudio YouTube", [safe, e, rendering, mastered, settingsCopy, still,
                                                                       name, songEnd] {
            double before = -70.0, after = -70.0;
            const auto wav = mastered ? masterexport::writeZavoMaster (*e, name, songEnd, settingsCopy, {}, before, after)
                                      : masterexport::writeLoudnessMaster (*e, name, songEnd, -14.0, {}, before, after);
            rendering->store (false);
            if (wav == juce::File())
            {
                juce::MessageManager::callAsync ([safe] {
                    if (safe != nullptr)
                        safe->status (TR ("Masteren mislukt"));
                });
                return;
            }
            if (juce::Thread::currentThreadShouldExit())
                return;   // the window closes: the master stays in the Export folder

            std::vector<float> peaks;
            const auto picture = youtube::drawStill (still, youtube::width, youtube::height, wav, peaks);
            double duration = 1.0;
            if (const auto reader = zplat::openPcmReader (wav, {}); reader != nullptr && reader->sampleRate > 0.0)
                duration = (double) reader->lengthInSamples / reader->sampleRate;

            const auto mp4 = youtube::destination (name);
            const auto played = still.accent;
            const bool ok = VideoReader::writeMp4 (
                mp4, wav, youtube::width, youtube::height, youtube::fps,
                [&picture, &peaks, duration, played] (double t) { return youtube::drawFrame (picture, t, duration, peaks, played); },
                [safe] (float fraction) {
                    juce::MessageManager::callAsync ([safe, fraction] {
                        if (safe != nullptr)
                            safe->status (TR ("YouTube-video maken: ") + juce::String (juce::roundToInt (fraction * 100.0f)) + "%");
                    });
                });
            const auto error = ok ? juce::String() : VideoReader::lastError();
            youtube::release (mp4);

            juce::MessageManager::callAsync ([safe, ok, mp4, error, after] {
                if (safe == nullptr)
                    return;   // both files stay on disk
                if (ok)
                {
                    safe->status (TR ("Klaar voor YouTube: ") + mp4.getFileName() + "  (" + juce::String (after, 1)
                                  + " LUFS, 1080p)");
                    safe->showInShell (mp4);
                }
                else
                {
                    safe->status (TR ("MP4 mislukt: ") + error + " (de -14 LUFS WAV staat wel in Export)");
                }
            });
        });
        job->startThread();
        youTubeJobs.push_back (std::move (job));
    }
}
