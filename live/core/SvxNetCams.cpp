#include "live/core/SvxNetCams.h"

#include "live/core/Restreamer.h"
#include "live/core/SvxAtemClient.h"
#include "live/core/SvxShutdownLog.h"
#include "platform/Files.h"
#include "platform/Images.h"
#include "platform/SecretStore.h"
#include "platform/Threads.h"

namespace svx::zavo
{
    namespace
    {
        const char* const product = "Sorvantix";

        juce::String loginEntry (int index) { return "camera" + juce::String (index) + ".login"; }

        juce::File installedFfmpeg()
        {
            const svx::zavo::Restreamer relay;
            return relay.ffmpegExe();
        }
    }

    //==============================================================================
    juce::String TileSource::toString() const
    {
        return juce::String (kind) + ":" + juce::String (index);
    }

    TileSource TileSource::fromString (const juce::String& text)
    {
        TileSource t;
        if (text.containsChar (':'))
        {
            t.kind = text.upToFirstOccurrenceOf (":", false, false).getIntValue();
            t.index = text.fromFirstOccurrenceOf (":", false, false).getIntValue();
        }
        else
        {
            t.kind = text.getIntValue();
        }
        return t;
    }

    //==============================================================================
    juce::File NetCam::ffmpegForTest;

    NetCam::NetCam() : juce::Thread (zplat::threadName ("Sorvantix net cam")) {}

    NetCam::~NetCam() { stop(); }

    void NetCam::stop()
    {
        running = false;
        {
            const juce::ScopedLock sl (procLock);
            if (proc != nullptr)
                proc->kill();
        }
        stopThread (3000);
        setStatus ("Uit");
    }

    void NetCam::setStatus (const juce::String& text)
    {
        const juce::ScopedLock sl (frameLock);
        status = text;
    }

    juce::String NetCam::getStatus() const
    {
        const juce::ScopedLock sl (frameLock);
        return status;
    }

    juce::Image NetCam::getLatest() const
    {
        const juce::ScopedLock sl (frameLock);
        return latest;
    }

    int NetCam::frameCount() const
    {
        const juce::ScopedLock sl (frameLock);
        return frames;
    }

    void NetCam::pause (int ms)
    {
        for (int waited = 0; waited < ms && running.load() && ! threadShouldExit(); waited += 100)
            wait (100);
    }

    juce::StringArray NetCam::buildArgs (const juce::String& exe, const juce::String& address)
    {
        juce::StringArray args { exe, "-hide_banner", "-loglevel", "quiet" };
        if (address.startsWithIgnoreCase ("rtsp"))
            args.addArray ({ "-rtsp_transport", "tcp" });
        args.addArray ({ "-i", address, "-an", "-vf", "fps=12,scale=640:-2", "-f", "image2pipe", "-vcodec", "mjpeg",
                         "-q:v", "6", "-" });
        return args;
    }

    int NetCam::takePictures (juce::MemoryBlock& buffer)
    {
        const auto* bytes = static_cast<const unsigned char*> (buffer.getData());
        const auto size = buffer.getSize();
        size_t used = 0;
        auto start = (size_t) -1;
        auto decoded = 0;
        for (size_t i = 0; i + 1 < size; ++i)
        {
            if (bytes[i] != 0xFF)
                continue;
            if (bytes[i + 1] == 0xD8 && start == (size_t) -1)
            {
                start = i;
            }
            else if (bytes[i + 1] == 0xD9 && start != (size_t) -1)
            {
                zplat::ImageLimits limits;
                limits.maxWidth = maxPictureSide;
                limits.maxHeight = maxPictureSide;
                limits.maxPixels = (juce::int64) maxPictureSide * maxPictureSide;
                auto picture = zplat::decodeImage (bytes + start, i + 2 - start, limits);
                if (picture.isValid())
                {
                    const juce::ScopedLock sl (frameLock);
                    latest = picture;
                    ++frames;
                    ++decoded;
                    if (! gotPicture)
                        status = "Live";
                    gotPicture = true;
                }
                start = (size_t) -1;
                used = i + 2;
                ++i;
            }
        }
        // Bytes before a picture's start are of no use; an unfinished picture stays.
        if (start != (size_t) -1)
            used = start;
        else if (size > used)
            used = bytes[size - 1] == 0xFF ? size - 1 : size;
        if (used > 0)
            buffer.removeSection (0, used);
        return decoded;
    }

