/*
 * Checks that an instrument's whole state survives being saved and restored, and that bad input
 * leaves it alone. The tests enter through the XML element, the host's binary block and preset
 * files on disk. Most write distinctive values into one processor, capture them, apply the capture
 * to a processor holding other values, and compare single fields or the complete XML text. An
 * exact restore (applyStateXml, setStateInformation) and a preset load (loadPresetXml,
 * loadUserPreset) treat missing values differently, so several tests run the same element through
 * both.
 */
#include "instrument/PluginProcessor.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/presets/FactoryPresets.h"
#include "instrument/presets/UserPresets.h"
#include "tests/support/TempHome.h"

#include <map>
#include <sys/stat.h>

namespace
{
    // The base class is constructed before the processor and destroyed after it, so the temporary
    // home is there for the processor's whole life.
    class StateTest : public ztest::TempHomeTest
    {
    protected:
        StateTest() : proc (std::make_unique<ZavoVSTProcessor>()) {}

        // Gives the value in the parameter's own units, such as 900 for a cutoff, not the 0..1
        // form hosts use. The id must name an existing parameter, because the returned pointer is
        // dereferenced unchecked.
        static float plain (ZavoVSTProcessor& p, const juce::String& id)
        {
            return p.apvts.getRawParameterValue (id)->load();
        }

        float plain (const juce::String& id) { return plain (*proc, id); }

        // Takes a value in the parameter's own units and goes through the host-notifying setter,
        // which expects 0..1; hence the conversion first.
        static void set (ZavoVSTProcessor& p, const juce::String& id, float value)
        {
            auto* param = p.apvts.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }

        void set (const juce::String& id, float value) { set (*proc, id, value); }

        // The default is stored in 0..1 form, so it is converted back to be comparable with what
        // plain() returns.
        static float defaultOf (ZavoVSTProcessor& p, const juce::String& id)
        {
            auto* param = p.apvts.getParameter (id);
            return param->convertFrom0to1 (param->getDefaultValue());
        }

        // ASSERT_TRUE returns from this helper alone, not from the calling test. A lane that fails
        // to bind is therefore never added, but the test runs on with the failure recorded.
        static void addLane (ZavoVSTProcessor& p, const juce::String& id)
        {
            zavo::AutoLane lane;
            ASSERT_TRUE (lane.bind (id, p.apvts));
            // The lock covers the change to the lane list; binding is done beforehand to keep the
            // locked stretch short.
            const juce::SpinLock::ScopedLockType sl (p.song.lock);
            p.song.lanes.push_back (std::move (lane));
        }

        // Two processors with equal text agree on everything the state stores, which lets one
        // comparison cover all parts. The call is not read-only: a capture also writes the playing
        // drum pattern into its slot.
        static juce::String text (ZavoVSTProcessor& p) { return p.createStateXml()->toString(); }

        static zavo::DrumPattern pattern (int row, int step)
        {
            zavo::DrumPattern d;
            d.set (row, step, true);
            return d;
        }

        // Gives every part of the state a value that differs from a new instrument's.
        void makeDistinctive()
        {
            set ("f_cutoff", 900.0f);
            set ("low_cut", 120.0f);
            set ("seq_len", 7.0f);
            proc->programs.presetName = "Mijn klank";
            proc->clockBpm = 141.5f;
            // Slot 2 gets a hit at row 1, step 5, while the live edit below has row 3, step 9. The
            // two differ, so a capture that missed the edit would show up.
            proc->slots.drumSlots[2] = pattern (1, 5);
            proc->slots.selectSlot (2);
            proc->slots.setLivePattern (pattern (3, 9)); // unsaved edit of the playing slot
            proc->slots.seqSlots[4] = "0 . 3 . 5 . 7 . 0 . 3 . 5 . 7 . L8";
            proc->slots.seqSlot = 1;
            proc->song.setBlock (0, 8, 3, 2);
            proc->song.addBlock (0);
            addLane (*proc, "f_cutoff");
            // Lane 0 exists only once addLane has run, so drawing has to come last.
            proc->song.drawLane (0, 0.0, 4.0, 0.0f, 1.0f);
        }

