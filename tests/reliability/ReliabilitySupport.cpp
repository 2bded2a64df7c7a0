/*
 * Turns a processor, its saved state and its audio into findings that a test can compare with an
 * empty string or an index of -1. The ranges are read from a processor once and then passed to the
 * checks, which measure values against them. The processor check looks at live values first, then
 * saves a block and hands it to the block check, so one call covers both. Findings are gathered
 * rather than stopping at the first, so a failure shows all that was found.
 */
#include "ReliabilitySupport.h"

#include "processor/ParameterIDs.h"
#include "processor/TubePresets.h"

namespace orvalis::test
{

// The ranges come out in the order of ParameterIDs::all. Each id must exist in the processor,
// since the parameter pointer is used without a check.
std::vector<ParameterRange> parameterRangesOf (OrvalisAudioProcessor& processor)
{
    std::vector<ParameterRange> ranges;
    for (const auto* id : ParameterIDs::all)
    {
        auto* parameter = processor.parameters.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        // getDefaultValue is normalised, so it is converted to the plain scale that start and end
        // use.
        ranges.push_back ({ id, range.start, range.end, parameter->convertFrom0to1 (parameter->getDefaultValue()) });
    }
    return ranges;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

namespace
{
// Each finding ends in "; ", so the text is empty exactly when nothing was added. Callers rely on
// that to mean success.
struct Problems
{
    std::string text;

    void add (const juce::String& problem) { text += problem.toStdString() + "; "; }
};

bool isPlainNumber (const juce::String& text, double& value)
{
    // The character filter turns away "nan", "inf" and words before the conversion, which would
    // otherwise read a word as 0. The finite check after it covers numbers too large for a double.
    if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
        return false;
    value = text.getDoubleValue();
    return std::isfinite (value);
}
} // namespace

std::string differenceBetweenBlocks (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    const auto xmlOf = [] (const juce::MemoryBlock& block)
    { return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())); };
    const auto want = xmlOf (expected);
    const auto got = xmlOf (actual);
    // Reached when at least one block failed to parse. Two null pointers compare equal and count
    // as no difference.
    if (want == nullptr || got == nullptr)
        return want == got ? "" : "only one of the blocks parses";

    Problems differences;
    // Compares one pair of elements by attribute name, so the order of attributes does not matter.
    // With 2 attributes in a and 3 in b, the third round takes its name from b, which reports an
    // addition.
    const auto compare = [&differences] (const juce::XmlElement& a, const juce::XmlElement& b, const juce::String& what)
    {
        for (int i = 0; i < std::max (a.getNumAttributes(), b.getNumAttributes()); ++i)
        {
            const auto name = i < a.getNumAttributes() ? a.getAttributeName (i) : b.getAttributeName (i);
            // A missing attribute reads as an empty string, so hasAttribute is needed to tell it
            // from one that is present but empty.
            if (a.getStringAttribute (name) != b.getStringAttribute (name) || ! a.hasAttribute (name)
                || ! b.hasAttribute (name))
                differences.add (what + " " + name + " " + a.getStringAttribute (name, "(none)") + " became "
                                 + b.getStringAttribute (name, "(none)"));
        }
    };

    compare (*want, *got, want->getTagName());
    // Children are paired by position, so the counts must match before indexing both, and a
    // changed order shows up as differing ids.
    if (want->getNumChildElements() != got->getNumChildElements())
        differences.add ("the blocks hold different numbers of elements");
    else
        for (int i = 0; i < want->getNumChildElements(); ++i)
            compare (*want->getChildElement (i), *got->getChildElement (i),
                     want->getChildElement (i)->getStringAttribute ("id"));
    return differences.text;
}

