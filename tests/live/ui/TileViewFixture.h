#pragma once

#include "PageFixture.h"

#include "live/ui/SvxLayoutSetup.h"
#include "live/ui/SvxLook.h"
#include "live/ui/SvxVideoView.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitFor.h"

#include <sys/stat.h>

namespace ztest
{
    // The SCHERMEN page's tile view at 1292 x 740 on a container of its own, with a generated
    // multiview (each cell one flat colour) and pictures painted into images to read pixels.
    struct TileViewTest : LivePageTest
    {
        svx::zui::Look look;
        std::unique_ptr<svx::VideoView> view;

        static constexpr int viewW = 1292, viewH = 740;

        void SetUp() override
        {
            makeCtx();
            view = std::make_unique<svx::VideoView> (*ctx);
            view->setLookAndFeel (&look);
            view->setSize (viewW, viewH);
        }

        void TearDown() override
        {
            svx::zavo::NetCam::ffmpegForTest = juce::File();
            view->setLookAndFeel (nullptr);
            view.reset();
            ctx.reset();
        }

        // The cell colours of the generated multiview: preview, program, inputs 1 to 8.
        static juce::Colour cellColour (int cell)
        {
            static const juce::uint32 colours[] = { 0xff206020, 0xff802020, 0xff202080, 0xff208080, 0xff808020,
                                                    0xff602080, 0xff406040, 0xff404060, 0xff604040, 0xff506070 };
            return juce::Colour (colours[juce::jlimit (0, 9, cell)]);
        }

        // A multiview as the switcher's USB output carries it: preview and program in the top
        // half, inputs 1 to 4 and 5 to 8 in two quarter-height bands below.
        static juce::Image multiview (int w = 1920, int h = 1080)
        {
            juce::Image im (juce::Image::RGB, w, h, true);
            juce::Graphics g (im);
            g.setColour (cellColour (0));
            g.fillRect (0, 0, w / 2, h / 2);
            g.setColour (cellColour (1));
            g.fillRect (w / 2, 0, w - w / 2, h / 2);
            for (int m = 1; m <= 8; ++m)
            {
                g.setColour (cellColour (m + 1));
                g.fillRect (((m - 1) % 4) * w / 4, (m <= 4 ? h / 2 : 3 * h / 4), w / 4, h / 4);
            }
            return im;
        }

        juce::Image render (juce::Component& c)
        {
            juce::Image im (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
            juce::Graphics g (im);
            g.fillAll (juce::Colours::black);
            c.paintEntireComponent (g, false);
            return im;
        }
        juce::Image render() { return render (*view); }

        static bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
        {
            return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
                && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
        }

        const svx::VideoView::Tile* tileWithSlot (const std::vector<svx::VideoView::Tile>& list, int slot)
        {
            for (const auto& t : list)
                if (t.slot == slot)
                    return &t;
            return nullptr;
        }

        // A stand-in FFmpeg that writes one JPEG of this colour to its output and then waits.
        juce::File fakeCameraFfmpeg (juce::Colour colour, int w = 320, int h = 180)
        {
            juce::Image im (juce::Image::RGB, w, h, true);
            juce::Graphics (im).fillAll (colour);
            juce::MemoryOutputStream out;
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (1.0f);
            jpeg.writeImageToStream (im, out);
            auto dir = tempHome.home().getChildFile ("fake");
            dir.createDirectory();
            auto picture = dir.getChildFile ("cam-" + colour.toString() + ".jpg");
            picture.replaceWithData (out.getData(), out.getDataSize());
            auto exe = dir.getChildFile ("ffmpeg-" + colour.toString());
            exe.replaceWithText ("#!/bin/sh\ncat '" + picture.getFullPathName() + "'\nexec sleep 30\n", false, false, "\n");
            ::chmod (exe.getFullPathName().toRawUTF8(), 0755);
            return exe;
        }

        // Gives camera i a picture of one colour directly, as its thread would.
        void setCameraPicture (int i, juce::Colour colour, int w = 320, int h = 180)
        {
            juce::Image im (juce::Image::RGB, w, h, true);
            juce::Graphics (im).fillAll (colour);
            auto& cam = ctx->netCams.cams[(size_t) i];
            const juce::ScopedLock sl (cam.frameLock);
            cam.latest = im;
            ++cam.frames;
        }

        // Connects to the simulator with named inputs 1 to 8, program 2 and preview 3.
        void connectWithInputs()
        {
            std::vector<Sim::Record> dump;
            for (int i = 0; i < names.size(); ++i)
                dump.push_back (inputName (i + 1, names[i]));
            dump.push_back (programInput (2));
            dump.push_back (previewInput (3));
            sim.setDumpAfterHello ({ dump });
            connect();
            ASSERT_TRUE (passUntil ([this] { return atem().preview.load() == 3 && atem().program.load() == 2 && atem().hasInputName (8); }));
        }

        static Sim::Record auxReport (int source) { return { "AuxS", Sim::bytesOf ({ 0, 0, source >> 8, source & 0xFF }) }; }

        const juce::StringArray names { "Kansel", "Zaal", "Orgel", "Koor", "Podium", "Balkon", "Doop", "Ingang" };
    };
}
