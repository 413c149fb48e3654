/*
 * Damages valid samples in many ways, hands each to a reader and checks what is left. Where a
 * reader can report refusal, the test compares the state with a snapshot taken just before; where
 * it accepts, the helpers check that values are finite and in range. One fixture holds a whole
 * processor in a temporary home, the other a bare parameter tree for the text readers. State is
 * mostly not reset between variants, so damage that piles up over several loads is covered too.
 */
#include "instrument/PluginProcessor.h"
#include "instrument/patterns/DrumPattern.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/services/Gift.h"
#include "instrument/services/MidiLearn.h"
#include "instrument/song/Song.h"
#include "platform/TextInput.h"
#include "tests/instrument/InstrumentTreeHost.h"
#include "tests/support/Mutations.h"
#include "tests/support/SmallAudio.h"
#include "tests/support/TempHome.h"

#include <atomic>
#include <cmath>
#include <thread>

// Every reader of outside input in the instrument, fed seeded malformed variants of a valid
// sample: nothing may crash, nothing non-finite may reach the state, and a refused input
// leaves the previous state as it was.
namespace
{
    // Every parameter of the tree holds a finite value inside its range.
    void expectTreeSane (juce::AudioProcessorValueTreeState& tree, juce::AudioProcessor& owner, const juce::String& what)
    {
        // The assertions return from this helper and not from the calling test, which goes on with
        // its next step after a failure.
        for (auto* p : owner.getParameters())
        {
            // Parameters without a range type offer nothing to compare with, so they are passed
            // over.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (ranged == nullptr)
                continue;
            // This reads the plain value the tree stores, not the host's 0 to 1 value, because the
            // limits below are plain values too.
            const float plain = tree.getRawParameterValue (ranged->paramID)->load();
            const auto range = ranged->getNormalisableRange();
            ASSERT_TRUE (std::isfinite (plain)) << ranged->paramID << " after " << what;
            ASSERT_GE (plain, range.start) << ranged->paramID << " after " << what;
            ASSERT_LE (plain, range.end) << ranged->paramID << " after " << what;
        }
    }

    void expectSongSane (zavo::Song& song, const juce::String& what)
    {
        // The lock covers all reads, so blocks and lanes are checked as one picture.
        // juce::SpinLock is not re-entrant: a caller already holding song.lock would hang here.
        const juce::SpinLock::ScopedLockType sl (song.lock);
        // A song has at least one block, even after a failed or empty load.
        ASSERT_GE (song.blocks.size(), (size_t) 1) << what;
        ASSERT_LE (song.blocks.size(), (size_t) zavo::Song::maxBlocks) << what;
        for (const auto& b : song.blocks)
        {
            // Clamping a block that is within its limits must give the same block back, so this
            // checks each field without repeating the limits here.
            ASSERT_TRUE (b == zavo::Song::clampBlock (b)) << what;
        }
        ASSERT_LE (song.lanes.size(), (size_t) zavo::Song::maxLanes) << what;
    }

    // Variants can be as long as a whole state, so failure messages quote just the first 80
    // characters.
    juce::String shortened (const juce::String& s) { return s.substring (0, 80).quoted(); }

    class InstrumentMalformedInput : public ztest::TempHomeTest
    {
    protected:
        std::unique_ptr<ZavoVSTProcessor> proc = std::make_unique<ZavoVSTProcessor>();

        // Takes a plain value such as 900 for the cutoff and converts it for the host call. The id
        // must exist in the tree, as the pointer is used at once.
        void set (const juce::String& id, float value)
        {
            auto* param = proc->apvts.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }

        // A state that differs from a new instrument's in several places.
        void makeDistinctive()
        {
            // The values differ from the defaults on purpose. If a refused load reset the
            // instrument, a comparison against a new instrument's state would not show it, but one
            // against these values does.
            set ("f_cutoff", 900.0f);
            set ("seq_len", 7.0f);
            proc->programs.presetName = "Mijn klank";
            proc->clockBpm = 141.5f;
            zavo::applySlot (proc->apvts, "0 12as . 3 . . 5s . . . . . . . 7a . L12");
        }

