#include "assistant/AIView.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/StudioLogo.h"
#include "assistant/core/AIMemory.h"

namespace zdaw
{
    namespace
    {
        const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        const char* const scaleNames[] = { "mineur", "phrygisch (donker)", "majeur (vrolijk)" };
        const char* const scaleSuffixes[] = { " mineur", " mineur (phrygisch)", " majeur" };

        struct SwitchRow
        {
            const char* text;
            bool AISpec::*use;
        };
        const SwitchRow switchRows[] = { { "BREAK", &AISpec::useBreak },
                                         { "BUILD-UP", &AISpec::useBuild },
                                         { "RUMBLE", &AISpec::useRumble },
                                         { "SIDECHAIN", &AISpec::useSidechain },
                                         { "FX (galm/delay)", &AISpec::useSends } };

        struct StarSpec
        {
            const char* name;
            const char* low;
            const char* high;
            int32_t AISpec::*field;
        };
        const StarSpec starSpecs[] = { { "HARDHEID", "zacht", "keihard", &AISpec::hardness },
                                       { "ENERGIE", "rustig", "beuken", &AISpec::energy },
                                       { "ACID", "weinig", "squelch!", &AISpec::acidity },
                                       { "COMPLEXITEIT", "simpel", "veel variatie", &AISpec::complexity },
                                       { "DUISTER", "vrolijk", "donker", &AISpec::darkness } };
        constexpr int darknessRow = 4;

        int rootOf (int key) { return ((key % 12) + 12) % 12; }

        juce::String keyText (const AISpec& spec)
        {
            return juce::String (noteNames[rootOf (spec.key)]) +
                   TR (scaleSuffixes[juce::jlimit (0, 2, (int) spec.scale)]);
        }

        const char* const keyHint = "Claude API-sleutel (sk-ant-...) voor de slimme modus";
        const char* const promptHint = "Schrijf wat je wilt, bijv.: uptempo van 205 bpm in f mineur, donker en keihard, "
                                       "met acid, lange break en een gallop-kick";
    }

    //==============================================================================
    // The plan request's worker: sends a request prepared on the message thread, touching
    // nothing else, and hands the answer back through an asynchronous call that finds the
    // page only while it exists. The page cancels it and waits for it before it goes.
    class AIView::PlanWorker : public juce::Thread
    {
    public:
        PlanWorker (AIView& page, const AISpec& request, AIGenerator::PlanCall c)
            : juce::Thread ("ZAVO AI plan"), target (&page), copy (request), call (std::move (c))
        {
        }

        ~PlanWorker() override { stop(); }

        // Closes the connection and waits until run() has returned.
        void stop()
        {
            call.cancel->cancel();
            signalThreadShouldExit();
            waitForThreadToExit (-1);
        }

    private:
        void run() override
        {
            juce::String error;
            const auto plan = AIGenerator::askClaude (call, error);
            if (threadShouldExit())
                return;
            juce::MessageManager::callAsync ([page = target, request = copy, plan, error] {
                if (auto* view = page.getComponent())
                    view->finishPlan (request, plan, error);
            });
        }

        juce::Component::SafePointer<AIView> target;
        const AISpec copy;
        const AIGenerator::PlanCall call;
    };

