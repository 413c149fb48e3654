#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zdaw
{
    class DawEngine;

    // What an export job needs of the model, copied on the message thread before the job starts
    // (DawEngine::exportJob), so that the job reads no name, kind or clip while the user edits.
    // Tracks are found again through their uid: the user may add, move or remove tracks while
    // the job runs.
    struct ExportJob
    {
        struct TrackInfo
        {
            uint64_t uid = 0;
            int32_t kind = 0;
            int32_t colour = 0;
            juce::String name;
            float vol = 0.8f, pan = 0.0f, sendA = 0.0f, sendB = 0.0f;
        };

        juce::String projectName;
        int32_t songEnd = 1;   // the last clip end in bars, at least 1
        std::vector<TrackInfo> tracks;   // in track order when the job was made
    };

    // How a stem export went: the folder, and how many stems were written and failed.
    struct StemResult
    {
        juce::File folder;
        int written = 0;
        int failed = 0;

        bool ok() const noexcept { return failed == 0 && folder != juce::File(); }
    };

    // The naming rules of every export: no export ever replaces an existing file or folder.
    struct ExportNames
    {
        static constexpr int maxNumber = 9999;

        // A project or track name as it can stand in a file name, by the one rule of every export
        // (MidiFiles::legalName: no separators, wildcards or control characters, no leading or
        // trailing dots and blanks, at most 180 bytes, "ZavoStudio" when nothing is left).
        static juce::String legalBase (const juce::String& name);

        // " x01" .. " x9999": the number padded to two digits at least.
        static juce::String numberSuffix (int number);

        // folder / (legal + " x" + number + extension) for the first number that is free; when
        // all are taken, a unique name beside them. Never an existing path.
        static juce::File nextFreeFile (const juce::File& folder, const juce::String& legal,
                                        const juce::String& extension);

        // A new folder parent / (legal + suffix + " x" + number), created here; when the numbers
        // are used up, a unique name beside them. Empty when no folder can be made there.
        static juce::File nextFreeFolder (const juce::File& parent, const juce::String& legal,
                                          const juce::String& suffix);

        // A file named after the first free WAV name: its extension changed ("flac",
        // "dawproject"), then "-2", "-3", ... after the WAV name while that is taken.
        static juce::File derivedFileFor (const juce::File& wav, const juce::String& extension);
        static juce::File flacFileFor (const juce::File& wav) { return derivedFileFor (wav, "flac"); }

        // "03 Bass.wav": the track's position plus one, two digits at least, and its legal name.
        static juce::String stemFileName (int index, const juce::String& trackName);

        // Documents/ZavoStudio/Bounce, created when missing.
        static juce::File bounceFolder();

        // The bounce file of a track: legal (project + " " + track) + " x01.wav" and so on.
        static juce::File bounceFile (const juce::String& projectName, const juce::String& trackName);

        // The audio track of a bounce: the source's name + " AUDIO", cut to 24 characters.
        static juce::String bounceTrackName (const juce::String& sourceName);
    };

    // The song from bar 0 up to toBar (exclusive; 0 or less: the song's end as the engine has it)
    // into buffer, as DawEngine::renderDry does. Jobs pass the song end they copied, so the
    // render reads no clip while the user edits.
    bool renderDryTo (DawEngine& engine, juce::AudioBuffer<float>& buffer, double& sampleRate,
                      const std::function<void (float)>& progress, int toBar);

    // Writes the buffer (two channels) as a 24-bit FLAC file at the rate: a new file, never over
    // an existing one; a file that could not be written whole is removed. True on success.
    bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);
}
