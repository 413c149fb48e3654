/*
 * Holds the user's settings as one record in memory and moves it to and from settings.xml, while
 * aiKey lives apart in the secret store. load() fetches the key first and then reads the file,
 * limiting numbers that have a fixed range; save() writes the whole record and leaves the key to
 * storeKey(), which compares it with keyInStore to see whether the store needs a write. The file
 * and the subfolders hang off folder(), whose first call copies a former product folder over. A
 * new setting has to be added to operator=, load() and save() alike.
 */
#include "Settings.h"

#include "app/core/Lang.h"
#include "platform/Files.h"
#include "platform/SecretStore.h"

#include <charconv>
#include <cmath>
#include <mutex>

namespace zdaw
{
    const char* const Settings::secretProduct = "ZavoStudio";
    // Also the name of the attribute under which older settings files hold the key, so changing it
    // would lose both the stored key and the move out of such a file.
    const char* const Settings::aiKeyEntry = "aiKey";

    namespace
    {
        // A settings file is a few kilobytes; anything far larger is not one of ours.
        constexpr juce::int64 maxSettingsFileBytes = 4 * 1024 * 1024;

        const char* const rootTag = "ZavoStudioSettings";
        const char* const deviceSetupTag = "DEVICESETUP";

        // Their number has to match the size of plugKnobs, because load() accepts a saved list
        // only at that length.
        const char* const defaultKnobs[] = { "f_cutoff", "f_reso", "f_env", "accent", "f_drive", "fold_amt", "glide", "e2_d" };

        // The pieces between every ",", empty ones included ("a,,b" gives three).
        juce::StringArray splitAtCommas (const juce::String& text)
        {
            juce::StringArray pieces;
            int from = 0;
            for (;;)
            {
                const int comma = text.indexOfChar (from, ',');
                if (comma < 0)
                {
                    // Adds what follows the last comma, even when that is nothing: "a," gives "a"
                    // and an empty piece, and an empty text gives one empty piece.
                    pieces.add (text.substring (from));
                    return pieces;
                }
                pieces.add (text.substring (from, comma));
                from = comma + 1;
            }
        }

        // The shortest decimal text that reads back as the same float ("0.72", not 0.7199999809).
        // A stored fraction as the settings dialog can set it: clamped to its range, the default
        // when it is not a number at all.
        float inRange (double stored, float low, float high, float fallback)
        {
            // jlimit would let NaN through, since its comparisons are false for it. Infinity also
            // gives the default and not the nearest limit.
            return std::isfinite (stored) ? juce::jlimit (low, high, (float) stored) : fallback;
        }

        // std::to_chars ignores the locale, so the file gets a decimal point everywhere. The
        // shortest form of a float fits easily in the 31 characters, which is why the result code
        // is not looked at.
        juce::String decimal (float value)
        {
            char text[32] {};
            const auto result = std::to_chars (text, text + sizeof (text) - 1, value);
            return juce::String (text, (size_t) (result.ptr - text));
        }

        void addUnique (juce::StringArray& list, const juce::String& entry)
        {
            // Compares with case, so paths that differ only in case both stay.
            if (! list.contains (entry, false))
                list.add (entry);
        }
    }

    Settings::Settings()
    {
        for (auto* k : defaultKnobs)
            knobs.add (k);
    }

    Settings::Settings (const Settings& other)
    {
        *this = other;
    }

