/*
 * Shows twenty gain sliders over a curve of their combined response. Slider attachments tie each
 * band to its parameter, and a moved slider repaints the graph. paint() reads the gains back from
 * the sliders, designs one peaking filter per band and sums their decibels along the width. The
 * curve's frequency scale is built from the same band spacing as the sliders, so a band's peak
 * sits on its own slider.
 */
#include "instrument/ui/GraphicEQ.h"
#include "platform/TextFit.h"

#include <complex>

namespace zui
{
    namespace
    {
        // design() and sumDb() must divide by the same rate, or the peaks would be drawn away from
        // their centre frequencies.
        constexpr float designRate = 48000.0f;

        struct Peak
        {
            float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        };

        // The peaking equaliser of band i at gain g dB, as the response curve draws it.
        Peak design (int band, float g)
        {
            const float fc = GraphicEQ::bandFrequency (band);
            const float w0 = juce::MathConstants<float>::twoPi * std::min (fc, 21600.0f) / designRate;
            // Dividing by 40 gives the square root of the linear gain. At the centre the filter's
            // gain is A * A, which is exactly g dB; at 0 dB A is 1 and numerator and denominator
            // are equal.
            const float A = std::pow (10.0f, g / 40.0f);
            const float alpha = std::sin (w0) / 4.2f;
            const float a0 = 1.0f + alpha / A;
            Peak p;
            // All coefficients are divided by a0, which is why Peak does not store it and
            // magnitudeDb() starts the denominator with 1.
            p.b0 = (1.0f + alpha * A) / a0;
            p.b1 = p.a1 = -2.0f * std::cos (w0) / a0;
            p.b2 = (1.0f - alpha * A) / a0;
            p.a2 = (1.0f - alpha / A) / a0;
            return p;
        }

        float magnitudeDb (const Peak& p, float w)
        {
            // Evaluates the filter on the unit circle at angle w, in double precision. The floor
            // of 1e-12 keeps the logarithm away from zero.
            const std::complex<double> z1 = std::polar (1.0, -(double)w), z2 = z1 * z1;
            const auto num = (double)p.b0 + (double)p.b1 * z1 + (double)p.b2 * z2;
            const auto den = 1.0 + (double)p.a1 * z1 + (double)p.a2 * z2;
            return (float)(20.0 * std::log10 (std::max (std::abs (num / den), 1.0e-12)));
        }

        float sumDb (const std::array<Peak, GraphicEQ::numBands>& peaks,
                     const std::array<float, GraphicEQ::numBands>& gains, float f)
        {
            const float w = juce::MathConstants<float>::twoPi * f / designRate;
            float r = 0.0f;
            // Adding decibels equals multiplying the magnitudes, as for filters in series. A band
            // at 0 dB would add nothing, so its evaluation is skipped.
            for (size_t i = 0; i < peaks.size(); ++i)
                if (gains[i] != 0.0f)
                    r += magnitudeDb (peaks[i], w);
            return r;
        }

        std::array<Peak, GraphicEQ::numBands> designAll (const std::array<float, GraphicEQ::numBands>& gains)
        {
            std::array<Peak, GraphicEQ::numBands> peaks;
            for (int i = 0; i < GraphicEQ::numBands; ++i)
                peaks[(size_t)i] = design (i, gains[(size_t)i]);
            return peaks;
        }
    } // namespace

    float GraphicEQ::bandFrequency (int band)
    {
        // Nineteen equal ratios of about 1.405 lead from 25 Hz to 25 * 640 = 16000 Hz.
        return 25.0f * std::pow (640.0f, (float)band / 19.0f);
    }

    juce::String GraphicEQ::caption (int band)
    {
        // Band 11 is about 1053 Hz and reads "1.1k"; band 18 is about 11387 Hz and drops the
        // decimal to read "11k".
        const float fc = bandFrequency (band);
        if (fc >= 10000.0f)
            return juce::String (juce::roundToInt (fc / 1000.0f)) + "k";
        if (fc >= 1000.0f)
            return juce::String (fc / 1000.0f, 1) + "k";
        return juce::String (juce::roundToInt (fc));
    }

    float GraphicEQ::responseDb (const std::array<float, numBands>& gains, float f)
    {
        return sumDb (designAll (gains), gains, f);
    }

