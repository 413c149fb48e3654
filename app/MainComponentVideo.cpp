#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "video/core/VideoMF.h"

namespace zdaw
{
    // The video clip the panel works on: the arrangement's selected clip on the selected track
    // when that is a video track and the clip names a file.
    Clip* MainComponent::selectedVideoClip()
    {
        const int t = engine.liveTrack.load();
        if (t < 0 || t >= (int) engine.tracks.size())
            return nullptr;
        auto& track = *engine.tracks[(size_t) t];
        const int c = arrange.selectedClip;
        if (track.kind != Track::videoKind || c < 0 || c >= (int) track.clips.size())
            return nullptr;
        auto& clip = track.clips[(size_t) c];
        return clip.file.isNotEmpty() ? &clip : nullptr;
    }

    double MainComponent::videoDuration (const juce::String& file) const
    {
        if (! juce::File::isAbsolutePath (file))
            return 0.0;
        VideoReader reader;
        return reader.open (juce::File (file)) ? reader.duration : 0.0;
    }

    void MainComponent::videoNudge (int beats)
    {
        auto* clip = selectedVideoClip();
        if (clip == nullptr)
            return;
        clip->offset = juce::jmax (0.0, clip->offset + beats * 60.0 / juce::jmax (1.0, engine.bpm.load()));
        arrange.repaint();
        status (TR ("Beeld ") + juce::String (clip->offset, 2) + " s in de video");
    }

    void MainComponent::fitVideo()
    {
        auto* clip = selectedVideoClip();
        if (clip == nullptr)
            return;
        const double d = videoDuration (clip->file);
        if (d <= 0.0)
            return;
        clip->len = juce::jmax (1, (int) std::ceil ((d - clip->offset) * engine.bpm.load() / 240.0 - 0.02));
        arrange.updateScroll();
        arrange.repaint();
    }

    void MainComponent::videoMontage() {}
    void MainComponent::cutVideo (int) {}
    void MainComponent::videoSound() {}
    void MainComponent::showVideoWindow() {}
}
