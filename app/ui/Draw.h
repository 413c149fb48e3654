#pragma once

#include "platform/TextFit.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Stateless drawing functions shared by every page: rack panels, glows, pads, knobs, LCD panels
// and LED meters, all in the colours of the current look. They keep no caches and allocate only
// the paths, fonts and gradients of the call, so meters may repaint them 30 times a second.
namespace zdaw
{
    // What lies under a page where the window shows it: the window's opaque picture (RGB, or
    // ARGB with every pixel opaque), where the page's top left lies in it, and a key of what it
    // shows, which the window changes whenever the picture does. A page handed one is opaque and
    // puts what it draws see-through over the picture itself.
    struct Underlay
    {
        juce::Image picture;
        juce::Point<int> origin;
        uint64_t key = 0;
    };

    // A rack panel face: a gradient from the raised to the lower face with a hairline on top
    // (a translucent black sheet in the see-through theme).
    void fillRack (juce::Graphics& g, juce::Rectangle<float> r);

    // Three translucent rounded layers around r, outermost first; nothing while glows are off.
    void glowRect (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float spread,
                   float radius);

    // A slotted screw head of 8 px centred on (x, y).
    void screw (juce::Graphics& g, float x, float y);

    // Draws a picture unscaled with its top left at (x, y), at whole pixels, as drawImageAt
    // does (at full opacity), for no more than the pixels the clip region lets through: drawImageAt clips the
    // picture's whole placement against every area of the region, which against the many small
    // areas of a frame of moving meters costs more than the pixels.
    void drawPicture (juce::Graphics& g, const juce::Image& picture, int x, int y);

    // Puts a premultiplied ARGB picture over an opaque one (RGB, or ARGB with every pixel
    // opaque) into an RGB picture: out's pixels in area become top's pixels at area + topAt
    // drawn over under's at area + underAt, to the bit as the framework draws top over under at
    // full opacity (then drawing out costs the framework a copy, where top over what lies below
    // costs it a blend pixel by pixel). The area is clipped to what all three hold.
    void blendOver (juce::Image& out, juce::Rectangle<int> area, const juce::Image& top, juce::Point<int> topAt,
                    const juce::Image& under, juce::Point<int> underAt);

    // The same for a run of n pixels at the given addresses: out RGB, top premultiplied ARGB,
    // under RGB (underStride 3) or opaque ARGB (4), each in the framework's pixel layout.
    void blendRun (uint8_t* out, const uint8_t* top, const uint8_t* under, int underStride, int n);

    // An LCD panel: a dark bezel with rounded glass and scan lines.
    void drawLcd (juce::Graphics& g, juce::Rectangle<float> r);

    // Bold monospaced LCD text, shrunk to fit r's width (never below 7 pt) and glowing while
    // glows are on.
    void lcdText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, float size,
                  juce::Justification just);

    // An LED meter of count segments 2 px apart, lime up to 72 %, yellow up to 90 %, red above;
    // level 0 .. 1. Vertical meters count from the bottom. One segment (or none) never divides
    // by zero: a single segment sits at the meter's bottom (t = 0).
    void drawSegments (juce::Graphics& g, juce::Rectangle<float> r, float level, int count, bool vertical);
    // How many of count segments drawSegments lights for a level (none for a level that is not a
    // number), so that a part can tell whether a meter's picture changed.
    int litSegments (float level, int count);

    // The colour of segment i of count (the t = i / (count - 1) rule above).
    juce::Colour segmentColour (int index, int count);

    // A pad face: lit in the colour with a glow, else raised (pressed: sunken and 1.5 px lower).
    void drawPad (juce::Graphics& g, juce::Rectangle<float> r, bool lit, juce::Colour colour, bool pressed,
                  float radius);

    // A knob with its value arc from the start (the middle when bipolar) to value 0 .. 1, which
    // runs from -0.75 pi to +0.75 pi clockwise from the top.
    void drawKnob (juce::Graphics& g, juce::Rectangle<float> r, float value, juce::Colour colour, bool bipolar);

    // The knob angle of a value: -0.75 pi at 0 to +0.75 pi at 1, clockwise from the top.
    inline float knobAngle (float value)
    {
        return value * 1.5f * juce::MathConstants<float>::pi - 0.75f * juce::MathConstants<float>::pi;
    }
}
