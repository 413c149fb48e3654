#include "PluginProcessor.h"

// The song page's operations. The song does the work under its own lock; the processor adds the
// transport it owns.

void ZavoVSTProcessor::songAddBlock (int i)
{
    song.addBlock (i);
}

void ZavoVSTProcessor::songDuplicateBlock (int i)
{
    song.duplicateBlock (i);
}

void ZavoVSTProcessor::songDeleteBlock (int i)
{
    song.deleteBlock (i);
}

void ZavoVSTProcessor::songMoveBlock (int i, int delta)
{
    song.moveBlock (i, delta);
}

void ZavoVSTProcessor::songSetBlock (int i, int bars, int synthSlot, int drumSlot)
{
    song.setBlock (i, bars, synthSlot, drumSlot);
}

void ZavoVSTProcessor::songClearLane (int i)
{
    song.clearLane (i);
}

void ZavoVSTProcessor::songClearAll()
{
    song.clearAll();
}

void ZavoVSTProcessor::songDrawLane (int i, double beatA, double beatB, float valueA, float valueB)
{
    song.drawLane (i, beatA, beatB, valueA, valueB);
}

void ZavoVSTProcessor::songPlayFrom (int i)
{
    // The next audio block takes the start beat: while the host is stopped it becomes the
    // internal clock's position, and the clock starts here.
    song.playFrom (i, hostPlaying.load(), clockRunning);
}

juce::StringArray ZavoVSTProcessor::songLaneNames() const
{
    // No lock: every writer of the lanes runs on the message thread, like the caller.
    return song.laneNames();
}
