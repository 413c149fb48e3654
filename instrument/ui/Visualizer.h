#pragma once

#include "instrument/ui/ScreenFrame.h"
#include "instrument/ui/Theme.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

class ZavoVSTProcessor;

namespace zui
{
    // The analyser strip: a 3D history of waves or spectra, a stereo vector scope with its
    // correlation meter or a triggered oscilloscope, and a 2D spectrum with the reference curve
    // and the short-term loudness. A click on the left or middle panel switches its view.
    // It only reads the processor: its two scope FIFOs (it is their one reader), the loudness,
    // the scope frequency and the reference.
    class Visualizer : public juce::Component
    {
    public:
        explicit Visualizer (ZavoVSTProcessor& processor);
        ~Visualizer() override;

        // One tick of the editor's timer: drains the FIFOs, updates the correlation, the
        // spectrum, the scope trace and the histories, then repaints.
        void update();

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        // What the owner paints under the strip: its fill colour and picture (none for a plain
        // fill), and where the strip's corner lies in that picture. Once it is given, the strip
        // keeps what lies under it together with its panels' frames and grids as one picture,
        // drawn again when any of them changes; only the traces are painted each frame. The
        // titles and scales in the picture go to the text record each time it is drawn. On a
        // scaled screen the picture is of the screen's own pixels (see ScreenFrame).
        void setBackdrop (juce::Colour fill, const juce::Image& picture, juce::Point<int> corner);

        // Whether the last paint drew the kept picture, and how often that picture was drawn.
        bool paintedFromPicture = false;
        int pictureRedraws = 0;

        // Whether a paint into g draws the kept picture, which covers the whole strip.
        bool paintsFromPicture (const juce::Graphics& g) const;

        // The common frame of the three panels.
        static void panelBg (juce::Graphics&, juce::Rectangle<float> bounds, const juce::String& title,
                             juce::Colour accent);

        // The long-term average spectrum of a two-channel buffer in the live spectrum's 160 bands.
        static std::vector<float> averageSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate);

        // Where averageSpectrum's frames of 2048 samples start in a buffer of that many samples.
        static std::vector<int> averageFrameStarts (int numSamples);

        // 160 display values 0..1 from 1024 bin magnitudes of a 2048-point transform.
        static void bandsFromMagnitudes (const float* magnitudes, double sampleRate, float* bands);

        // The correlation meter's verdict.
        static juce::String verdict (float correlation);

        static constexpr int numBands = 160;
        static constexpr int historyRows = 40;
        static constexpr int fftSize = 2048;
        static constexpr int traceSize = 512;

        // Analysis state, public for the owner's tests.
        float correlation = 1.0f;
        std::array<float, numBands> spectrum{};
        std::array<std::array<float, numBands>, historyRows> spectrumHistory{}, waveHistory{};
        std::array<float, traceSize> trace{};
        int historyPos = 0;
        bool spectrumIn3D = false; // the left panel shows spectra, else waves
        bool vectorScope = false;  // the middle panel shows the vector scope, else the oscilloscope
        double period = 0.0, span = 0.0;
        int triggerStart = 0;
        float scopeGain = 0.0f;

        juce::Rectangle<float> leftPanel, middlePanel;

    private:
        void drain();
        void layoutPanels();
        // The panels' frames, grids and scales, then what moves on them.
        void drawPanels (juce::Graphics&);
        void drawTraces (juce::Graphics&);
        // Each panel draws either its frame (background, grid and scale) or its traces.
        void draw3D (juce::Graphics&, juce::Rectangle<float>, bool frame);
        void drawVector (juce::Graphics&, juce::Rectangle<float>, bool frame);
        void drawScope (juce::Graphics&, juce::Rectangle<float>, bool frame);
        void drawSpectrum (juce::Graphics&, juce::Rectangle<float>, bool frame);

        // Everything the kept picture shows; a change of any of it draws the picture again.
        struct PictureKey
        {
            juce::Colour fill;
            juce::ImagePixelData* backdrop = nullptr;
            juce::Point<int> corner;
            int width = 0, height = 0, theme = -1;
            bool spectrumIn3D = false, vectorScope = false;
            float panelAlpha = 0.0f;
            std::array<juce::uint32, 8> colours{};
            bool recorded = false;
            ScreenFrame frame;
            bool operator== (const PictureKey& o) const;
        };
        PictureKey pictureKey (const ScreenFrame& frame) const;

        bool hasBackdrop = false;
        juce::Colour backdropFill;
        juce::Image backdrop;
        juce::Point<int> backdropCorner;
        juce::Image picture;
        PictureKey shownKey;
        zfit::KeptNotes pictureTexts;
        juce::Rectangle<float> rightPanel;

        ZavoVSTProcessor& processor;

        std::vector<float> monoHistory = std::vector<float> (8192);
        int monoPos = 0;
        std::vector<float> monoRead = std::vector<float> (32768);
        std::vector<float> stereoRead = std::vector<float> (32768 * 2);
        std::array<std::vector<float>, 2> stereoRing{std::vector<float> (1024), std::vector<float> (1024)};
        int stereoPos = 0;
        std::vector<float> recent = std::vector<float> (4096);
        std::vector<float> work = std::vector<float> (4096);
        std::vector<float> window = std::vector<float> (fftSize);
        juce::dsp::FFT fft{11};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualizer)
    };
} // namespace zui
