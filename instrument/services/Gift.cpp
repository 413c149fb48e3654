/*
 * Packs a personal gift, made of texts, settings, a sound state and a photo, into a zip that is
 * appended to copies of the program, and reads it back from the running program. On the making
 * side, build checks the request, has makePayload create the inner zip, appends that to each
 * program through writeWithPayload and wraps the results in an outer zip. On the reading side, get
 * calls read once, which finds the payload through cleanSize and unpacks it under fixed size
 * limits. The trailer written by writeWithPayload and the entry names used by makePayload must
 * therefore match what cleanSize and read look for.
 */
#include "instrument/services/Gift.h"
#include "platform/Images.h"
#include "platform/TextInput.h"

#include "platform/Files.h"

#include <cstdlib>
#include <cstring>

namespace zavo::gift
{
    // Finds where the program ends by reading the trailer at the end of the file: an 8-byte tag,
    // then the payload length. A program of 1000 bytes with a 200-byte payload makes a file of
    // 1216 bytes, and 1216 - 200 - 16 gives 1000 again. Without a valid trailer the whole size is
    // returned and payloadSize is left unset, so a caller must initialise it.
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
        // The length must leave at least one program byte, which also keeps the result below from
        // reaching zero or less. A length that could not be read comes back as 0 and is refused
        // here too.
        if (std::memcmp (tag, magic, 8) != 0 || length <= 0 || length >= size - trailerSize)
            return size;

