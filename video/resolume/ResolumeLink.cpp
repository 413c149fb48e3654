/*
 * Turns the engine's transport into OSC messages for Resolume. A fast timer tick reads tempo, play
 * state and position, compares them with what was last sent, and sends only the changes, down
 * through the line and value senders to one OSC sender. The message thread changes the
 * configuration, launches sections by hand and refreshes a copy of the section names, sharing the
 * link's lock with the tick. Changing the configuration only raises a flag; the connection is made
 * just before the next send. The settings live in an XML file and are brought into range after
 * loading and on each change.
 */
#include "ResolumeLink.h"

#include "app/core/Settings.h"
#include "engine/DawEngine.h"
#include "platform/Files.h"
#include "platform/TextInput.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Caps the size check before reading as well as the parser's own limit.
        constexpr juce::int64 maxConfigFileBytes = 1024 * 1024;
        const char* const rootTag = "ZavoStudioResolume";
        const char* const defaultHost = "127.0.0.1";

        const char* const tempoAddress = "/composition/tempocontroller/tempo";
        const char* const resyncAddress = "/composition/tempocontroller/resync";
        const char* const blankAddress = "/composition/disconnectall";

        // At 120 bpm one tick is 0.004 beat, so a bar or section edge is noticed almost at once.
        constexpr int tickMs = 2;
        constexpr int nameRefreshMs = 250;
    }

    //==============================================================================
    juce::File ResolumeConfig::file()
    {
        return Settings::folder().getChildFile ("resolume.xml");
    }

    void ResolumeConfig::applyRanges()
    {
        host = host.trim();
        if (host.isEmpty())
            host = defaultHost;
        port = juce::jlimit (1, 65535, port);
        mode = mode > 0 ? 1 : 0;
        layer = juce::jlimit (1, 99, layer);
        firstColumn = juce::jlimit (1, 999, firstColumn);
        leadMs = juce::jlimit (0, 500, leadMs);
    }

    // Each current field value serves as the default for its attribute, so a file that lacks some
    // settings still loads. The ranges come last because a hand-edited file can hold any number.
    void ResolumeConfig::load()
    {
        const auto source = file();
        // Only a regular file of sane size is read: a FIFO or device would block the message thread.
        if (! zplat::isRegularFile (source) || source.getSize() > maxConfigFileBytes)
            return;
        const auto xml = zplat::parseXmlFile (source, zplat::TextLimits { maxConfigFileBytes, zplat::textLimits::settings.maxDepth });
        if (xml == nullptr || ! xml->hasTagName (rootTag))
            return;

        enabled = xml->getBoolAttribute ("enabled", enabled);
        host = xml->getStringAttribute ("host", host);
        port = xml->getIntAttribute ("port", port);
        mode = xml->getIntAttribute ("mode", mode);
        layer = xml->getIntAttribute ("layer", layer);
        firstColumn = xml->getIntAttribute ("firstColumn", firstColumn);
        tempo = xml->getBoolAttribute ("tempo", tempo);
        resyncPlay = xml->getBoolAttribute ("resyncPlay", resyncPlay);
        resyncBar = xml->getBoolAttribute ("resyncBar", resyncBar);
        sections = xml->getBoolAttribute ("sections", sections);
        blackOnStop = xml->getBoolAttribute ("blackOnStop", blackOnStop);
        leadMs = xml->getIntAttribute ("leadMs", leadMs);
        sectionOsc = xml->getStringAttribute ("sectionOsc");
        beatOsc = xml->getStringAttribute ("beatOsc");
        barOsc = xml->getStringAttribute ("barOsc");
        applyRanges();
    }

    // Writes the fields as they stand, without clamping; setEnabled saves a copy that setConfig
    // has already brought into range.
    bool ResolumeConfig::save() const
    {
        juce::XmlElement root (rootTag);
        root.setAttribute ("enabled", enabled ? 1 : 0);
        root.setAttribute ("host", host);
        root.setAttribute ("port", port);
        root.setAttribute ("mode", mode);
        root.setAttribute ("layer", layer);
        root.setAttribute ("firstColumn", firstColumn);
        root.setAttribute ("tempo", tempo ? 1 : 0);
        root.setAttribute ("resyncPlay", resyncPlay ? 1 : 0);
        root.setAttribute ("resyncBar", resyncBar ? 1 : 0);
        root.setAttribute ("sections", sections ? 1 : 0);
        root.setAttribute ("blackOnStop", blackOnStop ? 1 : 0);
        root.setAttribute ("leadMs", leadMs);
        root.setAttribute ("sectionOsc", sectionOsc);
        root.setAttribute ("beatOsc", beatOsc);
        root.setAttribute ("barOsc", barOsc);
        return zplat::replaceFileAtomically (file(), root.toString());
    }

    //==============================================================================
    ResolumeLink::ResolumeLink (DawEngine& e, bool runTimer) : engine (e)
    {
        // Settings and names are in place before either timer starts, so the first tick finds them
        // complete. Both base classes have a startTimer, hence the qualified calls.
        config.load();
        refreshSectionNames();
        juce::Timer::startTimer (nameRefreshMs);
        if (runTimer)
            HighResolutionTimer::startTimer (tickMs);
    }

    ResolumeLink::~ResolumeLink()
    {
        // No tick may run while the members go.
        HighResolutionTimer::stopTimer();
        juce::Timer::stopTimer();
    }

    // Maps 20..500 bpm linearly onto 0..1: 120 bpm gives 100 / 480, about 0.208. Tempos outside
    // that span stick at the nearest end.
    float ResolumeLink::tempoValue (double bpm)
    {
        return (float) juce::jlimit (0.0, 1.0, (bpm - 20.0) / 480.0);
    }

    void ResolumeLink::timerCallback()
    {
        refreshSectionNames();
    }

    void ResolumeLink::refreshSectionNames()
    {
        // Built under the engine's lock and swapped in under the link's lock, one after the other.
        // The tick takes the engine's lock while holding the link's, so the two must not be nested
        // the other way round here.
        std::vector<juce::String> names;
        {
            // The message thread is the one that edits the sections; the lock keeps this copy
            // whole against an offline render or the callback holding it.
            const juce::SpinLock::ScopedLockType engineLock (engine.lock);
            names.reserve (engine.sections.size());
            for (const auto& s : engine.sections)
                names.push_back (s.name);
        }
        const juce::ScopedLock sl (lock);
        sectionNames.swap (names);
    }

    ResolumeConfig ResolumeLink::getConfig() const
    {
        const juce::ScopedLock sl (lock);
        return config;
    }

    // Resetting lastTempo and lastSection to values that cannot occur makes the next running tick
    // send the tempo and launch the current section again, since the new target may have seen
    // neither.
    void ResolumeLink::setConfig (const ResolumeConfig& newConfig)
    {
        const juce::ScopedLock sl (lock);
        config = newConfig;
        config.applyRanges();
        reconnect = true;
        lastTempo = -1.0;
        lastSection = -2;
    }

    void ResolumeLink::setEnabled (bool on)
    {
        auto c = getConfig();
        c.enabled = on;
        setConfig (c);
        // Saves a fresh copy, taken after clamping, and writes it with the lock released so that
        // the tick does not wait for the disk.
        getConfig().save();
    }

    void ResolumeLink::connectIfAsked()
    {
        if (! reconnect)
            return;
        // Cleared before the attempt, so a failed connect is not repeated on each 2 ms tick; the
        // next setConfig raises it again.
        reconnect = false;
        sender.disconnect();
        // OSC travels over UDP here, so true means the local socket opened, not that Resolume is
        // listening.
        connected = sender.connect (config.host, config.port);
    }

    void ResolumeLink::sendTest()
    {
        const juce::ScopedLock sl (lock);
        connectIfAsked();
        // Remembered as sent, so the tick does not repeat the same tempo.
        lastTempo = engine.bpm.load();
        sendF (tempoAddress, tempoValue (lastTempo));
        send (resyncAddress, 1);
    }

    // Leaves lastSection alone: during playback the output stays blank until the playhead enters
    // another section, instead of being relaunched by the next tick.
    void ResolumeLink::blackout()
    {
        const juce::ScopedLock sl (lock);
        connectIfAsked();
        send (blankAddress, 1);
        current = 0;
    }

    void ResolumeLink::triggerSection (int index)
    {
        // Done before taking the link's lock, because it takes the engine's lock first. A section
        // renamed just now then matches its extra lines.
        refreshSectionNames();
        const juce::ScopedLock sl (lock);
        connectIfAsked();
        fire (index);
        sendSectionExtras (index);
    }

    juce::String ResolumeLink::statusText() const
    {
        const juce::ScopedLock sl (lock);
        const auto target = config.host + ":" + juce::String (config.port);
        if (! config.enabled)
            return "Resolume uit";
        if (connected)
        {
            auto text = "OSC > " + target;
            if (current > 0)
                text << (config.mode == 1 ? "  clip " : "  kolom ") << current;
            return text;
        }
        return "Resolume: kan " + target + " niet openen";
    }

    int ResolumeLink::currentTarget() const
    {
        const juce::ScopedLock sl (lock);
        return current;
    }

    //==============================================================================
    int ResolumeLink::findSection (double bar, bool& looked)
    {
        // Never waits for the engine: while the callback, an edit or a render holds the lock,
        // the section step waits for a later tick.
        looked = engine.lock.tryEnter();
        if (! looked)
            return -1;

        int found = -1;
        const auto& list = engine.sections;
        for (size_t i = 0; i < list.size(); ++i)
        {
            // The end is exclusive: start 4 with length 4 covers bar 4 up to, not including, 8,
            // where the next section can begin. Where sections overlap, the first in the list
            // wins.
            if (list[i].start <= bar && bar < list[i].start + list[i].len)
            {
                found = (int) i;
                break;
            }
        }
        engine.lock.exit();
        return found;
    }

    void ResolumeLink::hiResTimerCallback()
    {
        const juce::ScopedLock sl (lock);

        if (! config.enabled)
        {
            // Switching the link on during playback then counts as a play start, with its tempo
            // and resync.
            wasPlaying = false;
            return;
        }
        if (reconnect)
            connectIfAsked();
        if (! connected)
            return;

        // Each value is read once, so the steps below work from the same numbers even if the
        // transport moves meanwhile.
        const double bpm = engine.bpm.load();
        const bool playing = engine.playing.load();
        const double position = engine.position.load();

        // Compares with the last value sent, not the last one seen, so a slow tempo ramp still
        // gets through once it adds up to 0.005 bpm. This also runs while stopped.
        if (config.tempo && std::abs (bpm - lastTempo) >= 0.005)
        {
            lastTempo = bpm;
            sendF (tempoAddress, tempoValue (bpm));
        }

        // Positions are in beats. A lead of 100 ms at 120 bpm is 0.2 beat, so position 15.9
        // becomes 16.1 and already counts as bar 4. Bars are four beats, counted from 0.
        const double ahead = playing ? position + config.leadMs / 60000.0 * bpm : position;
        const int bar = (int) std::floor (ahead / 4.0);

        if (playing && ! wasPlaying)
        {
            if (config.tempo)
            {
                lastTempo = bpm;
                sendF (tempoAddress, tempoValue (bpm));
            }
            lastSection = -2;
            // Taking the starting bar as seen keeps the bar step below from sending a second
            // resync and a bar line at once.
            lastBar = bar;
            if (config.resyncPlay)
                send (resyncAddress, 1);
        }
        else if (! playing && wasPlaying)
        {
            if (config.blackOnStop)
            {
                send (blankAddress, 1);
                current = 0;
            }
            // Forgetting the section makes the next start launch it again, even when playback
            // resumes in the same place.
            lastSection = -2;
            wasPlaying = false;
            return;
        }

        wasPlaying = playing;
        if (! playing)
            return;

        if (bar != lastBar)
        {
            // A bar lower than the last one is a jump back (a loop): Resolume's beat follows.
            if (config.resyncBar || bar < lastBar)
                send (resyncAddress, 1);
            lastBar = bar;
            if (config.barOsc.isNotEmpty())
                sendLine (config.barOsc);
        }

        const int beat = (int) std::floor (ahead);
        // Any difference counts, so a jump backwards sends the line too; a jump over several beats
        // sends it once.
        if (beat != lastBeat)
        {
            lastBeat = beat;
            if (config.beatOsc.isNotEmpty())
                sendLine (config.beatOsc);
        }

        if (config.sections)
        {
            bool looked = false;
            const int index = findSection (ahead / 4.0, looked);
            // A tick that could not look leaves lastSection unchanged, so a later one still sees
            // the change. A gap is stored as -1 without sending anything: the running clip stays
            // on, and re-entering the same section launches it again.
            if (looked && index != lastSection)
            {
                lastSection = index;
                if (index >= 0)
                {
                    fire (index);
                    sendSectionExtras (index);
                }
            }
        }
    }

    void ResolumeLink::fire (int index)
    {
        // Section indices start at 0: with firstColumn 5, section 2 launches column or clip 7.
        const int n = index + config.firstColumn;
        if (config.mode == 1)
            send ("/composition/layers/" + juce::String (config.layer) + "/clips/" + juce::String (n) + "/connect", 1);
        else
            send ("/composition/columns/" + juce::String (n) + "/connect", 1);
        current = n;
    }

    // Sends each line whose key fits, in the order written, so "*" and a name can both act on one
    // section. For index 2, "3 = /a 0.5" matches by number. The caller must hold the lock, which
    // guards sectionNames.
    void ResolumeLink::sendSectionExtras (int index)
    {
        if (index < 0 || config.sectionOsc.isEmpty())
            return;

        const auto name = (size_t) index < sectionNames.size() ? sectionNames[(size_t) index] : juce::String();
        const auto number = juce::String (index + 1);

        for (const auto& line : juce::StringArray::fromLines (config.sectionOsc))
        {
            // Only the first equals sign splits the line, so a later one stays part of the value.
            const int equals = line.indexOfChar ('=');
            if (equals < 0)
                continue;
            const auto key = line.substring (0, equals).trim();
            if (key.isEmpty())
                continue;
            if (key == "*" || key.equalsIgnoreCase (name) || key == number)
                sendLine (line.substring (equals + 1));
        }
    }

    // The value's form picks the OSC type: "/a 0.5" sends a float, "/a 5" an integer, and "/a"
    // alone the integer 1. Text that does not start with a slash is ignored.
    void ResolumeLink::sendLine (const juce::String& line)
    {
        const auto text = line.trim();
        if (! text.startsWithChar ('/'))
            return;

        const int blank = text.indexOfAnyOf (" \t");
        const auto address = blank < 0 ? text : text.substring (0, blank).trim();
        const auto value = blank < 0 ? juce::String() : text.substring (blank + 1).trim();

        if (value.containsChar ('.'))
            sendF (address, (float) zplat::numberFromText (value));
        else if (value.isNotEmpty())
            send (address, value.getIntValue());
        else
            send (address, 1);
    }

    void ResolumeLink::sendMessage (const juce::OSCMessage& message)
    {
        // Counts only messages the sender accepted.
        if (sender.send (message))
            ++sent;
    }

    void ResolumeLink::send (const juce::String& address, int value)
    {
        if (! connected)
            return;
        // Building the address pattern throws on malformed text. Catching it here keeps one bad
        // user line from ending the tick or reaching the timer thread.
        try
        {
            sendMessage (juce::OSCMessage (juce::OSCAddressPattern (address), value));
        }
        catch (const juce::OSCFormatError&)
        {
            // An address the OSC layer refuses (a user's line): skipped.
        }
    }

    // Same path as send, but the argument goes out as an OSC float, the type used for the 0..1
    // tempo value.
    void ResolumeLink::sendF (const juce::String& address, float value)
    {
        if (! connected)
            return;
        try
        {
            sendMessage (juce::OSCMessage (juce::OSCAddressPattern (address), value));
        }
        catch (const juce::OSCFormatError&)
        {
        }
    }
}
