// The editor's menus and small tools: the main, background, reference, MIDI-learn and
// sound-quality menus, the reference and photo choosers, the REC toggle, the logs report, the
// built-in manual and the web tool.

#include "instrument/PluginProcessor.h"
#include "platform/TextInput.h"
#include "instrument/services/EventLog.h"
#include "instrument/services/Gift.h"
#include "instrument/services/SoundLogLine.h"
#include "instrument/ui/Content.h"
#include "platform/Files.h"

#include "resources/BinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Heads both the main menu and the logs report, so the two show the same version text.
    const char* const versionHeader = "ZavoVST 2.9.0";

    // One row of a menu table. The id is both the item's number in the menu and the key
    // backgroundMenuChosen searches for, so ids must be unique across both tables and stay clear
    // of 1 to 3 and 99, which backgroundMenu gives to its own items.
    struct Choice
    {
        int id;
        const char* text;
        float value;
    };

    // The values go straight into zui::panelAlpha, higher being more solid. The closest two, 0.95
    // and 0.85, are 0.1 apart, far more than the tolerance in near, so at most one item is ticked.
    const Choice panelChoices[] = {
        {10, "Solid panels", 0.95f},       {11, "Light see-through", 0.85f}, {12, "Medium see-through", 0.72f},
        {13, "Strong see-through", 0.55f}, {14, "Glass (default)", 0.35f},  {15, "Almost invisible", 0.18f},
    };

    // The values go into bgDim, where higher is darker. Neighbours differ by at least 0.15, so
    // here too near can match one row at most.
    const Choice dimChoices[] = {
        {20, "Photo: bright", 0.0f},  {21, "Photo: slightly dark", 0.15f}, {22, "Photo: dark (default)", 0.3f},
        {23, "Photo: darker", 0.5f}, {24, "Photo: very dark", 0.7f},
    };

    // Compares with a tolerance because a setting need not be exactly equal to a table value:
    // 0.355 still ticks the 0.35 item, while 0.30 ticks none. The extra millionth lets a
    // difference of 0.01 pass in spite of float rounding.
    bool near (float a, float b) { return std::abs (a - b) <= 0.01f + 1.0e-6f; }

    // Both conditions are needed: a gift edition whose picture did not yield a valid image leaves
    // the photo items usable. backgroundMenu greys items out on this answer and
    // backgroundMenuChosen refuses them on it, so the two stay in step.
    bool giftHasPhoto()
    {
        const auto& gift = zui::currentGift();
        return gift.isGift && gift.background.isValid();
    }

    // Shared by qualityMenuChosen and the callback in showQualityMenu. Ids other than 1 and 2 are
    // ignored, which covers the 0 that a dismissed menu returns.
    void applyQuality (juce::RangedAudioParameter* param, int id)
    {
        if (param == nullptr || (id != 1 && id != 2))
            return;
        // The host takes a normalised value, so the two ends of the range stand for the two
        // choices; qualityMenu reads them back by comparing with 0.5.
        param->setValueNotifyingHost (id == 2 ? 1.0f : 0.0f);
    }

    // Text that can be handed to the string functions: whole UTF-8, or every byte above 127
    // replaced by "?" when it is not.
    juce::String safeText (const char* data, size_t size)
    {
        // The check comes first because fromUTF8 expects well-formed input, and a log read from
        // disk may hold arbitrary bytes.
        if (zplat::isValidUtf8 (data, size))
            return juce::String::fromUTF8 (data, (int) size);
        juce::String out;
        out.preallocateBytes (size);
        for (size_t i = 0; i < size; ++i)
            out += (data[i] & 0x80) != 0 ? '?' : data[i];
        return out;
    }
} // namespace

namespace zui
{
    juce::MemoryBlock manualData (bool full)
    {
        return full ? juce::MemoryBlock (BinaryData::Handleiding_html, (size_t) BinaryData::Handleiding_htmlSize)
                    : juce::MemoryBlock (BinaryData::HandleidingPublic_html, (size_t) BinaryData::HandleidingPublic_htmlSize);
    }