    // Written by hand because deviceSetup is an owned XML tree that needs a deep copy. A field
    // missing from this list would silently keep its old value in the target.
    Settings& Settings::operator= (const Settings& other)
    {
        if (this == &other)
            return *this;

        theme = other.theme;
        photoMode = other.photoMode;
        photoPath = other.photoPath;
        panelAlpha = other.panelAlpha;
        photoDim = other.photoDim;
        glow = other.glow;
        autosave = other.autosave;
        lastProject = other.lastProject;
        sampleFolders = other.sampleFolders;
        pluginFolders = other.pluginFolders;
        recent = other.recent;
        aiKey = other.aiKey;
        planEndpoint = other.planEndpoint;
        browserW = other.browserW;
        dockH = other.dockH;
        midiOut = other.midiOut;
        clockOut = other.clockOut;
        clockIn = other.clockIn;
        lang = other.lang;
        idleSilent = other.idleSilent;
        renderThreads = other.renderThreads;
        knobs = other.knobs;
        plugKnobs = other.plugKnobs;
        browserOpen = other.browserOpen;
        dockOpen = other.dockOpen;
        deviceSetup = other.deviceSetup != nullptr ? std::make_unique<juce::XmlElement> (*other.deviceSetup) : nullptr;
        // Copied along with aiKey so that the copy knows what the store holds; otherwise its next
        // save() would write an unchanged key again.
        keyInStore = other.keyInStore;
        return *this;
    }

    bool Settings::migrateFormerFolder()
    {
        const auto documents = zplat::documentsFolder();
        const auto current = documents.getChildFile ("ZavoStudio");
        const auto former = documents.getChildFile ("ZavoDAW");
        // An existing new folder is never touched, so settings already made there cannot be
        // overwritten by the former ones. The former folder stays where it is, as this is a copy
        // and not a move.
        if (current.isDirectory() || ! former.isDirectory())
            return false;
        // Copies what it can; a partial copy is not retried in the same run.
        return former.copyDirectoryTo (current);
    }

    juce::File Settings::folder()
    {
        static std::once_flag migrated;
        // Has to run before anything creates the new folder, because the migration does nothing
        // once that exists. That includes MidiMap::folder(), which creates a folder below it. The
        // flag makes later calls, from any thread, skip or wait for the one copy.
        std::call_once (migrated, [] { migrateFormerFolder(); });
        return zplat::productFolder ("ZavoStudio");
    }

    static juce::File subFolder (const char* name)
    {
        // Goes through Settings::folder() so that the migration has run before a subfolder is
        // created.
        auto dir = Settings::folder().getChildFile (name);
        dir.createDirectory();
        return dir;
    }

    juce::File Settings::projectFolder() { return subFolder ("Projecten"); }
    juce::File Settings::exportFolder() { return subFolder ("Export"); }
    juce::File Settings::backupFolder() { return subFolder ("Backups"); }
    juce::File Settings::file() { return folder().getChildFile ("settings.xml"); }

    juce::String Settings::takeSecretNotice()
    {
        return zplat::SecretStore::user().takeNotice();
    }