        // The complete state as text serves as the snapshot: comparing two of them covers
        // everything that is saved, without listing fields.
        juce::String stateText() { return proc->createStateXml()->toString(); }

        void expectSane (const juce::String& what)
        {
            expectTreeSane (proc->apvts, *proc, what);
            ASSERT_TRUE (std::isfinite (proc->clockBpm.load())) << what;
            expectSongSane (proc->song, what);
        }
    };
}

TEST_F (InstrumentMalformedInput, BrokenStateXmlNeverPoisonsTheInstrument)
{
    makeDistinctive();
    const auto sample = stateText();
    // The fixed second argument keeps the variants the same from run to run, so a failure can be
    // repeated.
    const auto variants = ztest::Mutations::ofText (sample, 11, 250);

    for (const auto& text : variants)
    {
        // Text that the guarded parser turns down never gets to applyStateXml. This test is about
        // documents that parse but hold wrong content.
        const auto xml = zplat::parseXmlText (text, zplat::textLimits::instrumentState);
        if (xml == nullptr)
            continue;
        // Taken anew for each variant, since an accepted one changes the instrument and the next
        // starts from there.
        const auto before = stateText();
        const bool applied = proc->applyStateXml (*xml);
        expectSane (shortened (text));
        if (! applied)
        {
            // A load that returns false must have changed nothing at all, not even the part read
            // before the fault was found.
            ASSERT_EQ (stateText(), before) << shortened (text);
        }
    }
}

TEST_F (InstrumentMalformedInput, BrokenBinaryStateIsIgnoredOrReadSafely)
{
    makeDistinctive();
    juce::MemoryBlock sample;
    proc->getStateInformation (sample);
    // The binary form starts with 8 header bytes, four of magic and four of length, so a sample of
    // 8 bytes or fewer would hold no state text.
    ASSERT_GT (sample.getSize(), 8u);

    for (const auto& bytes : ztest::Mutations::ofBytes (sample, 12, 250))
    {
        const auto before = stateText();
        // The test runs the guarded parser itself to learn what to expect, because
        // setStateInformation returns nothing. The check works one way: unreadable bytes must
        // leave the state alone, while for readable ones just the ranges are checked.
        const bool parses = zplat::parseXmlState (bytes.getData(), bytes.getSize(), zplat::textLimits::instrumentState) != nullptr;
        proc->setStateInformation (bytes.getData(), (int) bytes.getSize());
        expectSane ("binary of " + juce::String ((int) bytes.getSize()) + " bytes");
        if (! parses)
        {
            ASSERT_EQ (stateText(), before);
        }
    }
    // Bytes that are not UTF-8 in the state text (a lead byte whose continuation is cut off)
    // make the whole state refused: the string functions would read past their end.
    for (const char* bad : { "\xc3", "\xf0\x9f", "\xff", "\xc3(" })
    {
        // The name is set to a single known letter that can be found in the binary and swapped for
        // the bad bytes.
        auto xml = proc->createStateXml();
        xml->setAttribute ("presetName", "x");
        juce::MemoryBlock good;
        juce::AudioProcessor::copyXmlToBinary (*xml, good);
        auto* raw = static_cast<char*> (good.getData());
        // The searched text before the x is 12 characters long, so at is the position of the x
        // itself. If nothing is found, indexOf gives -1 and at becomes 11, which the check below
        // catches. Position and byte offset agree as long as the text in front is ASCII.
        const auto at = juce::String (raw + 8).indexOf ("presetName=\"x") + 12;
        ASSERT_GT (at, 12);
        // Three pieces are joined: the header and text up to the x, the bad bytes, and everything
        // after the x including the closing zero.
        juce::MemoryBlock broken (raw, (size_t) (8 + at));
        broken.append (bad, std::strlen (bad));
        broken.append (raw + 8 + at + 1, good.getSize() - (size_t) (8 + at + 1));
        // The stored length leaves out the 8 header bytes and the closing zero, hence 9. Two bad
        // bytes in place of one letter make the text a byte longer, so the header has to be
        // rewritten. With the old length the end of the text would be cut off, and the state could
        // be refused for that instead.
        const auto length = (juce::uint32) (broken.getSize() - 9);
        broken.copyFrom (&length, 4, 4);
        const auto before = stateText();
        proc->setStateInformation (broken.getData(), (int) broken.getSize());
        ASSERT_EQ (stateText(), before) << bad;
    }

    // A null pointer with a size above zero: the size alone must not lead to a read.
    proc->setStateInformation (nullptr, 100);
    expectSane ("null state");
}

