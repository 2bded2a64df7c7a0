// Loads the built Orvalis.vst3 through the framework's VST3 hosting and checks
// what a host sees of it.
#include "../helpers/juce/Vst3HostFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{

using orvalis::test::pumpMessages;
using orvalis::test::pumpMessagesUntil;
using orvalis::test::vst3Bundle;

class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { host = std::make_unique<orvalis::test::Vst3ModuleHost>(); }
    static void TearDownTestSuite() { host.reset(); }

    static std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = host->createInstance (error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    static std::unique_ptr<orvalis::test::Vst3ModuleHost> host;
};

std::unique_ptr<orvalis::test::Vst3ModuleHost> Vst3Host::host;

TEST_F (Vst3Host, ScanFindsOneEffectByKestraneAudio)
{
    ASSERT_TRUE (vst3Bundle().isDirectory()) << vst3Bundle().getFullPathName();
    ASSERT_EQ (host->numTypes(), 1);
    const auto& d = *host->description();
    EXPECT_EQ (d.name, "Orvalis");
    EXPECT_EQ (d.manufacturerName, "Kestrane Audio");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx|Distortion");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* defaultText;
};

const ExpectedParameter expectedParameters[] = {
    { "drive", "Drive", "38%" },
    { "h2", "2nd Harmonic (Even)", "85" },
    { "h3", "3rd Harmonic (Odd)", "6" },
    { "h4", "4th Harmonic (Even)", "5" },
    { "h5", "5th Harmonic (Odd)", "0" },
    { "mix", "Mix", "100%" },
    { "outputGain", "Output Trim", "0.0 dB" },
    { "warmth", "Tube Warmth", "35%" },
    { "tubeEq", "Tube EQ Voicing", "On" },
    { "autoGain", "Auto-Gain", "On" },
    { "oversample4x", "4x Oversampling", "On" },
    { "power", "Power", "On" },
    { "antiImd", "Anti-IMD", "On" },
};

// The VST3 identifier of a parameter is the 31-multiplier hash of its string
// ID with the top bit cleared; stored automation depends on it.
juce::uint32 vst3IdOf (const char* id)
{
    juce::uint32 h = 0;
    for (const auto* c = id; *c != 0; ++c)
        h = 31u * h + static_cast<juce::uint32> (static_cast<unsigned char> (*c));
    return h & 0x7fffffffu;
}

TEST_F (Vst3Host, ParametersInIndexOrderWithBypassAndProgram)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 13);

    for (int i = 0; i < 13; ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), expected.name) << i;
        EXPECT_EQ (p->getCurrentValueAsText(), expected.defaultText) << expected.id;
        EXPECT_TRUE (p->isAutomatable()) << expected.id;
        EXPECT_EQ (p->getParameterID(), juce::String (vst3IdOf (expected.id))) << expected.id;
    }

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getValue(), 0.0f);
    EXPECT_EQ (dynamic_cast<juce::HostedAudioProcessorParameter*> (bypass)->getParameterID(),
               juce::String (0x62797073)); // 'byps'

    bool hasProgramParameter = false;
    for (auto* p : params)
        hasProgramParameter |= p->getName (100) == "Program";
    EXPECT_TRUE (hasProgramParameter);
    EXPECT_EQ (params.size(), 15);
}

// JUCE 7.0.5's VST3 wrapper does not ask the host to re-read parameter values
// after a host-initiated program change, so a host's cached values can lag;
// what matters is what the plug-in holds and stores, so that is read back
// through a second instance restored from the first one's state.
std::unique_ptr<juce::AudioPluginInstance> restoredCopyOf (juce::AudioPluginInstance& source,
                                                           std::unique_ptr<juce::AudioPluginInstance> copy)
{
    juce::MemoryBlock state;
    source.getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    if (copy != nullptr)
        copy->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return copy;
}

TEST_F (Vst3Host, SevenFactoryPrograms)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getNumPrograms(), 7);
    EXPECT_EQ (instance->getProgramName (0), "300B - Single-Ended Triode");
    EXPECT_EQ (instance->getProgramName (6), "6SN7GT - Dual-Triode Line Stage");

    instance->setCurrentProgram (4);
    pumpMessages (50);
    EXPECT_EQ (instance->getCurrentProgram(), 4);

    auto copy = restoredCopyOf (*instance, createInstance());
    ASSERT_NE (copy, nullptr);
    pumpMessages (50);
    EXPECT_EQ (copy->getCurrentProgram(), 4);
    EXPECT_EQ (copy->getParameters()[0]->getCurrentValueAsText(), "43%");
    EXPECT_EQ (copy->getParameters()[1]->getCurrentValueAsText(), "100");
    EXPECT_EQ (copy->getParameters()[8]->getCurrentValueAsText(), "Off"); // the 2A3 has no tube EQ
}