    GraphicEQ::GraphicEQ (Tree& tree) : state (tree)
    {
        for (int i = 0; i < numBands; ++i)
        {
            auto* s = sliders.add (new juce::Slider());
            s->setSliderStyle (juce::Slider::LinearVertical);
            s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            s->setColour (juce::Slider::trackColourId, Colours::filter);
            s->setPopupDisplayEnabled (true, true, nullptr, 1200);
            // A double click, or a single click with Alt held, returns the band to 0 dB.
            s->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
            s->onValueChange = [this] { repaint (graphArea); };
            addAndMakeVisible (s);
            attachments.push_back (
                std::make_unique<Tree::SliderAttachment> (state, "geq_" + juce::String (i), *s));
        }
    }

    // Members are destroyed in reverse order of declaration, so the attachments go before the
    // sliders they refer to; the header's order must keep it that way.
    GraphicEQ::~GraphicEQ() = default;

    void GraphicEQ::flatten()
    {
        // Both calls use the normalised 0 to 1 range, so the default can be passed on without
        // conversion.
        for (int i = 0; i < numBands; ++i)
            if (auto* p = state.getParameter ("geq_" + juce::String (i)))
                p->setValueNotifyingHost (p->getDefaultValue());
    }

    void GraphicEQ::resized()
    {
        graphArea = getLocalBounds();
        const float x = 0.0f, y = 0.0f, w = (float)getWidth();
        // Leaves 16 pixels for the captions, and gives a height of 0 rather than a negative one
        // when there is less room.
        const int bh = getHeight() - std::min (getHeight(), 16);
        const float bw = w / (float)numBands;
        // Each position is rounded from i * bw, so rounding errors do not add up: at width 406
        // band 19 starts at 386, where adding rounded widths of 20 would give 380.
        for (int i = 0; i < numBands; ++i)
            sliders[i]->setBounds (juce::roundToInt (x + (float)i * bw), juce::roundToInt (y),
                                   juce::roundToInt (bw), bh);
    }

    void GraphicEQ::paint (juce::Graphics& g)
    {
        const float x = 0.0f, y = 0.0f, width = (float)getWidth(), height = (float)getHeight();
        const float lh = std::min (height, 16.0f);
        const float gh = height - lh;
        g.setColour (fieldBg());
        g.fillRoundedRectangle (x, y, width, gh, 5.0f);

        std::array<float, numBands> gains{};
        for (int i = 0; i < numBands; ++i)
            gains[(size_t)i] = (float)sliders[i]->getValue();
        // Designed once per paint and reused for every point; responseDb() would redo all twenty
        // filters for each.
        const auto peaks = designAll (gains);

        const float bw = width / (float)numBands;
        const float mid = y + gh / 2.0f;
        const float span = gh / 2.0f - 10.0f;
        juce::Path curve;
        bool started = false;
        for (float px = x; px <= x + width; px += 2.0f)
        {
            // The inverse of the slider layout, since width - bw is nineteen bands. At width 400,
            // px = 210 gives 200 / 380 = 10 / 19, the frequency of band 10, whose slider is
            // centred there.
            const float f = 25.0f * std::pow (640.0f, (px - x - bw / 2.0f) / (width - bw));
            if (f < 15.0f || f > 22000.0f)
                continue;
            const float r = sumDb (peaks, gains, f);
            // The sum of several bands can pass 15 dB, so it is limited to stay in the field. With
            // gh = 200, mid is 100 and span 90, and +7.5 dB lands at 55.
            const float py = mid - juce::jlimit (-15.0f, 15.0f, r) / 15.0f * span;
            if (! started)
                curve.startNewSubPath (px, py);
            else
                curve.lineTo (px, py);
            started = true;
        }

        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.drawLine (x + 4.0f, mid, x + width - 4.0f, mid, 1.0f);
        if (started)
        {
            // A copy is closed along the 0 dB line for the fill, so the original stays open and
            // its stroke has no line along the middle.
            auto fill = curve;
            fill.lineTo (x + width, mid);
            fill.lineTo (x, mid);
            fill.closeSubPath();
            g.setColour (Colours::filter.withAlpha (0.08f));
            g.fillPath (fill);
            g.setColour (Colours::filter.withAlpha (0.55f));
            g.strokePath (curve, juce::PathStrokeType (2.0f));
        }

        g.setColour (Colours::dimText);
        g.setFont (uiFont (10.5f, true));
        for (int i = 0; i < numBands; ++i)
            zfit::drawText (g, caption (i),
                            juce::Rectangle<float> (x + (float) i * bw, y + height - lh, bw, 16.0f),
                            juce::Justification::centred, true);
    }
} // namespace zui
