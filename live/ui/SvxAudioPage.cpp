/*
 * Draws and drives the audio page: one strip per audio source in a sideways-scrolling view, a
 * master strip beside it, and a loudness meter with start and reset buttons. A user's move goes
 * straight from a control to a command on ctx.atem, while AudioPage::refresh carries state the
 * other way, from ctx.atem and ctx.meter into the widgets. Those writes send no notification, so
 * reported values don't come back as commands. A control under the user's hand is left alone, and
 * the compressor and limiter switches keep a fresh click for a short time. Strips find their
 * source by its place in the list, so refresh rebuilds them when the ids or their order change.
 * The heights in resized, neededHeight and minimumHeight describe the same layout and must change
 * together.
 */
#include "live/ui/SvxAudioPage.h"

#include "live/ui/SvxLook.h"

#include <cmath>

namespace svx
{
    namespace
    {
        // Without the notification the button's onClick stays silent, so showing a reported state
        // sends no command.
        void setLit (juce::Button& b, bool lit)
        {
            if (b.getToggleState() != lit)
                b.setToggleState (lit, juce::dontSendNotification);
        }

        // Like setLit, but for sliders: onValueChange doesn't fire. The slider snaps to its own
        // step, so with a step of 0.1 a reported -12.34 rests at -12.3.
        void setQuietly (juce::Slider& s, double value)
        {
            if (s.getValue() != value)
                s.setValue (value, juce::dontSendNotification);
        }

        // One 74 px row split into two halves, each inset 2 at the sides.
        std::pair<juce::Rectangle<int>, juce::Rectangle<int>> row (juce::Rectangle<int>& r)
        {
            // Cuts the row off the caller's rectangle, so successive calls walk down the strip. An
            // odd width gives the right half the spare pixel: 151 splits into 75 and 76, which the
            // insets make 71 and 72.
            auto line = r.removeFromTop (74);
            auto leftHalf = line.removeFromLeft (line.getWidth() / 2);
            return { leftHalf.reduced (2, 0), line.reduced (2, 0) };
        }

        // The two source ids for which stripName adds L or R; with another id the strip carries
        // the bare input name.
        constexpr juce::int64 sourceLeft = -256;
        constexpr juce::int64 sourceRight = -255;
    }