    //==============================================================================
    AIViewLayout AIViewLayout::compute (juce::Rectangle<int> bounds)
    {
        AIViewLayout out;
        auto content = bounds.reduced (18, 14);
        const int W = content.getWidth();

        content.removeFromTop (34);
        auto prompt = content.removeFromTop (78);
        content.removeFromTop (8);
        out.readButton = prompt.removeFromRight (170).reduced (4, 14);
        out.promptBox = prompt.reduced (0, 4);

        auto buttons = content.removeFromBottom (64);
        out.makeButton = buttons.removeFromRight (240).reduced (4, 6);
        out.againButton = buttons.removeFromRight (150).reduced (4, 10);
        out.surpriseButton = buttons.removeFromRight (150).reduced (4, 10);
        out.smartButton = buttons.removeFromLeft (190).reduced (4, 10);
        out.keyBox = buttons.removeFromLeft (juce::jmin (buttons.getWidth(), 360)).reduced (6, 18);

        content.removeFromBottom (4);
        auto learn = content.removeFromBottom (44);
        out.goodButton = learn.removeFromLeft (170).reduced (4, 6);
        out.badButton = learn.removeFromLeft (190).reduced (4, 6);
        out.learnButton = learn.removeFromLeft (170).reduced (4, 6);
        out.forgetButton = learn.removeFromRight (120).reduced (4, 8);
        out.memoryArea = learn.getWidth() > 20 ? learn.reduced (10, 0) : learn.withWidth (0);

        auto middle = content;
        middle.removeFromBottom (4);
        auto left = middle.removeFromLeft (W * 55 / 100);
        auto right = middle;
        const int L = left.getWidth();

        left.removeFromTop (18);
        const auto grid = left.removeFromTop (64);
        const int styleCell = W * 55 / 800;
        for (int i = 0; i < numStyles; ++i)
            out.stylePads[(size_t) i] = { grid.getX() + styleCell * (i % 8), grid.getY() + 32 * (i / 8),
                                          juce::jmax (0, styleCell - 4), 29 };

        left.removeFromTop (26);
        auto tempo = left.removeFromTop (32);
        out.bpmSlider = tempo.removeFromLeft (juce::jmin (L, 220));
        tempo.removeFromLeft (12);
        out.keyChoice = tempo.removeFromLeft (80);
        tempo.removeFromLeft (6);
        out.scaleChoice = tempo.removeFromLeft (190);

        const auto cells = [] (juce::Rectangle<int> row, int cell, auto& into) {
            for (auto& r : into)
                r = row.removeFromLeft (cell).reduced (2, 0);
        };
        left.removeFromTop (26);
        cells (left.removeFromTop (32), W * 55 / 500, out.lengthPads);
        left.removeFromTop (28);
        cells (left.removeFromTop (46), W * 55 / 700, out.countPads);
        left.removeFromTop (6);
        cells (left.removeFromTop (34), W * 55 / 500, out.switchPads);
        left.removeFromTop (30);
        out.shapeBar = left.removeFromTop (28);

        right = right.withTrimmedLeft (24);
        right.removeFromTop (18);
        const int H = right.getHeight();
        for (auto& row : out.starRows)
            row = right.removeFromTop (juce::jmin (H / 6, right.getHeight(), 46));
        right.removeFromTop (8);
        out.summaryArea = right.withHeight (juce::jmax (0, right.getHeight() - 16));
        return out;
    }

    //==============================================================================
    const std::array<AIView::CountKind, AIViewLayout::numCounts>& AIView::countKinds()
    {
        static const std::array<CountKind, AIViewLayout::numCounts> kinds { {
            { "KICK", 3, &AISpec::kickTracks, &AISpec::useKick },
            { "DRUMS", 3, &AISpec::drumTracks, &AISpec::useDrums },
            { "ACID", 4, &AISpec::acidTracks, &AISpec::useAcid },
            { "LEAD", 4, &AISpec::leadTracks, &AISpec::useLead },
            { "BAS", 3, &AISpec::bassTracks, nullptr },
            { "PAD", 2, &AISpec::padTracks, nullptr },
            { "FX / RISER", 2, &AISpec::fxTracks, nullptr },
        } };
        return kinds;
    }

    const std::array<int, AIViewLayout::numLengths>& AIView::lengths()
    {
        static const std::array<int, AIViewLayout::numLengths> bars { { 64, 96, 128, 160, 192 } };
        return bars;
    }

    int AIView::shownCount (const AISpec& s, int index)
    {
        const auto& k = countKinds()[(size_t) juce::jlimit (0, AIViewLayout::numCounts - 1, index)];
        if (k.use != nullptr)
            return s.*(k.use) ? juce::jlimit (1, k.maximum, (int) (s.*(k.count))) : 0;
        return juce::jlimit (0, k.maximum, (int) (s.*(k.count)));
    }

