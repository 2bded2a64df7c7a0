// Hostile state blocks: whatever bytes a host or a damaged project hands to
// setStateInformation, the processor never crashes, keeps producing finite
// audio, and either restores a sane state or keeps the one it had.
#include "ReliabilitySupport.h"

#include "processor/ParameterIDs.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <random>

namespace orvalis::test
{
namespace
{

constexpr juce::uint32 stateMagic = 0x21324356;

juce::MemoryBlock framed (const std::string& xml)
{
    juce::MemoryBlock block;
    const auto length = static_cast<juce::uint32> (xml.size());
    block.append (&stateMagic, 4);
    block.append (&length, 4);
    block.append (xml.data(), xml.size());
    block.append ("", 1);
    return block;
}

// What a generated document should restore: a plain value per parameter
// (none where either of two duplicates may win) and the preset index.
struct Expectation
{
    std::vector<std::optional<float>> values;
    int preset = 0;
};

class HostileState : public ::testing::Test
{
protected:
    HostileState()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.prepareToPlay (48000.0, blockSize);
        ranges = parameterRangesOf (processor);
    }

    ~HostileState() override
    {
        std::cout << "[ cases    ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": " << cases
                  << " blocks, " << accepted << " restored, " << cases - accepted << " ignored" << std::endl;
        RecordProperty ("cases", static_cast<int> (cases));
    }

    enum class Verdict
    {
        refused,  // the state must stay as it was
        accepted, // the state must be sane (and match an expectation, when given)
        either    // the state must be unchanged or sane
    };

    // Restores the bytes and checks the outcome; false after the first
    // failure so that a loop of thousands of cases stops there. A block whose
    // frame is broken (8 bytes or less, another magic number, a length field
    // of 0 or with its top bit set) is always refused.
    bool restore (const void* data, size_t size, const std::string& what, Verdict verdict,
                  const Expectation* expected = nullptr)
    {
        ++cases;
        const auto before = stateOf (processor);
        processor.setStateInformation (data, static_cast<int> (size));
        const auto after = stateOf (processor);

        if (hasBrokenFrame (data, size))
            verdict = Verdict::refused;

        if (verdict == Verdict::refused || (verdict == Verdict::either && after == before))
        {
            if (after != before)
            {
                ADD_FAILURE() << what << ": a block that must be refused changed the state";
                return false;
            }
            return producesCleanAudio (what);
        }

        ++accepted;
        const auto problems = problemsOfProcessor (processor, ranges);
        if (! problems.empty())
        {
            ADD_FAILURE() << what << ": " << problems;
            return false;
        }
        if (expected != nullptr && ! matches (*expected, what))
            return false;
        return producesCleanAudio (what);
    }

    static bool hasBrokenFrame (const void* data, size_t size)
    {
        if (size <= 8)
            return true;
        juce::uint32 magic = 0, length = 0;
        std::memcpy (&magic, data, 4);
        std::memcpy (&length, static_cast<const char*> (data) + 4, 4);
        return magic != stateMagic || length == 0 || (length & 0x80000000u) != 0;
    }

    bool matches (const Expectation& expected, const std::string& what)
    {
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            if (! expected.values[i].has_value())
                continue;
            const float actual = processor.parameters.getRawParameterValue (ranges[i].id)->load();
            if (std::abs (actual - *expected.values[i]) > 1e-5f * (ranges[i].end - ranges[i].start))
            {
                ADD_FAILURE() << what << ": " << ranges[i].id << " restored as " << actual << ", expected "
                              << *expected.values[i];
                return false;
            }
        }
        if (processor.getCurrentProgram() != expected.preset)
        {
            ADD_FAILURE() << what << ": program " << processor.getCurrentProgram() << ", expected " << expected.preset;
            return false;
        }
        return true;
    }

    bool producesCleanAudio (const std::string& what)
    {
        for (int i = 0; i < blockSize; ++i, ++phase)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.7f * std::sin (0.031f * static_cast<float> (phase % 100000)));
        processor.processBlock (audio, midi);

