#pragma once

#include "live/ui/SvxPage.h"

#include <optional>

namespace svx
{
    // A titled rotary control of the AUDIO page. Its owner hears of a value change only while the
    // mouse button is down on the slider (onMove), so values put in by refresh or typed into the
    // text box send nothing to the switcher.
    class Knob : public juce::Component
    {
    public:
        // skewMiddle not 0: the value that sits at the middle of the travel.
        Knob (const juce::String& title, double min, double max, double step, const juce::String& suffix, double skewMiddle);

        void resized() override;
        // The mouse button is down on the slider: a drag (held) or a click that sets the value at
        // once (alt-click, double-click).
        bool isHeld() const { return held || slider.isMouseButtonDown(); }

        juce::Slider slider;
        juce::Label label;
        std::function<void()> onMove;

    private:
        bool held = false;
    };

    // One Fairlight source of the switcher (index = its place in the client's list), or the master
    // output (index -1): input gain, balance, make-up, EQ, compressor, limiter, mix option and
    // fader. It keeps no mixer state: controls call the client's setters in switcher units and
    // refresh() puts the mirrored values back.
    class ChannelStrip : public juce::Component
    {
    public:
        using Clock = std::function<juce::uint32()>;

        ChannelStrip (Ctx& c, int index, const juce::String& name);

        std::optional<zatem::AudioSource> src() const;
        void refresh();
        void sendDyn();

        void resized() override;
        void paint (juce::Graphics& g) override;

        bool isMaster() const noexcept { return index < 0; }
        // The height at which every knob, button and the fader of a strip have their room.
        static int neededHeight (bool master);
        static constexpr int minFaderHeight = 60;

        // A control's value in switcher units: x 100, halves away from zero.
        static int units (double value);
        // The fader's value in switcher units: -59.9 dB or lower is silent (-10000).
        static int faderUnits (double dB);

        // After a COMPRESSOR or LIMITER click the strip's own state is shown this long before
        // the switcher's report wins again.
        static constexpr juce::uint32 toggleHoldMs = 1500;

        Ctx& ctx;
        const int index;
        juce::Label nameLabel;
        Knob gainKnob { "GAIN", -20.0, 6.0, 0.1, " dB", 0.0 };
        Knob balanceKnob { "BALANS", -100.0, 100.0, 1.0, {}, 0.0 };
        Knob makeUpKnob { "MAKE-UP", 0.0, 20.0, 0.1, " dB", 0.0 };
        Knob thresholdKnob { "DREMPEL", -50.0, 0.0, 0.1, " dB", 0.0 };
        Knob ratioKnob { "RATIO", 1.0, 20.0, 0.1, ":1", 4.0 };
        Knob attackKnob { "ATTACK", 0.7, 100.0, 0.1, " ms", 10.0 };
        Knob releaseKnob { "RELEASE", 50.0, 4000.0, 1.0, " ms", 400.0 };
        Knob limitKnob { "LIMIET", -30.0, 0.0, 0.1, " dB", 0.0 };
        Knob limReleaseKnob { "RELEASE", 50.0, 4000.0, 1.0, " ms", 400.0 };
        juce::TextButton eqButton { "EQ" };
        juce::TextButton compButton { "COMPRESSOR" };
        juce::TextButton limButton { "LIMITER" };
        juce::TextButton onButton { "ON" };
        juce::TextButton afvButton { "AFV" };
        juce::TextButton offButton { "OFF" };
        juce::TextButton followFtbButton { "VOLGT FTB" };
        juce::Slider fader;
        juce::Array<int> dividers;
        bool compOn = false;
        bool limOn = false;
        bool userToggled = false;
        juce::uint32 lastSendMs = 0;
        Clock clock;   // milliseconds; the system's counter when empty

    private:
        juce::uint32 now() const;
        bool isFaderHeld() const { return faderHeld || fader.isMouseButtonDown(); }
        bool faderHeld = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
    };

    // The meter panel's bars, scale and loudness read-outs; it only paints the meter's values.
    class MeterView : public juce::Component
    {
    public:
        explicit MeterView (Ctx& c);
        void paint (juce::Graphics& g) override;

        // A loudness or peak read-out: "-inf" at -69.9 or lower, else one decimal.
        static juce::String readout (float value);

        Ctx& ctx;
    };

    // The AUDIO page: a strip per Fairlight source in a horizontal scroll view, the master strip,
    // and the meter panel with the input choice, START/STOP and RESET, the bars and read-outs.
    class AudioPage : public Page
    {
    public:
        explicit AudioPage (Ctx& c);
        ~AudioPage() override;

        void resized() override;
        int minimumHeight (int width) const override;
        void refresh() override;

        // Strips' clock (tests give their own); applies to the master and to later strips.
        void setClock (ChannelStrip::Clock clock);

        // Width of each of n source strips in a view of width viewWidth.
        static int stripWidth (int n, int viewWidth);
        // The name of a strip: the input's name and " L" or " R" for a dual-mono half.
        static juce::String stripName (const juce::String& inputName, juce::int64 sourceId);

        static constexpr int meterWidth = 250;
        static constexpr int masterWidth = 170;

        juce::Label infoLabel;
        juce::Label statusLabel;
        juce::Viewport viewport;
        juce::Component stripHolder;
        juce::OwnedArray<ChannelStrip> strips;
        std::unique_ptr<ChannelStrip> master;
        MeterView meterView;
        juce::ComboBox inputChoice;
        juce::TextButton startButton { "START METER" };
        juce::TextButton resetButton { "RESET" };
        juce::String signature;

    private:
        void layoutStrips();
        ChannelStrip::Clock clock;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPage)
    };
}
