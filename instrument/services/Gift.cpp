#include "instrument/services/Gift.h"
#include "platform/Images.h"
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

        // A gift holds three entries; a payload listing more than this, or larger, is no gift.
        // Entries may share their compressed bytes, so the total inflated is capped as well.
        constexpr int maxEntries = 16;
        constexpr size_t maxInflatedBytes = 64 << 20;
        constexpr juce::int64 maxPayloadBytes = 64 << 20;

        // Backgrounds are stored at most 2400 pixels wide; anything far beyond is no gift's.
        constexpr zplat::ImageLimits backgroundLimits { 8192, 8192, 8192 * 8192 };

        // The entry count the zip's end record gives, read before the framework's reader
        // builds its list; -1 when there is no end record.
        int zipEntryCount (const juce::MemoryBlock& zip)
        {
            const auto* b = static_cast<const unsigned char*> (zip.getData());
            const auto size = zip.getSize();
            if (size < 22)
                return -1;
            // The end record is 22 bytes plus a comment of up to 65535.
            const size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
            for (size_t at = size - 22 + 1; at-- > lowest;)
                if (b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == 5 && b[at + 3] == 6)
                    return juce::jmax (b[at + 8] | (b[at + 9] << 8), b[at + 10] | (b[at + 11] << 8));
            return -1;
        }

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
        if (length > maxPayloadBytes
            || in.readIntoMemoryBlock (payload, static_cast<ssize_t> (length)) != static_cast<size_t> (length))
            return info;

        const auto entries = zipEntryCount (payload);
        if (entries < 0 || entries > maxEntries)
            return info;

        juce::MemoryInputStream zipStream (payload, false);
        juce::ZipFile zip (zipStream);
        size_t inflated = 0;
        bool seenGift = false, seenState = false, seenBackground = false;
        for (int i = 0; i < zip.getNumEntries() && i < maxEntries; ++i)
        {
            const auto* entry = zip.getEntry (i);
            if (entry == nullptr)
                continue;

            // Each known entry is read once; others are never inflated.
            const auto& name = entry->filename;
            auto* seen = name == "gift.xml" ? &seenGift
                         : name == "state.xml" ? &seenState
                         : name.startsWith ("background") ? &seenBackground : nullptr;
            if (seen == nullptr || *seen)
                continue;
            *seen = true;

            std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
            juce::MemoryBlock bytes;
            if (stream == nullptr || ! readEntry (*stream, bytes))
                continue;
            inflated += bytes.getSize();
            if (inflated > maxInflatedBytes)
                break;

            juce::MemoryInputStream entryStream (bytes, false);
            if (seen == &seenGift)
            {
                readGiftXml (entryStream, info);
            }
            else if (seen == &seenState)
            {
                info.state = readXmlEntry (entryStream);
            }
            else
            {
                // Decoded through the guarded path: dimensions checked before any allocation,
                // and a damaged file cannot unwind through the decoder's frames.
                info.background = zplat::decodeImage (bytes.getData(), bytes.getSize(), backgroundLimits);
                info.backgroundData = std::move (bytes);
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