        const auto bad = firstBadSample (audio, blockSize);
        if (bad.index >= 0)
        {
            ADD_FAILURE() << what << ": output sample " << bad.index << " of channel " << bad.channel << " is "
                          << bad.value;
            return false;
        }
        return true;
    }

    // A state unlike the last one, so that "unchanged" is checked against
    // varied values and preset indices.
    void randomiseState()
    {
        processor.applyPreset (static_cast<int> (random() % numTubePresets));
        for (const auto& range : ranges)
            if (random() % 3 == 0)
                setPlain (processor, range.id.toRawUTF8(), range.start + (range.end - range.start) * uniform (random));
    }

    // Saved blocks of varied states: the material that truncation and bit
    // flips start from.
    std::vector<juce::MemoryBlock> validBlocks (int count)
    {
        std::vector<juce::MemoryBlock> blocks;
        for (int i = 0; i < count; ++i)
        {
            randomiseState();
            blocks.push_back (stateOf (processor));
        }
        return blocks;
    }

    float expectedPlain (size_t index, float stored) const
    {
        const auto* parameter = processor.parameters.getParameter (ranges[index].id);
        return parameter->convertFrom0to1 (parameter->convertTo0to1 (stored));
    }

    static constexpr int blockSize = 64;
    OrvalisAudioProcessor processor;
    std::vector<ParameterRange> ranges;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
    long phase = 0;
    std::mt19937 random { 20240611u };
    std::uniform_real_distribution<float> uniform { 0.0f, 1.0f };
    long cases = 0;
    long accepted = 0;
};

TEST_F (HostileState, RandomBytes)
{
    const char* const soup[] = { "<",
                                 ">",
                                 "/",
                                 "/>",
                                 "=",
                                 "\"",
                                 " ",
                                 "OrvalisState",
                                 "orvalisSTATE",
                                 "PARAM",
                                 "id",
                                 "value",
                                 "selectedPreset",
                                 "drive",
                                 "outputGain",
                                 "power",
                                 "0.5",
                                 "-7",
                                 "1e308",
                                 "nan",
                                 "<?xml version=\"1.0\"?>",
                                 "<!--",
                                 "-->",
                                 "<![CDATA[",
                                 "]]>",
                                 "&amp;",
                                 "&#0;",
                                 "&#x1F600;",
                                 "&bogus;",
                                 "\xc3\x28",
                                 "\xf0\x9f\x98\x80",
                                 "\xff" };

    for (int i = 0; i < 6000; ++i)
    {
        if (i % 16 == 0)
            randomiseState();

        const size_t length = random() % 700;
        std::string bytes;
        switch (i % 3)
        {
            case 0: // anything at all
                for (size_t k = 0; k < length; ++k)
                    bytes += static_cast<char> (random() & 0xff);
                break;
            case 1: // the right magic, any length field, any payload
            {
                bytes.append (reinterpret_cast<const char*> (&stateMagic), 4);
                const juce::uint32 lengths[] = {
                    0u,          1u,          static_cast<juce::uint32> (length),  0x7fffffffu,
                    0x80000000u, 0xffffffffu, static_cast<juce::uint32> (random())
                };
                const auto field = lengths[random() % 7];
                bytes.append (reinterpret_cast<const char*> (&field), 4);
                for (size_t k = 0; k < length; ++k)
                    bytes += static_cast<char> (random() & 0xff);
                break;
            }
            default: // framed text made of the document's own tokens
            {
                std::string text;
                while (text.size() < length)
                    text += soup[random() % std::size (soup)];
                const auto block = framed (text);
                bytes.assign (static_cast<const char*> (block.getData()), block.getSize());
                break;
            }
        }

        if (! restore (bytes.data(), bytes.size(), "random block " + std::to_string (i), Verdict::either))
            return;
    }
}

// A block cut short, anywhere, is damaged: it is refused as a whole rather
// than restored in part. Only the cut that drops just the final zero byte
// still holds the whole document.
TEST_F (HostileState, TruncatedBlocks)
{
    const auto blocks = validBlocks (8);
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        const auto* bytes = static_cast<const char*> (blocks[b].getData());
        const size_t size = blocks[b].getSize();
        for (size_t length = 0; length < size; ++length)
        {
            const bool whole = length == size - 1;
            const auto verdict = whole ? Verdict::accepted : Verdict::refused;

            // As cut off, with the length field still claiming the full text.
            randomiseState();
            if (! restore (bytes, length, "block " + std::to_string (b) + " cut to " + std::to_string (length),
                           verdict))
                return;
            if (whole)
            {
                ASSERT_EQ (stateOf (processor), blocks[b]);
            }

            // A cut-off document in a correct frame.
            if (length > 8)
            {
                randomiseState();
                const auto reframed = framed (std::string (bytes + 8, length - 8));
                if (! restore (reframed.getData(), reframed.getSize(),
                               "document " + std::to_string (b) + " cut to " + std::to_string (length - 8), verdict))
                    return;
                if (whole)
                {
                    ASSERT_EQ (stateOf (processor), blocks[b]);
                }
            }
        }
    }
}

