/*
 * Keeps the process's single list of mastering targets and turns the user's own targets into JSON
 * files and back. The list is filled from a constant table on first use, and loadCustomProfiles
 * later replaces what follows those rows. It reads the files first and then changes the list under
 * the mutex that masterProfileCopy also takes. Saving touches the disk but not the list, so a
 * saved profile shows up after the next loadCustomProfiles. The style lookup returns a row number
 * of the constant table, which is also a valid index into the list.
 */
#include "mixing/core/MasterProfile.h"

#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zdaw
{
    namespace
    {
        struct BuiltInProfile
        {
            const char* name;
            double lufs;
            std::array<float, 6> curve; // SUB, BAS, LAAG-MID, MID, PRESENCE, LUCHT
        };

        // Row order matters: genreRules and genreFallback refer to rows by number, and saved
        // settings store a profile as its index. The fourth value is 0 in every row because the
        // levels are relative to MID.
        const BuiltInProfile builtInProfiles[numBuiltInMasterProfiles] = {
            { "HARDCORE / UPTEMPO", -6.5,  { 14.5f, 15.5f, 7.0f, 0.0f, -7.5f, -14.0f } },
            { "HARDSTYLE / RAW",    -7.0,  { 14.0f, 15.5f, 7.5f, 0.0f, -7.5f, -14.0f } },
            { "HARDTECHNO",         -7.5,  { 15.0f, 15.0f, 7.0f, 0.0f, -8.5f, -15.0f } },
            { "TECHNO",             -8.5,  { 15.0f, 14.5f, 7.0f, 0.0f, -9.0f, -15.5f } },
            { "TRANCE / ACID",      -8.0,  { 13.5f, 14.5f, 7.0f, 0.0f, -8.0f, -13.5f } },
            { "STREAMING",          -14.0, { 14.0f, 14.5f, 7.0f, 0.0f, -8.5f, -14.5f } },
        };
    }

    namespace
    {
        // Held while loadCustomProfiles changes the list and while another thread copies from it.
        std::mutex& profileListLock()
        {
            static std::mutex m;
            return m;
        }
    }

    std::vector<MasterProfile>& masterProfiles()
    {
        // Built by the first call, and the language makes that step thread-safe. Later changes are
        // not covered by it, which is why profileListLock exists.
        static std::vector<MasterProfile> list = []
        {
            std::vector<MasterProfile> built;
            for (const auto& p : builtInProfiles)
                built.push_back ({ p.name, p.lufs, p.curve });
            return built;
        }();
        return list;
    }

    namespace
    {
        // Style words in the order they are tried, with the built-in profile each picks.
        struct GenreRule
        {
            const char* word;
            int profile;
        };

        // The first word found anywhere in the style wins, so order decides. HARDTECHNO must come
        // before TECHNO, which it contains. "INDUSTRIAL HARDTECHNO" picks 0, because INDUSTRIAL is
        // tried earlier.
        const GenreRule genreRules[] = {
            { "UPTEMPO", 0 }, { "CORE", 0 }, { "GABBER", 0 }, { "TERROR", 0 }, { "MILLENNIUM", 0 },
            { "INDUSTRIAL", 0 }, { "STYLE", 1 }, { "HARDTECHNO", 2 }, { "SCHRANZ", 2 }, { "TRANCE", 4 },
            { "ACID", 4 }, { "TECHNO", 3 },
        };

        constexpr int genreFallback = 1;
        constexpr double minCustomLufs = -16.0;
        constexpr double maxCustomLufs = -4.0;
        constexpr zplat::TextLimits profileLimits { 64 << 10, 16 };

        // Refuses strings and booleans, which juce::var would otherwise convert to a number
        // without complaint.
        bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }
    }

    juce::File masterProfileFolder()
    {
        auto dir = zplat::productFolder ("ZavoStudio").getChildFile ("Profielen");
        dir.createDirectory();
        return dir;
    }

    bool readCustomProfile (const juce::File& file, MasterProfile& profile)
    {
        juce::var root;
        if (! zplat::parseJsonFile (file, profileLimits, root) || ! root.isObject())
            return false;

        const auto* curve = root["curve"].getArray();
        if (curve == nullptr || curve->size() != 6)
            return false;

        // Filled apart and assigned at the end, so a refused file leaves the caller's record as it
        // was.
        MasterProfile p;
        for (int i = 0; i < 6; ++i)
        {
            const auto& v = curve->getReference (i);
            // NaN stands in for a value of the wrong type, so the one finite test below refuses
            // both cases.
            const double d = isNumber (v) ? (double) v : std::nan ("");
            if (! std::isfinite (d))
                return false;
            p.curve[(size_t) i] = (float) d;
        }

        p.name = root.hasProperty ("name") ? root["name"].toString().toUpperCase() : juce::String();
        const auto& lufs = root["lufs"];
        // A missing or unusable loudness does not refuse the file: it counts as 0, which the clamp
        // turns into -4.
        const double l = isNumber (lufs) && std::isfinite ((double) lufs) ? (double) lufs : 0.0;
        p.lufs = juce::jlimit (minCustomLufs, maxCustomLufs, l);
        profile = p;
        return true;
    }

    MasterProfile masterProfileCopy (int index)
    {
        // Held until the copy is made, since a reload may move the vector's storage. The built-ins
        // keep the list from being empty, so the clamp has a valid range: -3 gives the first
        // entry, 99 the last.
        const std::lock_guard<std::mutex> guard (profileListLock());
        const auto& list = masterProfiles();
        return list[(size_t) juce::jlimit (0, (int) list.size() - 1, index)];
    }

    void loadCustomProfiles()
    {
        auto files = masterProfileFolder().findChildFiles (juce::File::findFiles, false, "*.json");
        // Sorting gives the same indices on each run with the same files. A new file that sorts
        // earlier shifts the profiles after it.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });

        // Read apart, then put in place at once.
        std::vector<MasterProfile> own;
        for (const auto& file : files)
        {
            // Counts accepted profiles, not files, so a skipped file takes no place.
            if (numBuiltInMasterProfiles + (int) own.size() >= maxMasterProfiles)
                break;
            MasterProfile p;
            if (readCustomProfile (file, p))
                own.push_back (p);
        }

        // Taken after the disk work, so a thread copying a profile does not wait for file reads.
        const std::lock_guard<std::mutex> guard (profileListLock());
        auto& list = masterProfiles();
        // Cuts off the own profiles of the previous load, which would otherwise appear twice.
        list.resize ((size_t) numBuiltInMasterProfiles);
        list.insert (list.end(), own.begin(), own.end());
    }

    juce::String customProfileJson (const juce::String& name, double lufs, const std::array<float, 6>& curve)
    {
        auto* object = new juce::DynamicObject();
        // The var takes shared ownership of the object, so nothing here deletes it.
        juce::var root (object);
        object->setProperty ("name", name);
        // Loudness keeps one decimal (-7.26 becomes -7.3), the curve below two.
        object->setProperty ("lufs", std::round (lufs * 10.0) / 10.0);
        juce::Array<juce::var> values;
        for (float c : curve)
            values.add ((double) (float) (std::round ((double) c * 100.0) / 100.0));
        object->setProperty ("curve", values);
        return juce::JSON::toString (root, false, 15);
    }

    bool saveCustomProfile (const juce::String& name, double lufs, const std::array<float, 6>& curve)
    {
        // Characters not allowed in file names are dropped, so "A/B" and "AB" share one file, and
        // a name of nothing but such characters is refused.
        const auto legal = juce::File::createLegalFileName (name.trim());
        if (legal.isEmpty() || ! std::isfinite (lufs))
            return false;
        // readCustomProfile accepts only finite numbers, so a curve with NaN or infinity is
        // refused before anything is written.
        for (float c : curve)
            if (! std::isfinite (c))
                return false;

        return zplat::replaceFileAtomically (masterProfileFolder().getChildFile (legal + ".json"),
                                             customProfileJson (name, lufs, curve));
    }

    int masterProfileForGenre (const juce::String& style)
    {
        for (const auto& rule : genreRules)
            if (style.contains (rule.word))
                return rule.profile;
        return genreFallback;
    }
}
