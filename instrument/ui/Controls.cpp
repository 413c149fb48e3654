/*
 * Builds the editor's parameter controls from JUCE components and ties them to the parameter tree.
 * Most constructors set up a child widget and then create an attachment, which from then on
 * carries values both ways between widget and parameter. The segmented bar has no child widget: a
 * click sets the parameter, and the parameter's callback updates the index that is painted. Layout
 * and painting work out their strips separately from the same limits, so the two must be changed
 * together. Sizes are clamped at zero so that a very small component still gets valid bounds.
 */
#include "instrument/ui/Controls.h"
#include "platform/TextFit.h"

#include "instrument/params/Params.h"

#include <cmath>

namespace zui
{
    int segmentAt (int x, int width, int n)
    {
        if (n <= 0 || width <= 0)
            return -1;
        const double segment = (double)width / (double)n;
        // With width 100 and 3 segments a segment is 33.3 wide: x = 50 gives 1, x = 100 gives 3
        // and is clamped to 2, and x = -40 is clamped to 0. The quotient is held in a long long
        // because a far-off x on a narrow bar with many segments can exceed an int.
        const auto i = static_cast<long long> ((double)x / segment);
        return (int)juce::jlimit (0ll, (long long)n - 1, i);
    }

    namespace
    {
        // The default value of a parameter in its own range; 0 when the tree does not have it.
        double defaultOf (Tree& state, const juce::String& id)
        {
            if (auto* p = state.getParameter (id))
                return p->convertFrom0to1 (p->getDefaultValue());
            return 0.0;
        }

        juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
        {
            return {juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h)};
        }
    } // namespace

    //==============================================================================
    Knob::Knob (Tree& state, const juce::String& paramId, const juce::String& text, juce::Colour colour,
                bool bipolar)
        : label (text)
    {
        getProperties().set ("paramId", paramId);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The angles are in radians clockwise from the top: 225 degrees is the lower left and 495
        // the lower right, a sweep of 270 degrees. The last argument stops the drag at the ends
        // instead of letting it jump from one to the other.
        slider.setRotaryParameters (3.926991f, 8.63938f, true);
        slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        slider.setColour (juce::Slider::textBoxTextColourId, Colours::text);
        slider.getProperties().set ("bipolar", bipolar);
        // There is no text box, so this bubble shows the value, both while dragging and while the
        // mouse rests on the knob.
        slider.setPopupDisplayEnabled (true, true, nullptr, 1200);
        // A drag of 220 pixels covers the whole range. With velocity mode off the speed of the
        // mouse does not count, so 110 pixels is half the range.
        slider.setMouseDragSensitivity (220);
        slider.setVelocityBasedMode (false);
        addAndMakeVisible (slider);
        attachment = std::make_unique<Tree::SliderAttachment> (state, paramId, slider);
        // Comes after the attachment, which sets the slider's range and a return value of its own.
        // An unknown id leaves the slider without a parameter and without a return value set here.
        if (state.getParameter (paramId) != nullptr)
            slider.setDoubleClickReturnValue (true, defaultOf (state, paramId),
                                              juce::ModifierKeys::altModifier);
    }

    // Members are destroyed in reverse order. The attachment is declared after the slider, so it
    // stops listening before the slider goes; the other controls rely on the same order.
    Knob::~Knob() = default;

    // Keeps up to 16 pixels at the bottom for the caption and centres the largest square that fits
    // in the rest. At 60 by 80 the area is 64 high, the side 60 and the slider sits at (0, 2).
    // paint uses the same strip height.
    void Knob::resized()
    {
        const int strip = std::min (getHeight(), 16);
        const int areaH = getHeight() - strip;
        const int side = std::min (getWidth(), areaH);
        slider.setBounds ((getWidth() - side) / 2, (areaH - side) / 2, side, side);
    }

    void Knob::paint (juce::Graphics& g)
    {
        const int strip = std::min (getHeight(), 16);
        g.setColour (Colours::dimText.brighter (0.3f));
        g.setFont (uiFont (11.5f, true));
        zfit::drawText (g, label.toUpperCase(), 0, getHeight() - strip, getWidth(), strip,
                        juce::Justification::centred, true);
    }

    //==============================================================================
    Toggle::Toggle (Tree& state, const juce::String& paramId, const juce::String& label, juce::Colour colour)
    {
        button.setButtonText (label.toUpperCase());
        button.setColour (juce::ToggleButton::tickColourId, colour);
        addAndMakeVisible (button);
        attachment = std::make_unique<Tree::ButtonAttachment> (state, paramId, button);
    }

    Toggle::~Toggle() = default;

    void Toggle::resized()
    {
        // The button is at most 30 high and centred: in a height of 50 it starts at 10.
        const int h = std::min (getHeight(), 30);
        button.setBounds (0, (getHeight() - h) / 2, getWidth(), h);
    }

    //==============================================================================
    Choice::Choice (Tree& state, const juce::String& paramId, const juce::String& text, juce::Colour colour)
        : label (text)
    {
        // The items must be there before the attachment is made, since it selects one by its
        // position when it sets the first value. Ids start at 1 because a combo box uses 0 for no
        // selection. A parameter of another type leaves the box empty.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (paramId)))
            box.addItemList (choice->choices, 1);
        box.setColour (juce::ComboBox::arrowColourId, colour);
        addAndMakeVisible (box);
        attachment = std::make_unique<Tree::ComboBoxAttachment> (state, paramId, box);
    }

    Choice::~Choice() = default;

    void Choice::resized()
    {
        // Without a caption the box is centred in the full height. At a height of 50 it starts at
        // 13 without a caption; with one, 14 pixels go to the strip and it starts at 14 + (36 -
        // 24) / 2 = 20.
        const int strip = label.isEmpty() ? 0 : std::min (getHeight(), 14);
        const int rest = getHeight() - strip;
        const int h = std::min (rest, 24);
        box.setBounds (0, strip + (rest - h) / 2, getWidth(), h);
    }

    void Choice::paint (juce::Graphics& g)
    {
        if (label.isEmpty())
            return;
        g.setColour (Colours::dimText.brighter (0.3f));
        g.setFont (uiFont (11.0f, true));
        zfit::drawText (g, label.toUpperCase(), 0, 0, getWidth(), std::min (getHeight(), 14),
                        juce::Justification::centredLeft, true);
    }

    //==============================================================================
    Segmented::Segmented (Tree& state, const juce::String& paramId, const juce::StringArray& captions,
                          juce::Colour selectedColour)
        : labels (captions), colour (selectedColour)
    {
        getProperties().set ("paramId", paramId);
        if (auto* p = state.getParameter (paramId))
        {
            attachment = std::make_unique<juce::ParameterAttachment> (
                *p,
                [this] (float v)
                {
                    // The callback receives the value in the parameter's own range, not 0..1, so
                    // it can serve directly as a segment number.
                    index = (int)std::nearbyint (v); // halves to even
                    repaint();
                },
                nullptr);
            // Calls the callback once with the present value; without it the bar would show
            // segment 0 until the parameter next changed.
            attachment->sendInitialUpdate();
        }
    }

    Segmented::~Segmented() = default;

    void Segmented::mouseDown (const juce::MouseEvent& e)
    {
        if (attachment == nullptr)
            return;
        const int segment = segmentAt (e.x, getWidth(), labels.size());
        // Sends begin, change and end as one gesture, so a host can record the click as one edit.
        // index is not set here: it follows through the attachment's callback, as it does for
        // changes from elsewhere.
        if (segment >= 0)
            attachment->setValueAsCompleteGesture ((float)segment);
    }

    void Segmented::paint (juce::Graphics& g)
    {
        const auto local = getLocalBounds().toFloat();
        // The half-pixel inset puts the one-pixel outline on whole pixels instead of blurring it
        // over two.
        const juce::Rectangle<float> b (0.5f, 0.5f, std::max (local.getWidth() - 1.0f, 0.0f),
                                        std::max (local.getHeight() - 1.0f, 0.0f));
        g.setColour (fieldBg());
        g.fillRoundedRectangle (b, 4.0f);

        const int n = labels.size();
        if (n > 0)
        {
            // At a width of 201 with 4 segments the inner width is 200, a segment 50 and a cell
            // 46, with left edges at 2.5, 52.5 and so on. Clicks divide the full width instead,
            // which moves a boundary by at most half a pixel.
            const float sw = b.getWidth() / (float)n;
            const float cw = std::max (sw - 4.0f, 0.0f);
            const float ch = std::max (b.getHeight() - 4.0f, 0.0f);
            const float ct = b.getY() + 2.0f;
            // The text grows with the cell up to 13: a cell 20 high gives 11, one 30 high would
            // give 16.5 and is held at 13.
            g.setFont (uiFont (std::min (0.55f * ch, 13.0f), true));
            for (int i = 0; i < n; ++i)
            {
                const float cx = b.getX() + 2.0f + (float)i * sw;
                // An index outside the captions simply highlights no segment.
                const bool selected = i == index;
                if (selected)
                {
                    // The glow is drawn first and reaches 1.5 pixels past the cell, so that the
                    // solid fill leaves only its rim visible.
                    g.setColour (colour.withAlpha (0.25f));
                    g.fillRoundedRectangle (cx - 1.5f, ct - 1.5f, cw + 3.0f, ch + 3.0f, 4.0f);
                    g.setGradientFill (juce::ColourGradient (colour.brighter (0.25f), cx, ct,
                                                             colour.darker (0.35f), cx, ct + ch, false));
                    g.fillRoundedRectangle (cx, ct, cw, ch, 3.0f);
                }
                g.setColour (selected ? juce::Colour (fixed::darkText) : Colours::dimText);
                zfit::drawFittedText (g, labels[i], roundedRect (cx, ct, cw, ch),
                                      juce::Justification::centred, 1, 0.8f);
            }
        }

        // Drawn last, so the glow of an end segment cannot cover the outline.
        g.setColour (outlineCol());
        g.drawRoundedRectangle (b, 4.0f, 1.0f);
    }

    //==============================================================================
    StepColumn::StepColumn (Tree& state, int stepIndex) : step (stepIndex)
    {
        noteBar.setSliderStyle (juce::Slider::LinearBarVertical);
        noteBar.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        noteBar.setColour (juce::Slider::trackColourId, Colours::seq);
        noteBar.setMouseDragSensitivity (160);
        addAndMakeVisible (noteBar);
        noteAttachment =
            std::make_unique<Tree::SliderAttachment> (state, zavo::stepId (step, "note"), noteBar);
        // Returns the note to 0, whatever the parameter's default is. It has to follow the
        // attachment, which sets the default as the return value.
        noteBar.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

        // The table holds pointers to the members, so the loop fills the column's own buttons and
        // attachments and nothing refers to the table afterwards.
        const struct
        {
            juce::ToggleButton* button;
            const char* text;
            juce::Colour colour;
            const char* suffix;
            std::unique_ptr<Tree::ButtonAttachment>* attachment;
        } switches[] = {{&gateButton, "GATE", Colours::filter, "gate", &gateAttachment},
                        {&accButton, "ACC", Colours::osc, "acc", &accAttachment},
                        {&slideButton, "SLIDE", Colours::mod, "slide", &slideAttachment}};
        for (const auto& s : switches)
        {
            s.button->setButtonText (s.text);
            s.button->setColour (juce::ToggleButton::tickColourId, s.colour);
            addAndMakeVisible (*s.button);
            *s.attachment =
                std::make_unique<Tree::ButtonAttachment> (state, zavo::stepId (step, s.suffix), *s.button);
        }
    }

    StepColumn::~StepColumn() = default;

    juce::String StepColumn::numberText (int stepIndex)
    {
        return juce::String (stepIndex + 1).paddedLeft ('0', 2);
    }

    // From top to bottom: up to 20 pixels for the number and lamp, the note bar, and up to 66 for
    // three switches of 22. At a height of 200 the inner area is 194, which leaves 108 for the
    // bar; with its 2-pixel margins it starts at 25 and is 104 high. In a short column the bar is
    // the first to shrink away.
    void StepColumn::resized()
    {
        auto area = getLocalBounds();
        area = {area.getX() + 4, area.getY() + 3, std::max (area.getWidth() - 8, 0),
                std::max (area.getHeight() - 6, 0)};
        area.removeFromTop (std::min (area.getHeight(), 20));
        auto switches = area.removeFromBottom (std::min (area.getHeight(), 66));
        noteBar.setBounds (area.getX(), area.getY() + 2, area.getWidth(), std::max (area.getHeight() - 4, 0));
        // Rows are taken from the bottom up, so the reversed list puts GATE on top and SLIDE
        // lowest.
        for (auto* b : {&slideButton, &accButton, &gateButton})
        {
            auto row = switches.removeFromBottom (std::min (switches.getHeight(), 22));
            b->setBounds (row.getX(), row.getY() + 1, row.getWidth(), std::max (row.getHeight() - 2, 0));
        }
    }

    void StepColumn::paint (juce::Graphics& g)
    {
        const auto body = getLocalBounds().toFloat();
        g.setColour (current ? juce::Colour (0xff2f333b) : fieldBg());
        g.fillRoundedRectangle (body, 5.0f);
        // Lightens every other group of four to make the beats visible: steps 0 to 3 and 8 to 11
        // are lighter. Step 9 gives 9 / 4 = 2, which is even.
        if ((step / 4) % 2 == 0)
        {
            g.setColour (juce::Colours::white.withAlpha (0.025f));
            g.fillRoundedRectangle (body, 5.0f);
        }

        const int hh = std::min (getHeight(), 22);
        const float centre = (float)hh / 2.0f;
        if (current)
        {
            g.setColour (Colours::fx.withAlpha (0.35f));
            // Halo and lamp share the centre x = 12.5: the halo spans 4 to 21 and the lamp 8 to
            // 17. The halo is drawn first so that the lamp lies on top of it.
            g.fillEllipse (4.0f, centre - 8.5f, 17.0f, 17.0f);
            g.setColour (Colours::fx);
        }
        else
        {
            g.setColour (juce::Colour (0xff3a1726));
        }
        g.fillEllipse (8.0f, centre - 4.5f, 9.0f, 9.0f);

        g.setColour (current ? Colours::text : Colours::dimText);
        g.setFont (uiFont (13.0f, true));
        // The reduced width makes the right-aligned number end 8 pixels before the edge.
        zfit::drawText (g, numberText (step), 0, 0, std::max (getWidth() - 8, 0), hh,
                        juce::Justification::centredRight, true);
    }
} // namespace zui
