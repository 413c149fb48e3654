#include "live/core/SvxAtemClient.h"

#include "platform/Files.h"
#include "platform/SecretStore.h"
#include "platform/TextInput.h"

#include <cmath>
#include <limits>

namespace svx::zatem
{
    namespace
    {
        // The shortest decimal text that reads back as the same float ("128", "120.5", "128.3").
        juce::String floatText (float value)
        {
            for (int digits = 6; digits < 9; ++digits)
            {
                const auto text = juce::String (juce::String::formatted ("%.*g", digits, (double) value));
                if ((float) text.getDoubleValue() == value)
                    return text;
            }
            return juce::String::formatted ("%.9g", (double) value);
        }
    }

    double AtemSettings::targetShare (int index) const
    {
        if (index < 0 || index > 7 || (mask & (1 << index)) == 0)
            return 0.0;
        int sum = 0;
        for (int j = 0; j < 8; ++j)
            if ((mask & (1 << j)) != 0)
                sum += juce::jlimit (1, 5, stars[(size_t) j]);
        return sum == 0 ? 0.0 : juce::jlimit (1, 5, stars[(size_t) index]) / (double) sum;
    }

    juce::XmlElement AtemSettings::toXml() const
    {
        juce::XmlElement root (rootTag);
        writeAutoSwitchXml (root);
        root.setAttribute ("bpm", floatText (bpm));
        root.setAttribute ("target", target);
        for (size_t i = 0; i < stars.size(); ++i)
            root.setAttribute ("s" + juce::String ((int) i + 1), stars[i]);
        root.setAttribute ("clock2", clock2);
        root.setAttribute ("vmode", vmode);
        root.setAttribute ("mbps", mbps);
        root.setAttribute ("sdest", sdest);
        root.setAttribute ("bridgeIp", bridgeIp);
        root.setAttribute ("customUrl", customUrl);
        root.setAttribute ("recName", recName);
        return root;
    }

    void AtemSettings::readXml (const juce::XmlElement& root)
    {
        readAutoSwitchXml (root, beats);
        // Kept as it stands unless no float can hold it (not finite, or too large).
        if (const double read = root.getDoubleAttribute ("bpm", (double) bpm); std::abs (read) <= (double) std::numeric_limits<float>::max())
            bpm = (float) read;
        target = root.getIntAttribute ("target", target);
        for (size_t i = 0; i < stars.size(); ++i)
            stars[i] = juce::jlimit (1, 5, root.getIntAttribute ("s" + juce::String ((int) i + 1), stars[i]));
        clock2 = root.getIntAttribute ("clock2", clock2);
        vmode = root.getIntAttribute ("vmode", vmode);
        mbps = root.getIntAttribute ("mbps", mbps);
        sdest = root.getIntAttribute ("sdest", sdest);
        bridgeIp = root.getStringAttribute ("bridgeIp", bridgeIp);
        bridgeKey = root.getStringAttribute ("bridgeKey", bridgeKey);
        customUrl = root.getStringAttribute ("customUrl", customUrl);
        customKey = root.getStringAttribute ("customKey", customKey);
        recName = root.getStringAttribute ("recName", recName);
    }

