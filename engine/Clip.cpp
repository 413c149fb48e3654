/*
 * Derives shaped notes and cuts clips to a bar window. reshape starts from shapeBase each time, so
 * shapes do not stack. trimClip cuts both note lists alike, so a trimmed clip can still be
 * reshaped or restored.
 */
#include "Clip.h"

namespace zdaw
{
    namespace
    {
        std::vector<Note> notesInWindow (const std::vector<Note>& source, double shift, double windowBeats)
        {
            std::vector<Note> kept;
            kept.reserve (source.size());
            for (auto note : source)
            {
                note.start -= shift;
                // Only the start counts: a note already sounding at the cut is dropped, and one
                // running past the end keeps its length.
                if (note.start >= 0.0 && note.start < windowBeats)
                    kept.push_back (note);
            }
            return kept;
        }
    }

    void Clip::reshape (bool isDrum)
    {
        if (shape.isActive())
        {
            if (shapeBase.empty())
                shapeBase = notes;
            notes = NoteShape::apply (shapeBase, shape, len * 4.0, isDrum);
        }
        else if (! shapeBase.empty())
        {
            notes = std::move (shapeBase);
            shapeBase.clear();
        }
    }

    Clip trimClip (const Clip& clip, int a, int b, double secondsPerBar)
    {
        Clip result (clip);
        result.start = a;
        result.len = (b - a < 2) ? 1 : b - a;

        if (clip.file.isNotEmpty() && secondsPerBar > 0.0 && ! clip.fit)
            result.offset += (static_cast<double> (a) - clip.start) * secondsPerBar;

        if (clip.noteClip)
        {
            // Cutting a clip that starts at bar 4 from bar 6 shifts by 8 beats, so beat 9 becomes
            // 1.
            const double shift = (static_cast<double> (a) - clip.start) * 4.0;
            const double windowBeats = result.len * 4.0;
            result.notes = notesInWindow (clip.notes, shift, windowBeats);
            result.shapeBase = notesInWindow (clip.shapeBase, shift, windowBeats);
            // Without source notes, an active shape would take the already shaped notes as its
            // source and shape them twice.
            if (result.shapeBase.empty())
                result.shape.reset();
        }

        return result;
    }
}
