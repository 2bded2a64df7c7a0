#pragma once

#include "StateBlock.h"

#include <juce_data_structures/juce_data_structures.h>

namespace orvalis
{

// How the values are written: as the parameter tree writes numbers (what
// state blocks have always held), or with the digits the parameter's steps
// need ("0.713" rather than "0.7130000591278076"), for files people read;
// both read back as the same values.
enum class NumberText
{
    asParameterTree,
    toItsSteps
};

// The document that holds these settings, as a tree under this root: the
// format version, "selectedPreset" (left out for program -1) and one PARAM
// per parameter in table order.
juce::ValueTree createStateTree (const PresetSettings& settings, const juce::Identifier& rootType,
                                 NumberText numbers = NumberText::asParameterTree);

} // namespace orvalis