TEST_F (Vst3Host, AcceptsMonoAndStereoOnly)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    using Set = juce::AudioChannelSet;

    const auto layoutOf = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
}

TEST_F (Vst3Host, LatencyFollowsOversamplingAndAudioFlows)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    // The wrapper reports the latency when it is activated, after the host
    // has first asked; the change reaches the host on the message thread.
    instance->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return instance->getLatencySamples() == 5; }));

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto fill = [&buffer]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.13f * static_cast<float> (i)));
    };

    auto* oversample = instance->getParameters()[10];
    oversample->setValueNotifyingHost (0.0f);
    for (int block = 0; block < 4; ++block)
    {
        fill();
        instance->processBlock (buffer, midi);
        pumpMessages (20);
    }
    EXPECT_TRUE (pumpMessagesUntil ([&] { return instance->getLatencySamples() == 0; }));

    oversample->setValueNotifyingHost (1.0f);
    for (int block = 0; block < 4; ++block)
    {
        fill();
        instance->processBlock (buffer, midi);
        pumpMessages (20);
    }
    EXPECT_TRUE (pumpMessagesUntil ([&] { return instance->getLatencySamples() == 5; }));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.1f);

    instance->releaseResources();
}

TEST_F (Vst3Host, StateRoundTripThroughTheWrapper)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);
    first->setCurrentProgram (5);
    first->getParameters()[6]->setValueNotifyingHost (0.75f); // +6 dB trim
    first->getParameters()[11]->setValueNotifyingHost (0.0f); // power off
    pumpMessages (50);

    auto second = restoredCopyOf (*first, createInstance());
    ASSERT_NE (second, nullptr);
    pumpMessages (50);

    EXPECT_EQ (second->getCurrentProgram(), 5);
    const char* const expectedTexts[] = { "42%", "0",   "100", "0",  "0",   "100%", "6.0 dB",
                                          "0%",  "Off", "On",  "On", "Off", "On" };
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), expectedTexts[i]) << expectedParameters[i].id;
}

} // namespace

namespace
{

constexpr int oversampleIndex = 10;

// A 110 Hz sine at -6 dBFS, silent before its first sample: the same floats
// for the input and for the expected delayed copy.
float toneAt (long n)
{
    return n < 0 ? 0.0f
                 : 0.5f
                       * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 110.0
                                                       * static_cast<double> (n) / 48000.0));
}

struct TonePlayer
{
    explicit TonePlayer (juce::AudioPluginInstance& p) : instance (p) {}

    void play (int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b)
        {
            start = phase;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, toneAt (phase + i));
            instance.processBlock (buffer, midi);
            phase += 512;
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    long phase = 0;
    long start = 0;
};

// The plug-in's own parameter values, read from its saved state: a host's
// cache is not what the plug-in plays.
std::map<juce::String, double> pluginValues (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(),
                                                              static_cast<int> (hostState.getSize()));
    const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock pluginState;
    std::map<juce::String, double> values;
    if (component == nullptr || ! pluginState.fromBase64Encoding (component->getAllSubText()))
        return values;
    if (const auto plugin = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(),
                                                                    static_cast<int> (pluginState.getSize())))
        for (const auto* entry : plugin->getChildWithTagNameIterator ("PARAM"))
            values[entry->getStringAttribute ("id")] = entry->getDoubleAttribute ("value");
    return values;
}

TEST_F (Vst3Host, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    for (const bool oversample : { true, false })
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        TonePlayer player (*instance);

        // The wrapper reports the latency once activated; switching
        // oversampling off changes it on the message thread.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return instance->getLatencySamples() == 5; }));
        const int latency = oversample ? 5 : 0;
        if (! oversample)
        {
            instance->getParameters()[oversampleIndex]->setValueNotifyingHost (0.0f);
            player.play();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return instance->getLatencySamples() == 0; }));
        }
        player.play (10);

        auto* bypass = instance->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        bypass->setValueNotifyingHost (1.0f);
        player.play (4); // the crossfade lasts 20 ms

        for (int block = 0; block < 3; ++block)
        {
            player.play();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (player.buffer.getSample (c, i), toneAt (player.start + i - latency))
                        << (oversample ? "4x" : "1x") << ", channel " << c << ", sample " << i;
        }

        // Released, the processed sound returns: the output is no longer the dry copy.
        bypass->setValueNotifyingHost (0.0f);
        player.play (4);
        float largestDifference = 0.0f;
        for (int i = 0; i < 512; ++i)
            largestDifference = std::max (
                largestDifference, std::abs (player.buffer.getSample (0, i) - toneAt (player.start + i - latency)));
        EXPECT_GT (largestDifference, 1e-3f) << (oversample ? "4x" : "1x");
        instance->releaseResources();
    }
}

