/*
 * Checks the gates that text passes before the framework's XML and JSON parsers see it: size,
 * depth, well-formedness, number length and strict UTF-8. Most tests run tables of inputs and
 * compare the exact refusal message, so a case refused for the wrong reason fails too. The same
 * rules are tried through text, stored binary state and files, and pairs just inside and just
 * outside a limit pin down where it lies. The last test compares number reading with the
 * framework's own.
 */
#include "platform/TextInput.h"
#include "tests/support/TempHome.h"

#include <cmath>
#include <future>
#include <sys/stat.h>

namespace
{
    // Puts all openings before all closings, so nested ("[", "]", 3) gives "[[[]]]". Nothing
    // recurses here, which lets the tests ask for hundreds of thousands of levels.
    juce::String nested (const char* open, const char* close, int levels)
    {
        return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
    }

    juce::String nestedXml (int levels)
    {
        return nested ("<d>", "</d>", levels);
    }

    // What the program writes itself must always pass: every character class the framework's
    // writer escapes, comments, CDATA, the header and a byte order mark.
    std::unique_ptr<juce::XmlElement> writtenByTheFramework()
    {
        auto root = std::make_unique<juce::XmlElement> ("ZavoVST");
        // fromUTF8 is needed because the plain juce::String constructor expects ASCII.
        root->setAttribute ("name", juce::String::fromUTF8 ("a \"quoted\" <tag> & 'apostrophe' \t tab\nline \xc3\xa9 \xf0\x9f\x8e\xb9"));
        // Characters 1 and 0x1f are the ends of the control range below the space, zero left out.
        // Strict XML 1.0 forbids most of these, yet they must pass here because the framework
        // writes them; a reference to zero is refused further down.
        root->setAttribute ("ctrl", juce::String::charToString (1) + "x" + juce::String::charToString (0x1f));
        // The name holds a dot, underscore, hyphen and colon, all of which the tag name check has
        // to take. The parent owns the child, so the raw pointer stays good while root lives.
        auto* child = root->createNewChildElement ("Pattern.Slot_1-a:b");
        child->addTextElement ("text with <brackets> & \x01 control\nand lines");
        root->createNewChildElement ("Empty");
        return root;
    }
}

TEST (TextInput, AcceptsWhatTheProgramWritesAndParsesItLikeTheFramework)
{
    const auto written = writtenByTheFramework();
    // The forms vary what surrounds the root element: a header, a byte order mark, a comment after
    // it, and a comment and processing instruction before it. A processing instruction is
    // therefore accepted outside the element and refused only inside.
    const juce::String forms[] = {
        written->toString(),
        juce::String::fromUTF8 ("\xef\xbb\xbf") + written->toString(),
        written->toString (juce::XmlElement::TextFormat().withoutHeader()) + "\n\n<!-- after -->\n",
        "<?xml version='1.0'?><!-- c --><?other stuff?>\n" + written->toString (juce::XmlElement::TextFormat().withoutHeader()),
    };
    for (const auto& text : forms)
    {
        juce::String error;
        const auto parsed = zplat::parseXmlText (text, zplat::textLimits::settings, &error);
        ASSERT_NE (parsed, nullptr) << error << " in " << text;
        // The false asks for the attributes in the same order as well, not merely the same set.
        EXPECT_TRUE (parsed->isEquivalentTo (written.get(), false));
    }

    const auto cdata = zplat::parseXmlText ("<a x='1'><![CDATA[<?pi?>&bogus;</b>]]><b/>&#x1F3B9;&#233;&lt;</a>",
                                            zplat::textLimits::settings);
    ASSERT_NE (cdata, nullptr);
    // Inside CDATA the markup and the unknown entity are plain text, though either would be
    // refused outside it. The references after it are decoded, hexadecimal 1F3B9 to four UTF-8
    // bytes and decimal 233 to two, and the empty element adds nothing.
    EXPECT_EQ (cdata->getAllSubText(), juce::String::fromUTF8 ("<?pi?>&bogus;</b>\xf0\x9f\x8e\xb9\xc3\xa9<"));
}

