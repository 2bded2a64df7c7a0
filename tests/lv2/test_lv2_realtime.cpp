// The LV2 bundle in lilv with its window open (in the small X11 host, which
// offers instance access): what the audio thread calls while every control
// port moves in every block and the host loads presets in between.
#include "../helpers/AudioThreadCalls.h"
#include "Lv2UiHost.h"
#include "engine/TubePresetTable.h"
#include "lv2/Lv2Ports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace
{

using namespace orvalis;
using orvalis::test::AudioThreadCalls;

const std::string pluginUri = ORVALIS_LV2_URI;

// Blocks on a thread of its own marked as the audio thread, every parameter
// port at a new value before each, while this thread runs the window's idle.
AudioThreadCalls automatedBlocks (lv2test::UiHost& host, int blocks)
{
    test::resetAudioThreadCalls();
    std::atomic<bool> done { false };
    std::thread audio (
        [&]
        {
        {
            const test::AudioThreadScope audioThread;
            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < numParameters; ++i)
                {
                    const auto& info = parameterTable[static_cast<size_t> (i)];
                    const float phase = std::fmod (0.37f * static_cast<float> (i) + 0.113f * static_cast<float> (b),
                                                   1.0f);
                    const float low = lv2::portMinimum (info), high = lv2::portMaximum (info);
                    const bool isSwitch = info.range.interval >= 1.0f && high - low <= 1.0f;
                    host.setPort (lv2::portOfParameter (i),
                                  isSwitch ? (phase < 0.5f ? low : high) : low + phase * (high - low));
                }
                host.runBlock();
            }
        }
        done = true;
    });
    while (! done)
    {
        host.idle();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    audio.join();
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
