/*
 * Keeps the web tool's address in a small XML file and hands that address or the data folder to
 * the desktop. Both open functions go through the replaceable function in shellOpen() and return
 * its result.
 */
#include "live/ui/SvxLinks.h"

#include "live/core/SvxAtemClient.h"
#include "platform/Files.h"

namespace svx
{
    namespace
    {
        juce::File webToolFile() { return zatem::AtemClient::folder().getChildFile ("webtool.xml"); }
    }

    std::function<bool (const juce::String&)>& shellOpen()
    {
        // One shared function object, returned by reference, so assigning to it changes the opener
        // for all later calls.
        static std::function<bool (const juce::String&)> open = [] (const juce::String& target) { return zplat::openInShell (target); };
        return open;
    }

    juce::String webToolAddress()
    {
        // A file that cannot be parsed counts as no address.
        if (auto xml = zplat::parseXmlFile (webToolFile()))
            return xml->getStringAttribute ("url").trim();
        return {};
    }

    void setWebToolAddress (const juce::String& url)
    {
        juce::XmlElement xml ("SorvantixWebTool");
        xml.setAttribute ("url", url.trim());
        zplat::replaceFileAtomically (webToolFile(), xml.toString());
    }

    bool isOpenableWebAddress (const juce::String& url)
    {
        const auto u = url.trim();
        if (! u.startsWithIgnoreCase ("https://") || u.length() <= 8)
            return false;
        // Spaces and control characters inside the address are refused too; those at the ends were
        // trimmed off.
        for (auto c : u)
            if (c <= ' ' || c == 0x7f)
                return false;
        return true;
    }

    bool openWebTool()
    {
        const auto url = webToolAddress();
        // The check comes before the opener and is made on the stored text, because
        // setWebToolAddress saves whatever it is given.
        return isOpenableWebAddress (url) && shellOpen() (url);
    }

    bool openDataFolder()
    {
        const auto dir = zatem::AtemClient::folder();
        dir.createDirectory();
        return shellOpen() (dir.getFullPathName());
    }
}
