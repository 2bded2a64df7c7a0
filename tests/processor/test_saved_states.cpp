#include "helpers/juce/ProcessorDriver.h"
#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

// Projects saved by version 1.0.0 must reopen as they were saved. Each fixture
// is a state block exactly as that version wrote it (the standalone's one is
// its whole settings file); beside it stand the parameters it held, read off
// the running plug-in when it was saved.
namespace orvalis
{
namespace
{

using Values = std::array<float, numParameters>;

struct SavedState
{
    const char* file;
    int program;
    // In the order of ParameterIDs::all: drive, h2, h3, h4, h5, mix,
    // outputGain, warmth, tubeEq, autoGain, oversample4x, power, antiImd.
    Values values;
};

const SavedState savedStates[] = {
    { "default.state", 0, { 0.38f, 0.85f, 0.06f, 0.05f, 0.0f, 1.0f, 0.0f, 0.35f, 1, 1, 1, 1, 1 } },
    { "preset-0-300b.state", 0, { 0.38f, 0.85f, 0.06f, 0.05f, 0.0f, 1.0f, 0.0f, 0.35f, 1, 1, 1, 1, 1 } },
    { "preset-1-el34.state", 1, { 0.44f, 0.45f, 0.70f, 0.15f, 0.10f, 1.0f, 0.0f, 0.30f, 1, 1, 1, 1, 1 } },
    { "preset-2-kt88.state", 2, { 0.42f, 0.08f, 0.80f, 0.04f, 0.20f, 1.0f, 0.0f, 0.25f, 1, 1, 1, 1, 1 } },
    { "preset-3-12ax7.state", 3, { 0.30f, 0.70f, 0.18f, 0.05f, 0.0f, 1.0f, 0.0f, 0.25f, 1, 1, 1, 1, 1 } },
    { "preset-4-2a3.state", 4, { 0.43f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0, 1, 1, 1, 1 } },
    { "preset-5-6l6gc.state", 5, { 0.42f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0, 1, 1, 1, 1 } },
    { "preset-6-6sn7gt.state", 6, { 0.24f, 0.40f, 0.35f, 0.05f, 0.05f, 0.90f, 0.0f, 0.15f, 1, 1, 1, 1, 1 } },
    // Every control moved away from its default by hand, switches included.
    { "edited-every-value.state", 0, { 0.71f, 0.20f, 0.55f, 0.33f, 0.12f, 0.64f, -4.5f, 0.80f, 0, 0, 0, 1, 0 } },
    // A program chosen, then three of its controls changed: the program stays.
    { "preset-2-then-edited.state", 2, { 0.60f, 0.08f, 0.80f, 0.04f, 0.20f, 0.50f, 3.0f, 0.25f, 1, 1, 1, 1, 1 } },
    // Typed by hand: five entries only, two of them out of range, one number
    // without its leading zero; the missing ones take their defaults.
    { "hand-written.state", 3, { 1.0f, 0.85f, 0.25f, 0.05f, 0.0f, 1.0f, -12.0f, 0.5f, 1, 1, 1, 0, 1 } },
    // The standalone application's settings file after "Odd Only" and the
    // 4x OS switch were clicked.
    { "standalone.settings", 0, { 0.38f, 0.0f, 0.90f, 0.0f, 0.25f, 1.0f, 0.0f, 0.35f, 1, 1, 0, 1, 1 } },
};

void PrintTo (const SavedState& saved, std::ostream* out) { *out << saved.file; }

juce::MemoryBlock loadStateBlock (const char* fileName)
{
    const auto file = juce::File (ORVALIS_STATE_FIXTURES).getChildFile (fileName);
    juce::MemoryBlock block;

    if (file.hasFileExtension ("settings"))
    {
        // The standalone keeps the plug-in's state block base64-encoded in
        // its settings file, under "filterState".
        const auto settings = juce::parseXML (file);
        const auto* entry = settings != nullptr ? settings->getChildByAttribute ("name", "filterState") : nullptr;
        if (entry != nullptr)
            block.fromBase64Encoding (entry->getStringAttribute ("val"));
    }
    else
    {
        file.loadFileAsData (block);
    }
    return block;
}

float plainValue (OrvalisAudioProcessor& processor, const char* id)
{
    const auto* parameter = processor.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// A few seconds' worth of blocks: a loud low sine, enough for the drive and
// the tube EQ to act and for any parameter ramp to have run its course.
std::vector<float> render (test::ProcessorDriver& driver)
{
    std::vector<float> out;
    for (int block = 0; block < 200; ++block)
    {
        const auto buffer = driver.processSine (driver.maxBlock, 220.0, 0.8f);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    }
    return out;
}

class SavedStates : public ::testing::TestWithParam<SavedState>
{
};

TEST_P (SavedStates, RestoreTheParametersTheyWereSavedWith)
{
    const auto& saved = GetParam();
    const auto block = loadStateBlock (saved.file);
    ASSERT_GT (block.getSize(), 9u) << saved.file << " is missing or holds no state";

    OrvalisAudioProcessor processor;
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (processor.getCurrentProgram(), saved.program);
    for (size_t i = 0; i < saved.values.size(); ++i)
        EXPECT_NEAR (plainValue (processor, ParameterIDs::all[i]), saved.values[i], 1.0e-6f) << ParameterIDs::all[i];
}

TEST_P (SavedStates, SoundLikeTheirParametersSetDirectly)
{
    const auto& saved = GetParam();
    const auto block = loadStateBlock (saved.file);
    ASSERT_GT (block.getSize(), 9u) << saved.file << " is missing or holds no state";

    test::ProcessorDriver restored;
    restored.processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    test::ProcessorDriver direct;
    for (size_t i = 0; i < saved.values.size(); ++i)
        direct.setPlain (ParameterIDs::all[i], saved.values[i]);

    const auto fromState = render (restored);
    const auto fromParameters = render (direct);
    ASSERT_EQ (fromState.size(), fromParameters.size());

    double energy = 0.0;
    for (size_t i = 0; i < fromState.size(); ++i)
    {
        ASSERT_EQ (fromState[i], fromParameters[i]) << "first difference at sample " << i;
        energy += static_cast<double> (fromState[i]) * fromState[i];
    }
    EXPECT_GT (energy, 1.0) << "the render is silent, so the comparison shows nothing";
}

std::string caseName (const ::testing::TestParamInfo<SavedState>& saved)
{
    return juce::String (saved.param.file).replaceCharacters (".-", "__").toStdString();
}

INSTANTIATE_TEST_SUITE_P (Version100, SavedStates, ::testing::ValuesIn (savedStates), caseName);

} // namespace
} // namespace orvalis
