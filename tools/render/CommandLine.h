#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace orvalis::render
{

enum class Mode
{
    help,
    version,
    render,
    batch,
    demo,
    measure,
    saveStateOnly
};

enum class BitDepth
{
    asInput,
    int16,
    int24,
    float32
};

// One --set, still as typed: the parameter tree checks it later.
struct ParameterAssignment
{
    juce::String id;
    juce::String value;
};

struct Options
{
    Mode mode = Mode::help;
    juce::String input;
    juce::String output;
    juce::StringArray inputs;     // the batch form's inputs, as typed
    juce::String outputDirectory; // the batch form's --out-dir
    juce::String demoDirectory;
    juce::String preset;
    std::vector<ParameterAssignment> assignments;
    juce::String stateFile;
    juce::String saveStateFile;
    int blockSize = 512;
    BitDepth bits = BitDepth::asInput;
    bool quiet = false;
    bool allPresets = false;
    int jobs = 0; // 0: one job per core
};

inline constexpr int maximumBlockSize = 65536;
inline constexpr int maximumJobs = 256;

// Reads the arguments (without the program name). Fails with a one-line
// message when they do not form one of the tool's commands.
juce::Result parseCommandLine (const juce::StringArray& arguments, Options& options);

// A path from the command line, relative to the working directory.
juce::File resolveArgumentPath (const juce::String& path);

} // namespace orvalis::render