        if (payloadSize != nullptr)
            *payloadSize = length;
        return size - length - trailerSize;
    }

    // Copies the program without any payload it already carries, so making a gift from a gift
    // replaces the old payload instead of stacking a second one behind it. On failure an
    // incomplete target can remain; build discards it with its staging folder.
    bool writeWithPayload (const juce::File& source, const juce::File& target, const juce::MemoryBlock& payload)
    {
        const auto clean = cleanSize (source);
        juce::FileInputStream in (source);
        if (! in.openedOk())
            return false;

        // The target may lie several folders deep inside a bundle, so the missing ones are made
        // first.
        target.getParentDirectory().createDirectory();
        // FileOutputStream appends to an existing file, so an old target has to go first.
        target.deleteFile();
        juce::FileOutputStream out (target, 16384);
        if (! out.openedOk())
            return false;

        // Each step runs only if the one before succeeded, so the trailer is not written behind a
        // short copy.
        bool ok = out.writeFromInputStream (in, clean) == clean;
        ok = ok && out.write (payload.getData(), payload.getSize());
        ok = ok && out.write (magic, 8);
        ok = ok && out.writeInt64 (static_cast<juce::int64> (payload.getSize()));
        // The stream buffers its output, so a full disk may show only at this flush; the status is
        // read after it.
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
        // Two entries of the full 32 MB add up to exactly this limit and still pass.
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
            // Searches backwards from the last position where a 22-byte record fits. The decrement
            // happens inside the test, so position lowest is still examined, even when it is 0,
            // without an unsigned index running below zero in the body. The record holds two entry
            // counts, and the larger is returned so that neither can understate the list.
            for (size_t at = size - 22 + 1; at-- > lowest;)
                if (b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == 5 && b[at + 3] == 6)
                    return juce::jmax (b[at + 8] | (b[at + 9] << 8), b[at + 10] | (b[at + 11] << 8));
            return -1;
        }

        // An entry's bytes, up to maxEntryBytes; false when it is larger.
        bool readEntry (juce::InputStream& stream, juce::MemoryBlock& bytes)
        {
            bytes.reset();
            // Asks for one byte more than allowed: an entry of exactly 33554432 bytes passes,
            // while a longer one yields 33554433 bytes and is refused.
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

        // Missing attributes become empty texts and a missing settings element leaves
        // info.settings alone. The settings are copied because root is destroyed on return.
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

    // Unpacks the gift behind the given program file. Problems are not reported: a damaged payload
    // gives an info without a gift, and a damaged entry is skipped while the others are still
    // read.
    GiftInfo read (const juce::File& programFile)
    {
        GiftInfo info;
        juce::int64 length = 0;
        const auto clean = cleanSize (programFile, &length);
        // Still 0 when cleanSize found no trailer, which is the normal case for a program that is
        // no gift.
        if (length <= 0)
            return info;

        juce::FileInputStream in (programFile);
        if (! in.openedOk() || ! in.setPosition (clean))
            return info;

        juce::MemoryBlock payload;
        // The limit is tested first, so a huge stated length causes no allocation, and a short
        // read is refused.
        if (length > maxPayloadBytes
            || in.readIntoMemoryBlock (payload, static_cast<ssize_t> (length)) != static_cast<size_t> (length))
            return info;

        const auto entries = zipEntryCount (payload);
        if (entries < 0 || entries > maxEntries)
            return info;

        // Reads from payload without copying it, and zip in turn refers to this stream, so the
        // three must be declared in this order.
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
            // The pointer does two jobs: it marks the kind of entry as seen and later picks the
            // branch that handles it. Backgrounds match by prefix, so the image's file extension
            // does not matter.
            auto* seen = name == "gift.xml" ? &seenGift
                         : name == "state.xml" ? &seenState
                         : name.startsWith ("background") ? &seenBackground : nullptr;
            if (seen == nullptr || *seen)
                continue;
            *seen = true;

            std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
            juce::MemoryBlock bytes;
            // The entry has already been marked as seen, so a later one of the same kind is not
            // tried in place of one that is too large.
            if (stream == nullptr || ! readEntry (*stream, bytes))
                continue;
            inflated += bytes.getSize();
            // Ends the reading but keeps what earlier entries gave: with 30, 30 and 10 MB the sum
            // reaches 70 and the third is left out.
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
                // The original bytes are kept beside the decoded image. They are moved only now,
                // because the decoding above still needed them.
                info.backgroundData = std::move (bytes);
            }
        }

        // A readable background or a recipient is enough; a sound state alone does not make a
        // gift.
        info.isGift = info.background.isValid() || info.to.isNotEmpty();
        return info;
    }

    const GiftInfo& get()
    {
        // Read on the first call and kept until the process ends, so later calls cost no file
        // access. In a plugin, JUCE gives the plugin's own binary here, not the host's.
        static const GiftInfo info = read (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
        return info;
    }

    //==============================================================================
    namespace
    {
        void addText (juce::ZipFile::Builder& builder, const juce::String& name, const juce::String& text,
                      juce::Time time)
        {
            juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
            // The stream keeps its own copy, as bytes ends with this function, and the builder
            // deletes the stream.
            builder.addEntry (new juce::MemoryInputStream (std::move (bytes), true), 9, name, time);
        }

        // A folder of our own in the system's temporary folder: made exclusively, mode 0700,
        // with an unpredictable name, so nothing else can have placed files or links in it.
        juce::File makeStagingFolder()
        {
            const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
            // mkdtemp replaces the six X characters in place, so the path has to be a writable
            // string and holds the real folder name afterwards.
            auto pattern = base.getChildFile ("ZavoVSTGift_XXXXXX").getFullPathName().toStdString();
            if (::mkdtemp (pattern.data()) == nullptr)
                return {};
            return juce::File (juce::String (pattern));
        }

        // Marks the program entries of a finished zip as Unix files of mode 0755: the central
        // directory records get "made by Unix" and the mode in their external attributes.
        bool markExecutables (const juce::File& zipFile, const juce::StringArray& names)
        {
            // Edits the finished zip in memory, following the end record to the central directory
            // and walking through its entries. A record that does not fit the format returns
            // false, which makes build drop the zip.
            juce::MemoryBlock data;
            if (! zipFile.loadFileAsData (data) || data.getSize() < 22)
                return false;
            auto* b = static_cast<unsigned char*> (data.getData());
            const auto size = data.getSize();
            const auto u16 = [b] (size_t at) { return (unsigned) (b[at] | (b[at + 1] << 8)); };
            const auto u32 = [b] (size_t at)
            { return (juce::uint32) b[at] | ((juce::uint32) b[at + 1] << 8) | ((juce::uint32) b[at + 2] << 16) | ((juce::uint32) b[at + 3] << 24); };
            const size_t end = size - 22; // the builder writes no comment
            if (u32 (end) != 0x06054b50)
                return false;
            const auto count = u16 (end + 10);
            // The end record stores the offset of the first directory record here.
            size_t at = u32 (end + 16);
            bool changed = false;
            // Each directory record has 46 fixed bytes, followed by its name, extra field and
            // comment. The bound keeps the fixed part in front of the end record.
            for (unsigned i = 0; i < count && at + 46 <= end; ++i)
            {
                if (u32 (at) != 0x02014b50)
                    return false;
                const auto nameLength = u16 (at + 28), extra = u16 (at + 30), comment = u16 (at + 32);
                if (at + 46 + nameLength > end)
                    return false;
                const auto name = zplat::textFromUtf8 (b + at + 46, nameLength);
                // The comparison needs the full path inside the zip with forward slashes, as build
                // composes it for both lists.
                if (names.contains (name))
                {
                    b[at + 4] = 30; // version 3.0
                    b[at + 5] = 3;  // made by Unix
                    // Octal 0100755 is a regular file with mode 0755, or 0x81ED. Zip keeps the
                    // Unix mode in the upper 16 bits, so the value is 0x81ED0000, stored low byte
                    // first as 00 00 ED 81.
                    const juce::uint32 attributes = (juce::uint32) 0100755 << 16;
                    for (int k = 0; k < 4; ++k)
                        b[at + 38 + (size_t) k] = (unsigned char) (attributes >> (8 * k));
                    changed = true;
                }
                // A record with a 20-byte name and no extra field or comment is 66 bytes long.
                at += 46 + nameLength + extra + comment;
            }
            // When no name matched, the file is left as it is and the result is still true.
            return ! changed || zipFile.replaceWithData (data.getData(), data.getSize());
        }

        // Looks in the user's own plugin folder before the system-wide ones. When none has the
        // plugin, the first path is returned although no file is there; build checks for that.
        juce::File installedBundle()
        {
            const juce::String inside ("ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so");
            const juce::File home (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
            const juce::File candidates[] = {home.getChildFile (".vst3").getChildFile (inside),
                                             juce::File ("/usr/lib/vst3").getChildFile (inside),
                                             juce::File ("/usr/local/lib/vst3").getChildFile (inside)};
            for (const auto& f : candidates)
                if (zplat::isRegularFile (f))
                    return f;
            return candidates[0];
        }
    }

    // Builds the inner zip that read unpacks. The payload is assigned only at the end, so a
    // failure leaves the caller's block unchanged.
    juce::Result makePayload (const Request& request, juce::MemoryBlock& payload)
    {
        const auto now = juce::Time::getCurrentTime();
        juce::ZipFile::Builder builder;

        juce::XmlElement root ("ZavoVSTGift");
        root.setAttribute ("to", request.to.trim());
        root.setAttribute ("from", request.from.trim());
        root.setAttribute ("message", request.message.trim());
        root.setAttribute ("created", now.toISO8601 (true));
        if (request.settings != nullptr)
        {
            auto* settings = root.createNewChildElement ("ZavoVSTSettings");
            // Only these four appearance settings travel with the gift, and one that is not set is
            // left out rather than written as empty.
            for (const auto* name : {"bgDim", "panelAlpha", "theme", "scale"})
                if (request.settings->hasAttribute (name))
                    settings->setAttribute (name, request.settings->getStringAttribute (name));
        }
        addText (builder, "gift.xml", root.toString(), now);
        if (request.state != nullptr)
            addText (builder, "state.xml", request.state->toString(), now);

        auto image = zplat::decodeImageFile (request.photo);
        if (! image.isValid())
            return juce::Result::fail ("De foto kan niet worden gelezen.");
        if (image.getWidth() > maxBackgroundWidth)
        {
            // Keeps the proportions: at a width limit of 2400, a photo of 4800 x 3200 gets a
            // height of 1600.
            const int height = juce::roundToInt ((float) image.getHeight() * (float) maxBackgroundWidth
                                                 / (float) image.getWidth());
            // A very flat picture could round to height 0, as 6000 x 1 does at a width of 2400, so
            // at least one row is kept.
            image = image.rescaled (maxBackgroundWidth, juce::jmax (1, height), juce::Graphics::highResamplingQuality);
        }
        juce::MemoryOutputStream jpeg;
        juce::JPEGImageFormat format;
        format.setQuality (0.9f);
        if (! format.writeImageToStream (image, jpeg))
            return juce::Result::fail ("De foto kan niet worden gelezen.");
        // Level 0 stores the bytes as they are, since JPEG data hardly shrinks any further.
        builder.addEntry (new juce::MemoryInputStream (jpeg.getMemoryBlock(), true), 0, "background.jpg", now);

        juce::MemoryOutputStream zip;
        builder.writeToStream (zip, nullptr);
        payload = zip.getMemoryBlock();
        return juce::Result::ok();
    }

    // Makes the Dutch text file for the recipient. Sender and message are left out when blank, and
    // a message of several lines is split so that all of them get the same line ending.
    juce::String readMe (const Request& request)
    {
        juce::StringArray lines;
        lines.add ("ZavoVST - speciaal voor " + request.to.trim());
        if (request.from.trim().isNotEmpty())
            lines.add ("Van: " + request.from.trim());
        if (request.message.trim().isNotEmpty())
        {
            lines.add ({});
            lines.addLines (request.message.trim());
        }
        lines.add ({});
        lines.add ("Installeren:");
        lines.add ("1. Sluit FL Studio (of je andere DAW).");
        lines.add ("2. Kopieer de map \"ZavoVST.vst3\" naar ~/.vst3/");
        lines.add ("3. FL Studio > Options > Manage plugins > Find more plugins.");
        lines.add ("Zonder DAW: start ZavoVST (stand-alone).");
        return lines.joinIntoString ("\r\n") + "\r\n";
    }

    // Checks the request first, so a refused one leaves no files behind. The folder tree is then
    // assembled in the staging folder, zipped next to its destination and moved into place. The
    // zip argument is set only on success.
    juce::Result build (const Request& request, const juce::File& pluginSource, const juce::File& appSource,
                        const juce::File& manual, juce::File& zip)
    {
        const auto to = request.to.trim();
        if (to.isEmpty())
            return juce::Result::fail ("Vul in voor wie het cadeau is.");
        if (! zplat::isRegularFile (request.photo))
            return juce::Result::fail ("Kies een achtergrondfoto.");
        // One of the two programs is enough; a missing one is left out of the gift.
        const bool hasPlugin = zplat::isRegularFile (pluginSource), hasApp = zplat::isRegularFile (appSource);
        if (! hasPlugin && ! hasApp)
            return juce::Result::fail ("ZavoVST-bestand niet gevonden.");

        juce::MemoryBlock payload;
        if (const auto made = makePayload (request, payload); made.failed())
            return made;

        const auto name = juce::File::createLegalFileName (to);
        const auto staging = makeStagingFolder();
        if (staging == juce::File())
            return juce::Result::fail ("Kon het zip-bestand niet schrijven.");
        // Removes the staging folder on every way out below, including the early failures, without
        // following links.
        struct Cleanup
        {
            juce::File folder;
            ~Cleanup() { folder.deleteRecursively (false); }
        } cleanup { staging };

        const auto top = juce::String ("ZavoVST voor ") + name;
        const auto folder = staging.getChildFile (top);
        if (! folder.createDirectory())
            return juce::Result::fail ("Kon het zip-bestand niet schrijven.");

        juce::StringArray executables;
        if (hasPlugin)
        {
            if (! writeWithPayload (pluginSource, folder.getChildFile (pluginEntry), payload))
                return juce::Result::fail ("Kon de plugin niet kopiëren.");
            // Must equal the entry name the builder gets below, or markExecutables will not find
            // the program and it unpacks without its execute permission.
            executables.add (top + "/" + pluginEntry);
        }
        if (hasApp)
        {
            if (! writeWithPayload (appSource, folder.getChildFile (appEntry), payload))
                return juce::Result::fail ("Kon de app niet kopiëren.");
            executables.add (top + "/" + appEntry);
        }
        // The manual is optional: neither its absence nor a failed copy stops the gift.
        if (zplat::isRegularFile (manual))
            manual.copyFileTo (folder.getChildFile ("Handleiding.html"));
        const auto text = readMe (request);
        if (! zplat::replaceFileAtomically (folder.getChildFile ("LEESMIJ.txt"), text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return juce::Result::fail ("Kon het zip-bestand niet schrijven.");

        const auto gifts = zplat::productFolder ("ZavoVST").getChildFile ("Gifts");
        gifts.createDirectory();
        auto target = gifts.getChildFile (top + ".zip");
        // An earlier gift for the same name is kept; the next zips get " (2)", " (3)" and so on.
        for (int n = 2; target.exists(); ++n)
            target = gifts.getChildFile (top + " (" + juce::String (n) + ").zip");

        juce::ZipFile::Builder builder;
        auto files = staging.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
        // Gives the entries a fixed order, independent of how the file system lists them.
        files.sort();
        // The builder opens these files only while writing, so the staging folder must exist until
        // then.
        for (const auto& f : files)
            builder.addFile (f, 9, f.getRelativePathFrom (staging).replaceCharacter ('\\', '/'));

        // Written beside the target and moved into place when whole.
        const auto part = target.getSiblingFile (target.getFileName() + ".part");
        bool ok = false;
        {
            // A leftover part file would otherwise be appended to. The enclosing block closes the
            // stream before the zip is read again.
            part.deleteFile();
            juce::FileOutputStream out (part, 16384);
            ok = out.openedOk() && builder.writeToStream (out, nullptr);
            out.flush();
            ok = ok && out.getStatus().wasOk();
        }
        // The permissions are set before the move, so the final name appears only with a finished
        // zip.
        ok = ok && markExecutables (part, executables) && part.moveFileTo (target);
        if (! ok)
        {
            part.deleteFile();
            return juce::Result::fail ("Kon het zip-bestand niet schrijven.");
        }
        zip = target;
        return juce::Result::ok();
    }

    // The running program serves as the source for its own format, and the other format is looked
    // up where it is normally installed. Neither path is checked here; build leaves out one that
    // does not exist.
    Sources sourcesFor (juce::AudioProcessor::WrapperType wrapper)
    {
        const auto running = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        Sources s;
        s.plugin = wrapper == juce::AudioProcessor::wrapperType_VST3 ? running : installedBundle();
        s.app = wrapper == juce::AudioProcessor::wrapperType_Standalone
                    ? running
                    : zplat::productFolder ("ZavoVST").getChildFile ("Standalone").getChildFile ("ZavoVST");
        return s;
    }
}