TEST_F (HostileState, BitFlippedBlocks)
{
    const auto blocks = validBlocks (16);
    for (int i = 0; i < 8000; ++i)
    {
        const auto& source = blocks[static_cast<size_t> (i) % blocks.size()];
        std::string bytes (static_cast<const char*> (source.getData()), source.getSize());

        // Half the cases flip bits anywhere, half only inside the document,
        // where a flip can still leave valid XML with altered names and values.
        const size_t first = i % 2 == 0 ? 0 : 8;
        const int flips = 1 + static_cast<int> (random() % 8);
        for (int f = 0; f < flips; ++f)
            bytes[first + random() % (bytes.size() - first)] ^= static_cast<char> (1 << (random() % 8));

        if (i % 32 == 0)
            randomiseState();
        if (! restore (bytes.data(), bytes.size(), "bit-flipped block " + std::to_string (i), Verdict::either))
            return;
    }
}

// Well-formed documents whose PARAM entries are missing, duplicated, unknown,
// non-numeric, infinite, out of range or enormous, in any order, among
// unknown elements and attributes.
TEST_F (HostileState, GeneratedDocuments)
{
    const char* const notNumbers[] = { "",          " ",     "abc",    "0x1F",     "1,5",    "true",
                                       "on",        "NaN",   "nan",    "inf",      "-inf",   "Infinity",
                                       "-Infinity", "1e400", "-1e400", "1e999999", "0.5abc", "#0.5" };
    const float outOfRange[] = { -1.0f,   -0.001f, 1.001f, 2.0f,   13.0f,   -13.0f,
                                 1000.0f, -1e6f,   1e30f,  -1e30f, 3.4e38f, -3.4e38f };
    const char* const overflowingFloats[] = { "1e39", "-1e39", "1e300", "-1e300" };
    const char* const badPresets[] = { "7", "-1", "9", "2.5", "abc", "", "1e99", "99999999999999999999", "nan" };

    for (int i = 0; i < 8000; ++i)
    {
        if (i % 16 == 0)
            randomiseState();

        Expectation expected;
        std::vector<std::string> children;

        // One document in forty carries values and attributes of hundreds of
        // kilobytes; the others keep theirs short so that many cases run.
        const size_t hugeLength = i % 40 == 0 ? 300000 : 40;

        for (size_t p = 0; p < ranges.size(); ++p)
        {
            const auto& range = ranges[p];
            const auto param = [&range] (const std::string& value)
            { return "<PARAM id=\"" + range.id.toStdString() + "\" value=\"" + value + "\"/>"; };
            const auto inRange = [&] { return range.start + (range.end - range.start) * uniform (random); };

            switch (random() % 12)
            {
                case 0:
                case 1:
                case 2:
                case 3:
                {
                    const auto text = juce::String (inRange(), 6);
                    children.push_back (param (text.toStdString()));
                    expected.values.push_back (expectedPlain (p, static_cast<float> (text.getDoubleValue())));
                    break;
                }
                case 4:
                {
                    const auto text = juce::String (outOfRange[random() % std::size (outOfRange)]);
                    children.push_back (param (text.toStdString()));
                    expected.values.push_back (expectedPlain (p, static_cast<float> (text.getDoubleValue())));
                    break;
                }
                case 5:
                {
                    const auto* text = overflowingFloats[random() % std::size (overflowingFloats)];
                    children.push_back (param (text));
                    expected.values.push_back (expectedPlain (p, text[0] == '-' ? -3.4e38f : 3.4e38f));
                    break;
                }
                case 6:
                    children.push_back (param (notNumbers[random() % std::size (notNumbers)]));
                    expected.values.push_back (range.defaultValue);
                    break;
                case 7: // absent, or present without a value
                    if (random() % 2 == 0)
                        children.push_back ("<PARAM id=\"" + range.id.toStdString() + "\"/>");
                    expected.values.push_back (range.defaultValue);
                    break;
                case 8: // twice, with different values: either may win
                    children.push_back (param (juce::String (inRange(), 6).toStdString()));
                    children.push_back (param (juce::String (inRange(), 6).toStdString()));
                    expected.values.push_back (std::nullopt);
                    break;
                case 9: // a long number that is still a plain 0.25
                    children.push_back (param ("0.25" + std::string (hugeLength, '0')));
                    expected.values.push_back (expectedPlain (p, 0.25f));
                    break;
                case 10: // a long non-number
                    children.push_back (param (std::string (hugeLength, '7') + "x"));
                    expected.values.push_back (range.defaultValue);
                    break;
                default: // a valid value among junk attributes and children
                {
                    const auto text = juce::String (inRange(), 6);
                    children.push_back ("<PARAM junk=\"" + std::string (random() % hugeLength, 'j') + "\" id=\""
                                        + range.id.toStdString() + "\" value=\"" + text.toStdString()
                                        + "\"><PARAM id=\"drive\" value=\"0.999\"/><x/></PARAM>");
                    expected.values.push_back (expectedPlain (p, static_cast<float> (text.getDoubleValue())));
                    break;
                }
            }
        }

        const int unknownEntries = static_cast<int> (random() % 4);
        for (int u = 0; u < unknownEntries; ++u)
        {
            const char* const unknown[] = { "<PARAM id=\"drive2\" value=\"0.5\"/>",
                                            "<PARAM id=\"\" value=\"1\"/>",
                                            "<PARAM value=\"0.5\"/>",
                                            "<param id=\"mix\" value=\"0.123\"/>",
                                            "<Other id=\"h2\" value=\"0.5\"/>",
                                            "<!-- comment -->",
                                            "loose text &amp; more" };
            children.push_back (unknown[random() % std::size (unknown)]);
        }
        std::shuffle (children.begin(), children.end(), random);

        // The root in other letter cases is accepted; another root is not.
        const char* const roots[] = { "OrvalisState", "OrvalisState",  "OrvalisState", "orvalisstate", "ORVALISSTATE",
                                      "OrvalisStat",  "OrvalisStateX", "PARAM",        "Orvalis-State" };
        const std::string root = roots[random() % std::size (roots)];

        std::string attributes;
        switch (random() % 4)
        {
            case 0: break; // no preset attribute: preset 0
            case 1:
                attributes = std::string (" selectedPreset=\"") + badPresets[random() % std::size (badPresets)] + "\"";
                break;
            default:
                expected.preset = static_cast<int> (random() % numTubePresets);
                attributes = " selectedPreset=\"" + std::to_string (expected.preset) + "\"";
                break;
        }
        if (random() % 4 == 0)
            attributes += " extra=\"" + std::string (random() % hugeLength, 'e') + "\"";

        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + attributes + ">";
        for (const auto& child : children)
            xml += child;
        xml += "</" + root + ">";

        const auto block = framed (xml);
        if (! restore (block.getData(), block.getSize(), "document " + std::to_string (i) + " " + xml.substr (0, 300),
                       juce::String (root).equalsIgnoreCase ("OrvalisState") ? Verdict::accepted : Verdict::refused,
                       &expected))
            return;
    }
}

