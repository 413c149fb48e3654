/*
 * Builds sample inputs in memory and stores each as a numbered file in the folder named after its
 * fuzz target. The flow is one straight run through main: one instrument processor gives its state
 * as text and as binary, and later steps reuse that text and two encoded pictures inside gifts,
 * streams and downloads. Small helpers assemble bytes (prefix, zip, datagram, framed picture), and
 * Corpus::add alone writes to the corpus. zfuzz::start runs before the first seed is made, and
 * zfuzz::home is deleted last, because the engine's project file is saved there in between.
 */
#include "engine/DawEngine.h"
#include "instrument/PluginProcessor.h"
#include "live/core/AtemClient.h"
#include "live/core/SvxAtemClient.h"
#include "mixing/core/MasterSettings.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/Mutations.h"
#include "tests/support/RtmpPublisher.h"
#include "tests/support/SmallAudio.h"

#include <iostream>

// Writes the seed corpus of every fuzz target: valid samples of what each reader reads, made
// by the program itself, and the hostile inputs the tests hold. zavo_fuzz_seeds <folder>
// writes <folder>/<target>/seed-N.
namespace
{
    // Holds the corpus folder and nothing else: the next seed number comes from the disk at each
    // call, so callers can add to the targets in any order.
    struct Corpus
    {
        juce::File root;

        void add (const juce::String& target, const juce::MemoryBlock& bytes)
        {
            // The target name is used as the folder name as it stands, so it has to match the name
            // of the fuzz program's corpus folder.
            auto folder = root.getChildFile (target);
            folder.createDirectory();
            // The count of files already there is the next number: an empty folder gives seed-0,
            // one with three files gives seed-3. A second run into the same folder therefore adds
            // new files after the old ones and leaves those alone. The numbering relies on the
            // folder having no gaps, since a removed file would make the count point at a name in
            // use.
            const int n = folder.getNumberOfChildFiles (juce::File::findFiles);
            folder.getChildFile ("seed-" + juce::String (n)).replaceWithData (bytes.getData(), bytes.getSize());
        }

        void add (const juce::String& target, const juce::String& text)
        {
            // The byte count leaves out the closing zero, so the seed ends at the last character
            // of the text. The block copies the bytes before the string goes away.
            add (target, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }
    };

    // Puts one selector byte in front of a sample, for targets that cover several kinds of input.
    // The callers below fix its meaning per target: for audio 0 is wav, 1 aiff, 2 flac and 3 ogg,
    // while for the online replies 0 is a list and 1 a download. A changed number in a target
    // needs the same change here.
    juce::MemoryBlock withPrefix (uint8_t first, const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock out (&first, 1);
        out.append (bytes.getData(), bytes.getSize());
        return out;
    }

