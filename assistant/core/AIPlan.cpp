/*
 * Asks a language model for a song plan and turns its reply into a plan object and notes.
 * preparePlan() collects the endpoint, key and request text in a PlanCall; this reads the taste
 * memory and so belongs on the message thread. askClaude() on such a call works from the call
 * alone, sends it and hands the answer to readPlanReply(), which unpacks two layers of JSON: the
 * service's envelope and the plan written inside its text. riffFromPlan() and leadFromPlan() then
 * force the plan's values into playable ranges. A failed request gives a void value and a text in
 * `error`.
 */
#include "AIGenerator.h"

#include "AIMemory.h"
#include "AINumbers.h"
#include "platform/Http.h"
#include "platform/TextInput.h"

#include <cmath>
#include <mutex>

// The plan client: one request to the language model's Messages service and the reading of its
// untrusted reply into a plan object and notes.
namespace zdaw
{
    // The fixed texts for `error`. A reply with a status other than 200 gets a text built from
    // that status and the reply itself.
    const char* const AIGenerator::noConnectionError = "Geen verbinding met Claude (internet?)";
    const char* const AIGenerator::unreadablePlanError = "Het plan van Claude was niet leesbaar";
    const char* const AIGenerator::noPlanError = "Claude gaf geen plan terug";
    const char* const AIGenerator::badKeyError = "De sleutel voor Claude bevat ongeldige tekens";

    namespace
    {
        // Held around each use of endpointValue(), which hands out a bare reference.
        std::mutex endpointLock;

        juce::String& endpointValue()
        {
            static juce::String value;
            return value;
        }

        // The tempo as the user message writes it: whole when within 0.005 of a whole number,
        // else at most two decimals without trailing zeros.
        juce::String tempoText (double bpm)
        {
            const double whole = std::round (bpm);
            // 150.004 becomes "150". The upper bound keeps the cast within the 64-bit range, and a
            // tempo that is not a number fails both tests and goes on below.
            if (std::abs (bpm - whole) <= 0.005 && std::abs (whole) < 1.0e15)
                return juce::String ((juce::int64) whole);
            auto text = juce::String (bpm, 2);
            // Zeros may go only behind a decimal point: "174.50" becomes "174.5", while a text
            // without a point keeps its zeros.
            if (text.containsChar ('.'))
                text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
            return text;
        }

        // Bytes as text: whole UTF-8 as it is; otherwise only the printable ASCII bytes.
        juce::String bytesAsText (const juce::MemoryBlock& bytes)
        {
            const auto* data = static_cast<const char*> (bytes.getData());
            const auto size = bytes.getSize();
            if (size == 0)
                return {};
            // A zero byte would end the string early, so strnlen must reach the full size; the
            // first test keeps the cast to int in range.
            if (size < (size_t) std::numeric_limits<int>::max() && strnlen (data, size) == size
                && zplat::isValidUtf8 (data, size))
                return juce::String::fromUTF8 (data, (int) size);
            juce::String text;
            for (size_t i = 0; i < size; ++i)
                if (data[i] >= 0x20 && data[i] < 0x7f)
                    text += juce::String::charToString ((juce::juce_wchar) data[i]);
            return text;
        }

        // True when the text holds one JSON object or array and nothing after it but white space
        // (the framework's parser stops after the first value and ignores the rest).
        bool holdsOneValue (const juce::String& text)
        {
            auto p = text.getCharPointer();
            while (! p.isEmpty() && p.isWhitespace())
                ++p;
            // A bare number, string or word is turned down here, although it may be valid JSON.
            if (*p != '{' && *p != '[')
                return false;
            // Only looks for the end of the first value. Brackets are counted without matching
            // their kind, which is left to the parser.
            int depth = 0;
            juce::juce_wchar quote = 0;
            for (; ! p.isEmpty(); ++p)
            {
                const auto c = *p;
                // Brackets inside a string do not count, so {"a": "}"} ends at its last character.
                // The character after a backslash is skipped, so an escaped quote does not close
                // the string.
                if (quote != 0)
                {
                    if (c == '\\')
                    {
                        ++p;
                        if (p.isEmpty())
                            return false;
                    }
                    else if (c == quote)
                        quote = 0;
                    continue;
                }
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                {
                    ++p;
                    break;
                }
            }
            while (! p.isEmpty() && p.isWhitespace())
                ++p;
            // A depth above zero means the text stopped halfway; a second value, as in {} {},
            // leaves p short of the end.
            return depth == 0 && p.isEmpty();
        }

