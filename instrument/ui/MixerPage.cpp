/*
 * Builds the mixer page and keeps its channel meters moving. The constructor makes five modules,
 * both channels through the same addChannel() recipe, and ties their controls to parameters by id.
 * The order in which modules are added is the order of moduleBounds(), because resized() pairs the
 * two by index. tick() passes to the ChannelMeter objects, which read the processor's peaks, let
 * their level decay and repaint.
 */
#include "instrument/ui/MixerPage.h"
#include "instrument/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace zui
{
    ChannelMeter::ChannelMeter (ZavoVSTProcessor& p, int c) : processor (p), channel (c) {}

    float ChannelMeter::fraction (float l)
    {
        // Silence skips the logarithm and takes -12, the value the -60 dB floor gives as well;
        // both clamp to 0. A level of 0.5 gives (-6.02 + 48) / 51 = 0.82.
        const float v = l > 0.0f ? std::max (20.0f * std::log10 (l), -60.0f) + 48.0f : -12.0f;
        return juce::jlimit (0.0f, 1.0f, v / 51.0f);
    }

    void ChannelMeter::update()
    {
        // A channel outside 0 and 1 reads as silence instead of reaching past the processor's
        // peaks.
        const float now = channel >= 0 && channel <= 1 ? processor.mixMeters[(size_t) channel].load() : 0.0f;
        // The level is linear, so losing 15 % a tick is a steady fall of about 1.4 dB a tick on
        // the bar.
        level = std::max (level * 0.85f, now);
        repaint();
    }

    void ChannelMeter::paint (juce::Graphics& g)
    {
        const auto r = juce::Rectangle<float> (3.0f, 2.0f, std::max (0.0f, (float) getWidth() - 6.0f),
                                               std::max (0.0f, (float) getHeight() - 4.0f));
        g.setColour (fieldBg());
        g.fillRoundedRectangle (r, 3.0f);

        const float f = fraction (level);
        if (f > 0.0f && r.getHeight() > 0.0f)
        {
            // The gradient spans the whole bar although just its lower part is filled, so the
            // colour at a height does not depend on the level.
            juce::ColourGradient gradient;
            if (theme == 2)
                gradient = juce::ColourGradient (Colours::meter, r.getX(), r.getY(), Colours::meter.withAlpha (0.6f),
                                                 r.getX(), r.getBottom(), false);
            else
            {
                gradient = juce::ColourGradient (Colours::live, r.getX(), r.getY(), Colours::meter, r.getX(),
                                                 r.getBottom(), false);
                gradient.addColour (0.15, Colours::env);
            }
            g.setGradientFill (gradient);
            const float h = f * r.getHeight();
            // Moving the top alone keeps the bottom edge in place, and the bar grows upwards.
            g.fillRoundedRectangle (r.withTop (r.getBottom() - h), 3.0f);
        }
        g.setColour (outlineCol());
        g.drawRoundedRectangle (r, 3.0f, 1.0f);
    }

    MixerPage::MixerPage (ZavoVSTProcessor& p) : PageBase (p)
    {
        // The channels have to come first: they are modules 0 and 1, followed by the master module
        // and the two buses.
        addChannel (1);
        addChannel (2);

        auto& tree = processor.apvts;
        const auto c = Colours::filter;
        // Three columns and six weighted rows. The weights add up to 4.5, so a knob row of weight
        // 1 gets 1 / 4.5 of the height, and the help text takes the last two rows.
        auto& master = addModule ("Crossfader / Master", c, 3, {0.6f, 0.45f, 1, 0.45f, 1, 1});
        auto& xfader = make<juce::Slider>();
        xfader.setSliderStyle (juce::Slider::LinearHorizontal);
        xfader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        xfader.setColour (juce::Slider::trackColourId, c);
        xfader.setDoubleClickReturnValue (true, 0.0);
        xfader.getProperties().set ("paramId", "mx_xfader");
        // The slider follows its parameter as long as the attachment lives. As a member of this
        // class the list is destroyed before anything the base class owns.
        attachments.push_back (std::make_unique<Tree::SliderAttachment> (tree, "mx_xfader", xfader));
        master.add (xfader, 0, 0, 3, 1);
        master.add (make<Segmented> (tree, "mx_xfcurve", juce::StringArray {"SMOOTH", "SHARP"}, c), 0, 1, 3, 1);
        master.add (make<Knob> (tree, "master", "Master", Colours::fx, false), 0, 2);
        master.add (make<Knob> (tree, "out2_level", "Out 2", c, false), 1, 2);
        master.add (make<Knob> (tree, "width", "Width", c, false), 2, 2);
        master.add (make<Toggle> (tree, "live_lock", "LIVE Master Lock", Colours::live), 0, 3, 3, 1);
        auto& help = make<juce::Label> (juce::String(),
                                        "Out 2: turn on the second stereo output of ZavoVST in your DAW (FL Studio: "
                                        "Fruity Wrapper > Processing > output 2) and route a channel to it. LIVE "
                                        "Master Lock keeps EQ, compressor, limiter and LUFS when you change presets.");
        help.setFont (uiFont (12.0f, false));
        help.setColour (juce::Label::textColourId, Colours::dimText.brighter (0.4f));
        help.setJustificationType (juce::Justification::topLeft);
        master.add (help, 0, 4, 3, 2);

        const auto m = Colours::mod;
        auto& busA = addModule ("Bus A  -  Reverb", m, 3, {0.4f, 1});
        busA.add (make<Toggle> (tree, "snd_a_on", "On", m), 0, 0, 3, 1);
        busA.add (make<Knob> (tree, "snd_a_size", "Size", m, false), 0, 1);
        busA.add (make<Knob> (tree, "snd_a_damp", "Damp", m, false), 1, 1);
        auto& busB = addModule ("Bus B  -  Delay", m, 3, {0.4f, 1});
        busB.add (make<Toggle> (tree, "snd_b_on", "On", m), 0, 0);
        busB.add (make<Choice> (tree, "snd_b_div", juce::String(), m), 1, 0, 2, 1);
        busB.add (make<Knob> (tree, "snd_b_fb", "Feedback", m, false), 0, 1);
    }

    // n is 1 or 2 and forms the parameter prefix, so the gain of channel 1 is "mx1_gain". The
    // meter index counts from zero and is n - 1.
    void MixerPage::addChannel (int n)
    {
        struct KnobSpec
        {
            const char* suffix;
            const char* label;
            int column, row;
            juce::Colour* colour; // null: the channel's colour
            bool bipolar;
        };
        // Static, so set up once. The colours are therefore pointers into the palette, read again
        // each time a channel is built, where copies would keep the colours of the first call.
        static const KnobSpec knobs[] = {
            {"gain", "Gain", 0, 0, nullptr, true},        {"hi", "EQ High", 1, 0, nullptr, true},
            {"sendA", "Send A", 2, 0, &Colours::mod, false}, {"mfreq", "Mid Freq", 0, 1, nullptr, false},
            {"mid", "EQ Mid", 1, 1, nullptr, true},       {"sendB", "Send B", 2, 1, &Colours::mod, false},
            {"lo", "EQ Low", 0, 2, nullptr, true},        {"filt", "Filter", 1, 2, &Colours::fx, true},
            {"pan", "Pan", 2, 2, nullptr, true},
        };
        struct ToggleSpec
        {
            const char* suffix;
            const char* label;
            juce::Colour* colour;
        };
        // Placed from left to right in table order, all in row 3 under the three knob rows.
        static const ToggleSpec toggles[] = {{"hpf", "HPF 100", nullptr}, {"mute", "Mute", &Colours::live},
                                             {"solo", "Solo", &Colours::env}};

        auto& tree = processor.apvts;
        const auto c = n == 1 ? Colours::osc : Colours::seq;
        const juce::String prefix = "mx" + juce::String (n) + "_";
        auto& m = addModule (n == 1 ? "Channel 1  -  Synth" : "Channel 2  -  Drums", c, 3,
                             {1, 1, 1, 0.4f, 2.4f, 0.42f, 0.5f});
        for (const auto& k : knobs)
            m.add (make<Knob> (tree, prefix + k.suffix, k.label, k.colour != nullptr ? *k.colour : c, k.bipolar),
                   k.column, k.row);
        int column = 0;
        for (const auto& t : toggles)
            m.add (make<Toggle> (tree, prefix + t.suffix, t.label, t.colour != nullptr ? *t.colour : c), column++, 3);

        auto& fader = make<juce::Slider>();
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setColour (juce::Slider::trackColourId, c);
        // Makes the look draw this slider as the wide fader.
        fader.getProperties().set ("fader", true);
        fader.getProperties().set ("paramId", prefix + "level");
        // The slider has no text box, so its value is shown in a popup on drag and on hover.
        fader.setPopupDisplayEnabled (true, true, nullptr, 1200);
        attachments.push_back (std::make_unique<Tree::SliderAttachment> (tree, prefix + "level", fader));
        m.add (fader, 0, 4, 2, 1);

        auto& meter = make<ChannelMeter> (processor, n - 1);
        // A plain pointer for tick(); it must not outlive the meter that make() returned.
        meters.push_back (&meter);
        m.add (meter, 2, 4);
        m.add (make<Segmented> (tree, prefix + "xf", juce::StringArray {"A", "THRU", "B"}, c), 0, 5, 3, 1);
        m.add (make<Choice> (tree, prefix + "out", juce::String(), c), 0, 6, 3, 1);
    }

    std::array<juce::Rectangle<int>, 5> MixerPage::moduleBounds (juce::Rectangle<int> r)
    {
        std::array<juce::Rectangle<int>, 5> out;
        // Takes at most what is left, so a narrow page gives later modules less or nothing. At a
        // width of 1000 the third module starts at 676 and gets 324 of its 400, and the buses get
        // no width.
        auto take = [&r] (int w) { return r.removeFromLeft (std::min (w, r.getWidth())); };
        out[0] = take (330);
        take (8);
        out[1] = take (330);
        take (8);
        out[2] = take (400);
        take (8);
        auto column = r;
        const int h = column.getHeight();
        // Half the height less half the gap: 600 gives 296, a gap of 8 and 296. The clamp matters
        // below a height of 8, where h / 2 - 4 would be negative.
        out[3] = column.removeFromTop (std::clamp (h / 2 - 4, 0, h));
        column.removeFromTop (std::min (8, column.getHeight()));
        out[4] = column;
        return out;
    }

    void MixerPage::resized()
    {
        const auto bounds = moduleBounds (getLocalBounds());
        // Stops at the shorter list, so a module without bounds keeps the ones it has.
        for (size_t i = 0; i < modules.size() && i < bounds.size(); ++i)
            modules[i]->setBounds (bounds[i]);
    }

    void MixerPage::tick()
    {
        for (auto* meter : meters)
            meter->update();
    }
} // namespace zui
