// Loads the built Orvalis.vst3 through the framework's VST3 hosting and checks
// what a host sees of it.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{

juce::File moduleBundle()
{
    // ORVALIS_VST3_BINARY is Orvalis.vst3/Contents/<arch>/Orvalis.so
    return juce::File (ORVALIS_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        types = std::make_unique<juce::OwnedArray<juce::PluginDescription>>();
        format->findAllTypesForFile (*types, moduleBundle().getFullPathName());
    }

    static void TearDownTestSuite()
    {
        types.reset();
        format.reset();
    }

    static std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        if (types->isEmpty())
            return {};
        juce::String error;
        auto instance = format->createInstanceFromDescription (*types->getFirst(), 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    static void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    static std::unique_ptr<juce::VST3PluginFormat> format;
    static std::unique_ptr<juce::OwnedArray<juce::PluginDescription>> types;
};

std::unique_ptr<juce::VST3PluginFormat> Vst3Host::format;
std::unique_ptr<juce::OwnedArray<juce::PluginDescription>> Vst3Host::types;

TEST_F (Vst3Host, ScanFindsOneEffectByKestraneAudio)
{
    ASSERT_TRUE (moduleBundle().isDirectory()) << moduleBundle().getFullPathName();
    ASSERT_EQ (types->size(), 1);
    const auto& d = *types->getFirst();
    EXPECT_EQ (d.name, "Orvalis");
    EXPECT_EQ (d.manufacturerName, "Kestrane Audio");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx");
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
    pumpMessages (50);
    EXPECT_EQ (instance->getLatencySamples(), 5);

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
    EXPECT_EQ (instance->getLatencySamples(), 0);

    oversample->setValueNotifyingHost (1.0f);
    for (int block = 0; block < 4; ++block)
    {
        fill();
        instance->processBlock (buffer, midi);
        pumpMessages (20);
    }
    EXPECT_EQ (instance->getLatencySamples(), 5);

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
    first->getParameters()[11]->setValueNotifyingHost (0.0f);  // power off
    pumpMessages (50);

    auto second = restoredCopyOf (*first, createInstance());
    ASSERT_NE (second, nullptr);
    pumpMessages (50);

    EXPECT_EQ (second->getCurrentProgram(), 5);
    const char* const expectedTexts[] = { "42%", "0", "100", "0", "0", "100%", "6.0 dB", "0%",
                                          "Off", "On", "On", "Off", "On" };
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), expectedTexts[i]) << expectedParameters[i].id;
}

} // namespace