    //==============================================================================
    AIView::AIView (DawEngine& e) : engine (e)
    {
        promptBox.setMultiLine (true, true);
        promptBox.setReturnKeyStartsNewLine (false);
        promptBox.setFont (juce::Font (16.0f));
        promptBox.onReturnKey = [this] { readText(); };
        promptBox.setInputRestrictions (maxPromptLength);
        addAndMakeVisible (promptBox);

        keyBox.setPasswordCharacter ((juce::juce_wchar) 0x2022);
        keyBox.onTextChange = [this] {
            if (onKeyChanged)
                onKeyChanged (keyBox.getText().trim());
        };
        addAndMakeVisible (keyBox);
        setPlaceholders();

        for (const auto& name : AISpec::genres())
        {
            auto* pad = stylePads.add (new PadButton (name));
            pad->fontSize = 10.0f;
            pad->onClick = [this, name] {
                spec.style = name;
                spec.bpm = AISpec::defaultBpm (name);
                refresh();
            };
            addAndMakeVisible (pad);
        }

        for (const auto& row : switchRows)
        {
            auto* pad = switchPads.add (new PadButton (row.text));
            pad->fontSize = 11.0f;
            const auto use = row.use;
            pad->onClick = [this, use] {
                spec.*use = ! (spec.*use);
                refresh();
            };
            addAndMakeVisible (pad);
        }

        for (const int bars : lengths())
        {
            auto* pad = lengthPads.add (new PadButton (juce::String (bars) + " MATEN"));
            pad->fontSize = 10.0f;
            pad->onClick = [this, bars] {
                spec.length = bars;
                refresh();
            };
            addAndMakeVisible (pad);
        }

        for (int i = 0; i < AIViewLayout::numCounts; ++i)
        {
            const auto& k = countKinds()[(size_t) i];
            auto* pad = countPads.add (new CountPad (k.kind, k.maximum));
            pad->setTooltip (TR ("Hoeveel ") + k.kind
                             + TR ("-sporen ZAVO AI maakt. Links = minder, rechts = meer, midden of rechtsklik = kiezen"));
            pad->onChange = [this, i] (int v) { countChanged (i, v); };
            addAndMakeVisible (pad);
        }

        shapeBar.title = "NOTEN";
        shapeBar.setTooltip (TR ("Optioneel: sterren voor alle noten die ZAVO AI maakt. AANSLAG = zacht - hard, LENGTE = "
                                 "kort - lang, SNELHEID = rustig - snel, MELODIE = vlak - grote sprongen. Klik op de naam = "
                                 "aan/uit. In de piano roll kun je ze per clip weer uitzetten."));
        shapeBar.onChange = [this] {
            for (size_t a = 0; a < (size_t) NoteShape::numAspects; ++a)
            {
                spec.shape.on[a] = shapeBar.on[a];
                spec.shape.stars[a] = shapeBar.stars[a];
            }
            refresh();
        };
        addAndMakeVisible (shapeBar);

        for (int i = 0; i < AIViewLayout::numStars; ++i)
        {
            const auto& s = starSpecs[i];
            auto* row = starRows.add (new StarRow (s.name, s.low, s.high));
            row->onChange = [this, i] { starChanged (i); };
            addAndMakeVisible (row);
        }

        for (int i = 0; i < 12; ++i)
            keyChoice.addItem (noteNames[i], i + 1);
        for (int i = 0; i < 3; ++i)
            scaleChoice.addItem (TR (scaleNames[i]), i + 1);
        keyChoice.onChange = [this] {
            spec.key = keyChoice.getSelectedId() - 1;
            refresh();
        };
        scaleChoice.onChange = [this] {
            spec.scale = scaleChoice.getSelectedId() - 1;
            refresh();
        };
        addAndMakeVisible (keyChoice);
        addAndMakeVisible (scaleChoice);

        bpmSlider.setSliderStyle (juce::Slider::LinearBar);
        bpmSlider.setRange (100.0, 320.0, 1.0);
        bpmSlider.setTextValueSuffix (" BPM");
        bpmSlider.onValueChange = [this] { spec.bpm = bpmSlider.getValue(); };
        addAndMakeVisible (bpmSlider);

        readButton.fontSize = 12.0f;
        readButton.onClick = [this] { readText(); };
        makeButton.fontSize = 15.0f;
        makeButton.lit = true;
        makeButton.onClick = [this] { make(); };
        againButton.fontSize = 12.0f;
        againButton.onClick = [this] {
            spec.seed += 1;
            make();
        };
        surpriseButton.fontSize = 12.0f;
        surpriseButton.onClick = [this] { surprise(); };
        smartButton.fontSize = 12.0f;
        smartButton.onClick = [this] {
            spec.smart = ! spec.smart;
            refresh();
        };
        for (auto* b : { &goodButton, &badButton, &learnButton, &forgetButton })
            b->fontSize = 11.0f;
        goodButton.onClick = [this] { rate (1); };
        badButton.onClick = [this] { rate (-1); };
        learnButton.onClick = [this] { learnFromMidi(); };
        forgetButton.onClick = [this] { forget(); };
        for (auto* b : { &readButton, &makeButton, &againButton, &surpriseButton, &smartButton, &goodButton, &badButton,
                         &learnButton, &forgetButton })
            addAndMakeVisible (b);

        refresh();
    }