    // Returns true only when the file was read. On false the settings keep the values they had,
    // apart from the key, and the interface language is not changed.
    bool Settings::load()
    {
        // The key is fetched whatever becomes of the file: a missing or damaged file must not
        // leave the key empty, or the next save would remove it from the store.
        juce::String stored;
        if (zplat::SecretStore::user().load (secretProduct, aiKeyEntry, stored))
            keyInStore = stored;
        else
            keyInStore = aiKey;   // unreadable: leave the store as it is on the next save
        // An empty result does not clear a key already in memory. That key then differs from
        // keyInStore, so the next save() puts it into the store.
        if (stored.isNotEmpty())
            aiKey = stored;

        const auto source = file();
        // Only a regular file is read: a FIFO or device would block the message thread.
        if (! zplat::isRegularFile (source))
            return false;

        std::unique_ptr<juce::XmlElement> xml;
        // A file that is too large leaves xml null and is treated like a damaged one: copied aside
        // and not read.
        if (source.getSize() <= maxSettingsFileBytes)
            xml = zplat::parseXmlFile (source, zplat::TextLimits { maxSettingsFileBytes, zplat::textLimits::settings.maxDepth });
        if (xml == nullptr || ! xml->hasTagName (rootTag))
        {
            // Kept for the user to recover from; the record keeps its values.
            source.copyFileTo (source.getSiblingFile ("settings.xml.bak"));
            return false;
        }

        const auto& root = *xml;
        theme = juce::jlimit (0, 3, root.getIntAttribute ("theme", theme));
        // Files without this mark get theme 3 whatever they say. save() writes the mark each time,
        // so a theme chosen afterwards is kept: theme 1 without the mark loads as 3, with it as 1.
        if (! root.hasAttribute ("zavoGreen"))
            theme = 3;
        // Attributes that pass the member as fallback keep the current value when absent; those
        // with a fixed fallback, and the texts without one, go back to that default or to empty.
        photoMode = juce::jlimit (0, 3, root.getIntAttribute ("photoMode", photoMode));
        photoPath = root.getStringAttribute ("photoPath");
        panelAlpha = inRange (root.getDoubleAttribute ("panelAlpha", panelAlpha), minPanelAlpha, maxPanelAlpha,
                              defaultPanelAlpha);
        photoDim = inRange (root.getDoubleAttribute ("photoDim", photoDim), minPhotoDim, maxPhotoDim, defaultPhotoDim);
        glow = root.getBoolAttribute ("glow", true);
        autosave = root.getIntAttribute ("autosave", 2);
        lastProject = root.getStringAttribute ("lastProject");
        browserW = root.getIntAttribute ("browserW", browserW);
        dockH = root.getIntAttribute ("dockH", dockH);
        midiOut = root.getStringAttribute ("midiOut");
        planEndpoint = root.getStringAttribute ("planEndpoint");
        clockOut = root.getBoolAttribute ("clockOut", false);
        clockIn = root.getBoolAttribute ("clockIn", false);
        // The limits are the first and last language of the enum in Lang.h, so the 5 must grow
        // when a language is added.
        lang = juce::jlimit (0, 5, root.getIntAttribute ("lang", lang));
        idleSilent = root.getBoolAttribute ("idleSilent", true);
        renderThreads = juce::jlimit (-1, 16, root.getIntAttribute ("renderThreads", -1));
        browserOpen = root.getBoolAttribute ("browserOpen", true);
        dockOpen = root.getBoolAttribute ("dockOpen", true);

        if (auto* device = root.getChildByName (deviceSetupTag))
            deviceSetup = std::make_unique<juce::XmlElement> (*device);

        // Folders are merged into the lists already present, so entries from the file do not
        // replace them.
        for (auto* e : root.getChildWithTagNameIterator ("SampleFolder"))
            addUnique (sampleFolders, e->getStringAttribute ("path"));
        for (auto* e : root.getChildWithTagNameIterator ("PluginFolder"))
            addUnique (pluginFolders, e->getStringAttribute ("path"));
        for (auto* e : root.getChildWithTagNameIterator ("Recent"))
        {
            // Counts entries that were in the list before loading too. File order is kept, which
            // is newest first as addRecent() leaves it.
            if (recent.size() >= maxRecent)
                break;
            recent.add (e->getStringAttribute ("path"));
        }

        if (root.hasAttribute ("knobs"))
        {
            const auto pieces = splitAtCommas (root.getStringAttribute ("knobs"));
            // All or nothing: position decides which knob a name belongs to, so a list of another
            // length is ignored. Empty pieces must count for the same reason: in "a,,b" the "b"
            // belongs to the third knob.
            if (pieces.size() == (int) plugKnobs.size())
                knobs = pieces;
        }
        if (root.hasAttribute ("plugKnobs"))
        {
            const auto pieces = splitAtCommas (root.getStringAttribute ("plugKnobs"));
            // Unlike the names, a short list is used as far as it goes: "3,5" sets the first two
            // and leaves the rest. Extra pieces are ignored, and a piece that is no number gives
            // 0.
            for (int i = 0; i < juce::jmin (pieces.size(), (int) plugKnobs.size()); ++i)
                plugKnobs[(size_t) i] = pieces[i].getIntValue();
        }

        // From here on TR() translates into the loaded language; changing the lang member alone
        // has no effect on it.
        uiLang() = lang;

        // A key in clear text from before the secret store: the store's own key wins; either
        // way the key leaves the file at once.
        if (root.hasAttribute (aiKeyEntry))
        {
            if (stored.isEmpty())
                aiKey = root.getStringAttribute (aiKeyEntry);
            // save() never writes the key as an attribute, so rewriting the file removes it, and
            // storeKey() hands it to the store. This must stay after all other fields have been
            // read, or the file would be overwritten with values not yet loaded.
            save();
        }
        return true;
    }

