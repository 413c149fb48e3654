#pragma once

#include <juce_core/juce_core.h>

namespace zavo
{
    // The addresses of the maker's outside services, as the build was configured (the cache
    // settings ZAVO_PRESET_SERVICE_URL, ZAVO_UPDATE_ENDPOINT and ZAVO_DOWNLOAD_PAGE). No host is
    // built in: each is empty unless configured, and a user's override file in Documents/ZavoVST
    // can set the first two.
    namespace serviceAddresses
    {
        // The preset service, for example "https://host/zavovst/presets.php".
        juce::String presetService();

        // The update server's scheme and host, followed by "zavovst/version.json".
        juce::String updateEndpoint();

        // The download page opened when the update document gives no usable address.
        juce::String downloadPage();
    }
}