// Documents made to trip the XML parser: nested far deeper than any state
// (a recursive parser runs out of stack), processing instructions followed by
// text inside an element (a parser that rolls back over them never returns),
// and entities that expand to markup. Each must return, leaving a sane or the
// previous state.
TEST_F (HostileState, ParserTraps)
{
    std::vector<std::string> documents;
    for (const int depth : { 8, 64, 512, 4096, 32768, 262144 })
    {
        for (int variant = 0; variant < 4; ++variant)
        {
            std::string xml = "<OrvalisState selectedPreset=\"2\">";
            if (variant >= 2)
                xml += "<PARAM id=\"drive\" value=\"0.9\">";
            for (int d = 0; d < depth; ++d)
                xml += "<n a=\"1\">";
            xml += "<PARAM id=\"h2\" value=\"0.1\"/>";
            if (variant % 2 == 0) // closed properly, or left open
            {
                for (int d = 0; d < depth; ++d)
                    xml += "</n>";
                if (variant >= 2)
                    xml += "</PARAM>";
                xml += "</OrvalisState>";
            }
            documents.push_back (xml);
        }
    }

    const char* const traps[] = {
        "<OrvalisState><?x?>a</OrvalisState>",
        "<?xml version=\"1.0\"?> <OrvalisState selectedPreset=\"1\"><?pi data?> text<PARAM id=\"mix\" "
        "value=\"0.5\"/></OrvalisState>",
        "<OrvalisState><PARAM id=\"mix\" value=\"0.5\"><?x?>t</PARAM></OrvalisState>",
        "<OrvalisState><PARAM id=\"mix\" value=\"0.5\"/></OrvalisState><?x?>t",
        "<OrvalisState><?x?></OrvalisState>",
        "<OrvalisState>&lt;PARAM id=\"drive\" value=\"0.9\"/&gt;</OrvalisState>",
        "<OrvalisState><PARAM id=\"drive\" value=\"&#48;.&#57;\"/>&#0;&#xFFFFFFFF;&#-1;&unknown;</OrvalisState>",
        "<OrvalisState><!-- never closed <PARAM id=\"drive\" value=\"0.9\"/></OrvalisState>",
        "<OrvalisState><![CDATA[ never closed </OrvalisState>",
        "<OrvalisState a=\"unterminated><PARAM id=\"drive\" value=\"0.9\"/></OrvalisState>",
    };
    documents.insert (documents.end(), std::begin (traps), std::end (traps));

    for (size_t i = 0; i < documents.size(); ++i)
    {
        randomiseState();
        const auto block = framed (documents[i]);
        if (! restore (block.getData(), block.getSize(),
                       "trap " + std::to_string (i) + " " + documents[i].substr (0, 120), Verdict::either))
            return;
    }
}

} // namespace
} // namespace orvalis::test
