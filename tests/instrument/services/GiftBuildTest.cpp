/*
 * Runs the gift builder from end to end on tiny program files and checks the zip, the folders and
 * the error text it leaves behind. A request with recipient, sender, message, photo, settings and
 * sound goes into build, which returns a result and sets the zip file. The tests unpack that zip,
 * write its program entries back to files and read the payload out of them. TMPDIR is state of the
 * whole process, so the fixture changes it for one test and puts it back. The last test takes the
 * same path from the editor's content and then opens the dialog for the fields.
 */
#include "instrument/PluginProcessor.h"
#include "instrument/services/Gift.h"
#include "tests/instrument/ui/PresetBrowserFixture.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
    // Builds gift editions from small program files the test writes, with TMPDIR pointing at a
    // folder of the test's own, so that the staging folders can be counted.
    class GiftBuild : public ztest::BrowserTest
    {
    protected:
        // The base fixture and the file members are ready when this body runs, so it only has to
        // fill the files and redirect TMPDIR.
        GiftBuild()
        {
            // Kept for the destructor; without it, later tests in the same process would go on
            // using this test's folder.
            if (const char* t = std::getenv ("TMPDIR"))
                savedTmp = t;
            tmp.createDirectory();
            ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
            // The two programs differ in length, 20 and 34 bytes, so that a mix-up of plugin and
            // stand-alone shows in the size checks.
            plugin.replaceWithText ("PLUGIN PROGRAM BYTES");
            app.replaceWithText ("APP PROGRAM BYTES, A LITTLE LONGER");
            manual.replaceWithText ("<html>Handleiding</html>");
        }

        ~GiftBuild() override
        {
            // With no saved value the variable is removed, not set to an empty string.
            if (savedTmp.isNotEmpty())
                ::setenv ("TMPDIR", savedTmp.toRawUTF8(), 1);
            else
                ::unsetenv ("TMPDIR");
        }

        // Writes a gradient of the given size into the temporary home. The flag alone picks the
        // format; the extension in the name has no say in it.
        juce::File photo (const juce::String& name, int w, int h, bool png = false)
        {
            juce::Image image (juce::Image::RGB, w, h, true);
            {
                // The graphics context ends with this block, so the drawing is over before the
                // image is encoded.
                juce::Graphics g (image);
                g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::navy,
                                                         (float) w, (float) h, false));
                g.fillAll();
            }
            auto f = tempHome.home().getChildFile (name);
            // A file stream opens an existing file at its end. Without the delete, a second
            // picture of the same name would land behind the first.
            f.deleteFile();
            juce::FileOutputStream out (f);
            if (png)
                juce::PNGImageFormat().writeImageToStream (image, out);
            else
                juce::JPEGImageFormat().writeImageToStream (image, out);
            // The stream is flushed and closed on the way out, before the caller can open the
            // file.
            return f;
        }

        // Makes a complete request with its own settings and sound trees. Sender and message have
        // blanks around them on purpose: the tests expect them trimmed in the read-me and in the
        // payload.
        zavo::gift::Request request (const juce::String& to, const juce::File& picture)
        {
            zavo::gift::Request r;
            r.to = to;
            r.from = " Jan ";
            r.message = "  Veel plezier!\nMet de acid.  ";
            r.photo = picture;
            r.settings = std::make_unique<juce::XmlElement> ("ZavoVSTSettings");
            r.settings->setAttribute ("bgDim", 0.4);
            r.settings->setAttribute ("panelAlpha", 0.5);
            r.settings->setAttribute ("theme", 2);
            r.settings->setAttribute ("scale", 0.86);
            r.state = proc->createStateXml();
            // A mark to recognise the sound by when it is read back from a finished program file.
            r.state->setAttribute ("presetName", "Gift Sound");
            return r;
        }

        // Looks at direct children of the test's TMPDIR only, by the prefix of their names.
        int stagingFolders() const { return tmp.findChildFiles (juce::File::findDirectories, false, "ZavoVSTGift_*").size(); }

        juce::File gifts() const { return tempHome.documents().getChildFile ("ZavoVST/Gifts"); }

        // The zip's entries by name with their bytes, and the Unix modes of the program files.
        struct Unpacked
        {
            juce::StringArray names;
            std::map<juce::String, juce::MemoryBlock> bytes;
            std::map<juce::String, juce::uint32> modes;
        };

        // Reads the whole archive into memory and keeps the names in archive order. An entry whose
        // stream cannot be opened still gets its name and an empty block, so a test fails on the
        // contents and not on a null pointer.
        static Unpacked unpack (const juce::File& zipFile)
        {
            Unpacked u;
            juce::ZipFile zip (zipFile);
            for (int i = 0; i < zip.getNumEntries(); ++i)
            {
                const auto* e = zip.getEntry (i);
                u.names.add (e->filename);
                // The upper 16 bits of the attributes hold the Unix mode. The mask drops the file
                // type, so 0100755 becomes 0755.
                u.modes[e->filename] = (e->externalFileAttributes >> 16) & 07777;
                std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
                juce::MemoryBlock b;
                if (in != nullptr)
                    in->readIntoMemoryBlock (b);
                u.bytes[e->filename] = b;
            }
            return u;
        }

        // Stays empty when TMPDIR was not set.
        juce::String savedTmp;
        // This path and those below are made from tempHome, which belongs to the base fixture and
        // so exists before them.
        juce::File tmp { tempHome.home().getChildFile ("tmp") };
        juce::File plugin { tempHome.home().getChildFile ("ZavoVST.so") };
        juce::File app { tempHome.home().getChildFile ("ZavoVST-app") };
        juce::File manual { tempHome.home().getChildFile ("manual.html") };
        // Never created; it is passed wherever a file has to be absent.
        juce::File missing { tempHome.home().getChildFile ("missing") };
    };

    // The checks come first, in order, and touch no file.
    TEST_F (GiftBuild, ChecksComeFirstInOrder)
    {
        const auto jpeg = photo ("p.jpg", 64, 40);
        auto notImage = tempHome.home().getChildFile ("not-a-photo.jpg");
        notImage.replaceWithText ("this is no picture");
        struct Case
        {
            const char* to;
            juce::File picture, plugin, app;
            const char* error;
        };
        // Rows with several faults pin down the order: the first lacks recipient, photo and
        // programs, and must report the recipient. The folder tmp shows that a directory does not
        // pass for a photo or a program. The last row has a photo file that exists but does not
        // decode.
        const Case cases[] = {
            {"   ", missing, missing, missing, "Vul in voor wie het cadeau is."},
            {"", jpeg, plugin, app, "Vul in voor wie het cadeau is."},
            {"Anna", missing, missing, missing, "Kies een achtergrondfoto."},
            {"Anna", tmp, plugin, app, "Kies een achtergrondfoto."},
            {"Anna", jpeg, missing, missing, "ZavoVST-bestand niet gevonden."},
            {"Anna", jpeg, tmp, tmp, "ZavoVST-bestand niet gevonden."},
            {"Anna", notImage, plugin, app, "De foto kan niet worden gelezen."},
        };
        for (const auto& c : cases)
        {
            juce::File zip;
            const auto result = zavo::gift::build (request (c.to, c.picture), c.plugin, c.app, manual, zip);
            EXPECT_EQ (result.getErrorMessage(), c.error) << c.to;
            // On failure the output argument keeps its default value, so a caller finds no path to
            // a zip that was not made.
            EXPECT_EQ (zip, juce::File());
        }
        // Not even the target folder may be created before the checks have passed.
        EXPECT_FALSE (gifts().exists());
        EXPECT_EQ (stagingFolders(), 0);
    }

    // A whole gift: the entries, program files carrying the payload (the photo at 2400 x 1500),
    // executables of mode 0755, the read-me's bytes; numbered zips for the same recipient; the
    // staging folder is gone afterwards.
    TEST_F (GiftBuild, BuildsTheZipWithPayloadAndReadMe)
    {
        juce::File zip;
        // Both sides of the photo are halved, 4800 x 3000 to 2400 x 1500, which keeps its
        // proportions. The blanks around the recipient must show up neither in the zip's name nor
        // in the payload.
        const auto result = zavo::gift::build (request ("  Anna  ", photo ("big.jpg", 4800, 3000)), plugin, app, manual, zip);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (zip, gifts().getChildFile ("ZavoVST voor Anna.zip"));
        EXPECT_EQ (stagingFolders(), 0);

        auto u = unpack (zip);
        auto names = u.names;
        // Sorted, so that this check does not depend on the order in which the builder adds the
        // entries.
        names.sort (false);
        EXPECT_EQ (names, juce::StringArray ({"ZavoVST voor Anna/Handleiding.html", "ZavoVST voor Anna/LEESMIJ.txt",
                                             "ZavoVST voor Anna/ZavoVST",
                                             "ZavoVST voor Anna/ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so"}));
        EXPECT_EQ (u.modes["ZavoVST voor Anna/ZavoVST"], 0755u);
        EXPECT_EQ (u.modes["ZavoVST voor Anna/ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so"], 0755u);
        EXPECT_EQ (u.bytes["ZavoVST voor Anna/Handleiding.html"].toString(), "<html>Handleiding</html>");

        const auto readMe = u.bytes["ZavoVST voor Anna/LEESMIJ.txt"];
        // The lone line feed inside the message has become a carriage return and line feed like
        // the rest of the read-me, while the payload below keeps it as it was.
        EXPECT_EQ (readMe.toString(), "ZavoVST - speciaal voor Anna\r\nVan: Jan\r\n\r\nVeel plezier!\r\nMet de acid.\r\n\r\n"
                                      "Installeren:\r\n1. Sluit FL Studio (of je andere DAW).\r\n"
                                      "2. Kopieer de map \"ZavoVST.vst3\" naar ~/.vst3/\r\n"
                                      "3. FL Studio > Options > Manage plugins > Find more plugins.\r\n"
                                      "Zonder DAW: start ZavoVST (stand-alone).\r\n");
        // 0xef would be the first byte of a UTF-8 byte order mark; the read-me has to start with
        // its text.
        EXPECT_NE (static_cast<const unsigned char*> (readMe.getData())[0], 0xef);

        // The program files: the original bytes, then the payload the reader understands.
        const auto so = tempHome.home().getChildFile ("out.so");
        // cleanSize and read work on files, so the unpacked bytes go back to disk first.
        so.replaceWithData (u.bytes["ZavoVST voor Anna/ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so"].getData(),
                            u.bytes["ZavoVST voor Anna/ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so"].getSize());
        // The clean size is the place where the payload begins, here after the 20 bytes of the
        // original program.
        EXPECT_EQ (zavo::gift::cleanSize (so), plugin.getSize());
        EXPECT_TRUE (so.loadFileAsString().startsWith ("PLUGIN PROGRAM BYTES"));
        const auto info = zavo::gift::read (so);
        EXPECT_TRUE (info.isGift);
        EXPECT_EQ (info.to, "Anna");
        EXPECT_EQ (info.from, "Jan");
        EXPECT_EQ (info.message, "Veel plezier!\nMet de acid.");
        EXPECT_EQ (info.background.getWidth(), 2400);
        EXPECT_EQ (info.background.getHeight(), 1500);
        ASSERT_NE (info.settings, nullptr);
        EXPECT_EQ (info.settings->getIntAttribute ("theme"), 2);
        EXPECT_DOUBLE_EQ (info.settings->getDoubleAttribute ("bgDim"), 0.4);
        ASSERT_NE (info.state, nullptr);
        EXPECT_EQ (info.state->getStringAttribute ("presetName"), "Gift Sound");

        const auto exe = tempHome.home().getChildFile ("out-app");
        exe.replaceWithData (u.bytes["ZavoVST voor Anna/ZavoVST"].getData(), u.bytes["ZavoVST voor Anna/ZavoVST"].getSize());
        EXPECT_EQ (zavo::gift::cleanSize (exe), app.getSize());
        EXPECT_EQ (zavo::gift::read (exe).to, "Anna");

        // A gift of that gift carries only its own payload: one trailer.
        juce::File second;
        auto again = request ("Bert", photo ("small.png", 300, 200, true));
        // An empty message and a blank sender leave no lines in the read-me: after the heading
        // come one empty line and the instructions.
        again.message = {};
        again.from = "  ";
        // The plugin source is now itself a gift. Stand-alone and manual are absent, which does
        // not fail the build but leaves their entries out.
        ASSERT_TRUE (zavo::gift::build (again, so, missing, missing, second).wasOk());
        auto v = unpack (second);
        EXPECT_EQ (v.names, juce::StringArray ({"ZavoVST voor Bert/LEESMIJ.txt",
                                               "ZavoVST voor Bert/ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so"}));
        EXPECT_EQ (v.bytes["ZavoVST voor Bert/LEESMIJ.txt"].toString().upToFirstOccurrenceOf ("Installeren", false, false),
                   "ZavoVST - speciaal voor Bert\r\n\r\n");
        const auto& nested = v.bytes["ZavoVST voor Bert/ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so"];
        int trailers = 0;
        const auto* b = static_cast<const char*> (nested.getData());
        // Writing the bound as i + 8 keeps the compare inside the block and cannot wrap below
        // zero, as size - 8 would for a block of under 8 bytes. A payload carried over from the
        // first gift would raise the count above 1.
        for (size_t i = 0; i + 8 <= nested.getSize(); ++i)
            trailers += std::memcmp (b + i, "ZAVOGIFT", 8) == 0 ? 1 : 0;
        EXPECT_EQ (trailers, 1);
        const auto nestedFile = tempHome.home().getChildFile ("nested.so");
        nestedFile.replaceWithData (nested.getData(), nested.getSize());
        // Back to the 20 bytes of the first program, not the size of the gift it was made from.
        EXPECT_EQ (zavo::gift::cleanSize (nestedFile), plugin.getSize());
        const auto bert = zavo::gift::read (nestedFile);
        EXPECT_EQ (bert.to, "Bert");
        // A small photo keeps its size; it is not scaled up.
        EXPECT_EQ (bert.background.getWidth(), 300);

        // The same recipient again: " (2)", then " (3)".
        for (const auto* expected : {"ZavoVST voor Anna (2).zip", "ZavoVST voor Anna (3).zip"})
        {
            juce::File next;
            // Zips that are already there are not overwritten: the plain name was taken above, and
            // the first round takes " (2)", which leaves " (3)" for the second.
            ASSERT_TRUE (zavo::gift::build (request ("Anna", photo ("w.jpg", 2400, 900)), plugin, app, manual, next).wasOk());
            EXPECT_EQ (next.getFileName(), expected);
        }
        EXPECT_EQ (stagingFolders(), 0);
        // One zip for each of the two recipients, plus the two numbered ones.
        EXPECT_EQ (gifts().findChildFiles (juce::File::findFiles, false).size(), 4);
    }

    // A zip that cannot be written fails the build and still removes the staging folder.
    TEST_F (GiftBuild, FailedZipRemovesTheStagingFolder)
    {
        gifts().getParentDirectory().createDirectory();
        // A plain file under the folder's name makes it impossible to create the folder or a zip
        // in it. The request itself is valid, so the build gets past its checks and fails only at
        // the writing.
        gifts().replaceWithText ("a file where the folder belongs");
        juce::File zip;
        const auto result = zavo::gift::build (request ("Anna", photo ("p.jpg", 64, 40)), plugin, app, manual, zip);
        EXPECT_EQ (result.getErrorMessage(), "Kon het zip-bestand niet schrijven.");
        EXPECT_EQ (zip, juce::File());
        EXPECT_EQ (stagingFolders(), 0);
        // The file in the way must survive the failed build unchanged.
        EXPECT_EQ (gifts().loadFileAsString(), "a file where the folder belongs");
    }

    // A program file that cannot be read fails the copy and still removes the staging folder.
    TEST_F (GiftBuild, FailedCopyRemovesTheStagingFolder)
    {
        if (::geteuid() == 0)
            GTEST_SKIP() << "file permissions do not stop root";
        // With mode 0 the file still exists, so it passes the check for a missing program and the
        // failure comes at the copy.
        ASSERT_EQ (::chmod (plugin.getFullPathName().toRawUTF8(), 0), 0);
        juce::File zip;
        const auto result = zavo::gift::build (request ("Anna", photo ("p.jpg", 64, 40)), plugin, app, manual, zip);
        // The two escaped bytes are one accented letter in UTF-8. juce::String expects ASCII from
        // a plain char pointer, so the encoding has to be named.
        EXPECT_EQ (result.getErrorMessage(), juce::String (juce::CharPointer_UTF8 ("Kon de plugin niet kopi\xc3\xab" "ren.")));
        EXPECT_EQ (stagingFolders(), 0);
        EXPECT_FALSE (gifts().getChildFile ("ZavoVST voor Anna.zip").exists());
        ::chmod (plugin.getFullPathName().toRawUTF8(), 0644);
    }

    // The content's gift carries its settings and sound; the dialog asks for the three fields.
    TEST_F (GiftBuild, ContentPacksItsSettingsAndTheDialogAsksForTheFields)
    {
        auto c = make();
        c->bgDim = 0.45f;
        // With no wrapper running, neither source is the running program: the plugin is looked for
        // in its bundle and the stand-alone in Documents. Under VST3 or stand-alone the running
        // file itself is the source for its own kind.
        const auto sources = zavo::gift::sourcesFor (juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_TRUE (sources.plugin.getFullPathName().endsWith ("ZavoVST.vst3/Contents/x86_64-linux/ZavoVST.so"));
        EXPECT_NE (sources.plugin, juce::File::getSpecialLocation (juce::File::currentExecutableFile));
        EXPECT_EQ (sources.app, tempHome.documents().getChildFile ("ZavoVST/Standalone/ZavoVST"));
        EXPECT_EQ (zavo::gift::sourcesFor (juce::AudioProcessor::wrapperType_VST3).plugin,
                   juce::File::getSpecialLocation (juce::File::currentExecutableFile));
        EXPECT_EQ (zavo::gift::sourcesFor (juce::AudioProcessor::wrapperType_Standalone).app,
                   juce::File::getSpecialLocation (juce::File::currentExecutableFile));

        // Inside the workstation the stand-alone copy in Documents is the source.
        app.copyFileTo (sources.app.getParentDirectory().getChildFile ("ZavoVST"));
        sources.app.getParentDirectory().createDirectory();
        app.copyFileTo (sources.app);
        juce::File zip;
        // Empty sender and message are allowed; only the recipient is filled in.
        const auto made = c->makeGift ("Cas", {}, {}, photo ("p.jpg", 64, 40), zip);
        ASSERT_TRUE (made.wasOk()) << made.getErrorMessage();
        const auto u = unpack (zip);
        // Has to hold before the lookups below, because at() throws on a name that is not in the
        // map.
        ASSERT_TRUE (u.names.contains ("ZavoVST voor Cas/ZavoVST"));
        const auto exe = tempHome.home().getChildFile ("cas-app");
        exe.replaceWithData (u.bytes.at ("ZavoVST voor Cas/ZavoVST").getData(), u.bytes.at ("ZavoVST voor Cas/ZavoVST").getSize());
        const auto info = zavo::gift::read (exe);
        ASSERT_NE (info.settings, nullptr);
        // bgDim is a float, and 0.45f widened to double is not exactly 0.45, hence the tolerance.
        EXPECT_NEAR (info.settings->getDoubleAttribute ("bgDim"), 0.45, 1e-6);
        // The default of -1 keeps a missing attribute from passing as theme 0.
        EXPECT_EQ (info.settings->getIntAttribute ("theme", -1), zui::theme);
        ASSERT_NE (info.state, nullptr);
        EXPECT_EQ (info.state->getStringAttribute ("presetName"), proc->programs.presetName);

        // Declared after the content and so destroyed before it. Adding the content as a child
        // does not hand over ownership.
        juce::Component window;
        window.setBounds (0, 0, 1480, 1092);
        window.addAndMakeVisible (*c);
        window.addToDesktop (0);
        c->showCompileForDialog();
        // Waits with the message loop running, for at most 3000 ms, until the dialog is up. The
        // steps below need it, so a timeout ends the test.
        ASSERT_TRUE (ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 3000));
        auto* w = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (w, nullptr);
        EXPECT_EQ (w->getName(), "Compile for...");
        for (const auto* field : {"to", "from", "msg"})
        {
            // Comes before the check of the text, because a field that does not exist also reads
            // as an empty string.
            ASSERT_NE (w->getTextEditor (field), nullptr) << field;
            EXPECT_EQ (w->getTextEditorContents (field), "") << field;
        }
        // Leaves the dialog with result 0, after which no photo chooser may have been opened. The
        // loop then runs on until the dialog is gone, so that its closing is handled before the
        // check.
        w->exitModalState (0);
        ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 3000);
        EXPECT_EQ (c->photoChooser, nullptr);
    }
}