    // Puts the chosen manual on disk, where the shell can open it, and returns its path. Both
    // variants share one file name, so asking for the other one replaces the file as soon as the
    // sizes differ.
    juce::File manualFile (bool full)
    {
        const auto file = ZavoVSTProcessor::getZavoFolder().getChildFile ("Handleiding.html");
        const auto data = manualData (full);
        // An existing file of the right size is left alone, so opening the manual again does not
        // rewrite it.
        if (! file.existsAsFile() || file.getSize() != (juce::int64) data.getSize())
            zplat::replaceFileAtomically (file, data.getData(), data.getSize());
        return file;
    }

    // Gathers the stream keys held by the link and replaces each occurrence in the text with four
    // asterisks. The match is on the exact trimmed text, case included.
    juce::String maskKeys (const juce::String& text, const LiveLink& link)
    {
        juce::StringArray secrets;
        for (int i = 0; i < LiveLink::numSlots; ++i)
        {
            const auto slot = link.getSlot (i);
            secrets.add (slot.key.trim());
            // With a custom platform the address was typed in by the user and can contain a key
            // itself, so it is hidden as a whole.
            if (slot.platform == zlive::RestreamRelay::customPlatform)
                secrets.add (slot.url.trim());
        }
        secrets.add (link.relayKey().trim());
        // Unused slots give empty strings, which are no use as search text and must not reach
        // replace.
        secrets.removeEmptyStrings();
        // Longest first, so a key inside a custom address does not leave the rest of it shown.
        std::sort (secrets.begin(), secrets.end(),
                   [] (const juce::String& a, const juce::String& b) { return a.length() > b.length(); });
        auto out = text;
        for (const auto& s : secrets)
            out = out.replace (s, "****");
        return out;
    }

    bool isWebAddress (const juce::String& address)
    {
        const auto a = address.trim();
        return (a.startsWithIgnoreCase ("http://") && a.length() > 7)
               || (a.startsWithIgnoreCase ("https://") && a.length() > 8);
    }

    // Returns at most the last maxBytes of a file as text with plain LF line ends. A path that is
    // not a regular file, or one that cannot be opened, gives an empty string, so logsText can
    // append the result without checking it.
    juce::String readTail (const juce::File& file, juce::int64 maxBytes)
    {
        if (! zplat::isRegularFile (file))
            return {};
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};
        // The length is taken once and also bounds the read below, so lines added to a log in the
        // meantime do not make the result grow.
        const auto size = in.getTotalLength();
        const bool cut = size > maxBytes;
        // For a file of 25 bytes and a limit of 10, reading starts at byte 15, which is usually in
        // the middle of a line.
        if (cut)
            in.setPosition (size - maxBytes);
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, cut ? maxBytes : size);
        auto* data = static_cast<const char*> (bytes.getData());
        size_t start = 0, length = bytes.getSize();
        if (cut)
        {
            // The cut line is left out, so the text starts on a whole line (and a whole character).
            while (start < length && data[start] != '\n')
                ++start;
            // Steps over the line feed itself. When the tail holds no line feed at all, start
            // already equals length and min keeps it there, giving an empty text instead of a
            // position past the end.
            start = std::min (length, start + 1);
        }
        // The logs are written with CR LF; the report writes its own line ends.
        return safeText (data + start, length - start).replace ("\r\n", "\n");
    }
} // namespace zui

//==============================================================================
juce::PopupMenu ZavoContent::mainMenu() const
{
    // The ids must match the cases in mainMenuChosen. Theme items are 100 plus the theme number,
    // which is how the tick is set here and how the choice is turned back into a theme there.
    juce::PopupMenu m;
    m.addSectionHeader (versionHeader);
    juce::PopupMenu themes;
    themes.addItem (101, juce::String ("Orange") + "  (default)", true, zui::theme == 1);
    themes.addItem (102, juce::String ("Delta17") + "  (all see-through, white + green)", true, zui::theme == 2);
    themes.addItem (100, "Classic", true, zui::theme == 0);
    themes.addItem (103, "Zavo Groen", true, zui::theme == 3);
    m.addSubMenu ("Colour scheme", themes);
    m.addItem (7, "Background photo + transparency...");
    m.addItem (8, "Recorder settings (multiband + limiter)...");
    m.addItem (9, "Logs...");
    m.addItem (10, "Sound quality (oversampling)...");
    m.addItem (11, "Reference track...");
    m.addSeparator();
    m.addItem (13, "Online presets (ZavoCUT)...");
    m.addItem (12, "Share this preset online...");
    m.addItem (3, "Compile for... (personal gift edition)");
    m.addSeparator();
    m.addItem (4, "Manual (all functions)");
    m.addItem (5, "What's new (changes per update)");
    m.addItem (6, "Open ZavoVST folder");
    return m;
}

