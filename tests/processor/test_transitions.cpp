// Every change a user or a host makes while audio plays, through the processor
// as a host drives it: stereo 48 kHz, 512-sample blocks, a -6 dBFS low tone.
// A change must not click (the output through a 4 kHz high-pass stays at or
// below -60 dBFS) nor step further between samples than 4x steady playback.
#include "helpers/ClickMeasure.h"
#include "helpers/juce/ProcessorDriver.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace orvalis::test
{
namespace
{

// 10 to the power of -6/20, the peak amplitude of the tone.
constexpr float minus6dBFS = 0.5011872f;
constexpr int blockSize = 512;
// Playing time before the first change, so that start-up ramps are over and there is steady output
// to compare with.
constexpr double settleSeconds = 1.0;
// Playing time after each change; it also serves as the settling time before the next one.
constexpr double afterSeconds = 0.6;
constexpr double clickLimitDb = -60.0;
constexpr double jumpFactorLimit = 4.0;

using Settings = std::vector<std::pair<const char*, float>>;

// One change: parameter values (plain) set between two blocks, or a preset.
struct Change
{
    Settings values;
    // -1 means no preset, since 0 is a valid index.
    int preset = -1;
};

// One row of the table: a starting state and the changes made from it in turn. The name also
// becomes part of the test's name, where punctuation turns into underscores, so two names must
// differ in more than punctuation.
struct TransitionCase
{
    std::string name;
    Settings setting; // applied before the first block
    int startPreset = -1;
    std::vector<Change> changes; // each one measured after the previous has settled
};

// Called between two blocks, so the next block is the first to see the change. The preset goes
// first, which lets explicit values override what it sets.
void apply (ProcessorDriver& driver, const Change& change)
{
    if (change.preset >= 0)
        driver.processor.applyPreset (change.preset);
    for (const auto& [id, value] : change.values)
        driver.setPlain (id, value);
}

Change set (const char* id, float value) { return { { { id, value } }, -1 }; }
Change preset (int index) { return { {}, index }; }

std::vector<TransitionCase> transitionCases()
{
    // A row lists only what differs from the defaults. The switches are on and mix is 1 by
    // default, so a row that turns something on must first set it to 0. Two set calls are two
    // changes measured one after the other, while two pairs inside one Change happen together.
    std::vector<TransitionCase> cases = {
        { "power off, defaults", {}, -1, { set ("power", 0.0f) } },
        { "power on, defaults", { { "power", 0.0f } }, -1, { set ("power", 1.0f) } },
        { "mix 1 to 0", {}, -1, { set ("mix", 0.0f) } },
        { "mix 0 to 1", { { "mix", 0.0f } }, -1, { set ("mix", 1.0f) } },
        { "mix 1 to 0 and back", {}, -1, { set ("mix", 0.0f), set ("mix", 1.0f) } },
        { "power off and on without oversampling",
          { { "oversample4x", 0.0f } },
          -1,
          { set ("power", 0.0f), set ("power", 1.0f) } },
        { "oversampling off and on while powered off",
          { { "power", 0.0f } },
          -1,
          { set ("oversample4x", 0.0f), set ("oversample4x", 1.0f) } },
        { "oversampling on and off at mix 0",
          { { "mix", 0.0f }, { "oversample4x", 0.0f } },
          -1,
          { set ("oversample4x", 1.0f), set ("oversample4x", 0.0f) } },
        { "tube EQ off", {}, -1, { set ("tubeEq", 0.0f) } },
        { "tube EQ on", { { "tubeEq", 0.0f } }, -1, { set ("tubeEq", 1.0f) } },
        { "warmth 1 to 0", { { "warmth", 1.0f } }, -1, { set ("warmth", 0.0f) } },
        { "warmth 0 to 1", { { "warmth", 0.0f } }, -1, { set ("warmth", 1.0f) } },
        { "warmth 0.04 to 0.06 and back",
          { { "warmth", 0.04f } },
          -1,
          { set ("warmth", 0.06f), set ("warmth", 0.04f) } },
        { "drive 0.38 to 1", {}, -1, { set ("drive", 1.0f) } },
        { "auto-gain off and on", {}, -1, { set ("autoGain", 0.0f), set ("autoGain", 1.0f) } },
        { "output trim -12 dB", {}, -1, { set ("outputGain", -12.0f) } },
        { "oversampling off, on, off, on",
          { { "oversample4x", 0.0f } },
          -1,
          { set ("oversample4x", 1.0f), set ("oversample4x", 0.0f), set ("oversample4x", 1.0f) } },
        { "oversampling on, off, on, Anti-IMD off",
          { { "antiImd", 0.0f } },
          -1,
          { set ("oversample4x", 0.0f), set ("oversample4x", 1.0f), set ("oversample4x", 0.0f) } },
        { "oversampling off at full colour",
          { { "drive", 1.0f }, { "h3", 1.0f }, { "h5", 1.0f }, { "warmth", 1.0f } },
          -1,
          { set ("oversample4x", 0.0f), set ("oversample4x", 1.0f) } },
        { "Anti-IMD off and on", {}, -1, { set ("antiImd", 0.0f), set ("antiImd", 1.0f) } },
        { "Anti-IMD off and on without oversampling",
          { { "oversample4x", 0.0f } },
          -1,
          { set ("antiImd", 0.0f), set ("antiImd", 1.0f) } },
        { "oversampling and Anti-IMD at once",
          {},
          -1,
          { { { { "oversample4x", 0.0f }, { "antiImd", 0.0f } } },
            { { { "oversample4x", 1.0f }, { "antiImd", 1.0f } } } } },
        { "power off with mix 0.5", { { "mix", 0.5f } }, -1, { set ("power", 0.0f), set ("power", 1.0f) } },
    };

    // Every ordered pair of different presets, since going from 0 to 1 and from 1 to 0 are
    // separate transitions; 7 presets would give 42 cases.
    for (int from = 0; from < numTubePresets; ++from)
        for (int to = 0; to < numTubePresets; ++to)
            if (from != to)
                cases.push_back (
                    { "preset " + std::to_string (from) + " to " + std::to_string (to), {}, from, { preset (to) } });
    return cases;
}

class Transitions : public ::testing::TestWithParam<std::pair<TransitionCase, double>>
{
};

TEST_P (Transitions, AreClickFreeWhileAudioPlays)
{
    const auto& [c, frequency] = GetParam();
    ProcessorDriver driver (2, 48000.0, blockSize);
    // Same order as in apply: the preset, then the single values on top.
    if (c.startPreset >= 0)
        driver.processor.applyPreset (c.startPreset);
    for (const auto& [id, value] : c.setting)
        driver.setPlain (id, value);

    // Collects the first channel of the whole run, without gaps between changes, so the samples on
    // both sides of a change lie next to each other.
    std::vector<float> output;
    const auto run = [&] (double seconds)
    {
        // The fraction is dropped and one block added, so the run is never shorter than asked: 1 s
        // is 93.75 blocks and plays 94, 0.6 s is 56.25 and plays 57.
        const auto blocks = static_cast<int> (seconds * driver.sampleRate / blockSize) + 1;
        for (int b = 0; b < blocks; ++b)
        {
            const auto buffer = driver.processSine (blockSize, frequency, minus6dBFS);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
    };

    run (settleSeconds);
    for (std::size_t k = 0; k < c.changes.size(); ++k)
    {
        // Taken before the change is applied, so it is the index of the first sample rendered
        // after it; for the first change that is 94 * 512 = 48128.
        const auto changeIndex = output.size();
        apply (driver, c.changes[k]);
        run (afterSeconds);

        const auto reading = measureClick (output, changeIndex, driver.sampleRate);
        const auto what = c.name + " (change " + std::to_string (k + 1) + "), "
                          + std::to_string (static_cast<int> (frequency)) + " Hz";
        // Printed for passing cases too, so the distance to the limits can be seen.
        std::printf ("[ figure ] %-52s click %7.1f dBFS, jump %.4f (steady %.4f)\n", what.c_str(), reading.clickDb,
                     reading.largestJump, reading.steadyJump);
        // Expectations rather than assertions, so a failure at one change still lets the later
        // ones be measured.
        EXPECT_LE (reading.clickDb, clickLimitDb) << what;
        EXPECT_LE (reading.largestJump, jumpFactorLimit * reading.steadyJump) << what;
    }
}

// Pairs each case with both tones, so every transition runs once at 40 Hz and once at 110 Hz.
std::vector<std::pair<TransitionCase, double>> everyCaseAndTone()
{
    std::vector<std::pair<TransitionCase, double>> all;
    for (const auto& c : transitionCases())
        for (const double f : { 40.0, 110.0 })
            all.emplace_back (c, f);
    return all;
}

// GoogleTest accepts only letters, digits and underscores in these names and needs each to be
// unique, hence the tone at the end: "mix 1 to 0" at 40 Hz becomes mix_1_to_0_40Hz.
INSTANTIATE_TEST_SUITE_P (Table, Transitions, ::testing::ValuesIn (everyCaseAndTone()),
                          [] (const auto& testInfo)
                          {
    std::string name;
    for (const char ch : testInfo.param.first.name)
        name += std::isalnum (static_cast<unsigned char> (ch)) ? ch : '_';
    return name + "_" + std::to_string (static_cast<int> (testInfo.param.second)) + "Hz";
});

} // namespace
} // namespace orvalis::test