    void NetCam::run()
    {
        juce::HeapBlock<char> block (readBlock);
        while (running.load())
        {
            if (threadShouldExit())
                return;
            auto exe = ffmpegForTest;
            if (exe == juce::File() || ! exe.existsAsFile())
                exe = installedFfmpeg();
            if (! exe.existsAsFile())
            {
                setStatus ("ffmpeg ontbreekt: installeer de stream server (STREAM & REC)");
                pause (2000);
                continue;
            }
            setStatus ("Verbinden...");
            gotPicture = false;
            {
                const juce::ScopedLock sl (procLock);
                proc = std::make_unique<zplat::ChildProcess>();
                if (! running.load() || ! proc->start (buildArgs (exe.getFullPathName(), url), zplat::ChildProcess::captureStdOut))
                    proc.reset();
            }
            if (! running.load())
                break;
            bool started = false;
            {
                const juce::ScopedLock sl (procLock);
                started = proc != nullptr;
            }
            if (! started)
            {
                setStatus ("Kan ffmpeg niet starten");
                pause (2000);
                continue;
            }

            juce::MemoryBlock buffer;
            while (running.load() && ! threadShouldExit())
            {
                int n = 0;
                {
                    const juce::ScopedLock sl (procLock);
                    if (proc == nullptr)
                        break;
                    n = proc->read (block.get(), readBlock, 200);
                }
                if (n < 0)
                    break;
                if (n == 0)
                    continue;
                buffer.append (block.get(), (size_t) n);
                takePictures (buffer);
                if (buffer.getSize() > (size_t) maxBuffered)
                    buffer.reset();
            }
            {
                const juce::ScopedLock sl (procLock);
                if (proc != nullptr)
                    proc->kill();
                proc.reset();
            }
            if (running.load())
            {
                setStatus (gotPicture ? "Stream gestopt - opnieuw proberen" : "Geen beeld (klopt de URL? bereikbaar via VPN?)");
                pause (3000);
            }
        }
    }

    //==============================================================================
    NetCams::NetCams()
    {
        load();
    }

    NetCams::~NetCams()
    {
        stopAll();
        noteShutdown ("~NetCams");
    }

    void NetCams::stopAll()
    {
        for (auto& c : cams)
            c.stop();
    }

    juce::File NetCams::file()
    {
        return svx::zatem::AtemClient::folder().getChildFile ("cameras.xml");
    }

    juce::String NetCams::splitLogin (const juce::String& address, juce::String& login)
    {
        login.clear();
        const auto scheme = address.indexOf ("://");
        if (scheme < 0)
            return address;
        const auto hostStart = scheme + 3;
        auto hostEnd = address.length();
        for (auto stopAt : { '/', '?', '#' })
        {
            const auto at = address.indexOfChar (hostStart, (juce::juce_wchar) stopAt);
            if (at >= 0)
                hostEnd = std::min (hostEnd, at);
        }
        const auto authority = address.substring (hostStart, hostEnd);
        const auto at = authority.lastIndexOfChar ('@');
        if (at < 0)
            return address;
        login = authority.substring (0, at);
        return address.substring (0, hostStart) + authority.substring (at + 1) + address.substring (hostEnd);
    }

    juce::String NetCams::joinLogin (const juce::String& address, const juce::String& login)
    {
        const auto scheme = address.indexOf ("://");
        if (login.isEmpty() || scheme < 0)
            return address;
        return address.substring (0, scheme + 3) + login + "@" + address.substring (scheme + 3);
    }

    void NetCams::setEntry (int index, const juce::String& name, const juce::String& address)
    {
        if (index < 0 || index >= numCams)
            return;
        const juce::ScopedLock sl (lock);
        auto& e = entries[(size_t) index];
        e.name = name;
        e.url = splitLogin (address.trim(), e.login);
    }

    juce::String NetCams::ffmpegAddress (int index) const
    {
        if (index < 0 || index >= numCams)
            return {};
        const juce::ScopedLock sl (lock);
        const auto& e = entries[(size_t) index];
        return joinLogin (e.url.trim(), e.login).trim();
    }