        // Parses a text of the reply: false when it is nested deeper than allowed, too large or
        // not JSON at all (result void).
        bool parseUntrusted (const juce::String& text, juce::var& result, bool& refused)
        {
            // The size limit is the text's own size, at least 1, so in effect only the depth limit
            // works here. The size of the reply was already bounded by maxReplyBytes in the
            // request.
            const zplat::TextLimits limits { juce::jmax ((juce::int64) 1, (juce::int64) text.getNumBytesAsUTF8()),
                                             AIGenerator::maxReplyDepth };
            result = juce::var();
            // `refused` tells a text that breaks the limits from one that is merely no JSON,
            // because readPlanReply() reports the two differently for the envelope.
            refused = zplat::checkJsonText (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits).isNotEmpty();
            if (refused)
                return false;
            if (! holdsOneValue (text) || ! zplat::parseJsonText (text, limits, result))
            {
                result = juce::var();
                return false;
            }
            return true;
        }

        int clampedPitch (int baseNote, const juce::var& offset)
        {
            // The sum is made in 64 bits because asInt() may return the largest 32-bit value; base
            // note 60 plus that still gives 127.
            return (int) juce::jlimit<juce::int64> (0, 127, (juce::int64) baseNote + ainum::asInt (offset));
        }

        double numberOr0 (const juce::var& v)
        {
            // A NaN would pass through jlimit unchanged, as each comparison with it is false, so
            // it becomes 0 before the callers clamp.
            const double d = ainum::asDouble (v);
            return std::isfinite (d) ? d : 0.0;
        }
    }

    void AIGenerator::setPlanEndpoint (const juce::String& endpoint)
    {
        const std::lock_guard<std::mutex> lock (endpointLock);
        endpointValue() = endpoint.trim();
    }

    juce::String AIGenerator::planEndpoint()
    {
        const std::lock_guard<std::mutex> lock (endpointLock);
        // Returned by value, so the copy is made while the lock is still held.
        return endpointValue();
    }

    const juce::String& AIGenerator::claudeSystem()
    {
        // The ranges named here go together with the clamps in riffFromPlan() and leadFromPlan():
        // step 0-15, len 1-4 and beat 0-31. Changing one side alone makes valid answers come out
        // altered.
        static const juce::String text (
            "Je bent de muziek-AI van ZavoStudio (hard dance / techno). Antwoord ALLEEN met een JSON-object, zonder "
            "uitleg, met deze velden: {\"title\": string, \"bpm\": number, \"sections\": [{\"name\": "
            "\"INTRO|BUILD|DROP|BREAK|DROP 2|OUTRO\", \"bars\": veelvoud van 4}], \"acidRiff\": [{\"step\": 0-15, "
            "\"note\": halve tonen vanaf de grondtoon (-12..24), \"len\": stappen 1-4, \"accent\": bool, \"slide\": "
            "bool}], \"leadRiff\": [{\"beat\": 0-31 (8 maten), \"note\": halve tonen vanaf de grondtoon, \"len\": "
            "tellen}], \"kickPattern\": {\"<sectienaam>\": 1-8}}. Kick-patronen: 1 4/4, 2 offbeat ghost, 3 uptempo "
            "gallop, 4 techno rolling, 5 halftime, 6 build 1/4>1/32, 7 breakbeat, 8 fill elke 8e maat. Houd je aan de "
            "toonsoort, de stijl en de sterren (1-5).");
        return text;
    }

