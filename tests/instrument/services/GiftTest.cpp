/*
 * Checks how a gift's payload is attached to a program file and read back. Such a file holds the
 * program, a zip, and a trailer of 16 bytes with a tag and the zip's length. cleanSize works from
 * the end to find where the program stops, writeWithPayload puts a new zip and trailer behind that
 * part, and read turns the zip into a record. The helpers make files and zips by hand, so that
 * single parts can be left out or damaged. A payload that cannot be used gives a record that is no
 * gift, not an error.
 */
#include "instrument/services/Gift.h"
#include "tests/support/TempHome.h"

namespace
{
    class GiftTest : public ztest::TempHomeTest
    {
    protected:
        juce::File file (const juce::String& name) const { return tempHome.home().getChildFile (name); }

        // A file of `body` bytes followed by a raw trailer.
        juce::File withTrailer (const juce::String& name, int body, const char* tag, juce::int64 length)
        {
            auto f = file (name);
            // A file stream appends to an existing file, so each file made here needs a name of
            // its own within the test.
            juce::FileOutputStream out (f);
            for (int i = 0; i < body; ++i)
                out.writeByte (static_cast<char> (i));
            out.write (tag, 8);
            // Always 8 bytes, little-endian. With the 8 bytes of the tag, the file is body + 16
            // bytes long.
            out.writeInt64 (length);
            return f;
        }

        // Makes a payload in memory from the chosen parts, so that a test can see what the reader
        // does without one of them.
        static juce::MemoryBlock makeZip (bool withGiftXml, bool withState, bool withPhoto, const juce::String& to)
        {
            juce::ZipFile::Builder builder;
            if (withGiftXml)
            {
                juce::XmlElement root ("ZavoVSTGift");
                root.setAttribute ("to", to);
                root.setAttribute ("from", "Jan");
                root.setAttribute ("message", "Veel plezier");
                // The settings sit inside gift.xml as a child element, while the sound has an
                // entry of its own.
                root.createNewChildElement ("ZavoVSTSettings")->setAttribute ("theme", 2);
                // The builder owns the stream and reads it only in writeToStream, when this
                // temporary block is long gone. The true makes the stream keep its own copy.
                builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (root.toString().toRawUTF8(),
                                                                                  root.toString().getNumBytesAsUTF8()), true),
                                  9, "gift.xml", juce::Time::getCurrentTime());
            }
            if (withState)
            {
                const juce::String state ("<ZavoVST presetName=\"Gift\"/>");
                builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (state.toRawUTF8(), state.getNumBytesAsUTF8()), true),
                                  9, "state.xml", juce::Time::getCurrentTime());
            }
            if (withPhoto)
            {
                // The entry is called .jpg but holds a PNG, so the picture has to be recognised by
                // its bytes.
                juce::Image image (juce::Image::RGB, 8, 4, true);
                juce::MemoryOutputStream png;
                juce::PNGImageFormat().writeImageToStream (image, png);
                builder.addEntry (new juce::MemoryInputStream (png.getMemoryBlock(), true), 0, "background.jpg",
                                  juce::Time::getCurrentTime());
            }
            juce::MemoryOutputStream zip;
            builder.writeToStream (zip, nullptr);
            return zip.getMemoryBlock();
        }

        // Uses one name for every size, and the stream appends, so a test may call it only once.
        juce::File program (int size)
        {
            auto f = file ("program.bin");
            juce::FileOutputStream out (f);
            for (int i = 0; i < size; ++i)
                out.writeByte (static_cast<char> (i * 7));
            return f;
        }
    };
}

