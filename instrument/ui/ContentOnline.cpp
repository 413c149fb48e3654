// The editor content's online presets, update notice and gift editions.
#include "instrument/PluginEditor.h"
#include "instrument/PluginProcessor.h"
#include "instrument/presets/UserPresets.h"
#include "instrument/services/Gift.h"
#include "instrument/services/OnlinePresets.h"
#include "instrument/services/UpdateCheck.h"
#include "instrument/ui/Content.h"
#include "platform/Files.h"
#include "platform/TextInput.h"

namespace
{
    // Packs several named values into one var, which lets a job return its error text and its data
    // together. The receiving side reads them back by the same names.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto* o = new juce::DynamicObject();
        // The var takes a counted reference before the properties are set, so the object is
        // released along with the last var that holds it.
        juce::var result (o);
        for (const auto& [name, value] : members)
            o->setProperty (name, value);
        return result;
    }
} // namespace

juce::File ZavoContent::authorFile() { return ZavoVSTProcessor::getZavoFolder().getChildFile ("author.txt"); }

// Creates the job on first use and returns the same one from then on. Sharing, listing and
// downloading all go through it, so they also share its busy state and its cancel flag.
zavo::OnlineJob& ZavoContent::job()
{
    if (onlineJob == nullptr)
        onlineJob = std::make_unique<zavo::OnlineJob>();
    return *onlineJob;
}

//==============================================================================
void ZavoContent::shareOnlineDialog()
{
    // Leaves without opening the dialog while an earlier request is running, so the user does not
    // fill in a form that cannot be sent yet.
    if (job().isBusy())
        return;

    juce::String author;
    // The name used last time is offered again. If the file cannot be read, the field starts out
    // empty.
    if (zplat::readTextFile (authorFile(), zplat::textLimits::settings, author))
        author = author.trim();

    auto* w = dialog ("Share this preset online",
                                     "Your preset (sound, patterns and mixer) goes to the ZavoCUT preset server.\n"
                                     "Zavo checks it first; after that everybody with ZavoVST can load it.");
    w->addTextEditor ("name", processor.programs.presetName, "Preset name");
    w->addTextEditor ("author", author, "Your (artist) name");
    w->addComboBox ("cat", zavo::shareCategories(), "Category");
    // Selects the first category in advance, so that pressing Share at once still sends one. No
    // notification is sent, as this is not a choice by the user.
    if (auto* box = w->getComboBoxComponent ("cat"))
        box->setSelectedItemIndex (0, juce::dontSendNotification);
    w->addButton ("Share", 1, juce::KeyPress (juce::KeyPress::returnKey));
    w->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<ZavoContent> safe (this);
    // The final true makes the window delete itself once dismissed. That happens after the
    // callback has run, so the fields can still be read through w inside it, but w must not be
    // kept for later.
    w->enterModalState (true, juce::ModalCallbackFunction::create (
                                  [safe, w] (int result)
                                  {
                                      // Result 1 is the Share button. Cancel and Escape give 0 and
                                      // discard the input.
                                      if (result != 1 || safe == nullptr)
                                          return;
                                      const auto* box = w->getComboBoxComponent ("cat");
                                      safe->applyShare (w->getTextEditorContents ("name"),
                                                        w->getTextEditorContents ("author"),
                                                        box != nullptr ? box->getText() : juce::String ("Other"));
                                  }),
                        true);
}

