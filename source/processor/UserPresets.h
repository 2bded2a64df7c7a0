#pragma once

#include "StateFormat.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace orvalis
{

class OrvalisAudioProcessor;

// PresetSettings (StateFormat.h) is what a preset file holds.

// Message thread: reads the parameters' current plain values and the current
// program.
PresetSettings captureSettings (const OrvalisAudioProcessor& processor);

struct UserPresetEntry
{
    juce::String name;
    juce::File file;
    bool readable = false;
    juce::String problem; // why the file cannot be used, when it is not readable
};

// The user's own presets: one human-readable file per preset in a folder that
// every format of the plug-in shares. A file that cannot be read is listed
// with its problem and never loaded.
class UserPresets
{
public:
    explicit UserPresets (juce::File folder = defaultFolder());

    // $XDG_DATA_HOME (default ~/.local/share) / <company name> / <product
    // name> / "Presets"
    static juce::File defaultFolder();
    juce::File getFolder() const;

    // Every preset file, sorted case-insensitively; unreadable ones are listed
    // with `problem` set.
    std::vector<UserPresetEntry> list() const;

    // Refuses an empty name, one longer than 64 characters, path separators,
    // a leading dot and control characters; the message says why.
    static juce::Result checkName (const juce::String& name);

    // Written to a temporary file, then renamed over a preset of that name.
    juce::Result save (const juce::String& name, const PresetSettings& settings) const;
    juce::Result rename (const juce::String& from, const juce::String& to) const;
    juce::Result remove (const juce::String& name) const;

    // `out` stays untouched on any failure.
    juce::Result load (const juce::String& name, PresetSettings& out) const;

private:
    juce::File folder;
};

} // namespace orvalis
