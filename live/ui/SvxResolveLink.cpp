/*
 * Turns camera and transport actions into keystrokes typed into the Resolve window, from texts
 * such as "ctrl+3" held in numbered slots. load() fills the slots and options from resolve.xml,
 * and save() writes them back. A key goes through sendKey(): the window is looked up, keyPlan()
 * turns the text into down and up records with the help of keyCode(), the window is brought
 * forward if needed, and the records are injected in one call. The slot index ties names,
 * defaults, saved attributes and keys together. Installing the script and keeping plan.json are
 * static side tasks that touch no slot.
 */
#include "live/ui/SvxResolveLink.h"

#include "live/ui/SvxServices.h"
#include "platform/Files.h"
#include "project/ResolveExport.h"

#include <map>
#include <thread>

namespace svx::zavo
{
    namespace
    {
        // The order here is the slot order: keys, defaultKey() and the attributes k0 to k18 in
        // resolve.xml use the same index, so moving an entry would put its name on another key.
        const char* const slotNames[ResolveLink::slotCount] = {
            "CAM 1", "CAM 2", "CAM 3", "CAM 4", "CAM 5", "CAM 6", "CAM 7", "CAM 8", "CAM 9",
            "Play / Stop", "Achteruit (J)", "Pauze (K)", "Vooruit (L)", "Vorige edit", "Volgende edit",
            "Mark In", "Mark Out", "Knip (blade)", "Ongedaan maken",
        };

        // Slots 9..18.
        const char* const transportDefaults[10] = { "space", "j", "k", "l", "up", "down", "i", "o", "ctrl+b", "ctrl+z" };

        constexpr unsigned short shiftCode = 0x10, controlCode = 0x11, altCode = 0x12, winCode = 0x5B;

        const std::map<juce::String, unsigned short>& namedKeys()
        {
            // Built at the first call and kept, so the reference handed out stays valid. The words
            // are in lower case because keyPlan() folds its text before the lookup.
            static const std::map<juce::String, unsigned short> named {
                { "space", 32 },  { "enter", 13 },  { "return", 13 }, { "tab", 9 },       { "esc", 27 },
                { "escape", 27 }, { "delete", 46 }, { "del", 46 },    { "insert", 45 },   { "home", 36 },
                { "end", 35 },    { "pageup", 33 }, { "pagedown", 34 }, { "up", 38 },     { "down", 40 },
                { "left", 37 },   { "right", 39 },  { "backspace", 8 },
            };
            return named;
        }

        // The arrow, home, end, page, insert and delete keys exist on the numeric pad too; the
        // extended bit tells the separate keys from those.
        bool isExtended (unsigned short code) { return (code >= 33 && code <= 40) || code == 45 || code == 46; }

        juce::File dataFolder() { return zplat::documentsFolder().getChildFile ("Sorvantix"); }

        juce::String cameraDefault (int n, bool switchMode) { return (switchMode ? "alt+" : "ctrl+") + juce::String (n); }
    }

    ResolveLink::ResolveLink() { load(); }
    ResolveLink::~ResolveLink() { noteShutdown ("~ResolveLink"); }

    juce::File ResolveLink::file() { return dataFolder().getChildFile ("resolve.xml"); }
    juce::File ResolveLink::planFile() { return dataFolder().getChildFile ("plan.json"); }

    // Index 2 is camera 3 and gives "ctrl+3", or "alt+3" in switch mode. Index 9 starts the
    // transport slots with "space" and 18 ends them with "ctrl+z"; these ignore the mode. An index
    // outside the slots gives an empty text.
    juce::String ResolveLink::defaultKey (int index, bool switch_)
    {
        if (index >= 0 && index < 9)
            return cameraDefault (index + 1, switch_);
        if (index >= 9 && index < slotCount)
            return transportDefaults[index - 9];
        return {};
    }

    juce::String ResolveLink::actionName (int index)
    {
        return juce::isPositiveAndBelow (index, slotCount) ? juce::String (slotNames[index]) : juce::String();
    }

    void ResolveLink::load()
    {
        // Cut defaults go in first, so a missing or unreadable file still leaves each slot with a
        // key; the options then keep the values they had.
        for (int i = 0; i < slotCount; ++i)
            keys[(size_t) i] = defaultKey (i, false);
        const auto xml = zplat::parseXmlFile (file(), zplat::textLimits::settings);
        if (xml == nullptr)
            return;
        // The mode is read before the keys because it picks the default for an absent attribute:
        // with switch on and no k2, slot 2 becomes "alt+3".
        switchMode = xml->getBoolAttribute ("switch", false);
        mirror = xml->getBoolAttribute ("mirror", false);
        onTop = xml->getBoolAttribute ("ontop", true);
        for (int i = 0; i < slotCount; ++i)
            keys[(size_t) i] = xml->getStringAttribute ("k" + juce::String (i), defaultKey (i, switchMode));
        editorProcess = xml->getStringAttribute ("editor", defaultEditorProcess).trim();
        if (editorProcess.isEmpty())
            editorProcess = defaultEditorProcess;
    }

