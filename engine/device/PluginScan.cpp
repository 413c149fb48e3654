/*
 * Carries a plug-in list between memory, an XML file and the plug-ins found on disk. The scanner
 * process loads the saved list, scans on top of it and saves after each file, so a crash costs no
 * result gathered before it. The text file next to the list then tells the next run which plug-in
 * was being scanned. The methods keep no state of their own and work on the list the caller hands
 * in.
 */
#include "engine/device/PluginScan.h"

#include "engine/DawEngine.h"
#include "platform/Files.h"

#include <cstdio>
#include <sys/resource.h>

namespace zdaw
{
    juce::File PluginScan::listFile()
    {
        return zplat::productFolder ("ZavoStudio").getChildFile ("plugins.xml");
    }

    juce::File PluginScan::crashFile()
    {
        return listFile().getSiblingFile ("plugin-scan-crash.txt");
    }

    bool PluginScan::load (juce::KnownPluginList& list)
    {
        const auto file = listFile();
        if (! file.existsAsFile())
            return false;
        auto xml = zplat::parseXmlFile (file, zplat::textLimits::pluginList);
        if (xml == nullptr)
            return false;
        list.recreateFromXml (*xml);
        // The list puts each type it reads in front of the ones before it, so a list read and
        // saved again would turn its order round on every start. Put it back in the file's order.
        const auto types = list.getTypes();
        // Only the types are dropped here; a blacklist read from the XML stays. A file holding A,
        // B, C is read as C, B, A, and adding those in turn gives A, B, C again.
        list.clear();
        for (const auto& type : types)
            list.addType (type);
        return true;
    }

    bool PluginScan::save (const juce::KnownPluginList& list)
    {
        auto xml = list.createXml();
        if (xml == nullptr)
            return false;
        return zplat::replaceFileAtomically (listFile(), xml->toString());
    }

    int PluginScan::scan (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list,
                             const Progress& progress, const juce::StringArray& extraFolders, bool saveEachFile)
    {
        for (auto* format : formats.getFormats())
        {
            if (! format->getName().containsIgnoreCase ("VST3"))
                continue;

            auto path = format->getDefaultLocationsToSearch();
            // Empty and relative entries are skipped, because juce::File needs an absolute path.
            for (const auto& folder : extraFolders)
                if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
                    path.addIfNotAlreadyThere (juce::File (folder));

            juce::PluginDirectoryScanner scanner (list, *format, path, true, crashFile(), true);
            for (;;)
            {
                // Empty when the format has no files to scan; the loop body still runs once and
                // scanNextFile then ends it.
                const auto next = scanner.getNextPluginFileThatWillBeScanned();
                if (progress && next.isNotEmpty())
                    progress (next);
                juce::String scanned;
                const bool more = scanner.scanNextFile (true, scanned);
                if (saveEachFile)
                    save (list);
                if (! more)
                    break;
            }
        }

        save (list);
        return list.getNumTypes();
    }

    int PluginScan::runScanProcess (const juce::StringArray& extraFolders)
    {
        // A plug-in that crashes here is expected now and then: no core file for it.
        rlimit noCore {};
        // Sets the soft and the hard limit to zero, for this process and its children.
        setrlimit (RLIMIT_CORE, &noCore);

        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        juce::KnownPluginList list;
        // The result can be ignored: with no readable file the scan simply starts from an empty
        // list.
        load (list);
        const int types = scan (formats, list, [] (const juce::String& file)
        {
            std::printf ("scan: %s\n", file.toRawUTF8());
            // Flushed at once, or a crash in the plug-in would lose the buffered line that names
            // it.
            std::fflush (stdout);
        }, extraFolders, true);
        DawEngine::log ("plugins gescand: " + juce::String (types));
        std::printf ("types: %d\n", types);
        std::fflush (stdout);
        return 0;
    }
}