void ZavoContent::mainMenuChosen (int id)
{
    // Theme ids are handled before the switch: 102 gives theme 2.
    if (id >= 100 && id <= 103)
    {
        zui::applyTheme (id - 100);
        // The see-through theme needs thin panels, so an alpha above 0.3 drops to 0.18, the
        // "Almost invisible" step: the default 0.35 becomes 0.18, while a chosen 0.25 is kept.
        if (id == 102 && zui::panelAlpha > 0.3f)
            zui::panelAlpha = 0.18f;
        saveSettings();
        // The rebuild is posted, not called, so that this method and the menu callback have
        // finished before the owner rebuilds the editor. The SafePointer covers the case that the
        // component is gone when the message arrives.
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<ZavoContent> (this)]
            {
                if (safe != nullptr && safe->onRebuild != nullptr)
                    safe->onRebuild();
            });
        return;
    }
    // A dismissed menu returns 0 and ends in the default case.
    switch (id)
    {
        case 7: showBackgroundMenu(); break;
        case 8: setPage (6); break;
        case 9: showLogs(); break;
        case 10: showQualityMenu(); break;
        case 11: showReferenceMenu(); break;
        case 4: openManual (false); break;
        case 5: openManual (true); break;
        case 6: openInShell (ZavoVSTProcessor::getZavoFolder().getFullPathName()); break;
        case 13: browseOnline(); break;
        case 12: shareOnlineDialog(); break;
        case 3: showCompileForDialog(); break;
        default: break;
    }
}

void ZavoContent::showMainMenu()
{
    // The menu answers later, when the editor may already be closed, so the callback holds a
    // SafePointer instead of this. The other menus and choosers that call back into this component
    // do the same.
    showMenu (mainMenu(), menuButton,
              [safe = juce::Component::SafePointer<ZavoContent> (this)] (int result)
              {
                  if (safe != nullptr)
                      safe->mainMenuChosen (result);
              });
}

//==============================================================================
juce::PopupMenu ZavoContent::backgroundMenu() const
{
    // The first three items depend on the gift state and on what is shown now. Without a photo
    // there is nothing to dim, so the brightness menu is disabled, but panel transparency stays
    // available.
    const bool gift = giftHasPhoto(), shown = bgImage.isValid();
    juce::PopupMenu m;
    m.addItem (1, "Choose photo...", ! gift);
    m.addItem (2, "Default photo (ZavoVST)", ! gift && ! bgIsDefault);
    m.addItem (3, "No photo", ! gift && shown);
    if (gift)
        m.addItem (99, "Photo is part of this gift edition", false);
    m.addSeparator();
    juce::PopupMenu panels, dim;
    for (const auto& c : panelChoices)
        panels.addItem (c.id, c.text, true, near (zui::panelAlpha, c.value));
    for (const auto& c : dimChoices)
        dim.addItem (c.id, c.text, shown, near (bgDim, c.value));
    m.addSubMenu ("Panel transparency", panels);
    m.addSubMenu ("Photo brightness", dim, shown);
    return m;
}

void ZavoContent::backgroundMenuChosen (int id)
{
    // Repeats the rule the menu shows by greying out, so an id that arrives by another route
    // cannot replace the photo of a gift edition.
    if (id >= 1 && id <= 3 && giftHasPhoto())
        return;
    switch (id)
    {
        // Returns instead of breaking because nothing has changed yet: photoChosen saves and
        // repaints once a file has been picked.
        case 1: choosePhoto(); return;
        case 2: setDefaultBackground(); break;
        case 3:
            bgImage = {};
            // With this flag off, backgroundMenu offers the default photo again.
            bgIsDefault = false;
            bgFile = juce::File();
            break;
        default:
        {
            bool known = false;
            for (const auto& c : panelChoices)
                if (c.id == id)
                {
                    zui::panelAlpha = c.value;
                    known = true;
                }
            // The image test mirrors the disabled brightness menu: without a photo the id counts
            // as unknown and bgDim keeps its value.
            for (const auto& c : dimChoices)
                if (c.id == id && bgImage.isValid())
                {
                    bgDim = c.value;
                    known = true;
                }
            // Leaves before saving and repainting when no row matched, as with the 0 of a
            // dismissed menu.
            if (! known)
                return;
        }
    }
    saveSettings();
    repaint();
}