std::string problemsOfBlock (const juce::MemoryBlock& block, const std::vector<ParameterRange>& ranges)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    if (xml == nullptr)
        return "the saved block does not parse";

    Problems problems;
    if (xml->getTagName() != "OrvalisState")
        problems.add ("root element " + xml->getTagName());

    // Allowing digits alone rules out a minus sign, so just the upper bound needs testing. The
    // empty check is separate because an empty string passes containsOnly. Quoted text is cut to
    // 40 characters to keep the report short when a block is damaged.
    const auto preset = xml->getStringAttribute ("selectedPreset");
    if (xml->getNumAttributes() != 2 || xml->getStringAttribute ("formatVersion") != "1" || preset.isEmpty()
        || ! preset.containsOnly ("0123456789") || preset.getIntValue() >= numTubePresets)
        problems.add ("root attributes " + juce::String (xml->getNumAttributes()) + ", selectedPreset '"
                      + preset.substring (0, 40) + "'");

    // Runs parallel to ranges: seen[i] counts the elements that carry the id of ranges[i].
    std::vector<int> seen (ranges.size(), 0);
    for (const auto* child : xml->getChildIterator())
    {
        if (child->getTagName() != "PARAM")
        {
            problems.add ("child element " + child->getTagName().substring (0, 40));
            continue;
        }

        const auto id = child->getStringAttribute ("id");
        const auto it = std::find_if (ranges.begin(), ranges.end(),
                                      [&id] (const ParameterRange& r) { return r.id == id; });
        if (it == ranges.end())
        {
            problems.add ("PARAM with id '" + id.substring (0, 40) + "'");
            continue;
        }
        // Counted before the value is checked, so a parameter with a bad value is not also
        // reported as missing.
        ++seen[static_cast<size_t> (it - ranges.begin())];

        double value = 0.0;
        const auto text = child->getStringAttribute ("value");
        // The order matters: isPlainNumber fills in value, and the range comparisons run only if
        // it succeeded.
        if (child->getNumAttributes() != 2 || ! isPlainNumber (text, value) || value < it->start || value > it->end)
            problems.add ("PARAM " + id + " with " + juce::String (child->getNumAttributes()) + " attributes, value '"
                          + text.substring (0, 40) + "'");
    }

    for (size_t i = 0; i < ranges.size(); ++i)
        if (seen[i] != 1)
            problems.add (ranges[i].id + " saved " + juce::String (seen[i]) + " times");

    return problems.text;
}

std::string problemsOfProcessor (OrvalisAudioProcessor& processor, const std::vector<ParameterRange>& ranges)
{
    Problems problems;
    for (const auto& range : ranges)
    {
        // The plain and the normalised value are read from two different places, so each is
        // checked by itself.
        const float plain = processor.parameters.getRawParameterValue (range.id)->load();
        const float normalised = processor.parameters.getParameter (range.id)->getValue();
        // NaN compares false with both bounds and would pass the range tests, hence the separate
        // finite checks.
        if (! std::isfinite (plain) || plain < range.start || plain > range.end || ! std::isfinite (normalised)
            || normalised < 0.0f || normalised > 1.0f)
            problems.add (range.id + " is " + juce::String (plain) + " (normalised " + juce::String (normalised) + ")");
    }

    const int program = processor.getCurrentProgram();
    if (program < 0 || program >= numTubePresets)
        problems.add ("program " + juce::String (program));

    const auto p = processor.getParameterSnapshot();
    for (const auto& info : parameterTable)
        if (const float value = plainValue (p, info); ! std::isfinite (value))
            problems.add ("snapshot " + juce::String (info.id) + " is " + juce::String (value));

    // The live values and the save are read one after another, so changes from other threads
    // during the call could mix two states in one report.
    return problems.text + problemsOfBlock (stateOf (processor), ranges);
}

// Searches channel by channel, so the result is not always the earliest in time: a bad sample 300
// in channel 0 is returned before a bad sample 10 in channel 1. numSamples must not exceed the
// buffer's length.
BadSample firstBadSample (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            if (isBadSample (samples[i]))
                return { c, i, samples[i] };
    }
    return {};
}

void setPlain (OrvalisAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    // The gesture brackets the change as an edit by hand would, and each begin needs its matching
    // end.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

} // namespace orvalis::test