TEST_F (GiftTest, CleanSizeAcceptsOnlyAValidTrailer)
{
    struct Case { const char* name; int body; const char* tag; juce::int64 length; juce::int64 clean; };
    // In a file of S bytes the trailer counts only if the tag matches and the length is above 0
    // and below S - 16; the clean size is then S - 16 - length. The first row gives 116 - 16 - 40
    // = 60. Otherwise the whole file is program, as in the last row: S - 16 is 0, and a length of
    // 1 is not below it.
    const Case cases[] {
        { "valid",            100, "ZAVOGIFT", 40,  60 },
        { "whole body",       100, "ZAVOGIFT", 100, 116 }, // length must stay below S - 16
        { "zero length",      100, "ZAVOGIFT", 0,   116 },
        { "negative length",  100, "ZAVOGIFT", -5,  116 },
        { "wrong magic",      100, "ZAVOGIFX", 40,  116 },
        { "trailer only",     0,   "ZAVOGIFT", 1,   16 },
    };
    for (const auto& c : cases)
    {
        const auto f = withTrailer (c.name, c.body, c.tag, c.length);
        juce::int64 n = -1;
        EXPECT_EQ (zavo::gift::cleanSize (f, &n), c.clean) << c.name;
        // The length is handed out for an accepted trailer only. Otherwise n keeps its -1, also in
        // the row whose trailer says -5.
        EXPECT_EQ (n, c.clean == c.body + 16 ? -1 : c.length) << c.name;
    }

    const auto small = program (10);
    // Ten bytes are too few for a trailer, so all of them are program.
    EXPECT_EQ (zavo::gift::cleanSize (small), 10);
    EXPECT_EQ (zavo::gift::cleanSize (file ("missing")), 0);
}

TEST_F (GiftTest, PayloadRoundTripReadsEveryEntry)
{
    const auto source = program (5000);
    // The test does not make the folder "out"; the writing has to.
    const auto target = file ("out/gift.bin");
    ASSERT_TRUE (zavo::gift::writeWithPayload (source, target, makeZip (true, true, true, "Anna")));

    const auto info = zavo::gift::read (target);
    EXPECT_TRUE (info.isGift);
    EXPECT_EQ (info.to, "Anna");
    EXPECT_EQ (info.from, "Jan");
    EXPECT_EQ (info.message, "Veel plezier");
    ASSERT_NE (info.settings, nullptr);
    EXPECT_EQ (info.settings->getIntAttribute ("theme"), 2);
    ASSERT_NE (info.state, nullptr);
    EXPECT_TRUE (info.state->hasTagName ("ZavoVST"));
    EXPECT_TRUE (info.background.isValid());
    EXPECT_EQ (info.background.getWidth(), 8);
    EXPECT_GT (info.backgroundData.getSize(), 0u);

    // A gift made from a gift carries only the new payload.
    const auto second = file ("second.bin");
    ASSERT_TRUE (zavo::gift::writeWithPayload (target, second, makeZip (true, false, false, "Bram")));
    // Had the first payload been copied along, the clean size would lie past 5000.
    EXPECT_EQ (zavo::gift::cleanSize (second), 5000);
    const auto again = zavo::gift::read (second);
    EXPECT_EQ (again.to, "Bram");
    // The new zip has no sound, and the one from the earlier gift must not show through.
    EXPECT_EQ (again.state, nullptr);
}

TEST_F (GiftTest, PhotoAloneMakesAGiftAndBrokenPayloadsGiveEmptyRecords)
{
    const auto source = program (300);
    const auto photoOnly = file ("photo.bin");
    // No gift.xml at all: the photo is enough to make a gift.
    ASSERT_TRUE (zavo::gift::writeWithPayload (source, photoOnly, makeZip (false, false, true, {})));
    EXPECT_TRUE (zavo::gift::read (photoOnly).isGift);

    const auto noOne = file ("noone.bin");
    // The other way round: gift.xml is there, but with an empty recipient and no photo it makes no
    // gift. The sound is read all the same.
    ASSERT_TRUE (zavo::gift::writeWithPayload (source, noOne, makeZip (true, true, false, {})));
    const auto info = zavo::gift::read (noOne);
    EXPECT_FALSE (info.isGift);
    EXPECT_NE (info.state, nullptr);

    juce::MemoryBlock junk;
    // The 24 characters go in without their closing zero. The trailer around them is valid, so the
    // reader gets as far as trying to open the zip.
    junk.append ("not a zip archive at all", 24);
    const auto broken = file ("broken.bin");
    ASSERT_TRUE (zavo::gift::writeWithPayload (source, broken, junk));
    const auto empty = zavo::gift::read (broken);
    EXPECT_FALSE (empty.isGift);
    EXPECT_TRUE (empty.to.isEmpty());
    EXPECT_EQ (empty.state, nullptr);

    EXPECT_FALSE (zavo::gift::read (source).isGift);
    EXPECT_FALSE (zavo::gift::read (file ("missing")).isGift);
    EXPECT_FALSE (zavo::gift::get().isGift); // the test program carries no payload
}

