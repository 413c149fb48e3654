// Frame cost of the instrument editor's two heaviest displays: one analyser update plus paint of
// the 1456 x 140 strip (1600 new samples a frame, as at 48 kHz and 30 frames a second) in both
// of its panel combinations, and one paint of the graphic equaliser with every band moved; each
// as a share of the frame at 30 and 60 frames a second, and as a ratio against a baseline of
// filling the same strip with one colour, measured in the same process.
//
// Then 10 s of the strip alone replayed frame by frame in both combinations (an update a 30 Hz
// tick and the paint of what it repaints): the mean, the 99th percentile and the longest frame as
// fractions of a 60 fps frame and against a fill of the strip (filled and a strip-size picture
// drawn over it), the best of three runs. The strip stands over a plain fill, as in the editor
// without a photo, so it keeps its panels as a picture.

#include "bench/InstrumentFrames.h"
#include "instrument/PluginProcessor.h"
#include "instrument/ui/GraphicEQ.h"
#include "instrument/ui/LookAndFeel.h"
#include "instrument/ui/Visualizer.h"

#include <cstdio>

namespace
{
    constexpr int framesPerRun = 60;

    template <typename Body> double millisecondsPerFrame (Body&& body)
    {
        return 1.0e3 * zbench::bestSecondsPerCall (5, framesPerRun, body);
    }

    // 1600 frames of a moving stereo signal into the processor's two scope FIFOs.
    void feed (ZavoVSTProcessor& proc, long long& clock)
    {
        for (int i = 0; i < 1600; ++i, ++clock)
        {
            const float t = (float)clock / 48000.0f;
            const float f = 110.0f * (1.0f + 0.3f * std::sin (t));
            const float l =
                0.4f * std::sin (juce::MathConstants<float>::twoPi * f * t) + 0.1f * std::sin (9000.0f * t);
            const float r = 0.4f * std::sin (juce::MathConstants<float>::twoPi * f * t + 0.5f);
            auto mono = proc.scopeFifo.write (1);
            if (mono.blockSize1 == 1)
                proc.scopeBuffer[(size_t)mono.startIndex1] = (l + r) * 0.5f;
            auto stereo = proc.stereoScopeFifo.write (1);
            if (stereo.blockSize1 == 1)
            {
                proc.stereoScopeBuffer[(size_t)(2 * stereo.startIndex1)] = l;
                proc.stereoScopeBuffer[(size_t)(2 * stereo.startIndex1 + 1)] = r;
            }
        }
    }

    void report (const char* what, double ms, double baseline)
    {
        std::printf ("%-48s %7.3f ms/frame %7.1fx  %5.1f%% of a 30 fps frame  %5.1f%% of a 60 fps frame\n",
                     what, ms, ms / baseline, 100.0 * ms / (1000.0 / 30.0), 100.0 * ms / (1000.0 / 60.0));
    }
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    zui::applyTheme (1);

    ZavoVSTProcessor proc;
    proc.setRateAndBufferSizeDetails (48000.0, 256);
    proc.prepareToPlay (48000.0, 256);
    proc.refSpectrum.assign (160, 0.4f);
    proc.refName = "Reference.wav";

    juce::Image strip (juce::Image::ARGB, 1456, 140, true);
    const double baseline = millisecondsPerFrame (
        [&] (int i)
        {
            juce::Graphics g (strip);
            g.fillAll (juce::Colour (0xff101010).withAlpha ((float)(i % 2) * 0.5f + 0.5f));
        });

    zui::Visualizer analyser (proc);
    analyser.setBounds (0, 0, 1456, 140);
    long long clock = 0;
    auto frame = [&] (int)
    {
        feed (proc, clock);
        analyser.update();
        juce::Graphics g (strip);
        analyser.paintEntireComponent (g, false);
    };
    const double waveScope = millisecondsPerFrame (frame);
    analyser.spectrumIn3D = true;
    analyser.vectorScope = true;
    const double spectrumStereo = millisecondsPerFrame (frame);

    zui::LookAndFeel lf;
    zui::GraphicEQ eq (proc.apvts);
    eq.setLookAndFeel (&lf);
    eq.setBounds (0, 0, 560, 180);
    for (int i = 0; i < zui::GraphicEQ::numBands; ++i)
        if (auto* p = proc.apvts.getParameter ("geq_" + juce::String (i)))
            p->setValueNotifyingHost (p->convertTo0to1 (10.0f * std::sin ((float)i * 0.9f) + 0.5f));
    juce::Image eqImage (juce::Image::ARGB, 560, 180, true);
    const double eqPaint = millisecondsPerFrame (
        [&] (int)
        {
            juce::Graphics g (eqImage);
            eq.paintEntireComponent (g, false);
        });
    eq.setLookAndFeel (nullptr);

    report ("baseline (fill the 1456 x 140 strip):", baseline, baseline);
    report ("analyser update + paint, 3D wave + scope:", waveScope, baseline);
    report ("analyser update + paint, 3D spectrum + stereo:", spectrumStereo, baseline);
    report ("graphic EQ paint, 20 bands moved (560 x 180):", eqPaint, baseline);

    {
        zui::Visualizer shown (proc);
        shown.setBounds (0, 0, 1456, 140);
        shown.setBackdrop (zui::Colours::bg, {}, {});
        ztest::RepaintWindow window (shown);
        auto picture = window.newFrame();
        window.paintAll (picture);
        const double fill = zbench::fillSeconds (picture);
        zbench::printFill (picture, fill);
        for (const bool spectrum : {false, true})
        {
            shown.spectrumIn3D = spectrum;
            shown.vectorScope = spectrum;
            std::vector<zbench::FrameFigures> runs;
            for (int run = 0; run < 3; ++run)
            {
                std::vector<double> times;
                for (int f = 0; f < 300; ++f)
                {
                    feed (proc, clock);
                    times.push_back (zbench::seconds ([&] {
                        shown.update();
                        window.paintPending (picture);
                    }));
                }
                runs.push_back (zbench::summarise (times));
            }
            zbench::printFrames (spectrum ? "strip, 10 s, 3D spectrum + stereo" : "strip, 10 s, 3D wave + scope",
                                 zbench::bestOf (runs), fill);
        }
    }
    return 0;
}