TEST_F (InstrumentMalformedInput, BrokenPresetsAndPresetFilesLoseNothing)
{
    makeDistinctive();
    const auto sample = stateText();
    const auto file = tempHome.home().getChildFile ("broken.zvp");

    int round = 0;
    for (const auto& text : ztest::Mutations::ofText (sample, 13, 200))
    {
        const auto before = stateText();
        // Variants alternate between two ways in. The count is raised first, so the first variant
        // goes through a file, the second as parsed XML, and so on.
        if ((++round % 2) == 0)
        {
            // A text that does not parse is skipped on this path, and the sanity check after the
            // branches still runs.
            if (const auto xml = zplat::parseXmlText (text, zplat::textLimits::preset))
                if (! proc->loadPresetXml (*xml, "Kapot"))
                {
                    ASSERT_EQ (stateText(), before) << shortened (text);
                }
        }
        else
        {
            // On this path the text goes to disk unparsed, so loadUserPreset has to do all the
            // refusing.
            ASSERT_TRUE (file.replaceWithText (text));
            juce::String error;
            if (! proc->loadUserPreset (file, error))
            {
                ASSERT_EQ (stateText(), before) << shortened (text);
                // A refused file must also say why, as the message is what the caller has to show.
                ASSERT_TRUE (error.isNotEmpty()) << shortened (text);
            }
        }
        expectSane (shortened (text));
    }
}

TEST_F (InstrumentMalformedInput, BrokenReferenceFilesKeepTheLoadedTrack)
{
    const auto good = tempHome.home().getChildFile ("good.wav");
    ASSERT_TRUE (good.replaceWithData (ztest::smallAudioFile ("wav", 44100).getData(), ztest::smallAudioFile ("wav", 44100).getSize()));
    // loadReference answers with an error text, and an empty one means success.
    ASSERT_TRUE (proc->loadReference (good).isEmpty());
    // Name and length of the good track are the yardstick for all refusals below.
    const auto name = proc->refName;
    const auto frames = proc->refBuffer.getNumSamples();

    int n = 0;
    for (const juce::String format : { "wav", "aiff", "flac" })
    {
        const auto sample = ztest::smallAudioFile (format, 400);
        ASSERT_GT (sample.getSize(), 0u) << format;
        const auto variants = ztest::Mutations::ofBytes (sample, 14, 60);
        // Every third variant is used, which limits the number of files while still spreading over
        // the whole list.
        for (size_t i = 0; i < variants.size(); i += 3)
        {
            // The counter runs on across formats, so each variant gets a file of its own.
            const auto file = tempHome.home().getChildFile ("broken" + juce::String (n++) + "." + format);
            ASSERT_TRUE (file.replaceWithData (variants[i].getData(), variants[i].getSize()));
            const auto error = proc->loadReference (file);
            if (error.isNotEmpty())
            {
                // After a refusal both name and length must still be those of the good track; a
                // half-finished load would show in one of the two.
                ASSERT_EQ (proc->refName, name) << file.getFileName();
                ASSERT_EQ (proc->refBuffer.getNumSamples(), frames) << file.getFileName();
                continue;
            }
            // A damaged file may still be readable, for instance when the damage hit sample data.
            // Then each sample has to be finite, because a float file can hold NaN or infinity.
            for (int ch = 0; ch < proc->refBuffer.getNumChannels(); ++ch)
                for (int s = 0; s < proc->refBuffer.getNumSamples(); ++s)
                    ASSERT_TRUE (std::isfinite (proc->refBuffer.getSample (ch, s))) << file.getFileName();
            // The accepted variant replaced the track, so the good one is loaded again. Otherwise
            // the next refusal would be compared with the wrong name and length.
            ASSERT_TRUE (proc->loadReference (good).isEmpty());
        }
    }
}

