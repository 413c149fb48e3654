#pragma once

#include "assistant/AIView.h"
#include "assistant/core/AIMemory.h"
#include "tests/editors/ui/PagesFixture.h"

#include <memory>
#include <vector>

namespace ztest
{
    // The assistant page on a real engine under a temporary HOME, with the four function
    // members wired to recorders: the songs it asks for, the status texts, the keys it stores.
    class AIViewTest : public PagesTest
    {
    protected:
        struct Made
        {
            zdaw::AISpec request;
            juce::var plan;
        };

        AIViewTest()
        {
            zdaw::aiMemory().load();   // the process-wide memory, empty in this HOME
            page = std::make_unique<zdaw::AIView> (engine);
            wire (*page);
            page->setSize (1600, 900);
        }

        ~AIViewTest() override
        {
            page.reset();
            zdaw::aiMemory().load();
            zdaw::AIGenerator::setPlanEndpoint ({});
        }

        void wire (zdaw::AIView& p)
        {
            p.onGenerate = [this] (const zdaw::AISpec& s, const juce::var& plan) { made.push_back ({ s, plan }); };
            p.onStatus = [this] (const juce::String& t) { statuses.add (t); };
            p.onKeyChanged = [this] (const juce::String& k) { keys.add (k); };
            p.getKey = [this] { return key; };
        }

        // Runs the message loop until the condition holds or the time is up.
        template <typename Condition>
        static bool pumpUntil (Condition done, int timeoutMs = 10000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! done())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            }
            return true;
        }

        static void pump (int ms)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
            while (juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        // A track of the given name with one note clip of these notes.
        zdaw::Track& noteTrack (const juce::String& name, const std::vector<zdaw::Note>& notes)
        {
            auto& t = add (0, name);
            zdaw::Clip clip;
            clip.noteClip = true;
            clip.len = 8;
            clip.notes = notes;
            t.clips.push_back (clip);
            return t;
        }

        struct MidiNote
        {
            double beat, length;
            int pitch;
        };

        juce::File writeMidi (const juce::String& name, const std::vector<MidiNote>& notes)
        {
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (96);
            juce::MidiMessageSequence seq;
            for (const auto& n : notes)
            {
                seq.addEvent (juce::MidiMessage::noteOn (1, n.pitch, (juce::uint8) 100), n.beat * 96.0);
                seq.addEvent (juce::MidiMessage::noteOff (1, n.pitch), (n.beat + n.length) * 96.0);
            }
            seq.sort();
            seq.updateMatchedPairs();
            midi.addTrack (seq);
            auto file = tempHome.home().getChildFile (name);
            file.deleteFile();
            {
                juce::FileOutputStream out (file);
                midi.writeTo (out);
            }
            return file;
        }

        std::unique_ptr<zdaw::AIView> page;
        std::vector<Made> made;
        juce::StringArray statuses, keys;
        juce::String key;
    };
}
