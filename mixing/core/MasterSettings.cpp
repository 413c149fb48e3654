/*
 * Carries the mastering settings between memory, an XML element and a file. Loading parses the
 * whole file before fromXml changes a field, and saving builds the whole text before the file is
 * replaced. fromXml and toXml must use the same attribute names, or a field silently falls back to
 * its current value on loading. The profile index is limited to the list as it stands, so
 * loadCustomProfiles has to run before a load if an own profile is to keep its index.
 */
#include "mixing/core/MasterSettings.h"
#include "mixing/core/MasterProfile.h"
#include "platform/Files.h"

namespace zdaw
{
    namespace
    {
        // A number attribute, or the fallback when it is missing or not finite.
        double finiteAttribute (const juce::XmlElement& e, const char* name, double fallback)
        {
            if (! e.hasAttribute (name))
                return fallback;

            const double v = e.getDoubleAttribute (name, fallback);
            // Infinity and NaN must stop here, because a clamp does not turn NaN into a number
            // within the range.
            return std::isfinite (v) ? v : fallback;
        }

        int starAttribute (const juce::XmlElement& e, const char* name, int current)
        {
            // The current value passes through the clamp too. A stored 9 becomes 5 and a stored 0
            // becomes 1.
            return juce::jlimit (1, 5, e.getIntAttribute (name, current));
        }
    }

    void MasterSettings::fromXml (const juce::XmlElement& e)
    {
        const int lastProfile = juce::jmax (0, (int) masterProfiles().size() - 1);
        // With just the six built-ins in the list, a stored 8 becomes 5.
        profile = juce::jlimit (0, lastProfile, e.getIntAttribute ("profile", profile));
        lufs = juce::jlimit (-20.0, -4.0, finiteAttribute (e, "lufs", lufs));
        ceiling = (float) juce::jlimit (-3.0, -0.1, finiteAttribute (e, "ceiling", ceiling));
        eqAmt = starAttribute (e, "eqAmt", eqAmt);
        warmth = starAttribute (e, "warmth", warmth);
        width = starAttribute (e, "width", width);
        punch = starAttribute (e, "punch", punch);
        bright = starAttribute (e, "bright", bright);
        bass = starAttribute (e, "bass", bass);
        mono = e.getBoolAttribute ("mono", mono);

        const double hz = finiteAttribute (e, "monoHz", monoHz);
        // Refused rather than clamped, unlike the fields above: a stored 5 leaves a corner of 120
        // at 120.
        if (hz >= minMonoHz && hz <= maxMonoHz)
            monoHz = (float) hz;

        useRef = e.getBoolAttribute ("useRef", useRef);
        ref = e.getStringAttribute ("ref", ref);
        autoAI = e.getBoolAttribute ("autoAI", autoAI);
    }

    std::unique_ptr<juce::XmlElement> MasterSettings::toXml() const
    {
        auto e = std::make_unique<juce::XmlElement> ("ZAVOMASTER");
        e->setAttribute ("profile", profile);
        e->setAttribute ("lufs", lufs);
        e->setAttribute ("ceiling", (double) ceiling);
        e->setAttribute ("eqAmt", eqAmt);
        e->setAttribute ("warmth", warmth);
        e->setAttribute ("width", width);
        e->setAttribute ("punch", punch);
        e->setAttribute ("bright", bright);
        e->setAttribute ("bass", bass);
        // Written as 1 or 0, which getBoolAttribute reads back as true or false.
        e->setAttribute ("mono", mono ? 1 : 0);
        e->setAttribute ("monoHz", (double) monoHz);
        e->setAttribute ("useRef", useRef ? 1 : 0);
        e->setAttribute ("ref", ref);
        e->setAttribute ("autoAI", autoAI ? 1 : 0);
        return e;
    }

    juce::File MasterSettings::defaultFile()
    {
        // Names the file without creating anything; saveFile makes the folder.
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("ZavoStudio")
            .getChildFile ("master.xml");
    }

    bool MasterSettings::loadFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            return false;

        // The guarded parser refuses a document cut off inside its element (a broken write,
        // not settings), as the framework's parser alone would not.
        const auto element = zplat::parseXmlFile (file, zplat::textLimits::settings);
        if (element == nullptr)
            return false;

        fromXml (*element);
        return true;
    }

    bool MasterSettings::saveFile (const juce::File& file) const
    {
        // Also succeeds when the folder already exists, so this stops the save only if the folder
        // cannot be made.
        if (! file.getParentDirectory().createDirectory())
            return false;

        return zplat::replaceFileAtomically (file, toXml()->toString());
    }
}