//==============================================================================
namespace
{
    // Adds nothing to its base and exists to group the tests below under their own suite name.
    class InstrumentTextMalformedInput : public ztest::InstrumentTreeTest
    {
    };
}

TEST_F (InstrumentTextMalformedInput, PatternAndSlotTextsReadSafely)
{
    const juce::String sample ("0 12as . 3 . -5 5s . . 24 . . . . 7a . L12");
    for (const auto& text : ztest::Mutations::ofText (sample, 21, 300))
    {
        // Parsing is checked on its own first: whatever the text says, the length stays from 1 to
        // 16, the number of steps.
        const auto slot = zavo::parseSynthSlot (text);
        ASSERT_GE (slot.length, 1) << shortened (text);
        ASSERT_LE (slot.length, 16) << shortened (text);
        // Both readers take the same text and write to the same tree, one after the other, so each
        // also works on top of what earlier variants left.
        zavo::applySlot (tree, text);
        expectTreeSane (tree, owner, shortened (text));
        zavo::applyPattern (tree, text);
        expectTreeSane (tree, owner, shortened (text));
    }
}

TEST_F (InstrumentTextMalformedInput, DrumPatternTextsReadSafely)
{
    zavo::DrumPattern good;
    // One step per row, each in another column: rows 0 to 4 get steps 0, 5, 10, 15 and 4. Rows
    // that were mixed up would then show as a different pattern.
    for (int r = 0; r < zavo::DrumPattern::numRows; ++r)
        good.set (r, (r * 5) % 16, true);
    const auto sample = good.toString();

    for (const auto& text : ztest::Mutations::ofText (sample, 22, 300))
    {
        // Each variant is read over a fresh copy of the filled pattern, not an empty one, so a
        // partial read meets existing steps.
        zavo::DrumPattern p = good;
        p.fromString (text);
        // The text form has a fixed length, so an equal length shows that no row was lost or
        // added.
        ASSERT_EQ (p.toString().length(), sample.length()) << shortened (text);
        zavo::DrumPattern again;
        // Writing and reading back must give the same pattern, which shows that the damaged text
        // left nothing the text form cannot express.
        again.fromString (p.toString());
        ASSERT_EQ (again, p) << shortened (text);
    }
}

TEST_F (InstrumentTextMalformedInput, SongElementsReadSafely)
{
    zavo::Song song;
    // Three blocks with different values, one with -1 as its second number, so that the damage can
    // reach a negative value as well.
    song.replaceBlocks ({ { 8, 2, 3 }, { 4, -1, 7 }, { 64, 0, 0 } }, song.synthCopies, song.drumCopies);
    {
        zavo::AutoLane lane;
        ASSERT_TRUE (lane.bind ("f_cutoff", tree));
        // The lock is taken just for the push and let go at the closing brace, so drawLane does
        // not run under it.
        const juce::SpinLock::ScopedLockType sl (song.lock);
        song.lanes.push_back (std::move (lane));
    }
    song.drawLane (0, 0.0, 4.0, 0.1f, 0.9f);
    // The lambda holds the lock while the song is written out and releases it when it returns,
    // before the loop starts.
    const auto sample = [&] { const juce::SpinLock::ScopedLockType sl (song.lock); return song.toXml()->toString(); }();

    for (const auto& text : ztest::Mutations::ofText (sample, 23, 300))
    {
        const auto xml = zplat::parseXmlText (text, zplat::textLimits::instrumentState);
        // The pointer is null when the parser refused the text. fromXml gets it all the same, and
        // the song must come out valid in that case too.
        song.fromXml (xml.get(), tree);
        expectSongSane (song, shortened (text));
        // Taken after expectSongSane has released it, since that helper locks the same song
        // itself.
        const juce::SpinLock::ScopedLockType sl (song.lock);
        for (const auto& lane : song.lanes)
            for (const auto& point : lane.points)
            {
                ASSERT_TRUE (std::isfinite (point.beat)) << shortened (text);
                // Lane values are fractions of a parameter's range, so they stay from 0 to 1,
                // while a beat just has to be finite.
                ASSERT_TRUE (std::isfinite (point.value) && point.value >= 0.0f && point.value <= 1.0f) << shortened (text);
            }
    }
}