        // A state element of a new instrument with some attributes and PARAM values replaced.
        static std::unique_ptr<juce::XmlElement> stateWith (ZavoVSTProcessor& source,
                                                            std::map<juce::String, juce::String> attributes,
                                                            std::map<juce::String, juce::String> values = {})
        {
            // Starts from a complete, valid element, so a test names just the entries it wants to
            // spoil and everything else keeps the source's value.
            auto xml = source.createStateXml();
            for (const auto& [name, value] : attributes)
            {
                if (value == "<none>")
                    xml->removeAttribute (name);
                else
                    xml->setAttribute (name, value);
            }

            for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            {
                const auto found = values.find (child->getStringAttribute ("id"));
                if (found == values.end())
                    continue;
                if (found->second == "<none>")
                    child->removeAttribute ("value");
                else if (found->second == "<remove>")
                    child->setAttribute ("id", "gone");
                else
                    child->setAttribute ("value", found->second);
            }
            return xml;
        }

        std::unique_ptr<ZavoVSTProcessor> proc;
    };
}

//==============================================================================
TEST_F (StateTest, StateElementRoundTripsEveryPart)
{
    makeDistinctive();
    // This text is the reference for both restored processors further down.
    const auto first = text (*proc);
    EXPECT_EQ (text (*proc), first); // a second capture gives the same text

    // The capture stored the playing drum pattern into its slot.
    EXPECT_EQ (proc->slots.drumSlots[2], pattern (3, 9));

    auto xml = proc->createStateXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZavoVST");
    ASSERT_GT (xml->getNumChildElements(), 0);
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "Song");

    ZavoVSTProcessor other;
    ASSERT_TRUE (other.applyStateXml (*xml));
    EXPECT_EQ (text (other), first);
    EXPECT_EQ (other.programs.presetName, "Mijn klank");
    // 141.5 has an exact binary form, so plain equality holds here, whereas the cutoff passes
    // through the 0..1 conversion and needs a tolerance.
    EXPECT_EQ (other.clockBpm.load(), 141.5f);
    EXPECT_NEAR (plain (other, "f_cutoff"), 900.0f, 0.01f);
    EXPECT_EQ (other.slots.drumSlot, 2);
    EXPECT_EQ (other.slots.getLivePattern(), pattern (3, 9));
    EXPECT_EQ (other.slots.seqSlot, 1);
    EXPECT_EQ (other.slots.seqSlots[4], "0 . 3 . 5 . 7 . 0 . 3 . 5 . 7 . L8");
    ASSERT_EQ (other.song.blocks.size(), 2u);
    EXPECT_EQ (other.song.blocks[0], (zavo::SongBlock { 8, 3, 2 }));
    ASSERT_EQ (other.song.lanes.size(), 1u);
    EXPECT_EQ (other.song.lanes[0].pointsText(), proc->song.lanes[0].pointsText());
    // A restore must not be something the user can undo back into the previous sound.
    EXPECT_FALSE (other.undoManager.canUndo());

    // The binary form carries the same element.
    juce::MemoryBlock data;
    proc->getStateInformation (data);
    ZavoVSTProcessor third;
    // setStateInformation returns nothing, so whether it worked is judged from the text of the
    // restored processor.
    third.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    EXPECT_EQ (text (third), first);
}