    juce::String AtemSettings::toBelangJson() const
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("bpm", (double) bpm);
        object->setProperty ("beats", beats);
        object->setProperty ("random", rnd);
        object->setProperty ("minBeats", rmin);
        object->setProperty ("maxBeats", rmax);
        object->setProperty ("mask", mask);
        juce::Array<juce::var> starList;
        for (auto s : stars)
            starList.add (s);
        object->setProperty ("stars", starList);
        return juce::JSON::toString (juce::var (object.release()), false, 15);
    }

    //==============================================================================
    juce::File AtemClient::folder()
    {
        return zplat::productFolder ("Sorvantix");
    }

    juce::File AtemClient::settingsFile()
    {
        return folder().getChildFile ("atem.xml");
    }

    void AtemClient::loadSettings()
    {
        AtemSettings loaded;

        auto source = settingsFile();
        if (! source.existsAsFile())
            source = zplat::documentsFolder().getChildFile ("ZavoVST").getChildFile ("atem.xml");

        std::unique_ptr<juce::XmlElement> xml;
        if (zplat::isRegularFile (source))   // never a FIFO or device: it would block
            xml = zplat::parseXmlFile (source, zplat::textLimits::settings);

        // A file that is there but refused is kept beside the new one, for the user to recover.
        if (xml == nullptr && source == settingsFile() && source.existsAsFile())
            source.copyFileTo (source.getSiblingFile ("atem.xml.bak"));

        bool hadBridgeKey = false, hadCustomKey = false;
        if (xml != nullptr)
        {
            loaded.readXml (*xml);
            hadBridgeKey = xml->hasAttribute ("bridgeKey");
            hadCustomKey = xml->hasAttribute ("customKey");
        }

        // The store's keys win over the clear text of an older file; that text stays in the file
        // until the store has kept the key for good.
        auto& store = zplat::SecretStore::user();
        const juce::String fileBridgeKey = loaded.bridgeKey, fileCustomKey = loaded.customKey;
        juce::String fromStore;
        {
            const juce::ScopedLock sl (saveLock);
            const bool bridgeReadable = store.load (AtemSettings::secretProduct, AtemSettings::bridgeKeyEntry, fromStore);
            if (fromStore.isNotEmpty())
                loaded.bridgeKey = fromStore;
            // An unreadable entry is left alone by the next save unless the key changes.
            bridgeKeyStored = bridgeReadable ? fromStore : loaded.bridgeKey;

            const bool customReadable = store.load (AtemSettings::secretProduct, AtemSettings::customKeyEntry, fromStore);
            if (fromStore.isNotEmpty())
                loaded.customKey = fromStore;
            customKeyStored = customReadable ? fromStore : loaded.customKey;

            legacyBridgePending = hadBridgeKey;
            legacyBridgeKey = fileBridgeKey;
            legacyCustomPending = hadCustomKey;
            legacyCustomKey = fileCustomKey;
        }

        const juce::ScopedLock sl (stateLock);
        settings = loaded;
    }

    void AtemClient::saveSettings() const
    {
        const auto s = getSettings();
        auto& store = zplat::SecretStore::user();

        const juce::ScopedLock sl (saveLock);

        // A key goes to the store when it changed; a key that an older file still holds in clear
        // is stored again until the store keeps it for good, and only then leaves the file.
        const auto keep = [&store] (const char* entry, const juce::String& key, juce::String& stored, bool& pending)
        {
            if (key != stored || pending)
            {
                const bool durable = store.store (AtemSettings::secretProduct, entry, key);
                if (durable)
                    pending = false;
                stored = key;   // kept at least for the session
            }
        };
        keep (AtemSettings::bridgeKeyEntry, s.bridgeKey, bridgeKeyStored, legacyBridgePending);
        keep (AtemSettings::customKeyEntry, s.customKey, customKeyStored, legacyCustomPending);

        auto xml = s.toXml();
        // The clear-text attributes of an older file, unchanged, at their old places.
        const auto insertAfter = [&xml] (const char* after, const char* name, const juce::String& value)
        {
            juce::XmlElement rebuilt (xml.getTagName());
            for (int i = 0; i < xml.getNumAttributes(); ++i)
            {
                rebuilt.setAttribute (xml.getAttributeName (i), xml.getAttributeValue (i));
                if (xml.getAttributeName (i) == after)
                    rebuilt.setAttribute (name, value);
            }
            xml = rebuilt;
        };
        if (legacyBridgePending)
            insertAfter ("bridgeIp", "bridgeKey", legacyBridgeKey);
        if (legacyCustomPending)
            insertAfter ("customUrl", "customKey", legacyCustomKey);

        zplat::replaceFileAtomically (settingsFile(), xml.toString());
        zplat::replaceFileAtomically (folder().getChildFile ("belang.json"), s.toBelangJson());
    }
}
