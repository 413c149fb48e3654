/*
 * Builds the advice cards from two halves: a set of facts gathered at the moment of the call, and
 * a set of actions for the cards' buttons. Both go to adviceCards, which returns the finished
 * list. The actions are lambdas that hold this component by its raw pointer, so they must not be
 * called after it is gone. Those that change tracks write to the engine first and then repaint
 * both mixer views, which show the same tracks.
 */
#include "app/MainComponent.h"

#include "app/core/Lang.h"
#include "assistant/core/AIMemory.h"

namespace zdaw
{
    AdviceFacts MainComponent::adviceFacts()
    {
        // Two facts, the audio description and the processor load, come from a replaceable
        // callback when one is set and from the engine otherwise.
        AdviceFacts f;
        f.audioDescription = adviceAudioDescription ? adviceAudioDescription() : engine.audioDescription();
        for (const auto& t : engine.tracks)
            f.tracks.push_back ({ t->name, t->kind, (int) t->clips.size(), t->duck.load(), t->sendA.load(), t->sendB.load() });
        f.projectSaved = engine.projectFile.existsAsFile();
        f.clipTicks = clipTicks;
        f.masterAnalysed = engine.masterSettings.analysed;
        f.masterLive = engine.masterLive.load();
        f.processorLoad = adviceProcessorLoad ? adviceProcessorLoad() : (double) engine.cpuLoad.load();
        f.windowWidth = getWidth();
        f.browserOpen = settings.browserOpen;
        // Only ratings of exactly 1 or -1 count, over leads and acids together; a motif rated 0
        // adds nothing.
        f.ratedMotifs = [] {
            const auto& memory = aiMemory();
            int rated = 0;
            for (const auto* list : { &memory.leads, &memory.acids })
                for (const auto& m : *list)
                    if (m.rating == 1 || m.rating == -1)
                        ++rated;
            return rated;
        };
        return f;
    }

    std::vector<Advice> MainComponent::buildAdvice()
    {
        // Every button looks its tracks up when it is used: the card may be older than the
        // project (tracks removed, renamed or added since).
        AdviceActions a;
        a.chooseAudio = [this] { showSettingsPage (0); };
        a.saveAs = [this] { saveProject (true); };
        a.toAssistant = [this] { setView (5); };
        // A factor of 0.7 is about -3.1 dB. It scales each track's own level, so the balance
        // stays: 0.8 and 0.4 become 0.56 and 0.28. A second press multiplies again. Clearing
        // clipTicks lets the next facts count from zero.
        a.tracksQuieter = [this] {
            for (auto& t : engine.tracks)
                t->vol.store (t->vol.load() * 0.7f);
            clipTicks = 0;
            mixerSmall.repaint();
            mixerBig.repaint();
            status (TR ("Alle sporen 3 dB zachter"));
        };
        a.sidechainOn = [this] {
            for (auto& t : engine.tracks)
                if (AdviceScan::isMelodic (t->kind, (int) t->clips.size()))
                    t->duck.store (true);
            mixerSmall.repaint();
            mixerBig.repaint();
            status (TR ("SIDECHAIN aan op alle melodische sporen"));
            scheduleSnapshot();
        };
        // The name must be exactly LEAD. The loop runs on after a match, so with duplicates the
        // last one gets the sends.
        a.leadReverb = [this] {
            Track* lead = nullptr;
            for (auto& t : engine.tracks)
                if (t->name == "LEAD")
                    lead = t.get();
            if (lead == nullptr)
                return;
            lead->sendA.store (0.3f);
            lead->sendB.store (0.15f);
            mixerSmall.repaint();
            mixerBig.repaint();
            status (TR ("LEAD: reverb 30 %, delay 15 %"));
            scheduleSnapshot();
        };
        a.analyse = [this] {
            setView (6);
            master.analyse();
        };
        a.liveOn = [this] {
            engine.masterLive.store (true);
            master.refresh();
            status (TR ("ZAVO MASTER live op de master"));
        };
        // Saved at once so the choice outlasts the session; resized then lays out the window
        // without the browser.
        a.browserAway = [this] {
            settings.browserOpen = false;
            settings.save();
            resized();
            repaint();
        };
        return adviceCards (adviceFacts(), a);
    }
}