// A host that saves its program selection beside the state (as Ardour does through the VST3
// program parameter) selects that program again after restoring the state, but only when it is
// not already the current one. A state whose sound started from a factory program therefore
// restores that program as the current one, and the edits made after it survive.
TEST_F (StateTest, ARestoredStateKeepsItsProgramCurrentSoTheHostsReselectionKeepsTheEdits)
{
    const int program = zavo::findFactoryPreset ("Square Acid");
    ASSERT_GT (program, 0);
    proc->setCurrentProgram (program);
    // The edit has to follow the program selection, since selecting a program loads that program's
    // own values over it.
    set ("f_cutoff", 900.0f);
    juce::MemoryBlock data;
    proc->getStateInformation (data);

    ZavoVSTProcessor reopened;
    reopened.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    EXPECT_EQ (reopened.getCurrentProgram(), program);
    if (reopened.getCurrentProgram() != program) // what the host's program parameter does
        reopened.setCurrentProgram (program);
    // Had the restore left another program current, the branch above would have loaded the factory
    // values and the 900 would be gone.
    EXPECT_NEAR (plain (reopened, "f_cutoff"), 900.0f, 0.01f);
    EXPECT_EQ (reopened.programs.presetName, "Square Acid");

    // A name that is no factory program leaves the current program as it was.
    const auto before = reopened.getCurrentProgram();
    auto xml = proc->createStateXml();
    xml->setAttribute ("presetName", "Mijn klank");
    ASSERT_TRUE (reopened.applyStateXml (*xml));
    EXPECT_EQ (reopened.getCurrentProgram(), before);
    EXPECT_EQ (reopened.programs.presetName, "Mijn klank");
}

// In a VST3 host that selects its saved program on the fresh instance just before restoring the
// state (Ardour), the wrapper holds the program's values to report after the next block; the
// restore itself is not reported. The block after a restore therefore tells every parameter's
// restored value to the listeners (the wrapper among them), so the host keeps the restored sound.
TEST_F (StateTest, ThePluginsBlockAfterARestoreTellsTheHostTheRestoredValues)
{
    // Remembers the latest value per parameter index, so the map's size counts distinct parameters
    // and not calls.
    struct Heard : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            values[index] = value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float> values;
    };

    set ("f_cutoff", 900.0f);
    juce::MemoryBlock data;
    proc->getStateInformation (data);

    using Wrapper = juce::AudioProcessor::WrapperType;
    for (const auto wrapper : { Wrapper::wrapperType_VST3, Wrapper::wrapperType_Undefined })
    {
        // The wrapper type is picked up by the next processor constructed, so it is set directly
        // before the constructor runs.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        ZavoVSTProcessor plugin;
        // Put back at once, or processors created later would also take themselves for VST3
        // plugins.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (plugin.wrapperType, wrapper);
        plugin.prepareToPlay (48000.0, 256);
        plugin.setCurrentProgram (zavo::findFactoryPreset ("Square Acid")); // what the host does first
        Heard heard;
        // Joining after the program change keeps that change's notifications out of the record.
        plugin.addListener (&heard);
        plugin.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        // Whatever was heard during the restore itself is dropped, leaving only what the following
        // blocks report.
        heard.values.clear();

        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        // No message loop runs between these calls and the checks, so the values must be reported
        // from within processBlock itself.
        plugin.processBlock (buffer, midi);
        plugin.processBlock (buffer, midi);
        plugin.removeListener (&heard);

        const int cutoff = plugin.paramIndex ("f_cutoff");
        const auto* parameter = plugin.getParameters()[cutoff];
        if (wrapper == Wrapper::wrapperType_VST3)
        {
            // This has to stop the test on failure: the map's [] in the next check would otherwise
            // insert a 0 for a parameter that was never reported.
            ASSERT_EQ (heard.values.size(), static_cast<size_t> (plugin.getParameters().size())); // each once
            // Listeners receive 0..1 values, hence the comparison with getValue() and not with the
            // value in plain units.
            EXPECT_FLOAT_EQ (heard.values[cutoff], parameter->getValue());
            EXPECT_NEAR (plain (plugin, "f_cutoff"), 900.0f, 0.01f);
        }
        else
        {
            EXPECT_TRUE (heard.values.empty()); // the workstation's own instruments hear nothing new
        }
    }
}