void ZavoContent::showBackgroundMenu()
{
    showMenu (backgroundMenu(), menuButton,
              [safe = juce::Component::SafePointer<ZavoContent> (this)] (int result)
              {
                  if (safe != nullptr)
                      safe->backgroundMenuChosen (result);
              });
}

void ZavoContent::choosePhoto()
{
    choose (photoChooser, "Choose a background photo",
            juce::File::getSpecialLocation (juce::File::userPicturesDirectory), "*.jpg;*.jpeg;*.png;*.gif",
            [safe = juce::Component::SafePointer<ZavoContent> (this)] (const juce::File& file)
            {
                if (safe != nullptr)
                    safe->photoChosen (file);
            });
}

void ZavoContent::photoChosen (const juce::File& file)
{
    // A cancelled chooser hands over an empty File. A file that vanished after being picked is
    // dropped in the same way, and the current background stays.
    if (file == juce::File() || ! file.existsAsFile())
        return;
    setBackground (file);
    saveSettings();
    repaint();
}

// Opens a file chooser for one file and passes the result to done, which must accept an empty File
// for a cancel. The chooser is kept in the caller's slot because it has to outlive this call while
// the dialog is open; starting another in the same slot destroys the previous one.
std::unique_ptr<juce::FileChooser>& ZavoContent::choose (std::unique_ptr<juce::FileChooser>& slot,
                                                         const juce::String& title, const juce::File& folder,
                                                         const juce::String& patterns,
                                                         std::function<void (const juce::File&)> done)
{
    slot = std::make_unique<juce::FileChooser> (title, folder, patterns);
    // When launchChooser is set it takes the place of the system dialog and becomes responsible
    // for calling done. The done function is moved into just one of the two branches.
    if (launchChooser != nullptr)
        launchChooser (title, folder.getFullPathName(), patterns, std::move (done));
    else
        slot->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                           [done = std::move (done)] (const juce::FileChooser& chooser) { done (chooser.getResult()); });
    return slot;
}

//==============================================================================
juce::PopupMenu ZavoContent::referenceMenu() const
{
    // Read once, so the header and the items agree with each other even if the flag changes while
    // the menu is being built.
    const bool loaded = processor.refLoaded.load();
    juce::PopupMenu m;
    m.addSectionHeader (loaded ? "Reference: " + processor.refName : juce::String ("Reference track"));
    m.addItem (1, "Load reference track...");
    m.addItem (2, "Listen to reference", loaded, processor.refOn.load());
    m.addItem (3, "Remove reference track", loaded);
    return m;
}

void ZavoContent::referenceMenuChosen (int id)
{
    // The loaded state is tested again because the menu stays open for a while and the reference
    // can be gone by the time an item is chosen.
    if (id == 1)
        chooseReference();
    else if (id == 2 && processor.refLoaded.load())
        processor.setReferenceOn (! processor.refOn.load());
    else if (id == 3 && processor.refLoaded.load())
        processor.clearReference();
}

void ZavoContent::showReferenceMenu()
{
    showMenu (referenceMenu(), refButton,
              [safe = juce::Component::SafePointer<ZavoContent> (this)] (int result)
              {
                  if (safe != nullptr)
                      safe->referenceMenuChosen (result);
              });
}

void ZavoContent::chooseReference()
{
    choose (referenceChooser, "Choose a reference track",
            juce::File::getSpecialLocation (juce::File::userMusicDirectory), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3",
            [safe = juce::Component::SafePointer<ZavoContent> (this)] (const juce::File& file)
            {
                if (safe != nullptr)
                    safe->referenceChosen (file);
            });
}

