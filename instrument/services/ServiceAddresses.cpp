/*
 * Hands out the three configured addresses, trimmed so that a setting of blanks alone also counts
 * as empty.
 */
#include "instrument/services/ServiceAddresses.h"
#include "instrument/ServiceAddressSettings.h"

namespace zavo::serviceAddresses
{
    juce::String presetService() { return juce::String (ZAVO_PRESET_SERVICE_URL).trim(); }
    juce::String updateEndpoint() { return juce::String (ZAVO_UPDATE_ENDPOINT).trim(); }
    juce::String downloadPage() { return juce::String (ZAVO_DOWNLOAD_PAGE).trim(); }
}
