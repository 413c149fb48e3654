/*
 * Turns UTF-8 bytes, strings and files into XML elements, JSON values or plain text, testing size,
 * encoding and structure before the framework's parsers run. A parse first measures the text up to
 * its first zero byte, then scans it once from front to back, and only then hands it to the
 * framework. The file and stored-state readers unwrap their bytes and join the same path. Inside,
 * an empty string means accepted and any other string is the reason for refusal, which callers
 * receive through an optional error pointer. Nothing is kept between calls.
 */
#include "TextInput.h"

#include "Files.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace zplat
{
    namespace
    {
        // The length of the strict UTF-8 character at p (at most left bytes), or 0 when the bytes
        // there are not one.
        size_t utf8CharacterLength (const unsigned char* p, size_t left) noexcept
        {
            // Needs at least one readable byte, so callers ask only while left is above zero. The
            // lead byte alone fixes the length and the range allowed for the second byte.
            const auto lead = p[0];
            if (lead < 0x80)
                return 1;
            size_t length = 0;
            // The usual range of a continuation byte; four lead bytes narrow one end of it below.
            // For example E0 80 80 fails because 80 is under A0, while E2 82 AC passes as three
            // bytes.
            unsigned char low = 0x80, high = 0xbf;   // the range of the byte after the lead
            if (lead >= 0xc2 && lead <= 0xdf)
                length = 2;
            else if (lead >= 0xe0 && lead <= 0xef)
            {
                length = 3;
                if (lead == 0xe0)
                    low = 0xa0;    // overlong below U+0800
                else if (lead == 0xed)
                    high = 0x9f;   // surrogates U+D800..U+DFFF
            }
            else if (lead >= 0xf0 && lead <= 0xf4)
            {
                length = 4;
                if (lead == 0xf0)
                    low = 0x90;    // overlong below U+10000
                else if (lead == 0xf4)
                    high = 0x8f;   // past U+10FFFF
            }
            else
                return 0;          // a continuation byte, C0, C1 or F5..FF

            // The length is at least 2 here, so once left is known to cover it p[1] can be read. A
            // character cut off by the end of the text, such as E2 82 with nothing after it, gives
            // 0.
            if (left < length || p[1] < low || p[1] > high)
                return 0;
            // Starts at the third byte: the second was tested against its own range above.
            for (size_t i = 2; i < length; ++i)
                if ((p[i] & 0xc0) != 0x80)
                    return 0;
            return length;
        }
        bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
        bool isDigit (char c) { return c >= '0' && c <= '9'; }

        // Bytes of a tag or attribute name: the framework's identifier characters; bytes of a
        // multi-byte character are let through (the parser refuses what is not a letter).
        bool isNameByte (char c)
        {
            // Plain char may be signed, and then bytes from 0x80 up would compare as negative; the
            // cast makes the last test work.
            const auto u = static_cast<unsigned char> (c);
            return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || isDigit (c) || u == '_' || u == '-'
                   || u == ':' || u == '.' || u >= 0x80;
        }

        // The length of the text up to its first zero byte, or an error.
        juce::String measure (const char* utf8, size_t numBytes, const TextLimits& limits, size_t& length)
        {
            // Set before any return, so a caller that accepts the "empty" answer, as readTextFile
            // does, still has a length it can use.
            length = 0;
            if (utf8 == nullptr || numBytes == 0)
                return "empty";
            // The cap applies to all the bytes given, including those after a zero byte that the
            // text itself does not reach.
            if (numBytes > static_cast<size_t> (limits.maxBytes))
                return "too large";
            length = strnlen (utf8, numBytes);
            if (length == 0)
                return "empty";
            // String::fromUTF8 takes its length as an int, so a longer text could not be handed on
            // whatever the cap allows.
            if (length > static_cast<size_t> (std::numeric_limits<int>::max()))
                return "too large";
            if (! isValidUtf8 (utf8, length))
                return "not valid UTF-8";
            return {};
        }

        // A one-pass checker for a single text: check() moves p forward and never back, so an
        // object serves one call. It copies nothing; the names it holds are views into the text
        // and the limits are a reference, so both must outlive it.
        class XmlChecker
        {
        public:
            XmlChecker (const char* begin, const char* endOfText, const TextLimits& l)
                : p (begin), end (endOfText), limits (l) {}

            juce::String check()
            {
                // A byte order mark may stand only at the very start. parseXmlText steps over the
                // same three bytes again before parsing, since this move changes only the
                // checker's own pointer.
                if (end - p >= 3 && std::memcmp (p, "\xef\xbb\xbf", 3) == 0)
                    p += 3;
                skipSpace();
                if (startsWith ("<?xml"))
                    if (! skipPast ("?>", 5))
                        return "unterminated XML header";

                // Before the root: comments and processing instructions, which the parser skips.
                for (;;)
                {
                    // The order of the tests matters: each longer opening is tried before the
                    // shorter one it begins with, so a bare "<" at the end of the chain can only
                    // be the root's start tag.
                    skipSpace();
                    if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->", 4))
                            return "unterminated comment";
                    }
                    else if (startsWith ("<?"))
                    {
                        if (! skipPast ("?>", 2))
                            return "unterminated processing instruction";
                    }
                    else if (startsWith ("<!"))
                        return "document type declarations are not read";
                    else if (startsWith ("<"))
                        break;
                    else
                        return p == end ? "no document element" : "text before the document element";
                }

                // p stands on the root's "<". A root that closes itself, such as <a/>, leaves the
                // stack of open elements empty, and the loop below is then skipped.
                if (auto error = startTag(); error.isNotEmpty())
                    return error;

                // Runs until the root's closing tag empties the stack. Each turn either moves p
                // forward or returns an error, so the loop ends for every input.
                while (! open.empty())
                {
                    if (p == end)
                        return "unclosed element";

                    if (*p == '&')
                    {
                        if (! entity())
                            return "unknown or malformed entity";
                    }
                    else if (*p != '<')
                    {
                        // Plain text needs no test of its own, so the whole run up to the next
                        // markup or entity is passed in one step.
                        const auto* next = p;
                        while (next != end && *next != '<' && *next != '&')
                            ++next;
                        p = next;
                    }
                    else if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->", 4))
                            return "unterminated comment";
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        // The content of a CDATA section is passed unread, so "<" and "&" inside
                        // it are not taken for markup. This test must come before the one for
                        // "<!", which would refuse the section as a declaration.
                        if (! skipPast ("]]>", 9))
                            return "unterminated CDATA section";
                    }
                    else if (startsWith ("</"))
                    {
                        p += 2;
                        const auto name = readName();
                        // Blanks are allowed between the name and ">", as in </a >, but not
                        // between "</" and the name, where readName gives an empty name.
                        skipSpace();
                        if (name.empty() || p == end || *p != '>')
                            return "malformed closing tag";
                        // The innermost open element has to close first: in <a><b></a> the stack's
                        // last name is b, so the tag for a is refused. The stack is not empty
                        // here, as the loop's condition holds.
                        if (name != open.back())
                            return "closing tag does not match";
                        ++p;
                        open.pop_back();
                    }
                    else if (startsWith ("<?"))
                        return "processing instruction inside an element";
                    else if (startsWith ("<!"))
                        return "declaration inside an element";
                    else if (auto error = startTag(); error.isNotEmpty())
                        return error;
                }

                // After the root only blanks and comments.
                for (;;)
                {
                    skipSpace();
                    if (p == end)
                        return {};
                    // Processing instructions pass before the root but not after it: here anything
                    // other than a complete comment is refused.
                    if (! startsWith ("<!--") || ! skipPast ("-->", 4))
                        return "content after the document element";
                }
            }

        private:
            // The next byte to read; it stays between the start of the text and end, which is one
            // past the last byte.
            const char* p;
            const char* end;
            const TextLimits& limits;
            // Names of the elements not yet closed, outermost first. Its size is the current
            // depth.
            std::vector<std::string_view> open;
            // The attribute names seen so far in the tag being read; startTag empties it for each
            // tag.
            std::vector<std::string_view> attributes;

            bool startsWith (const char* s) const
            {
                const auto n = std::strlen (s);
                // The length is compared first, so memcmp reads nothing past the end of the text.
                return static_cast<size_t> (end - p) >= n && std::memcmp (p, s, n) == 0;
            }

            // Moves past the next occurrence of marker, searching from skip bytes on.
            bool skipPast (const char* marker, size_t skip)
            {
                // The caller has already matched skip bytes at p, so p + skip is within the text.
                // Starting after them keeps the opening from serving as part of the ending: in
                // "<!-->" the search sees only ">" and finds no "-->".
                const std::string_view rest (p + skip, static_cast<size_t> (end - p) - skip);
                const auto at = rest.find (marker);
                if (at == std::string_view::npos)
                    return false;
                p += skip + at + std::strlen (marker);
                return true;
            }

            bool skipSpace()
            {
                const auto* start = p;
                while (p != end && isSpace (*p))
                    ++p;
                return p != start;
            }

            std::string_view readName()
            {
                // May return an empty name without moving; each caller tests for that.
                const auto* start = p;
                while (p != end && isNameByte (*p))
                    ++p;
                return { start, static_cast<size_t> (p - start) };
            }

            // The five named entities and character references to a valid character.
            bool entity()
            {
                // Called with p on the "&". On success p stands just after the semicolon; on
                // failure its place no longer matters, as the check ends.
                ++p;
                const auto* semicolon = p;
                // The search gives up after a few bytes, since the names and numbers accepted
                // below are short. A lone "&" therefore does not cause a scan through the rest of
                // the text.
                while (semicolon != end && semicolon - p <= 10 && *semicolon != ';')
                    ++semicolon;
                if (semicolon == end || *semicolon != ';')
                    return false;
                const std::string_view name (p, static_cast<size_t> (semicolon - p));
                p = semicolon + 1;

                if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
                    return true;
                // The size test comes first so that name[1], read next, exists.
                if (name.size() < 2 || name[0] != '#')
                    return false;

                // For "&#x41;" the name is "#x41", the digits are "41" and the code becomes 4 * 16
                // + 1 = 65. "&#65;" gives the same character through base 10.
                const bool hex = name[1] == 'x';
                const auto digits = name.substr (hex ? 2 : 1);
                // The digit limits keep the sum far inside 32 bits: six hex digits reach at most
                // 16777215 and seven decimal ones 9999999. Leading zeros count towards the limit.
                if (digits.empty() || digits.size() > (hex ? 6u : 7u))
                    return false;
                juce::uint32 code = 0;
                for (const char c : digits)
                {
                    const int value = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c)
                                          : (isDigit (c) ? c - '0' : -1);
                    if (value < 0)
                        return false;
                    code = code * (hex ? 16u : 10u) + static_cast<juce::uint32> (value);
                }
                // Only now is the value judged: zero, the surrogates and anything past the last
                // Unicode character are refused, though their digits were well formed.
                return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
            }

            juce::String startTag()
            {
                // Called with p on the "<", for the root and for each element inside it. It ends
                // just past ">" with the name pushed on the stack, or just past "/>" with the
                // stack unchanged.
                ++p;
                const auto name = readName();
                if (name.empty())
                    return "tag name missing";

                attributes.clear();
                for (;;)
                {
                    // Remembers whether a blank came before what follows. Either tag ending may
                    // follow directly, but an attribute needs the blank, so <a b="1"c="2"> is
                    // refused at c.
                    const bool spaced = skipSpace();
                    if (startsWith ("/>"))
                    {
                        p += 2;
                        return {};
                    }
                    if (startsWith (">"))
                    {
                        ++p;
                        // Tested before the push, so the stack never holds more than maxDepth
                        // names. With a limit of 2, <a><b> is accepted and a third open element is
                        // refused; an element closed by "/>" is not counted.
                        if (static_cast<int> (open.size()) >= limits.maxDepth)
                            return "nested too deeply";
                        open.push_back (name);
                        return {};
                    }
                    if (! spaced)
                        return "malformed tag";

                    const auto attribute = readName();
                    if (attribute.empty())
                        return "malformed attribute";
                    // Compares the name's bytes, so names that differ only in case are two
                    // attributes.
                    for (const auto& seen : attributes)
                        if (seen == attribute)
                            return "attribute given twice";
                    attributes.push_back (attribute);

                    skipSpace();
                    if (p == end || *p != '=')
                        return "attribute without value";
                    ++p;
                    skipSpace();
                    if (p == end || (*p != '"' && *p != '\''))
                        return "attribute value not quoted";
                    // Either quote may open the value, and only the same one closes it; the other
                    // is ordinary text inside.
                    const char quote = *p++;
                    for (;;)
                    {
                        if (p == end || *p == '<')
                            return "malformed attribute value";
                        if (*p == quote)
                        {
                            ++p;
                            break;
                        }
                        if (*p == '&')
                        {
                            // entity() moves p past the semicolon itself, so a quote written as
                            // &quot; is never seen by the test that ends the value.
                            if (! entity())
                                return "unknown or malformed entity";
                        }
                        else
                            ++p;
                    }
                }
            }
        };

        // Bounds of one JSON number: ample for any number a writer gives (at most 17 significant
        // digits and a three-digit exponent).
        constexpr std::ptrdiff_t maxIntegerDigits = 18, maxExponentDigits = 5, maxNumberLength = 64;

        juce::String checkJson (const char* p, const char* end, const TextLimits& limits)
        {
            // Checks only what could take the parser too deep or too far: strings that end,
            // brackets that balance in number and numbers of bounded length. Commas, colons, words
            // and which bracket closes which are left to the parser.
            int depth = 0;
            while (p != end)
            {
                const char c = *p;
                if (c == '"' || c == '\'')
                {
                    // Strings are passed whole so that brackets and digits inside them are not
                    // counted. Single quotes open a string as well, and it ends at the same mark.
                    for (++p;; ++p)
                    {
                        if (p == end)
                            return "unterminated string";
                        if (*p == '\\')
                        {
                            // Steps onto the escaped character, and the loop's own step then
                            // passes it, so in "a\"b" the middle quote does not end the string.
                            if (++p == end)
                                return "unterminated string";
                        }
                        else if (*p == c)
                            break;
                    }
                    ++p;
                }
                else if (c == '[' || c == '{')
                {
                    if (++depth > limits.maxDepth)
                        return "nested too deeply";
                    ++p;
                }
                else if (c == ']' || c == '}')
                {
                    // Caught at once, so a text such as "][" is refused even though its counts
                    // come out equal.
                    if (--depth < 0)
                        return "unbalanced brackets";
                    ++p;
                }
                else if (c == '-')
                {
                    // The parser reads the character after a minus as a digit, even the end.
                    for (++p; p != end && isSpace (*p); ++p) {}
                    // p is left on the digit, so the next turn measures the number itself; the
                    // sign and blanks are not part of its length.
                    if (p == end || ! isDigit (*p))
                        return "malformed number";
                }
                else if (isDigit (c))
                {
                    // The integer part accumulates in 64 bits and the exponent in an int, both
                    // without an overflow check (the exponent's leading zeros aside).
                    const auto* start = p;
                    // Moves p, captured by reference, past a run of digits and returns how many
                    // there were.
                    const auto skipDigits = [&p, end]
                    {
                        const auto* from = p;
                        while (p != end && isDigit (*p))
                            ++p;
                        return p - from;
                    };
                    // Eighteen digits reach 999999999999999999, which a signed 64-bit integer
                    // holds; some numbers of nineteen digits do not fit.
                    if (skipDigits() > maxIntegerDigits)
                        return "number too long";
                    if (p != end && *p == '.')
                    {
                        ++p;
                        skipDigits();
                    }
                    if (p != end && (*p == 'e' || *p == 'E'))
                    {
                        ++p;
                        if (p != end && (*p == '+' || *p == '-'))
                            ++p;
                        if (skipDigits() > maxExponentDigits)
                            return "number too long";
                    }
                    // The fraction has no limit of its own, so this total bounds it: after 18
                    // integer digits and the point, 45 more digits are accepted.
                    if (p - start > maxNumberLength)
                        return "number too long";
                }
                else
                    ++p;
            }
            // A positive depth at the end means an opening bracket was never closed, as in "[1".
            return depth == 0 ? juce::String() : juce::String ("unbalanced brackets");
        }

        void setError (juce::String* error, const juce::String& text)
        {
            // Callers may pass null when they do not want the reason, so every report goes through
            // here.
            if (error != nullptr)
                *error = text;
        }

        bool readFileBytes (const juce::File& file, const TextLimits& limits, juce::MemoryBlock& bytes, juce::String* error)
        {
            // Writes error only on failure and leaves it alone on success. The size is tested
            // before the stream is opened, so a file already known to be too large is not read.
            if (! isRegularFile (file))
            {
                setError (error, "not a regular file");
                return false;
            }
            if (file.getSize() > limits.maxBytes)
            {
                setError (error, "too large");
                return false;
            }
            juce::FileInputStream in (file);
            if (! in.openedOk())
            {
                setError (error, "cannot be opened");
                return false;
            }
            // Read at most one byte past the cap, whatever the size said a moment ago.
            in.readIntoMemoryBlock (bytes, static_cast<ssize_t> (limits.maxBytes) + 1);
            // The extra byte is what tells a full file from one over the cap: with a cap of 100
            // the read asks for 101 bytes, and getting all of them means the file is too large.
            if (bytes.getSize() > static_cast<size_t> (limits.maxBytes))
            {
                setError (error, "too large");
                return false;
            }
            return true;
        }
    }

    bool isValidUtf8 (const void* bytes, size_t numBytes) noexcept
    {
        const auto* p = static_cast<const unsigned char*> (bytes);
        // A null pointer counts as valid only when there are no bytes. Zero bytes are valid
        // characters here; measure() stops before the first one, so it never passes any in.
        if (p == nullptr)
            return numBytes == 0;
        for (size_t at = 0; at < numBytes;)
        {
            const auto length = utf8CharacterLength (p + at, numBytes - at);
            if (length == 0)
                return false;
            at += length;
        }
        return true;
    }

    juce::String textFromUtf8 (const void* bytes, size_t numBytes)
    {
        // Repairs instead of refusing: each byte that starts no valid character becomes one "?",
        // and reading resumes at the next byte. The bytes 41 C3 42 give "A?B".
        const auto* p = static_cast<const unsigned char*> (bytes);
        if (p == nullptr || numBytes == 0)
            return {};
        std::string text;
        text.reserve (numBytes);
        for (size_t at = 0; at < numBytes;)
        {
            // A zero byte is replaced too, as it would otherwise end the string early.
            const auto length = p[at] == 0 ? 0 : utf8CharacterLength (p + at, numBytes - at);
            if (length == 0)
            {
                // One byte is written for one byte read, so the result is as long as the input and
                // the space reserved above is enough.
                text.push_back ('?');
                ++at;
                continue;
            }
            text.append (reinterpret_cast<const char*> (p + at), length);
            at += length;
        }
        if (text.size() > static_cast<size_t> (std::numeric_limits<int>::max()))
            return {};
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    juce::String checkXmlText (const char* utf8, size_t numBytes, const TextLimits& limits)
    {
        size_t length = 0;
        if (auto error = measure (utf8, numBytes, limits, length); error.isNotEmpty())
            return error;
        // The checker gets the measured length, so bytes after the first zero byte take no part.
        return XmlChecker (utf8, utf8 + length, limits).check();
    }

    juce::String checkJsonText (const char* utf8, size_t numBytes, const TextLimits& limits)
    {
        size_t length = 0;
        if (auto error = measure (utf8, numBytes, limits, length); error.isNotEmpty())
            return error;
        return checkJson (utf8, utf8 + length, limits);
    }

    std::unique_ptr<juce::XmlElement> parseXmlText (const char* utf8, size_t numBytes, const TextLimits& limits,
                                                    juce::String* error)
    {
        // The parser runs only on text the checker accepted. The result is null on any failure,
        // with the reason in error; on success error is emptied, so a message from an earlier call
        // does not linger.
        if (auto refused = checkXmlText (utf8, numBytes, limits); refused.isNotEmpty())
        {
            setError (error, refused);
            return {};
        }

        // The parser skips a byte order mark only in files it opens itself.
        auto length = strnlen (utf8, numBytes);
        if (length >= 3 && std::memcmp (utf8, "\xef\xbb\xbf", 3) == 0)
        {
            utf8 += 3;
            length -= 3;
        }
        juce::XmlDocument document (juce::String::fromUTF8 (utf8, static_cast<int> (length)));
        auto element = document.getDocumentElement();
        // An element alone is not enough: the parser may return one and still report an error, and
        // such a document is refused.
        if (element == nullptr || document.getLastParseError().isNotEmpty())
        {
            setError (error, document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                                       : juce::String ("not XML"));
            return {};
        }
        setError (error, {});
        return element;
    }

    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, const TextLimits& limits, juce::String* error)
    {
        return parseXmlText (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits, error);
    }

    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, const TextLimits& limits, juce::String* error)
    {
        juce::MemoryBlock bytes;
        // A failed read has already set error. A file with no bytes passes this point and is
        // refused as "empty" by parseXmlText, unlike in readTextFile, where it counts as success.
        if (! readFileBytes (file, limits, bytes, error))
            return {};
        return parseXmlText (static_cast<const char*> (bytes.getData()), bytes.getSize(), limits, error);
    }

    std::unique_ptr<juce::XmlElement> parseXmlState (const void* data, size_t numBytes, const TextLimits& limits,
                                                     juce::String* error)
    {
        // A magic number, the text's length in bytes, then the text and a zero byte.
        constexpr juce::uint32 magic = 0x21324356;
        const auto* bytes = static_cast<const char*> (data);
        // The null and size tests come first because the header's eight bytes are read next.
        // Exactly eight bytes would be a header with no text.
        if (bytes == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (bytes) != magic)
        {
            setError (error, "not a stored state");
            return {};
        }
        const auto stored = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
        // The stored length is only a claim, so it is capped by what is really there: with 20
        // bytes in all and a stored length of 1000, 12 bytes are read.
        return parseXmlText (bytes + 8, juce::jmin (numBytes - 8, stored), limits, error);
    }

    bool parseJsonText (const juce::String& text, const TextLimits& limits, juce::var& result, juce::String* error)
    {
        // Emptied at the start, so a refusal by the checker leaves no earlier value behind.
        result = juce::var();
        if (auto refused = checkJsonText (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits); refused.isNotEmpty())
        {
            setError (error, refused);
            return false;
        }
        const auto parsed = juce::JSON::parse (text, result);
        if (parsed.failed())
        {
            // Discards whatever the parser may have put in the result before it failed.
            result = juce::var();
            setError (error, parsed.getErrorMessage());
            return false;
        }
        setError (error, {});
        return true;
    }

    bool parseJsonFile (const juce::File& file, const TextLimits& limits, juce::var& result, juce::String* error)
    {
        juce::String text;
        // Needed for the case where the file cannot be read, since parseJsonText, which also
        // empties the result, is then not called. An empty file is read without error and refused
        // there.
        result = juce::var();
        return readTextFile (file, limits, text, error) && parseJsonText (text, limits, result, error);
    }

    bool readTextFile (const juce::File& file, const TextLimits& limits, juce::String& text, juce::String* error)
    {
        text = {};
        juce::MemoryBlock bytes;
        if (! readFileBytes (file, limits, bytes, error))
            return false;
        // An empty file is a success with empty text. It returns here because there may be no data
        // to point at.
        if (bytes.getSize() == 0)
            return true;

        size_t length = 0;
        const auto* data = static_cast<const char*> (bytes.getData());
        const auto refused = measure (data, bytes.getSize(), limits, length);
        // "empty" can still come back when the first byte is zero. The length is then 0 and the
        // text below comes out empty, which also counts as success.
        if (refused.isNotEmpty() && refused != "empty")
        {
            setError (error, refused);
            return false;
        }
        text = juce::String::fromUTF8 (data, static_cast<int> (length));
        return true;
    }

    double numberFromText (const juce::String& text) noexcept
    {
        // Find the exponent's digits as the framework's reader does; with at most nine of them
        // (leading zeros aside) the framework reads right, and its reading stands as it is.
        auto p = text.getCharPointer().findEndOfWhitespace();
        // Only looks ahead through a copy of the pointer; the text is unchanged for the
        // framework's reading. The string's closing zero matches none of the characters tested, so
        // every loop stops there.
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        // nonZero records whether the digits before the exponent hold anything but zeros, since
        // 0e9999999999 is still zero.
        bool point = false, nonZero = false;
        for (;; ++p)
        {
            if (*p >= '0' && *p <= '9')
                nonZero = nonZero || *p != '0';
            else if (*p == '.' && ! point)
                point = true;
            else
                break;
        }
        // Without an exponent there is nothing to guard against.
        if (*p != 'e' && *p != 'E')
            return text.getDoubleValue();
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        // Leading zeros add nothing to the value, so 1e0000000005 counts as one digit and goes to
        // the framework.
        while (*p == '0')
            ++p;
        int digits = 0;
        // Stops at the tenth digit, which is enough to decide: the first is not zero, so the
        // exponent is at least 1000000000 however many follow.
        while (*p >= '0' && *p <= '9' && digits < 10)
            ++p, ++digits;
        if (digits < 10)
            return text.getDoubleValue();

        // An exponent of a billion or more: the value is as large or as small as a double goes.
        const double magnitude = nonZero && ! negativeExponent ? HUGE_VAL : 0.0;
        // The sign is kept even for zero: -1e9999999999 gives minus infinity and -1e-9999999999
        // gives minus zero.
        return negative ? -magnitude : magnitude;
    }
}
