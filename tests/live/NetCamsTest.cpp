#include "live/core/PublisherGate.h"
#include "live/core/SvxNetCams.h"
#include "platform/SecretStore.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace
{
    using svx::zavo::NetCam;
    using svx::zavo::NetCams;
    using svx::zavo::TileSource;

    using ztest::waitFor;

    juce::MemoryBlock jpeg (int w, int h)
    {
        juce::Image im (juce::Image::RGB, w, h, true);
        juce::Graphics (im).fillAll (juce::Colours::orange);
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (im, out);
        return out.getMemoryBlock();
    }

    class NetCamsTest : public ztest::TempHomeTest
    {
    protected:
        void TearDown() override { NetCam::ffmpegForTest = juce::File(); }

        juce::File writeCamerasXml (const juce::String& text)
        {
            auto f = NetCams::file();
            f.getParentDirectory().createDirectory();
            f.replaceWithText (text);
            return f;
        }

        // A stand-in FFmpeg: appends its arguments to args.txt (one per line, then "--"), runs body.
        juce::File fakeFfmpeg (const juce::String& body)
        {
            auto dir = tempHome.home().getChildFile ("fake");
            dir.createDirectory();
            auto exe = dir.getChildFile ("ffmpeg");
            exe.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + args().getFullPathName()
                                 + "'; done\necho -- >> '" + args().getFullPathName() + "'\n" + body + "\n", false, false, "\n");
            ::chmod (exe.getFullPathName().toRawUTF8(), 0755);
            return exe;
        }

        juce::File args() const { return tempHome.home().getChildFile ("args.txt"); }
        juce::File pictureFile() const { return tempHome.home().getChildFile ("pic.jpg"); }
        int runs() const
        {
            int n = 0;
            for (const auto& l : juce::StringArray::fromLines (args().loadFileAsString()))
                n += l == "--" ? 1 : 0;
            return n;
        }
    };
}

TEST (TileSourceTest, TextForm)
{
    struct Case { const char* text; int kind; int index; };
    const Case cases[] = { { "3:2", 3, 2 }, { "4", 4, 0 }, { "", 0, 0 }, { "4:7", 4, 7 }, { "x:y", 0, 0 }, { "2abc:5zz", 2, 5 } };
    for (const auto& c : cases)
    {
        const auto t = TileSource::fromString (c.text);
        EXPECT_EQ (t.kind, c.kind) << c.text;
        EXPECT_EQ (t.index, c.index) << c.text;
    }
    EXPECT_EQ ((TileSource { 4, 7 }).toString(), "4:7");
}

TEST_F (NetCamsTest, CamerasFileIsReadWithItsRules)
{
    {
        NetCams cams;   // no file: constructed values, default tiles, nothing written
        EXPECT_EQ (cams.cols, 3);
        EXPECT_EQ (cams.rows, 2);
        EXPECT_EQ (cams.mode, 0);
        EXPECT_EQ (cams.sources[5].toString(), "3:4");
        EXPECT_EQ (cams.sources[6].toString(), "0:0");
        EXPECT_FALSE (NetCams::file().exists());
    }
    writeCamerasXml ("<ZavoPanelCameras cols=\"9\" rows=\"0\" mode=\"7\" t7=\"4:1\"><cam1 name=\"Hal\" url=\" rtsp://nas/1 \"/>"
                     "<cam2 url=\"   \"/></ZavoPanelCameras>");
    {
        NetCams cams;
        EXPECT_EQ (cams.cols, 4);
        EXPECT_EQ (cams.rows, 1);
        EXPECT_EQ (cams.mode, 3);
        const char* tiles[] = { "1:0", "2:0", "3:1", "3:2", "3:3", "3:4", "0:0", "4:1" };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (cams.sources[(size_t) i].toString(), tiles[i]) << i;
        EXPECT_TRUE (cams.isConfigured (1));
        EXPECT_FALSE (cams.isConfigured (2));   // blanks only
        EXPECT_FALSE (cams.isConfigured (8));
        EXPECT_EQ (cams.label (1), "Hal");
        EXPECT_EQ (cams.label (0), "Netwerkcamera 1");
        EXPECT_EQ (cams.label (9), "Netwerkcamera 10");
    }
    writeCamerasXml ("<ZavoPanelCameras mode=\"-5\"/>");
    EXPECT_EQ (NetCams().mode, -1);
    writeCamerasXml ("<ZavoPanelCameras mode=");
    EXPECT_EQ (NetCams().mode, 0);
}

