/*
 * Exercises the plug-in's saved-state block in both directions: the bytes the processor writes,
 * and what it makes of blocks handed back to it. Hand-made XML gets a valid header, goes through
 * setStateInformation, and the outcome is read back as plain values, a parameter snapshot and the
 * current program. Three outcomes are kept apart: a damaged block is refused whole and changes
 * nothing, a bad value or preset index inside a readable block is replaced on its own, and what is
 * absent takes its default. Processors are often moved off their defaults first, because otherwise
 * "unchanged" and "reset to default" would look the same.
 */
#include "processor/OrvalisAudioProcessor.h"
#include "processor/StateFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orvalis
{
namespace
{

// Cuts the XML text out of a state block by skipping the 8 header bytes and dropping the single
// closing byte. The block must hold at least 9 bytes, because the size is unsigned and size - 9
// would wrap round to a huge length.
std::string documentOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

// Builds a block whose magic, length and closing byte are right whatever the text is, so that a
// refusal can only be due to the document. The numbers are copied in the machine's own byte order,
// which gives the expected bytes 56 43 32 21 on a little-endian machine.
juce::MemoryBlock blockWithDocument (const std::string& xml)
{
    juce::MemoryBlock block;
    const juce::uint32 magic = 0x21324356;
    // The length counts the document alone, not the header or the closing byte: 100 characters of
    // XML make a block of 109 bytes with a stored length of 100.
    const auto length = static_cast<juce::uint32> (xml.size());
    block.append (&magic, 4);
    block.append (&length, 4);
    block.append (xml.data(), xml.size());
    block.append ("", 1);
    return block;
}

// Reads the parameters in the processor's own order, converted from the normalised 0 to 1 scale to
// plain units, so two results can be compared element by element. Every parameter must be a
// RangedAudioParameter, since the result of the cast is used directly.
std::vector<float> plainValues (OrvalisAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
    return values;
}

// Takes the value in plain units, such as -3.7 for outputGain, and converts it to the 0 to 1 scale
// that setValueNotifyingHost expects. The id must be one the processor has.
void setPlain (OrvalisAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

TEST (StateBlock, LayoutOfAFreshInstance)
{
    OrvalisAudioProcessor processor;
    juce::MemoryBlock block;
    // The leftover bytes show that saving replaces the block's content: had it appended, the first
    // byte would be 's' and not 0x56.
    block.append ("stale", 5);
    processor.getStateInformation (block);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    juce::uint32 length = 0;
    // Copied out rather than read through a cast pointer, which avoids any question of alignment
    // or aliasing.
    std::memcpy (&length, bytes + 4, 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto doc = documentOf (block);
    EXPECT_EQ (doc.find ('\n'), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the document begins with exactly this text: a space, not a line break, after the
    // declaration, and the attributes in this order.
    EXPECT_EQ (doc.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OrvalisState formatVersion=\"1\" "
                          "selectedPreset=\"0\">",
                          0),
               0u)
        << doc;

    const auto xml = juce::parseXML (juce::String (doc));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "OrvalisState");
    // One element for each entry of the defaults table below; a parameter added to the plug-in
    // needs this count and that table changed together.
    EXPECT_EQ (xml->getNumChildElements(), 13);

    const std::pair<const char*, double> defaults[] = {
        { "drive", 0.38 },       { "h2", 0.85 },        { "h3", 0.06 },     { "h4", 0.05 },    { "h5", 0.0 },
        { "mix", 1.0 },          { "outputGain", 0.0 }, { "warmth", 0.35 }, { "tubeEq", 1.0 }, { "autoGain", 1.0 },
        { "oversample4x", 1.0 }, { "power", 1.0 },      { "antiImd", 1.0 },
    };
    for (const auto& [id, value] : defaults)
    {
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_NEAR (param->getDoubleAttribute ("value"), value, 1e-6) << id;
    }
}

TEST (StateBlock, RoundTripKeepsPresetHandEditsPowerAndAntiImd)
{
    OrvalisAudioProcessor source;
    // The preset comes first so that nothing it writes can overwrite the hand edits that follow.
    source.applyPreset (5);
    setPlain (source, "power", 0.0f);
    setPlain (source, "antiImd", 0.0f);
    setPlain (source, "outputGain", -3.7f);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    OrvalisAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (restored.getCurrentProgram(), 5);
    // Compared exactly, not within a tolerance: the number written as text must lead back to the
    // very same float, even for a value such as -3.7 that has no exact binary form.
    EXPECT_EQ (plainValues (restored), plainValues (source));

    const auto snapshot = restored.getParameterSnapshot();
    // The snapshot holds the switch the other way round: power at 0 is bypassed at true.
    EXPECT_TRUE (snapshot.bypassed);
    EXPECT_FALSE (snapshot.antiImd);
    EXPECT_NEAR (snapshot.outputGainDb, -3.7f, 1e-5f);

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Saving the restored processor must give the same bytes, so repeated saving and loading
    // cannot make a project drift.
    EXPECT_EQ (again, block);
}

// What a strict validator does: read the state, push every parameter to a
// random raw value (for a switch, one such as 0.52 that means the same as 1),
// restore, and read every value back as a host does.
class StateRestoreFromRandomValues : public ::testing::TestWithParam<int>
{
};

TEST_P (StateRestoreFromRandomValues, PutsEveryParameterExactlyAtTheRestoredValue)
{
    OrvalisAudioProcessor processor;
    // The seed is the test's parameter and is printed on failure, so a failing set of values can
    // be produced again.
    juce::Random random (GetParam());
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (random.nextFloat());

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    std::vector<float> saved;
    for (auto* p : processor.getParameters())
        saved.push_back (p->getValue());

    // The same generator runs on, so these are new numbers. Without this second push the processor
    // would still hold the saved values, and a restore that did nothing would pass.
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (random.nextFloat());
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        // The raw value goes to plain units and back, because the state holds plain values and a
        // raw position between two steps cannot survive. A switch saved at 0.52 is plain 1, so 1.0
        // is expected, while one that was off is expected at 0.0.
        const float expected = ranged->convertTo0to1 (ranged->convertFrom0to1 (saved[static_cast<size_t> (i)]));
        EXPECT_EQ (params[i]->getValue(), expected) << ranged->paramID << ", seed " << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P (StateBlock, StateRestoreFromRandomValues,
                          ::testing::Values (1, 2, 3, 42, 1234, 65535, 99991));

// The case a validator found: a switch left at 0.52 by the host, then a
// state in which it is on; the host must read 1 afterwards, not 0.52.
TEST (StateBlock, RestoredSwitchLeavesNoRawValueBehind)
{
    // These are the switches that are on by default, so the state taken from a fresh processor
    // holds each of them as 1.
    for (const char* id : { "tubeEq", "autoGain", "oversample4x", "power", "antiImd" })
    {
        OrvalisAudioProcessor processor;
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto* p = processor.parameters.getParameter (id);
        // At 0.52 the switch already means "on", so its plain value equals the one in the state. A
        // restore that skipped parameters whose plain value seems unchanged would leave 0.52
        // standing.
        p->setValueNotifyingHost (0.52f);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (p->getValue(), 1.0f) << id;
    }
}

TEST (StateBlock, RootNameIsMatchedIgnoringCaseAndSavedUnderItsOwnName)
{
    OrvalisAudioProcessor processor;
    // A null pointer with size 0 must be harmless and must not keep the next block from loading.
    processor.setStateInformation (nullptr, 0);
    const auto block = blockWithDocument (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <orvalisstate selectedPreset=\"3\">"
        "<PARAM id=\"drive\" value=\"0.7\"/></orvalisstate>");
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_NEAR (processor.getParameterSnapshot().drive, 0.7f, 1e-6f);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // The lower-case root name and the missing version are not carried over; the next save uses
    // the plug-in's own spelling and states its version.
    EXPECT_NE (documentOf (saved).find ("<OrvalisState formatVersion=\"1\" selectedPreset=\"3\">"), std::string::npos);
}

// Saved states and the LV2 ports reach the engine without a parameter
// object, so their values must come out exactly
// as the parameters themselves would hold them, or a restored block would not
// read back as it was saved.
TEST (StateBlock, ValuesReadAreThoseTheParametersHold)
{
    OrvalisAudioProcessor processor;
    juce::Random random (7);
    for (const auto& info : parameterTable)
    {
        auto* parameter = processor.parameters.getParameter (info.id);
        const float span = info.range.end - info.range.start;
        for (int i = 0; i < 20000; ++i)
        {
            // Reaches a tenth of the span past both ends, so clamping is compared as well as
            // rounding: a range of 0 to 1 gives values from -0.1 up to about 1.1.
            const float stored = info.range.start - 0.1f * span + 1.2f * span * random.nextFloat();
            ASSERT_EQ (legalPlainValue (info, stored), parameter->convertFrom0to1 (parameter->convertTo0to1 (stored)))
                << info.id << " " << stored;
        }
        // Halfway between two steps, and just either side, is where rounding
        // differs first.
        const int steps = static_cast<int> (std::round (span / info.range.interval));
        for (int k = 0; k < steps; ++k)
        {
            // For a range starting at 0 with a step of 0.01, k = 2 gives 0.025, midway between
            // 0.02 and 0.03. The neighbouring floats on either side must then go to the same step
            // by both routes.
            const float half = info.range.start + (static_cast<float> (k) + 0.5f) * info.range.interval;
            for (const float stored : { std::nextafter (half, -INFINITY), half, std::nextafter (half, INFINITY) })
                ASSERT_EQ (legalPlainValue (info, stored),
                           parameter->convertFrom0to1 (parameter->convertTo0to1 (stored)))
                    << info.id << " " << stored;
        }
    }
}

// A state written by a later version may hold more than this one knows:
// new root attributes, new elements, parameters added since. What this
// version knows loads, the rest is left out, and the next save is a state of
// this version.
TEST (StateBlock, NewerFormatLoadsTheValuesItKnows)
{
    // Each kind of unknown content appears once: a root attribute, an attribute on a known
    // parameter, an unknown parameter, and an element with a known parameter inside. Known
    // parameters follow the unknown ones, so a reader that stopped at the first surprise would
    // miss outputGain and power.
    const auto block = blockWithDocument (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OrvalisState formatVersion=\"7\" selectedPreset=\"4\" "
        "comparing=\"B\"><PARAM id=\"drive\" value=\"0.61\" curve=\"2\"/><PARAM id=\"tilt\" value=\"0.3\"/>"
        "<Slot name=\"B\"><PARAM id=\"h2\" value=\"0.1\"/></Slot><PARAM id=\"outputGain\" value=\"-2.5\"/>"
        "<PARAM id=\"power\" value=\"0\"/></OrvalisState>");

    // Read directly first, because the version number found in the block is visible in
    // StateContents, while the processor checks below only show the values that were loaded.
    StateContents contents;
    ASSERT_TRUE (readStateBlock (block.getData(), block.getSize(), contents).wasOk());
    EXPECT_EQ (contents.formatVersion, 7);
    EXPECT_TRUE (contents.isNewerFormat());

    OrvalisAudioProcessor processor;
    // Makes three results distinct: 0.3 would mean h2 was left alone, 0.1 that it was taken from
    // inside Slot, and 0.85 that it was given its default, which is the one expected.
    setPlain (processor, "h2", 0.3f);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    const auto p = processor.getParameterSnapshot();
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ (p.drive, 0.61f);
    EXPECT_FLOAT_EQ (p.outputGainDb, -2.5f);
    EXPECT_TRUE (p.bypassed);
    EXPECT_FLOAT_EQ (p.h2, 0.85f) << "a value inside an unknown element is not this version's h2";
    EXPECT_FLOAT_EQ (p.warmth, 0.35f) << "what the block leaves out takes its default";

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto document = documentOf (saved);
    EXPECT_NE (document.find ("<OrvalisState formatVersion=\"1\" selectedPreset=\"4\">"), std::string::npos);
    for (const char* left : { "comparing", "tilt", "Slot", "curve" })
        EXPECT_EQ (document.find (left), std::string::npos) << left;
}

TEST (StateBlock, BlocksOfThisVersionSayNothingOfANewerOne)
{
    OrvalisAudioProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // The first block states version 1 and the second has no version attribute at all; both must
    // read as version 1.
    for (const auto& block :
         { saved, blockWithDocument ("<OrvalisState><PARAM id=\"mix\" value=\"0.5\"/></OrvalisState>") })
    {
        StateContents contents;
        ASSERT_TRUE (readStateBlock (block.getData(), block.getSize(), contents).wasOk());
        EXPECT_EQ (contents.formatVersion, 1);
        EXPECT_FALSE (contents.isNewerFormat());
    }
}

// A version that is not a whole number from 1 up is damage, not a later
// format: the block is refused.
TEST (StateBlock, FormatVersionThatIsNoVersionIsRefused)
{
    // A lenient integer parse would take "1.5" as 1 and "2x" as 2, and the last entry is too large
    // for a 32-bit int. The document around them is otherwise valid, with another preset and
    // drive, so loading any of it would show.
    for (const char* version : { "", "abc", "0", "-2", "1.5", "2x", "99999999999" })
    {
        OrvalisAudioProcessor processor;
        processor.applyPreset (2);
        const auto before = plainValues (processor);
        const auto block = blockWithDocument (
            std::string ("<OrvalisState formatVersion=\"") + version
            + "\" selectedPreset=\"5\"><PARAM id=\"drive\" value=\"0.9\"/></OrvalisState>");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (plainValues (processor), before) << version;
        EXPECT_EQ (processor.getCurrentProgram(), 2) << version;
    }
}

TEST (StateBlock, MissingPresetAttributeMeansPresetZero)
{
    OrvalisAudioProcessor processor;
    // Starts on another program, so the 0 expected below has to come from the restore. A missing
    // attribute does not cause a refusal: h3 is still loaded.
    processor.applyPreset (4);
    const auto block = blockWithDocument ("<OrvalisState><PARAM id=\"h3\" value=\"0.5\"/></OrvalisState>");
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_NEAR (processor.getParameterSnapshot().h3, 0.5f, 1e-6f);
}

// A stored index that names no preset would make a host see a current program
// past its program list; it is restored as the first preset instead.
TEST (StateBlock, PresetIndexOutsideTheTableBecomesZero)
{
    // The presets run from 0 to 6, so 7 is the first index past the end. "2.5" must not be cut
    // down to 2, which would also look like the program chosen beforehand.
    for (const char* stored : { "9", "-1", "7", "2.5", "abc", "1e99" })
    {
        OrvalisAudioProcessor processor;
        processor.applyPreset (2);
        const auto block = blockWithDocument (std::string ("<OrvalisState selectedPreset=\"") + stored
                                              + "\"><PARAM id=\"mix\" value=\"0.25\"/></OrvalisState>");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (processor.getCurrentProgram(), 0) << stored;
        // Only the index is replaced; unlike a bad format version, it does not cost the rest of
        // the block.
        EXPECT_NEAR (processor.getParameterSnapshot().mix, 0.25f, 1e-6f) << stored;
    }
}

// Values that are not finite numbers fall back to the parameter's default and
// never reach the signal path as NaN.
TEST (StateBlock, NonFiniteValuesFallBackToDefaults)
{
    // "1e999" is too large for a double and becomes infinity, and "0.5x" must not be read as 0.5
    // with the rest ignored.
    for (const char* stored : { "nan", "NaN", "inf", "-inf", "1e999", "", "0.5x" })
    {
        OrvalisAudioProcessor processor;
        setPlain (processor, "drive", 0.9f);
        setPlain (processor, "outputGain", 4.0f);
        const auto block = blockWithDocument (std::string ("<OrvalisState selectedPreset=\"1\">")
                                              + "<PARAM id=\"drive\" value=\"" + stored + "\"/>"
                                              + "<PARAM id=\"outputGain\" value=\"" + stored + "\"/></OrvalisState>");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        const auto p = processor.getParameterSnapshot();
        // 0.38 is the parameter's own default, not the 0.44 that preset 1 would give: selecting a
        // program in a state does not fill in that program's values.
        EXPECT_FLOAT_EQ (p.drive, 0.38f) << stored;
        EXPECT_FLOAT_EQ (p.outputGainDb, 0.0f) << stored;
        EXPECT_EQ (processor.getCurrentProgram(), 1);
    }
}

// A finite number outside the range goes to the nearest end, so 7 becomes 1 and -40 becomes -12,
// whereas text that is no number takes the default.
TEST (StateBlock, OutOfRangeValuesAreClamped)
{
    OrvalisAudioProcessor processor;
    const auto block = blockWithDocument (
        "<OrvalisState><PARAM id=\"drive\" value=\"7\"/><PARAM id=\"outputGain\" value=\"-40\"/></OrvalisState>");
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_FLOAT_EQ (processor.getParameterSnapshot().drive, 1.0f);
    EXPECT_FLOAT_EQ (processor.getParameterSnapshot().outputGainDb, -12.0f);
}

// An input that must be refused, with a label for the failure message. The bytes are the whole
// block, header included.
struct RejectedBlock
{
    const char* what;
    juce::MemoryBlock bytes;
};

// Starts from a real block saved on preset 6 and damages one thing at a time, so each case has a
// single reason to be refused and a wrongly accepted one would show as a change from preset 2.
std::vector<RejectedBlock> rejectedBlocks()
{
    OrvalisAudioProcessor other;
    other.applyPreset (6);
    juce::MemoryBlock valid;
    other.getStateInformation (valid);

    std::vector<RejectedBlock> cases;
    // Size 8 is a complete header with no document after it. The label is the same for all nine,
    // which is why the failure message also prints the size.
    for (size_t size = 0; size <= 8; ++size)
        cases.push_back ({ "short block", juce::MemoryBlock (valid.getData(), size) });

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    cases.push_back ({ "wrong magic", wrongMagic });

    auto zeroLength = valid;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    cases.push_back ({ "zero length", zeroLength });

    auto topBit = valid;
    // Byte 7 is the highest of the little-endian length, so this bit makes the length over two
    // billion, or negative if it is read as a signed int.
    static_cast<juce::uint8*> (topBit.getData())[7] |= 0x80;
    cases.push_back ({ "length with top bit", topBit });

    cases.push_back ({ "not xml", blockWithDocument ("this is not xml at all") });

    // Damaged documents that a lenient parser reads in part: each is refused
    // as a whole.
    std::string deep = "<PARAM id=\"drive\" value=\"0.7\"/>";
    // Sixteen wrappers between the root and the PARAM put the PARAM at level 18, counting the root
    // as level 1; the deepest accepted document below has 16 levels.
    for (int i = 0; i < 16; ++i)
        deep = "<n>" + deep + "</n>";
    deep = "<OrvalisState>" + deep + "</OrvalisState>";
    // When editing these strings, note that a hex escape swallows every hex digit after it: \xff
    // and \x01 work here because a quote and a '<' follow.
    const std::pair<const char*, std::string> damaged[] = {
        { "cut in the root's tag", "<OrvalisState selectedPreset=\"3\"" },
        { "root never closed", "<OrvalisState selectedPreset=\"3\"><PARAM id=\"drive\" value=\"0.7\"/>" },
        { "wrong end tag", "<OrvalisState><PARAM id=\"drive\" value=\"0.7\"></PARAM2></OrvalisState>" },
        { "more after the root", "<OrvalisState><PARAM id=\"drive\" value=\"0.7\"/></OrvalisState>junk" },
        { "second root", "<OrvalisState/><OrvalisState><PARAM id=\"drive\" value=\"0.7\"/></OrvalisState>" },
        { "document type", "<!DOCTYPE OrvalisState [<!ENTITY v \"0.7\">]><OrvalisState><PARAM id=\"drive\" "
                           "value=\"&v;\"/></OrvalisState>" },
        { "processing instruction", "<OrvalisState><?x?>a<PARAM id=\"drive\" value=\"0.7\"/></OrvalisState>" },
        { "attribute twice", "<OrvalisState><PARAM id=\"drive\" value=\"0.7\" value=\"0.1\"/></OrvalisState>" },
        { "unknown reference", "<OrvalisState><PARAM id=\"drive\" value=\"0.7&x;\"/></OrvalisState>" },
        { "value without quotes", "<OrvalisState><PARAM id=\"drive\" value=0.7/></OrvalisState>" },
        { "not UTF-8", "<OrvalisState><PARAM id=\"drive\" value=\"0.7\" a=\"\xff\"/></OrvalisState>" },
        { "control character", "<OrvalisState><PARAM id=\"drive\" value=\"0.7\"/>\x01</OrvalisState>" },
        { "nested deeper than 16", deep },
        { "version not a number",
          "<OrvalisState formatVersion=\"2.0\"><PARAM id=\"drive\" value=\"0.7\"/></OrvalisState>" },
    };
    for (const auto& [what, document] : damaged)
        cases.push_back ({ what, blockWithDocument (document) });
    // Well-formed XML, refused for its root name alone.
    cases.push_back (
        { "other root", blockWithDocument (
                            "<SomethingElse selectedPreset=\"6\"><PARAM id=\"drive\" value=\"1\"/></SomethingElse>") });
    return cases;
}

TEST (StateBlock, RejectedInputsLeaveEverythingUnchanged)
{
    for (const auto& rejected : rejectedBlocks())
    {
        OrvalisAudioProcessor processor;
        processor.applyPreset (2);
        // A hand edit on top of the preset, so a refusal that fell back to the plain preset 2
        // would be noticed as well.
        setPlain (processor, "warmth", 0.61f);
        const auto before = plainValues (processor);

        processor.setStateInformation (rejected.bytes.getData(), static_cast<int> (rejected.bytes.getSize()));
        EXPECT_EQ (plainValues (processor), before) << rejected.what << " " << rejected.bytes.getSize();
        EXPECT_EQ (processor.getCurrentProgram(), 2) << rejected.what;
    }
}

// What well-formed XML allows and a hand-edited state may hold is read.
TEST (StateBlock, WellFormedSpellingsAreRead)
{
    // Returns that many empty elements, one inside the other; 0 gives an empty string.
    const auto nested = [] (int levels)
    {
        std::string elements;
        for (int i = 0; i < levels; ++i)
            elements = "<n>" + elements + "</n>";
        return elements;
    };
    // Every spelling means preset 3 with a drive of 0.7, which is neither the default 0.38 nor
    // that preset's own 0.30. In the references, &#51; is '3', &#x64; is 'd' and &#48; is '0'. The
    // last entry counts root, PARAM and 14 nested elements, exactly 16 levels.
    const std::pair<const char*, std::string> spellings[] = {
        { "comments and text", "<!-- mine --><OrvalisState selectedPreset=\"3\"> <!-- x --> text &amp; more "
                               "<PARAM id=\"drive\" value=\"0.7\"/></OrvalisState><!-- end -->" },
        { "single quotes, spaces, CRLF", "<?xml version='1.0'?>\r\n<OrvalisState  selectedPreset = '3'\r\n>"
                                         "<PARAM\tid='drive'  value = ' 0.7 ' /></OrvalisState>\r\n" },
        { "byte order mark", "\xef\xbb\xbf<OrvalisState selectedPreset=\"3\"><PARAM id=\"drive\" value=\"0.7\"/>"
                             "</OrvalisState>" },
        { "character references", "<OrvalisState selectedPreset=\"&#51;\"><PARAM id=\"&#x64;rive\" "
                                  "value=\"&#48;.7\"/></OrvalisState>" },
        { "element with content", "<OrvalisState selectedPreset=\"3\"><PARAM id=\"drive\" value=\"0.7\"><![CDATA[ "
                                  "<x> ]]><n/></PARAM></OrvalisState>" },
        { "16 levels deep", "<OrvalisState selectedPreset=\"3\"><PARAM id=\"drive\" value=\"0.7\">" + nested (14)
                                + "</PARAM></OrvalisState>" },
    };
    for (const auto& [what, document] : spellings)
    {
        OrvalisAudioProcessor processor;
        const auto block = blockWithDocument (document);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (processor.getCurrentProgram(), 3) << what;
        EXPECT_FLOAT_EQ (processor.getParameterSnapshot().drive, 0.7f) << what;
    }
}

// A host may ask for the current program's state instead of the whole one; both calls must give
// identical bytes.
TEST (StateBlock, PerProgramStateIsTheSameBlock)
{
    OrvalisAudioProcessor processor;
    processor.applyPreset (3);
    juce::MemoryBlock whole, perProgram;
    processor.getStateInformation (whole);
    processor.getCurrentProgramStateInformation (perProgram);
    EXPECT_EQ (whole, perProgram);
}

} // namespace
} // namespace orvalis