    juce::String AIGenerator::claudeUser (const AISpec& spec)
    {
        static const char* const keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        juce::String text;
        text << "Opdracht: " << (spec.prompt.isEmpty() ? juce::String ("(geen tekst, gebruik de vragenlijst)") : spec.prompt)
             << "\n";

        const auto scaleWord = spec.scale == 2 ? " majeur" : spec.scale == 1 ? " mineur (phrygisch)" : " mineur";
        // The double remainder also maps negative keys to a name: -1 gives index 11, "B".
        text << "Stijl: " << spec.style << ", " << tempoText (spec.bpm) << " BPM, toonsoort "
             << keyNames[((spec.key % 12) + 12) % 12] << scaleWord << ", lengte " << juce::String (spec.length)
             << " maten\n";

        text << "Aan: ";
        const std::pair<bool, const char*> switches[] = { { spec.useKick, "kick" },   { spec.useDrums, "drums" },
                                                          { spec.useAcid, "acid" },   { spec.useLead, "lead" },
                                                          { spec.useBreak, "break" }, { spec.useBuild, "build-up" },
                                                          { spec.useRumble, "rumble" } };
        for (const auto& [on, word] : switches)
            if (on)
                text << word << " ";
        text << "\n";

        // A part that is switched off reports 0 whatever its track count, and one that is on
        // reports at least its lower bound. Bass, pad and fx have no switch, so they pass true and
        // may be 0.
        auto count = [] (bool on, int value, int low, int high) { return on ? juce::jlimit (low, high, value) : 0; };
        text << "Aantal sporen: " << count (spec.useKick, spec.kickTracks, 1, 3) << " kick, "
             << count (spec.useDrums, spec.drumTracks, 1, 3) << " drums, "
             << count (spec.useAcid, spec.acidTracks, 1, 4) << " acid, "
             << count (spec.useLead, spec.leadTracks, 1, 4) << " lead, "
             << count (true, spec.bassTracks, 0, 3) << " bas, " << count (true, spec.padTracks, 0, 2) << " pad, "
             << count (true, spec.fxTracks, 0, 2) << " fx (acidRiff en leadRiff zijn voor het eerste spoor)\n";

        // Reads the shared memory, which has no lock and may load its file at this moment. This
        // ties claudeUser(), and with it preparePlan(), to the message thread.
        text << aiMemory().examplesFor (AIMemory::family (spec.style));

        text << "\nSterren: hardheid " << spec.hardness << ", energie " << spec.energy << ", acid " << spec.acidity
             << ", complexiteit " << spec.complexity << ", duister " << spec.darkness;
        return text;
    }

    juce::String AIGenerator::claudeBody (const juce::String& userMessage)
    {
        auto* message = new juce::DynamicObject();
        // The var takes shared ownership of the new object at once, so it is freed with the last
        // var that refers to it.
        juce::var messageVar (message);
        message->setProperty ("role", "user");
        message->setProperty ("content", userMessage);

        auto* body = new juce::DynamicObject();
        juce::var bodyVar (body);
        body->setProperty ("model", "claude-sonnet-5-5");
        body->setProperty ("max_tokens", 3000);
        body->setProperty ("system", claudeSystem());
        body->setProperty ("messages", juce::Array<juce::var> { messageVar });
        // Written on a single line, with at most 15 decimals.
        return juce::JSON::toString (bodyVar, true, 15);
    }

    AIGenerator::PlanCall AIGenerator::preparePlan (const juce::String& key, const AISpec& spec)
    {
        PlanCall call;
        // The endpoint is copied into the call, so a later setPlanEndpoint() does not affect a
        // request that is already prepared.
        call.endpoint = planEndpoint();
        call.key = key;
        call.body = claudeBody (claudeUser (spec));
        return call;
    }

    // Prepares and sends in one go, so it needs the message thread for the memory and holds that
    // thread until the request ends.
    juce::var AIGenerator::askClaude (const juce::String& key, const AISpec& spec, juce::String& error)
    {
        return askClaude (preparePlan (key, spec), error);
    }

    juce::var AIGenerator::askClaude (const PlanCall& call, juce::String& error)
    {
        error = {};
        const auto key = call.key.trim();
        // The key becomes part of a header line, where a line break would start another header, so
        // it is checked before the request is built.
        if (! zplat::isPlainHeaderText (key))
        {
            error = badKeyError;
            return {};
        }

        auto endpoint = call.endpoint.trim();
        // Keeps a base address that ends in slashes from giving a double slash before "v1".
        while (endpoint.endsWithChar ('/'))
            endpoint = endpoint.dropLastCharacters (1);

        zplat::HttpRequest request;
        request.url = endpoint + "/v1/messages";
        request.headers = { "x-api-key: " + key, "anthropic-version: 2023-06-01", "content-type: application/json" };
        // The body is the bare UTF-8 bytes, without the closing zero.
        request.body.append (call.body.toRawUTF8(), call.body.getNumBytesAsUTF8());
        request.connectTimeoutMs = call.connectTimeoutMs;
        request.totalTimeoutMs = call.timeoutMs;
        request.maxReplyBytes = call.maxReplyBytes;

        // An empty endpoint needs its own test, because the url then still holds "/v1/messages"
        // and is not empty itself.
        if (endpoint.isEmpty() || ! zplat::isAllowedPostUrl (request.url))
        {
            error = noConnectionError;
            return {};
        }

        const auto reply = zplat::httpPost (request, call.cancel.get());
        // A reply over the size limit did arrive, so it counts as unreadable. The other failures,
        // cancelling included, share the text about the connection.
        switch (reply.outcome)
        {
            case zplat::HttpReply::Outcome::ok:
                return readPlanReply (reply.status, reply.body, key, error);
            case zplat::HttpReply::Outcome::tooLarge:
                error = unreadablePlanError;
                return {};
            case zplat::HttpReply::Outcome::refused:
            case zplat::HttpReply::Outcome::noConnection:
            case zplat::HttpReply::Outcome::timedOut:
            case zplat::HttpReply::Outcome::cancelled:
                break;
        }
        error = noConnectionError;
        return {};
    }