TEST_F (InstrumentTextMalformedInput, BrokenMidiLearnFilesBindOnlyValidControllers)
{
    ztest::TempHome home;
    zavo::MidiLearn::Map map;
    std::atomic<int32_t> target { -1 };
    std::atomic<bool> changed { false };
    zavo::MidiLearn learn (owner, map, target);
    // -1 marks a controller with no parameter bound, so the test starts from an empty map.
    for (auto& entry : map)
        entry = -1;

    const auto file = home.home().getChildFile ("midilearn.xml");
    // Learning takes two steps: startLearn names the parameter that waits, and bindController ties
    // it to the controller that arrives. The two calls here tie f_cutoff to 74 and f_reso to 71,
    // which gives the saved sample two bindings to damage.
    learn.startLearn ("f_cutoff");
    zavo::MidiLearn::bindController (map, target, changed, 74, owner.getParameters().size());
    learn.startLearn ("f_reso");
    zavo::MidiLearn::bindController (map, target, changed, 71, owner.getParameters().size());
    learn.save (file);
    const auto sample = file.loadFileAsString();
    ASSERT_TRUE (sample.contains ("f_cutoff"));

    const int numParams = owner.getParameters().size();
    for (const auto& text : ztest::Mutations::ofText (sample, 24, 300))
    {
        // Copied per variant, because an accepted file changes the map and the next one is loaded
        // over it.
        std::array<int32_t, 128> before {};
        for (size_t i = 0; i < 128; ++i)
            before[i] = map[i].load();
        ASSERT_TRUE (file.replaceWithText (text));
        learn.load (file);
        bool changedAny = false;
        for (size_t i = 0; i < 128; ++i)
        {
            const int v = map[i].load();
            // An entry is -1 or an index into the parameter list. Anything from numParams up would
            // point past the end of that list.
            ASSERT_GE (v, -1) << shortened (text);
            ASSERT_LT (v, numParams) << shortened (text);
            changedAny = changedAny || v != before[i];
        }
        // Not every accepted file has to change the map, so the check goes one way: a file that
        // does not parse must leave all 128 entries as they were.
        if (zplat::parseXmlText (text, zplat::textLimits::settings) == nullptr)
        {
            ASSERT_FALSE (changedAny) << shortened (text);
        }
    }
}