TEST_F (NetCamsTest, ACameraLoginIsKeptOutOfTheFile)
{
    writeCamerasXml ("<ZavoPanelCameras><cam0 name=\"Deur\" url=\"rtsp://admin:geheim1@cam/1\"/></ZavoPanelCameras>");
    {
        NetCams cams;
        EXPECT_EQ (cams.entries[0].url, "rtsp://cam/1");
        EXPECT_EQ (cams.ffmpegAddress (0), "rtsp://admin:geheim1@cam/1");
        cams.setEntry (3, "Tuin", " http://u:p@host:8080/a@b ");
        EXPECT_EQ (cams.entries[3].url, "http://host:8080/a@b");
        EXPECT_EQ (cams.ffmpegAddress (3), "http://u:p@host:8080/a@b");
        cams.sources[9] = { 4, 3 };
        cams.save();
    }
    const auto text = NetCams::file().loadFileAsString();
    EXPECT_FALSE (text.contains ("geheim1"));
    EXPECT_FALSE (text.contains ("u:p"));
    EXPECT_TRUE (text.contains ("rtsp://cam/1"));
    NetCams again;
    EXPECT_EQ (again.ffmpegAddress (0), "rtsp://admin:geheim1@cam/1");
    EXPECT_EQ (again.ffmpegAddress (3), "http://u:p@host:8080/a@b");
    EXPECT_EQ (again.label (3), "Tuin");
    EXPECT_EQ (again.sources[9].toString(), "4:3");
}

TEST_F (NetCamsTest, TileRectanglesOfEachLayout)
{
    NetCams cams;
    const juce::Rectangle<int> area (0, 0, 1000, 600);
    struct Case { int mode; int cols; int rows; std::vector<juce::Rectangle<int>> rects; };
    const Case cases[] = {
        { 0, 3, 2, { { 0, 0, 500, 400 }, { 500, 0, 500, 400 }, { 0, 400, 250, 200 }, { 250, 400, 250, 200 }, { 500, 400, 250, 200 }, { 750, 400, 250, 200 } } },
        { 1, 3, 2, { { 0, 0, 500, 300 }, { 500, 0, 500, 300 }, { 0, 300, 250, 150 }, { 250, 300, 250, 150 }, { 500, 300, 250, 150 }, { 750, 300, 250, 150 },
                     { 0, 450, 250, 150 }, { 250, 450, 250, 150 }, { 500, 450, 250, 150 }, { 750, 450, 250, 150 } } },
        { 2, 3, 2, { { 0, 0, 750, 600 }, { 750, 0, 250, 150 }, { 750, 150, 250, 150 }, { 750, 300, 250, 150 }, { 750, 450, 250, 150 } } },
        { 3, 3, 2, { { 0, 0, 1000, 450 }, { 0, 450, 250, 150 }, { 250, 450, 250, 150 }, { 500, 450, 250, 150 }, { 750, 450, 250, 150 } } },
        { -1, 3, 2, { { 0, 0, 333, 300 }, { 333, 0, 333, 300 }, { 666, 0, 333, 300 }, { 0, 300, 333, 300 }, { 333, 300, 333, 300 }, { 666, 300, 333, 300 } } },
        { -1, 0, 2, {} },
    };
    for (const auto& c : cases)
    {
        cams.mode = c.mode;
        cams.cols = c.cols;
        cams.rows = c.rows;
        const auto got = cams.tileRects (area);
        ASSERT_EQ ((size_t) got.size(), c.rects.size()) << c.mode;
        for (size_t i = 0; i < c.rects.size(); ++i)
            EXPECT_EQ (got[(int) i], c.rects[i]) << "mode " << c.mode << " tile " << i;
    }
    cams.mode = 2;
    EXPECT_EQ (cams.tileRects ({ 10, 20, 1000, 600 })[1], juce::Rectangle<int> (760, 20, 250, 150));
}