TEST (TextInput, RefusesXmlTheFrameworkCannotParseSafely)
{
    struct Case { juce::String text; const char* why; };
    // The entity cases cover missing digits, a hex digit in a decimal reference, zero, a
    // surrogate, the first value past U+10FFFF, and a name in the wrong case. The last two cases
    // go one level past the limit of 64 and far past it; the far one is about 2.1 MB and must
    // still be refused for its depth, not its size.
    const Case cases[] = {
        // The framework's parser loops for ever on these (a processing instruction inside an
        // element followed by text), 13 to 14 bytes each.
        { "<a><?p?>t</a>", "processing instruction inside an element" },
        { "<a> <?x?>b</a>", "processing instruction inside an element" },
        { "<a><b/><?x?>\n</a>", "processing instruction inside an element" },
        // Entities and declarations it expands on its own terms (or reads past the end for).
        { "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>", "document type declarations are not read" },
        { "<a>&e;</a>", "unknown or malformed entity" },
        { "<a>&#x</a>", "unknown or malformed entity" },
        { "<a v=\"&#x\"/>", "unknown or malformed entity" },
        { "<a>&#1a;</a>", "unknown or malformed entity" },
        { "<a>&#0;</a>", "unknown or malformed entity" },
        { "<a>&#xD800;</a>", "unknown or malformed entity" },
        { "<a>&#x110000;</a>", "unknown or malformed entity" },
        { "<a>&AMP;</a>", "unknown or malformed entity" },
        // Broken documents it would take in part.
        { "<a><b></a>", "closing tag does not match" },
        { "<a><b>", "unclosed element" },
        { "<a v=\"1\"", "malformed tag" },
        { "<a v=\"1", "malformed attribute value" },
        { "<a v=\"1\" v=\"2\"/>", "attribute given twice" },
        { "<a v=1/>", "attribute value not quoted" },
        { "<a v/>", "attribute without value" },
        { "<a v=\"<\"/>", "malformed attribute value" },
        { "<a/>junk", "content after the document element" },
        { "<a/><b/>", "content after the document element" },
        { "text<a/>", "text before the document element" },
        { "< a/>", "tag name missing" },
        { "<?xml version=\"1.0\"", "unterminated XML header" },
        { "<a><!-- </a>", "unterminated comment" },
        { "<a><![CDATA[x</a>", "unterminated CDATA section" },
        { "", "empty" },
        { " \n", "no document element" },
        { nestedXml (65), "nested too deeply" },
        { nestedXml (300000), "nested too deeply" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        // The message on failure shows only the first 60 characters, as some inputs run to
        // megabytes.
        EXPECT_EQ (zplat::parseXmlText (c.text, zplat::textLimits::project, &error), nullptr) << c.text.substring (0, 60);
        EXPECT_EQ (error, c.why) << c.text.substring (0, 60);
    }

    // 64 levels is the deepest that passes; with a limit of 7, eight levels are already too many.
    EXPECT_NE (zplat::parseXmlText (nestedXml (64), zplat::textLimits::settings), nullptr);
    EXPECT_EQ (zplat::parseXmlText (nestedXml (8), zplat::TextLimits { 1 << 20, 7 }), nullptr);

    // Size caps count bytes, and the text ends at its first zero byte.
    const juce::String big ("<a>" + juce::String::repeatedString ("x", 2000) + "</a>");
    juce::String error;
    // The text is 3 + 2000 + 4 = 2007 bytes, so a cap of 2000 refuses it and a cap of exactly 2007
    // lets it through.
    EXPECT_EQ (zplat::parseXmlText (big, zplat::TextLimits { 2000, 64 }, &error), nullptr);
    EXPECT_EQ (error, "too large");
    EXPECT_NE (zplat::parseXmlText (big, zplat::TextLimits { 2007, 64 }), nullptr);
    const char withZero[] = "<a/>\0<b";
    // sizeof passes all eight bytes, including the unfinished tag behind the zero, which would be
    // refused if it were read.
    EXPECT_NE (zplat::parseXmlText (withZero, sizeof (withZero), zplat::textLimits::settings), nullptr);
    const char cutCharacter[] = "<a v=\"\xc3\"/>";
    // The lead byte of a two-byte character is followed by the closing quote instead of a
    // continuation byte. The - 1 leaves the literal's own terminator out.
    EXPECT_EQ (zplat::parseXmlText (cutCharacter, sizeof (cutCharacter) - 1, zplat::textLimits::settings, &error), nullptr);
    EXPECT_EQ (error, "not valid UTF-8");
}

TEST (TextInput, StoredStateGoesThroughTheSameChecks)
{
    // Builds a stored block by hand: a marker, the claimed length, the text and a closing zero.
    // The claimed length is separate from the text so that the cases below can make it wrong.
    const auto store = [] (const juce::String& text, juce::uint32 claimed)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) claimed);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    const juce::String good ("<S v=\"1\"/>");
    // The honest length counts the closing zero: 10 bytes of text + 1 = 11.
    const auto ok = store (good, (juce::uint32) good.getNumBytesAsUTF8() + 1);
    ASSERT_NE (zplat::parseXmlState (ok.getData(), ok.getSize(), zplat::textLimits::instrumentState), nullptr);

    // A length beyond the data is cut to the data; a cut inside the text refuses it.
    const auto longer = store (good, 0xffffffffu);
    // 0xffffffff is written as the int -1, so this also covers a length that would be negative if
    // read as signed.
    EXPECT_NE (zplat::parseXmlState (longer.getData(), longer.getSize(), zplat::textLimits::instrumentState), nullptr);
    const auto shorter = store (good, 6);
    // Six bytes leave <S v=" and so end inside the attribute value.
    EXPECT_EQ (zplat::parseXmlState (shorter.getData(), shorter.getSize(), zplat::textLimits::instrumentState), nullptr);

    // 14 is the true length, 13 bytes of text and the zero, so the refusal comes from the content
    // alone.
    const auto looping = store ("<S><?p?>t</S>", 14);
    EXPECT_EQ (zplat::parseXmlState (looping.getData(), looping.getSize(), zplat::textLimits::instrumentState), nullptr);
    const auto deep = store (nestedXml (200000), 0xffffffffu);
    EXPECT_EQ (zplat::parseXmlState (deep.getData(), deep.getSize(), zplat::textLimits::instrumentState), nullptr);

    const char raw[] = "<S/>";
    // Bare XML without the marker and length is no stored state; at five bytes it is shorter than
    // those two fields.
    EXPECT_EQ (zplat::parseXmlState (raw, sizeof (raw), zplat::textLimits::instrumentState), nullptr);
    EXPECT_EQ (zplat::parseXmlState (nullptr, 0, zplat::textLimits::instrumentState), nullptr);
}