// What a strict validator does: read the state, set every parameter to a
// random raw value, restore the state, and read every value back.
TEST_F (Vst3Host, RestoredStateReadsBackExactlyAfterRandomValues)
{
    for (const int seed : { 1, 7, 42, 2024, 65537 })
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        std::vector<float> saved;
        for (auto* p : instance->getParameters())
            saved.push_back (p->getValue());

        // Every parameter but the program change, whose preset would replace
        // the random values: they reach the plug-in through the host's
        // dispatcher on the message thread, so the test waits until it holds
        // them before restoring.
        juce::Random random (seed);
        const auto& params = instance->getParameters();
        std::vector<float> randomValues;
        for (auto* p : params)
        {
            randomValues.push_back (random.nextFloat());
            if (p->getName (100) != "Program")
                p->setValueNotifyingHost (randomValues.back());
        }
        const auto pluginHoldsThem = [&]
        {
            const auto held = pluginValues (*instance);
            for (int i = 0; i < 13; ++i)
            {
                const auto& expected = expectedParameters[i];
                const float v = randomValues[static_cast<size_t> (i)];
                const double plain = i == 6 ? v * 24.0 - 12.0 : (i >= 8 ? (v >= 0.5f ? 1.0 : 0.0) : v);
                const auto found = held.find (expected.id);
                if (found == held.end() || std::abs (found->second - plain) > 0.06) // trim steps are 0.1 dB
                    return false;
            }
            return true;
        };
        ASSERT_TRUE (pumpMessagesUntil (pluginHoldsThem)) << "seed " << seed;

        instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        pumpMessages (50);

        for (int i = 0; i < params.size(); ++i)
            EXPECT_NEAR (params[i]->getValue(), saved[static_cast<size_t> (i)], 0.1f)
                << params[i]->getName (100) << ", seed " << seed;
        EXPECT_EQ (instance->getCurrentProgram(), 0) << "seed " << seed;
    }
}

// A host that restores a state and then sets the program that the state was
// saved with (the order some hosts use on reopening a project): the edits
// saved after that program stay.
TEST_F (Vst3Host, StateFollowedByItsOwnProgramKeepsTheEdits)
{
    auto source = createInstance();
    ASSERT_NE (source, nullptr);
    source->setCurrentProgram (2);
    pumpMessages (50);
    source->getParameters()[0]->setValueNotifyingHost (0.7f);  // drive 70 %
    source->getParameters()[6]->setValueNotifyingHost (0.25f); // -6 dB
    pumpMessages (50);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto reopened = createInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->prepareToPlay (48000.0, 512);
    TonePlayer player (*reopened);
    reopened->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    reopened->setCurrentProgram (2);
    for (int b = 0; b < 4; ++b)
    {
        player.play();
        pumpMessages (30);
    }

    const auto held = pluginValues (*reopened);
    ASSERT_EQ (held.size(), 13u);
    EXPECT_NEAR (held.at ("drive"), 0.7, 1e-6);
    EXPECT_NEAR (held.at ("outputGain"), -6.0, 1e-6);
    EXPECT_NEAR (held.at ("h3"), 0.8, 1e-6); // the rest of the KT88 program
    EXPECT_EQ (reopened->getCurrentProgram(), 2);
    reopened->releaseResources();
}

// A host that sets parameters right after a program change, with or without
// a block in between: once blocks have run and messages have been delivered,
// the plug-in holds and saves the host's edits, as the host shows them, and
// the rest of the program.
TEST_F (Vst3Host, EditsMadeRightAfterAProgramChangeWin)
{
    for (const bool blockBetween : { false, true })
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        TonePlayer player (*instance);
        player.play();
        pumpMessages (20);

        auto& params = instance->getParameters();
        instance->setCurrentProgram (4);
        if (blockBetween)
        {
            pumpMessages (50);
            player.play();
            pumpMessages (50);
        }
        params[0]->setValueNotifyingHost (1.0f);  // drive 100 %
        params[6]->setValueNotifyingHost (0.75f); // +6 dB
        for (int b = 0; b < 4; ++b)
        {
            player.play();
            pumpMessages (30);
        }

        const auto held = pluginValues (*instance);
        ASSERT_EQ (held.size(), 13u);
        const auto where = blockBetween ? ", a block between" : ", no block between";
        EXPECT_EQ (params[0]->getCurrentValueAsText(), "100%") << where;
        EXPECT_EQ (params[6]->getCurrentValueAsText(), "6.0 dB") << where;
        EXPECT_NEAR (held.at ("drive"), 1.0, 1e-6) << where;
        EXPECT_NEAR (held.at ("outputGain"), 6.0, 1e-6) << where;
        // The rest of the 2A3 program.
        EXPECT_NEAR (held.at ("h2"), 1.0, 1e-6) << where;
        EXPECT_NEAR (held.at ("warmth"), 0.0, 1e-6) << where;
        EXPECT_NEAR (held.at ("tubeEq"), 0.0, 1e-6) << where;
        instance->releaseResources();
    }
}

} // namespace
