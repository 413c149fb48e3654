/*
 * Turns the samples that the processor leaves in two FIFOs into three analyser panels: a receding
 * stack of past spectra or waves, a stereo plot or oscilloscope, and a spectrum curve. update
 * drains the FIFOs into rings, derives the measurements, stores one history row and requests a
 * repaint; paint reads those results plus a few live processor values. Each draw function has a
 * still half and a moving half, chosen by its frame flag, so paint can keep the still halves as a
 * picture and draw just the traces over it. Drawing and mouse hits both use the rectangles that
 * layoutPanels sets at each paint.
 */
#include "instrument/ui/Visualizer.h"
#include "platform/TextFit.h"

#include "instrument/PluginProcessor.h"
#include "instrument/ui/Meters.h"
#include "instrument/ui/Module.h"

namespace zui
{
    namespace
    {
        // Length of the newest stretch of mono samples that update works on. The trigger limit
        // 4094 in update is tied to it and has to change with it.
        constexpr int recentSize = 4096;

        double rateOf (ZavoVSTProcessor& p)
        {
            // The host may not have set a rate yet, in which case this is 0. The fallback keeps
            // the divisions in update meaningful.
            const double sr = p.getSampleRate();
            return sr > 0.0 ? sr : 44100.0;
        }

        float bandFrequency (int l)
        {
            // Bands are spaced evenly in pitch from 20 Hz at band 0 to 20000 Hz at band 159. Band
            // 53 is a third of the way, so it gives 20 * 10 = 200 Hz.
            return 20.0f * std::pow (1000.0f, (float)l / 159.0f);
        }

        // The value at a fractional position of a buffer, clamped to its ends.
        float at (const std::vector<float>& v, double pos)
        {
            // The buffer must hold at least one value. Position 2.25 gives v[2] plus a quarter of
            // the step to v[3]; at the last element j equals i, so nothing past the end is read.
            const int last = (int)v.size() - 1;
            pos = juce::jlimit (0.0, (double)last, pos);
            const int i = (int)pos;
            const int j = std::min (i + 1, last);
            const float t = (float)(pos - i);
            return v[(size_t)i] + (v[(size_t)j] - v[(size_t)i]) * t;
        }

