#include "instrument/services/Gift.h"
#include "platform/TextInput.h"

#include <cstring>

namespace zavo::gift
{
    juce::int64 cleanSize (const juce::File& file, juce::int64* payloadSize)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return file.getSize();

        const auto size = in.getTotalLength();
        if (size < trailerSize)
            return size;

        char tag[8] {};
        if (! in.setPosition (size - trailerSize) || in.read (tag, 8) != 8)
            return size;

        const auto length = in.readInt64(); // little-endian
        if (std::memcmp (tag, magic, 8) != 0 || length <= 0 || length >= size - trailerSize)
            return size;

        if (payloadSize != nullptr)
            *payloadSize = length;
        return size - length - trailerSize;
    }

    bool writeWithPayload (const juce::File& source, const juce::File& target, const juce::MemoryBlock& payload)
    {
        const auto clean = cleanSize (source);
        juce::FileInputStream in (source);
        if (! in.openedOk())
            return false;

        target.getParentDirectory().createDirectory();
        target.deleteFile();
        juce::FileOutputStream out (target, 16384);
        if (! out.openedOk())
            return false;

        bool ok = out.writeFromInputStream (in, clean) == clean;
        ok = ok && out.write (payload.getData(), payload.getSize());
        ok = ok && out.write (magic, 8);
        ok = ok && out.writeInt64 (static_cast<juce::int64> (payload.getSize()));
        out.flush();
        return ok && out.getStatus().wasOk();
    }

    namespace
    {
        // Larger entries are not read: a small payload can claim or inflate to any size.
        constexpr size_t maxEntryBytes = 32 << 20;

        // An entry's bytes, up to maxEntryBytes; false when it is larger.
        bool readEntry (juce::InputStream& stream, juce::MemoryBlock& bytes)
        {
            bytes.reset();
            stream.readIntoMemoryBlock (bytes, (ssize_t) maxEntryBytes + 1);
            return bytes.getSize() <= maxEntryBytes;
        }

        // The element of an XML entry; null when too large, not whole UTF-8 or not XML (the
        // string functions would read past a cut-off multi-byte character).
        std::unique_ptr<juce::XmlElement> readXmlEntry (juce::InputStream& stream)
        {
            juce::MemoryBlock bytes;
            if (! readEntry (stream, bytes) || bytes.getSize() == 0)
                return {};
            return zplat::parseXmlText (static_cast<const char*> (bytes.getData()), bytes.getSize(),
                                        zplat::textLimits::giftEntry);
        }

        void readGiftXml (juce::InputStream& stream, GiftInfo& info)
        {
            const auto root = readXmlEntry (stream);
            if (root == nullptr)
                return;

            info.to = root->getStringAttribute ("to");
            info.from = root->getStringAttribute ("from");
            info.message = root->getStringAttribute ("message");
            if (const auto* settings = root->getChildByName ("ZavoVSTSettings"))
                info.settings = std::make_unique<juce::XmlElement> (*settings);
        }
    }

    GiftInfo read (const juce::File& programFile)
    {
        GiftInfo info;
        juce::int64 length = 0;
        const auto clean = cleanSize (programFile, &length);
        if (length <= 0)
            return info;

        juce::FileInputStream in (programFile);
        if (! in.openedOk() || ! in.setPosition (clean))
            return info;

        juce::MemoryBlock payload;
        if (in.readIntoMemoryBlock (payload, static_cast<ssize_t> (length)) != static_cast<size_t> (length))
            return info;

        juce::MemoryInputStream zipStream (payload, false);
        juce::ZipFile zip (zipStream);
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry (i);
            std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
            if (entry == nullptr || stream == nullptr)
                continue;

            const auto& name = entry->filename;
            if (name == "gift.xml")
            {
                readGiftXml (*stream, info);
            }
            else if (name == "state.xml")
            {
                info.state = readXmlEntry (*stream);
            }
            else if (name.startsWith ("background"))
            {
                if (! readEntry (*stream, info.backgroundData))
                {
                    info.backgroundData.reset();
                    continue;
                }
                info.background = juce::ImageFileFormat::loadFrom (info.backgroundData.getData(),
                                                                   info.backgroundData.getSize());
            }
        }

        info.isGift = info.background.isValid() || info.to.isNotEmpty();
        return info;
    }

    const GiftInfo& get()
    {
        static const GiftInfo info = read (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
        return info;
    }
}