TEST_F (GiftTest, HostilePayloadsAreReadQuicklyAndSafely)
{
    const auto source = program (300);
    // The name goes into the XML unescaped, so it must not contain quotes, ampersands or angle
    // brackets.
    const auto giftXml = [] (const juce::String& to)
    {
        const juce::String text ("<ZavoVSTGift to=\"" + to + "\"/>");
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };
    // Unlike makeZip, takes names and bytes as given, so entries can be repeated, damaged or very
    // large.
    const auto zipOf = [] (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [name, bytes] : entries)
            builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, name, juce::Time());
        juce::MemoryOutputStream zip;
        builder.writeToStream (zip, nullptr);
        return zip.getMemoryBlock();
    };

    // A damaged PNG (cut, and with its data flipped) and one claiming huge dimensions: the
    // gift reads, with no background.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 64, 64, true), png);
    auto flipped = png.getMemoryBlock();
    // Leaves the first 40 bytes, which cover the signature and the header chunk, and the last 12,
    // the closing chunk. The file still looks like a PNG from both ends.
    for (size_t i = 40; i < flipped.getSize() - 12; i += 3)
        static_cast<unsigned char*> (flipped.getData())[i] ^= 0x5a;
    auto cut = png.getMemoryBlock();
    cut.setSize (cut.getSize() / 2);
    auto huge = png.getMemoryBlock();
    auto* h = static_cast<unsigned char*> (huge.getData());
    // Width is big-endian in bytes 16 to 19, height in 20 to 23. Setting the top byte turns 64
    // into 0x01000040, which is 16777280.
    h[16] = h[20] = 0x01;   // 16 million pixels square, checksum left wrong
    for (const auto& bytes : { flipped, cut, huge })
    {
        const auto target = file ("damaged.bin");
        ASSERT_TRUE (zavo::gift::writeWithPayload (source, target, zipOf ({ { "gift.xml", giftXml ("Anna") },
                                                                            { "background.jpg", bytes } })));
        const auto info = zavo::gift::read (target);
        EXPECT_EQ (info.to, "Anna");
        EXPECT_FALSE (info.background.isValid());
    }

    // Thousands of entries (here all alike) are no gift: refused before they are listed.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> many;
    // The first entry alone would make a gift, so a false isGift below shows that the number of
    // entries decided.
    for (int i = 0; i < 3000; ++i)
        many.push_back ({ i == 0 ? juce::String ("gift.xml") : "background" + juce::String (i) + ".jpg", giftXml ("Anna") });
    const auto crowded = file ("crowded.bin");
    ASSERT_TRUE (zavo::gift::writeWithPayload (source, crowded, zipOf (many)));
    // Started after the file is written, so that only the reading is timed.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto info = zavo::gift::read (crowded);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    EXPECT_FALSE (info.isGift);

    // A repeated name is read once: the first one holds.
    const auto twice = file ("twice.bin");
    ASSERT_TRUE (zavo::gift::writeWithPayload (source, twice, zipOf ({ { "gift.xml", giftXml ("Anna") },
                                                                       { "gift.xml", giftXml ("Piet") } })));
    EXPECT_EQ (zavo::gift::read (twice).to, "Anna");

    // Entries that inflate past the total are not read on: three of 22 MB each.
    juce::MemoryBlock zeros (22 << 20, true);
    auto bigGift = giftXml ("Anna");
    // Blanks after the root element are legal XML, so this entry would be a valid gift if it were
    // read alone. An empty recipient below therefore comes from the limit and not from a parse
    // error.
    bigGift.append (juce::String::repeatedString (" ", 22 << 20).toRawUTF8(), 22 << 20);
    const auto bomb = file ("bomb.bin");
    ASSERT_TRUE (zavo::gift::writeWithPayload (source, bomb, zipOf ({ { "background.jpg", zeros }, { "state.xml", zeros },
                                                                      { "gift.xml", bigGift } })));
    const auto bombed = zavo::gift::read (bomb);
    EXPECT_FALSE (bombed.isGift);
    EXPECT_TRUE (bombed.to.isEmpty());
    EXPECT_EQ (bombed.state, nullptr);
}
