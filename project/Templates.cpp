/*
 * Supplies the contents of built-in templates and stores the user's own ones as project files. A
 * built-in style is only a name here: shapeTracks works on a song that is already in the engine,
 * choosing melodic tracks by name and kick and drum tracks by kind. Saving goes the other way:
 * document turns the engine into XML, optionally without clips, nameFor and freeFile choose the
 * target, and save writes a pending file and moves it there. No state is kept between calls apart
 * from the constant style list.
 */
#include "project/Templates.h"

#include "app/core/Settings.h"
#include "engine/DawEngine.h"
#include "platform/FileOut.h"
#include "project/ProjectXml.h"

namespace zdaw
{
    namespace templates
    {
        namespace
        {
            // Compared with case and only at the start of the name: "BASS 2" matches through
            // "BAS", while "Lead" and "SUB BASS" do not.
            const char* const melodicPrefixes[] = { "ACID", "LEAD", "BAS", "PAD", "FX" };

            // One EQ row: which strip values a kind of track gets.
            struct EqRow
            {
                float lowCut, low, mid, midHz, high;   // midHz below 0: unchanged
            };

            constexpr EqRow melodicRow { 150.0f, 0.0f, 0.0f, -1.0f, 0.0f };
            constexpr EqRow kickRow { 30.0f, 2.0f, -2.0f, 400.0f, 0.0f };
            constexpr EqRow drumRow { 300.0f, 0.0f, 0.0f, -1.0f, 2.5f };

            void apply (ChannelStrip& strip, const EqRow& row)
            {
                // The EQ is switched on for every row, even one with flat bands, because the low
                // cut has to work as well.
                strip.eq = true;
                strip.lowCut = row.lowCut;
                strip.low = row.low;
                strip.mid = row.mid;
                // The melodic and drum rows carry -1 here, so a track keeps its own mid frequency;
                // only the kick row sets one, 400 Hz.
                if (row.midHz >= 0.0f)
                    strip.midHz = row.midHz;
                strip.high = row.high;
            }
        }

        const juce::StringArray& builtInStyles()
        {
            // Built once, on first use, so the returned reference stays valid until the program
            // ends. Since menu ids follow the index, inserting a style in the middle shifts the
            // ids after it.
            static const juce::StringArray styles { "UPTEMPO",  "TERRORCORE", "GABBER",      "FRENCHCORE",
                                                    "HARDSTYLE", "RAWSTYLE",  "HARDTECHNO",  "SCHRANZ",
                                                    "TECHNO",    "ACID TECHNO", "HARD TRANCE" };
            return styles;
        }

        bool rumbleFor (const juce::String& style)
        {
            // True for "TECHNO" and also for "HARDTECHNO", because contains looks inside words.
            return style.contains ("TECHNO") && style != "ACID TECHNO";
        }

        juce::String projectNameFor (const juce::String& style)
        {
            return "Nieuw " + style.toLowerCase() + " project";
        }

        bool isMelodicName (const juce::String& trackName)
        {
            for (const char* prefix : melodicPrefixes)
                if (trackName.startsWith (prefix))
                    return true;
            return false;
        }

        void shapeTracks (DawEngine& engine)
        {
            for (auto& track : engine.tracks)
            {
                // The three tests do not exclude each other. A drum track named "FX HITS" loses
                // its notes and gets the melodic row first, after which the drum row overwrites
                // the low cut and the bands.
                if (isMelodicName (track->name))
                {
                    for (auto& clip : track->clips)
                        clip.notes.clear();
                    apply (track->strip, melodicRow);
                }
                if (track->kind == Track::kickKind)
                    apply (track->strip, kickRow);
                if (track->kind == Track::drumsKind)
                    apply (track->strip, drumRow);
            }
        }

        juce::File folder()
        {
            return Settings::folder().getChildFile ("Sjablonen");
        }

        juce::Array<juce::File> list (const juce::File& dir)
        {
            if (! dir.isDirectory())
                return {};
            return dir.findChildFiles (juce::File::findFiles, false, "*.zavodaw");
        }

        juce::String nameFor (const juce::String& typed)
        {
            const auto trimmed = typed.trim();
            return juce::File::createLegalFileName (trimmed.isEmpty() ? juce::String ("Mijn sjabloon") : trimmed);
        }

        juce::File freeFile (const juce::File& dir, const juce::String& name)
        {
            auto file = dir.getChildFile (name + ".zavodaw");
            // Numbering starts at 2, as the plain name counts as the first: "Rave", "Rave x02",
            // "Rave x03". exists() is false for a link whose target is gone, so links are tested
            // separately and their names count as taken.
            for (int n = 2; file.exists() || file.isSymbolicLink(); ++n)
                file = dir.getChildFile (name + " x" + juce::String (n).paddedLeft ('0', 2) + ".zavodaw");
            return file;
        }

        std::unique_ptr<juce::XmlElement> document (const DawEngine& engine, bool withClips)
        {
            auto root = engine.toXml();
            if (root == nullptr || withClips)
                return root;
            // Only clips directly under a track are removed. The inner loop asks for the first
            // clip again after each deletion, so it never steps on from an element that was just
            // freed.
            for (auto* track : root->getChildWithTagNameIterator ("Track"))
                while (auto* clip = track->getChildByName ("Clip"))
                    track->removeChildElement (clip, true);
            return root;
        }

        bool save (const DawEngine& engine, const juce::File& dir, const juce::String& typedName, bool withClips,
                   juce::File& written)
        {
            // Made before the folder is touched, so a project that yields no document leaves
            // nothing behind on the disk.
            const auto root = document (engine, withClips);
            if (root == nullptr)
                return false;
            if (! dir.isDirectory() && ! dir.createDirectory())
                return false;

            // Converted once, outside the retry loop. The std::string holds UTF-8, so its size is
            // the byte count that write needs.
            const auto text = ProjectXml::toText (*root).toStdString();
            const auto name = nameFor (typedName);
            // A template that appears between the choice of the name and the move is never
            // replaced: the move refuses it and the next free name is tried.
            for (int attempt = 0; attempt < 100; ++attempt)
            {
                zplat::PendingFile pending (dir);
                bool failed = false;
                auto stream = pending.takeStream (32768, &failed);
                if (stream == nullptr)
                    return false;
                stream->write (text.data(), text.size());
                // Closing the stream writes out what is still buffered, so the failure flag is
                // only final after this line.
                stream.reset();
                if (failed)
                    return false;
                // Chosen after the writing, to keep the time between this check and the move
                // short.
                const auto file = freeFile (dir, name);
                if (pending.moveTo (file))
                {
                    written = file;
                    return true;
                }
                // The move failed although the name is still free, so the cause is something else
                // and trying again would not help. If the file does exist, someone else took the
                // name and the next round picks a higher number.
                if (! file.exists())
                    return false;
            }
            return false;
        }
    }
}
