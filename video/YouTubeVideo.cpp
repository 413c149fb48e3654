/*
 * Draws the pictures of a song video and reserves the file name it is written to. drawStill paints
 * everything that stays the same and fills peaks; drawFrame then needs that still and those same
 * peaks for each moment, adding only the played bars, the play head and the clock. Both take their
 * layout from waveArea, so the played bars cover the dim ones exactly. Names are kept apart by a
 * process-wide list under a lock: each destination() needs a release() once the export has ended,
 * whether it succeeded or not.
 */
#include "video/YouTubeVideo.h"
#include "platform/TextFit.h"

#include "engine/DawEngine.h"
#include "platform/AudioFiles.h"
#include "project/Export.h"
#include "resources/BinaryData.h"
#include "app/ui/Look.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace zdaw
{
    YouTubeStill YouTubeStill::fromProject (const DawEngine& engine)
    {
        YouTubeStill s;
        s.title = engine.projectName;
        s.tempo = engine.bpm.load();
        s.lastBar = engine.lastBar();
        for (const auto& section : engine.sections)
            s.sections.push_back ({ section.name, section.start, section.len, trackColour (section.colour) });
        return s;
    }

    namespace youtube
    {
        namespace
        {
            juce::String twoDigits (int v) { return juce::String (v).paddedLeft ('0', 2); }

            juce::String clockText (double seconds)
            {
                // Whole seconds are cut off, not rounded: 125.7 gives 2:05. The upper limit keeps
                // the cast within int, and a value that is not finite shows as 0:00.
                const int whole = std::isfinite (seconds) ? (int) juce::jlimit (0.0, 1.0e8, seconds) : 0;
                return juce::String (whole / 60) + ":" + twoDigits (whole % 60);
            }

            void readPeaks (const juce::File& wav, std::vector<float>& peaks)
            {
                // On a WAV that does not open, peaks stays as the caller filled it, which is why
                // drawStill sets it to zeros first.
                const auto reader = zplat::openPcmReader (wav, {});
                if (reader == nullptr || peaks.empty())
                    return;
                const auto n = (juce::int64) peaks.size();
                // The WAV is split into equal stretches, one per column. Three minutes at 48 kHz
                // are 8640000 samples, so 1689 columns take 5115 each and the last 765 samples are
                // not looked at. A WAV with fewer samples than columns gives one sample per
                // column, and the columns after its end stay at zero.
                juce::int64 chunk = reader->lengthInSamples / n;
                if (chunk < 2)
                    chunk = 1;
                const int block = (int) juce::jmin (chunk, (juce::int64) maxPeakSamples);
                juce::AudioBuffer<float> buffer (2, block);
                for (juce::int64 i = 0; i < n; ++i)
                {
                    buffer.clear();
                    if (! reader->read (&buffer, 0, block, chunk * i, true, true))
                        continue;
                    float peak = 0.0f;
                    for (int c = 0; c < 2; ++c)
                        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, block));
                    peaks[(size_t) i] = peak;
                }
            }
        }

        juce::Rectangle<float> waveArea (int w, int h)
        {
            // For 1920 x 1080 this is x 115.2, y 756, width 1689.6 and height 172.8.
            return { 0.06f * (float) w, 0.7f * (float) h, 0.88f * (float) w, 0.16f * (float) h };
        }

        juce::String timeText (double t, double duration)
        {
            return clockText (t) + "  /  " + clockText (duration);
        }

        // Paints from back to front: photo, darkening gradient, title and tempo, section strip,
        // waveform. The gradient has to come after the photo and before the texts, since it is
        // what makes them readable on a bright picture.
        juce::Image drawStill (const YouTubeStill& still, int w, int h, const juce::File& wav, std::vector<float>& peaks)
        {
            juce::Image picture (juce::Image::ARGB, w, h, true);
            juce::Graphics g (picture);
            const auto W = (float) w;
            const auto H = (float) h;

            auto photo = still.photo;
            if (! photo.isValid())
                photo = juce::ImageFileFormat::loadFrom (BinaryData::default_bg_jpg, (size_t) BinaryData::default_bg_jpgSize);
            g.fillAll (juce::Colours::black);
            if (photo.isValid())
                g.drawImageWithin (photo, 0, 0, w, h, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);

            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.25f), 0.0f, 0.0f,
                                                     juce::Colours::black.withAlpha (0.85f), 0.0f, H, false));
            g.fillRect (0, 0, w, h);

            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (0.085f * H, juce::Font::bold));
            zfit::drawText (g, still.title, 0, (int) (0.3f * H), w, (int) (0.12f * H),
                            juce::Justification::centred, true);

            g.setColour (still.accent);
            g.setFont (juce::Font (0.03f * H, juce::Font::bold));
            zfit::drawText (g, numText (still.tempo, 2) + " BPM   -   ZavoStudio", 0, (int) (0.43f * H), w,
                            (int) (0.05f * H), juce::Justification::centred, true);

            const auto wave = waveArea (w, h);
            // The size set here decides the number of bars in the still and in every frame: 1689
            // for a width of 1920.
            peaks.assign ((size_t) (int) (0.88f * W), 0.0f);
            readPeaks (wav, peaks);

            // Bars are mapped linearly onto the waveform's width, and the minimum of 1 prevents a
            // division by zero in an empty project. With 32 bars at width 1920, a section from bar
            // 8 with length 8 runs from x 537.6 to 960.
            const float last = (float) juce::jmax (still.lastBar, 1);
            const float x0 = wave.getX();
            const float fw = wave.getWidth();
            const float top = 0.7f * H - 0.04f * H;
            const float sh = 0.03f * H;
            for (const auto& band : still.sections)
            {
                const float u = (float) band.start / last * fw + x0;
                // A section that starts at or after the right edge is left out; one that only ends
                // beyond it has its box cut off at the edge. The 2 pixels taken off the box leave
                // a gap before the next section.
                if (u >= x0 + fw)
                    continue;
                const float e = (float) (band.start + band.len) / last * fw + x0;
                g.setColour (band.colour.withAlpha (0.25f));
                g.fillRect (u, top, juce::jmin (x0 + fw, e) - u - 2.0f, sh);
                g.setColour (band.colour);
                g.setFont (juce::Font (0.018f * H, juce::Font::bold));
                zfit::drawText (g, band.name, (int) (u + 6.0f), (int) top, (int) (e - u), (int) sh,
                                juce::Justification::centredLeft, true);
            }

            g.setColour (juce::Colours::white.withAlpha (0.35f));
            const float middle = wave.getCentreY();
            for (size_t i = 0; i < peaks.size(); ++i)
            {
                // Half the bar's height, drawn above and below the middle: a peak of 0.5 in a band
                // 172.8 high gives 43.2 each way. Peaks above 1 are limited so that no bar leaves
                // the band.
                const float a = wave.getHeight() * juce::jmin (peaks[i], 1.0f) * 0.5f;
                g.fillRect (x0 + (float) i, middle - a, 1.0f, 2.0f * a);
            }
            return picture;
        }

        juce::Image drawFrame (const juce::Image& still, double t, double duration, const std::vector<float>& peaks,
                               juce::Colour played)
        {
            // A plain copy of a juce::Image shares its pixels, so without createCopy the played
            // bars would be painted into the still and show up in every later frame.
            auto frame = still.createCopy();
            juce::Graphics g (frame);
            const auto wave = waveArea (frame.getWidth(), frame.getHeight());

            // At 45 s of 180 s the fraction is 0.25, so 422 of 1689 columns are painted as played.
            // A duration of zero leaves the play head at the left, and a time past the end keeps
            // it at the right.
            const double fraction = duration > 0.0 ? juce::jlimit (0.0, 1.0, t / duration) : 0.0;
            const auto count = juce::jmin (peaks.size(), (size_t) ((double) peaks.size() * fraction));
            g.setColour (played);
            const float middle = wave.getCentreY();
            for (size_t i = 0; i < count; ++i)
            {
                const float a = juce::jmin (peaks[i], 1.0f) * wave.getHeight() * 0.5f;
                g.fillRect (wave.getX() + (float) i, middle - a, 1.0f, 2.0f * a);
            }

            g.setColour (juce::Colours::white);
            g.fillRect (wave.getX() + (float) fraction * wave.getWidth(), wave.getY() - 6.0f, 3.0f, wave.getHeight() + 12.0f);

            g.setFont (juce::Font (0.022f * (float) frame.getHeight(), juce::Font::plain));
            zfit::drawText (g, timeText (t, duration), (int) wave.getX(),
                            (int) (wave.getBottom() + 0.02f * (float) frame.getHeight()), (int) wave.getWidth(),
                            32, juce::Justification::centredRight, true);
            return frame;
        }

        namespace
        {
            // Names of MP4s being written: they exist only under a temporary name until done.
            juce::CriticalSection claimLock;
            juce::StringArray claimed;
        }

        juce::File destination (const juce::String& projectName)
        {
            // Two exports started close together can get the same name here, because the first has
            // not put its MP4 on disk yet. The claimed list below separates them: the second gets
            // " (2)".
            const auto numbered = DawEngine::nextFreeExportFile (projectName + " YouTube");
            const auto folder = numbered.getParentDirectory();
            const auto stem = numbered.getFileNameWithoutExtension();

            // Held from the first check until the name is added; otherwise two threads could both
            // find the same name free.
            const juce::ScopedLock sl (claimLock);
            const auto taken = [] (const juce::File& f) { return f.exists() || claimed.contains (f.getFullPathName()); };
            auto file = numbered.withFileExtension ("mp4");
            for (int i = 2; taken (file) && i <= maxSiblingNumber; ++i)
                file = folder.getChildFile (stem + " (" + juce::String (i) + ").mp4");
            // getNonexistentChildFile looks at the disk only, so its answer is still checked
            // against the claimed names. The counter and a new random number give another name on
            // each pass.
            for (int i = 1; taken (file); ++i)
                file = folder.getNonexistentChildFile (stem + " " + juce::String::toHexString (juce::Random().nextInt64()) + "-" + juce::String (i),
                                                       ".mp4", false);
            claimed.add (file.getFullPathName());
            return file;
        }

        void release (const juce::File& mp4)
        {
            const juce::ScopedLock sl (claimLock);
            claimed.removeString (mp4.getFullPathName());
        }
    }
}
