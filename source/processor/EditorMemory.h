#pragma once

#include "../engine/ParameterTable.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace orvalis
{

// The normalised value of every parameter, in parameterTable order.
using ParameterValues = std::array<float, static_cast<size_t> (numParameters)>;

// The window's choices beside the parameter values; an undone step puts
// them back with the values.
struct WindowChoices
{
    // The slot not shown holds the settings it had when the other was chosen;
    // an empty one takes the shown settings the first time it is chosen.
    int shownSlot = 0;
    std::array<ParameterValues, 2> slots {};
    std::array<bool, 2> slotFilled { { false, false } };

    // The user preset the values were last chosen from (empty for a factory
    // preset), with the values it set, for the "modified" mark.
    juce::String chosenUserPreset;
    ParameterValues userPresetValues {};
};

// What the window keeps for the life of the plug-in instance, so that closing
// and opening it loses nothing: the history of the user's edits, the two
// compare slots and the chosen user preset. None of it is in the saved state.
// The processor only holds it; the window alone reads and writes it, on the
// message thread.
struct EditorMemory
{
    // Up to 1000 steps, and never fewer than 150 whatever their size.
    juce::UndoManager history { 1000, 150 };
    WindowChoices choices;
};

} // namespace orvalis