    AIView::~AIView()
    {
        // A plan request still running is cancelled, and its worker has ended before the page
        // goes; the answer it may have posted finds no page.
        worker.reset();
    }

    void AIView::status (const juce::String& text)
    {
        if (onStatus)
            onStatus (text);
    }

    void AIView::setPlaceholders()
    {
        promptBox.setTextToShowWhenEmpty (TR (promptHint), juce::Colours::grey);
        keyBox.setTextToShowWhenEmpty (TR (keyHint), juce::Colours::grey);
        for (int i = 0; i < scaleChoice.getNumItems(); ++i)
            scaleChoice.changeItemText (i + 1, TR (scaleNames[i]));
        // The box shows its chosen item's text as it was when chosen: shown again in the language now.
        if (spec.scale >= 0 && spec.scale < scaleChoice.getNumItems())
            scaleChoice.setText (scaleChoice.getItemText (spec.scale), juce::dontSendNotification);
    }

    void AIView::lookAndFeelChanged()
    {
        setPlaceholders();
        repaint();
    }

    //==============================================================================
    void AIView::refresh()
    {
        for (auto* pad : stylePads)
            pad->lit = pad->text == spec.style;
        for (int i = 0; i < switchPads.size(); ++i)
            switchPads[i]->lit = spec.*(switchRows[i].use);
        for (int i = 0; i < countPads.size(); ++i)
        {
            countPads[i]->value = shownCount (spec, i);
            countPads[i]->repaint();
        }
        for (int i = 0; i < lengthPads.size(); ++i)
            lengthPads[i]->lit = spec.length == lengths()[(size_t) i];
        for (int i = 0; i < starRows.size(); ++i)
        {
            starRows[i]->value = spec.*(starSpecs[i].field);
            starRows[i]->repaint();
        }
        for (size_t a = 0; a < (size_t) NoteShape::numAspects; ++a)
        {
            shapeBar.on[a] = spec.shape.on[a];
            shapeBar.stars[a] = spec.shape.stars[a];
        }
        shapeBar.repaint();
        keyChoice.setSelectedId (spec.key + 1, juce::dontSendNotification);
        scaleChoice.setSelectedId (spec.scale + 1, juce::dontSendNotification);
        bpmSlider.setValue (spec.bpm, juce::dontSendNotification);
        smartButton.lit = spec.smart;
        smartButton.text = spec.smart ? "SLIM: CLAUDE AAN" : "SLIM: CLAUDE UIT";
        for (auto* group : { &stylePads, &switchPads, &lengthPads })
            for (auto* pad : *group)
                pad->repaint();
        smartButton.repaint();
        repaint();
    }

    void AIView::countChanged (int index, int value)
    {
        const auto& k = countKinds()[(size_t) juce::jlimit (0, AIViewLayout::numCounts - 1, index)];
        const int v = juce::jlimit (0, k.maximum, value);
        if (k.use != nullptr)
        {
            spec.*(k.count) = juce::jmax (v, 1);
            spec.*(k.use) = v > 0;
        }
        else
        {
            spec.*(k.count) = v;
        }
        refresh();
    }

    void AIView::starChanged (int index)
    {
        if (index < 0 || index >= starRows.size())
            return;
        const int v = starRows[index]->value;
        spec.*(starSpecs[index].field) = v;
        if (index == darknessRow)
            spec.scale = v < 2 ? 2 : (v == 5 ? 1 : 0);
        refresh();
    }

    //==============================================================================
    void AIView::readText()
    {
        const auto text = promptBox.getText().trim();
        if (text.isEmpty())
        {
            status (TR ("Typ eerst wat je wilt"));
            return;
        }
        spec.parsePrompt (text);
        refresh();
        status ("Begrepen: " + spec.style + ", " + numText (spec.bpm, 2) + " BPM, " + keyText (spec)
                + ". Pas aan wat je wilt en druk MAAK TRACK");
    }