    void Settings::storeKey() const
    {
        // Keeps ordinary saves away from the secret store. After a failed store keyInStore is left
        // unchanged, so the two still differ next time.
        if (aiKey == keyInStore)
            return;
        // Kept in memory by the store when it cannot be put away; the next save tries again.
        if (zplat::SecretStore::user().store (secretProduct, aiKeyEntry, aiKey))
            keyInStore = aiKey;
    }

    // The result speaks for the settings file only; a key that could not be stored does not make
    // it false.
    bool Settings::save() const
    {
        juce::XmlElement root (rootTag);
        root.setAttribute ("theme", theme);
        root.setAttribute ("zavoGreen", "1");
        root.setAttribute ("photoMode", photoMode);
        root.setAttribute ("photoPath", photoPath);
        // Written as text from the float itself, because passing it as a double would bring out
        // the extra digits of the conversion.
        root.setAttribute ("panelAlpha", decimal (panelAlpha));
        root.setAttribute ("photoDim", decimal (photoDim));
        root.setAttribute ("glow", glow ? 1 : 0);
        root.setAttribute ("autosave", autosave);
        root.setAttribute ("lastProject", lastProject);

        // The root element deletes its children, so it gets a copy and the record keeps its own
        // tree.
        if (deviceSetup != nullptr)
            root.addChildElement (new juce::XmlElement (*deviceSetup));
        for (const auto& path : sampleFolders)
            root.createNewChildElement ("SampleFolder")->setAttribute ("path", path);
        for (const auto& path : pluginFolders)
            root.createNewChildElement ("PluginFolder")->setAttribute ("path", path);
        for (const auto& path : recent)
            root.createNewChildElement ("Recent")->setAttribute ("path", path);

        juce::StringArray plugs;
        for (auto index : plugKnobs)
            plugs.add (juce::String (index));

        // The comma is the separator that splitAtCommas() looks for, so a name containing one
        // would change the count and make load() refuse the list.
        root.setAttribute ("knobs", knobs.joinIntoString (","));
        root.setAttribute ("idleSilent", idleSilent ? 1 : 0);
        root.setAttribute ("renderThreads", renderThreads);
        root.setAttribute ("lang", lang);
        root.setAttribute ("midiOut", midiOut);
        root.setAttribute ("planEndpoint", planEndpoint);
        root.setAttribute ("clockOut", clockOut ? 1 : 0);
        root.setAttribute ("clockIn", clockIn ? 1 : 0);
        root.setAttribute ("plugKnobs", plugs.joinIntoString (","));
        root.setAttribute ("browserW", browserW);
        root.setAttribute ("dockH", dockH);
        root.setAttribute ("browserOpen", browserOpen ? 1 : 0);
        root.setAttribute ("dockOpen", dockOpen ? 1 : 0);

        const bool written = zplat::replaceFileAtomically (file(), root.toString());
        // Done even when the file could not be written, so a new key does not depend on the disk
        // write.
        storeKey();
        return written;
    }

    void Settings::addRecent (const juce::File& f)
    {
        const auto path = f.getFullPathName();
        // Removed first so that a known project moves to the front instead of appearing twice:
        // adding b to a, b, c gives b, a, c. Only the list in memory changes; it reaches the file
        // with the next save().
        recent.removeString (path, false);
        recent.insert (0, path);
        while (recent.size() > maxRecent)
            recent.remove (recent.size() - 1);
    }
}