TEST_F (StateTest, BrokenOrForeignStatesChangeNothing)
{
    // With every part differing from a new instrument, even a partly applied state would change
    // the text compared at the end.
    makeDistinctive();
    const auto before = text (*proc);

    juce::MemoryBlock good;
    ZavoVSTProcessor().getStateInformation (good);

    const juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock corrupted (good);
    // The block keeps its size, so the damage can't be told from the length. The last 24 bytes
    // include the ten characters of </ZavoVST>, which leaves XML without an end. The subtraction
    // is unsigned and relies on the block being at least 24 bytes long.
    for (size_t i = good.getSize() - 24; i < good.getSize(); ++i)
        static_cast<char*> (corrupted.getData())[i] = 'x'; // the closing tag is gone

    const juce::MemoryBlock* broken[] { &truncated, &corrupted };
    for (const auto* block : broken)
        proc->setStateInformation (block->getData(), static_cast<int> (block->getSize()));
    proc->setStateInformation ("junk", 4);
    // A null pointer with a non-zero size must be turned away before a byte is read; the next call
    // is the reverse, valid data with size 0.
    proc->setStateInformation (nullptr, 100);
    proc->setStateInformation (good.getData(), 0);

    juce::XmlElement foreign ("Other");
    // The element is well-formed and carries an attribute that real states use, so a reader that
    // skipped the tag check would rename the sound to "x".
    foreign.setAttribute ("presetName", "x");
    EXPECT_FALSE (proc->applyStateXml (foreign));
    EXPECT_FALSE (proc->loadPresetXml (foreign, "x"));

    EXPECT_EQ (text (*proc), before);
}

TEST_F (StateTest, SlotAttributesFollowTheirReadingRules)
{
    ZavoVSTProcessor source;
    const auto slot0 = proc->slots.drumSlots[0];
    const auto slot5 = proc->slots.drumSlots[5];
    const auto old = pattern (0, 3).toString();

    // An older state with only "drumPattern" fills slot 0 and selects it.
    proc->slots.selectSlot (5);
    // Slot 5 was selected beforehand, so ending on slot 0 proves that the old form makes the
    // selection.
    proc->applyStateXml (*stateWith (source, { { "drumSlots", "<none>" }, { "drumSlot", "<none>" }, { "drumPattern", old } }));
    EXPECT_EQ (proc->slots.drumSlot, 0);
    EXPECT_EQ (proc->slots.drumSlots[0], pattern (0, 3));
    EXPECT_EQ (proc->slots.drumSlots[5], slot5);
    EXPECT_EQ (proc->slots.getLivePattern(), pattern (0, 3));

    // A preset does not read that form.
    proc->slots.drumSlots[0] = slot0;
    // The live pattern is reset along with the slot, as it still holds the hit at row 0, step 3
    // from the restore above.
    proc->slots.setLivePattern (slot0);
    proc->loadPresetXml (*stateWith (source, { { "drumSlots", "<none>" }, { "drumPattern", old } }), "P");
    EXPECT_EQ (proc->slots.drumSlots[0], slot0);

    // Three texts replace slots 0..2 only; slot 9 selects slot 7; a non-finite slot reads as 0.
    const auto three = pattern (1, 1).toString() + ";" + pattern (1, 2).toString() + ";" + pattern (1, 3).toString();
    // Slots run from 0 to 7, so an index of 9 is clamped to 7. That slot is not among the three
    // texts, and the live pattern must follow it all the same.
    proc->applyStateXml (*stateWith (source, { { "drumSlots", three }, { "drumSlot", "9" } }));
    EXPECT_EQ (proc->slots.drumSlots[2], pattern (1, 3));
    EXPECT_EQ (proc->slots.drumSlots[5], slot5);
    EXPECT_EQ (proc->slots.drumSlot, 7);
    EXPECT_EQ (proc->slots.getLivePattern(), proc->slots.drumSlots[7]);
    // Slot 7 is still selected from the step before, so reading "nan" as 0 is a visible change.
    proc->applyStateXml (*stateWith (source, { { "drumSlots", three }, { "drumSlot", "nan" } }));
    EXPECT_EQ (proc->slots.drumSlot, 0);

    // Without "seqSlots" the synth slots stay; fewer than eight texts clear the rest.
    proc->slots.seqSlots[6] = "1 . . . . . . . . . . . . . . . L16";
    proc->slots.seqSlot = 6;
    // The selection depends on the texts: without "seqSlots" the stored "seqSlot" of 2 is ignored
    // too, and slot 6 stays selected.
    proc->applyStateXml (*stateWith (source, { { "seqSlots", "<none>" }, { "seqSlot", "2" } }));
    EXPECT_EQ (proc->slots.seqSlot, 6);
    EXPECT_EQ (proc->slots.seqSlots[6], "1 . . . . . . . . . . . . . . . L16");
    // Slots 0 and 1 become "a" and "b" and slots 2 to 7 are emptied. The texts are stored as they
    // are, even though these are no step patterns.
    proc->applyStateXml (*stateWith (source, { { "seqSlots", "a;b" }, { "seqSlot", "1" } }));
    EXPECT_EQ (proc->slots.seqSlots[1], "b");
    EXPECT_EQ (proc->slots.seqSlots[6], "");
    EXPECT_EQ (proc->slots.seqSlot, 1);
}

