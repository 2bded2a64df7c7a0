#include "StateBlock.h"

#include "StrictXml.h"

#include "../engine/TubePresetTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace orvalis
{

namespace
{
// The framework's header for XML data: "VC2!", then the text's length.
constexpr juce::uint32 stateBlockMagic = 0x21324356;

enum class Reading
{
    asStored, // what hosts hand back: missing or damaged values take defaults
    strict    // a preset file: every value present and valid
};

bool isSpaceCharacter (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed (const std::string& text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && isSpaceCharacter (text[first]))
        ++first;
    while (last > first && isSpaceCharacter (text[last - 1]))
        --last;
    return text.substr (first, last - first);
}

// A decimal number and nothing else: an optional sign, digits with an
// optional fraction, an optional exponent. "0.5x", "0x1F", "nan" or "1,5" are
// not numbers.
bool isDecimalNumber (const std::string& text) noexcept
{
    std::size_t i = 0;
    const auto digitsFrom = [&text, &i]
    {
        const auto start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    auto mantissaDigits = digitsFrom();
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        mantissaDigits += digitsFrom();
    }
    if (mantissaDigits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digitsFrom() == 0)
            return false;
    }
    return i == text.size();
}

// The number a stored text means, when it is a finite decimal number. The
// framework's own conversion is used, as for every state ever restored.
std::optional<double> finiteNumber (const std::string& stored)
{
    const auto text = trimmed (stored);
    if (! isDecimalNumber (text))
        return std::nullopt;
    const double value = juce::String (text).getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

// The start of a stored text, for a message. The text has passed the
// reader's UTF-8 check, so it is cut by characters, never inside one.
juce::String shortened (const std::string& text)
{
    constexpr int shown = 24;
    const auto whole = juce::String::fromUTF8 (text.data(),
                                               static_cast<int> (std::min<std::size_t> (text.size(), 4096)));
    return whole.length() > shown ? whole.substring (0, shown) + "..." : whole;
}

juce::Result readFormatVersion (const XmlTag& root, int& version)
{
    const auto* stored = root.attribute (stateNames::formatVersion);
    if (stored == nullptr)
    {
        version = 1;
        return juce::Result::ok();
    }
    const auto text = trimmed (*stored);
    if (text.empty() || text.size() > 9 || text.find_first_not_of ("0123456789") != std::string::npos
        || std::stoi (text) < 1)
        return juce::Result::fail ("its format version \"" + shortened (*stored) + "\" is not a version number");
    version = std::stoi (text);
    return juce::Result::ok();
}

// A program is a factory preset's index, written as a whole number.
std::optional<int> programIndex (const std::string& stored)
{
    const auto value = finiteNumber (stored);
    if (! value || *value < 0.0 || *value >= numTubePresets || *value != std::floor (*value))
        return std::nullopt;
    return static_cast<int> (*value);
}

juce::String rangeText (const ParameterInfo& info)
{
    return juce::String (info.range.start) + " to " + juce::String (info.range.end);
}

juce::Result readContents (const XmlDocument& document, Reading reading, StateContents& out)
{
    StateContents contents;
    if (auto result = readFormatVersion (document.root, contents.formatVersion); result.failed())
        return result;

    if (const auto* stored = document.root.attribute (stateNames::selectedPreset))
    {
        const auto program = programIndex (*stored);
        if (! program && reading == Reading::strict)
            return juce::Result::fail ("its program \"" + shortened (*stored) + "\" names no factory preset");
        contents.settings.program = program.value_or (-1);
    }

    // The last entry of a parameter that holds a finite number counts; other
    // elements, and entries of parameters this build does not know, are left.
    std::array<int, static_cast<std::size_t> (numParameters)> entries {};
    for (std::size_t i = 0; i < entries.size(); ++i)
        contents.settings.values[i] = legalPlainValue (parameterTable[i], parameterTable[i].defaultValue);

    for (const auto& child : document.children)
    {
        const auto* id = child.attribute (stateNames::id);
        if (child.name != stateNames::parameter || id == nullptr)
            continue;
        const auto* info = findParameter (*id);
        if (info == nullptr)
            continue;
        const auto index = static_cast<std::size_t> (info - parameterTable);
        const juce::String name (info->id);

        if (reading == Reading::strict && ++entries[index] > 1)
            return juce::Result::fail (name + " is given twice");

        const auto* stored = child.attribute (stateNames::value);
        const auto value = stored != nullptr ? finiteNumber (*stored) : std::nullopt;
        if (reading == Reading::strict)
        {
            if (stored == nullptr)
                return juce::Result::fail (name + " has no value");
            if (! value)
                return juce::Result::fail (name + " is \"" + shortened (*stored) + "\", which is not a number");
            if (*value < info->range.start || *value > info->range.end)
                return juce::Result::fail (name + " is " + juce::String (*value) + ", outside its range of "
                                           + rangeText (*info));
        }
        // A number beyond what a float holds is at the end of the range all the same.
        constexpr double largest = std::numeric_limits<float>::max();
        if (value)
            contents.settings.values[index] = legalPlainValue (
                *info, static_cast<float> (juce::jlimit (-largest, largest, *value)));
    }

    if (reading == Reading::strict)
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == 0)
                return juce::Result::fail (juce::String (parameterTable[i].id) + " is missing");

    out = contents;
    return juce::Result::ok();
}

juce::Result readDocument (const char* text, std::size_t length, const juce::Identifier& rootType, Reading reading,
                           StateContents& out)
{
    XmlDocument document;
    if (const auto problem = readXml (text, length, document); ! problem.empty())
        return juce::Result::fail ("the document " + juce::String (problem));

    const auto root = juce::String::fromUTF8 (document.root.name.data(), static_cast<int> (document.root.name.size()));
    const bool rootMatches = reading == Reading::strict ? root == rootType.toString()
                                                        : root.equalsIgnoreCase (rootType.toString());
    if (! rootMatches)
        return juce::Result::fail ("its root element is <" + shortened (document.root.name) + ">, not <"
                                   + rootType.toString() + ">");

    return readContents (document, reading, out);
}
} // namespace

juce::Result readStateBlock (const void* data, std::size_t size, StateContents& out)
{
    if (data == nullptr || size <= 8)
        return juce::Result::fail ("the block is too short to hold a state");

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlockMagic)
        return juce::Result::fail ("the block does not start as a state does");

    // The length field is signed for the framework: 0 or a set top bit means
    // no document.
    const auto declared = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declared <= 0)
        return juce::Result::fail ("the block's length field is " + juce::String (declared));

    const auto* text = bytes + 8;
    auto length = std::min (size - 8, static_cast<std::size_t> (declared));
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = static_cast<std::size_t> (zero - text);

    return readDocument (text, length, stateRootType, Reading::asStored, out);
}

juce::Result readPresetDocument (const char* text, std::size_t length, StateContents& out)
{
    return readDocument (text, length, presetRootType, Reading::strict, out);
}

} // namespace orvalis