    //==============================================================================
    Knob::Knob (const juce::String& title, double min, double max, double step, const juce::String& suffix, double skewMiddle)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 15);
        slider.setTextBoxIsEditable (true);
        slider.setRange (min, max, step);
        slider.setTextValueSuffix (suffix);
        // Zero stands for a linear knob, so a midpoint of 0 can't be asked for. The skew is worked
        // out from the range and therefore has to follow setRange.
        if (skewMiddle != 0.0)
            slider.setSkewFactorFromMidPoint (skewMiddle);
        slider.setColour (juce::Slider::rotarySliderFillColourId, zui::col::acc);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, zui::col::btn.brighter (0.2f));
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        // JUCE also wraps a typed value, a wheel step and a double-click in a drag start and end,
        // so these count as held and get through the test in onValueChange.
        slider.onDragStart = [this] { held = true; };
        slider.onDragEnd = [this] { held = false; };
        slider.onValueChange = [this] {
            if (isHeld() && onMove)
                onMove();
        };
        addAndMakeVisible (slider);

        label.setText (title, juce::dontSendNotification);
        label.setFont (juce::Font (11.0f, juce::Font::bold));
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, zui::col::dim);
        addAndMakeVisible (label);
    }

    void Knob::resized()
    {
        // In a 74 px row the title takes 13, which leaves the slider 61: 46 for the dial and 15
        // for its text box.
        auto r = getLocalBounds();
        label.setBounds (r.removeFromTop (13));
        slider.setBounds (r);
    }

    //==============================================================================
    ChannelStrip::ChannelStrip (Ctx& c, int i, const juce::String& name) : ctx (c), index (i)
    {
        nameLabel.setText (name, juce::dontSendNotification);
        nameLabel.setFont (juce::Font (15.0f, juce::Font::bold));
        nameLabel.setJustificationType (juce::Justification::centred);
        nameLabel.setColour (juce::Label::textColourId, isMaster() ? zui::col::acc : zui::col::text);
        addAndMakeVisible (nameLabel);

        for (auto* k : { &gainKnob, &balanceKnob, &makeUpKnob, &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob,
                         &limitKnob, &limReleaseKnob })
            addAndMakeVisible (k);

        const std::pair<juce::TextButton*, juce::Colour> buttons[] = {
            { &eqButton, zui::col::acc },  { &compButton, zui::col::acc }, { &limButton, zui::col::acc },
            { &onButton, zui::col::green }, { &afvButton, zui::col::acc },  { &offButton, zui::col::red },
            { &followFtbButton, zui::col::acc },
        };
        // Styles and shows all seven buttons, whichever kind of strip this is; the end of the
        // constructor hides the ones that don't apply.
        for (const auto& [b, colour] : buttons)
        {
            zui::styleButton (*b, colour);
            addAndMakeVisible (b);
        }

        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 18);
        fader.setTextBoxIsEditable (true);
        fader.setRange (-60.0, 10.0, 0.1);
        // Puts -12 dB at half travel, so the top 22 dB get as much room as the 48 dB below them.
        fader.setSkewFactorFromMidPoint (-12.0);
        fader.setTextValueSuffix (" dB");
        fader.setDoubleClickReturnValue (true, 0.0);
        fader.setValue (0.0, juce::dontSendNotification);
        fader.onDragStart = [this] { faderHeld = true; };
        fader.onDragEnd = [this] { faderHeld = false; };
        // Sends while the user holds the fader, on each step of the drag and not just at its end.
        // The source is looked up again each time, so a strip whose source has gone sends nothing.
        fader.onValueChange = [this] {
            if (! isFaderHeld())
                return;
            const int v = faderUnits (fader.getValue());
            if (isMaster())
                ctx.atem.setMasterFader (v);
            else if (const auto s = src())
                ctx.atem.setAudioFader (*s, v);
        };
        addAndMakeVisible (fader);

        gainKnob.onMove = [this] {
            if (const auto s = src())
                ctx.atem.setAudioGain (*s, units (gainKnob.slider.getValue()));
        };
        balanceKnob.onMove = [this] {
            if (const auto s = src())
                ctx.atem.setAudioBalance (*s, units (balanceKnob.slider.getValue()));
        };
        makeUpKnob.onMove = [this] {
            const int v = units (makeUpKnob.slider.getValue());
            if (isMaster())
                ctx.atem.setMasterMakeUp (v);
            else if (const auto s = src())
                ctx.atem.setAudioMakeUp (*s, v);
        };
        // These six knobs have no command of their own: moving one sends the complete dynamics
        // block with the current values of the others.
        for (auto* k : { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob, &limitKnob, &limReleaseKnob })
            k->onMove = [this] { sendDyn(); };

        // Asks for the opposite of what is lit and leaves the light itself to refresh, which sets
        // it from the reported state.
        eqButton.onClick = [this] {
            const bool on = ! eqButton.getToggleState();
            if (isMaster())
                ctx.atem.setMasterEq (on);
            else if (const auto s = src())
                ctx.atem.setAudioEq (*s, on);
        };
        // Unlike the EQ button, this one keeps its state in compOn, because sendDyn needs both
        // switches for each block it sends. userToggled makes refresh keep the new value while
        // older reports may still come in.
        compButton.onClick = [this] {
            userToggled = true;
            compOn = ! compOn;
            sendDyn();
        };
        limButton.onClick = [this] {
            userToggled = true;
            limOn = ! limOn;
            sendDyn();
        };
        followFtbButton.onClick = [this] { ctx.atem.setMasterFollowFtb (! followFtbButton.getToggleState()); };
        const std::pair<juce::TextButton*, int> mixes[] = {
            { &onButton, zatem::mixOn }, { &afvButton, zatem::mixAudioFollowsVideo }, { &offButton, zatem::mixOff }
        };
        for (const auto& [b, option] : mixes)
        {
            // Before C++20 a lambda can't capture a structured binding, so the option is copied
            // into a capture of its own.
            b->onClick = [this, mixOption = option] {
                if (const auto s = src())
                    ctx.atem.setAudioMix (*s, mixOption);
            };
        }

        // Has to come after the addAndMakeVisible calls above, which would show the controls
        // again. A source strip has gain, balance and the three mix buttons; the master has the
        // follow button in their place.
        gainKnob.setVisible (! isMaster());
        balanceKnob.setVisible (! isMaster());
        onButton.setVisible (! isMaster());
        afvButton.setVisible (! isMaster());
        offButton.setVisible (! isMaster());
        followFtbButton.setVisible (isMaster());
    }

    // Commands carry hundredths: -12.3 becomes -1230. Rounding matters because 0.29 * 100 is
    // slightly under 29 in binary and a bare cast would give 28.
    int ChannelStrip::units (double value)
    {
        return (int) std::round (value * 100.0);
    }

    int ChannelStrip::faderUnits (double dB)
    {
        // The lowest two steps of the fader, -60.0 and -59.9, both send faderMin; -59.8 sends
        // -5980. The tiny tolerance keeps a -59.9 with a rounding error on the same side.
        return dB <= -59.9 + 1.0e-9 ? zatem::audioLimits::faderMin : units (dB);
    }

    // A clock that was set replaces the system counter, so the hold time of the switches can be
    // run without waiting.
    juce::uint32 ChannelStrip::now() const
    {
        return clock ? clock() : juce::Time::getMillisecondCounter();
    }

    // Returns a copy of the entry now at this strip's index, and nothing for the master (index -1)
    // or when the list has become shorter. Callers must test the result before each use.
    std::optional<zatem::AudioSource> ChannelStrip::src() const
    {
        if (index < 0)
            return std::nullopt;
        const auto list = ctx.atem.getAudioSources();
        if (index >= (int) list.size())
            return std::nullopt;
        return list[(size_t) index];
    }

    // Sends all dynamics values at once, read from the widgets and the two local switches.
    // compHold and limAttack have no control here, so they are copied from the last known state;
    // otherwise moving a knob would overwrite them with the struct's defaults.
    void ChannelStrip::sendDyn()
    {
        zatem::Dynamics d;
        d.compOn = compOn;
        d.compThreshold = units (thresholdKnob.slider.getValue());
        d.compRatio = units (ratioKnob.slider.getValue());
        d.compAttack = units (attackKnob.slider.getValue());
        d.compRelease = units (releaseKnob.slider.getValue());
        d.limOn = limOn;
        d.limThreshold = units (limitKnob.slider.getValue());
        d.limHold = 0;
        d.limRelease = units (limReleaseKnob.slider.getValue());

        if (isMaster())
        {
            {
                // The lock covers just these two reads and is released before the command goes
                // out.
                const juce::ScopedLock sl (ctx.atem.stateLock);
                d.compHold = ctx.atem.masterDynamics.compHold;
                d.limAttack = ctx.atem.masterDynamics.limAttack;
            }
            ctx.atem.setMasterDynamics (d);
        }
        else if (const auto s = src())
        {
            d.compHold = s->dynamics.compHold;
            d.limAttack = s->dynamics.limAttack;
            ctx.atem.setAudioDynamics (*s, d);
        }
        // Knob moves stamp the time too, so turning a knob right after a switch click prolongs the
        // time in which refresh keeps that click.
        lastSendMs = now();
    }

    // Brings the widgets in line with the reported state, skipping what the user holds. The values
    // are in hundredths, and the fader is clamped to its own range: a reported -7000 is -70 dB and
    // shows at -60.
    void ChannelStrip::refresh()
    {
        int faderValue = 0, makeUp = 0;
        bool eqOn = false;
        zatem::Dynamics dyn;
        if (isMaster())
        {
            bool follow = true;
            {
                // Copies the guarded master fields in one go, so they belong to the same moment;
                // masterFader is an atomic and is read outside the lock.
                const juce::ScopedLock sl (ctx.atem.stateLock);
                makeUp = ctx.atem.masterMakeUp;
                eqOn = ctx.atem.masterEqOn;
                follow = ctx.atem.masterFollowFtb;
                dyn = ctx.atem.masterDynamics;
            }
            faderValue = ctx.atem.masterFader.load();
            setLit (followFtbButton, follow);
        }
        else if (const auto s = src())
        {
            faderValue = s->fader;
            makeUp = s->makeUp;
            eqOn = s->eqOn;
            dyn = s->dynamics;
            if (! gainKnob.isHeld())
                setQuietly (gainKnob.slider, s->gain / 100.0);
            if (! balanceKnob.isHeld())
                setQuietly (balanceKnob.slider, s->balance / 100.0);
            setLit (onButton, s->mixOption == zatem::mixOn);
            setLit (afvButton, s->mixOption == zatem::mixAudioFollowsVideo);
            setLit (offButton, s->mixOption == zatem::mixOff);
        }
        // A strip without a source (or one that has gone) shows the defaults.

        if (! isFaderHeld())
            setQuietly (fader, juce::jlimit (-60.0, 10.0, faderValue / 100.0));
        // One scale serves all seven knobs, the ratio included: a reported 250 shows as 2.5.
        const std::pair<Knob*, int> knobs[] = {
            { &makeUpKnob, makeUp },           { &thresholdKnob, dyn.compThreshold }, { &ratioKnob, dyn.compRatio },
            { &attackKnob, dyn.compAttack },   { &releaseKnob, dyn.compRelease },     { &limitKnob, dyn.limThreshold },
            { &limReleaseKnob, dyn.limRelease },
        };
        for (const auto& [k, value] : knobs)
            if (! k->isHeld())
                setQuietly (k->slider, value / 100.0);
        setLit (eqButton, eqOn);

        // After a click the local switches win until toggleHoldMs has passed since the last send;
        // a report from before the command would otherwise flip the light back. Once that time is
        // over the reported state is taken, even if it differs from what the user asked for.
        if (! (userToggled && now() - lastSendMs <= toggleHoldMs))
        {
            compOn = dyn.compOn;
            limOn = dyn.limOn;
            userToggled = false;
        }
        setLit (compButton, compOn);
        setLit (limButton, limOn);
    }

    // Lays out from the top down to the last divider, then the buttons from the foot up, and gives
    // the fader what remains. A change to a height here needs the same change in neededHeight.
    void ChannelStrip::resized()
    {
        dividers.clear();
        auto r = getLocalBounds().reduced (8);
        nameLabel.setBounds (r.removeFromTop (22));

        if (! isMaster())
        {
            const auto [left, right] = row (r);
            gainKnob.setBounds (left);
            balanceKnob.setBounds (right);
        }
        {
            const auto [left, right] = row (r);
            makeUpKnob.setBounds (left);
            eqButton.setBounds (right.reduced (4, 14));
            // Two pixels below the row, halfway into the 4 px gap that follows. paint draws the
            // lines at these heights.
            dividers.add (left.getBottom() + 2);
        }
        r.removeFromTop (4);
        compButton.setBounds (r.removeFromTop (24).reduced (2, 0));
        r.removeFromTop (2);
        {
            const auto [left, right] = row (r);
            thresholdKnob.setBounds (left);
            ratioKnob.setBounds (right);
        }
        {
            const auto [left, right] = row (r);
            attackKnob.setBounds (left);
            releaseKnob.setBounds (right);
            dividers.add (left.getBottom() + 2);
        }
        r.removeFromTop (4);
        limButton.setBounds (r.removeFromTop (24).reduced (2, 0));
        r.removeFromTop (2);
        {
            const auto [left, right] = row (r);
            limitKnob.setBounds (left);
            limReleaseKnob.setBounds (right);
            dividers.add (left.getBottom() + 2);
        }
        r.removeFromTop (4);

        // Each call takes the next 28 px from the foot upwards, so the first button placed is the
        // lowest: from top to bottom the order becomes on, AFV, off.
        const auto slot = [&r] { return r.removeFromBottom (28).reduced (2, 1); };
        if (isMaster())
        {
            followFtbButton.setBounds (slot());
        }
        else
        {
            offButton.setBounds (slot());
            afvButton.setBounds (slot());
            onButton.setBounds (slot());
        }
        fader.setBounds (r.reduced (0, 2));
    }

    void ChannelStrip::paint (juce::Graphics& g)
    {
        zui::drawPanel (g, getLocalBounds(), {});
        g.setColour (zui::col::line);
        for (const int y : dividers)
            g.drawHorizontalLine (y, 8.0f, (float) (getWidth() - 8));
    }

    //==============================================================================
    MeterView::MeterView (Ctx& c) : ctx (c) {}

    // The meter's resting values, -70 for loudness and -100 for the peak, both fall under this
    // limit and read as -inf. The limit lies slightly above -70 so that the comparison doesn't
    // hang on exact equality.
    juce::String MeterView::readout (float value)
    {
        return value <= -69.9f ? juce::String ("-inf") : juce::String (value, 1);
    }

    void MeterView::paint (juce::Graphics& g)
    {
        const auto& meter = ctx.meter;
        const int x = 0, y = 0, w = getWidth(), h = getHeight();

        // Each bar has a 30 px column with 4 px free on both sides: at normal widths they run from
        // 4 to 26 and from 34 to 56, clear of the scale at 64.
        const int first = juce::jmin (w, 30);
        const juce::Rectangle<int> bars[] = { { x + 4, y, first - 8, h },
                                              { x + first + 4, y, juce::jmin (64 - first, 30) - 8, h } };
        const float peaks[] = { meter.peakL.load(), meter.peakR.load() };
        const char* letters[] = { "L", "R" };
        for (int i = 0; i < 2; ++i)
        {
            const auto bar = bars[i];
            // A view of 8 px or less leaves the first bar no width.
            if (bar.getWidth() <= 0)
                continue;
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.fillRect (bar);
            const float peak = peaks[i];
            // Maps -60 to 0 dBFS onto 0 to 60. A peak of 0.5 is about -6 dB, so d is about 54 and
            // the bar starts a tenth of the height from the top, level with the -6 mark. Silence
            // gives 0 without taking the logarithm of zero, and a peak above full scale is capped
            // at the full bar on the next line.
            const float d = peak > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (peak)) + 60.0f : 0.0f;
            const float top = (float) y + (1.0f - juce::jmin (1.0f, d / 60.0f)) * (float) h;
            // The gradient spans the full height and not the filled part, so a colour belongs to a
            // level: a quiet signal stays green and red appears near the top.
            g.setGradientFill (juce::ColourGradient (zui::col::red, 0.0f, (float) y, zui::col::green, 0.0f,
                                                     (float) (y + h), false));
            g.fillRect (juce::Rectangle<float> ((float) bar.getX(), top, (float) bar.getWidth(), (float) (y + h) - top));
            g.setColour (zui::col::dim);
            g.setFont (11.0f);
            zfit::drawText (g, letters[i], bar.withTop (bar.getBottom() - 14), juce::Justification::centred);
        }

        const int scaleX = x + 64;
        g.setFont (10.0f);
        g.setColour (zui::col::dim);
        // The second number is the distance from the top as a fraction of 60 dB, for example 36 /
        // 60 = 0.6. It must follow the scale of the bars.
        const std::pair<const char*, float> marks[] = { { "0", 0.0f },    { "-6", 0.1f },  { "-12", 0.2f }, { "-18", 0.3f },
                                                        { "-24", 0.4f }, { "-36", 0.6f }, { "-48", 0.8f } };
        for (const auto& [text, f] : marks)
        {
            // Subtracting 6 centres the 12 px text on its mark, and the limits keep it inside: the
            // 0 would start at -6 and is moved to 0. The inner jmax keeps the upper limit from
            // dropping below the lower one in a view under 12 px high.
            const int ty = juce::jlimit (y, juce::jmax (y, y + h - 12), y + juce::roundToInt (f * (float) h) - 6);
            zfit::drawText (g, text, scaleX, ty, 26, 12, juce::Justification::centredLeft);
        }

        struct Line { const char* title; float value; juce::Colour colour; };
        // Read once, so the number and its colour come from the same value; above -1 dBFS it turns
        // red.
        const float peak = meter.maxPeak.load();
        // The last row is a fixed reference value and not a measurement.
        const Line lines[] = {
            { "LUFS M (0,4 s)", meter.momentary.load(), zui::col::text },
            { "LUFS S (3 s)", meter.shortTerm.load(), zui::col::text },
            { "LUFS I (integr.)", meter.integrated.load(), zui::col::acc },
            { "Max peak dBFS", peak, peak > -1.0f ? zui::col::red : zui::col::text },
            { "Doel YouTube", -14.0f, zui::col::dim },
        };
        const int textX = scaleX + 26 + 10;
        const int textW = juce::jmax (0, x + w - textX);
        int ty = y;
        for (const auto& line : lines)
        {
            g.setColour (zui::col::dim);
            g.setFont (12.0f);
            zfit::drawText (g, line.title, textX, ty, textW, 14, juce::Justification::centredLeft);
            g.setColour (line.colour);
            g.setFont (juce::Font (19.0f, juce::Font::bold));
            zfit::drawText (g, readout (line.value), textX, ty + 14, textW, 20,
                            juce::Justification::centredLeft);
            // 14 px of title plus 20 px of value.
            ty += 34;
        }
    }

    //==============================================================================
    AudioPage::AudioPage (Ctx& c) : Page (c), meterView (c)
    {
        addLabel (infoLabel, {}, 14.0f, zui::col::dim);
        infoLabel.setJustificationType (juce::Justification::centred);
        addLabel (statusLabel, {}, 12.0f, zui::col::dim);
        statusLabel.setJustificationType (juce::Justification::topLeft);

        // The false tells the viewport not to delete stripHolder, which is a member of the page.
        viewport.setViewedComponent (&stripHolder, false);
        viewport.setScrollBarsShown (false, true);
        addAndMakeVisible (viewport);

        master = std::make_unique<ChannelStrip> (ctx, -1, "MASTER (PGM OUT)");
        addAndMakeVisible (*master);
        addAndMakeVisible (meterView);

        // Item ids start at 1 because JUCE keeps 0 for no selection. Id 1 is the automatic choice
        // and the device names follow from 2, as they were when the page was built.
        inputChoice.addItem ("Automatisch (ATEM USB-audio)", 1);
        int id = 2;
        for (const auto& name : zavo::AudioMeter::listInputs())
            inputChoice.addItem (name, id++);
        inputChoice.setSelectedId (1, juce::dontSendNotification);
        addAndMakeVisible (inputChoice);

        for (auto* b : { &startButton, &resetButton })
        {
            zui::styleButton (*b, zui::col::acc);
            addAndMakeVisible (b);
        }
        // One button for both directions, decided by the meter's own running flag and not by the
        // light. Automatic, or no selection, passes an empty name, which makes start search for
        // the input itself. The status it returns isn't needed here because refresh reads
        // getStatus.
        startButton.onClick = [this] {
            if (ctx.meter.running.load())
                ctx.meter.stop();
            else
                ctx.meter.start (inputChoice.getSelectedId() < 2 ? juce::String() : inputChoice.getText());
        };
        resetButton.onClick = [this] { ctx.meter.reset(); };
    }

    AudioPage::~AudioPage()
    {
        // Detaches the holder first, so the viewport no longer refers to it while the members are
        // destroyed.
        viewport.setViewedComponent (nullptr, false);
    }

    void AudioPage::setClock (ChannelStrip::Clock c)
    {
        // Kept as well as handed out, since strips that refresh builds later take their clock from
        // here.
        clock = std::move (c);
        master->clock = clock;
        for (auto* s : strips)
            s->clock = clock;
    }

    // Shares the view among n strips with n - 1 gaps of 8 px. Four strips in 700 px get (700 - 32
    // + 8) / 4 = 169; ten would get 62, are held at 132 and make the view scroll. Zero strips
    // return early, before the division.
    int AudioPage::stripWidth (int n, int viewWidth)
    {
        if (n <= 0)
            return 160;
        return juce::jlimit (132, 170, (viewWidth - 8 * n + 8) / n);
    }

    juce::String AudioPage::stripName (const juce::String& inputName, juce::int64 sourceId)
    {
        if (sourceId == sourceLeft)
            return inputName + " L";
        if (sourceId == sourceRight)
            return inputName + " R";
        return inputName;
    }

    // Adds up what resized hands out. Without the fader that is 426 px for the master and 556 for
    // a source, which has one more knob row and two more buttons.
    int ChannelStrip::neededHeight (bool master)
    {
        // Margins, the name, the knob rows (gain and balance only on a source), the two section
        // buttons, the slot buttons at the foot (one on the master, three on a source) and a fader.
        const int knobRows = (master ? 4 : 5) * 74, sections = 2 * (4 + 24 + 2), slots = (master ? 1 : 3) * 28;
        return 16 + 22 + knobRows + sections + 4 + slots + minFaderHeight;
    }

    int AudioPage::minimumHeight (int width) const
    {
        int need = ChannelStrip::neededHeight (true);
        if (! strips.isEmpty())
        {
            // The width the viewport will get in resized: the page margins, the meter, the master
            // and the two gaps taken off. It is computed from the given width, so the answer
            // doesn't depend on the current layout.
            const int viewW = juce::jmax (0, width - 8 - meterWidth - 8 - masterWidth - 8);
            const int w = stripWidth (strips.size(), viewW);
            const bool scrolls = strips.size() * (w + 8) - 8 > viewW;
            // When the strips don't fit side by side, the scroll bar takes its height from them,
            // so the page needs that much more.
            need = juce::jmax (need, ChannelStrip::neededHeight (false) + (scrolls ? viewport.getScrollBarThickness() : 0));
        }
        return 8 + need;
    }

    // Works from the right edge inwards: meter panel, master, and the strips in what is left. The
    // panel rectangles are collected again on each call, hence the clear.
    void AudioPage::resized()
    {
        panels.clear();
        auto area = getLocalBounds().reduced (4);

        const auto meterPanel = area.removeFromRight (meterWidth);
        panels.emplace_back (meterPanel, "METER (ATEM-AUDIO OP DEZE PC)");
        auto inner = meterPanel.withTrimmedLeft (12).withTrimmedRight (12).withTrimmedTop (30).withTrimmedBottom (12);
        inputChoice.setBounds (inner.removeFromTop (28));
        inner.removeFromTop (6);
        auto buttonRow = inner.removeFromTop (32);
        const int half = buttonRow.getWidth() / 2;
        startButton.setBounds (buttonRow.removeFromLeft (half).withTrimmedRight (4));
        resetButton.setBounds (buttonRow.withTrimmedLeft (4));
        // Taken from the foot before the meter view gets the remaining space.
        statusLabel.setBounds (inner.removeFromBottom (40));
        inner.removeFromTop (8);
        meterView.setBounds (inner);

        area.removeFromRight (8);
        master->setBounds (area.removeFromRight (masterWidth));
        area.removeFromRight (8);
        // Lies over the top of the strip area; refresh shows it while no Fairlight audio is known.
        infoLabel.setBounds (area.withHeight (juce::jmin (30, area.getHeight())));
        viewport.setBounds (area);
        // Has to follow the viewport's new bounds, from which the strip widths and heights are
        // computed.
        layoutStrips();
    }

    void AudioPage::layoutStrips()
    {
        const int n = strips.size();
        const int viewW = viewport.getWidth();
        const int w = stripWidth (n, viewW);
        // The last strip has no gap after it. With no strips this is -8, which the jmax for the
        // holder's width absorbs.
        const int content = n * (w + 8) - 8;
        // Leaves room for the horizontal bar when the strips overflow, so the bar doesn't cover
        // their lowest button.
        const int h = content > viewW ? viewport.getHeight() - viewport.getScrollBarThickness() : viewport.getHeight();
        for (int i = 0; i < n; ++i)
            strips[i]->setBounds (i * (w + 8), 0, w, juce::jmax (0, h));
        stripHolder.setSize (juce::jmax (viewW, content), juce::jmax (0, h));
    }

    void AudioPage::refresh()
    {
        const auto sources = ctx.atem.getAudioSources();

        const bool known = ctx.atem.fairlightKnown.load();
        infoLabel.setVisible (! known);
        infoLabel.setText (ctx.atem.connected.load() ? "Deze ATEM stuurt geen Fairlight-audio door."
                                                     : "Verbind eerst met je ATEM (IP-adres bovenin).",
                           juce::dontSendNotification);

        // A fingerprint of the ids in list order. While it stays the same the strips are kept, and
        // with them a drag in progress; a source that is added, removed or moved changes it.
        juce::String sig;
        for (const auto& s : sources)
            sig << s.inputId << "/" << juce::String (s.sourceId) << ";";
        if (sig != signature)
        {
            signature = sig;
            strips.clear();
            for (int j = 0; j < (int) sources.size(); ++j)
            {
                const auto& s = sources[(size_t) j];
                auto* strip = strips.add (new ChannelStrip (ctx, j, stripName (ctx.atem.getInputName (s.inputId), s.sourceId)));
                strip->clock = clock;
                stripHolder.addAndMakeVisible (strip);
            }
            // The number of strips sets their width, so the page is laid out again before the
            // owner is told. The callback comes last because minimumHeight counts the new strips
            // and checks whether they scroll.
            resized();
            if (onMinimumHeightChanged)
                onMinimumHeightChanged();
        }

        // Comes after the rebuild, so new strips show their real values in this same pass.
        for (auto* s : strips)
            s->refresh();
        master->refresh();
        meterView.repaint();

        // Taken from the meter and not from the last click, so a start that failed leaves the
        // button unlit and still reading START METER.
        const bool running = ctx.meter.running.load();
        setLit (startButton, running);
        const juce::String startText = running ? "STOP METER" : "START METER";
        if (startButton.getButtonText() != startText)
            startButton.setButtonText (startText);
        const auto status = ctx.meter.getStatus();
        if (statusLabel.getText() != status)
            statusLabel.setText (status, juce::dontSendNotification);
    }
}