    // Packs a gift description, an instrument state and a picture into one zip in memory. The
    // state and the picture come from the caller, so the same gift text can carry a full state or
    // an empty one.
    juce::MemoryBlock giftZip (const juce::String& state, const juce::MemoryBlock& image)
    {
        juce::ZipFile::Builder builder;
        // Zip's dates start in 1980: the framework shifts a negative year for an earlier one.
        const juce::Time stamp (2024, 4, 1, 12, 0);
        const juce::String gift ("<ZavoVSTGift to=\"Anna\" from=\"Jan\" message=\"Veel plezier\"><ZavoVSTSettings theme=\"2\"/></ZavoVSTGift>");
        // The builder takes ownership of each stream and reads it in writeToStream, after the
        // temporary block is gone. The flag true makes the stream keep its own copy, without which
        // it would read freed memory.
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (gift.toRawUTF8(), gift.getNumBytesAsUTF8()), true), 9,
                          "gift.xml", stamp);
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (state.toRawUTF8(), state.getNumBytesAsUTF8()), true), 9,
                          "state.xml", stamp);
        // Level 0 stores the picture as it is, since PNG and JPEG data are already compressed. The
        // entry keeps the name background.jpg whatever bytes the caller passes.
        builder.addEntry (new juce::MemoryInputStream (image, true), 0, "background.jpg", stamp);
        juce::MemoryOutputStream zip;
        builder.writeToStream (zip, nullptr);
        return zip.getMemoryBlock();
    }

    // Switcher datagrams as the datagram target reads them: each behind its two-byte length.
    struct Datagrams
    {
        // Datagrams pile up here in the order of the add calls, and the whole block becomes one
        // seed, so that a single input plays a conversation of several packets.
        juce::MemoryBlock bytes;

        // Makes one record: a big-endian length that counts its own 8 header bytes, two zero
        // bytes, the four-letter code and the payload. "PrgI" with 4 payload bytes gives length
        // 12. The code must have at least four characters, as exactly four are copied.
        static juce::MemoryBlock record (const char* code, const juce::MemoryBlock& payload)
        {
            juce::MemoryOutputStream out;
            out.writeShortBigEndian ((short) (8 + payload.getSize()));
            out.writeShort (0);
            out.write (code, 4);
            out.write (payload.getData(), payload.getSize());
            return out.getMemoryBlock();
        }

        void add (uint8_t flags, int packetId, const juce::MemoryBlock& body)
        {
            // The length covers the 12 header bytes and the body, but not the two-byte prefix
            // written first. A body of 68 bytes gives 80, and takes 82 bytes in the seed.
            const int total = 12 + (int) body.getSize();
            juce::MemoryOutputStream out;
            out.writeShortBigEndian ((short) total);
            // The header's length has 11 bits: its top three share a byte with the flags and the
            // low eight follow. A total of 1116 is 0x45C, so flags 0x08 become 0x0C and the next
            // byte is 0x5C. Flags must leave the low three bits free, and a total above 2047 would
            // no longer fit.
            out.writeByte ((char) (flags | ((total >> 8) & 7)));
            out.writeByte ((char) (total & 0xFF));
            out.writeShortBigEndian ((short) 0x8001);
            out.writeShortBigEndian (0);
            out.writeInt (0);
            // The packet number fills the last two bytes of the 12-byte header, right before the
            // body.
            out.writeShortBigEndian ((short) packetId);
            out.write (body.getData(), body.getSize());
            bytes.append (out.getData(), out.getDataSize());
        }
    };

    // Makes a zeroed block, sets single bytes by offset and then copies a text to offset at. The
    // text comes last, so it wins where the two overlap. It is copied without its closing zero,
    // and the zero fill ends it if the block is longer. Offsets and text must fit within size,
    // because nothing here checks them.
    juce::MemoryBlock filled (size_t size, std::initializer_list<std::pair<size_t, uint8_t>> bytes, const char* text = nullptr, size_t at = 0)
    {
        juce::MemoryBlock block (size, true);
        auto* p = static_cast<uint8_t*> (block.getData());
        for (const auto& [where, value] : bytes)
            p[where] = value;
        if (text != nullptr)
            std::memcpy (p + at, text, std::strlen (text));
        return block;
    }

    juce::MemoryBlock text (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); }

    // Puts the parts end to end with no separator or count between them, so each part has to carry
    // its own length or line end for a reader to find the next.
    juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock out;
        for (const auto& part : parts)
            out.append (part.getData(), part.getSize());
        return out;
    }

    // Frames a picture as four letters, a big-endian four-byte size and the encoded bytes. The
    // size excludes those 8 leading bytes. The parameter is called jpeg, but PNG data is framed
    // the same way below.
    juce::MemoryBlock picture (const juce::MemoryBlock& jpeg)
    {
        juce::MemoryOutputStream out;
        out.write ("QRTF", 4);
        out.writeIntBigEndian ((int) jpeg.getSize());
        out.write (jpeg.getData(), jpeg.getSize());
        return out.getMemoryBlock();
    }
}

