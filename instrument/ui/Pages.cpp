/*
 * Maps a page number to a newly built page and passes its ownership to the caller. Pages keep a
 * reference to the processor, so it must outlive them.
 */
#include "instrument/ui/PageBase.h"
#include "instrument/ui/DrumPage.h"
#include "instrument/ui/FxPage.h"
#include "instrument/ui/MixerPage.h"
#include "instrument/ui/PadsPage.h"
#include "instrument/ui/RecPage.h"
#include "instrument/ui/AtemPage.h"
#include "instrument/ui/SongPage.h"
#include "instrument/ui/StreamPage.h"

namespace zui
{
    // Nothing is cached: asking twice for 3 gives two separate pages. Callers must be ready for
    // null.
    std::unique_ptr<PageBase> createPage (int type, ZavoVSTProcessor& processor)
    {
        switch (type)
        {
            // Each page of 2 to 9 joins here as it is built: 2 drums, 3 pads, 4 mixer, 5 effects,
            // 6 recorder, 7 switcher, 8 stream, 9 song.
            case 2: return std::make_unique<DrumPage> (processor);
            case 3: return std::make_unique<PadsPage> (processor);
            case 4: return std::make_unique<MixerPage> (processor);
            case 5: return std::make_unique<FxPage> (processor);
            case 6: return std::make_unique<RecPage> (processor);
            // Pages 7 and 8 also take the result of makeLiveLink, called afresh for each page
            // built.
            case 7: return std::make_unique<AtemPage> (processor, makeLiveLink (processor));
            case 8: return std::make_unique<StreamPage> (processor, makeLiveLink (processor));
            case 9: return std::make_unique<SongPage> (processor);
            default: return nullptr;
        }
    }
} // namespace zui
