// The preset browser of the editor content: the preset box, favourites, stepping, find and save.
#include "instrument/PluginProcessor.h"
#include "instrument/presets/FactoryPresets.h"
#include "instrument/presets/UserPresets.h"
#include "instrument/services/OnlinePresets.h"
#include "instrument/services/UpdateCheck.h"
#include "instrument/ui/Content.h"
#include "platform/Files.h"
#include "platform/TextInput.h"

// Fills one box with favourites, factory presets and user files, and turns a choice from it, from
// the step buttons or from the find menu into a load. The control paths share one id scheme:
// factory ids count from 1, user ids from userIdBase, and favourite ids from favouriteIdBase,
// which refer through favouriteIds to one of the other two. Those ids are positions in lists, so
// they hold only until refreshPresetList rebuilds the box. Loading clears shownPresetName, and
// alignPresetBox then brings the box back in line with the processor's preset name.
juce::File ZavoContent::favouritesFile() { return ZavoVSTProcessor::getZavoFolder().getChildFile ("favourites.txt"); }

void ZavoContent::buildPresetBrowser()
{
    // The dialogs, menus and shell calls of the browser go through these function members, so
    // another function can be put in their place without touching the callers. The message box is
    // asynchronous: the caller goes on before the user has answered.
    showMessage = [this] (const juce::String& title, const juce::String& message, bool warning)
    {
        juce::AlertWindow::showMessageBoxAsync (warning ? juce::MessageBoxIconType::WarningIcon
                                                        : juce::MessageBoxIconType::InfoIcon,
                                                title, message, {}, this);
    };
    openUrl = [] (const juce::String& url) { zplat::openInShell (url); };
    revealFile = [] (const juce::File& file) { zplat::openInShell (file.getParentDirectory().getFullPathName()); };
    showMenu = [this] (juce::PopupMenu menu, juce::Component& at, std::function<void (int)> chosen)
    {
        // In the editor's look, as the preset box's own list is (a menu still open when the
        // content goes falls back to the framework's look until it closes).
        menu.setLookAndFeel (&lookAndFeel);
        // The menu returns at once and chosen runs later, with 0 when the user dismisses it, so a
        // callback has to test the id and must not count on its owner still being there.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&at), std::move (chosen));
    };
    giftManual = [] { return zui::manualFile (false); };

    favButton.onClick = [this] { toggleFavourite(); };
    findButton.onClick = [this] { findPresetDialog(); };
    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    saveButton.onClick = [this] { savePresetDialog(); };
    presetBox.onChange = [this] { loadPresetFromBox(); };

    updateSource = &zavo::updateInfo();
    updateButton.onClick = [this]
    {
        if (updateSource != nullptr && updateSource->finished.load() && updateSource->url.startsWith ("https://"))
            openUrl (updateSource->url);
    };
    // One check per process, whatever the number of editors.
    updateSource->startOnce();

    // The names have to be loaded before the list is built, since refreshPresetList resolves them
    // to ids.
    loadFavourites();
    refreshPresetList();
}

juce::AlertWindow* ZavoContent::dialog (const juce::String& title, const juce::String& message)
{
    // Drops the entries that have become null before adding the new one, so the list does not grow
    // with each dialog opened.
    openDialogs.erase (std::remove_if (openDialogs.begin(), openDialogs.end(),
                                       [] (const auto& d) { return d == nullptr; }),
                       openDialogs.end());
    auto* w = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    w->setLookAndFeel (&lookAndFeel);
    openDialogs.emplace_back (w);
    return w;
}

//==============================================================================
namespace
{
    // The names of a favourites file: one a line, trimmed, empty lines dropped, past a leading
    // byte-order mark. False for a file that exists but cannot be read as text (not UTF-8,
    // oversized, not a regular file); a missing file is an empty list.
    bool readFavourites (const juce::File& file, juce::StringArray& names)
    {
        // Cleared before any test, so a failed read leaves an empty list and not the names of an
        // earlier one.
        names.clear();
        if (! file.exists())
            return true;
        juce::String text;
        if (! zplat::readTextFile (file, zplat::textLimits::settings, text))
            return false;
        // Left in place, the mark would become part of the first name, and that favourite would
        // match no preset.
        if (text[0] == (juce::juce_wchar) 0xfeff)
            text = text.substring (1);
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.trim().isNotEmpty())
                names.add (line.trim());
        return true;
    }

    // A name that the file can hold as one line.
    bool fitsOneLine (const juce::String& name)
    {
        return ! name.containsAnyOf ("\r\n");
    }
}

