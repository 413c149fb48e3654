/*
 * Draws the master output meters and the loudness panel from values the audio engine publishes. In
 * Meters, a tick goes through update() to take(), which converts the peaks, runs the peak hold and
 * asks for a repaint; paint() then reads just the stored fields. LufsView keeps no readings: its
 * paint() loads them from the processor, so new values appear when something else repaints it.
 * Sizes are clamped at zero throughout, so a very small component draws empty shapes instead of
 * negative ones.
 */
#include "instrument/ui/Meters.h"
#include "platform/TextFit.h"

#include "instrument/PluginProcessor.h"

namespace zui
{
    namespace
    {
        constexpr juce::uint32 overRed = 0xffff5a4d;

        // An id the parameter tree does not know reads as 0 instead of dereferencing null.
        float raw (ZavoVSTProcessor& p, const char* id)
        {
            if (auto* v = p.apvts.getRawParameterValue (id))
                return v->load();
            return 0.0f;
        }
    } // namespace

    Meters::Meters (ZavoVSTProcessor& p) : processor (p) {}
    Meters::~Meters() = default;

    float Meters::levelDb (float peak)
    {
        // The negated test also sends NaN to -60, which a plain "peak <= 0" would let through to
        // the logarithm. A peak of 0.5 gives about -6.0 dB.
        if (! (peak > 0.0f))
            return -60.0f;
        return std::max (20.0f * std::log10 (peak), -60.0f);
    }

