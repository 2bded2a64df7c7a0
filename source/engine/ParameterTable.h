#pragma once

#include "EngineParameters.h"

#include <iterator>
#include <string_view>

namespace orvalis
{

// How a parameter's value reads as text.
enum class ValueText
{
    percent,    // 0.38 reads 38%
    hundredths, // 0.85 reads 85
    decibels,   // 0 reads 0.0 dB
    onOff       // a switch
};

// In plain units; the skew shapes the normalised 0..1 travel a host sees.
struct ParameterRange
{
    float start, end, interval, skew;
};

// Every fact about one parameter: how hosts know and show it, and which value
// of EngineParameters it drives.
struct ParameterInfo
{
    const char* id; // hosts store automation and projects by it
    const char* name;
    ParameterRange range;
    float defaultValue; // plain units; a switch's is 0 or 1
    ValueText text;
    float EngineParameters::*amount; // what a continuous parameter drives, else null
    bool EngineParameters::*flag;    // what a switch drives, else null
    bool inverted;                   // the flag is set while the switch is off
    bool setByPresets;               // a preset row's value is applied to it

    constexpr bool isSwitch() const noexcept { return flag != nullptr; }
};

namespace parameterRows
{
inline constexpr ParameterRange unit { 0.0f, 1.0f, 0.001f, 1.0f };
inline constexpr ParameterRange trim { -12.0f, 12.0f, 0.1f, 1.0f };
inline constexpr ParameterRange onOff { 0.0f, 1.0f, 1.0f, 1.0f };

enum class Polarity
{
    direct,
    inverted
};

enum class Presets
{
    apply,
    keep
};

constexpr ParameterInfo amount (const char* id, const char* name, ParameterRange range, float defaultValue,
                                ValueText text, float EngineParameters::*member) noexcept
{
    return { id, name, range, defaultValue, text, member, nullptr, false, true };
}

constexpr ParameterInfo toggle (const char* id, const char* name, bool defaultOn, bool EngineParameters::*flag,
                                Polarity polarity = Polarity::direct, Presets presets = Presets::apply) noexcept
{
    return { id,
             name,
             onOff,
             defaultOn ? 1.0f : 0.0f,
             ValueText::onOff,
             nullptr,
             flag,
             polarity == Polarity::inverted,
             presets == Presets::apply };
}
} // namespace parameterRows

// The plug-in's parameters in the index order hosts see. The IDs, names,
// ranges, defaults and texts are what hosts store projects and automation by:
// they never change, and a new parameter goes at the end.
inline constexpr ParameterInfo parameterTable[] = {
    parameterRows::amount ("drive", "Drive", parameterRows::unit, parameterDefaults::drive, ValueText::percent,
                           &EngineParameters::drive),
    parameterRows::amount ("h2", "2nd Harmonic (Even)", parameterRows::unit, parameterDefaults::h2,
                           ValueText::hundredths, &EngineParameters::h2),
    parameterRows::amount ("h3", "3rd Harmonic (Odd)", parameterRows::unit, parameterDefaults::h3,
                           ValueText::hundredths, &EngineParameters::h3),
    parameterRows::amount ("h4", "4th Harmonic (Even)", parameterRows::unit, parameterDefaults::h4,
                           ValueText::hundredths, &EngineParameters::h4),
    parameterRows::amount ("h5", "5th Harmonic (Odd)", parameterRows::unit, parameterDefaults::h5,
                           ValueText::hundredths, &EngineParameters::h5),
    parameterRows::amount ("mix", "Mix", parameterRows::unit, parameterDefaults::mix, ValueText::percent,
                           &EngineParameters::mix),
    parameterRows::amount ("outputGain", "Output Trim", parameterRows::trim, parameterDefaults::outputGainDb,
                           ValueText::decibels, &EngineParameters::outputGainDb),
    parameterRows::amount ("warmth", "Tube Warmth", parameterRows::unit, parameterDefaults::warmth, ValueText::percent,
                           &EngineParameters::warmth),
    parameterRows::toggle ("tubeEq", "Tube EQ Voicing", parameterDefaults::tubeEq, &EngineParameters::tubeEq),
    parameterRows::toggle ("autoGain", "Auto-Gain", parameterDefaults::autoGain, &EngineParameters::autoGain),
    parameterRows::toggle ("oversample4x", "4x Oversampling", parameterDefaults::oversample4x,
                           &EngineParameters::oversample4x),
    // A preset changes the sound, never whether the plug-in is on or how it
    // keeps regions apart.
    parameterRows::toggle ("power", "Power", parameterDefaults::power, &EngineParameters::bypassed,
                           parameterRows::Polarity::inverted, parameterRows::Presets::keep),
    parameterRows::toggle ("antiImd", "Anti-IMD", parameterDefaults::antiImd, &EngineParameters::antiImd,
                           parameterRows::Polarity::direct, parameterRows::Presets::keep),
};

inline constexpr int numParameters = static_cast<int> (std::size (parameterTable));

// The value a parameter holds for these engine values, in its plain units.
constexpr float plainValue (const EngineParameters& values, const ParameterInfo& info) noexcept
{
    if (! info.isSwitch())
        return values.*info.amount;
    return (values.*info.flag != info.inverted) ? 1.0f : 0.0f;
}

// Sets what a parameter drives from its plain value; a switch is on from 0.5.
constexpr void setPlainValue (EngineParameters& values, const ParameterInfo& info, float plain) noexcept
{
    if (info.isSwitch())
        values.*info.flag = (plain >= 0.5f) != info.inverted;
    else
        values.*info.amount = plain;
}

// The row that drives a member of EngineParameters, or -1.
constexpr int parameterIndex (float EngineParameters::*amount) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (parameterTable[i].amount == amount)
            return i;
    return -1;
}

constexpr int parameterIndex (bool EngineParameters::*flag) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (parameterTable[i].flag == flag)
            return i;
    return -1;
}

// The row with this ID (case-sensitive, as hosts use it), or null.
constexpr const ParameterInfo* findParameter (std::string_view id) noexcept
{
    for (const auto& info : parameterTable)
        if (id == info.id)
            return &info;
    return nullptr;
}

} // namespace orvalis
