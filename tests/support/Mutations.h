#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace ztest
{
    // Deterministic malformed variants of a valid sample, for robustness tests of readers: every
    // truncation (or evenly spread ones for a long sample), random byte flips, numbers swapped
    // for hostile ones, and a fixed list of junk. The same seed always gives the same variants.
    struct Mutations
    {
        // Tokens that replace a number of the sample.
        static const juce::StringArray& hostileNumbers()
        {
            static const juce::StringArray tokens { "nan", "-nan", "inf", "-inf", "1e999", "-1e999", "1e38",
                                                    "-1", "-2147483649", "2147483648", "99999999999999999999",
                                                    "0", "-0", "1e-999", "0x7fffffff", "", "12abc", "1.5.5" };
            return tokens;
        }

        // Texts with no relation to the sample: empty, blank, broken or deep XML, wrong roots.
        static juce::StringArray junkTexts()
        {
            juce::StringArray junk { "", " ", "\n", "<", ">", "<?xml", "<?xml version=\"1.0\"?>", "<a", "<a>", "</a>",
                                     "<a/>", "<ZavoVST/>", "<ZAVOMASTER/>", "<Song/>", "<Strip/>", "<Kick/>",
                                     "<MIDILEARN/>", "{", "}", "[]", "{}", "null", "\"", "nan", "x|x|x", "|||||||||||",
                                     "........ L99999999999", "L", " L", "L-5", "<a b=\"1\" b=\"2\"/>", "<a>&bogus;</a>",
                                     "<a><![CDATA[</a>", "\xef\xbb\xbf<a/>",
                                     // The framework's XML parser loops for ever on a processing
                                     // instruction inside an element followed by text.
                                     "<a><?p?>t</a>", "<ZavoVST> <?x?>b</ZavoVST>", "<ZAVOMASTER><?x?>1</ZAVOMASTER>",
                                     "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a v=\"&e;\">&e;</a>", "<a>&#x</a>", "[-" };

            juce::String deep;
            for (int i = 0; i < 5000; ++i)
                deep << "<d>";
            junk.add (deep);
            junk.add ("{" + juce::String::repeatedString ("\"a\":{", 5000));
            junk.add (juce::String::repeatedString ("[", 5000));
            // Deep enough to overflow the stack of any recursive parser, well inside every size cap.
            junk.add (juce::String::repeatedString ("<d>", 300000));
            junk.add (juce::String::repeatedString ("[", 300000));
            junk.add (juce::String::repeatedString ("{\"a\":", 300000));
            junk.add (juce::String::repeatedString ("x", 100000));
            return junk;
        }

        // Variants of a text sample.
        static juce::StringArray ofText (const juce::String& sample, int64_t seed, int numRandom = 300)
        {
            juce::StringArray out;
            const int length = sample.length();
            const int truncations = juce::jmin (length, 200);
            for (int i = 0; i < truncations; ++i)
                out.add (sample.substring (0, (int) ((int64_t) i * length / juce::jmax (1, truncations))));

            juce::Random random (seed);
            const auto numbers = numberRanges (sample);
            const auto& tokens = hostileNumbers();

            for (int i = 0; i < numRandom; ++i)
            {
                juce::String s = sample;
                if ((i % 2) == 0 && ! numbers.empty())
                {
                    // One to three numbers become hostile tokens (from the back, so ranges stay put).
                    const int count = 1 + random.nextInt (3);
                    std::vector<juce::Range<int>> picked;
                    for (int k = 0; k < count; ++k)
                        picked.push_back (numbers[(size_t) random.nextInt ((int) numbers.size())]);
                    std::sort (picked.begin(), picked.end(), [] (auto a, auto b) { return a.getStart() > b.getStart(); });
                    int lastStart = std::numeric_limits<int>::max();
                    for (auto r : picked)
                        if (r.getEnd() <= lastStart)
                        {
                            s = s.replaceSection (r.getStart(), r.getLength(), tokens[random.nextInt (tokens.size())]);
                            lastStart = r.getStart();
                        }
                }
                else if (s.isNotEmpty())
                {
                    // Characters replaced, dropped or doubled; kept to ASCII so the text stays
                    // valid UTF-8 (raw damaged bytes are what ofBytes is for).
                    const int count = 1 + random.nextInt (4);
                    for (int k = 0; k < count && s.isNotEmpty(); ++k)
                    {
                        const int at = random.nextInt (s.length());
                        const juce::String c = juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (126)));
                        switch (random.nextInt (3))
                        {
                            case 0:  s = s.replaceSection (at, 1, c); break;
                            case 1:  s = s.replaceSection (at, 1, {}); break;
                            default: s = s.replaceSection (at, 0, c); break;
                        }
                    }
                }
                out.add (s);
            }

            out.addArray (junkTexts());
            return out;
        }

        // Variants of a binary sample: truncations, byte flips and random junk of a few sizes.
        static std::vector<juce::MemoryBlock> ofBytes (const juce::MemoryBlock& sample, int64_t seed, int numRandom = 300)
        {
            std::vector<juce::MemoryBlock> out;
            const auto size = sample.getSize();
            const size_t truncations = juce::jmin (size, (size_t) 200);
            for (size_t i = 0; i < truncations; ++i)
                out.emplace_back (sample.getData(), i * size / juce::jmax ((size_t) 1, truncations));

            juce::Random random (seed);
            for (int i = 0; i < numRandom; ++i)
            {
                juce::MemoryBlock b (sample);
                if (b.getSize() > 0)
                    flip (b, random, 1 + random.nextInt (8));
                out.push_back (std::move (b));
            }

            for (size_t n : { (size_t) 0, (size_t) 1, (size_t) 4, (size_t) 8, (size_t) 64, (size_t) 4096 })
            {
                juce::MemoryBlock junk (n);
                for (size_t k = 0; k < n; ++k)
                    static_cast<uint8_t*> (junk.getData())[k] = (uint8_t) random.nextInt (256);
                out.push_back (std::move (junk));
            }
            return out;
        }

        static void flip (juce::MemoryBlock& bytes, juce::Random& random, int count)
        {
            if (bytes.getSize() == 0)
                return;
            auto* data = static_cast<uint8_t*> (bytes.getData());
            for (int k = 0; k < count; ++k)
            {
                const auto at = (size_t) random.nextInt ((int) bytes.getSize());
                data[at] = random.nextBool() ? (uint8_t) random.nextInt (256) : (uint8_t) (data[at] ^ (1u << random.nextInt (8)));
            }
        }

        // The character ranges of the numbers in a text (runs of digits, sign, point and exponent).
        static std::vector<juce::Range<int>> numberRanges (const juce::String& text)
        {
            std::vector<juce::Range<int>> ranges;
            const int n = text.length();
            for (int i = 0; i < n;)
            {
                if (juce::CharacterFunctions::isDigit (text[i]) || (text[i] == '-' && i + 1 < n && juce::CharacterFunctions::isDigit (text[i + 1])))
                {
                    int end = i + 1;
                    while (end < n && (juce::CharacterFunctions::isDigit (text[end]) || text[end] == '.' || text[end] == 'e'))
                        ++end;
                    ranges.push_back ({ i, end });
                    i = end;
                }
                else
                {
                    ++i;
                }
            }
            return ranges;
        }
    };
}
