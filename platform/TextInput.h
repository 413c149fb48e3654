#pragma once

#include <juce_core/juce_core.h>

// The one way in for every XML and JSON text from outside the program: files, a host's saved
// state, entries of a gift payload, anything a user or a peer can hand us. Each text is checked
// before the framework's parser sees it:
// - its size against a cap for its kind of file;
// - whole, strict UTF-8 up to its first zero byte (isValidUtf8: the string functions walk past
//   the end of a cut-off multi-byte character and size overlong forms wrongly);
// - a nesting depth limit (the parsers recurse once per level and overflow the stack);
// - for XML, well-formed in the plain subset our writers produce: one root element with matched
//   tags, quoted attributes named once each, comments and CDATA, the five named entities and
//   character references; no DOCTYPE, no entity declarations and no processing instruction
//   after the header (the framework's parser loops for ever on one inside an element);
// - for JSON, brackets and strings balanced, and every number short, with an integer part that
//   fits 64 bits and an exponent that fits the framework's reader.
// A refused text gives null / false and, when asked, a short English reason; the caller gives
// its own error and changes nothing.
namespace zplat
{
    // True when the bytes are whole, strict UTF-8: no overlong forms, no surrogates, nothing past
    // U+10FFFF, no character cut at the end. A zero byte is a character like any other (the
    // framework's own check stops at the first one and lets overlong forms through, which its
    // string functions then size wrongly). Every text gate of the program asks this.
    bool isValidUtf8 (const void* bytes, size_t numBytes) noexcept;

    // Bytes from outside as text for the string functions: whole UTF-8 characters as they are,
    // every byte that is not part of one, and every zero byte, as "?".
    juce::String textFromUtf8 (const void* bytes, size_t numBytes);

    struct TextLimits
    {
        juce::int64 maxBytes = 1 << 20;
        int maxDepth = 64;
    };

    // Caps per kind of text. Ample for anything the program writes itself.
    namespace textLimits
    {
        inline constexpr TextLimits settings { 1 << 20, 64 };          // master.xml, midilearn.xml, settings.xml, resolume.xml
        inline constexpr TextLimits controllerMap { 4 << 20, 64 };     // controller maps in "Controllers"
        inline constexpr TextLimits pluginList { 16 << 20, 64 };       // plugins.xml
        inline constexpr TextLimits preset { 16 << 20, 64 };           // the instrument's presets
        inline constexpr TextLimits instrumentState { 16 << 20, 64 };  // the state a host keeps for the instrument
        inline constexpr TextLimits giftEntry { 32 << 20, 64 };        // XML entries of a gift payload
        inline constexpr TextLimits cue { 1 << 20, 64 };               // .zavocue side files
        inline constexpr TextLimits project { 256 << 20, 64 };         // project files
        inline constexpr TextLimits general { 64 << 20, 64 };          // anything else
    }

    // XML from UTF-8 bytes (need not end in a zero byte; the text ends at the first one).
    std::unique_ptr<juce::XmlElement> parseXmlText (const char* utf8, size_t numBytes, const TextLimits& limits,
                                                    juce::String* error = nullptr);
    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, const TextLimits& limits,
                                                    juce::String* error = nullptr);

    // XML from a regular file of at most limits.maxBytes.
    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, const TextLimits& limits,
                                                    juce::String* error = nullptr);

    // XML kept the way a plug-in's state is stored (AudioProcessor::copyXmlToBinary).
    std::unique_ptr<juce::XmlElement> parseXmlState (const void* data, size_t numBytes, const TextLimits& limits,
                                                     juce::String* error = nullptr);

    // JSON; false, leaving result void, when refused or not JSON.
    bool parseJsonText (const juce::String& text, const TextLimits& limits, juce::var& result,
                        juce::String* error = nullptr);
    bool parseJsonFile (const juce::File& file, const TextLimits& limits, juce::var& result,
                        juce::String* error = nullptr);

    // A whole regular file of at most limits.maxBytes, as whole UTF-8 text (ending at the first
    // zero byte). False, leaving text empty, otherwise.
    bool readTextFile (const juce::File& file, const TextLimits& limits, juce::String& text,
                       juce::String* error = nullptr);

    // A number written as text, read as the framework's String::getDoubleValue reads it, but with
    // an exponent of any length: the framework sums the exponent's digits in an int that
    // overflows past nine of them (undefined; "1e4294967297" comes out as 10). Here an exponent
    // of ten digits or more gives infinity or 0, as the value would.
    double numberFromText (const juce::String& text) noexcept;

    // The checks alone, for tests and fuzzing: an empty string when the text would be parsed.
    juce::String checkXmlText (const char* utf8, size_t numBytes, const TextLimits& limits);
    juce::String checkJsonText (const char* utf8, size_t numBytes, const TextLimits& limits);
}
