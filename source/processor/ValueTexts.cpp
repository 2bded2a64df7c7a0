#include "ValueTexts.h"

#include <algorithm>
#include <cstring>

namespace orvalis
{

namespace
{
// The product is formed in single precision, then rounded in double with
// halves going to the even neighbour, so 2.5 shows as 2.
int roundedHundredths (float value)
{
    const float scaled = value * 100.0f;
    return juce::roundToInt (static_cast<double> (scaled));
}

// A plain decimal number: a sign, digits with at most one point (or comma),
// and nothing else, so "1e3", "0x10" and "12abc" are not read as numbers.
std::optional<double> decimalNumber (juce::String text)
{
    text = text.trim().replaceCharacter (static_cast<juce::juce_wchar> (0x2212), '-').replaceCharacter (',', '.');
    int digits = 0, points = 0;
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        if (juce::CharacterFunctions::isDigit (c))
            ++digits;
        else if (c == '.')
            ++points;
        else if (! ((c == '-' || c == '+') && i == 0))
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    return text.getDoubleValue();
}

// The text without its unit, where the unit is one the form reads.
juce::String withoutUnit (juce::String text, ValueText form)
{
    text = text.trim();
    const char* unit = form == ValueText::decibels ? "db" : "%";
    if (text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (static_cast<int> (std::strlen (unit)));
    return text;
}
} // namespace

juce::String percentText (float value) { return juce::String (roundedHundredths (value)) + "%"; }

juce::String hundredthsText (float value) { return juce::String (roundedHundredths (value)); }

juce::String decibelText (float value) { return juce::String (value, 1) + unitSuffix (ValueText::decibels); }

juce::String unitSuffix (ValueText form) { return form == ValueText::decibels ? " dB" : ""; }

std::optional<float> plainValueFromText (const ParameterInfo& info, const juce::String& text)
{
    if (info.isSwitch())
        return std::nullopt;

    const auto number = decimalNumber (withoutUnit (text, info.text));
    if (! number.has_value())
        return std::nullopt;

    // Percent and hundredths amounts are typed as the read-outs show them, in hundredths.
    const double plain = info.text == ValueText::decibels ? *number : *number / 100.0;
    return static_cast<float> (
        std::clamp (plain, static_cast<double> (info.range.start), static_cast<double> (info.range.end)));
}

} // namespace orvalis