TEST (TextInput, JsonIsCheckedForDepthNumbersAndBalance)
{
    juce::var result;
    ASSERT_TRUE (zplat::parseJsonText ("{\"bpm\": -128.5, \"s\": '[{\\\"]', \"q\": [1, 2e3, 123456789012345678]}",
                                       zplat::textLimits::cue, result));
    EXPECT_DOUBLE_EQ ((double) result["bpm"], -128.5);
    // Brackets inside a string must not count towards depth or balance, and an escaped quote must
    // not end the string.
    EXPECT_EQ (result["s"].toString(), "[{\"]");
    // Compared as a 64-bit integer because a double cannot hold all 18 digits exactly.
    EXPECT_EQ ((juce::int64) result["q"][2], 123456789012345678LL);

    struct Case { juce::String text; const char* why; };
    // Numbers are limited by their digits, not their value. 18 integer digits pass above and 19
    // are refused here; six exponent digits are refused even when all are zero, while five pass
    // below; a fraction of 63 digits is refused and one of 62 passes. The unclosed objects must be
    // reported for depth before their missing brackets matter.
    const Case cases[] = {
        { nested ("[", "]", 65), "nested too deeply" },
        { nested ("[", "]", 300000), "nested too deeply" },
        { "{" + juce::String::repeatedString ("\"a\":{", 300000), "nested too deeply" },
        { "[1234567890123456789]", "number too long" },     // overflows the parser's 64-bit sum
        { "{\"bpm\":1e0020000000000}", "number too long" }, // overflows the reader's int exponent
        { "[2.5E+999999]", "number too long" },
        { "[1e-000000]", "number too long" },
        { "[0." + juce::String::repeatedString ("1", 63) + "]", "number too long" },
        { "[-]", "malformed number" },
        { "[-", "malformed number" },                       // the parser reads past the end
        { "[\"abc", "unterminated string" },
        { "[\"abc\\", "unterminated string" },
        { "[1]]", "unbalanced brackets" },
        { "[[1]", "unbalanced brackets" },
        { "", "empty" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        // A value left from before shows that a refused parse clears the result instead of leaving
        // it as it was.
        result = "old";
        EXPECT_FALSE (zplat::parseJsonText (c.text, zplat::textLimits::project, result, &error)) << c.text.substring (0, 40);
        EXPECT_EQ (error, c.why) << c.text.substring (0, 40);
        EXPECT_TRUE (result.isVoid());
    }
    EXPECT_TRUE (zplat::parseJsonText (nested ("[", "]", 64), zplat::textLimits::cue, result));
    ASSERT_TRUE (zplat::parseJsonText ("[1e00308, 2.5E-3, -0.1234567890123456789, 1e99999, 1.5e+2, 0." + juce::String::repeatedString ("0", 62) + "]",
                                       zplat::textLimits::cue, result));
    EXPECT_DOUBLE_EQ ((double) result[1], 0.0025);
    EXPECT_DOUBLE_EQ ((double) result[4], 150.0);
    // An exponent within the digit limit may still exceed a double's range; it is accepted and
    // reads as infinity.
    EXPECT_TRUE (std::isinf ((double) result[3]));
    EXPECT_FALSE (zplat::parseJsonText ("{\"a\": nope}", zplat::textLimits::cue, result));
}

TEST (TextInput, FilesMustBeRegularAndWithinTheirCap)
{
    ztest::TempHome home;
    const auto file = home.home().getChildFile ("s.xml");
    ASSERT_TRUE (file.replaceWithText ("<a>" + juce::String::repeatedString ("x", 5000) + "</a>"));
    juce::String error;
    // The file holds 5007 bytes, which lies between the two caps.
    EXPECT_EQ (zplat::parseXmlFile (file, zplat::TextLimits { 4096, 64 }, &error), nullptr);
    EXPECT_EQ (error, "too large");
    EXPECT_NE (zplat::parseXmlFile (file, zplat::TextLimits { 8192, 64 }), nullptr);
    EXPECT_EQ (zplat::parseXmlFile (home.home(), zplat::textLimits::settings, &error), nullptr);
    EXPECT_EQ (error, "not a regular file");

    // A FIFO under the file's name would block the reader for ever.
    const auto fifo = home.home().getChildFile ("fifo.xml");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Reading happens on another thread so that the wait can be timed: opening a FIFO for reading
    // normally blocks until a writer comes, and none does here. The three readers run in turn, and
    // the result is true only if all of them refuse.
    auto reading = std::async (std::launch::async, [&]
    {
        juce::String text;
        juce::var json;
        return zplat::parseXmlFile (fifo, zplat::textLimits::settings) == nullptr
               && ! zplat::readTextFile (fifo, zplat::textLimits::settings, text)
               && ! zplat::parseJsonFile (fifo, zplat::textLimits::cue, json);
    });
    ASSERT_EQ (reading.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_TRUE (reading.get());

    const auto json = home.home().getChildFile ("c.json");
    ASSERT_TRUE (json.replaceWithText ("{\"a\": [1, 2]}"));
    juce::var result;
    ASSERT_TRUE (zplat::parseJsonFile (json, zplat::textLimits::cue, result));
    EXPECT_EQ (result["a"].size(), 2);
}

// Every gate asks one strict check: overlong forms, surrogates, code points past U+10FFFF and
// cut characters are refused, and a zero byte is a byte like any other, so nothing after it goes
// unchecked. The framework's own check lets the overlong forms through, and its string functions
// then size them wrongly (one character counted, two bytes copied).
TEST (TextInput, Utf8IsCheckedStrictlyByEveryGate)
{
    struct Case { std::string bytes; bool valid; const char* asText; };
    // asText has one question mark for each refused byte, not one per bad sequence, so a
    // three-byte overlong form gives three. A zero byte also becomes one, even in valid text.
    // Strings with a zero inside need an explicit length, as the literal would otherwise end
    // there.
    const Case cases[] = {
        { "plain", true, "plain" },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", true, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9" },
        { "\xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf", true, "\xed\x9f\xbf \xee\x80\x80 \xf4\x8f\xbf\xbf" },   // U+D7FF, U+E000, U+10FFFF
        { std::string ("a\0b", 3), true, "a?b" },
        { "\xc0\xaf", false, "??" },                     // overlong "/"
        { "\xc1\x81", false, "??" },                     // overlong "A"
        { "\xe0\x80\xaf", false, "???" },                // overlong, three bytes
        { "\xe0\x9f\xbf", false, "???" },
        { "\xf0\x80\x80\xaf", false, "????" },           // overlong, four bytes
        { "\xf0\x8f\xbf\xbf", false, "????" },
        { "\xed\xa0\x80", false, "???" },                // surrogate U+D800
        { "\xed\xbf\xbf", false, "???" },                // surrogate U+DFFF
        { "\xf4\x90\x80\x80", false, "????" },           // U+110000
        { "\xf5\x80\x80\x80", false, "????" },
        { "\xf8\x88\x80\x80\x80", false, "?????" },      // five-byte form
        { "\xff\xfe", false, "??" },
        { "\x80x", false, "?x" },                        // continuation without a lead
        { "x\xc3", false, "x?" },                        // cut at the end
        { "\xe2\x82x", false, "??x" },                   // cut in the middle
        { std::string ("ok\0\xc1\x81", 5), false, "ok???" },   // past a zero byte too
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (zplat::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.asText;
        EXPECT_EQ (zplat::textFromUtf8 (c.bytes.data(), c.bytes.size()), juce::String::fromUTF8 (c.asText)) << c.asText;

        // The XML and JSON gates read up to the first zero byte, and refuse every bad form before it.
        const auto text = c.bytes.substr (0, c.bytes.find ('\0'));
        const auto xml = "<a v=\"" + text + "\"/>";
        const auto json = "[\"" + text + "\"]";
        // Validity is asked again for the shortened text because it can differ from the whole:
        // "ok", a zero and two bad bytes is invalid as a whole, but the part before the zero is
        // sound and must pass both gates.
        const bool whole = zplat::isValidUtf8 (text.data(), text.size());
        EXPECT_EQ (zplat::checkXmlText (xml.data(), xml.size(), zplat::textLimits::settings).isEmpty(), whole) << c.asText;
        EXPECT_EQ (zplat::checkJsonText (json.data(), json.size(), zplat::textLimits::settings).isEmpty(), whole) << c.asText;
    }
    // Null with length zero is valid, empty text.
    EXPECT_TRUE (zplat::isValidUtf8 (nullptr, 0));
    EXPECT_EQ (zplat::textFromUtf8 (nullptr, 0), juce::String());
}

// The first loop compares the numbers as text, which also works for a NaN, since a NaN does not
// equal itself.
TEST (TextInput, NumbersFromTextReadAsTheFrameworkReadsThemWhateverTheExponent)
{
    // Where the framework reads right, its value to the bit.
    for (const auto* text : { "0", "-0", "1", "  42", "+7", "-3.25", ".5", "5.", "1e3", "1E-3", "2.5e+2", "1e", "1e+",
                              "0.000123", "00012.5", "120.5 bpm", "128,3", "abc", "", "-", ".", "e5", "0x10", "-inf",
                              "nan", "3.14159265358979323846", "1e308", "1e999999999", "1e-000000000000000000000300" })
        EXPECT_EQ (juce::String (zplat::numberFromText (text)), juce::String (juce::String (text).getDoubleValue())) << text;

    // An exponent of ten or more digits, which the framework's int sum overflows.
    struct Case { const char* text; double expected; };
    // 4294967297 is 2^32 + 1, so an exponent wrapped to 32 bits would be 1 and the first case
    // would read as 10 instead of infinity. A zero mantissa stays zero whatever the exponent, and
    // trailing letters end the number.
    for (const auto& c : { Case { "1e4294967297", HUGE_VAL }, Case { "-12.5E+99999999999999999999", -HUGE_VAL },
                           Case { "1e-4294967297", 0.0 }, Case { "-0.0e4294967297", 0.0 }, Case { "7e1000000000x", HUGE_VAL } })
        EXPECT_EQ (zplat::numberFromText (c.text), c.expected) << c.text;
}