    juce::var AIGenerator::readPlanReply (int status, const juce::MemoryBlock& body, const juce::String& key,
                                          juce::String& error)
    {
        error = {};
        auto text = bytesAsText (body);
        if (status != 200)
        {
            // The service may quote the request back: the key never reaches an error text.
            const auto trimmedKey = key.trim();
            // Masking has to come before the cut to 200 characters: a key lying across the cut
            // would no longer match, and its first part would stay in the text.
            if (trimmedKey.isNotEmpty())
                text = text.replace (trimmedKey, "***");
            error = "Claude gaf fout " + juce::String (status) + ": " + text.substring (0, 200);
            return {};
        }

        juce::var answer;
        bool refused = false;
        // The result is not tested: a text that is no JSON leaves `answer` void, so no parts are
        // found and the call ends in noPlanError.
        parseUntrusted (text, answer, refused);
        if (refused)
        {
            error = unreadablePlanError;
            return {};
        }

        juce::String planText;
        // Text parts are joined in order with nothing between them, so a plan spread over several
        // parts becomes whole again; parts of other types are passed over.
        if (const auto* content = answer["content"].getArray())
            for (const auto& part : *content)
                if (part["type"].toString() == "text")
                    planText << part["text"].toString();

        // Takes everything from the first to the last brace, so words around the plan do no harm:
        // 'Hier: {"bpm": 150} klaar' leaves {"bpm": 150}. Two separate objects would both fall in
        // this range and are then turned down by holdsOneValue().
        const int first = planText.indexOfChar ('{');
        const int last = planText.lastIndexOfChar ('}');
        if (first < 0 || first >= last)
        {
            error = noPlanError;
            return {};
        }

        juce::var plan;
        if (! parseUntrusted (planText.substring (first, last + 1), plan, refused) || plan.getDynamicObject() == nullptr)
        {
            error = unreadablePlanError;
            return {};
        }
        return plan;
    }

    std::vector<Note> AIGenerator::riffFromPlan (const juce::var& array, int baseNote)
    {
        std::vector<Note> notes;
        const auto* elements = array.getArray();
        if (elements == nullptr)
            return notes;
        // Elements beyond the cap are ignored, which bounds the work and the number of notes
        // however long the array is.
        const int count = juce::jmin (elements->size(), maxPlanRiffNotes);
        for (int i = 0; i < count; ++i)
        {
            const auto& e = elements->getReference (i);
            Note n;
            n.start = juce::jlimit (0, 15, ainum::asInt (e["step"])) * 0.25;
            // A slide lasts beyond its steps into the next note, others stop short: len 2 gives
            // 0.65 beat with slide and 0.375 without. A missing len reads as 0 and is raised to 1.
            n.len = juce::jlimit (1, 4, ainum::asInt (e["len"])) * 0.25 * ((bool) e["slide"] ? 1.3 : 0.75);
            n.pitch = clampedPitch (baseNote, e["note"]);
            n.vel = (bool) e["accent"] ? 127 : 92;
            notes.push_back (n);
        }
        return notes;
    }

    std::vector<Note> AIGenerator::leadFromPlan (const juce::var& array, int baseNote)
    {
        std::vector<Note> notes;
        const auto* elements = array.getArray();
        if (elements == nullptr)
            return notes;
        const int count = juce::jmin (elements->size(), maxPlanLeadNotes);
        for (int i = 0; i < count; ++i)
        {
            const auto& e = elements->getReference (i);
            Note n;
            // Beats may be fractional here, unlike the riff's whole steps. Missing or unreadable
            // values read as 0, giving a start at beat 0 and a length of 0.25.
            n.start = juce::jlimit (0.0, 31.0, numberOr0 (e["beat"]));
            n.len = juce::jlimit (0.25, 8.0, numberOr0 (e["len"]));
            n.pitch = clampedPitch (baseNote, e["note"]);
            n.vel = 100;
            // Notes keep the order of the array and are not sorted by start, nor are notes with
            // equal starts removed.
            notes.push_back (n);
        }
        return notes;
    }
}
