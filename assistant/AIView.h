#pragma once

#include "app/ui/PadButton.h"
#include "app/ui/PageBase.h"
#include "app/ui/StarRow.h"
#include "assistant/CountPad.h"
#include "assistant/core/AIGenerator.h"
#include "assistant/core/AISpec.h"
#include "editors/ShapeBar.h"
#include "engine/DawEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace zdaw
{
    // Where the assistant page puts its controls for a page of the given size: a pure function
    // of the bounds, applied by resized().
    struct AIViewLayout
    {
        static constexpr int numStyles = 16, numSwitches = 5, numLengths = 5, numCounts = 7, numStars = 5;

        juce::Rectangle<int> promptBox, readButton;
        juce::Rectangle<int> makeButton, againButton, surpriseButton, smartButton, keyBox;
        juce::Rectangle<int> goodButton, badButton, learnButton, forgetButton, memoryArea;
        std::array<juce::Rectangle<int>, numStyles> stylePads;
        juce::Rectangle<int> bpmSlider, keyChoice, scaleChoice;
        std::array<juce::Rectangle<int>, numLengths> lengthPads;
        std::array<juce::Rectangle<int>, numCounts> countPads;
        std::array<juce::Rectangle<int>, numSwitches> switchPads;
        juce::Rectangle<int> shapeBar;
        std::array<juce::Rectangle<int>, numStars> starRows;
        juce::Rectangle<int> summaryArea;

        static AIViewLayout compute (juce::Rectangle<int> bounds);
    };

    // Page 5, "ZAVO AI": the song request set by hand or read from free text, handed to the
    // main component to build a song, first through the language model's plan in smart mode;
    // and the taste memory's buttons (rate the song, learn from MIDI files, forget). The page
    // knows nothing of settings, the status line or the generator: the main component wires the
    // four function members, and each is called only when set.
    class AIView : public juce::Component
    {
    public:
        explicit AIView (DawEngine& engine);
        ~AIView() override;

        // The longest free text the prompt box takes: far more than any request needs.
        static constexpr int maxPromptLength = 4000;

        std::function<void (const AISpec&, const juce::var&)> onGenerate;
        std::function<void (const juce::String&)> onStatus;
        std::function<void (const juce::String&)> onKeyChanged;
        std::function<juce::String()> getKey;
        AISpec spec;
        DawEngine& engine;

        juce::TextEditor promptBox;
        juce::TextEditor keyBox;
        juce::OwnedArray<PadButton> stylePads;
        juce::OwnedArray<PadButton> switchPads;
        juce::OwnedArray<PadButton> lengthPads;
        juce::OwnedArray<CountPad> countPads;
        ShapeBar shapeBar;
        juce::OwnedArray<StarRow> starRows;
        juce::ComboBox keyChoice;
        juce::ComboBox scaleChoice;
        juce::Slider bpmSlider;
        PadButton readButton { "LEES MIJN TEKST" }, makeButton { "MAAK TRACK" }, againButton { "OPNIEUW" },
            surpriseButton { "VERRAS ME" }, smartButton { "SLIM: CLAUDE UIT" };
        juce::Rectangle<int> summaryArea;
        juce::Rectangle<int> memoryArea;
        bool busy = false;
        PadButton goodButton { "GOED, ONTHOUD DIT" }, badButton { "NIET MIJN DING (NIEUWE)" },
            learnButton { "LEER VAN MIDI..." }, forgetButton { "VERGEET ALLES" };
        std::unique_ptr<juce::FileChooser> chooser;

        // Brings every control in line with `spec` without change notifications, then repaints.
        void refresh();

        // Reads the prompt box into the request ("LEES MIJN TEKST", Return in the box).
        void readText();
        // Builds a song: at once, or in smart mode with a key after the plan request. Does
        // nothing while a plan request runs.
        void make();
        // A random request, then make(); the first form draws from a fresh source.
        void surprise();
        void surprise (juce::Random& random);
        // Remembers the project's LEAD and ACID clips and its structure as liked (+1) or
        // disliked (-1); a dislike then makes a new song.
        void rate (int direction);
        // Opens the MIDI file chooser; applyMidiFiles takes what it returns.
        void learnFromMidi();
        void applyMidiFiles (const juce::Array<juce::File>& files);
        // Asks before forgetting; applyForget does it.
        void forget();
        void applyForget();

        // Count pad i's new value, as its onChange gives it.
        void countChanged (int index, int value);
        // Star row i's new value, as its onChange gives it.
        void starChanged (int index);

        // The texts paint draws: the request's summary, its list of tracks and the memory line.
        juce::String summaryText() const;
        juce::String tracksText() const;
        juce::String memoryText() const;

        // The fixed tables of the page.
        struct CountKind
        {
            const char* kind;
            int maximum;
            int32_t AISpec::*count;
            bool AISpec::*use;   // null: the count alone says whether the part plays
        };
        static const std::array<CountKind, AIViewLayout::numCounts>& countKinds();
        static const std::array<int, AIViewLayout::numLengths>& lengths();
        // The count the page shows for kind i: for a part with a switch 0 while it is off.
        static int shownCount (const AISpec& spec, int index);

        void paint (juce::Graphics& g) override;

        // The page's see-through fill, kept with the window's backdrop under it where the
        // window hands it that (then the page is opaque).
        PageBase base { *this };
        void resized() override;
        void lookAndFeelChanged() override;

    private:
        class PlanWorker;
        std::unique_ptr<PlanWorker> worker;

        void finishPlan (const AISpec& request, const juce::var& plan, const juce::String& error);
        void status (const juce::String& text);
        void setPlaceholders();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AIView)
    };
}