TEST (NetCamTest, FfmpegArguments)
{
    EXPECT_EQ (NetCam::buildArgs ("/x/ffmpeg", "RTSP://cam/1").joinIntoString (" "),
               "/x/ffmpeg -hide_banner -loglevel quiet -rtsp_transport tcp -i RTSP://cam/1 -an -vf fps=12,scale=640:-2 -f image2pipe -vcodec mjpeg -q:v 6 -");
    EXPECT_EQ (NetCam::buildArgs ("/x/ffmpeg", "http://x").joinIntoString (" "),
               "/x/ffmpeg -hide_banner -loglevel quiet -i http://x -an -vf fps=12,scale=640:-2 -f image2pipe -vcodec mjpeg -q:v 6 -");
}

TEST (NetCamTest, PicturesAreCutAtTheirMarkers)
{
    const auto a = jpeg (32, 16), b = jpeg (48, 24);
    juce::MemoryBlock stream;
    stream.append ("junk\xFF\xD9", 6);   // before any start marker: dropped, an end without start ignored
    stream.append (a.getData(), a.getSize());
    stream.append (b.getData(), b.getSize());
    juce::MemoryBlock garbage ("\xFF\xD8nonsense\xFF\xD9", 12);
    stream.append (garbage.getData(), garbage.getSize());

    NetCam cam;
    juce::MemoryBlock buffer;
    int decoded = 0;
    const auto* bytes = static_cast<const char*> (stream.getData());
    for (size_t at = 0; at < stream.getSize(); at += 100)   // in blocks that cut pictures apart
    {
        buffer.append (bytes + at, std::min ((size_t) 100, stream.getSize() - at));
        decoded += cam.takePictures (buffer);
        EXPECT_LT (buffer.getSize(), (size_t) 4 * 1024);
    }
    EXPECT_EQ (decoded, 2);
    EXPECT_EQ (cam.frameCount(), 2);
    EXPECT_EQ (cam.getLatest().getWidth(), 48);
    EXPECT_EQ (buffer.getSize(), 0u);
}

