#pragma once

#include <juce_core/juce_core.h>

namespace zdaw::arrange
{
    // Every how many bars the ruler numbers a bar and draws its long line at this zoom: 16 below
    // 8 pixels a bar, 8 below 14, else 4.
    int majorBarEvery (float barWidth);

    // The kind label of a track header: "ZavoVST", "ZavoDrums", "Audio", "ZavoKick", "VST3" (or
    // "ONTBREEKT" when the plug-in is missing) and "Video"; empty for an unknown kind.
    juce::String kindLabel (int kind, bool pluginPresent);

    // The number badge of track index i: i + 1 with at least two digits ("01", "12", "100").
    juce::String trackBadge (int index);

    // Seconds of the source file that one bar of an audio clip plays, as the engine plays it: a
    // clip that follows the tempo (srcBpm above 1) reads 240 / srcBpm seconds a bar whatever the
    // project tempo, any other clip 240 / bpm (bpm at least 20).
    double fileSecondsPerBar (double srcBpm, double bpm);

    // The speed at which a clip's waveform runs through its file, beside real time at the
    // project tempo: bpm / srcBpm for a clip that follows the tempo, the file from its offset
    // stretched over the clip for a fit clip, else 1.
    double waveSpeed (double srcBpm, bool fit, double sampleSeconds, double offset, double clipSeconds,
                      double bpm);

    // The file time shown by waveform column c of n: c / n of the clip's seconds at the speed,
    // from the offset; past the file's end a looping clip starts again at the offset, any other
    // clip shows nothing there (-1).
    double waveTime (int column, int columns, double clipSeconds, double speed, double offset,
                     double sampleSeconds, bool loop);

    // The pitch window of a note clip's mini roll: lo..hi when the notes span more than 11
    // semitones, else the 12 semitones centred on (lo + hi) / 2. bottom and top are set.
    void noteWindow (int lo, int hi, int& bottom, int& top);

    // Clip kinds as the clipboard sees them.
    enum class ClipKind
    {
        media,  // a file clip (audio or video)
        note,   // the clip holds its own notes
        pattern // plays a pattern slot of the built-in instrument
    };

    // Whether a copied clip of that kind, copied from a track of fromKind, may be pasted on a
    // track of toKind (hasInstrument: that track has its built-in instrument).
    bool pasteFits (ClipKind clip, int fromKind, int toKind, bool hasInstrument);

    // A section length typed into a dialog: its integer value clamped to 1..maxLen (text that
    // is no number gives 1).
    int sectionLength (const juce::String& text, int maxLen);

    // A tempo typed into the section tempo dialog: commas read as points, a value from 40 to 400
    // stays, anything else (no number, out of range) gives 0.
    double sectionTempo (const juce::String& text);

    // A section name typed into a dialog: upper case, its first 16 characters.
    juce::String sectionName (const juce::String& text);
} // namespace zdaw::arrange