    void AIView::make()
    {
        if (busy)
            return;
        spec.prompt = promptBox.getText().trim();
        const auto key = getKey ? getKey() : juce::String();

        if (spec.smart && key.trim().isNotEmpty())
        {
            busy = true;
            status (TR ("Claude denkt na over je track..."));
            // The request and its texts are made here, from the page's copy: the worker reads
            // neither the page nor the taste memory.
            const auto copy = spec;
            auto call = AIGenerator::preparePlan (key, copy);
            worker.reset();
            worker = std::make_unique<PlanWorker> (*this, copy, std::move (call));
            if (! worker->startThread())
            {
                worker.reset();
                finishPlan (copy, {}, AIGenerator::noConnectionError);
            }
            return;
        }

        if (onGenerate)
            onGenerate (spec, juce::var());
        // After the song: its own status would otherwise hide why no plan was used.
        if (spec.smart)
            status (TR ("Geen API-sleutel ingevuld: ZavoStudio maakt hem zelf"));
    }

    void AIView::finishPlan (const AISpec& request, const juce::var& plan, const juce::String& error)
    {
        busy = false;
        if (onGenerate)
            onGenerate (request, plan);
        // After the song, so that the failure stays on the status line.
        if (error.isNotEmpty())
            status (error + "  ->  ZavoStudio maakt hem zelf");
    }

    void AIView::surprise()
    {
        juce::Random random;
        surprise (random);
    }

    void AIView::surprise (juce::Random& random)
    {
        const auto& styles = AISpec::genres();
        spec.style = styles[random.nextInt (styles.size())];
        spec.bpm = AISpec::defaultBpm (spec.style) + random.nextInt (7) - 3;
        spec.key = random.nextInt (12);
        spec.scale = random.nextInt (3);
        spec.hardness = 2 + random.nextInt (4);
        spec.energy = 2 + random.nextInt (4);
        spec.acidity = 1 + random.nextInt (5);
        spec.complexity = 1 + random.nextInt (5);
        spec.darkness = 1 + random.nextInt (5);
        spec.useLead = random.nextBool();
        spec.useKick = true;
        spec.kickTracks = random.nextFloat() < 0.3f ? 2 : 1;
        spec.drumTracks = 1 + random.nextInt (2);
        spec.useDrums = true;
        spec.acidTracks = 1 + random.nextInt (2);
        spec.useAcid = true;
        if (spec.useLead)
            spec.leadTracks = 1 + random.nextInt (2);
        spec.bassTracks = random.nextInt (2);
        spec.padTracks = random.nextInt (2);
        spec.fxTracks = random.nextInt (2);
        spec.useRumble = spec.style.contains ("TECHNO") ? random.nextBool() : false;
        spec.seed = random.nextInt (100000);
        refresh();
        make();
    }

    //==============================================================================
    void AIView::rate (int direction)
    {
        auto& memory = aiMemory();
        const auto family = AIMemory::family (spec.style);
        const int root = rootOf (spec.key);
        int added = 0;

        for (const auto& track : engine.tracks)
        {
            const bool lead = track->name == "LEAD";
            if (! lead && track->name != "ACID")
                continue;
            for (const auto& clip : track->clips)
            {
                if (! clip.noteClip || clip.notes.empty())
                    continue;
                Motif motif;
                motif.family = family;
                motif.source = direction > 0 ? "goed" : "niet";
                motif.rating = direction;
                for (const auto& n : clip.notes)
                    if (n.start < (lead ? 32.0 : 4.0))
                    {
                        auto kept = n;
                        kept.pitch = n.pitch - root - (lead ? 60 : 36);
                        motif.notes.push_back (kept);
                    }
                if (motif.notes.size() > 2)
                {
                    memory.add (lead, std::move (motif));
                    ++added;
                }
            }
        }

        if (engine.sections.size() > 2)
        {
            memory.addStruct (AIGenerator::structureOf (engine, spec.style, direction));
            ++added;
        }

        if (added == 0)
        {
            status (TR ("Maak eerst een track met ZAVO AI, dan kan ik leren wat je ervan vindt"));
            return;
        }

        memory.save();
        repaint();
        if (direction > 0)
        {
            status (TR ("Onthouden: dit soort melodie / acid vind je goed (") + family
                    + TR ("). Volgende tracks gaan meer deze kant op"));
            return;
        }
        status (TR ("Onthouden: dit niet meer. Ik maak een nieuwe..."));
        spec.seed += 1;
        make();
    }

