/*
 * Turns the command line's preset, parameter and state file texts into a checked Settings value
 * and applies that to a processor. resolveSettings picks a factory or user preset and parses the
 * assignments; readUserPreset must follow it to load a named user preset, or applySettings leaves
 * that preset out. readStateFile fills a state block separately. Problems come back as a failed
 * Result that says what was wrong. stateBlockFor and describeSettings work from the same finished
 * Settings.
 */
#include "Settings.h"

#include "AudioFiles.h"

#include "processor/ParameterGesture.h"
#include "processor/TubePresets.h"
#include "processor/ValueTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvalis::render
{

namespace
{
juce::String knownParameterIds()
{
    juce::StringArray ids;
    for (const auto& info : parameterTable)
        ids.add (info.id);
    return ids.joinIntoString (", ");
}

juce::String knownPresetNames()
{
    juce::StringArray names;
    for (int i = 0; i < numTubePresets; ++i)
        names.add (juce::String (i) + " " + tubeName (i));
    return names.joinIntoString (", ");
}

// Strictly a decimal number: juce::String::getDoubleValue would read
// "0.5x" as 0.5 and "abc" as 0.
bool parseNumber (const juce::String& text, double& value)
{
    // The character test keeps out what strtod would also take: "inf", "nan", hexadecimal and
    // leading spaces.
    if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
        return false;
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    value = std::strtod (utf8.c_str(), &end);
    // Text like "1-2" passes the character test but stops strtod at the minus, and "1e999"
    // overflows to infinity; both are refused here.
    return end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

bool parseSwitch (const juce::String& text, float& value)
{
    const auto lower = text.toLowerCase();
    if (lower == "1" || lower == "on" || lower == "true")
        value = 1.0f;
    else if (lower == "0" || lower == "off" || lower == "false")
        value = 0.0f;
    else
        return false;
    return true;
}
} // namespace

juce::String rangeText (const ParameterInfo& info)
{
    return juce::String (info.range.start, 0) + " to " + juce::String (info.range.end, 0) + unitSuffix (info.text);
}

// Takes the part of the full name before the first " - ", or the whole name if it has none. An
// index outside the table gives an empty string.
juce::String tubeName (int presetIndex)
{
    const auto& presets = getTubePresets();
    if (presetIndex < 0 || presetIndex >= numTubePresets)
        return {};
    return juce::String (presets[static_cast<size_t> (presetIndex)].name).upToFirstOccurrenceOf (" - ", false, false);
}

juce::String presetFileName (int presetIndex)
{
    // Lower case comes first, as the filter would otherwise drop capitals: "KT88" would come out
    // as "88".
    return tubeName (presetIndex).toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
}

// Tries the text as an index if it is all digits, otherwise as a name. index is written only on
// success; resolveSettings relies on that to keep preset at -1 when the text may name a user
// preset.
juce::Result findPreset (const juce::String& text, int& index)
{
    const auto wanted = text.trim();

    if (wanted.isNotEmpty() && wanted.containsOnly ("0123456789"))
    {
        // The length test comes first, so a long run of digits cannot overflow getIntValue into a
        // valid index. It also refuses "006", while "06" is preset 6.
        if (wanted.length() <= 2 && wanted.getIntValue() < numTubePresets)
        {
            index = wanted.getIntValue();
            return juce::Result::ok();
        }
        return juce::Result::fail ("preset index " + wanted + " is out of range: presets are 0 to "
                                   + juce::String (numTubePresets - 1) + " (" + knownPresetNames() + ")");
    }

    const auto& presets = getTubePresets();
    for (int i = 0; i < numTubePresets; ++i)
    {
        if (wanted.equalsIgnoreCase (tubeName (i)) || wanted.equalsIgnoreCase (presetFileName (i))
            || wanted.equalsIgnoreCase (presets[static_cast<size_t> (i)].name))
        {
            index = i;
            return juce::Result::ok();
        }
    }

    return juce::Result::fail ("unknown preset '" + text + "' (presets: " + knownPresetNames() + ")");
}

// The table decides how the value is read: a switch takes words or 0 and 1, anything else a number
// within the range, both ends included. change may already hold the ID when the value is refused,
// so it is of use only after success.
juce::Result parseParameterChange (const ParameterAssignment& assignment, ParameterChange& change)
{
    const auto* info = findParameter (assignment.id.toStdString());
    if (info == nullptr)
        return juce::Result::fail ("unknown parameter ID '" + assignment.id + "' (IDs: " + knownParameterIds() + ")");

    change.id = assignment.id;

    if (info->isSwitch())
    {
        if (! parseSwitch (assignment.value, change.value))
            return juce::Result::fail (assignment.id + " is a switch: give 0 or 1 (off or on), got '" + assignment.value
                                       + "'");
        return juce::Result::ok();
    }

    double value = 0.0;
    if (! parseNumber (assignment.value, value))
        return juce::Result::fail ("value for " + assignment.id + " is not a number: '" + assignment.value + "' (range "
                                   + rangeText (*info) + ")");

    // Compared as double, before the narrowing to float, so a value just past a limit cannot round
    // onto it.
    if (value < static_cast<double> (info->range.start) || value > static_cast<double> (info->range.end))
        return juce::Result::fail (assignment.id + "=" + assignment.value + " is out of range: " + assignment.id
                                   + " takes " + rangeText (*info));

    change.value = static_cast<float> (value);
    return juce::Result::ok();
}

juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& state, juce::String& newerFormat)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("state file not found: " + file.getFullPathName());
    if (! file.loadFileAsData (state))
        return juce::Result::fail ("cannot read state file " + file.getFullPathName());

    const auto invalid = juce::Result::fail (file.getFullPathName() + " is not an Orvalis state file");
    // setStateInformation takes the size as an int, and applySettings casts to it, so a larger
    // block is refused here.
    if (state.getSize() > static_cast<size_t> (std::numeric_limits<int>::max()))
        return invalid;

    // The processor silently ignores a block it cannot use; here that is an
    // error, so the processor's own reading is made up front.
    StateContents contents;
    if (auto result = readStateBlock (state.getData(), state.getSize(), contents); result.failed())
        return juce::Result::fail (invalid.getErrorMessage() + " (" + result.getErrorMessage() + ")");

    // A later format is no failure, only a note; clearing first keeps an old note from surviving a
    // second call.
    newerFormat.clear();
    if (contents.isNewerFormat())
        newerFormat = file.getFullPathName() + " was saved by a later version of Orvalis (state format "
                      + juce::String (contents.formatVersion) + ", this version reads "
                      + juce::String (stateFormatVersion) + "): the settings this version knows are used, the rest "
                      + "is ignored";
    return juce::Result::ok();
}