TEST_F (StateTest, MissingPartsKeepOrDefaultByTheWayIn)
{
    ZavoVSTProcessor source;
    // Three different cutoffs tell the outcomes apart: 5000 is the state's value, 700 the one
    // already set, and the default comes from the parameter.
    set (source, "f_cutoff", 5000.0f);
    const float cutoffDefault = defaultOf (*proc, "f_cutoff");

    // A state without a Song child leaves blocks and lanes; without presetName it is "Custom".
    proc->song.setBlock (0, 12, 1, 1);
    addLane (*proc, "f_reso");
    proc->song.drawLane (0, 0.0, 2.0, 0.2f, 0.8f);
    auto noSong = stateWith (source, { { "presetName", "<none>" } });
    // Passing true deletes the detached child as well; with false the caller would have to own it.
    noSong->removeChildElement (noSong->getChildByName ("Song"), true);

    // The state lacks f_cutoff: an exact restore gives the default, a preset keeps the value.
    set ("f_cutoff", 700.0f);
    auto lacking = stateWith (source, {}, { { "f_cutoff", "<remove>" } });
    lacking->removeChildElement (lacking->getChildByName ("Song"), true);
    proc->loadPresetXml (*lacking, "Preset");
    EXPECT_NEAR (plain ("f_cutoff"), 700.0f, 0.01f);
    EXPECT_EQ (proc->programs.presetName, "Preset");

    // The block and lane set up above must outlast this restore as well as the preset load before
    // it, since neither element has a Song.
    proc->applyStateXml (*noSong);
    EXPECT_EQ (proc->programs.presetName, "Custom");
    EXPECT_EQ (proc->song.blocks[0], (zavo::SongBlock { 12, 1, 1 }));
    EXPECT_EQ (proc->song.lanes.size(), 1u);

    // The restore just done brought the cutoff to 5000, so it goes back to 700 before the next one
    // has to replace it with the default.
    set ("f_cutoff", 700.0f);
    proc->applyStateXml (*lacking);
    EXPECT_NEAR (plain ("f_cutoff"), cutoffDefault, 0.01f);
}