        std::vector<float> hann()
        {
            // A raised cosine that is 0 at both ends and near 1 in the middle, which keeps the cut
            // edges of a frame from smearing over the spectrum. The divisor 2047 is fftSize - 1
            // and must stay so for the last value to reach 0.
            std::vector<float> w ((size_t)Visualizer::fftSize);
            for (int i = 0; i < Visualizer::fftSize; ++i)
                w[(size_t)i] =
                    0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float)i / 2047.0f);
            return w;
        }

        juce::Colour rowColour (float P)
        {
            // P is depth, 0 for the front row and 1 for the back. The colour has fully reached mod
            // at about P = 0.71, voice starts to blend in at 0.375, and the opacity falls from
            // 0.96 to 0.06.
            auto c = Colours::filter.interpolatedWith (Colours::mod, std::min (1.0f, 1.4f * P));
            c = c.interpolatedWith (Colours::voice, std::max (0.0f, 1.6f * P - 0.6f));
            return c.withAlpha (0.06f + 0.9f * std::pow (1.0f - P, 1.3f));
        }
    } // namespace

    // The window is computed once here because update multiplies by it at each call.
    Visualizer::Visualizer (ZavoVSTProcessor& p) : processor (p), window (hann()) {}
    Visualizer::~Visualizer() = default;

    juce::String Visualizer::verdict (float c)
    {
        // The limits are strict, so exactly 0 and exactly 0.95 both count as stereo. Silence reads
        // as "mono", since update steers the correlation to 1 when there is no signal.
        if (c < 0.0f)
            return "phase problem: mono will lose sound";
        if (c > 0.95f)
            return "mono";
        return "stereo, mono-safe";
    }

    // Samples a linear magnitude spectrum at the band frequencies and scales the level to 0..1.
    // mags needs at least 1024 values and bands room for numBands; sampleRate must be above 0,
    // which both callers ensure.
    void Visualizer::bandsFromMagnitudes (const float* mags, double sampleRate, float* bands)
    {
        for (int l = 0; l < numBands; ++l)
        {
            const float f = bandFrequency (l);
            // The limits skip bin 0 (the constant offset) and keep i + 1 at 1023 or below. At
            // 48000 Hz, 1000 Hz falls on bin 42.67, so the value lies two thirds of the way from
            // bin 42 to bin 43.
            const double bin = juce::jlimit (1.0, 1022.0, (double)f / sampleRate * fftSize);
            const int i = (int)bin;
            const float t = (float)(bin - i);
            // A full-scale sine that sits on a bin peaks at fftSize / 4 after the window, so this
            // factor brings it to 1.0, which is 0 dB.
            const float m = (mags[i] + (mags[i + 1] - mags[i]) * t) * 4.0f / (float)fftSize;
            const float db = m > 0.0f ? std::max (20.0f * std::log10 (m), -100.0f) : -100.0f;
            // The level is tilted by 4.5 dB per octave around 1 kHz, and 84 dB are mapped to 0..1.
            // At 1 kHz, 0 dB gives 1.0 and -42 dB gives 0.5; at 2 kHz the same levels count as 4.5
            // dB higher.
            bands[l] = juce::jlimit (0.0f, 1.0f, (4.5f * std::log2 (f / 1000.0f) + db + 84.0f) / 84.0f);
        }
    }

    // Takes the waiting samples out of both FIFOs, so they can be read just once. It has to be the
    // only reader, because each FIFO supports a single consumer.
    void Visualizer::drain()
    {
        // Stereo frames into the two rings.
        {
            auto& fifo = processor.stereoScopeFifo;
            // The cap bounds how much goes into stereoRead in one call; what exceeds it stays
            // queued for the next one. This FIFO counts frames, not floats.
            const int n = std::min (fifo.getNumReady(), 32768);
            const auto scope = fifo.read (n);
            int k = 0;
            // A range that wraps past the end of the FIFO comes as two blocks; otherwise the
            // second has size 0. The range is released when scope is destroyed, so the copy has to
            // finish inside this block.
            for (auto [start, size] : {std::pair{scope.startIndex1, scope.blockSize1},
                                       std::pair{scope.startIndex2, scope.blockSize2}})
                for (int i = 0; i < size; ++i, ++k)
                {
                    // Left and right are interleaved: frame 5 sits at indices 10 and 11.
                    stereoRead[(size_t)(2 * k)] = processor.stereoScopeBuffer[(size_t)(2 * (start + i))];
                    stereoRead[(size_t)(2 * k + 1)] =
                        processor.stereoScopeBuffer[(size_t)(2 * (start + i) + 1)];
                }
            const int ringSize = (int)stereoRing[0].size();
            // If more frames arrived than the ring holds, the older ones are skipped, as they
            // would be overwritten in this same loop. Afterwards stereoPos points at the oldest
            // frame.
            for (int i = std::max (0, k - ringSize); i < k; ++i)
            {
                stereoRing[0][(size_t)stereoPos] = stereoRead[(size_t)(2 * i)];
                stereoRing[1][(size_t)stereoPos] = stereoRead[(size_t)(2 * i + 1)];
                stereoPos = (stereoPos + 1) % ringSize;
            }
        }

        // Mono samples into the history.
        {
            auto& fifo = processor.scopeFifo;
            const int n = std::min (fifo.getNumReady(), 32768);
            const auto scope = fifo.read (n);
            int k = 0;
            for (auto [start, size] : {std::pair{scope.startIndex1, scope.blockSize1},
                                       std::pair{scope.startIndex2, scope.blockSize2}})
                for (int i = 0; i < size; ++i)
                    monoRead[(size_t)k++] = processor.scopeBuffer[(size_t)(start + i)];
            const int historySize = (int)monoHistory.size();
            // The same scheme with single samples. monoPos ends on the oldest sample, and update
            // counts back from it to find the newest ones.
            for (int i = std::max (0, k - historySize); i < k; ++i)
            {
                monoHistory[(size_t)monoPos] = monoRead[(size_t)i];
                monoPos = (monoPos + 1) % historySize;
            }
        }
    }

    // Makes one analysis step and adds one history row. The 0.3 smoothing factors apply per call,
    // so the rate at which this is called sets how fast the meters settle and how fast the 3D rows
    // recede.
    void Visualizer::update()
    {
        drain();

        // 1. Correlation over the whole rings.
        double sL = 0.0, sR = 0.0, sLR = 0.0;
        // The sums do not depend on time order, so the ring is read from index 0 without regard to
        // stereoPos.
        for (size_t i = 0; i < stereoRing[0].size(); ++i)
        {
            const double l = stereoRing[0][i], r = stereoRing[1][i];
            sL += l * l;
            sR += r * r;
            sLR += l * r;
        }
        // Identical channels give 1 and inverted ones -1. If either channel is practically silent
        // the quotient would be meaningless or divide by zero, so 1 is used.
        const float d = sL > 1.0e-9 && sR > 1.0e-9 ? (float)(sLR / std::sqrt (sL * sR)) : 1.0f;
        // Moves 30 percent of the way per call: a jump from 1 to -1 first shows as 0.4.
        correlation += (d - correlation) * 0.3f;

        // 2. The newest 4096 samples in time order.
        const int historySize = (int)monoHistory.size();
        // For i = 4095 the index is monoPos - 1, the newest sample. Adding historySize keeps the
        // dividend from going negative, provided the history is at least recentSize long.
        for (int i = 0; i < recentSize; ++i)
            recent[(size_t)i] = monoHistory[(size_t)((monoPos - recentSize + i + historySize) % historySize)];

        // 3. Spectrum of the newest 2048.
        const double sr = rateOf (processor);
        // The transform works in place and needs 2 * fftSize floats, twice the input length.
        // Clearing removes what the previous call left there.
        std::fill (work.begin(), work.end(), 0.0f);
        for (int i = 0; i < fftSize; ++i)
            work[(size_t)i] = recent[(size_t)(recentSize - fftSize + i)] * window[(size_t)i];
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        std::array<float, numBands> now{};
        bandsFromMagnitudes (work.data(), sr, now.data());
        for (int l = 0; l < numBands; ++l)
        {
            auto& s = spectrum[(size_t)l];
            // Peaks show at once and fall slowly: 0.2 after 0.8 is shown as 0.62 first.
            s = now[(size_t)l] > s ? now[(size_t)l] : s + (now[(size_t)l] - s) * 0.3f;
        }

        // 4. Trigger on the first rising zero crossing before the newest span.
        const float freq = juce::jlimit (20.0f, 4000.0f, processor.engine.displayFreq.load());
        // The engine's frequency sets the time scale. With 440 Hz at 44100 Hz the period is about
        // 100.2 samples; the limit of 1800 keeps two periods (at most 3600 samples) within recent.
        period = juce::jlimit (8.0, 1800.0, sr / (double)freq);
        span = 2.0 * period;
        // The last start from which the whole span still fits in recent. In the 440 Hz case the
        // span is about 200.5 samples, which gives 3893.
        const int latest = (int)(4094.0 - span);
        // Used when no crossing is found, or when the span is so long that latest lies below 1097
        // and the search does not run. The trace then shows the newest span without being locked
        // to the wave.
        triggerStart = latest;
        for (int s = latest; s >= 1097; --s)
            if (recent[(size_t)(s - 1)] < 0.0f && recent[(size_t)s] >= 0.0f)
            {
                triggerStart = s;
                break;
            }

        // 5. Gain from the largest magnitude of the span.
        float largest = 0.0f;
        // One sample past the span is included because the interpolation in at can reach it,
        // limited to the end of recent.
        const int end = std::min (recentSize, triggerStart + (int)std::ceil (span) + 1);
        for (int i = std::max (triggerStart, 0); i < end; ++i)
            largest = std::max (largest, std::abs (recent[(size_t)i]));
        // A signal below 0.0008 is drawn flat instead of blowing up noise. Otherwise the peak is
        // scaled to 1, with a gain of at most 12.5: a peak of 0.5 fills the height, one of 0.04
        // reaches half.
        scopeGain = largest < 0.0008f ? 0.0f : 1.0f / std::max (0.08f, largest);

        // 6. Rows and trace.
        auto& wave = waveHistory[(size_t)historyPos];
        // A history row spans one period, while the trace below spans two. Dividing by numBands -
        // 1 puts the last point exactly one period after the first.
        for (int k = 0; k < numBands; ++k)
            wave[(size_t)k] = at (recent, triggerStart + period * k / (numBands - 1)) * scopeGain;
        for (int k = 0; k < traceSize; ++k)
            trace[(size_t)k] = at (recent, triggerStart + span * k / (traceSize - 1)) * scopeGain;
        spectrumHistory[(size_t)historyPos] = spectrum;
        // Moves on only after both histories have their row, so the newest row is at historyPos -
        // 1. draw3D counts back from there.
        historyPos = (historyPos + 1) % historyRows;

        repaint();
    }

    // Picks where averageSpectrum takes its frames. Audio shorter than one frame gives an empty
    // list.
    std::vector<int> Visualizer::averageFrameStarts (int numSamples)
    {
        std::vector<int> starts;
        if (numSamples < fftSize)
            return starts;
        // Up to 600 frames are used, and 1228800 is 600 * 2048 samples. Longer audio is sampled by
        // 600 frames spread evenly, so the work stops growing with its length.
        const int count = numSamples >= 1228800 ? 600 : numSamples / fftSize;
        // At least 1, so a single frame does not divide by zero. For 5000 samples there are two
        // frames, at 0 and 2952, and the last ends on the final sample. The product needs long
        // long, as it can exceed int for long audio.
        const long long d = std::max (count, 2) - 1;
        for (int i = 0; i < count; ++i)
            starts.push_back ((int)((long long)(numSamples - fftSize) * i / d));
        return starts;
    }

    // Computes one spectrum for a whole buffer, on the same band scale as the live one. It works
    // with its own window, transform and buffers, so it leaves the live analysis untouched. Audio
    // that is too short or has no channels gives numBands zeros.
    std::vector<float> Visualizer::averageSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        std::vector<float> result ((size_t)numBands, 0.0f);
        const auto starts = averageFrameStarts (buffer.getNumSamples());
        if (starts.empty() || buffer.getNumChannels() < 1)
            return result;

        const auto window = hann();
        juce::dsp::FFT transform (11);
        std::vector<float> work ((size_t)(2 * fftSize));
        std::vector<double> sum ((size_t)(fftSize / 2), 0.0);
        const float* left = buffer.getReadPointer (0);
        // With one channel both pointers are the same, and the half sum below gives that channel
        // unchanged.
        const float* right = buffer.getReadPointer (std::min (1, buffer.getNumChannels() - 1));
        for (int start : starts)
        {
            std::fill (work.begin(), work.end(), 0.0f);
            for (int i = 0; i < fftSize; ++i)
                work[(size_t)i] = (left[start + i] + right[start + i]) * 0.5f * window[(size_t)i];
            transform.performFrequencyOnlyForwardTransform (work.data(), true);
            // Powers are averaged, not magnitudes, so loud frames weigh more: magnitudes 3 and 4
            // average to about 3.54. Double precision keeps small values from getting lost in a
            // long sum.
            for (size_t b = 0; b < sum.size(); ++b)
                sum[b] += (double)work[b] * work[b];
        }

        std::vector<float> mags (sum.size());
        for (size_t b = 0; b < sum.size(); ++b)
            mags[b] = (float)std::sqrt (sum[b] / (double)starts.size());
        bandsFromMagnitudes (mags.data(), sampleRate > 0.0 ? sampleRate : 44100.0, result.data());
        return result;
    }

    //==============================================================================
    void Visualizer::mouseDown (const juce::MouseEvent& e)
    {
        // The rectangles are those of the last paint. Both switches are part of PictureKey, so the
        // repaint also renews the panel titles; a click on the right panel or in a gap does
        // nothing.
        const auto p = e.position;
        if (leftPanel.contains (p))
        {
            spectrumIn3D = ! spectrumIn3D;
            repaint();
        }
        else if (middlePanel.contains (p))
        {
            vectorScope = ! vectorScope;
            repaint();
        }
    }

    void Visualizer::panelBg (juce::Graphics& g, juce::Rectangle<float> b, const juce::String& title,
                              juce::Colour accent)
    {
        // Panels are slightly more opaque than panelAlpha: 0.35 gives 0.43. Under theme 2 the
        // value stops at 0.23, which is moduleAlpha's cap of 0.15 plus the same 0.08.
        const float a = theme == 2 && panelAlpha > 0.15f ? 0.23f : std::min (1.0f, panelAlpha + 0.08f);
        g.setGradientFill (juce::ColourGradient (Colours::panel.darker (0.3f).withAlpha (a), b.getX(),
                                                 b.getY(), Colours::panel2.darker (0.4f).withAlpha (a),
                                                 b.getX(), b.getBottom(), false));
        g.fillRoundedRectangle (b, 6.0f);
        g.setColour (outlineCol());
        g.drawRoundedRectangle (b, 6.0f, 1.0f);
        g.setColour (accent);
        g.fillRoundedRectangle (b.getX() + 10.0f, b.getY() + 10.0f, 4.0f, 10.0f, 2.0f);
        g.setColour (Colours::text.withAlpha (0.85f));
        g.setFont (uiFont (12.0f, true));
        zfit::drawText (g, title, juce::Rectangle<float> (b.getX() + 20.0f, b.getY() + 6.0f, 300.0f, 18.0f),
                        juce::Justification::centredLeft, true);
    }

    // Stores what lies behind the component, which allows paint to use a kept picture. It does not
    // repaint. The image is compared by its pixel data object, not by its contents, so drawing
    // into the same image would not renew the picture.
    void Visualizer::setBackdrop (juce::Colour fill, const juce::Image& image, juce::Point<int> corner)
    {
        hasBackdrop = true;
        backdropFill = fill;
        backdrop = image;
        backdropCorner = corner;
    }

    bool Visualizer::PictureKey::operator== (const PictureKey& o) const
    {
        // Whatever changes the look of the still halves has to be compared here, filled in by
        // pictureKey and added to the name in paint. A value left out would leave an outdated
        // picture on screen.
        return fill == o.fill && backdrop == o.backdrop && corner == o.corner && width == o.width && height == o.height
               && theme == o.theme && spectrumIn3D == o.spectrumIn3D && vectorScope == o.vectorScope
               && panelAlpha == o.panelAlpha && colours == o.colours && recorded == o.recorded
               && frame.matches (o.frame);
    }

    Visualizer::PictureKey Visualizer::pictureKey (const ScreenFrame& frame) const
    {
        PictureKey k;
        k.frame = frame;
        k.fill = backdropFill;
        k.backdrop = backdrop.getPixelData();
        k.corner = backdropCorner;
        k.width = getWidth();
        k.height = getHeight();
        k.theme = theme;
        k.spectrumIn3D = spectrumIn3D;
        k.vectorScope = vectorScope;
        k.panelAlpha = panelAlpha;
        k.recorded = zfit::recording();
        // Just the colours that the still halves use. Colours::live, env and voice appear only in
        // the traces, which are drawn fresh at each paint.
        k.colours = {Colours::panel.getARGB(),  Colours::panel2.getARGB(), Colours::text.getARGB(),
                     Colours::dimText.getARGB(), Colours::filter.getARGB(), Colours::mod.getARGB(),
                     Colours::fx.getARGB(),      outlineCol().getARGB()};
        return k;
    }

    bool Visualizer::paintsFromPicture (const juce::Graphics& g) const
    {
        // The picture is opaque, so it can be used only when the backdrop behind the panels is
        // known. At a scale other than 1 the paint must also be one that ScreenFrame finds to be
        // on screen; other paints draw directly.
        return keptPictures && hasBackdrop && getWidth() > 0 && getHeight() > 0
               && (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f
                   || ScreenFrame::ofPaint (g, getLocalBounds()).onScreen);
    }

    // Splits the width from left to right, taking each part from what remains. At 1000 wide the
    // left panel gets 460, the middle 250.98 and the right 277.02, with two gaps of 6. The min
    // calls keep widths from going negative when there is hardly any room.
    void Visualizer::layoutPanels()
    {
        const float w = (float)getWidth(), h = (float)getHeight();
        const float lw = std::min (w, 0.46f * w);
        float rest = w - lw;
        const float gap1 = std::min (rest, 6.0f);
        rest -= gap1;
        const float mw = 0.47f * rest;
        rest -= mw;
        const float gap2 = std::min (rest, 6.0f);
        rest -= gap2;
        leftPanel = {0.0f, 0.0f, lw, h};
        middlePanel = {lw + gap1, 0.0f, mw, h};
        rightPanel = {lw + gap1 + mw + gap2, 0.0f, rest, h};
    }

    // Draws the halves that end up in the kept picture. Anything that changes with the audio
    // belongs in drawTraces, or it would stay frozen; both functions must choose the middle panel
    // in the same way.
    void Visualizer::drawPanels (juce::Graphics& g)
    {
        draw3D (g, leftPanel, true);
        if (vectorScope)
            drawVector (g, middlePanel, true);
        else
            drawScope (g, middlePanel, true);
        drawSpectrum (g, rightPanel, true);
    }

    void Visualizer::drawTraces (juce::Graphics& g)
    {
        draw3D (g, leftPanel, false);
        if (vectorScope)
            drawVector (g, middlePanel, false);
        else
            drawScope (g, middlePanel, false);
        drawSpectrum (g, rightPanel, false);
    }

    void Visualizer::paint (juce::Graphics& g)
    {
        layoutPanels();
        // The three panels keep to their own areas, so their frames can all go first.
        paintedFromPicture = paintsFromPicture (g);
        if (! paintedFromPicture)
        {
            drawPanels (g);
            drawTraces (g);
            return;
        }
        // With an unchanged key the picture is reused and only its place on the screen is
        // refreshed. The validity test covers the first paint, before there is a picture.
        if (const auto key = pictureKey (ScreenFrame::ofPaint (g, getLocalBounds())); key == shownKey && picture.isValid())
            shownKey.frame.at = key.frame.at;   // where this paint has it on the screen
        else
        {
            // Shared with every strip in the process that shows the same.
            std::string name ("analyser");
            // The name joins the same values that operator== compares, so two strips share a
            // picture only if those agree.
            for (const auto v : {key.fill.getARGB(), (juce::uint32) key.corner.x, (juce::uint32) key.corner.y,
                                 (juce::uint32) key.width, (juce::uint32) key.height, (juce::uint32) key.theme,
                                 (juce::uint32) key.spectrumIn3D, (juce::uint32) key.vectorScope,
                                 (juce::uint32) key.recorded})
                sharedPictures::append (name, v);
            sharedPictures::append (name, key.backdrop);
            sharedPictures::append (name, key.panelAlpha);
            sharedPictures::append (name, key.colours);
            sharedPictures::append (name, key.frame.key());
            if (! sharedPictures::find (name, picture, pictureTexts))
            {
                // The new image is not cleared, so the fill has to cover it first. That happens
                // before the transform is added, so it reaches the whole image.
                picture = juce::Image (juce::Image::RGB, key.frame.width, key.frame.height, false);
                {
                    juce::Graphics pg (picture);
                    pg.fillAll (backdropFill);
                    pg.addTransform (key.frame.toPicture);
                    // The corner is the component's position within the backdrop: with (10, 20)
                    // the image is drawn at (-10, -20), which puts that pixel at the top left.
                    if (backdrop.isValid())
                        pg.drawImageAt (backdrop, -backdropCorner.x, -backdropCorner.y);
                    // Collects the text notes of drawPanels in pictureTexts for as long as it
                    // lives. The inner block ends both this and pg, so drawing is complete before
                    // the picture is shared.
                    const zfit::KeptNotes::Keep keep (pictureTexts);
                    drawPanels (pg);
                }
                sharedPictures::keep (name, picture, pictureTexts, backdrop);
            }
            shownKey = key;
            // Also counts pictures that were found in the shared store, not just those drawn here.
            ++pictureRedraws;
        }
        shownKey.frame.draw (g, picture);
        // The kept picture skips the text calls of drawPanels, so their notes are repeated here,
        // ahead of those from drawTraces as in a direct paint.
        pictureTexts.replay();
        drawTraces (g);
    }

    void Visualizer::draw3D (juce::Graphics& g, juce::Rectangle<float> b, bool frame)
    {
        if (frame)
            panelBg (g, b, spectrumIn3D ? "3D SPECTRUM  (click: wave)" : "3D WAVE  (click: spectrum)",
                     Colours::filter);
        // Restores the clip region on return, so that the next panel is not cut off by this one.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (b.reduced (2.0f).toNearestInt());

        const float x = b.getX(), y = b.getY();
        const float H = std::max (0.0f, b.getHeight() - 36.0f);
        const float base = y + 26.0f + 0.78f * H;
        const float A = std::max (0.0f, b.getWidth() - 28.0f);
        const float frontW = 0.73f * A;
        // These three map depth P to the screen: going back, a row moves right, gets narrower and
        // rises by half of H. With A = 400 the front row is 292 wide, and the back row starts 108
        // further right and is about 199 wide.
        auto leftAt = [&] (float P) { return x + 14.0f + P * 0.27f * A; };
        auto widthAt = [&] (float P) { return frontW * (1.0f - 0.32f * P); };
        auto baseAt = [&] (float P) { return base - P * H / 2.0f; };

        if (frame)
        {
            g.setColour (juce::Colours::white.withAlpha (0.05f));
            for (int i = 0; i <= 8; ++i)
            {
                const float u = (float)i / 8.0f;
                g.drawLine (leftAt (0.0f) + u * widthAt (0.0f), baseAt (0.0f), leftAt (1.0f) + u * widthAt (1.0f),
                            baseAt (1.0f), 1.0f);
            }
            for (int i = 0; i <= 6; ++i)
            {
                const float P = (float)i / 6.0f;
                g.drawLine (leftAt (P), baseAt (P), leftAt (P) + widthAt (P), baseAt (P), 1.0f);
            }
            return;
        }

        const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
        const juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded;
        // Goes from the oldest row to the newest, so nearer rows are painted over farther ones.
        for (int k = historyRows - 1; k >= 0; --k)
        {
            const float P = (float)k / (float)(historyRows - 1);
            // k = 0 is the row update wrote last. Adding 2 * historyRows keeps the dividend
            // positive when historyPos is near 0.
            const auto& row =
                (spectrumIn3D ? spectrumHistory
                              : waveHistory)[(size_t)((historyPos - 1 - k + 2 * historyRows) % historyRows)];
            const float R = 1.0f - 0.32f * P;
            // Height shrinks with depth by the same factor as width. Waves swing both above and
            // below their base line, so they get a smaller factor than spectra, which only rise
            // from it.
            const float amp = (spectrumIn3D ? 0.62f : 0.24f) * H * R;
            const float left = leftAt (P), width = widthAt (P), yb = baseAt (P);
            juce::Path line;
            for (int i = 0; i < numBands; ++i)
            {
                const float px = left + width * (float)i / (float)(numBands - 1);
                const float py = yb - row[(size_t)i] * amp;
                if (i == 0)
                    line.startNewSubPath (px, py);
                else
                    line.lineTo (px, py);
            }
            const auto c = rowColour (P);
            if (spectrumIn3D)
            {
                auto area = line;
                area.lineTo (left + width, yb);
                area.lineTo (left, yb);
                area.closeSubPath();
                // The dark fill dims the rows behind, and the thin tint then gives the area its
                // row colour. The area is a closed copy, so the outline below follows the curve
                // only.
                g.setColour (juce::Colour (0xff0b0d10).withAlpha (0.55f));
                g.fillPath (area);
                g.setColour (c.withMultipliedAlpha (0.25f));
                g.fillPath (area);
            }
            if (k == 0)
            {
                g.setColour (c.withAlpha (0.25f));
                g.strokePath (line, juce::PathStrokeType (6.0f, joint, cap));
            }
            g.setColour (c);
            g.strokePath (line, juce::PathStrokeType (k == 0 ? 2.2f : 1.1f, joint, cap));
        }
    }

    void Visualizer::drawVector (juce::Graphics& g, juce::Rectangle<float> b, bool frame)
    {
        if (frame)
            panelBg (g, b, "STEREO  (click: scope)", Colours::mod);
        const float x = b.getX(), y = b.getY();
        const float pw = std::max (0.0f, b.getWidth() - 24.0f);
        // The correlation column takes 40 percent of the width, up to 150: of 300 it gets 120, of
        // 500 it gets 150. The plot uses the remainder.
        const float column = std::min (pw, std::min (0.4f * pw, 150.0f));
        const juce::Rectangle<float> plot (x + 12.0f, y + 26.0f, pw - column,
                                           std::max (0.0f, b.getHeight() - 36.0f));
        const float s = std::min (plot.getWidth(), plot.getHeight());
        const auto area =
            juce::Rectangle<float> (std::min (plot.getWidth(), 1.6f * s), std::min (plot.getHeight(), s))
                .withCentre (plot.getCentre());

        if (frame)
        {
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.drawLine (area.getCentreX(), area.getY(), area.getCentreX(), area.getBottom(), 1.0f);
            g.drawLine (area.getX(), area.getBottom(), area.getCentreX(), area.getY(), 1.0f);
            g.drawLine (area.getRight(), area.getBottom(), area.getCentreX(), area.getY(), 1.0f);
            return;
        }

        float m = 0.0f;
        for (const auto& ring : stereoRing)
            for (float v : ring)
                m = std::max (m, std::abs (v));
        // One gain for both channels, so their balance is kept. It stops at 9.5, reached for peaks
        // of 0.1 and lower, and is 0 for near silence, which collapses the dots into one point.
        const float gain = m < 0.0001f ? 0.0f : 0.95f / std::max (0.1f, m);
        const float half = area.getWidth() / 2.0f;
        g.setColour (Colours::mod.withAlpha (0.55f));
        // Every second frame is enough for a cloud of dots and halves the drawing work.
        for (size_t i = 0; i < stereoRing[0].size(); i += 2)
        {
            const float l = stereoRing[0][i] * gain, r = stereoRing[1][i] * gain;
            // Equal channels give l - r = 0, a vertical line in the centre; opposite channels give
            // l + r = 0, a line along the bottom. The abs below folds negative sums upwards.
            const float px = area.getCentreX() + (l - r) * 0.7071f * half;
            const float py = area.getBottom() - std::abs (l + r) * 0.7071f * area.getHeight() * 0.95f;
            g.fillRect (px - 0.8f, py - 0.8f, 1.6f, 1.6f);
        }

        // The correlation column.
        const juce::Rectangle<float> col (plot.getRight(), plot.getY(), column, plot.getHeight());
        if (col.getWidth() <= 0.0f)
            return;
        const auto barColour = correlation < 0.0f   ? Colours::live
                               : correlation < 0.3f ? Colours::env
                                                    : Colours::filter;
        g.setColour (Colours::dimText);
        g.setFont (uiFont (11.0f, false));
        zfit::drawText (g, "CORRELATION", col.withHeight (14.0f), juce::Justification::centred, true);
        const juce::Rectangle<float> bar (col.getX() + 4.0f, col.getY() + 18.0f,
                                          std::max (col.getWidth() - 8.0f, 0.0f), 10.0f);
        g.setColour (fieldBg());
        g.fillRoundedRectangle (bar, 3.0f);
        const float mid = bar.getCentreX();
        // Maps -1..1 to the bar's width: 0 falls on the middle and 0.5 at three quarters. The fill
        // runs from the middle to this point on either side, hence the min and abs below.
        const float pos =
            bar.getX() + (juce::jlimit (-1.0f, 1.0f, correlation) + 1.0f) / 2.0f * bar.getWidth();
        g.setColour (barColour.withAlpha (0.8f));
        g.fillRoundedRectangle (std::min (mid, pos), bar.getY(), std::abs (pos - mid), bar.getHeight(), 3.0f);
        g.setColour (Colours::text.withAlpha (0.4f));
        g.fillRect (mid - 0.5f, bar.getY() - 2.0f, 1.0f, bar.getHeight() + 4.0f);
        g.setColour (Colours::dimText);
        g.setFont (uiFont (10.0f, false));
        zfit::drawText (g, "-1", juce::Rectangle<float> (bar.getX(), bar.getBottom() + 1.0f, 20.0f, 12.0f),
                        juce::Justification::centredLeft, false);
        zfit::drawText (g, "+1",
                        juce::Rectangle<float> (bar.getRight() - 20.0f, bar.getBottom() + 1.0f, 20.0f, 12.0f),
                        juce::Justification::centredRight, false);
        g.setColour (barColour);
        g.setFont (uiFont (18.0f, true));
        zfit::drawText (g, juce::String (correlation, 2),
                        juce::Rectangle<float> (col.getX(), bar.getBottom() + 12.0f, col.getWidth(), 24.0f),
                        juce::Justification::centred, false);
        g.setColour (Colours::dimText);
        g.setFont (uiFont (10.5f, false));
        // The verdict gets the space under the number. In a low panel that may be nothing, so its
        // height is limited to 0.
        const float vy = bar.getBottom() + 36.0f;
        zfit::drawFittedText (
            g, verdict (correlation),
            juce::Rectangle<float> (col.getX(), vy, col.getWidth(), std::max (col.getBottom() - vy, 0.0f))
                .toNearestInt(),
            juce::Justification::centredTop, 2, 0.8f);
    }

    void Visualizer::drawScope (juce::Graphics& g, juce::Rectangle<float> b, bool frame)
    {
        const float x = b.getX(), y = b.getY();
        const juce::Rectangle<float> plot (x + 12.0f, y + 26.0f, std::max (0.0f, b.getWidth() - 24.0f),
                                           std::max (0.0f, b.getHeight() - 36.0f));
        if (frame)
        {
            panelBg (g, b, "2D OSCILLOSCOPE  (click: stereo)", Colours::mod);
            g.setColour (juce::Colours::white.withAlpha (0.05f));
            // The trace covers two periods over eight columns, so one period is four columns wide.
            for (int i = 1; i < 8; ++i)
            {
                const float px = plot.getX() + plot.getWidth() * (float)i / 8.0f;
                g.drawLine (px, plot.getY(), px, plot.getBottom(), 1.0f);
            }
            for (int i = 1; i < 4; ++i)
            {
                const float py = plot.getY() + plot.getHeight() * (float)i / 4.0f;
                g.drawLine (plot.getX(), py, plot.getRight(), py, 1.0f);
            }
            return;
        }

        juce::Path line;
        const float mid = plot.getCentreY();
        for (int k = 0; k < traceSize; ++k)
        {
            const float px = plot.getX() + plot.getWidth() * (float)k / (float)(traceSize - 1);
            // The limit of 1.1 times 0.42 keeps the line within 0.462 of the height from the
            // centre, inside the plot.
            const float py = mid - juce::jlimit (-1.1f, 1.1f, trace[(size_t)k]) * 0.42f * plot.getHeight();
            if (k == 0)
                line.startNewSubPath (px, py);
            else
                line.lineTo (px, py);
        }
        g.setColour (Colours::mod.withAlpha (0.18f));
        g.strokePath (line, juce::PathStrokeType (7.0f));
        g.setColour (Colours::mod);
        g.strokePath (line, juce::PathStrokeType (1.8f));

        g.setColour (Colours::dimText);
        g.setFont (uiFont (11.0f, false));
        // This is the engine's value as it stands now, without the 20 to 4000 limits that update
        // uses for the period.
        zfit::drawText (
            g, juce::String (processor.engine.displayFreq.load(), 1) + " Hz",
            juce::Rectangle<float> (x + 12.0f, y + 6.0f, std::max (b.getWidth() - 24.0f, 0.0f), 18.0f),
            juce::Justification::centredRight, false);
    }

    void Visualizer::drawSpectrum (juce::Graphics& g, juce::Rectangle<float> b, bool frame)
    {
        const float x = b.getX(), y = b.getY();
        // The extra 12 leaves a strip below the plot for the frequency labels.
        const juce::Rectangle<float> plot (x + 12.0f, y + 26.0f, std::max (0.0f, b.getWidth() - 24.0f),
                                           std::max (0.0f, b.getHeight() - 36.0f - 12.0f));
        if (frame)
        {
            panelBg (g, b, "2D SPECTRUM", Colours::fx);
            static const std::pair<float, const char*> marks[]{{50.0f, "50"},   {100.0f, "100"}, {200.0f, "200"},
                                                               {500.0f, "500"}, {1000.0f, "1k"}, {2000.0f, "2k"},
                                                               {5000.0f, "5k"}, {10000.0f, "10k"}};
            g.setFont (uiFont (10.0f, false));
            for (const auto& [f, text] : marks)
            {
                // The same logarithmic scale as bandFrequency, so marks and curve line up: 200 Hz
                // lies at log(10) / log(1000), a third of the width, where band 53 is drawn.
                const float px = plot.getX() + std::log (f / 20.0f) / std::log (1000.0f) * plot.getWidth();
                g.setColour (juce::Colours::white.withAlpha (0.05f));
                g.drawLine (px, plot.getY(), px, plot.getBottom(), 1.0f);
                g.setColour (Colours::dimText.withAlpha (0.8f));
                zfit::drawText (g, text, juce::Rectangle<float> (px - 15.0f, plot.getBottom(), 30.0f, 12.0f),
                                juce::Justification::centred, false);
            }
            return;
        }

        // Shared by the live and the reference curve, so both are on one scale. values must hold
        // numBands entries.
        auto curveOf = [&] (const float* values)
        {
            juce::Path p;
            for (int l = 0; l < numBands; ++l)
            {
                const float px = plot.getX() + plot.getWidth() * (float)l / (float)(numBands - 1);
                const float py = plot.getBottom() - juce::jlimit (0.0f, 1.0f, values[l]) * plot.getHeight();
                if (l == 0)
                    p.startNewSubPath (px, py);
                else
                    p.lineTo (px, py);
            }
            return p;
        };

        const auto curve = curveOf (spectrum.data());
        auto area = curve;
        area.lineTo (plot.getRight(), plot.getBottom());
        area.lineTo (plot.getX(), plot.getBottom());
        area.closeSubPath();
        g.setGradientFill (juce::ColourGradient (Colours::fx.withAlpha (0.45f), 0.0f, plot.getY(),
                                                 Colours::fx.withAlpha (0.03f), 0.0f, plot.getBottom(),
                                                 false));
        g.fillPath (area);
        g.setColour (Colours::fx);
        g.strokePath (curve, juce::PathStrokeType (1.6f));

        // A reference of another length, such as an empty one, is skipped, because curveOf would
        // read past its end. refOn changes only how bright the curve is, not whether it shows.
        if (processor.refSpectrum.size() == (size_t)numBands)
        {
            g.setColour (juce::Colours::white.withAlpha (processor.refOn.load() ? 0.95f : 0.6f));
            g.strokePath (curveOf (processor.refSpectrum.data()), juce::PathStrokeType (1.4f));
            g.setFont (uiFont (10.5f, false));
            zfit::drawText (g, "REF: " + processor.refName,
                            juce::Rectangle<float> (x + 12.0f, y + 26.0f, 0.6f * plot.getWidth(), 14.0f),
                            juce::Justification::centredLeft, true);
        }

        g.setColour (Colours::text);
        g.setFont (uiFont (12.0f, true));
        zfit::drawText (
            g, LufsView::readingText (processor.engine.masterBus.loudness.shortTerm.load()) + " LUFS-S",
            juce::Rectangle<float> (x + 12.0f, y + 6.0f, std::max (b.getWidth() - 24.0f, 0.0f), 18.0f),
            juce::Justification::centredRight, false);
    }
} // namespace zui
