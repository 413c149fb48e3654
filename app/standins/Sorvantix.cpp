/*
 * Makes the live module's component and keeps the theme and the two counters for the whole
 * process. A 5 ms timer in the component copies the beat from the caller's functions into an
 * atomic while playing. The free functions take the component as a plain pointer and accept null.
 */
#include "app/standins/Sorvantix.h"

#include "app/standins/StandIn.h"

#include <atomic>

namespace zdaw
{
    namespace
    {
        // Shared by all modules, so a theme set before one exists shows once it is made.
        std::atomic<int> moduleTheme { 3 };
        std::atomic<int> created { 0 };
        std::atomic<int> saved { 0 };

        class LiveStandIn : public juce::Component, private juce::HighResolutionTimer
        {
        public:
            LiveStandIn (std::function<double()> b, std::function<bool()> p) : beats (std::move (b)), playing (std::move (p))
            {
                startTimer (5);
            }
            // Stopped here because the callback uses beats and playing, which are destroyed before
            // the timer base class.
            ~LiveStandIn() override { stopTimer(); }

            void paint (juce::Graphics& g) override
            {
                standin::paintPage (g, getLocalBounds(), "SORVANTIX LIVE", "thema " + juce::String (moduleTheme.load()));
            }

            std::atomic<double> lastBeat { 0.0 };

        private:
            // Runs on the timer's own thread, so both functions must be callable from there. While
            // playback is stopped, lastBeat keeps its last value.
            void hiResTimerCallback() override
            {
                if (beats && playing && playing())
                    lastBeat.store (beats());
            }

            std::function<double()> beats;
            std::function<bool()> playing;
        };
    }

    std::unique_ptr<juce::Component> createSorvantix (std::function<double()> beats, std::function<bool()> playing)
    {
        ++created;
        return std::make_unique<LiveStandIn> (std::move (beats), std::move (playing));
    }

    juce::String sorvantixStatus (juce::Component* module)
    {
        if (module == nullptr)
            return "Sorvantix  -  klik LIVE";
        return "Sorvantix  -  niet verbonden";
    }

    void sorvantixSetTheme (juce::Component* module, int theme)
    {
        moduleTheme.store (theme);
        if (module != nullptr)
            module->repaint();
    }

    void sorvantixSave (juce::Component* module)
    {
        if (module != nullptr)
            ++saved;
    }

    int sorvantixCreated() { return created.load(); }
    int sorvantixSaved() { return saved.load(); }
}