    void NetCams::load()
    {
        const TileSource defaults[] = { { 1, 0 }, { 2, 0 }, { 3, 1 }, { 3, 2 }, { 3, 3 }, { 3, 4 } };
        for (size_t i = 0; i < std::size (defaults); ++i)
            sources[i] = defaults[i];

        const auto xml = zplat::parseXmlFile (file());
        if (xml == nullptr || ! xml->hasTagName ("ZavoPanelCameras"))
            return;
        cols = juce::jlimit (1, 4, xml->getIntAttribute ("cols", 3));
        rows = juce::jlimit (1, 4, xml->getIntAttribute ("rows", 2));
        const auto m = xml->getIntAttribute ("mode", 0);
        mode = m < 0 ? -1 : std::min (m, 3);
        for (int i = 0; i < numCams; ++i)
        {
            const auto* cam = xml->getChildByName ("cam" + juce::String (i));
            if (cam == nullptr)
                continue;
            Entry e;
            e.name = cam->getStringAttribute ("name");
            // An older file may still hold the login in the address; the next save moves it.
            e.url = splitLogin (cam->getStringAttribute ("url"), e.login);
            if (e.login.isEmpty() && e.url.trim().isNotEmpty())
                e.login = zplat::SecretStore::user().load (product, loginEntry (i));
            const juce::ScopedLock sl (lock);
            entries[(size_t) i] = e;
        }
        for (int i = 0; i < numTiles; ++i)
        {
            const auto name = "t" + juce::String (i);
            if (xml->hasAttribute (name))
                sources[(size_t) i] = TileSource::fromString (xml->getStringAttribute (name));
        }
    }

    void NetCams::save() const
    {
        juce::XmlElement root ("ZavoPanelCameras");
        root.setAttribute ("cols", cols);
        root.setAttribute ("rows", rows);
        root.setAttribute ("mode", mode);
        std::array<Entry, numCams> copy;
        {
            const juce::ScopedLock sl (lock);
            copy = entries;
        }
        auto& store = zplat::SecretStore::user();
        for (int i = 0; i < numCams; ++i)
        {
            auto& e = copy[(size_t) i];
            juce::String inUrl;
            auto clean = splitLogin (e.url, inUrl);
            if (e.login.isEmpty())
                e.login = inUrl;
            auto* cam = root.createNewChildElement ("cam" + juce::String (i));
            cam->setAttribute ("name", e.name);
            cam->setAttribute ("url", clean);
            store.store (product, loginEntry (i), e.login);
        }
        for (int i = 0; i < numTiles; ++i)
            root.setAttribute ("t" + juce::String (i), sources[(size_t) i].toString());
        zplat::replaceFileAtomically (file(), root.toString());
    }

    bool NetCams::isConfigured (int index) const
    {
        if (index < 0 || index >= numCams)
            return false;
        const juce::ScopedLock sl (lock);
        return entries[(size_t) index].url.trim().isNotEmpty();
    }

    juce::String NetCams::label (int index) const
    {
        if (index >= 0 && index < numCams)
        {
            const juce::ScopedLock sl (lock);
            if (entries[(size_t) index].name.isNotEmpty())
                return entries[(size_t) index].name;
        }
        return "Netwerkcamera " + juce::String (index + 1);
    }

    juce::Array<juce::Rectangle<int>> NetCams::tileRects (juce::Rectangle<int> area) const
    {
        juce::Array<juce::Rectangle<int>> tiles;
        const auto w = area.getWidth(), h = area.getHeight();
        auto row = [&tiles] (juce::Rectangle<int> band, int count, int width)
        {
            for (int i = 0; i < count; ++i)
                tiles.add (band.removeFromLeft (width));
        };
        auto column = [&tiles] (juce::Rectangle<int> band, int count, int height)
        {
            for (int i = 0; i < count; ++i)
                tiles.add (band.removeFromTop (height));
        };
        switch (mode)
        {
            case 0:
                row (area.removeFromTop (2 * h / 3), 2, w / 2);
                row (area, 4, w / 4);
                break;
            case 1:
            {
                row (area.removeFromTop (h / 2), 2, w / 2);
                const auto r = area.getHeight();
                row (area.removeFromTop (r / 2), 4, w / 4);
                row (area, 4, w / 4);
                break;
            }
            case 2:
                tiles.add (area.removeFromLeft (3 * w / 4));
                column (area, 4, h / 4);
                break;
            case 3:
                tiles.add (area.removeFromTop (3 * h / 4));
                row (area, 4, w / 4);
                break;
            default:
            {
                if (cols <= 0 || rows <= 0)
                    break;
                const auto cw = w / cols, ch = h / rows;
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c)
                        tiles.add ({ area.getX() + c * cw, area.getY() + r * ch, cw, ch });
                break;
            }
        }
        return tiles;
    }

    void NetCams::setWanted (int mask)
    {
        for (int i = 0; i < numCams; ++i)
        {
            auto& cam = cams[(size_t) i];
            if ((mask & (1 << i)) != 0 && isConfigured (i))
            {
                const auto address = ffmpegAddress (i);
                if (! cam.isThreadRunning() || cam.url != address)
                {
                    cam.stop();
                    cam.url = address;
                    cam.running = true;
                    cam.startThread();
                }
            }
            else if (cam.running.load())
            {
                cam.stop();
            }
        }
    }
}
