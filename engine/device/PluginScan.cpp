#include "engine/device/PluginScan.h"

#include "platform/Files.h"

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
                          const Progress& progress, const juce::StringArray& extraFolders)
    {
        for (auto* format : formats.getFormats())
        {
            if (! format->getName().containsIgnoreCase ("VST3"))
                continue;

            auto path = format->getDefaultLocationsToSearch();
            for (const auto& folder : extraFolders)
                if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
                    path.addIfNotAlreadyThere (juce::File (folder));

            juce::PluginDirectoryScanner scanner (list, *format, path, true, crashFile(), true);
            for (;;)
            {
                const auto next = scanner.getNextPluginFileThatWillBeScanned();
                if (progress && next.isNotEmpty())
                    progress (next);
                juce::String scanned;
                if (! scanner.scanNextFile (true, scanned))
                    break;
            }
        }

        save (list);
        return list.getNumTypes();
    }
}
