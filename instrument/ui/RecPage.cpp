/*
 * Shows the audio recorder's state and lays out the controls of the recording chain. The
 * constructor builds five modules whose knobs and switches bind to the parameter tree by id, while
 * the REC button calls the processor directly. After that, tick() drives everything that changes
 * on screen: it reads the recorder and the chain's meters and hands them to the button, the time
 * display and the bars. The time display and the bars remember what they last showed, so a tick
 * without a visible change causes no repaint of them.
 */
#include "instrument/ui/RecPage.h"
#include "instrument/PluginProcessor.h"
#include "platform/Files.h"
#include "platform/TextFit.h"

namespace zui
{
    RecStatus::RecStatus (ZavoVSTProcessor& p) : processor (p) {}

    // Minutes are the whole minutes less those already counted as hours: 3725 s gives 1 hour, 62 -
    // 60 = 2 minutes and 3725 % 60 = 5 seconds, so "01:02:05". From 100 hours on the first field
    // grows to three digits.
    juce::String RecStatus::timeText (juce::int64 s)
    {
        const auto hours = s / 3600;
        return juce::String::formatted ("%02d:%02d:%02d", (int) hours, (int) (s / 60 - 60 * hours), (int) (s % 60));
    }

    juce::int64 RecStatus::seconds() const
    {
        // Until the processor has a sample rate it reports none above zero; 44100 then keeps the
        // division below defined.
        const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
        // The cast drops the fraction, so 66150 samples at 44100 Hz count as 1 second, and the
        // text changes only once a second.
        return (juce::int64) ((double) processor.recorder.samplesWritten.load() / rate);
    }

    juce::String RecStatus::line() const
    {
        const auto& recorder = processor.recorder;
        // Asked before the file is looked at, because the file alone does not tell a running take
        // from a finished one.
        if (recorder.isRecording())
            return "Recording to " + recorder.file.getFileName();
        if (recorder.file != juce::File())
            return "Last: " + recorder.file.getFileName();
        return "Documents\\ZavoVST\\Recordings";
    }

    // Compares the texts rather than the sample count, which grows far more often than the display
    // changes. The kept copies serve this comparison only: paint() asks the recorder again.
    void RecStatus::follow()
    {
        const auto time = timeText (seconds());
        const auto text = line();
        const bool recording = processor.recorder.isRecording();
        if (shownOnce && time == shownTime && text == shownLine && recording == shownRecording)
            return;
        shownOnce = true;
        shownTime = time;
        shownLine = text;
        shownRecording = recording;
        repaint();
    }