TEST_F (InstrumentTextMalformedInput, BrokenGiftTrailersAndPayloadsGiveNoGift)
{
    ztest::TempHome home;
    const auto source = home.home().getChildFile ("program");
    // 3000 equal bytes stand for the program, so the point where payload and trailer begin is
    // known exactly.
    juce::MemoryBlock body (3000);
    body.fillWith (0x5a);
    ASSERT_TRUE (source.replaceWithData (body.getData(), body.getSize()));

    juce::MemoryBlock zip;
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (juce::String ("<gift to=\"Anna\" from=\"Bram\" message=\"Hoi\"/>").toRawUTF8(), 44, true),
                          0, "gift.xml", juce::Time::getCurrentTime());
        juce::MemoryOutputStream out (zip, false);
        builder.writeToStream (out, nullptr);
    }
    const auto target = home.home().getChildFile ("gifted");
    // The target is the program followed by the zip and a trailer, and this valid file is the one
    // damaged below.
    ASSERT_TRUE (zavo::gift::writeWithPayload (source, target, zip));
    juce::MemoryBlock sample;
    ASSERT_TRUE (target.loadFileAsData (sample));

    // The damage goes into the payload and trailer, where the reader looks.
    const auto broken = home.home().getChildFile ("broken");
    juce::Random random (31);
    for (int i = 0; i < 300; ++i)
    {
        juce::MemoryBlock b (sample);
        // The number of bytes after the program, payload and trailer together. Damage is kept
        // within them.
        const auto tail = (int) (sample.getSize() - body.getSize());
        auto* data = static_cast<uint8_t*> (b.getData());
        // One to six bytes are overwritten. Two hits can fall on the same place or write the value
        // already there, so a variant may still be a valid gift.
        const int count = 1 + random.nextInt (6);
        for (int k = 0; k < count; ++k)
            data[body.getSize() + (size_t) random.nextInt (tail)] = (uint8_t) random.nextInt (256);
        if (i % 5 == 0)
        {
            // Cuts off between 0 and tail - 1 bytes, so at least one byte behind the program
            // remains and the file stays above 3000 bytes.
            b.setSize (b.getSize() - (size_t) random.nextInt (tail));
            data = static_cast<uint8_t*> (b.getData());   // the block may have moved
        }
        if (i % 7 == 0)
        {
            // A trailer that claims a huge or negative payload.
            const juce::int64 lengths[] { -1, 0, (juce::int64) b.getSize(), std::numeric_limits<juce::int64>::max(),
                                          std::numeric_limits<juce::int64>::min(), (juce::int64) b.getSize() - 16 };
            // The trailer's length is stored little-endian, so it is swapped on a big-endian
            // machine.
            const auto len = juce::ByteOrder::swapIfBigEndian (lengths[(size_t) random.nextInt (6)]);
            // The trailer is the last 16 bytes: 8 of magic, then 8 of length. It is written after
            // any cut, so for i = 0 or 35 it lands at the new end of the shortened file.
            std::memcpy (data + b.getSize() - 8, &len, 8);
            std::memcpy (data + b.getSize() - 16, zavo::gift::magic, 8);
        }
        ASSERT_TRUE (broken.replaceWithData (b.getData(), b.getSize()));
        // A marker that is none of the forged lengths, so it shows whether cleanSize wrote a
        // payload size at all.
        juce::int64 payload = -7;
        const auto clean = zavo::gift::cleanSize (broken, &payload);
        ASSERT_GE (clean, 0);
        ASSERT_LE (clean, (juce::int64) b.getSize());
        if (payload != -7)
        {
            ASSERT_GT (payload, 0);
            // When a payload is reported, the three parts must add up to the file exactly:
            // program, payload and trailer, with no byte counted twice or left over.
            ASSERT_EQ (clean + payload + zavo::gift::trailerSize, (juce::int64) b.getSize());
        }
        const auto info = zavo::gift::read (broken);
        if (! info.isGift)
        {
            // Without a gift the result must be blank, so that no half-read name or state gets
            // through.
            ASSERT_TRUE (info.to.isEmpty() && info.from.isEmpty() && info.state == nullptr);
        }
    }
}

TEST_F (InstrumentMalformedInput, FilesThatAreNotUtf8AreRefusedWhole)
{
    // Cut-off multi-byte characters inside otherwise good files: the readers refuse the file
    // instead of handing the text to string functions that would read past its end.
    makeDistinctive();
    const auto before = stateText();
    const auto good = proc->createStateXml()->toString();
    // The position just behind the opening quote. The bad bytes go in there, in front of the old
    // name, and the rest of the document stays good.
    const auto at = good.indexOf ("presetName=\"") + 12;
    ASSERT_GT (at, 12);
    const auto file = tempHome.home().getChildFile ("kapot.zvp");
    // Four kinds of damage: a lead byte on its own, a four-byte character cut after two, a byte
    // that UTF-8 never uses, and a lead byte followed by a plain character.
    for (const char* bad : { "\xc3", "\xf0\x9f", "\xff", "\xc3(" })
    {
        juce::MemoryOutputStream out;
        out << good.substring (0, at);
        // Written as raw bytes, because passing them through a juce::String would mean decoding
        // them first.
        out.write (bad, std::strlen (bad));
        out << good.substring (at);
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        juce::String error;
        ASSERT_FALSE (proc->loadUserPreset (file, error)) << bad;
        ASSERT_TRUE (error.isNotEmpty());
        // One snapshot is enough here, since each of these files must be refused and the state
        // never moves.
        ASSERT_EQ (stateText(), before) << bad;
    }
}