// The result is not needed here: an unreadable file simply starts the session with no favourites.
// saveFavourites reads the file again and finds out for itself whether it must be kept aside.
void ZavoContent::loadFavourites()
{
    readFavourites (favouritesFile(), favourites);
}

void ZavoContent::saveFavourites()
{
    // A file that could not be read is kept aside before a new one replaces it; when it cannot
    // be kept, it stays and nothing is written.
    const auto file = favouritesFile();
    // The names read here are not used, only whether the read succeeds. A missing file counts as
    // read, so the first save needs no copy. A later copy replaces an earlier .bak.
    juce::StringArray onDisk;
    if (! readFavourites (file, onDisk)
        && ! (zplat::isRegularFile (file) && file.copyFileTo (file.getSiblingFile ("favourites.txt.bak"))))
        return;

    // One name a line, CR LF between them and none after the last.
    zplat::replaceFileAtomically (file, favourites.joinIntoString ("\r\n"));
}

void ZavoContent::toggleFavourite()
{
    const auto name = processor.programs.presetName;
    // A name with a line break would come back as two favourites: it cannot be one.
    if (name.isEmpty() || name == "Custom" || ! fitsOneLine (name))
        return;
    // The comparison is case-sensitive, as is the lookup in refreshPresetList. The file is written
    // before the box is rebuilt, and the rebuild is needed because the favourite ids depend on the
    // order of this list.
    if (favourites.contains (name))
        favourites.removeString (name);
    else
        favourites.add (name);
    saveFavourites();
    refreshPresetList();
}

void ZavoContent::refreshPresetList()
{
    // While this is set, loadPresetFromBox ignores the box, so rebuilding it cannot load a preset.
    refreshing = true;
    presetBox.clear (juce::dontSendNotification);

    userPresetFiles = zavo::userPresets::list();
    // Keeps the first maxUserPresets files, which bounds the user ids counting up from userIdBase.
    // Files past the limit appear neither in the box nor in the find results.
    if (userPresetFiles.size() > maxUserPresets)
        userPresetFiles.removeRange (maxUserPresets, userPresetFiles.size() - maxUserPresets);

    const auto& factory = zavo::factoryPresets();
    // Each entry packs a source and an index into one int: 0 and up is a factory index, -2 and
    // down is user file i as -i - 2. Factory preset 4 is stored as 4, user file 0 as -2 and user
    // file 3 as -5; -1 does not occur. Factory presets are searched first, so they win when a user
    // file has the same name.
    favouriteIds.clear();
    for (const auto& name : favourites)
    {
        int resolved = 0;
        bool found = false;
        for (size_t i = 0; i < factory.size() && ! found; ++i)
            if (factory[i].name == name)
            {
                resolved = (int) i;
                found = true;
            }
        for (int i = 0; i < userPresetFiles.size() && ! found; ++i)
            if (userPresetFiles.getReference (i).getFileNameWithoutExtension() == name)
            {
                resolved = -i - 2;
                found = true;
            }
        // A name that matches nothing gets no item but stays in favourites, so it is still saved
        // and shows again when its file returns.
        if (found)
            favouriteIds.push_back (resolved);
    }

    if (! favouriteIds.empty())
    {
        presetBox.addSectionHeading ("Favourites");
        for (size_t k = 0; k < favouriteIds.size(); ++k)
        {
            const int v = favouriteIds[k];
            const auto name = v >= 0 ? factory[(size_t) v].name
                                     : userPresetFiles.getReference (-v - 2).getFileNameWithoutExtension();
            // The trailing space keeps this text different from the preset's regular item further
            // down. alignPresetBox compares whole texts and takes the first match, so without the
            // space it would select the favourite, whose id stepPreset does not know.
            presetBox.addItem (name + " ", favouriteIdBase + (int) k);
        }
        presetBox.addSeparator();
    }

    juce::String category;
    for (size_t i = 0; i < factory.size(); ++i)
    {
        // A heading is added whenever the category differs from that of the preset before, so the
        // presets of one category must stand together in the factory list or the heading appears
        // again.
        if (factory[i].category != category)
        {
            category = factory[i].category;
            if (i > 0)
                presetBox.addSeparator();
            presetBox.addSectionHeading (category);
        }
        presetBox.addItem (factory[i].name, (int) i + 1);
    }

    if (! userPresetFiles.isEmpty())
    {
        presetBox.addSeparator();
        presetBox.addSectionHeading ("User");
        for (int i = 0; i < userPresetFiles.size(); ++i)
            presetBox.addItem (userPresetFiles.getReference (i).getFileNameWithoutExtension(), userIdBase + i);
    }

    refreshing = false;
    // Makes the next alignPresetBox select an item again even though the preset name has not
    // changed, because clearing the box lost the selection.
    shownPresetName.clear();
}

