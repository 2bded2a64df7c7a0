#pragma once

#include "CommandLine.h"

#include "engine/ParameterTable.h"
#include "processor/OrvalisAudioProcessor.h"
#include "processor/UserPresets.h"

#include <optional>

#include <vector>

namespace orvalis::render
{

// One checked --set: a known parameter and a plain value inside its range.
struct ParameterChange
{
    juce::String id;
    float value = 0.0f;
};

// Everything the command line says about the plug-in's settings, checked.
// It is applied in this order: the state block, the preset, the changes.
struct Settings
{
    juce::MemoryBlock state;
    int preset = -1;
    // A user preset in place of a factory one: its name, and once read, its
    // settings.
    juce::String userPresetName;
    std::optional<PresetSettings> userPreset;
    std::vector<ParameterChange> changes;
};

// Checks the preset and the --set values against the preset and parameter
// tables and the names of the user's presets. The state file and the user
// preset are read separately.
juce::Result resolveSettings (const Options& options, Settings& settings);

// Reads the user preset the settings name, if any; a file that is not a
// usable preset is an error that says why.
juce::Result readUserPreset (Settings& settings);

// A preset by its index (0 to 6), tube name ("KT88"), file name ("kt88") or
// full name, in any letter case.
juce::Result findPreset (const juce::String& text, int& index);

// The user preset of this name: exactly, or in other letter case when only
// one has that name; null when there is none.
const UserPresetEntry* findUserPreset (const std::vector<UserPresetEntry>& entries, const juce::String& text);

juce::Result parseParameterChange (const ParameterAssignment& assignment, ParameterChange& change);

// A parameter's range in plain units, as the tool takes it: "-12 to 12 dB".
juce::String rangeText (const ParameterInfo& info);

// Reads a saved state block and refuses anything the processor would ignore.
// A block of a later format version is read all the same; `newerFormat` then
// holds a note for the user about what it means.
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& state, juce::String& newerFormat);

// As a host would set up a new instance: restore the state, then change the
// program, then move parameters, each move in its own gesture.
void applySettings (OrvalisAudioProcessor& processor, const Settings& settings);

// The state block of a new instance with these settings applied.
juce::MemoryBlock stateBlockFor (const Settings& settings);

// Refuses a --save-state target that is a folder, lies in a folder that does
// not exist, or is one of the audio files of the run.
juce::Result checkStateTarget (const juce::File& target, const std::vector<juce::File>& audioFiles);

// "KT88" for "KT88 - Push-Pull Tetrode".
juce::String tubeName (int presetIndex);

// "kt88": the tube name as it appears in file names.
juce::String presetFileName (int presetIndex);

// How a measurement row names these settings.
juce::String describeSettings (const Settings& settings);

} // namespace orvalis::render
