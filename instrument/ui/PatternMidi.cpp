/*
 * Turns the 16-step pattern held in parameters into a one-track MIDI file that can be dragged out
 * or shown in its folder. readMidiPattern copies the parameters into a plain struct, patternToMidi
 * works from that struct alone, and writePatternMidiFile stores the bytes under a free numbered
 * name. MidiDragButton asks makeFile for a file once a drag goes far enough or on a plain click,
 * and its dragged flag keeps one mouse gesture from doing both.
 */
#include "instrument/ui/PatternMidi.h"
#include "instrument/params/Params.h"
#include "platform/Files.h"

#include <cmath>

namespace zavo
{
    namespace
    {
        constexpr double ticksPerBeat = 960.0;

        // Step lengths in beats by rate index: 1/8, 1/16, 1/32, 1/8 triplet, 1/16 triplet.
        constexpr double stepBeats[] = {0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0};

        float rawOr (juce::AudioProcessorValueTreeState& state, const juce::String& id, float fallback)
        {
            if (auto* v = state.getRawParameterValue (id))
                return v->load();
            return fallback;
        }

        int roundClamped (float v, int lo, int hi)
        {
            // Rounding NaN or infinity has no usable result, so these give the lower limit. The
            // clamp to a million before rounding keeps huge values within int.
            if (! std::isfinite (v))
                return lo;
            return juce::jlimit (lo, hi, (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, v)));
        }