TEST_F (StateTest, NonFiniteNumbersCountAsMissing)
{
    ZavoVSTProcessor source;
    set (source, "f_cutoff", 5000.0f);
    set (source, "width", 1.5f);
    const float cutoffDefault = defaultOf (*proc, "f_cutoff");

    // Besides spelled-out non-finite values, the list has "1e999", which is too large for a double
    // and becomes infinite, and "abc", which is no number at all.
    for (const char* bad : { "nan", "inf", "-inf", "1e999", "NaN", "abc" })
    {
        SCOPED_TRACE (bad);
        proc->clockBpm = 99.0f;
        set ("f_cutoff", 700.0f);
        // The same bad text goes into two places with different fallbacks: the tempo keeps its
        // present 99, while the parameter returns to its default as in any exact restore.
        proc->applyStateXml (*stateWith (source, { { "bpm", bad } }, { { "f_cutoff", bad } }));
        EXPECT_EQ (proc->clockBpm.load(), 99.0f);
        EXPECT_NEAR (plain ("f_cutoff"), cutoffDefault, 0.01f);
        // One bad number must not make the restore drop the rest, so width still arrives from the
        // state.
        EXPECT_NEAR (plain ("width"), 1.5f, 0.001f);

        set ("f_cutoff", 700.0f);
        // Width is moved off 1.5 again, otherwise the check after the preset load would pass on
        // the value left by the restore.
        set ("width", 1.0f);
        proc->loadPresetXml (*stateWith (source, {}, { { "f_cutoff", bad } }), "P");
        EXPECT_NEAR (plain ("f_cutoff"), 700.0f, 0.01f);
        EXPECT_NEAR (plain ("width"), 1.5f, 0.001f);
        EXPECT_TRUE (std::isfinite (proc->apvts.getParameter ("f_cutoff")->getValue()));
    }

    // A preset whose value is missing altogether reads 0, which the range clamps.
    proc->loadPresetXml (*stateWith (source, {}, { { "f_cutoff", "<none>" } }), "P");
    // The cutoff goes from 700 to 20, the bottom of its range, because 0 lies below it. Unreadable
    // text in the same place would have kept the 700.
    EXPECT_NEAR (plain ("f_cutoff"), 20.0f, 0.01f);
}

TEST_F (StateTest, PresetLoadKeepsQualityAndTheLockedMasterSection)
{
    ZavoVSTProcessor source;
    set (source, "low_cut", 200.0f);
    set (source, "width", 0.5f);
    set (source, "master", -12.0f);
    set (source, "os_quality", 1.0f);
    set (source, "f_cutoff", 3000.0f);
    set (source, "live_lock", 0.0f);
    const auto preset = source.createStateXml();

    // The lock is on in the processor and off in the preset. What counts is its setting when the
    // load begins, so the first load spares the master section and also switches the lock off.
    set ("live_lock", 1.0f);
    proc->loadPresetXml (*preset, "Locked");
    // 20 and 1.0 are what this processor had before the load, not the preset's 200 and 0.5.
    EXPECT_NEAR (plain ("low_cut"), 20.0f, 0.01f);
    EXPECT_NEAR (plain ("width"), 1.0f, 0.001f);
    EXPECT_NEAR (plain ("master"), -12.0f, 0.01f); // the level is not part of the master section
    EXPECT_NEAR (plain ("f_cutoff"), 3000.0f, 0.1f);
    EXPECT_EQ (plain ("os_quality"), 0.0f);
    EXPECT_EQ (plain ("live_lock"), 0.0f); // loaded like any parameter

    // The same preset again, now with the lock off: low_cut becomes 200. The quality setting stays
    // at 0 both times, so it does not depend on the lock.
    proc->loadPresetXml (*preset, "Open");
    EXPECT_NEAR (plain ("low_cut"), 200.0f, 0.01f);
    EXPECT_EQ (plain ("os_quality"), 0.0f);
}

