#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace zavo
{
    // What a program file's gift payload holds: the recipient, giver and dedication of gift.xml,
    // the editor settings element, the packed instrument state and the background photo.
    struct GiftInfo
    {
        bool isGift = false;
        juce::String to, from, message;
        juce::Image background;
        juce::MemoryBlock backgroundData;
        std::unique_ptr<juce::XmlElement> settings;
        std::unique_ptr<juce::XmlElement> state;
    };

    namespace gift
    {
        // The payload trailer: 8 magic bytes, then the payload length as a little-endian int64.
        inline constexpr const char* magic = "ZAVOGIFT";
        inline constexpr int trailerSize = 16;

        // The size of the file without its payload (the whole size when it has none, or when the
        // file cannot be opened: then the size the file system reports). The payload length goes
        // into payloadSize only when the trailer is valid: magic in place and 0 < length < size - 16.
        juce::int64 cleanSize (const juce::File& file, juce::int64* payloadSize = nullptr);

        // Writes the source file without any payload it carries, then the payload and its trailer,
        // to the target. True when every write succeeded.
        bool writeWithPayload (const juce::File& source, const juce::File& target, const juce::MemoryBlock& payload);

        // Reads the payload of a program file. No valid payload, or one that is not a readable zip,
        // gives an empty record (not a gift); unreadable entries leave their fields empty.
        GiftInfo read (const juce::File& programFile);

        // The gift of the running program, read on first use (thread-safe) and kept until exit.
        const GiftInfo& get();

        // What a gift edition is built from: the dedication, the photo, the editor's settings
        // element ("ZavoVSTSettings") and the instrument's state.
        struct Request
        {
            juce::String to, from, message;
            juce::File photo;
            std::unique_ptr<juce::XmlElement> settings;
            std::unique_ptr<juce::XmlElement> state;
        };

        // Backgrounds wider than this are scaled down to it.
        inline constexpr int maxBackgroundWidth = 2400;

        // The payload zip: gift.xml, state.xml (when there is a state) and background.jpg. Fails
        // with "De foto kan niet worden gelezen." when the photo does not decode.
        juce::Result makePayload (const Request& request, juce::MemoryBlock& payload);

        // The read-me of the edition (CR LF line ends).
        juce::String readMe (const Request& request);

        // Builds the gift zip Documents/ZavoVST/Gifts/"ZavoVST voor <name>.zip" (then " (2)" ...)
        // from copies of the plug-in and stand-alone programs carrying the payload, the manual
        // and the read-me. The checks come first: recipient, photo, a program file. The files
        // are put together in a private staging folder that is removed afterwards, whatever the
        // outcome. On success zip is the file written.
        juce::Result build (const Request& request, const juce::File& pluginSource, const juce::File& appSource,
                            const juce::File& manual, juce::File& zip);

        // Where the gift's program files come from: inside the VST3 wrapper the plug-in is the
        // running module; otherwise the installed bundle (~/.vst3, then /usr/lib/vst3 and
        // /usr/local/lib/vst3). The stand-alone program is the running one when it runs
        // stand-alone, else Documents/ZavoVST/Standalone/ZavoVST.
        struct Sources
        {
            juce::File plugin, app;
        };
        Sources sourcesFor (juce::AudioProcessor::WrapperType wrapper);

        // The entry names inside the gift zip, below "ZavoVST voor <name>/".
        inline constexpr const char* pluginEntry = "ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so";
        inline constexpr const char* appEntry = "ZavoVST";
    }
}
