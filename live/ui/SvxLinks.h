#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace svx
{
    // How the module hands a folder or a web address to the desktop: an argument list, never a
    // shell. Tests replace it to see what would be opened.
    std::function<bool (const juce::String&)>& shellOpen();

    // The maker's web tool: its address is a setting (webtool.xml in the data folder, attribute
    // "url"), empty by default. Only an https address is ever opened.
    juce::String webToolAddress();
    void setWebToolAddress (const juce::String& url);
    bool isOpenableWebAddress (const juce::String& url);
    bool openWebTool();

    // Shows the module's data folder in the file browser, creating it when it is missing.
    bool openDataFolder();
}