int main (int argc, char** argv)
{
    // Exactly one argument is accepted. Anything else ends with code 2 before a folder is made.
    if (argc != 2)
    {
        std::cerr << "usage: zavo_fuzz_seeds <corpus folder>\n";
        return 2;
    }
    zfuzz::start();
    // A relative argument is taken from the working directory, and an absolute path stands as
    // given.
    Corpus corpus { juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) };
    corpus.root.createDirectory();

    ZavoVSTProcessor processor;
    // One processor with its starting values supplies the state in two forms: this XML text and,
    // below, the binary block a host would store. Both come from the same object, so they describe
    // the same instrument.
    const auto state = processor.createStateXml()->toString();
    juce::MemoryBlock binaryState;
    processor.getStateInformation (binaryState);

    // XML: the program's own documents, and the junk the robustness tests feed every reader.
    for (const auto& target : { "fuzz_xml_text", "fuzz_preset" })
        corpus.add (target, state);
    // The instrument state target gets both forms, the binary block and the bare text, so that
    // fuzzing starts on either side of the binary header.
    corpus.add ("fuzz_instrument_state", binaryState);
    corpus.add ("fuzz_instrument_state", state);
    corpus.add ("fuzz_master_settings", zdaw::MasterSettings().toXml()->toString());
    corpus.add ("fuzz_midilearn", juce::String ("<ZavoVSTMidiLearn><map cc=\"7\" param=\"f_cutoff\"/></ZavoVSTMidiLearn>"));
    corpus.add ("fuzz_controller_map",
                juce::String ("<ZavoStudioMidiMap name=\"Fuzz\"><B t=\"1\" c=\"1\" n=\"60\" a=\"3\"/></ZavoStudioMidiMap>"));
    corpus.add ("fuzz_plugin_list",
                juce::String ("<KNOWNPLUGINS><PLUGIN name=\"Echo\" format=\"VST3\" category=\"Fx\" manufacturer=\"Z\" version=\"1\" "
                              "file=\"/x/Echo.vst3\" uniqueId=\"1\" isInstrument=\"0\" fileTime=\"0\" infoUpdateTime=\"0\" "
                              "numInputs=\"2\" numOutputs=\"2\" isShell=\"0\" hasARAExtension=\"0\" uid=\"2\"/>"
                              "<PLUGIN name=\"Keys\" format=\"VST3\" category=\"Instrument\" manufacturer=\"Z\" version=\"1\" "
                              "file=\"/x/Keys.vst3\" uniqueId=\"3\" isInstrument=\"1\" fileTime=\"0\" infoUpdateTime=\"0\" "
                              "numInputs=\"0\" numOutputs=\"2\" isShell=\"0\" hasARAExtension=\"0\" uid=\"4\"/>"
                              "<BLACKLISTED id=\"/x/Crash.vst3\"/></KNOWNPLUGINS>"));
    // Each junk text below 4096 characters goes to four targets, so one text gives four seeds.
    // Longer ones are left out, which keeps these seeds small.
    for (const auto& junk : ztest::Mutations::junkTexts())
        if (junk.length() < 4096)
            for (const auto& target : { "fuzz_xml_text", "fuzz_json_text", "fuzz_master_settings", "fuzz_cue" })
                corpus.add (target, junk);

    // RTMP: whole publishing sessions, in pieces of 1 and of 4097 bytes.
    for (const auto& publisher : { ztest::rtmp::Publisher {}, ztest::rtmp::Publisher { "live", "guess", true, 4096, true } })
        for (const uint8_t step : { (uint8_t) 0, (uint8_t) 64 })
        {
            // The step byte goes in front of the session and chooses the piece size: 0 stands for
            // pieces of 1 byte and 64 for pieces of 4097. Two publishers times two steps give four
            // seeds.
            auto bytes = ztest::rtmp::session (publisher);
            bytes.insert (bytes.begin(), step);
            corpus.add ("fuzz_rtmp_publish", juce::MemoryBlock (bytes.data(), bytes.size()));
        }

    // JSON: a deck's cue file.
    const juce::String cue ("{\"bpm\": 128.0, \"firstBeat\": 0.25, \"cues\": [{\"sec\": 1.5, \"name\": \"Drop\"}, {\"sec\": 30}]}");
    // The same text serves the general JSON reader and the cue reader. Its second cue has no name
    // and a whole number for its time, so both the full and the shorter form are present.
    corpus.add ("fuzz_json_text", cue);
    corpus.add ("fuzz_cue", cue);

    // Audio: small files of every format, and the hostile headers of the tests.
    corpus.add ("fuzz_audio", withPrefix (0, ztest::smallAudioFile ("wav", 300)));
    corpus.add ("fuzz_audio", withPrefix (1, ztest::smallAudioFile ("aiff", 300)));
    corpus.add ("fuzz_audio", withPrefix (2, ztest::smallAudioFile ("flac", 300)));
    corpus.add ("fuzz_audio", withPrefix (3, ztest::hostileAudio::oggClaimingTooMuch (300)));
    // The same selector as the valid flac seed, so the header without audio reaches the same
    // reader.
    corpus.add ("fuzz_audio", withPrefix (2, ztest::hostileAudio::flacHeaderOnly()));
    // The case's name decides the selector: one ending in "aiff" gets 1, all others get 0 and
    // count as wav.
    for (const auto& c : ztest::hostileAudio::refused())
        corpus.add ("fuzz_audio", withPrefix (juce::String (c.name).endsWith ("aiff") ? 1 : 0, c.bytes));

    // Images and gifts.
    juce::Image image (juce::Image::ARGB, 16, 8, true);
    // The image starts cleared, and only its left 8 by 8 half is painted. The PNG thus holds
    // opaque and transparent pixels; JPEG has no alpha to store.
    image.clear ({ 0, 0, 8, 8 }, juce::Colours::orange);
    juce::MemoryOutputStream png, jpeg;
    juce::PNGImageFormat().writeImageToStream (image, png);
    juce::JPEGImageFormat().writeImageToStream (image, jpeg);
    corpus.add ("fuzz_image", png.getMemoryBlock());
    corpus.add ("fuzz_image", jpeg.getMemoryBlock());
    corpus.add ("fuzz_gift", giftZip (state, jpeg.getMemoryBlock()));
    // The second gift pairs an empty state element with PNG bytes, which still go in under the
    // name background.jpg, so name and content disagree.
    corpus.add ("fuzz_gift", giftZip ("<ZavoVST/>", png.getMemoryBlock()));

    // JUCE can read GIF but has no writer for it, so this picture is given as bytes and not
    // encoded from the image above.
    const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0,
                                  0x21, 0xf9, 4, 1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b };
    corpus.add ("fuzz_image", juce::MemoryBlock (gif, sizeof (gif)));

    // A project the engine saves, and a MIDI file with tempo, notes on two channels and a name.
    {
        // The braces end the engine's life as soon as its project has been read back.
        zdaw::DawEngine engine;
        const auto file = zfuzz::home().getChildFile ("seed.zavodaw");
        // A failed save writes no project seed, and the run goes on with the other targets.
        if (engine.save (file))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            corpus.add ("fuzz_project", bytes);
        }
    }
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "Bass"));
    // Tempo is given in microseconds per quarter note, so 500000 means 120 BPM.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000));
    for (int i = 0; i < 8; ++i)
    {
        // With 960 ticks to a quarter note, a note starts each eighth and lasts a sixteenth. For i
        // = 3 that is channel 2, note 39, from tick 1440 to 1680.
        track.addEvent (juce::MidiMessage::noteOn (1 + i % 2, 36 + i, (juce::uint8) 100), i * 480.0);
        track.addEvent (juce::MidiMessage::noteOff (1 + i % 2, 36 + i), i * 480.0 + 240.0);
    }
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    juce::MemoryOutputStream midiBytes;
    midi.writeTo (midiBytes, 1);
    corpus.add ("fuzz_midi_file", midiBytes.getMemoryBlock());

    // Fairlight reports: each of the six codes at its least length and a little longer, with a
    // dual-mono source id (-256) where a report names a source.
    const size_t reportLengths[] = { 50, 17, 40, 36, 24, 20 };
    for (uint8_t code = 0; code < 6; ++code)
    {
        // Extra 0 gives the least length and 6 a longer report, so code 0 is seeded at 50 and at
        // 56 bytes. Six codes make twelve seeds.
        for (const size_t extra : { (size_t) 0, (size_t) 6 })
        {
            juce::MemoryBlock report (reportLengths[code] + extra, true);
            auto* p = static_cast<uint8_t*> (report.getData());
            p[1] = 0x05;
            // Codes 0, 2 and 3 get the source id in bytes 8 to 15. Seven bytes of 0xFF and a last
            // byte left at zero read as the big-endian 64-bit number -256.
            if (code != 1 && code < 4)
                for (int i = 8; i < 15; ++i)
                    p[i] = 0xFF;
            corpus.add ("fuzz_fairlight", withPrefix (code, report));
        }
    }

    // Switcher datagrams: the hello's answer, then the reports both clients mirror, a packet of
    // several records, and the Fairlight reports.
    {
        Datagrams d;
        // Datagrams are added in the order a client would receive them: the hello's answer with
        // packet number 0, then reports numbered from 1 upward.
        d.add (0x10, 0, filled (8, { { 0, 2 } }));
        d.add (0x08, 1, Datagrams::record ("_pin", filled (44, {}, "ATEM Mini Pro")));
        // One body with three records of 12, 12 and 44 bytes. That makes 68, and 80 with the
        // datagram header.
        d.add (0x08, 2, joined ({ Datagrams::record ("PrgI", filled (4, { { 3, 2 } })), Datagrams::record ("PrvI", filled (4, { { 3, 3 } })),
                                  Datagrams::record ("InPr", filled (36, { { 1, 1 } }, "Camera 1", 2)) }));
        // Nine records make a body of 248 bytes and a datagram of 260, or 0x104. This is a
        // datagram whose length spills into the byte shared with the flags, which becomes 0x09.
        d.add (0x08, 3, joined ({ Datagrams::record ("MPrp", filled (16, { { 1, 4 }, { 2, 1 }, { 5, 5 } }, "Intro", 8)),
                                  Datagrams::record ("RMSu", filled (128, {}, "Opname", 0)),
                                  Datagrams::record ("DskS", filled (4, { { 0, 1 }, { 1, 1 } })),
                                  Datagrams::record ("KeOn", filled (4, { { 1, 2 }, { 2, 1 } })),
                                  Datagrams::record ("RTMS", filled (4, { { 1, 1 } })), Datagrams::record ("StRS", filled (4, { { 1, 2 } })),
                                  Datagrams::record ("TrPs", filled (8, { { 1, 1 }, { 5, 100 } })),
                                  Datagrams::record ("AuxS", filled (4, { { 3, 7 } })), Datagrams::record ("VidM", filled (4, { { 0, 9 } })) }));
        d.add (0x08, 4, Datagrams::record ("SRSU", filled (1096, { { 1090, 0x10 } }, "YouTube")));
        const char* const fairlight[] = { "FASP", "FAMP", "AICP", "AILP", "MOCP", "MOLP" };
        const size_t fairlightLengths[] = { 50, 17, 40, 36, 24, 20 };
        // Each Fairlight record gets a datagram of its own, and the packet numbers carry on from 5
        // to 10. The lengths are the least ones used for the bare reports above, so the two tables
        // have to stay equal.
        for (int i = 0; i < 6; ++i)
            d.add (0x08, 5 + i, Datagrams::record (fairlight[i], filled (fairlightLengths[i], { { 1, 5 } })));
        corpus.add ("fuzz_atem_datagrams", d.bytes);
        Datagrams refused;
        // The hello's answer again, but with 3 instead of 2 in its first byte, and with no reports
        // after it.
        refused.add (0x10, 0, filled (8, { { 0, 3 } }));
        corpus.add ("fuzz_atem_datagrams", refused.bytes);
    }

    // atem.xml: the live module's own (or its fallback) and the instrument's, and an older
    // instrument file with "bars" and a live file with a stream key in clear.
    {
        // The two AtemSettings are separate types from different namespaces, each writing its own
        // XML.
        svx::zatem::AtemSettings live;
        live.bpm = 120.5f;
        live.beats = 8;
        live.stars = { 1, 2, 3, 4, 5, 1, 2, 3 };
        live.bridgeIp = "127.0.0.1";
        live.recName = "Avond";
        zatem::AtemSettings own;
        own.bpm = 126.0f;
        own.rnd = true;
        // Both documents go in with both selector bytes, four seeds in all, so each reader also
        // meets the document written by the other module.
        for (const uint8_t first : { (uint8_t) 0, (uint8_t) 1 })
        {
            corpus.add ("fuzz_atem_settings", withPrefix (first, text (live.toXml().toString())));
            corpus.add ("fuzz_atem_settings", withPrefix (first, text (own.toXml().toString())));
        }
        corpus.add ("fuzz_atem_settings", withPrefix (1, text ("<ZavoVSTAtem ip=\"127.0.0.1\" bars=\"2\" clock=\"0\" bpm=\"140\"/>")));
        corpus.add ("fuzz_atem_settings",
                    withPrefix (0, text ("<ZavoPanelAtem ip=\"127.0.0.1\" bridgeIp=\"127.0.0.2\" bridgeKey=\"geheim\" customUrl=\"rtmp://127.0.0.1/live\" customKey=\"ook\"/>")));
    }

    // midi.xml with inputs, an output and bindings of both kinds.
    corpus.add ("fuzz_live_midi",
                juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SorvantixMidi inputs=\"in-1|in-2\" output=\"out-1\">"
                              "<a0 t=\"0\" c=\"10\" n=\"36\"/><a42 t=\"1\" c=\"0\" n=\"7\"/><a51 t=\"1\" c=\"16\" n=\"127\"/></SorvantixMidi>"));

    // Picture sharing: hellos for the server, and what a server sends a viewer.
    for (const auto* hello : { "QRTV1 pelu\n", "QRTV1  pelu \r\n", "QRTV1 fout\n", "GET / HTTP/1.1\r\n\r\n" })
        corpus.add ("fuzz_screen_hello", juce::String (hello));
    // The stream opens with the answer line and then holds framed pictures back to back. The first
    // seed switches from JPEG to PNG between frames, the next one repeats the same JPEG, and the
    // last is a refusal with no picture.
    corpus.add ("fuzz_screen_stream", joined ({ text ("OK\n"), picture (jpeg.getMemoryBlock()), picture (png.getMemoryBlock()) }));
    corpus.add ("fuzz_screen_stream", joined ({ text ("OK\n"), picture (jpeg.getMemoryBlock()), picture (jpeg.getMemoryBlock()) }));
    corpus.add ("fuzz_screen_stream", juce::String ("NO\n"));

    // The preset exchange: a list reply, and a download of the instrument's own state.
    corpus.add ("fuzz_online_replies",
                withPrefix (0, text ("{\"presets\": [{\"id\": \"7\", \"name\": \"Acid Bass\", \"author\": \"Jan\", \"category\": \"Acid\", "
                                     "\"downloads\": 12}, {\"id\": 8, \"name\": \"Pad\", \"author\": \"Anna\", \"downloads\": 1.5e3}]}")));
    // A download is a line with the preset's name followed by the state text. The second one has
    // the same state behind a name that contains path steps.
    corpus.add ("fuzz_online_replies", withPrefix (1, text ("Acid Bass\n" + state)));
    corpus.add ("fuzz_online_replies", withPrefix (1, text ("../../Gevaar\n" + state)));

    // Every number with an exponent of eleven digits, which an int sum of them overflows.
    const auto hugeExponents = state.replace ("value=\"", "value=\"1e42949672970");
    corpus.add ("fuzz_online_replies", withPrefix (1, text ("Acid Bass\n" + hugeExponents)));
    corpus.add ("fuzz_preset", hugeExponents);

    // Removes the working folder with the saved project in it, so this has to stay behind the last
    // step that uses it.
    zfuzz::home().deleteRecursively();
    return 0;
}