    void ResolveLink::save() const
    {
        juce::XmlElement xml ("ZavoPanelResolve");
        xml.setAttribute ("switch", switchMode ? "1" : "0");
        xml.setAttribute ("mirror", mirror.load() ? "1" : "0");
        xml.setAttribute ("ontop", onTop ? "1" : "0");
        for (int i = 0; i < slotCount; ++i)
            xml.setAttribute ("k" + juce::String (i), keys[(size_t) i]);
        // Without this attribute load() fills in the default name again, so the default need not
        // be stored.
        if (editorProcess != defaultEditorProcess)
            xml.setAttribute ("editor", editorProcess);
        dataFolder().createDirectory();
        zplat::replaceFileAtomically (file(), xml.toString());
    }

    void ResolveLink::resetDefaults()
    {
        // Follows the mode now in force and leaves the mode, the other options and the editor name
        // as they are.
        for (int i = 0; i < slotCount; ++i)
            keys[(size_t) i] = defaultKey (i, switchMode);
        save();
    }

    void ResolveLink::setSwitchMode (bool on)
    {
        // Swaps a camera key where it still equals the old mode's default, so a key the user chose
        // survives. Going to switch mode, "ctrl+3" becomes "alt+3" while "f3" stays. switchMode
        // must keep its old value until the loop is done, since the comparison depends on it.
        for (int n = 1; n <= 9; ++n)
            if (keys[(size_t) n - 1] == cameraDefault (n, switchMode))
                keys[(size_t) n - 1] = cameraDefault (n, on);
        switchMode = on;
        save();
    }

    bool ResolveLink::cam (int n)
    {
        if (n < 1 || n > 9)
            return false;
        currentCam = n;
        return sendKey (keys[(size_t) n - 1]);
    }

    //==============================================================================
    unsigned short ResolveLink::keyCode (const juce::String& word, std::vector<unsigned short>& modifiers)
    {
        return keyCode (word, modifiers, zplat::desktop::keyForCharacter);
    }

    // Tries named keys, numpad digits, function keys and then a single character, and returns 0
    // when none fits. The character step may append to modifiers, so a caller must read that list
    // after the call.
    unsigned short ResolveLink::keyCode (const juce::String& word, std::vector<unsigned short>& modifiers,
                                         const CharacterKey& characterKey)
    {
        const auto& named = namedKeys();
        if (const auto it = named.find (word); it != named.end())
            return it->second;
        if (word.length() == 7 && word.startsWith ("numpad") && juce::CharacterFunctions::isDigit (word[6]))
            return (unsigned short) (0x60 + (word[6] - '0'));
        // A lone "f" is too short for this and goes on to the character lookup. "f5" gives 111 + 5
        // = 116; "f25" is out of range and ends as 0.
        if (word.length() >= 2 && word[0] == 'f' && word.substring (1).containsOnly ("0123456789") && word.length() <= 4)
        {
            const int value = word.substring (1).getIntValue();
            if (value >= 1 && value <= 24)
                return (unsigned short) (111 + value);
        }
        if (word.length() == 1 && characterKey)
        {
            const int r = characterKey (word[0]);
            // -1 needs its own test: its low byte is 0xFF, which would otherwise pass for a key
            // code.
            if (r == -1 || (r & 0xFF) == 0)
                return 0;
            // The character may need modifiers of its own on the keyboard map: a result of 0x1BF
            // adds shift and returns 0xBF.
            if ((r & 0x100) != 0)
                modifiers.push_back (shiftCode);
            if ((r & 0x200) != 0)
                modifiers.push_back (controlCode);
            if ((r & 0x400) != 0)
                modifiers.push_back (altCode);
            return (unsigned short) (r & 0xFF);
        }
        return 0;
    }

    // The last word between plus signs is the key, those before it are modifiers. "Ctrl + B"
    // becomes "ctrl+b"; if the lookup gives 0x42 for b, the records are 0x11 down, 0x42 down, 0x42
    // up, 0x11 up.
    std::vector<ResolveLink::KeyRecord> ResolveLink::keyPlan (const juce::String& keyText, const CharacterKey& characterKey)
    {
        const auto text = keyText.toLowerCase().removeCharacters (" \t\r\n");
        juce::StringArray parts;
        parts.addTokens (text, "+", "");
        // A plus sign is a separator and so cannot be the key itself: "+" leaves no parts, and
        // "ctrl++" leaves just "ctrl", which names no key.
        parts.removeEmptyStrings();
        if (parts.isEmpty())
            return {};

        std::vector<unsigned short> modifiers;
        for (int i = 0; i < parts.size() - 1; ++i)
        {
            const auto& w = parts[i];
            if (w == "ctrl" || w == "control")
                modifiers.push_back (controlCode);
            else if (w == "alt")
                modifiers.push_back (altCode);
            else if (w == "shift")
                modifiers.push_back (shiftCode);
            else if (w == "win")
                modifiers.push_back (winCode);
        }
        // Looked up before the records are built, because the lookup may add modifiers that have
        // to go down before the key.
        const auto code = keyCode (parts[parts.size() - 1], modifiers, characterKey);
        if (code == 0)
            return {};

        // Bit 0 of the flags marks an extended key and bit 1 a release, hence 1 and 3 for an
        // extended key, 0 and 2 for another.
        std::vector<KeyRecord> records;
        for (auto m : modifiers)
            records.push_back ({ m, isExtended (m) ? 1u : 0u });
        records.push_back ({ code, isExtended (code) ? 1u : 0u });
        records.push_back ({ code, isExtended (code) ? 3u : 2u });
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            records.push_back ({ *it, isExtended (*it) ? 3u : 2u });
        return records;
    }

