#pragma once

#include <atomic>

// The built-in instrument's audio processor, played by every instrument and drum track. So far it
// holds only what the workstation engine talks to: the reset request that stop, panic and the
// launcher's stop raise and the instrument's next block takes.
class ZavoVSTProcessor
{
public:
    ZavoVSTProcessor() = default;
    virtual ~ZavoVSTProcessor() = default;

    std::atomic<bool> resetRequest { false };

private:
    ZavoVSTProcessor (const ZavoVSTProcessor&) = delete;
    ZavoVSTProcessor& operator= (const ZavoVSTProcessor&) = delete;
};