TEST_F (InstrumentTextMalformedInput, AGiftWhoseTextIsNotUtf8IsNoGift)
{
    ztest::TempHome home;
    const auto source = home.home().getChildFile ("program");
    ASSERT_TRUE (source.replaceWithText ("programma"));

    // The first name is valid and shows that the gift is found when the text is good. Without it,
    // a reader that finds no gifts at all would pass.
    for (const char* to : { "Anna", "Anna\xc3", "\xf0\x9f" })
    {
        juce::MemoryBlock entry;
        // The entry is put together from bytes with counted lengths, 10 in front and 15 behind, so
        // the bad name enters the zip unchanged.
        entry.append ("<gift to=\"", 10);
        entry.append (to, std::strlen (to));
        entry.append ("\" from=\"Bram\"/>", 15);

        juce::MemoryBlock zip;
        {
            juce::ZipFile::Builder builder;
            builder.addEntry (new juce::MemoryInputStream (entry, true), 0, "gift.xml", juce::Time::getCurrentTime());
            juce::MemoryOutputStream out (zip, false);
            builder.writeToStream (out, nullptr);
        }
        const auto target = home.home().getChildFile ("gifted");
        ASSERT_TRUE (zavo::gift::writeWithPayload (source, target, zip));
        const auto info = zavo::gift::read (target);
        EXPECT_EQ (info.isGift, std::strcmp (to, "Anna") == 0) << to;
        EXPECT_EQ (info.to, std::strcmp (to, "Anna") == 0 ? "Anna" : "") << to;
    }
}