        float finiteOr (float v, float fallback) { return std::isfinite (v) ? v : fallback; }
    } // namespace

    MidiPattern readMidiPattern (juce::AudioProcessorValueTreeState& state)
    {
        MidiPattern p;
        p.length = rawOr (state, "seq_len", p.length);
        p.root = rawOr (state, "seq_root", p.root);
        p.rate = rawOr (state, "seq_rate", p.rate);
        p.swing = rawOr (state, "seq_swing", p.swing);
        p.gateFraction = rawOr (state, "seq_gate", p.gateFraction);
        for (int i = 0; i < 16; ++i)
        {
            auto& s = p.steps[(size_t) i];
            s.gate = rawOr (state, stepId (i, "gate"), s.gate);
            s.note = rawOr (state, stepId (i, "note"), s.note);
            s.accent = rawOr (state, stepId (i, "acc"), s.accent);
            s.slide = rawOr (state, stepId (i, "slide"), s.slide);
        }
        return p;
    }

    juce::MidiFile patternToMidi (const MidiPattern& p, double bpm)
    {
        const int count = roundClamped (p.length, 1, 16);
        const int root = roundClamped (p.root, -1000, 1000);
        const double l = stepBeats[roundClamped (p.rate, 0, 4)];
        const double w = 0.5 * juce::jlimit (0.0, 1.0, (double) finiteOr (p.swing, 0.0f));
        const double g = juce::jlimit (0.05, 1.0, (double) finiteOr (p.gateFraction, 0.05f));

        // Swing lengthens even steps and shortens odd ones by the same amount, so each pair still
        // lasts two steps. With l = 0.25 and w = 0.25, step 0 lasts 0.3125 beats, step 1 starts
        // there and lasts 0.1875, and step 2 starts at 0.5.
        const auto start = [&] (int i) { return (i % 2) == 0 ? i * l : (i - 1) * l + (1.0 + w) * l; };
        const auto span = [&] (int i) { return (i % 2) == 0 ? (1.0 + w) * l : (1.0 - w) * l; };

        // The floor of 20 also keeps the tempo event, in microseconds per beat, at 3000000 or
        // less, within its three bytes.
        if (! std::isfinite (bpm) || bpm < 20.0)
            bpm = 20.0;

        juce::MidiMessageSequence seq;
        seq.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / bpm)), 0.0);
        seq.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
        seq.addEvent (juce::MidiMessage::textMetaEvent (3, "ZavoVST"), 0.0);

        for (int i = 0; i < count; ++i)
        {
            const auto& s = p.steps[(size_t) i];
            // Written as a negation so that a NaN gate counts as off too.
            if (! (s.gate >= 0.5f))
                continue;
            const int note = juce::jlimit (0, 127, roundClamped (s.note, -1000, 1000) + root);
            const auto velocity = (juce::uint8) (s.accent > 0.5f ? 127 : 90);
            const double begin = start (i);
            double end = begin + span (i) * g;
            // A slide holds the note a tenth of a step into the next one, so the two overlap: at
            // 1/16 without swing, step 0 ends at tick 264 and step 1 starts at 240. The last step
            // never slides, as no step follows it.
            if (i + 1 < count && s.slide > 0.5f && p.steps[(size_t) i + 1].gate > 0.5f)
                end = start (i + 1) + 0.1 * l;
            const double on = begin * ticksPerBeat;
            seq.addEvent (juce::MidiMessage::noteOn (1, note, velocity), on);
            // Very short gates are stretched to 10 ticks. At 1/32 with full swing, an odd step
            // lasts 60 ticks, and a gate of 0.05 would leave only 3.
            seq.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0),
                          std::max (end * ticksPerBeat, on + 10.0));
        }

        // The track ends where the last step ends, not at the last note, so silent steps at the
        // end still count in the loop: 16 steps of 1/16 give 3840 ticks.
        const double loopEnd = std::round ((start (count - 1) + span (count - 1)) * ticksPerBeat);
        seq.updateMatchedPairs();
        seq.addEvent (juce::MidiMessage::endOfTrack(), loopEnd);

        juce::MidiFile file;
        file.setTicksPerQuarterNote ((int) ticksPerBeat);
        file.addTrack (seq);
        return file;
    }

    juce::MidiFile patternToMidi (juce::AudioProcessorValueTreeState& state, double bpm)
    {
        return patternToMidi (readMidiPattern (state), bpm);
    }

    juce::String patternMidiBase (const juce::String& presetName)
    {
        const auto base = presetName.isNotEmpty() ? "ZavoVST " + presetName : juce::String ("ZavoVST");
        return juce::File::createLegalFileName (base).replaceCharacter (' ', '_');
    }

    juce::File writePatternMidiFile (juce::AudioProcessorValueTreeState& state, double bpm, const juce::File& folder,
                                     const juce::String& presetName)
    {
        if (! folder.isDirectory() && ! folder.createDirectory())
            return {};
        const auto base = patternMidiBase (presetName);
        juce::MemoryOutputStream bytes;
        if (! patternToMidi (state, bpm).writeTo (bytes, 1))
            return {};
        // Takes the first free number, from "_01" upwards, so an existing file is never chosen.
        for (int n = 1; n <= 99999; ++n)
        {
            const auto candidate = folder.getChildFile (base + "_" + juce::String (n).paddedLeft ('0', 2) + ".mid");
            if (candidate.exists())
                continue;
            // The bytes are made before the file is touched, so a failed write leaves no file.
            if (! candidate.create().wasOk())
                return {};
            bool ok = false;
            {
                // The inner scope closes the stream before deleteFile runs, since Windows does not
                // normally delete a file that is still open.
                juce::FileOutputStream out (candidate, 16384);
                ok = out.openedOk() && out.write (bytes.getData(), bytes.getDataSize());
                // Flushing pushes out buffered bytes, so that a late write error shows in the
                // status checked next.
                out.flush();
                ok = ok && ! out.getStatus().failed();
            }
            if (! ok)
            {
                candidate.deleteFile();
                return {};
            }
            return candidate;
        }
        return {};
    }
} // namespace zavo

MidiDragButton::MidiDragButton()
{
    // The false tells the drop target not to move the file, so it stays in place after the drop.
    startDrag = [this] (const juce::File& file)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName()}, false, this); };
    reveal = [] (const juce::File& file) { zplat::openInShell (file.getParentDirectory().getFullPathName()); };
}

MidiDragButton::~MidiDragButton() = default;

void MidiDragButton::mouseDown (const juce::MouseEvent& e)
{
    dragged = false;
    juce::TextButton::mouseDown (e);
}

void MidiDragButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDrag (e);
    if (dragged || makeFile == nullptr || e.getDistanceFromDragStart() < dragThreshold)
        return;
    // Set before the file is made, so the further drag events of this gesture return early instead
    // of making another.
    dragged = true;
    const auto file = makeFile();
    if (file.existsAsFile() && startDrag != nullptr)
        startDrag (file);
}

void MidiDragButton::clicked()
{
    // A button released over itself still reports a click after a drag; the flag stops that from
    // also opening the folder.
    if (dragged || makeFile == nullptr)
        return;
    const auto file = makeFile();
    // An empty File, which writePatternMidiFile returns on failure, does not exist as a file, so
    // nothing is opened.
    if (file.existsAsFile() && reveal != nullptr)
        reveal (file);
}