void ZavoContent::referenceChosen (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return;
    // The processor reports failure as text, and an empty string means the track is loaded. On an
    // error the spectrum and the on/off state are not touched here.
    const auto error = processor.loadReference (file);
    if (error.isNotEmpty())
    {
        showMessage ("Reference track", error, true);
        return;
    }
    // Only this thread replaces the buffer, so it is analysed without the lock the audio thread
    // plays the reference under; the lock is held just to swap the finished spectrum in.
    auto spectrum = zui::Visualizer::averageSpectrum (processor.refBuffer, processor.refSampleRate);
    {
        // After the swap the old spectrum sits in the local variable, which was declared outside
        // this block, so it is destroyed after the lock has been released and the audio thread
        // does not wait for that.
        const juce::SpinLock::ScopedLockType lock (processor.refLock);
        std::swap (processor.refSpectrum, spectrum);
    }
    // Comes last, so that listening starts with the spectrum of the new track already in place.
    processor.setReferenceOn (true);
}

//==============================================================================
juce::PopupMenu ZavoContent::learnMenu (const juce::String& paramId) const
{
    // An unknown parameter gives an empty menu, which showLearnMenu recognises by its item count
    // and does not open.
    auto* param = processor.apvts.getParameter (paramId);
    if (param == nullptr)
        return {};
    // Here -1 means that no controller is assigned. CC 0 is a valid number, so the tests compare
    // with -1 and not with zero.
    const int cc = processor.ccForParam (paramId);
    const auto name = param->getName (40);
    juce::PopupMenu m;
    m.addSectionHeader (cc != -1 ? name + "  (CC " + juce::String (cc) + ")" : name);
    m.addItem (1, "MIDI Learn");
    m.addItem (2, "Forget MIDI", cc != -1);
    m.addSeparator();
    m.addItem (3, "Forget all MIDI");
    return m;
}

void ZavoContent::learnMenuChosen (const juce::String& paramId, int id)
{
    if (auto* param = processor.apvts.getParameter (paramId))
    {
        if (id == 1)
        {
            // The caption is set before learning starts, so the name is there as soon as the
            // processor is waiting for a controller.
            learnCaption = param->getName (40);
            processor.startLearn (paramId);
        }
        else if (id == 2)
            processor.forgetLearn (paramId);
        else if (id == 3)
            processor.forgetAllLearn();
    }
    // Runs for any result, a dismissed menu included, and limits the redraw to the status area.
    repaint (layout.statusArea);
}

void ZavoContent::showLearnMenu (juce::Component* target, const juce::String& paramId)
{
    auto menu = learnMenu (paramId);
    if (target == nullptr || menu.getNumItems() == 0)
        return;
    // paramId is captured as a copy, since the reference passed in may no longer exist when the
    // menu answers.
    showMenu (menu, *target,
              [safe = juce::Component::SafePointer<ZavoContent> (this), paramId] (int result)
              {
                  if (safe != nullptr)
                      safe->learnMenuChosen (paramId, result);
              });
}

//==============================================================================
juce::PopupMenu ZavoContent::qualityMenu() const
{
    auto* param = processor.apvts.getParameter ("os_quality");
    if (param == nullptr)
        return {};
    const bool high = param->getValue() > 0.5f;
    juce::PopupMenu m;
    m.addItem (1, "Normal (2x oversampling)", true, ! high);
    m.addItem (2, "High (4x oversampling, cleaner highs, more CPU)", true, high);
    return m;
}

void ZavoContent::qualityMenuChosen (int id) { applyQuality (processor.apvts.getParameter ("os_quality"), id); }

void ZavoContent::showQualityMenu()
{
    // Checked before opening because qualityMenu would be empty without the parameter.
    auto* param = processor.apvts.getParameter ("os_quality");
    if (param == nullptr)
        return;
    // The parameter outlives any editor, so the result goes to it directly.
    showMenu (qualityMenu(), menuButton, [param] (int result) { applyQuality (param, result); });
}