    //==============================================================================
    std::optional<zplat::desktop::TopWindow> ResolveLink::findResolve (const juce::String& editorProcess)
    {
        std::optional<zplat::desktop::TopWindow> found;
        zplat::desktop::findWindow ([&] (const zplat::desktop::TopWindow& w) {
            if (! w.shown || w.owned || ! w.title.contains ("DaVinci Resolve") || w.title.contains ("Sorvantix"))
                return false;
            // A window that names its process must be the editor's: a browser tab or another
            // program titled alike never gets the keys.
            if (w.pid != 0 && zplat::desktop::processName (w.pid) != editorProcess)
                return false;
            found = w;
            return true;
        }, "DaVinci Resolve");
        return found;
    }

    zplat::desktop::WindowId ResolveLink::findWindow() const
    {
        const auto w = findResolve (editorProcess);
        return w.has_value() ? w->id : 0;
    }

    bool ResolveLink::sendKey (const juce::String& keyText)
    {
        // The hook comes before the checks, so it also receives empty and unreadable texts, and
        // keysRefused and foregroundWaits stay as they were.
        if (onSendKey)
            return onSendKey (keyText);
        if (keyText.isEmpty())
            return false;
        const auto window = findWindow();
        if (window == 0)
            return false;
        // Worked out before the window is touched, so a text that names no key does not pull
        // Resolve forward.
        const auto records = keyPlan (keyText, zplat::desktop::keyForCharacter);
        if (records.empty())
            return false;
        if (zplat::desktop::activeWindow() != window)
        {
            zplat::desktop::bringForward (window);
            ++foregroundWaits;
            // This blocks the calling thread: 30 ms at once, then up to 60 steps of 5 ms, about a
            // third of a second at worst.
            std::this_thread::sleep_for (std::chrono::milliseconds (foregroundWaitMs));
            // A busy window manager may take longer to restore and activate it: the keys wait
            // for that (a little while at most) rather than going to whatever has the focus.
            for (int waited = 0; waited < lateActivationMs && zplat::desktop::activeWindow() != window; waited += 5)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            // The keys go to the window that has the keyboard: when that is not Resolve's (a
            // window manager that ignores the request, another program holding the focus),
            // nothing is typed at all.
            if (zplat::desktop::activeWindow() != window)
            {
                keysRefused = true;
                return false;
            }
        }
        // A batch that went in partly returns false, yet still clears keysRefused, since that flag
        // is about the focus alone.
        const bool sent = zplat::desktop::injectKeys (records) == (int) records.size();
        keysRefused = false;
        return sent;
    }

    //==============================================================================
    juce::File ResolveLink::resolveScriptFolder() { return zdaw::ResolveHandOff::scriptFolder(); }

    bool ResolveLink::installBelangScript (const void* data, int size)
    {
        const auto folder = resolveScriptFolder();
        // The arguments are tested before createDirectory(), so a bad call creates no folder. A
        // folder that is already there counts as success.
        if (data == nullptr || size < 0 || ! folder.createDirectory())
            return false;
        return zplat::replaceFileAtomically (folder.getChildFile (belangScriptName), data, (size_t) size);
    }

    // Tests for presence alone; the content of the file is not compared.
    bool ResolveLink::belangScriptInstalled() { return resolveScriptFolder().getChildFile (belangScriptName).existsAsFile(); }

    juce::String ResolveLink::getPlanGrid()
    {
        juce::var plan;
        if (! zplat::parseJsonFile (planFile(), zplat::textLimits::settings, plan) || ! plan.isObject()
            || ! plan.hasProperty ("grid"))
            return "tellen";
        return plan["grid"].toString();
    }

    void ResolveLink::setPlanGrid (const juce::String& grid)
    {
        juce::var plan;
        juce::DynamicObject::Ptr object;
        // The object read is changed in place, so its other properties survive. A failed read, or
        // a file that holds something other than an object, leaves null here and a new object is
        // started.
        if (zplat::parseJsonFile (planFile(), zplat::textLimits::settings, plan))
            object = plan.getDynamicObject();
        if (object == nullptr)
            object = new juce::DynamicObject();
        object->setProperty ("grid", grid);
        dataFolder().createDirectory();
        zplat::replaceFileAtomically (planFile(), juce::JSON::toString (juce::var (object.get()), false, 15));
    }
}