// The result points into entries, so it is valid only while that vector lives unchanged. With
// presets "Warm" and "WARM", the text "WARM" finds the second, while "warm" matches both ignoring
// case and gives null rather than a guess.
const UserPresetEntry* findUserPreset (const std::vector<UserPresetEntry>& entries, const juce::String& text)
{
    const auto named = [&entries] (auto matches) -> const UserPresetEntry*
    {
        const auto found = std::find_if (entries.begin(), entries.end(),
                                         [&] (const UserPresetEntry& entry) { return matches (entry.name); });
        return found != entries.end() ? &*found : nullptr;
    };
    if (const auto* exact = named ([&text] (const juce::String& candidate) { return candidate == text; }))
        return exact;
    const auto sameIgnoringCase = [&text] (const juce::String& candidate) { return candidate.equalsIgnoreCase (text); };
    const auto spellings = std::count_if (entries.begin(), entries.end(),
                                          [&] (const UserPresetEntry& entry) { return sameIgnoringCase (entry.name); });
    return spellings == 1 ? named (sameIgnoringCase) : nullptr;
}

juce::Result resolveSettings (const Options& options, Settings& settings)
{
    settings = Settings {};

    // The factory presets come first: a user preset with a factory preset's
    // name is found only under another spelling.
    if (options.preset.isNotEmpty())
    {
        if (auto factory = findPreset (options.preset, settings.preset); factory.failed())
        {
            const UserPresets presets;
            const auto entries = presets.list();
            const auto* entry = findUserPreset (entries, options.preset.trim());
            if (entry == nullptr)
            {
                juce::StringArray names;
                for (const auto& other : entries)
                    names.add (other.name);
                return juce::Result::fail (factory.getErrorMessage() + ", and no user preset named '"
                                           + options.preset.trim() + "' in " + presets.getFolder().getFullPathName()
                                           + (names.isEmpty()
                                                  ? juce::String (" (there are none)")
                                                  : " (user presets: " + names.joinIntoString (", ") + ")"));
            }

            // Takes the stored spelling, which may differ in letter case from the typed one, as
            // readUserPreset passes this name to load.
            settings.userPresetName = entry->name;
        }
    }

    // The first bad assignment ends the check. Repeats of an ID are kept in order, so the later
    // one is applied last.
    for (const auto& assignment : options.assignments)
    {
        ParameterChange change;
        if (auto result = parseParameterChange (assignment, change); result.failed())
            return result;
        settings.changes.push_back (change);
    }

    return juce::Result::ok();
}