TEST_F (InstrumentMalformedInput, HostStatesTheParserCannotReadSafelyChangeNothing)
{
    makeDistinctive();
    const auto before = stateText();
    // Wraps a text the way a host's stored state looks: magic, length, text and a closing zero,
    // with the length here counting that zero. The header has to be right, or the state would be
    // refused before its text was looked at.
    const auto store = [] (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    const juce::String hostile[] = {
        "<ZavoVST><?p?>t</ZavoVST>",   // the framework's parser loops for ever on this
        juce::String::repeatedString ("<ZavoVST>", 300000),   // and overflows its stack on this
        // Duplicate attributes: the parser kept both, the slots read one and a save wrote the other.
        "<ZavoVST drumSlots=\"x\" drumSlots=\"y\" drumSlot=\"1\"/>",
        "<!DOCTYPE ZavoVST [<!ENTITY a \"aaaaaaaaaa\">]><ZavoVST presetName=\"&a;&a;\"/>",
    };
    for (const auto& text : hostile)
    {
        const auto bytes = store (text);
        proc->setStateInformation (bytes.getData(), (int) bytes.getSize());
        // All of these must be refused, so one snapshot from before the loop serves for each.
        ASSERT_EQ (stateText(), before) << shortened (text);
    }
}

TEST_F (InstrumentMalformedInput, AStoredValueOutsideItsRangeIsKeptAsItPlays)
{
    // The parameters already sit at the ends the stored values clamp to, so loading them
    // changes no parameter and nothing writes the played value back on its own.
    set ("f_cutoff", proc->apvts.getParameter ("f_cutoff")->getNormalisableRange().end);
    set ("seq_len", proc->apvts.getParameter ("seq_len")->getNormalisableRange().start);
    auto state = proc->createStateXml();
    // The stored numbers are changed in the XML and not through the parameters, which would clamp
    // them: one far above its range and one far below.
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
    {
        if (param->getStringAttribute ("id") == "f_cutoff")
            param->setAttribute ("value", 1.0e9);
        if (param->getStringAttribute ("id") == "seq_len")
            param->setAttribute ("value", -40.0);
    }
    ASSERT_TRUE (proc->applyStateXml (*state));

    const auto saved = proc->createStateXml();
    for (const char* id : { "f_cutoff", "seq_len" })
    {
        auto* p = proc->apvts.getParameter (id);
        ASSERT_NE (p, nullptr);
        // The value in use, turned from 0 to 1 back into a plain number. The saved state must hold
        // this one and not the 1.0e9 or -40 that was loaded.
        const auto played = p->convertFrom0to1 (p->getValue());
        const auto* stored = saved->getChildByAttribute ("id", id);
        ASSERT_NE (stored, nullptr);
        EXPECT_FLOAT_EQ ((float) stored->getDoubleAttribute ("value"), played) << id;
        // juce::Range::contains leaves out the end of the range, and the cutoff sits exactly
        // there, so the end is compared separately.
        EXPECT_TRUE (p->getNormalisableRange().getRange().contains (played) || played == p->getNormalisableRange().end) << id;
    }
}

TEST_F (InstrumentMalformedInput, AHostSavingOnItsOwnThreadSeesWholeLoads)
{
    // Two states whose eight drum and synth slots all differ.
    const auto stateWith = [this] (int seed)
    {
        for (int slot = 0; slot < zavo::PatternSlots::numSlots; ++slot)
        {
            // The slot is selected before its pattern is written, because the writes go to the
            // live pattern and not to a slot by number.
            proc->slots.selectSlot (slot);
            // The seed moves every row by 37, so the two states differ in each row. Slot 2, row 3
            // gets 62 with seed 1 and 99 with seed 2.
            for (int row = 0; row < zavo::DrumPattern::numRows; ++row)
                proc->slots.livePattern[(size_t) row].store ((uint16_t) ((seed * 37 + slot * 11 + row) & 0xffff));
            proc->slots.selectSeqSlot (slot);
            // The remainder applies to the slot alone: seed 1 and slot 2 give "3 . . . L6", where
            // seed 2 gives "4 . . . L6".
            zavo::applySlot (proc->apvts, juce::String (seed + slot % 12) + " . . . L" + juce::String (4 + slot));
        }
        proc->slots.selectSlot (0);
        proc->slots.selectSeqSlot (0);
        juce::MemoryBlock bytes;
        proc->getStateInformation (bytes);
        return bytes;
    };
    // Built in order, so the processor holds the second state when the thread starts, and even a
    // capture before the first load matches one of the two.
    const juce::MemoryBlock states[] = { stateWith (1), stateWith (2) };
    juce::StringArray slotTexts[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto xml = zplat::parseXmlState (states[i].getData(), states[i].getSize(), zplat::textLimits::instrumentState);
        ASSERT_NE (xml, nullptr);
        slotTexts[i].add (xml->getStringAttribute ("drumSlots"));
        slotTexts[i].add (xml->getStringAttribute ("seqSlots"));
    }
    // If the two states had equal slot texts, a mixture could not be told from a whole one.
    ASSERT_NE (slotTexts[0][0], slotTexts[1][0]);
    ASSERT_NE (slotTexts[0][1], slotTexts[1][1]);

    std::atomic<bool> stop { false };
    std::atomic<int> mixed { 0 }, captures { 0 };
    // From here to the join there is no assertion that returns early: leaving the test with the
    // thread still running would end the whole program.
    std::thread host ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock bytes;
            proc->getStateInformation (bytes);
            const auto xml = zplat::parseXmlState (bytes.getData(), bytes.getSize(), zplat::textLimits::instrumentState);
            const auto drums = xml != nullptr ? xml->getStringAttribute ("drumSlots") : juce::String();
            // A capture must show the slots of one state or the other in full. A state that does
            // not parse gives an empty text, which also counts as mixed.
            if (drums != slotTexts[0][0] && drums != slotTexts[1][0])
                ++mixed;
            ++captures;
        }
    });
    // Runs at least 400 loads, and goes on until the other thread has made 50 captures, so a slow
    // start of that thread cannot leave the test with nothing to compare.
    for (int i = 0; i < 400 || captures.load() < 50; ++i)
        proc->setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
    // Set before the join, since the thread ends its loop only when it sees this flag.
    stop = true;
    host.join();
    EXPECT_EQ (mixed.load(), 0) << "of " << captures.load() << " captures";
}