void ZavoContent::applyShare (const juce::String& enteredName, const juce::String& enteredAuthor,
                              const juce::String& category)
{
    // Trimmed before the test, so a name made of spaces counts as empty. In that case nothing is
    // stored or sent.
    const auto name = enteredName.trim(), author = enteredAuthor.trim();
    if (name.isEmpty() || author.isEmpty())
    {
        showMessage ("Share preset", "Fill in a preset name and your name.", true);
        return;
    }
    // Stored before the request starts, so the name is remembered even when sending fails.
    zplat::replaceFileAtomically (authorFile(), author);

    juce::String xml;
    if (auto state = processor.createStateXml())
    {
        // The entered name goes into the XML that is sent; the processor's own preset name is not
        // set here.
        state->setAttribute ("presetName", name);
        // One line without an XML declaration, so the text holds just the state element.
        xml = state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    const zavo::OnlineJob::Service service {zavo::onlinePresetsUrl(), job().cancelFlag()};
    juce::Component::SafePointer<ZavoContent> safe (this);
    // The work function has its own copies of the texts and uses neither this component nor the
    // processor, so closing the editor cannot pull data from under it. The result function does
    // touch the component and therefore checks its SafePointer first.
    job().start (
        [service, name, author, category, xml]
        {
            juce::String error;
            zavo::OnlineJob::share (service, name, author, category, xml, error);
            return juce::var (error);
        },
        [safe] (const juce::var& result)
        {
            if (safe == nullptr)
                return;
            // The var holds nothing but the error text, and an empty one means the preset was
            // accepted for sending.
            const auto error = result.toString();
            if (error.isNotEmpty())
                safe->showMessage ("Share preset", error, true);
            else
                safe->showMessage ("Share preset",
                                   "Thank you! Your preset is sent. It appears in Online presets as soon as Zavo has "
                                   "approved it.",
                                   false);
        });
}

// First step of three: fetch the list, let showOnlineMenu offer it, then let downloadOnline fetch
// the chosen preset. The error travels inside the result, so failures are reported in
// showOnlineMenu and not here.
void ZavoContent::browseOnline()
{
    const zavo::OnlineJob::Service service {zavo::onlinePresetsUrl(), job().cancelFlag()};
    juce::Component::SafePointer<ZavoContent> safe (this);
    job().start (
        [service]
        {
            juce::String error;
            const auto presets = zavo::OnlineJob::list (service, error);
            return object ({{"error", error}, {"list", presets}});
        },
        [safe] (const juce::var& result)
        {
            if (safe != nullptr)
                safe->showOnlineMenu (result);
        });
}

// Builds the menu and fills choices with the id and name of each entry, in list order. The caller
// needs both: the menu returns a number, and choices turns that number back into a preset.
juce::PopupMenu ZavoContent::onlineMenu (const juce::var& result,
                                         std::vector<std::pair<juce::String, juce::String>>& choices) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Online presets (ZavoCUT)");
    const auto entries = zavo::onlineEntries (result.getProperty ("list", {}));
    // Cleared first, so that numbers cannot point at entries of an earlier list.
    choices.clear();
    for (const auto& e : entries)
        choices.emplace_back (e.id, e.name);
    if (entries.empty())
    {
        // A disabled notice. Its id is -1 because 0 is what a menu returns when nothing is chosen.
        menu.addItem (-1, "No online presets yet", false);
        return menu;
    }
    for (const auto& group : zavo::onlineMenu (entries))
    {
        juce::PopupMenu sub;
        // The numbers come from the grouping and not from the place within a submenu, since
        // showOnlineMenu uses them as positions in the whole list.
        for (const auto& [number, text] : group.items)
            sub.addItem (number, text);
        menu.addSubMenu (group.category, sub, true);
    }
    return menu;
}

void ZavoContent::showOnlineMenu (const juce::var& result)
{
    const auto error = result.getProperty ("error", {}).toString();
    // Tested before the menu is built; otherwise a failed request would look like a server without
    // presets.
    if (error.isNotEmpty())
    {
        showMessage ("Online presets", error, true);
        return;
    }
    // Shared ownership keeps the list alive until the menu answers, which is after this method has
    // returned.
    auto choices = std::make_shared<std::vector<std::pair<juce::String, juce::String>>>();
    const auto menu = onlineMenu (result, *choices);
    juce::Component::SafePointer<ZavoContent> safe (this);
    showMenu (menu, menuButton,
              [safe, choices] (int id)
              {
                  // Menu numbers start at 1 and the vector at 0, so choosing number 3 reads
                  // choices[2]. The range test also drops the 0 of a dismissed menu.
                  if (safe != nullptr && id >= 1 && id <= (int) choices->size())
                      safe->downloadOnline ((*choices)[(size_t) id - 1].first, (*choices)[(size_t) id - 1].second);
              });
}

// The request needs just the id. The name travels with the result function, because applyDownload
// uses it as the preset name and to derive the file.
void ZavoContent::downloadOnline (const juce::String& id, const juce::String& name)
{
    const zavo::OnlineJob::Service service {zavo::onlinePresetsUrl(), job().cancelFlag()};
    juce::Component::SafePointer<ZavoContent> safe (this);
    job().start (
        [service, id]
        {
            juce::String error;
            const auto xml = zavo::OnlineJob::get (service, id, error);
            return object ({{"error", error}, {"xml", xml}});
        },
        [safe, name] (const juce::var& result)
        {
            if (safe != nullptr)
                safe->applyDownload (result, name);
        });
}

// Works in a fixed order: check for a request error, parse, load into the processor, then save.
// Saving comes last, so a reply that cannot be loaded leaves no file among the user's presets.
void ZavoContent::applyDownload (const juce::var& result, const juce::String& name)
{
    auto error = result.getProperty ("error", {}).toString();
    std::unique_ptr<juce::XmlElement> element;
    if (error.isEmpty())
    {
        // The reply is data only: parsed through the guarded entry and applied as a state.
        element = zplat::parseXmlText (result.getProperty ("xml", {}).toString(), zplat::textLimits::preset);
        // The null test must come first, as the element is dereferenced right after it. Both
        // failures give the same message.
        if (element == nullptr || ! processor.loadPresetXml (*element, name))
            error = "This preset could not be loaded.";
    }
    if (error.isNotEmpty())
    {
        showMessage ("Online presets", error, true);
        return;
    }

    const auto file = zavo::onlinePresetFile (name);
    // An empty File means there is no place to save it. The sound stays loaded, but no preset file
    // is written and the list is unchanged.
    if (file == juce::File())
        return;
    // The file's name can differ from the online name, so the name actually used on disk is
    // written into the XML and shown by the processor. This keeps the displayed preset and the
    // saved one under one name.
    const auto kept = file.getFileNameWithoutExtension();
    element->setAttribute ("presetName", kept);
    zavo::userPresets::write (file, *element);
    processor.setPresetName (kept);
    // After the write, so that the new file can be found when the list is read again.
    refreshPresetList();
}

