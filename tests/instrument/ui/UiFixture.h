#pragma once

#include "instrument/PluginProcessor.h"
#include "instrument/ui/LookAndFeel.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace ztest
{
    // Keeps the kit's process-wide theme state (theme, panel alpha, host theme, the fourteen
    // colours) as it was, and puts it back when it goes: anything that builds an editor applies
    // the saved theme.
    class ThemeGuard
    {
    public:
        ThemeGuard() : savedTheme (zui::theme), savedAlpha (zui::panelAlpha), savedDaw (zui::dawTheme), savedColours (colours()) {}

        ~ThemeGuard()
        {
            zui::theme = savedTheme;
            zui::panelAlpha = savedAlpha;
            zui::dawTheme = savedDaw;
            auto c = pointers();
            for (size_t i = 0; i < c.size(); ++i)
                *c[i] = savedColours[i];
        }

        static std::array<juce::Colour*, 14> pointers()
        {
            using C = zui::Colours;
            return {&C::bg,  &C::panel, &C::panel2, &C::text, &C::dimText, &C::osc,   &C::filter,
                    &C::env, &C::mod,   &C::fx,     &C::seq,  &C::voice,   &C::meter, &C::live};
        }

        static std::array<juce::Colour, 14> colours()
        {
            std::array<juce::Colour, 14> out;
            auto c = pointers();
            for (size_t i = 0; i < c.size(); ++i)
                out[i] = *c[i];
            return out;
        }

    private:
        int savedTheme;
        float savedAlpha;
        int savedDaw;
        std::array<juce::Colour, 14> savedColours;
    };

    // Keeps the theme state as it was before the test (ThemeGuard), and gives the test a real
    // instrument processor (prepared at 48 kHz) whose tree the controls bind to.
    class UiTest : public TempHomeTest
    {
    protected:
        UiTest()
        {
            proc = std::make_unique<ZavoVSTProcessor>();
            proc->setRateAndBufferSizeDetails (48000.0, 256);
            proc->prepareToPlay (48000.0, 256);
        }

        ~UiTest() override { proc.reset(); }

        static std::array<juce::Colour*, 14> pointers() { return ThemeGuard::pointers(); }
        static std::array<juce::Colour, 14> colours() { return ThemeGuard::colours(); }

        static void useTheme (int t, float alpha = 0.35f)
        {
            zui::applyTheme (t);
            zui::panelAlpha = alpha;
        }

        // Sets a parameter by its real value, as the host would.
        void setParam (const juce::String& id, float value)
        {
            auto* p = proc->apvts.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        float param (const juce::String& id) const { return proc->apvts.getRawParameterValue (id)->load(); }

        // The component with its children painted at the given size onto a transparent image.
        static juce::Image render (juce::Component& c, int w, int h)
        {
            c.setBounds (0, 0, w, h);
            return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        }

        // The component's own paint, without its children.
        static juce::Image paintOnly (juce::Component& c, int w, int h)
        {
            c.setBounds (0, 0, w, h);
            juce::Image image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (image);
            c.paint (g);
            return image;
        }

        // A mouse event at a point, with the given modifiers and click count.
        static juce::MouseEvent
        event (juce::Component& c, juce::Point<float> at, int clicks = 1,
               juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &c, &c, now, at, now, clicks, false);
        }

    private:
        ThemeGuard themeGuard; // made before the processor, put back after it has gone

    protected:
        std::unique_ptr<ZavoVSTProcessor> proc;
    };

    // Records the notes put into a keyboard state, in order, while it lives.
    struct NoteRecorder : juce::MidiKeyboardState::Listener
    {
        struct Note
        {
            bool on;
            int channel, note;
            float velocity;
        };

        explicit NoteRecorder (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
        ~NoteRecorder() override { state.removeListener (this); }

        void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
        {
            notes.push_back ({true, channel, note, velocity});
        }

        void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override
        {
            notes.push_back ({false, channel, note, velocity});
        }

        juce::MidiKeyboardState& state;
        std::vector<Note> notes;
    };

    // Colour distance of two colours by channel, alpha included.
    inline int colourDistance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
               std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
    }
} // namespace ztest