    float Meters::position (float db)
    {
        // The divisor is the whole range, 48 + 3. So 0 dB lies at 48 / 51 = 0.94, and the -60 that
        // levelDb() gives for silence is clamped to 0.
        return juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 51.0f);
    }

    void Meters::update()
    {
        const auto& bus = processor.engine.masterBus;
        // Four separate loads, so the values need not belong to the same moment of the audio.
        take (bus.displayPeakL.load(), bus.displayPeakR.load(), bus.displayCompReductionDb.load(),
              bus.displayLimReductionDb.load());
    }

    void Meters::take (float peakL, float peakR, float compDb, float limDb)
    {
        const float peaks[2]{peakL, peakR};
        for (int ch = 0; ch < 2; ++ch)
        {
            level[ch] = levelDb (peaks[ch]);
            // A level equal to the held one also restarts the count, so a steady signal keeps its
            // mark.
            if (level[ch] >= hold[ch])
            {
                // With the count at 45, the next 44 lower ticks leave the mark alone and the 45th
                // drops it to the level of that tick. The count starts at 0, so the initial mark
                // of 0 dB goes at the first tick that is below it.
                hold[ch] = level[ch];
                holdCount[ch] = holdTicks;
            }
            else if (holdCount[ch]-- <= 1)
            {
                hold[ch] = level[ch];
                holdCount[ch] = holdTicks;
            }
        }
        compReduction = compDb;
        limReduction = limDb;
        repaint();
    }

    void Meters::paint (juce::Graphics& g)
    {
        // The left 55 % holds the dB scale and the two level bars, the rest the two reduction
        // bars. At a width of 200 the scale takes 26, each level bar is (110 - 26 - 8) / 2 = 38
        // wide, and the bars start at 28 and 70.
        const float w = (float)getWidth(), h = (float)getHeight();
        const float strip = std::min (16.0f, h);
        const float H = h - strip;
        const float column = std::min (0.55f * w, 26.0f);
        const float bw = std::max ((0.55f * w - column - 8.0f) / 2.0f, 0.0f);
        const float bx[2]{column + 2.0f, column + 2.0f + bw + 4.0f};
        // Turns the scale over, since y grows downwards: +3 dB is at 0 and -48 dB at H.
        auto yOf = [H] (float db) { return H * (1.0f - position (db)); };

        g.setFont (uiFont (10.0f, false));
        for (int mark : {0, -6, -12, -24, -36, -48})
        {
            const float y = yOf ((float)mark);
            g.setColour (Colours::dimText);
            zfit::drawText (g, juce::String (mark),
                            juce::Rectangle<float> (0.0f, y - 6.0f, std::max (column - 2.0f, 0.0f), 12.0f),
                            juce::Justification::centredRight, false);
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.drawHorizontalLine (juce::roundToInt (y), bx[0], bx[1] + bw);
        }

        const float zeroY = yOf (0.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            g.setColour (fieldBg());
            g.fillRoundedRectangle (bx[ch], 0.0f, bw, H, 3.0f);

            // A channel at or below -48 dB has its top at H, and its bar is left out.
            const float top = yOf (level[ch]);
            if (H - top > 0.0f)
            {
                // The gradient is tied to the scale from 0 dB down to the bottom, not to the bar's
                // own top, so a height has the same colour whatever the level.
                juce::ColourGradient grad;
                if (theme == 2)
                {
                    grad = juce::ColourGradient (Colours::meter, 0.0f, zeroY, Colours::meter.withAlpha (0.6f),
                                                 0.0f, H, false);
                }
                else
                {
                    grad = juce::ColourGradient (Colours::live, 0.0f, zeroY, Colours::meter, 0.0f, H, false);
                    grad.addColour (0.12, Colours::env);
                }
                g.setGradientFill (grad);
                g.fillRoundedRectangle (bx[ch], top, bw, H - top, 3.0f);
            }

            // The mark turns red from just under full scale (-0.5 dB) and is centred on its level,
            // one pixel either way.
            g.setColour (hold[ch] > -0.5f ? juce::Colour (0xffff3d3d) : Colours::text);
            g.fillRect (bx[ch], yOf (hold[ch]) - 1.0f, bw, 2.0f);

            g.setColour (Colours::dimText);
            g.setFont (uiFont (11.0f, true));
            zfit::drawText (g, ch == 0 ? "L" : "R", juce::Rectangle<float> (bx[ch], H, bw, strip),
                            juce::Justification::centred, false);
        }

        const float gap = std::min (0.45f * w, 10.0f);
        // At a width of 200 this gives (90 - 10 - 6) / 2 = 37, so the bars start at 120 and 163
        // and the second ends at the right edge.
        const float gw = std::max (0.0f, (0.45f * w - gap - 6.0f) / 2.0f);
        const float reductions[2]{compReduction, limReduction};
        const char* const names[2]{"COMP", "LIMIT"};
        for (int i = 0; i < 2; ++i)
        {
            const float gx = 0.55f * w + gap + (float)i * (gw + 6.0f);
            g.setColour (Colours::dimText);
            g.setFont (uiFont (10.5f, true));
            zfit::drawText (g, names[i], juce::Rectangle<float> (gx - 4.0f, H, gw + 8.0f, strip),
                            juce::Justification::centred, false);
            g.setColour (fieldBg());
            g.fillRoundedRectangle (gx, 0.0f, gw, H, 3.0f);
            // Reduction hangs from the top: 9 dB fills half the height. The bar stops at full
            // scale while the number below is printed unclamped, so 20 dB shows a full bar and
            // "20.0".
            const float amount = juce::jlimit (0.0f, 1.0f, reductions[i] / reductionFullScale);
            if (amount > 0.0f)
            {
                g.setColour (Colours::mod);
                g.fillRoundedRectangle (gx, 0.0f, gw, amount * H, 3.0f);
            }
            g.setColour (Colours::text);
            g.setFont (uiFont (10.5f, true));
            zfit::drawText (g, juce::String (reductions[i], 1),
                            juce::Rectangle<float> (gx - 6.0f, H - 18.0f, gw + 12.0f, 16.0f),
                            juce::Justification::centred, false);
        }
    }

    //==============================================================================
    LufsView::LufsView (ZavoVSTProcessor& p) : processor (p) {}
    LufsView::~LufsView() = default;

    float LufsView::target() const
    {
        // The choice parameter arrives as a float and is cut to its index. Both settings are read
        // at each call, so a changed target shows at the next paint.
        return zavo::lufsTargetValue ((int)raw (processor, "lufs_target"), raw (processor, "lufs_custom"));
    }

    juce::String LufsView::readingText (float lufs)
    {
        return lufs <= -69.9f ? juce::String ("--.-") : juce::String (lufs, 1);
    }

    juce::Colour LufsView::readingColour (float lufs, float tgt)
    {
        // This test comes first, or a missing reading would be coloured as a very quiet one. With
        // a target of -14, a reading of -14.8 takes the filter colour, -12.5 is red and -16 plain
        // text. The -69.9 limit also stands in readingText() and paint() and has to stay the same
        // in all three.
        if (lufs <= -69.9f)
            return Colours::dimText;
        if (std::abs (lufs - tgt) <= 1.0f)
            return Colours::filter;
        return lufs > tgt ? juce::Colour (overRed) : Colours::text;
    }

    void LufsView::paint (juce::Graphics& g)
    {
        const float w = (float)getWidth(), h = (float)getHeight();
        g.setColour (fieldBg());
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

        const auto& meter = processor.engine.masterBus.loudness;
        const float tgt = target();
        // Loaded once per paint, so the short-term number, its colour and the bar below agree.
        const float readings[3]{meter.momentary.load(), meter.shortTerm.load(), meter.integrated.load()};
        const char* const names[3]{"MOMENTARY", "SHORT-TERM", "INTEGRATED"};
        const float upper = 0.66f * h;
        const float cw = std::max (0.0f, w - 12.0f) / 3.0f;
        const float strip = std::min (std::max (upper - 8.0f, 0.0f), 14.0f);
        for (int i = 0; i < 3; ++i)
        {
            const float cx = 6.0f + (float)i * cw;
            g.setColour (Colours::dimText);
            g.setFont (uiFont (10.0f, true));
            zfit::drawText (g, names[i], juce::Rectangle<float> (cx, 4.0f, cw, strip),
                            juce::Justification::centred, true);
            g.setColour (readingColour (readings[i], tgt));
            g.setFont (uiFont (i == 2 ? 26.0f : 22.0f, true));
            zfit::drawText (
                g, readingText (readings[i]),
                juce::Rectangle<float> (cx, 4.0f + strip, cw, std::max (upper - 4.0f - strip, 0.0f)),
                juce::Justification::centred, false);
        }

        const float lowerTop = upper;
        const float lowerH = h - upper;
        const float lineH = std::min (14.0f, std::max (lowerH - 6.0f, 0.0f));
        // Target and gain share this one line, one set to the left and one to the right.
        const juce::Rectangle<float> line (10.0f, lowerTop + 6.0f, std::max (w - 20.0f, 0.0f), lineH);
        const float gain = processor.engine.masterBus.autoGainShown.load();
        g.setColour (Colours::dimText);
        g.setFont (uiFont (10.5f, true));
        zfit::drawText (g, "TARGET " + juce::String (tgt, 1) + " LUFS", line,
                        juce::Justification::centredLeft, false);
        zfit::drawText (
            g, "AUTO GAIN " + juce::String (gain >= 0.0f ? "+" : "") + juce::String (gain, 1) + " dB", line,
            juce::Justification::centredRight, false);

        const float spaceTop = line.getBottom();
        const float space = std::max (h - spaceTop, 0.0f);
        const float barH = std::min (12.0f, space);
        const juce::Rectangle<float> bar (10.0f, spaceTop + (space - barH) / 2.0f, std::max (w - 20.0f, 0.0f),
                                          barH);
        g.setColour (fieldBg());
        g.fillRoundedRectangle (bar, 4.0f);
        const float shortTerm = readings[1];
        if (shortTerm > -69.9f)
        {
            // Ten units of deviation fill half the bar. With the target at -14 and a reading of
            // -19, dev is -5 and len is minus a quarter of the bar's width, so the bar runs left
            // from the middle.
            const float dev = juce::jlimit (-10.0f, 10.0f, shortTerm - tgt);
            const float half = bar.getWidth() / 2.0f;
            const float len = dev / 10.0f * half;
            const float mid = bar.getCentreX();
            // Judged on the unclamped difference, with the limits of readingColour(); a quiet
            // signal takes the mod colour here instead of the text colour.
            g.setColour (std::abs (shortTerm - tgt) <= 1.0f ? Colours::filter
                         : shortTerm > tgt                  ? juce::Colour (overRed)
                                                            : Colours::mod);
            g.fillRoundedRectangle (std::min (mid, mid + len), bar.getY(), std::abs (len), bar.getHeight(),
                                    4.0f);
        }
        // Drawn last so the target mark stays visible over the deviation bar.
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (bar.getCentreX() - 1.0f, bar.getY() - 2.0f, 2.0f, bar.getHeight() + 4.0f);
    }
} // namespace zui