juce::Result readUserPreset (Settings& settings)
{
    if (settings.userPresetName.isEmpty())
        return juce::Result::ok();
    PresetSettings values;
    if (auto result = UserPresets().load (settings.userPresetName, values); result.failed())
        return result;
    settings.userPreset = values;
    return juce::Result::ok();
}

// Later steps override earlier ones, so the changes must stay last, or a preset would undo them.
void applySettings (OrvalisAudioProcessor& processor, const Settings& settings)
{
    if (! settings.state.isEmpty())
        processor.setStateInformation (settings.state.getData(), static_cast<int> (settings.state.getSize()));

    if (settings.preset >= 0)
        processor.setCurrentProgram (settings.preset);

    // A user preset sets every parameter, and names the tube it was made on.
    if (settings.userPreset)
    {
        // values runs in the order of parameterTable: entry i belongs to the ID in row i, so the
        // two must keep the same order.
        for (std::size_t i = 0; i < settings.userPreset->values.size(); ++i)
            if (auto* parameter = processor.parameters.getParameter (parameterTable[i].id))
                changeParameterInGesture (*parameter, settings.userPreset->values[i]);
        // Only the tube number is stored, as the values have just been set; a negative program
        // leaves the current one.
        if (settings.userPreset->program >= 0)
            processor.currentPreset.store (settings.userPreset->program);
    }

    for (const auto& change : settings.changes)
        if (auto* parameter = processor.parameters.getParameter (change.id))
            changeParameterInGesture (*parameter, change.value);
}

// Uses a processor of its own, so one that is rendering is not touched; it is not prepared, as no
// audio passes through it.
juce::MemoryBlock stateBlockFor (const Settings& settings)
{
    OrvalisAudioProcessor processor;
    applySettings (processor, settings);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

juce::Result checkStateTarget (const juce::File& target, const std::vector<juce::File>& audioFiles)
{
    if (target.isDirectory())
        return juce::Result::fail ("the --save-state file is a folder: " + target.getFullPathName());
    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("folder for --save-state does not exist: "
                                   + target.getParentDirectory().getFullPathName());
    for (const auto& audioFile : audioFiles)
        if (isSameFile (target, audioFile))
            return juce::Result::fail ("the --save-state file must not be the input or output audio file");
    return juce::Result::ok();
}

// The preset gives the name even when a state was loaded, as it is applied over it. A user preset
// counts only once its values are read. With KT88 and one --set the label is "KT88*".
juce::String describeSettings (const Settings& settings)
{
    juce::String label = settings.preset >= 0       ? tubeName (settings.preset)
                         : settings.userPreset      ? settings.userPresetName
                         : settings.state.isEmpty() ? "default"
                                                    : "state";
    if (! settings.changes.empty())
        label << "*";
    return label;
}

} // namespace orvalis::render
