#include "app/ui/StudioLogo.h"
#include "resources/BinaryData.h"

namespace zdaw
{
    juce::Image studioLogo()
    {
        static const juce::Image logo =
            juce::ImageFileFormat::loadFrom (BinaryData::zavostudio_logo_png, (size_t) BinaryData::zavostudio_logo_pngSize);
        return logo;
    }
}
