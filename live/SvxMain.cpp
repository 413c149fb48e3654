/*
 * Embeds the live module in a host page and feeds it the host's beat. A Holder owns the module,
 * the viewport that scrolls it and a timer whose callback passes the transport through feedBeat
 * into the switcher client. The free functions take a plain component and reach the module only
 * when a cast finds a Holder behind it. The timer thread uses the module through a raw pointer, so
 * the feeder is made after the module and stopped before it goes.
 */
#include "live/SvxMain.h"

#include "live/SvxMainComponent.h"

#include <atomic>

namespace svx
{
    bool feedBeat (zatem::AtemClient& client, const std::function<double()>& beatPosition,
                   const std::function<bool()>& isPlaying, bool lastPlaying)
    {
        const bool playing = isPlaying && isPlaying();
        // Without a beatPosition the last stored beat stays, while the playing flag below still
        // goes through.
        if (playing && beatPosition)
        {
            client.extBeat.store (beatPosition());
            client.extBeatTime.store (juce::Time::getMillisecondCounterHiRes());
        }
        if (playing != lastPlaying)
            client.dawPlaying.store (playing);
        return playing;
    }
}

namespace zdaw
{
    namespace
    {
        std::atomic<int> created { 0 };
        std::atomic<int> saved { 0 };

        class BeatFeeder : public juce::HighResolutionTimer
        {
        public:
            BeatFeeder (svx::MainComponent* m, std::function<double()> b, std::function<bool()> p)
                : main (m), beatPosition (std::move (b)), isPlaying (std::move (p))
            {
            }
            // The callback reads members of this class, so the timer has to stop before they are
            // destroyed, not in the base class.
            ~BeatFeeder() override { stopTimer(); }

            void hiResTimerCallback() override
            {
                lastPlaying = svx::feedBeat (main->ctx.atem, beatPosition, isPlaying, lastPlaying);
            }

            svx::MainComponent* main;
            std::function<double()> beatPosition;
            std::function<bool()> isPlaying;
            bool lastPlaying = false;
        };

        // The module in the workstation's page: as wide as the page, and as tall as the page or,
        // where the page on view needs more height than that, as tall as it needs, scrolled.
        class Holder : public juce::Component
        {
        public:
            Holder()
            {
                viewport.setScrollBarsShown (true, false);
                addAndMakeVisible (viewport);
            }

            ~Holder() override
            {
                // The timer thread reads main, so it stops before saving and teardown begin.
                if (feeder != nullptr)
                    feeder->stopTimer();
                if (main != nullptr)
                {
                    // Cleared first, so that a height change during saving can't start a layout in
                    // a holder that is going away.
                    main->onMinimumHeightChanged = nullptr;
                    main->saveAll();
                    main->ctx.atem.setAutoSwitch (false);
                }
                // The viewport doesn't own the module and lets go of its pointer before main frees
                // it.
                viewport.setViewedComponent (nullptr, false);
                feeder.reset();
                main.reset();
            }

            void hold (std::unique_ptr<svx::MainComponent> module)
            {
                main = std::move (module);
                viewport.setViewedComponent (main.get(), false);
                main->onMinimumHeightChanged = [this] { layoutModule(); };
                layoutModule();
            }

            void resized() override
            {
                viewport.setBounds (getLocalBounds());
                layoutModule();
            }

            void layoutModule()
            {
                // A new holder has no width, so the call from hold ends here and the first resized
                // does the layout.
                if (main == nullptr || getWidth() <= 0)
                    return;
                const int w = getWidth(), h = getHeight();
                int width = w;
                int need = main->minimumHeight (width);
                // The scroll bar takes width, and a narrower page can need more height, so the
                // need is measured again. With a 10 px bar, a 1000 x 600 holder and a need of 900
                // at both widths, the module becomes 990 x 900.
                if (need > h)
                {
                    width = juce::jmax (0, w - viewport.getScrollBarThickness());
                    need = main->minimumHeight (width);
                }
                main->setSize (width, juce::jmax (h, need));
            }

            juce::Viewport viewport;
            std::unique_ptr<svx::MainComponent> main;
            std::unique_ptr<BeatFeeder> feeder;
        };

        svx::MainComponent* moduleOf (juce::Component* c)
        {
            auto* holder = dynamic_cast<Holder*> (c);
            return holder != nullptr ? holder->main.get() : nullptr;
        }
    }

    std::unique_ptr<juce::Component> createSorvantix (std::function<double()> beatPosition, std::function<bool()> isPlaying)
    {
        auto holder = std::make_unique<Holder>();
        holder->hold (std::make_unique<svx::MainComponent> (svx::MainComponent::entryOptions()));
        holder->feeder = std::make_unique<BeatFeeder> (holder->main.get(), std::move (beatPosition), std::move (isPlaying));
        holder->feeder->startTimer (5);
        ++created;
        return holder;
    }

    svx::MainComponent* sorvantixModule (juce::Component* c) { return moduleOf (c); }

    juce::String sorvantixStatus (juce::Component* c)
    {
        auto* m = moduleOf (c);
        if (m == nullptr)
            return "Sorvantix  -  klik LIVE";
        const auto& atem = m->ctx.atem;
        juce::String s = "Sorvantix  -  ";
        s << (atem.connected.load() ? "PGM CAM " + juce::String (atem.program.load()) : juce::String ("niet verbonden"));
        if (atem.autoSwitch.load())
            s << "  -  AUTO BEAT AAN";
        return s;
    }

    void sorvantixSave (juce::Component* c)
    {
        if (auto* m = moduleOf (c))
        {
            m->saveAll();
            ++saved;
        }
    }

    void sorvantixSetTheme (juce::Component* c, int theme)
    {
        // Stored even when c holds no module: loadStyle of a module made later prefers it to the
        // saved theme.
        svx::zui::dawTheme = theme;
        if (auto* m = moduleOf (c))
        {
            m->setTheme (theme);
            c->repaint();
        }
    }

    void sorvantixShowPage (juce::Component* c, int page)
    {
        if (auto* m = moduleOf (c))
            m->showPage (page);
    }

    int sorvantixCreated() { return created.load(); }
    int sorvantixSaved() { return saved.load(); }
}