void ZavoContent::loadPresetFromBox()
{
    if (! refreshing)
        loadPresetId (presetBox.getSelectedId());
}

void ZavoContent::loadPresetId (int id)
{
    // Id 0 is what the box reports when no item is selected.
    if (id < 1)
        return;
    // One transaction begins before the load and another after it, so undo does not merge the load
    // with the edits around it.
    processor.undoManager.beginNewTransaction();
    if (id >= favouriteIdBase)
    {
        const auto k = (size_t) (id - favouriteIdBase);
        if (k >= favouriteIds.size())
            return;
        const int v = favouriteIds[k];
        // Turns the packed value back into a regular id: factory 4 becomes 5, user file 0 (-2)
        // becomes 10001 and user file 3 (-5) becomes 10004. The user result has to equal
        // userIdBase + i, so this 9999, the packing in refreshPresetList and userIdBase can only
        // change together.
        id = v < 0 ? 9999 - v : v + 1;
    }
    if (id <= 9999)
        processor.setCurrentProgram (id - 1);
    else if (id >= userIdBase && id - userIdBase < userPresetFiles.size())
        processor.loadUserPreset (userPresetFiles.getReference (id - userIdBase));
    processor.undoManager.beginNewTransaction();
    // After a favourite is chosen the box shows its text with the extra space; clearing the name
    // lets alignPresetBox move the selection to the regular item.
    shownPresetName.clear();
}

void ZavoContent::stepPreset (int delta)
{
    juce::Array<int> ids;
    // Favourites are left out, since their presets come again in the regular list and would be
    // visited twice.
    for (int i = 0; i < presetBox.getNumItems(); ++i)
        if (const int id = presetBox.getItemId (i); id > 0 && id < favouriteIdBase)
            ids.add (id);
    const int n = ids.size();
    if (n == 0)
        return;
    const int k = ids.indexOf (presetBox.getSelectedId());
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // n: with 5 items, stepping back from 0 gives (-1 + 5) % 5 = 4. When the selection is not in
    // the list, either direction starts at the first item.
    const int next = k < 0 ? 0 : ((k + delta) % n + n) % n;
    // The synchronous notification runs onChange, and so the load, before this call returns.
    presetBox.setSelectedId (ids[next], juce::sendNotificationSync);
}

//==============================================================================
void ZavoContent::findPresetDialog()
{
    auto* w = dialog ("Find preset", "Type a part of the name (for example: acid, hoover, 90s, kermis):");
    w->addTextEditor ("q", {}, {});
    w->addButton ("Find", 1, juce::KeyPress (juce::KeyPress::returnKey));
    w->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<ZavoContent> safe (this);
    w->enterModalState (true, juce::ModalCallbackFunction::create (
                                  [safe, w] (int result)
                                  {
                                      if (result != 1 || safe == nullptr)
                                          return;
                                      // The text is copied out now because the dialog is deleted
                                      // once this callback has returned. The menu opens from a
                                      // later message, when the dialog has gone, and the content
                                      // is tested again because it may go in between.
                                      const auto query = w->getTextEditorContents ("q").trim();
                                      juce::MessageManager::callAsync (
                                          [safe, query]
                                          {
                                              if (safe != nullptr)
                                                  safe->showFindResults (query);
                                          });
                                  }),
                        true);
}