    void AIView::learnFromMidi()
    {
        chooser = std::make_unique<juce::FileChooser> (TR ("Kies MIDI-bestanden met melodieen / acid-lijnen in jouw stijl"),
                                                       juce::File(), "*.mid;*.midi", true);
        juce::Component::SafePointer<AIView> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [safe] (const juce::FileChooser& fc) {
                                  if (safe != nullptr)
                                      safe->applyMidiFiles (fc.getResults());
                              });
    }

    void AIView::applyMidiFiles (const juce::Array<juce::File>& files)
    {
        if (files.isEmpty())
            return;
        auto& memory = aiMemory();
        const auto family = AIMemory::family (spec.style);
        int total = 0;
        juce::String reason;
        for (const auto& file : files)
            total += memory.learnMidi (file, family, reason);
        memory.save();
        repaint();
        if (total > 0)
            status (TR ("Geleerd uit ") + juce::String (files.size()) + TR (" MIDI-bestand(en): ") + juce::String (total)
                    + TR (" stukjes voor ") + family);
        else
            status (TR ("Geen bruikbare melodie gevonden (") + reason + ")");
    }

    void AIView::forget()
    {
        juce::Component::SafePointer<AIView> safe (this);
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, TR ("ZAVO AI vergeten"),
                                            TR ("Alles wat ZAVO AI van jou geleerd heeft wissen?"), TR ("Wissen"),
                                            TR ("Annuleren"), this,
                                            juce::ModalCallbackFunction::create ([safe] (int result) {
                                                if (result == 1 && safe != nullptr)
                                                    safe->applyForget();
                                            }));
    }

    void AIView::applyForget()
    {
        aiMemory().clear();
        repaint();
        status (TR ("ZAVO AI is alles vergeten en begint opnieuw"));
    }

    //==============================================================================
    juce::String AIView::summaryText() const
    {
        const double minutes = spec.length * 4.0 * 60.0 / juce::jmax (spec.bpm, 60.0) / 60.0;
        return spec.style + "  -  " + numText (spec.bpm, 2) + " BPM  -  " + keyText (spec) + "  -  "
               + juce::String (spec.length) + TR (" maten (~") + juce::String (minutes, 1) + " min)";
    }

    juce::String AIView::tracksText() const
    {
        juce::StringArray parts;
        int total = 0;
        for (int i = 0; i < AIViewLayout::numCounts; ++i)
        {
            const int n = shownCount (spec, i);
            if (n <= 0)
                continue;
            total += n;
            parts.add (juce::String (n) + "x " + juce::String (countKinds()[(size_t) i].kind).toLowerCase());
        }
        return juce::String (total) + TR (" sporen: ") + parts.joinIntoString (", ");
    }

    juce::String AIView::memoryText() const
    {
        const auto& memory = aiMemory();
        int good = 0, bad = 0, midi = 0, structures = 0;
        for (const auto* list : { &memory.leads, &memory.acids })
            for (const auto& m : *list)
            {
                if (m.rating == 1 && m.source == "goed")
                    ++good;
                if (m.rating == -1)
                    ++bad;
                if (m.rating == 1 && m.source == "midi")
                    ++midi;
            }
        for (const auto& s : memory.structs)
            if (s.rating == 1 || s.rating == -1)
                ++structures;

        auto text = TR ("geheugen: ") + juce::String (good) + TR (" goed, ") + juce::String (bad) +
                    TR (" niet, ") + juce::String (midi) + TR (" uit MIDI, ") + juce::String (structures) +
                    TR (" opbouw/kick");
        const auto family = AIMemory::family (spec.style);
        for (const auto& m : memory.leads)
            if (m.family == family && m.rating > 0)
            {
                text << TR ("  -  kiest nu naar jouw smaak voor ") << family;
                break;
            }
        return text;
    }

    //==============================================================================
    void AIView::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        base.paint (g, pal.panel2.withAlpha (0.94f));

        const auto logo = studioLogo();
        if (logo.isValid())
            g.drawImage (logo, juce::Rectangle<float> (18.0f, 12.0f, 30.0f, 30.0f), juce::RectanglePlacement::centred);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.setColour (pal.text);
        zfit::drawText (g, TR ("ZAVO"), 56, 12, 60, 30, juce::Justification::centredLeft, false);
        g.setColour (pal.lime);
        zfit::drawText (g, TR ("AI"), 106, 12, 40, 30, juce::Justification::centredLeft, false);
        g.setColour (pal.dim);
        g.setFont (juce::Font (11.0f));
        zfit::drawText (g,
                        TR ("schrijf het op, of vink aan wat je wilt: ZavoStudio maakt er een compleet "
                            "nummer van (Ctrl+Z = "
                            "vorige project terug)"),
                        150, 12, 800, 30, juce::Justification::centredLeft, true);

        g.setFont (juce::Font (10.0f, juce::Font::bold));
        const auto heading = [&g] (const char* text, const juce::Component& over)
        {
            zfit::drawFitting (g, TR (text),
                               juce::Rectangle<int> (over.getX(), over.getY() - 17, 400, 14).toFloat(),
                               juce::Justification::centredLeft, 1);
        };
        heading ("STIJL", *stylePads[0]);
        heading ("TEMPO / TOONSOORT", bpmSlider);
        heading ("LENGTE", *lengthPads[0]);
        heading ("HOEVEEL VAN WAT  (links minder, rechts meer)", *countPads[0]);
        heading ("SMAAK  (sterren)", *starRows[0]);
        heading ("NOTEN  (optioneel: klik op de naam = aan/uit)", shapeBar);
        heading ("LEREN  (ZAVO AI onthoudt wat jij goed vindt, ook als je de melodie eerst aanpast)", goodButton);

        g.setFont (juce::Font (10.5f));
        zfit::drawFittedText (g, memoryText(), memoryArea, juce::Justification::centredLeft, 2);

        auto rest = summaryArea;
        g.setColour (pal.text);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        zfit::drawFittedText (g, summaryText(), rest.removeFromTop (juce::jmin (rest.getHeight(), 40)),
                              juce::Justification::topLeft, 2);
        g.setColour (pal.lime);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        zfit::drawFittedText (g, tracksText(), rest.removeFromTop (juce::jmin (rest.getHeight(), 34)),
                              juce::Justification::topLeft, 2);
        g.setColour (pal.dim);
        g.setFont (juce::Font (11.0f));
        zfit::drawFittedText (
            g,
            spec.smart
                ? juce::String ("SLIMME MODUS: Claude bedenkt de opbouw, de acid-riff en de melodie (via je "
                                "eigen API-sleutel, internet nodig). Lukt dat niet, dan maakt ZavoStudio "
                                "hem zelf.")
                : TR ("Ingebouwd: ZavoStudio maakt secties en zoveel kick-, drum-, acid-, lead-, bas-, "
                      "pad- en fx-sporen als je kiest. Extra sporen spelen om de beurt, als tweede stem "
                      "of als antwoord, elk met een eigen klank. Elke keer OPNIEUW = een nieuwe variatie."),
            rest, juce::Justification::topLeft, 6);
    }

    void AIView::resized()
    {
        const auto l = AIViewLayout::compute (getLocalBounds());
        promptBox.setBounds (l.promptBox);
        readButton.setBounds (l.readButton);
        makeButton.setBounds (l.makeButton);
        againButton.setBounds (l.againButton);
        surpriseButton.setBounds (l.surpriseButton);
        smartButton.setBounds (l.smartButton);
        keyBox.setBounds (l.keyBox);
        goodButton.setBounds (l.goodButton);
        badButton.setBounds (l.badButton);
        learnButton.setBounds (l.learnButton);
        forgetButton.setBounds (l.forgetButton);
        memoryArea = l.memoryArea;
        for (int i = 0; i < stylePads.size() && i < AIViewLayout::numStyles; ++i)
            stylePads[i]->setBounds (l.stylePads[(size_t) i]);
        bpmSlider.setBounds (l.bpmSlider);
        keyChoice.setBounds (l.keyChoice);
        scaleChoice.setBounds (l.scaleChoice);
        for (int i = 0; i < lengthPads.size(); ++i)
            lengthPads[i]->setBounds (l.lengthPads[(size_t) i]);
        for (int i = 0; i < countPads.size(); ++i)
            countPads[i]->setBounds (l.countPads[(size_t) i]);
        for (int i = 0; i < switchPads.size(); ++i)
            switchPads[i]->setBounds (l.switchPads[(size_t) i]);
        shapeBar.setBounds (l.shapeBar);
        for (int i = 0; i < starRows.size(); ++i)
            starRows[i]->setBounds (l.starRows[(size_t) i]);
        summaryArea = l.summaryArea;
    }
}