//==============================================================================
void ZavoContent::mouseDown (const juce::MouseEvent& e)
{
    // The press may have landed on a child component, so the work is done from the component that
    // was really hit, not from this one.
    auto* c = e.originalComponent;
    const bool onRef = c == &refButton || refButton.isParentOf (c);
    // Updated on left presses too, so a left press on the reference button clears what an earlier
    // right press left behind.
    if (onRef)
        refRightPress = e.mods.isPopupMenu();
    if (! e.mods.isPopupMenu())
    {
        // A press that is not a right-click may start an edit. A new transaction makes the changes
        // that follow a separate undo step instead of joining them to the previous one.
        processor.undoManager.beginNewTransaction();
        return;
    }
    if (onRef)
    {
        showReferenceMenu();
        return;
    }
    // Walks up from the component that was hit, because a control may consist of nested parts
    // while the paramId property sits on an outer one. The first id found wins, and reaching this
    // component or the top means the press was not on a learnable control.
    for (; c != nullptr && c != this; c = c->getParentComponent())
    {
        const auto id = c->getProperties()["paramId"].toString();
        if (id.isNotEmpty())
        {
            showLearnMenu (c, id);
            return;
        }
    }
}

//==============================================================================
void ZavoContent::toggleRec()
{
    // One button serves two recorders. If either is running, a press stops whatever runs and
    // starts nothing: with audio off and the switcher recording, the press ends the switcher's
    // recording and a second press is needed to start again.
    const bool audio = processor.recorder.isRecording(), switcher = link->recording();
    if (audio || switcher)
    {
        if (audio)
            processor.stopAudioRecording();
        if (switcher)
            link->setRecording (false);
        zavo::logEvent ("REC stopped");
        return;
    }
    processor.startAudioRecording();
    // Read once, so the log line names the same targets that were given the start command.
    const bool connected = link->connected();
    if (connected)
        link->setRecording (true);
    zavo::logEvent (juce::String ("REC started") + (connected ? " (audio + ATEM)" : " (audio)"));
}

//==============================================================================
juce::String ZavoContent::logsText (juce::Time now) const
{
    // These are 1,048,576 bytes of events and 262,144 bytes of sound log. Longer files lose their
    // oldest lines, which keeps the report small enough to open easily.
    constexpr juce::int64 eventsLimit = 1 << 20, soundLimit = 256 << 10;
    juce::String t;
    t << versionHeader << " - logs - " << now.toString (true, true, true, false) << "\n\n";
    t << "STATUS\n";
    t << "  ATEM    : " << link->getStatusText() << (link->autoSwitch() ? "  (auto switch ON)" : "") << "\n";
    t << "  Restream: " << link->restreamStatus() << "\n";
    t << "  PC REC  : " << link->captureStatus() << "\n";
    t << "  Audio REC: "
      << (processor.recorder.isRecording() ? "recording " + processor.recorder.file.getFileName()
                                           : juce::String ("off"))
      << "\n\n";
    t << "EVENTS (zavovst-log.txt)\n" << zui::readTail (zavo::logFile(), eventsLimit) << "\n";
    t << "SOUND AFTER SILENCE (soundlog.txt)\n";
    const auto soundLog = zavo::SoundLogLine::file();
    // Tells a missing log from an empty one: the notice appears when there is no file, while an
    // empty file adds nothing.
    if (soundLog.existsAsFile())
        t << zui::readTail (soundLog, soundLimit);
    else
        t << "  nothing logged\n";
    // Masking is the last step and covers the whole text, because a key can turn up in a status
    // line as well as in either log.
    return zui::maskKeys (t, *link);
}

void ZavoContent::showLogs()
{
    // A snapshot under a fixed name, replaced each time, so reports do not pile up in the folder.
    const auto file = ZavoVSTProcessor::getZavoFolder().getChildFile ("ZavoVST-logs.txt");
    zplat::replaceFileAtomically (file, logsText (juce::Time::getCurrentTime()));
    openInShell (file.getFullPathName());
}

void ZavoContent::openManual (bool changes)
{
    // Turned into a file URL because a plain path cannot carry the "#wijzigingen" anchor that
    // jumps to the list of changes. Both menu items open the full manual and differ in that anchor
    // alone.
    auto address = juce::URL (zui::manualFile (true)).toString (false);
    if (changes)
        address << "#wijzigingen";
    openInShell (address);
}

void ZavoContent::openWebTool()
{
    const auto address = ZavoVSTProcessor::vizoraUrl();
    // An address that fails the test is ignored without a message. The test trims its own copy, so
    // the address is trimmed again before it is opened.
    if (zui::isWebAddress (address))
        openUrl (address.trim());
}
