/*
 * Finds text that does not fit by painting a component tree with recording on and reading back the
 * notes. paintAll() does the recorded painting for both public checks; drawnTexts() returns its
 * notes as they are, while textFaults() filters them, adds those of a walk over the tree and saves
 * a snapshot.
 */
#include "tests/support/TextFitCheck.h"
#include "tests/support/Snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <tuple>

namespace ztest
{
    namespace
    {
        // Paints each visible component with a size by itself, as the framework would inside its
        // parent, with the record's owner set to its path.
        void paintEach (juce::Component& c, const juce::String& path, juce::Image& scratch, bool root = false)
        {
            // The root is painted even while hidden. Any other hidden component, and any without a
            // size, is skipped together with its children.
            if (! (root || c.isVisible()) || c.getWidth() <= 0 || c.getHeight() <= 0)
                return;
            // One image serves the whole tree and only grows: 100 by 400 followed by 300 by 50
            // makes it 300 by 400.
            if (scratch.getWidth() < c.getWidth() || scratch.getHeight() < c.getHeight())
                scratch = juce::Image (juce::Image::ARGB, juce::jmax (scratch.getWidth(), c.getWidth()),
                                       juce::jmax (scratch.getHeight(), c.getHeight()), true);
            {
                // The scope ends this Graphics before the children are painted, because a larger
                // child replaces the image.
                juce::Graphics g (scratch);
                g.reduceClipRegion (c.getLocalBounds());
                zfit::setOwner (path);
                c.paint (g);
            }
            for (auto* child : c.getChildren())
                paintEach (*child, zfit::join (path, zfit::nameOf (*child)), scratch);
            {
                juce::Graphics g (scratch);
                g.reduceClipRegion (c.getLocalBounds());
                // The children have set the owner to their own paths, so it is set back before
                // painting over them.
                zfit::setOwner (path);
                c.paintOverChildren (g);
            }
        }

        std::vector<zfit::Note> paintAll (juce::Component& root)
        {
            const bool was = zfit::recording();
            zfit::setRecording (true);
            // This first take is thrown away, to keep texts recorded earlier out of root's notes.
            zfit::takeNotes();
            juce::Image scratch (juce::Image::ARGB, 1, 1, true);
            paintEach (root, zfit::nameOf (root), scratch, true);
            auto notes = zfit::takeNotes();
            zfit::setOwner ({});
            zfit::setRecording (was);
            return notes;
        }
    } // namespace

    std::vector<zfit::Note> drawnTexts (juce::Component& root)
    {
        return paintAll (root);
    }

    std::vector<zfit::Note> textFaults (juce::Component& root, const juce::String& name)
    {
        std::vector<zfit::Note> faults;
        std::set<std::tuple<int, juce::String, juce::String>> seen;
        // Both sources pass through one set, so a fault with the same kind, owner and text is
        // reported once. Plain records of drawn text are dropped.
        auto keep = [&] (zfit::Note n)
        {
            if (n.fault == zfit::Fault::drawn)
                return;
            if (! seen.insert ({(int) n.fault, n.owner, n.text}).second)
                return;
            n.owner = name + ": " + n.owner;
            faults.push_back (std::move (n));
        };
        auto painted = paintAll (root);
        if (std::getenv ("ZTEST_FIT_DEBUG") != nullptr)
            std::printf ("%s: %d texts drawn\n", name.toRawUTF8(), (int) painted.size());
        for (auto& n : painted)
            keep (n);
        for (auto& n : zfit::checkTree (root))
            keep (n);
        saveSnapshot (root, name, root.getWidth(), root.getHeight());
        return faults;
    }

    juce::String describe (const std::vector<zfit::Note>& faults, int limit)
    {
        juce::String out;
        int shown = 0;
        for (const auto& f : faults)
        {
            // With 65 faults and a limit of 60, sixty lines are followed by "... and 5 more";
            // exactly 60 faults get no such line.
            if (shown++ == limit)
            {
                out << "... and " << (int) faults.size() - limit << " more\n";
                break;
            }
            out << f.describe() << "\n";
        }
        return out;
    }
} // namespace ztest
