#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zdaw
{
    // One card of the help page's project advice. Copyable: a copy holds its own action.
    struct Advice
    {
        juce::String title;              // also what tells the help page whether its list changed
        juce::String text;
        juce::StringArray alternatives;
        juce::String actionLabel;        // empty: "DOE HET"
        std::function<void()> action;    // empty: no button
        int priority = 0;                // lower first; below 3 the card is red

        // The accent of the card: red below priority 3.
        bool urgent() const { return priority < 3; }
    };

    // What the advice rules look at, taken from the engine, the settings and the window.
    struct AdviceFacts
    {
        struct TrackFacts
        {
            juce::String name;
            int kind = 0;      // the engine's track kinds: 0 instrument, 1 drums, 2 audio, 3 kick, 4 plug-in, 5 video
            int clips = 0;
            bool duck = false;
            float sendA = 0.0f;
            float sendB = 0.0f;
        };

        juce::String audioDescription;    // "name / type / rate / block", or "GEEN ..." without a device
        std::vector<TrackFacts> tracks;
        bool projectSaved = false;        // the project file exists as a file
        int clipTicks = 0;                // interface ticks with the master above 0.94 while playing
        bool masterAnalysed = false;
        bool masterLive = false;
        double processorLoad = 0.0;       // 0 .. 1
        int windowWidth = 0;
        bool browserOpen = false;
        // The number of rated motifs in the taste memory; asked only when a lead track exists.
        std::function<int()> ratedMotifs;
    };

    // What each card's button does; the caller finds its tracks when the button is used.
    struct AdviceActions
    {
        std::function<void()> chooseAudio, saveAs, toAssistant, tracksQuieter, sidechainOn, leadReverb, analyse,
            liveOn, browserAway;
    };

    // The scan of the tracks that several rules share.
    struct AdviceScan
    {
        bool kick = false;          // a kick track, or a track whose name holds "KICK" in any case
        int melodic = 0;            // instrument and plug-in tracks holding at least one clip
        int melodicDucked = 0;
        int melodicWithSend = 0;    // send A or B above 0.01
        int lead = -1;              // the last track named exactly "LEAD"
        int clips = 0;

        static AdviceScan of (const std::vector<AdviceFacts::TrackFacts>& tracks);
        // The tracks the sidechain button works on (what `melodic` counts).
        static bool isMelodic (int kind, int clips) { return (kind == 0 || kind == 4) && clips > 0; }
    };

    // The cards of the eleven rules that hold, in the rules' order.
    std::vector<Advice> adviceCards (const AdviceFacts& facts, const AdviceActions& actions);

    // The shown list: sorted by priority (equal priorities keep their order), at most four.
    std::vector<Advice> orderedAdvice (std::vector<Advice> cards);
    inline constexpr size_t maxAdviceCards = 4;

    // True when both lists have the same number of cards with the same titles in order.
    bool sameAdviceTitles (const std::vector<Advice>& a, const std::vector<Advice>& b);

    // The device name in an audio description ("name / type / rate / block"): the part before
    // its first " / ".
    juce::String adviceDeviceName (const juce::String& audioDescription);
}