    void RecStatus::paint (juce::Graphics& g)
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        g.setColour (processor.recorder.isRecording() ? Colours::live : Colours::dimText);
        g.setFont (uiFont (34.0f, true));
        zfit::drawText (g, timeText (seconds()), juce::Rectangle<float> (0.0f, 0.0f, w, 0.6f * h),
                        juce::Justification::centred, true);
        g.setColour (Colours::text);
        g.setFont (uiFont (12.0f, false));
        zfit::drawFittedText (g, line(), juce::Rectangle<float> (0.0f, 0.6f * h, w, 0.4f * h).toNearestInt(),
                              juce::Justification::centred, 2);
    }

    GrMeters::GrMeters (ZavoVSTProcessor& p) : processor (p) {}

    void GrMeters::update()
    {
        const auto& chain = processor.recChain;
        const float now[] = {chain.grMeters[0].load(), chain.grMeters[1].load(), chain.grMeters[2].load(),
                             chain.limMeter.load()};
        // The bars are painted again once one is a thousandth of a decibel (far below a pixel)
        // from what was last painted.
        bool moved = false;
        for (size_t i = 0; i < levels.size(); ++i)
        {
            // A higher reading shows at once, a lower one lets the bar sink: from 10 dB with no
            // further reduction it goes 9, 8.1, 7.29.
            levels[i] = std::max (levels[i] * 0.9f, now[i]);
            // Measured against the last painted levels, not the last tick's: near zero a tick's
            // fall is under the threshold, and such small steps must add up to a repaint.
            moved = moved || std::abs (levels[i] - shownLevels[i]) > 1.0e-3f;
        }
        if (moved)
        {
            shownLevels = levels;
            repaint();
        }
    }

    // 6 dB fills half the bar and 12 dB or more all of it.
    float GrMeters::fraction (float db) { return juce::jlimit (0.0f, 1.0f, db / 12.0f); }

    void GrMeters::paint (juce::Graphics& g)
    {
        static const char* const names[] = {"LOW", "MID", "HIGH", "LIMIT"};
        // Sizes are held at zero or above here and below, so a very small component gives empty
        // bars instead of negative ones.
        const float w = (float) getWidth(), h = std::max ((float) getHeight(), 0.0f);
        const float colW = w * 0.25f, barW = std::max (colW - 10.0f, 0.0f);
        // The label takes up to 16 pixels at the bottom and the bar the rest: at a height of 100
        // the bar has 84, of which 6 dB fills 42.
        const float labelH = std::min (h, 16.0f), barH = h - labelH;
        for (size_t i = 0; i < 4; ++i)
        {
            const float bx = (float) i * colW + 5.0f;
            g.setColour (fieldBg());
            g.fillRoundedRectangle (bx, 0.0f, barW, barH, 3.0f);
            g.setColour (i == 3 ? Colours::fx : Colours::mod);
            g.fillRoundedRectangle (bx, 0.0f, barW, std::max (fraction (levels[i]) * barH, 0.0f), 3.0f);
            g.setColour (Colours::text);
            g.setFont (uiFont (11.0f, true));
            zfit::drawText (g, names[i], juce::Rectangle<float> (bx, barH, barW, labelH),
                            juce::Justification::centred, false);
            // The number is the unclamped level, so it still tells 15 dB from 12 when the bar is
            // full.
            zfit::drawText (g, juce::String (levels[i], 1),
                            juce::Rectangle<float> (bx, barH - 20.0f, barW, 18.0f),
                            juce::Justification::centred, false);
        }
    }

    RecPage::RecPage (ZavoVSTProcessor& p) : PageBase (p)
    {
        openFolder = [] (const juce::File& folder) { zplat::openInShell (folder.getFullPathName()); };

        auto& tree = processor.apvts;
        const auto live = Colours::live;
        auto& rec = addModule ("Audio Recorder", live, 2, {1.4f, 1, 0.5f, 0.5f, 0.5f});
        recButton = &make<HoldButton> ("REC", live);
        // The press asks the recorder itself, not the button's label, which is only brought up to
        // date by the next tick.
        recButton->onPress = [this]
        {
            if (processor.recorder.isRecording())
                processor.stopAudioRecording();
            else
                processor.startAudioRecording();
        };
        rec.add (*recButton, 0, 0, 2, 1);
        status = &make<RecStatus> (processor);
        rec.add (*status, 0, 1, 2, 1);
        rec.add (make<Choice> (tree, "rec_bits", juce::String(), live), 0, 2, 2, 1);
        rec.add (make<Toggle> (tree, "rec_on_out", "Chain on output", live), 0, 3, 2, 1);
        openFolderButton.onClick = [this]
        {
            // Calling an empty std::function throws, so a page whose openFolder was cleared
            // ignores the click.
            if (openFolder)
                openFolder (zavo::AudioRecorder::recordingsFolder());
        };
        rec.add (openFolderButton, 0, 4, 2, 1);

        const auto mod = Colours::mod;
        auto& mb = addModule ("Multiband Compressor  (3 bands)", mod, 5, {0.45f, 1, 1});
        mb.add (make<Toggle> (tree, "rec_mb_on", "On", mod), 0, 0);
        const std::pair<const char*, const char*> bands[] = {{"rec_xlo", "X Low"},
                                                             {"rec_lo_thr", "Low Thr"},
                                                             {"rec_mid_thr", "Mid Thr"},
                                                             {"rec_hi_thr", "High Thr"},
                                                             {"rec_xhi", "X High"}};
        int column = 0;
        for (const auto& [id, caption] : bands)
            mb.add (make<Knob> (tree, id, caption, mod, false), column++, 1);
        const std::pair<const char*, const char*> dynamics[] = {
            {"rec_ratio", "Ratio"}, {"rec_att", "Attack"}, {"rec_rel", "Release"}, {"rec_makeup", "Makeup"}};
        // Starts the next row at the left again; its four knobs leave the fifth column empty.
        column = 0;
        for (const auto& [id, caption] : dynamics)
            mb.add (make<Knob> (tree, id, caption, mod, false), column++, 2);

        const auto fx = Colours::fx;
        auto& lim = addModule ("Limiter", fx, 2, {0.45f, 1});
        lim.add (make<Toggle> (tree, "rec_lim_on", "On", fx), 0, 0, 2, 1);
        lim.add (make<Knob> (tree, "rec_lim_gain", "Gain", fx, false), 0, 1);
        lim.add (make<Knob> (tree, "rec_ceiling", "Ceiling", fx, false), 1, 1);

        auto& gr = addModule ("Gain Reduction", mod, 1, {1});
        meters = &make<GrMeters> (processor);
        gr.add (*meters, 0, 0);

        auto& how = addModule ("How it works", mod, 1, {1});
        auto& help = make<juce::Label> (
            juce::String(),
            "The recorder takes the ZavoVST output after the master section, runs it through the 3-band compressor "
            "and the limiter, and writes a WAV file to Documents\\ZavoVST\\Recordings. Files are never overwritten: "
            "every take gets its own name with date and time. 'Chain on output' also puts the multiband + limiter "
            "on what you hear.");
        help.setFont (uiFont (13.0f, false));
        help.setColour (juce::Label::textColourId, Colours::text);
        help.setJustificationType (juce::Justification::topLeft);
        how.add (help, 0, 0);
    }

    void RecPage::resized()
    {
        // The modules are placed in the order the constructor added them, three in the first row
        // and two in the second, so adding or moving one there means changing these widths too.
        // Both rows add up to 1440.
        layoutRows (getLocalBounds(), {{380, {380, 760, 300}}, {0, {700, 740}}});
    }

    void RecPage::tick()
    {
        // Read once, so that the button's text and its lit state agree even if the recording ends
        // during the tick.
        const bool recording = processor.recorder.isRecording();
        recButton->show (recording ? "STOP" : "REC", recording);
        status->follow();
        meters->update();
    }
} // namespace zui