//==============================================================================
void ZavoContent::refreshUpdateButton()
{
    // Can be called repeatedly: it does nothing until the check has finished, nor once the button
    // is showing. The finished flag is tested before version and url are read, so a half-filled
    // result is not used.
    if (updateSource == nullptr || updateButton.isVisible() || ! updateSource->finished.load())
        return;
    const auto& version = updateSource->version;
    // The button appears just for a version newer than the running one that comes with an https
    // address; otherwise it stays hidden without a message.
    if (version.isEmpty() || ! zavo::UpdateInfo::newer (version, zavo::UpdateInfo::ownVersion)
        || ! updateSource->url.startsWith ("https://"))
        return;
    updateButton.setButtonText ("v" + version);
    updateButton.setTooltip ("ZavoVST " + version + " is available. Click to download.");
    updateButton.setColour (juce::TextButton::textColourOffId, zui::Colours::filter);
    updateButton.setVisible (true);
}

//==============================================================================
void ZavoContent::showCompileForDialog()
{
    // Runs in three steps that each answer later: this dialog, then the photo chooser, then
    // makeGift. Each callback checks the SafePointer again, because the editor can be closed
    // between any two of them.
    auto* w = dialog ("Compile for...",
                                     "Make a personal ZavoVST edition as a gift.\n"
                                     "Your current sound, drums, mixer, colours and transparency are packed in, "
                                     "together with a personal background photo that always stays.\n"
                                     "The zip lands in Documents/ZavoVST/Gifts.");
    w->addTextEditor ("to", {}, "For (name)");
    w->addTextEditor ("from", {}, "From");
    w->addTextEditor ("msg", {}, "Message (optional)");
    w->addButton ("Choose photo + make", 1, juce::KeyPress (juce::KeyPress::returnKey));
    w->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<ZavoContent> safe (this);
    w->enterModalState (
        true, juce::ModalCallbackFunction::create (
                  [safe, w] (int result)
                  {
                      if (result != 1 || safe == nullptr)
                          return;
                      // Copied out now because the window is deleted after this callback, while
                      // the chooser needs the texts later.
                      const auto to = w->getTextEditorContents ("to"), from = w->getTextEditorContents ("from"),
                                 message = w->getTextEditorContents ("msg");
                      // Uses the same member as choosePhoto, which keeps the chooser alive while
                      // its dialog is open. Opening one replaces the other.
                      safe->photoChooser = std::make_unique<juce::FileChooser> (
                          "Personal background photo for " + to,
                          juce::File::getSpecialLocation (juce::File::userPicturesDirectory), "*.jpg;*.jpeg;*.png",
                          true);
                      safe->photoChooser->launchAsync (
                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe, to, from, message] (const juce::FileChooser& chooser)
                          {
                              const auto photo = chooser.getResult();
                              // A cancelled chooser gives an empty File, which does not exist as a
                              // file, so the gift is dropped without a message.
                              if (safe == nullptr || ! photo.existsAsFile())
                                  return;
                              juce::File zip;
                              // Fills in zip through the reference. The path is used for the
                              // message and for revealFile after the result has been checked.
                              const auto made = safe->makeGift (to, from, message, photo, zip);
                              if (made.failed())
                              {
                                  safe->showMessage ("Compile for...", made.getErrorMessage(), true);
                                  return;
                              }
                              safe->showMessage ("Gift ready",
                                                 "Made: " + zip.getFileName() + "\nin Documents/ZavoVST/Gifts\n\n"
                                                     + "The photo of " + to + " always stays in this edition.",
                                                 false);
                              safe->revealFile (zip);
                          });
                  }),
        true);
}

// Collects the look and the sound as they are at this moment and passes them to the gift builder.
// Success or failure comes back as the Result.
juce::Result ZavoContent::makeGift (const juce::String& to, const juce::String& from, const juce::String& message,
                                    const juce::File& photo, juce::File& zip)
{
    zavo::gift::Request request;
    request.to = to;
    request.from = from;
    request.message = message;
    request.photo = photo;
    // Taken from the live values and not from a settings file. The current dimming therefore also
    // applies to the new photo in the gift.
    request.settings = std::make_unique<juce::XmlElement> ("ZavoVSTSettings");
    request.settings->setAttribute ("bgDim", bgDim);
    request.settings->setAttribute ("panelAlpha", zui::panelAlpha);
    request.settings->setAttribute ("theme", zui::theme);
    request.settings->setAttribute ("scale", ZavoVSTEditor::savedScale());
    request.state = processor.createStateXml();
    // The running format decides where the plugin and app files to be packed are taken from.
    const auto sources = zavo::gift::sourcesFor (processor.wrapperType);
    return zavo::gift::build (request, sources.plugin, sources.app, giftManual(), zip);
}
