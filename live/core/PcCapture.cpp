/*
 * Gives the shared recorder two variants, one per namespace, which differ in thread name and in
 * the data folder below Documents.
 */
#include "live/core/PcCapture.h"

namespace zavo
{
    PcCapture::PcCapture (Backend b) : zlive::CaptureRecorder (variant(), std::move (b)) {}
    zlive::CaptureRecorder::Variant PcCapture::variant() { return { "ZavoVST PC REC", "ZavoVST" }; }
}

namespace svx::zavo
{
    PcCapture::PcCapture (Backend b) : zlive::CaptureRecorder (variant(), std::move (b)) {}
    zlive::CaptureRecorder::Variant PcCapture::variant() { return { "Sorvantix PC REC", "Sorvantix" }; }
}
