#pragma once

// Reading saved states and preset files, with the framework's core module
// alone: both the processor and the LV2 plug-in (which reads the states its
// first version stored) go through it.
#include "../audiocore/ParameterSnapping.h"
#include "../engine/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

namespace orvalis
{

// The settings a state block holds, by value: the plain value of every
// parameter in parameterTable order, and the chosen tube program (-1 for
// none).
struct PresetSettings
{
    std::array<float, static_cast<std::size_t> (numParameters)> values {};
    int program = -1;

    bool operator== (const PresetSettings& other) const noexcept
    {
        return values == other.values && program == other.program;
    }
    bool operator!= (const PresetSettings& other) const noexcept { return ! (*this == other); }
};

// The version of the state document this build writes, in the root's
// "formatVersion". A document without one was written by 1.0.0 and is
// version 1. A later version may add to the document; what this build does
// not know in it is ignored.
inline constexpr int stateFormatVersion = 1;

inline const juce::Identifier stateRootType { "OrvalisState" };
inline const juce::Identifier presetRootType { "OrvalisPreset" };

// The names inside the document, read here and written beside the processor.
namespace stateNames
{
inline constexpr const char* formatVersion = "formatVersion";
inline constexpr const char* selectedPreset = "selectedPreset";
inline constexpr const char* parameter = "PARAM";
inline constexpr const char* id = "id";
inline constexpr const char* value = "value";
} // namespace stateNames

struct StateContents
{
    PresetSettings settings;
    int formatVersion = stateFormatVersion;

    bool isNewerFormat() const noexcept { return formatVersion > stateFormatVersion; }
};

// Reads a state block as hosts store it: the framework's frame around the
// document, whose root is "OrvalisState" in any letter case. It is read as
// stored projects need: a parameter that is missing, or whose value is not a
// finite number, takes its default; a value outside its range is brought into
// it; a program that names no factory preset is -1. A block that is not a
// complete state document is refused with the reason, and `out` is untouched.
juce::Result readStateBlock (const void* data, std::size_t size, StateContents& out);

// Reads a preset file's document, strictly: the root is "OrvalisPreset" and
// every parameter is there exactly once as a number inside its range; no
// value is made up. Anything else is refused with the reason, `out`
// untouched.
juce::Result readPresetDocument (const char* text, std::size_t length, StateContents& out);

} // namespace orvalis
