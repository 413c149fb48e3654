/*
 * Turns a snapshot of project facts into the help page's advice cards. The tracks are scanned once
 * into shared counts, then the rules are tested one after another and those that hold append a
 * card carrying its text, button label and action. That list comes out in rule order, so it has to
 * pass through orderedAdvice, which sorts by priority and cuts, before it is shown. A separate
 * title comparison tells whether a new list differs from an earlier one. Nothing is kept between
 * calls: the outcome depends only on the facts, the actions and the current language.
 */
#include "app/core/Advice.h"

#include "app/core/Lang.h"

#include <algorithm>
#include <cmath>

namespace zdaw
{
    // One pass gathers the counts the rules share. The tests are independent, so one track can
    // count as kick, melodic and lead at once.
    AdviceScan AdviceScan::of (const std::vector<AdviceFacts::TrackFacts>& tracks)
    {
        AdviceScan s;
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            const auto& t = tracks[i];
            if (t.kind == 3 || t.name.containsIgnoreCase ("KICK"))
                s.kick = true;
            // Needs at least one clip, so an empty synth track raises neither the melodic count
            // nor the ducked and send counts below it.
            if (isMelodic (t.kind, t.clips))
            {
                ++s.melodic;
                if (t.duck)
                    ++s.melodicDucked;
                // Either send is enough, and a track using both still counts once.
                if (t.sendA > 0.01f || t.sendB > 0.01f)
                    ++s.melodicWithSend;
            }
            // Exact and case-sensitive, unlike the kick test. Clips are not required, so an empty
            // track can be the lead.
            if (t.name == "LEAD")
                s.lead = (int) i;
            // A negative count adds nothing instead of cancelling another track's clips: 3 and -1
            // give 3, not 2.
            s.clips += juce::jmax (0, t.clips);
        }
        return s;
    }

    // Text without " / " comes back whole, so a bare device name is kept as it is.
    juce::String adviceDeviceName (const juce::String& d)
    {
        return d.upToFirstOccurrenceOf (" / ", false, false);
    }

    // Texts made of pieces translate their pieces here; whole texts are translated when drawn.
    std::vector<Advice> adviceCards (const AdviceFacts& f, const AdviceActions& a)
    {
        // Rules do not stop each other, except for the if/else pairs on saved or empty and on
        // analysed or live. A missing ratedMotifs function counts as zero ratings, so with a lead
        // present the taste card appears.
        std::vector<Advice> cards;
        auto card = [&cards] (const char* title, const juce::String& text, juce::StringArray alternatives,
                              const char* label, const std::function<void()>& action, int priority) {
            // The action is copied into the card, so a card stays usable after the caller's
            // AdviceActions has gone.
            cards.push_back ({ title, text, std::move (alternatives), label, action, priority });
        };
        const auto scan = AdviceScan::of (f.tracks);
        const auto& d = f.audioDescription;

        // 1. The sound most likely goes to a screen or a video card, or nowhere.
        const bool noDevice = d.startsWith ("GEEN");
        // A missing device is recognised by its exact capitals, the screen and video card names in
        // any case.
        if (noDevice || d.containsIgnoreCase ("HDMI") || d.containsIgnoreCase ("NVIDIA") || d.containsIgnoreCase ("BMD"))
            card ("Het geluid gaat waarschijnlijk niet naar je speakers",
                  noDevice ? juce::String ("Er is geen audio-uitgang gekozen.") : TR ("Uitgang nu: ") + adviceDeviceName (d),
                  { "kies je koptelefoon of geluidskaart", "ASIO als je die hebt (minder vertraging)" }, "AUDIO KIEZEN",
                  a.chooseAudio, 1);

        // 2 and 3. Never saved, or still empty.
        if (scan.clips > 0)
        {
            // Only a project with clips is asked to save; an empty one gets the start card
            // instead, never both.
            if (! f.projectSaved)
                card ("Sla je project op",
                      "Het is nog niet opgeslagen. Automatisch opslaan bewaart alleen een reservekopie.",
                      { "Bestand > Opslaan als" }, "OPSLAAN", a.saveAs, 3);
        }
        else
        {
            card ("Begin met een nummer",
                  "Het project is nog leeg. ZAVO AI maakt in een paar seconden een complete opzet in jouw stijl.",
                  { "+ SYNTH en zelf een patroon tekenen", "een MIDI-bestand of sample op de tijdlijn slepen" },
                  "NAAR ZAVO AI", a.toAssistant, 2);
        }

        // 4. The master hit the limiter for about two seconds.
        if (f.clipTicks >= 61)
            card ("De master duwt hard tegen de limiter",
                  "Je mix komt vaak boven -0,5 dB uit; de limiter knijpt en het klinkt platter.",
                  { "alle sporen een paar dB zachter", "masteren doet ZAVO MASTER beter dan de mix hard zetten" },
                  "SPOREN -3 dB", a.tracksQuieter, 3);

        // 5. Melodic tracks that do not duck under the kick.
        const int undocked = scan.melodic - scan.melodicDucked;
        // With 5 melodic tracks of which 2 duck, undocked is 3 and the text opens with that
        // number. Without a kick there is nothing to duck under, so no card.
        if (scan.melodic > 0 && scan.kick && undocked > 0)
            card ("Laat de melodie wegduiken voor de kick",
                  juce::String (undocked)
                      + TR (" melodisch(e) spoor/sporen zonder SIDECHAIN: kick en bas vechten om de laagste tonen."),
                  { "lead zachter en de lage tonen eruit filteren" }, "SIDECHAIN AAN", a.sidechainOn, 4);

        // 6. A lead, and nothing melodic sends to the reverb or the delay.
        if (scan.lead >= 0 && scan.melodicWithSend == 0)
            card ("Geef de lead wat ruimte",
                  "Geen enkel melodisch spoor stuurt naar reverb of delay; de lead staat droog en vlak.",
                  { "alleen delay (FX B) voor een strakker geluid" }, "LEAD REVERB", a.leadReverb, 6);

        // 7 and 8. Mastering not analysed, or analysed but not listened to.
        if (scan.clips > 0)
        {
            // The live switch matters only once an analysis exists, so at most one of these two
            // cards appears.
            if (! f.masterAnalysed)
                card ("Master je nummer", "ZAVO MASTER heeft dit nummer nog niet beluisterd.",
                      { "-14 STREAMING voor YouTube", "een eigen profiel van tracks die je mooi vindt" }, "ANALYSEER",
                      a.analyse, 5);
            else if (! f.masterLive)
                card ("Luister naar de master", "De keten staat klaar maar LIVE OP MASTER staat uit.",
                      { "VOOR / NA om te vergelijken" }, "LIVE AAN", a.liveOn, 7);
        }

        // 9. A lead, and the taste memory has hardly been rated.
        if (scan.lead >= 0 && (f.ratedMotifs ? f.ratedMotifs() : 0) <= 2)
            card ("Leer ZAVO AI je smaak",
                  "Beoordeel de melodie (GOED / NIET) of geef MIDI-bestanden: elke volgende track past dan beter bij je stijl.",
                  { "LEER VAN MIDI met 5 tot 10 eigen melodieen" }, "NAAR ZAVO AI", a.toAssistant, 8);

        // 10. The processor is busy.
        if (f.processorLoad > 0.7)
            card ("De computer heeft het zwaar",
                  "CPU " + juce::String (juce::roundToInt (f.processorLoad * 100.0)) + TR (" %: kans op tikjes."),
                  { "een grotere buffer (Audio & MIDI)", "sporen die je niet gebruikt verwijderen" }, "BUFFER GROTER",
                  a.chooseAudio, 2);

        // 11. A small window with the browser open.
        if (f.windowWidth < 1300 && f.browserOpen)
            card ("Weinig ruimte op het scherm", "Klein venster: haal de browser weg voor meer ruimte.",
                  { "sleep de lijn naast de browser smaller" }, "BROWSER WEG", a.browserAway, 9);

        return cards;
    }

    // Takes its own copy, so the caller's list keeps its order unless it is moved in.
    std::vector<Advice> orderedAdvice (std::vector<Advice> cards)
    {
        // The stable sort keeps rule order among equals, so the save card stays ahead of the
        // limiter card, both 3. Priorities 3, 3, 4, 5, 2 become 2, 3, 3, 4 after the cut below,
        // and the 5 is dropped.
        std::stable_sort (cards.begin(), cards.end(),
                          [] (const Advice& x, const Advice& y) { return x.priority < y.priority; });
        if (cards.size() > maxAdviceCards)
            cards.resize (maxAdviceCards);
        return cards;
    }

    // Texts are ignored on purpose of the comparison: a processor percentage going from 75 to 80
    // leaves the lists equal.
    bool sameAdviceTitles (const std::vector<Advice>& a, const std::vector<Advice>& b)
    {
        // Must come first: it keeps the index into b within range in the loop.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].title != b[i].title)
                return false;
        return true;
    }
}