//==============================================================================
TEST_F (StateTest, PresetNamesStayInsideThePresetFolder)
{
    const auto folder = ZavoVSTProcessor::getUserPresetFolder();
    EXPECT_EQ (folder, tempHome.documents().getChildFile ("ZavoVST").getChildFile ("Presets"));
    EXPECT_TRUE (folder.isDirectory());

    // Pairs each typed name with the file name it must become. Path separators drop out and do not
    // split the name, so "a/b" gives "ab". An empty result means that the save is refused.
    const struct
    {
        const char* name;
        const char* legal;
    } cases[] = {
        { "  Bass One  ", "Bass One" },
        { "../../x", "x" },
        { "a/b", "ab" },
        { "..\\..\\evil", "evil" },
        { "/etc/passwd", "etcpasswd" },
        { "Lead: \"big\"?", "Lead big" },
        { "tab\there", "tabhere" },
        { "..", "" },
        { "   ", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (zavo::userPresets::legalName (c.name), c.legal);
        // Kept because a refused save must leave the current preset name untouched.
        const auto previous = proc->programs.presetName;
        const bool saved = proc->saveUserPreset (c.name);
        EXPECT_EQ (saved, juce::String (c.legal).isNotEmpty());
        EXPECT_EQ (proc->programs.presetName, saved ? juce::String (c.legal) : previous);
        if (saved)
        {
            EXPECT_TRUE (folder.getChildFile (juce::String (c.legal) + ".zvst").existsAsFile());
        }
    }

    // No preset was written anywhere but into the folder.
    for (const auto& file : tempHome.home().findChildFiles (juce::File::findFiles, true, "*"))
        if (file.getFileName().contains ("x") || file.hasFileExtension ("zvst"))
        {
            // The search covers the whole temporary home, so a name such as "../../x" that climbed
            // out of the folder would be caught here.
            EXPECT_EQ (file.getParentDirectory(), folder) << file.getFullPathName();
        }
    EXPECT_FALSE (zavo::userPresets::fileFor ("../x").exists());
    // fileFor refuses such a name and does not clean it up. Since x.zvst was saved above, a
    // cleaned name would have led to an existing file.
    EXPECT_EQ (zavo::userPresets::fileFor ("../x"), juce::File());

    const auto names = zavo::userPresets::list();
    // Of the ten names three come out empty, which leaves seven files. The order ignores case:
    // "ab" stands before "Bass One", where a plain character comparison would put the capital
    // first.
    ASSERT_EQ (names.size(), 7);
    EXPECT_EQ (names[0].getFileName(), "ab.zvst");
    EXPECT_EQ (names[1].getFileName(), "Bass One.zvst");
    EXPECT_EQ (names[6].getFileName(), "x.zvst");
}

TEST_F (StateTest, SavedPresetLoadsBackUnderItsFileName)
{
    set ("f_cutoff", 1234.0f);
    proc->slots.seqSlots[3] = "5 . . . . . . . . . . . . . . . L4";
    ASSERT_TRUE (proc->saveUserPreset ("Acid Line"));

    const auto file = ZavoVSTProcessor::getUserPresetFolder().getChildFile ("Acid Line.zvst");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    ZavoVSTProcessor other;
    juce::String error;
    // The name shown after loading is the file name without its extension.
    ASSERT_TRUE (other.loadUserPreset (file, error)) << error;
    EXPECT_EQ (other.programs.presetName, "Acid Line");
    EXPECT_NEAR (plain (other, "f_cutoff"), 1234.0f, 0.1f);
    EXPECT_EQ (other.slots.seqSlots[3], "5 . . . . . . . . . . . . . . . L4");

    // Saving again replaces the file.
    set ("f_cutoff", 2000.0f);
    ASSERT_TRUE (proc->saveUserPreset ("Acid Line"));
    // This processor still holds 1234 from the first load, so reading 2000 shows that the file's
    // content was replaced.
    ASSERT_TRUE (other.loadUserPreset (file));
    EXPECT_NEAR (plain (other, "f_cutoff"), 2000.0f, 0.1f);
}

TEST_F (StateTest, BrokenPresetFilesAreRefusedAndChangeNothing)
{
    const auto folder = ZavoVSTProcessor::getUserPresetFolder();
    set ("f_cutoff", 900.0f);
    proc->programs.presetName = "Before";
    const auto before = text (*proc);

    ZavoVSTProcessor source;
    // A cutoff other than the 900 set above makes any value taken from the half file visible in
    // the text.
    set (source, "f_cutoff", 5000.0f);
    auto full = source.createStateXml()->toString();

    const struct
    {
        const char* file;
        juce::String content;
        const char* error;
    } cases[] = {
        { "junk.zvst", "this is not xml", "not readable XML" },
        { "cut.zvst", full.substring (0, full.length() / 2), "not readable XML" },
        { "empty.zvst", "", "not readable XML" },
        { "other.zvst", "<Other presetName=\"x\"/>", "Not a ZavoVST preset" },
        { "missing.zvst", {}, "not found" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = folder.getChildFile (c.file);
        // An empty content is ambiguous: empty.zvst has to exist with no bytes in it, while
        // missing.zvst must not be created. The file name decides between them.
        if (c.content.isNotEmpty() || juce::String (c.file) == "empty.zvst")
            file.replaceWithText (c.content);
        juce::String error;
        EXPECT_FALSE (proc->loadUserPreset (file, error));
        // Matches a part of the message, leaving the rest of its wording free.
        EXPECT_TRUE (error.contains (c.error)) << error;
        EXPECT_EQ (text (*proc), before);
    }

    EXPECT_FALSE (proc->loadUserPreset (folder)); // a folder is no preset
    EXPECT_EQ (text (*proc), before);
}

TEST_F (StateTest, AStoredTempoIsTakenAsItIsAndTheClockKeepsToItsRange)
{
    ZavoVSTProcessor source;
    // Blocks are processed further down, and the processor has to be prepared with a matching size
    // first.
    proc->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (proc->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;

    // The clock runs between 20 and 300 BPM; the stored tempo stays what the state said, so a
    // state saved again keeps it.
    const struct { const char* stored; float taken; double clock; } cases[] = {
        { "10", 10.0f, 20.0 }, { "400", 400.0f, 300.0 }, { "0", 0.0f, 20.0 }, { "-5", -5.0f, 20.0 },
        { "133.5", 133.5f, 133.5 }, { "1e300", 99.0f, 99.0 },   // no float: missing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // A fresh 99 in each round shows whether the stored tempo was taken. "1e300" is finite as
        // a double but exceeds the largest float, about 3.4e38, so it counts as missing and 99
        // remains.
        proc->clockBpm = 99.0f;
        ASSERT_TRUE (proc->applyStateXml (*stateWith (source, { { "bpm", c.stored } })));
        EXPECT_EQ (proc->clockBpm.load(), c.taken);
        // The tempo saved again is the unclamped one: a stored 400 is written back as 400 although
        // the clock runs at 300.
        EXPECT_EQ ((float) (double) proc->createStateXml()->getDoubleAttribute ("bpm"), c.taken);

        buffer.clear();
        proc->processBlock (buffer, midi);
        // Read after a block has run, to see the tempo the clock used: 10 becomes 20, 400 becomes
        // 300 and 133.5 stays as it is.
        EXPECT_DOUBLE_EQ (proc->hostBpm.load(), c.clock);
    }
}

TEST_F (StateTest, FailedSaveKeepsTheNewNameAndLeavesNoFileBehind)
{
    // A folder where the preset file would go makes the write fail.
    const auto folder = ZavoVSTProcessor::getUserPresetFolder();
    const auto blocked = folder.getChildFile ("Blocked.zvst");
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    // With a file inside, the folder can't be removed by a plain delete, and its content shows
    // afterwards whether the failed save touched it.
    ASSERT_TRUE (blocked.getChildFile ("inside").replaceWithText ("keep"));

    // The name changes before the write, and a failed write leaves the change in place.
    proc->programs.presetName = "Current";
    EXPECT_FALSE (proc->saveUserPreset ("Blocked"));
    EXPECT_EQ (proc->programs.presetName, "Blocked");
    EXPECT_EQ (blocked.getChildFile ("inside").loadFileAsString(), "keep");
    // Counts files directly in the preset folder, so neither the blocking folder nor the file
    // inside it adds to the number.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0); // no temporary file left
}