TEST_F (NetCamsTest, CameraRunsTheProgramAndReportsWhatCame)
{
    const auto pic = jpeg (64, 32);
    pictureFile().replaceWithData (pic.getData(), pic.getSize());
    const auto p = pictureFile().getFullPathName();
    NetCam::ffmpegForTest = fakeFfmpeg ("printf 'garbage'\nhead -c 50 '" + p + "'\nsleep 0.2\ntail -c +51 '" + p + "'\ncat '" + p + "'\nsleep 0.2");
    NetCams cams;
    cams.setEntry (0, "", "RTSP://127.0.0.1:8554/cam");
    cams.setWanted (1);
    EXPECT_TRUE (waitFor ([&] { return cams.cams[0].getStatus() == "Stream gestopt - opnieuw proberen"; }, 5000)) << cams.cams[0].getStatus();
    EXPECT_EQ (cams.cams[0].frameCount(), 2);
    auto lines = juce::StringArray::fromLines (args().loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_EQ (lines.joinIntoString (" "),
               NetCam::buildArgs ("", "RTSP://127.0.0.1:8554/cam").joinIntoString (" ").substring (1) + " --");
    cams.setWanted (0);
    EXPECT_FALSE (cams.cams[0].running.load());
    EXPECT_EQ (cams.cams[0].getStatus(), "Uit");
    EXPECT_EQ (cams.cams[0].frameCount(), 2);   // the last picture stays
}

TEST_F (NetCamsTest, CameraStatusesWhenNothingComes)
{
    NetCam::ffmpegForTest = fakeFfmpeg ("exit 1");
    NetCams cams;
    cams.setEntry (0, "", "http://127.0.0.1:9/x");
    cams.setWanted (1);
    EXPECT_TRUE (waitFor ([&] { return cams.cams[0].getStatus() == "Geen beeld (klopt de URL? bereikbaar via VPN?)"; }, 5000)) << cams.cams[0].getStatus();
    cams.stopAll();

    auto notRunnable = tempHome.home().getChildFile ("plain");
    notRunnable.replaceWithText ("not a program");
    NetCam::ffmpegForTest = notRunnable;
    cams.setWanted (1);
    EXPECT_TRUE (waitFor ([&] { return cams.cams[0].getStatus() == "Kan ffmpeg niet starten"; }, 5000)) << cams.cams[0].getStatus();
    cams.stopAll();

    // No program of its own, none of the instrument's and none on the PATH.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto empty = tempHome.home().getChildFile ("emptybin");
    empty.createDirectory();
    ::setenv ("PATH", empty.getFullPathName().toRawUTF8(), 1);
    NetCam::ffmpegForTest = tempHome.home().getChildFile ("missing");
    cams.setWanted (1);
    EXPECT_TRUE (waitFor ([&] { return cams.cams[0].getStatus() == "ffmpeg ontbreekt: installeer de stream server (STREAM & REC)"; }, 5000))
        << cams.cams[0].getStatus();
    cams.stopAll();
    ::setenv ("PATH", path.toRawUTF8(), 1);
}

TEST_F (NetCamsTest, OnlyWantedConfiguredCamerasRunAndEachStartsOnce)
{
    NetCam::ffmpegForTest = fakeFfmpeg ("exec sleep 30");
    NetCams cams;
    cams.setEntry (0, "", "http://127.0.0.1:9/a");
    cams.setEntry (1, "", "    ");
    cams.setWanted (3);
    cams.setWanted (3);
    EXPECT_TRUE (cams.cams[0].isThreadRunning());
    EXPECT_FALSE (cams.cams[1].isThreadRunning());
    EXPECT_TRUE (waitFor ([&] { return runs() == 1; }, 3000));
    juce::Thread::sleep (300);
    EXPECT_EQ (runs(), 1);

    // A changed address restarts it.
    cams.setEntry (0, "", "http://127.0.0.1:9/b");
    cams.setWanted (1);
    EXPECT_TRUE (waitFor ([&] { return runs() == 2; }, 3000));
    const auto t0 = juce::Time::getMillisecondCounter();
    cams.setWanted (0);
    EXPECT_LT (juce::Time::getMillisecondCounter() - t0, 3000u);
    EXPECT_FALSE (cams.cams[0].isThreadRunning());
}

TEST_F (NetCamsTest, ACameraServedByFfmpegOnLoopback)
{
    const juce::File ffmpeg ("/usr/bin/ffmpeg");
    ASSERT_TRUE (ffmpeg.existsAsFile());
    const auto port = zlive::PublisherGate::freeLoopbackPort();
    const auto address = "http://127.0.0.1:" + juce::String (port) + "/cam.mjpg";
    zplat::ChildProcess camera;
    ASSERT_TRUE (camera.start ({ ffmpeg.getFullPathName(), "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                 "testsrc=size=320x240:rate=10", "-t", "20", "-c:v", "mjpeg", "-f", "mpjpeg", "-listen", "1", address },
                               zplat::ChildProcess::captureNone));
    juce::Thread::sleep (500);
    NetCam::ffmpegForTest = ffmpeg;
    NetCams cams;
    cams.setEntry (0, "Test", address);
    cams.setWanted (1);
    EXPECT_TRUE (waitFor ([&] { return cams.cams[0].frameCount() >= 3; }, 12000)) << cams.cams[0].getStatus();
    EXPECT_EQ (cams.cams[0].getStatus(), "Live");
    EXPECT_EQ (cams.cams[0].getLatest().getWidth(), 640);
    EXPECT_EQ (cams.cams[0].getLatest().getHeight(), 480);
    cams.stopAll();
    camera.kill();
}
