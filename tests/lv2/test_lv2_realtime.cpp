// The LV2 bundle in lilv with its window open (in the small X11 host, the
// window fed by the notify port): what the audio thread calls while every
// control port moves in every block and the host loads presets in between.
#include "../helpers/AudioThreadCalls.h"
#include "Lv2UiHost.h"
#include "engine/TubePresetTable.h"
#include "lv2/Lv2Ports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{

using namespace orvalis;
using orvalis::test::AudioThreadCalls;

const std::string pluginUri = ORVALIS_LV2_URI;

// Blocks with every parameter port at a new value before each, the window's
// idle and the notify events handed to it between them, as a host's UI thread
// does. Only the plug-in's run counts as the audio thread: the small host's own
// part of a block (building sequences, looking up URIDs) is not the plug-in's.
AudioThreadCalls automatedBlocks (lv2test::UiHost& host, int blocks)
{
    test::resetAudioThreadCalls();
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < numParameters; ++i)
        {
            const auto& info = parameterTable[static_cast<size_t> (i)];
            const float phase = std::fmod (0.37f * static_cast<float> (i) + 0.113f * static_cast<float> (b), 1.0f);
            const float low = lv2::portMinimum (info), high = lv2::portMaximum (info);
            const bool isSwitch = info.range.interval >= 1.0f && high - low <= 1.0f;
            host.setPort (lv2::portOfParameter (i),
                          isSwitch ? (phase < 0.5f ? low : high) : low + phase * (high - low));
        }
        host.prepareBlock();
        {
            const test::AudioThreadScope audioThread;
            host.runPlugin();
        }
        host.deliverNotifications();
        host.idle();
    }
    return test::audioThreadCalls();
}

AudioThreadCalls countRun (lv2test::UiHost& host)
{
    auto calls = automatedBlocks (host, 200);
    for (const int preset : { 2, 5 })
    {
        host.loadPreset (pluginUri + lv2::presetSuffix + std::to_string (preset));
        const auto after = automatedBlocks (host, 20);
        calls.allocations += after.allocations;
        calls.locks += after.locks;
        calls.writes += after.writes;
        calls.polls += after.polls;
        calls.waits += after.waits;
    }
    return calls;
}

// As for the VST3: the run with no window open gives what the framework's
// wrapper calls itself; the open window must add nothing to it.
TEST (Lv2RealTime, TheOpenWindowAddsNothingThatBlocksToTheAudioThread)
{
    if (! test::audioThreadCallsAreCounted())
        GTEST_SKIP() << "a sanitizer interposes the same functions";

    lv2test::UiHost host (ORVALIS_LV2_PATH, pluginUri);
    ASSERT_TRUE (host.hasPlugin());
    ASSERT_TRUE (host.hasUi());

    test::forgetAllowedMutexes();
    test::setLearningAllowedMutexes (true);
    countRun (host);
    const auto withoutWindow = countRun (host);
    test::setLearningAllowedMutexes (false);
    std::cout << "without a window: " << withoutWindow.describe() << " (" << test::numAllowedMutexes()
              << " mutexes of the framework's)\n";

    ASSERT_TRUE (host.open());
    host.pump (300);
    const auto withWindow = countRun (host);
    std::cout << "with the window open: " << withWindow.describe() << "\n";
    EXPECT_EQ (withWindow.locks, 0) << withWindow.describe();
    EXPECT_LE (withWindow.writes, withoutWindow.writes) << withWindow.describe();
    EXPECT_LE (withWindow.polls, withoutWindow.polls) << withWindow.describe();
    EXPECT_LE (withWindow.waits, withoutWindow.waits) << withWindow.describe();
    EXPECT_LE (withWindow.allocations, withoutWindow.allocations) << withWindow.describe();
    host.close();
}

} // namespace