juce::PopupMenu ZavoContent::findResults (const juce::String& text) const
{
    const auto query = text.trim();
    juce::PopupMenu menu;
    if (query.isEmpty())
        return menu;
    int found = 0;
    const auto& factory = zavo::factoryPresets();
    // Factory hits stop at 60 and the total at 80, so a query that matches very many factory
    // presets still leaves room for 20 user presets.
    for (size_t i = 0; i < factory.size() && found < 60; ++i)
        if (factory[i].name.containsIgnoreCase (query) || factory[i].category.containsIgnoreCase (query))
        {
            // The menu ids are the same as those of the box, so loadPresetId takes either.
            menu.addItem ((int) i + 1, factory[i].name + "   (" + factory[i].category + ")");
            ++found;
        }
    for (int i = 0; i < userPresetFiles.size() && (i == 0 || found < 80); ++i)
    {
        const auto name = userPresetFiles.getReference (i).getFileNameWithoutExtension();
        if (name.containsIgnoreCase (query))
        {
            menu.addItem (userIdBase + i, name + "   (User)");
            ++found;
        }
    }
    // A disabled line tells the user that the search ran; its negative id is also refused by the
    // id > 0 test in showFindResults.
    if (found == 0)
        menu.addItem (-1, "Nothing found for \"" + query + "\"", false);
    return menu;
}

void ZavoContent::showFindResults (const juce::String& query)
{
    if (query.trim().isEmpty())
        return;
    juce::Component::SafePointer<ZavoContent> safe (this);
    showMenu (findResults (query), findButton,
              [safe] (int id)
              {
                  if (id > 0 && safe != nullptr)
                      safe->loadPresetId (id);
              });
}

void ZavoContent::savePresetDialog()
{
    auto* w = dialog ("Save preset", "Name for this preset (sound, drums and mixer):");
    w->addTextEditor ("name", processor.programs.presetName, {});
    w->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    w->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<ZavoContent> safe (this);
    w->enterModalState (true, juce::ModalCallbackFunction::create (
                                  [safe, w] (int result)
                                  {
                                      // Reading the text field from w is valid here because the
                                      // dialog is deleted only after its callback.
                                      if (result == 1 && safe != nullptr)
                                          safe->applySave (w->getTextEditorContents ("name"));
                                  }),
                        true);
}

void ZavoContent::applySave (const juce::String& name)
{
    // A blank name saves nothing and says nothing; any other failure is told: the box shows the
    // new name, but no file holds it.
    if (zavo::userPresets::legalName (name).isEmpty())
        return;
    juce::String error;
    // The list is read from disk again after a save, so the new file gets an item and the ids of
    // the others follow the new order.
    if (processor.saveUserPreset (name, error))
        refreshPresetList();
    else
        showMessage ("Save preset", "The preset was not saved. " + error + ".", true);
}

//==============================================================================
void ZavoContent::alignPresetBox()
{
    const auto& name = processor.programs.presetName;
    // Makes repeated calls cheap, and leaves the box alone until the name changes or a load or
    // rebuild clears shownPresetName.
    if (name == shownPresetName)
        return;
    shownPresetName = name;
    refreshing = true;
    int id = 0;
    for (int i = 0; i < presetBox.getNumItems() && id == 0; ++i)
        if (presetBox.getItemText (i) == name)
            id = presetBox.getItemId (i);
    if (id != 0)
        presetBox.setSelectedId (id, juce::dontSendNotification);
    else
        presetBox.setText (name, juce::dontSendNotification);
    refreshing = false;
}

void ZavoContent::refreshFavButton()
{
    const bool isFavourite = favourites.contains (processor.programs.presetName);
    const auto text = isFavourite ? "FAV *" : "FAV";
    // Text and colour are set only when they differ, so calling this repeatedly does not disturb
    // the button.
    if (favButton.getButtonText() != text)
        favButton.setButtonText (text);
    const auto colour = isFavourite ? zui::Colours::seq : zui::Colours::text;
    if (favButton.findColour (juce::TextButton::textColourOffId) != colour)
        favButton.setColour (juce::TextButton::textColourOffId, colour);
}
