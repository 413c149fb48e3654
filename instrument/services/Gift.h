#pragma once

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
    }
}
