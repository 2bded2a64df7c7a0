// Loads the built Orvalis.lv2 through the framework's own LV2 hosting, as
// hosts built on it do, and compares it with the VST3 module loaded the same
// way in the same process.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::File vst3Bundle()
{
    // ORVALIS_VST3_BINARY is Orvalis.vst3/Contents/<arch>/Orvalis.so
    return juce::File (ORVALIS_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

class Lv2JuceHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The framework's LV2 hosting reads the default folders, ~/.lv2 among
        // them, when it is created. A private home whose ~/.lv2 holds only the
        // built bundle keeps an installed copy out of sight, and the world is
        // loaded once (loading it again leaks inside the bundled lilv).
        home = std::make_unique<juce::TemporaryFile>();
        const auto lv2Folder = home->getFile().getChildFile (".lv2");
        lv2Folder.createDirectory();
        const auto bundle = juce::File (ORVALIS_LV2_PATH).getChildFile ("Orvalis.lv2");
        bundle.createSymbolicLink (lv2Folder.getChildFile ("Orvalis.lv2"), true);
        ::setenv ("HOME", home->getFile().getFullPathName().toRawUTF8(), 1);

        lv2 = std::make_unique<juce::LV2PluginFormat>();
        lv2->findAllTypesForFile (lv2Types, ORVALIS_LV2_URI);

        vst3 = std::make_unique<juce::VST3PluginFormat>();
        vst3->findAllTypesForFile (vst3Types, vst3Bundle().getFullPathName());
    }

    static void TearDownTestSuite()
    {
        lv2Types.clear();
        vst3Types.clear();
        lv2.reset();
        vst3.reset();
        home->getFile().deleteRecursively();
        home.reset();
    }

    static std::unique_ptr<juce::AudioPluginInstance> create (juce::AudioPluginFormat& format,
                                                              const juce::OwnedArray<juce::PluginDescription>& types)
    {
        if (types.isEmpty())
            return {};
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    static std::unique_ptr<juce::AudioPluginInstance> createLv2() { return create (*lv2, lv2Types); }
    static std::unique_ptr<juce::AudioPluginInstance> createVst3() { return create (*vst3, vst3Types); }

    static void pumpMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    static std::unique_ptr<juce::TemporaryFile> home;
    static std::unique_ptr<juce::LV2PluginFormat> lv2;
    static std::unique_ptr<juce::VST3PluginFormat> vst3;
    static juce::OwnedArray<juce::PluginDescription> lv2Types, vst3Types;
};

std::unique_ptr<juce::TemporaryFile> Lv2JuceHost::home;
std::unique_ptr<juce::LV2PluginFormat> Lv2JuceHost::lv2;
std::unique_ptr<juce::VST3PluginFormat> Lv2JuceHost::vst3;
juce::OwnedArray<juce::PluginDescription> Lv2JuceHost::lv2Types, Lv2JuceHost::vst3Types;

// The parameter a host shows under a name, or none.
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

struct ExpectedParameter
{
    const char* name;
    float minimum, maximum, defaultValue;
    bool isSwitch;
};

const ExpectedParameter expectedParameters[] = {
    { "Drive", 0.0f, 1.0f, 0.38f, false },
    { "2nd Harmonic (Even)", 0.0f, 1.0f, 0.85f, false },
    { "3rd Harmonic (Odd)", 0.0f, 1.0f, 0.06f, false },
    { "4th Harmonic (Even)", 0.0f, 1.0f, 0.05f, false },
    { "5th Harmonic (Odd)", 0.0f, 1.0f, 0.0f, false },
    { "Mix", 0.0f, 1.0f, 1.0f, false },
    { "Output Trim", -12.0f, 12.0f, 0.0f, false },
    { "Tube Warmth", 0.0f, 1.0f, 0.35f, false },
    { "Tube EQ Voicing", 0.0f, 1.0f, 1.0f, true },
    { "Auto-Gain", 0.0f, 1.0f, 1.0f, true },
    { "4x Oversampling", 0.0f, 1.0f, 1.0f, true },
    { "Power", 0.0f, 1.0f, 1.0f, true },
    { "Anti-IMD", 0.0f, 1.0f, 1.0f, true },
};

// Sets a parameter by its plain value.
void setPlain (juce::AudioPluginInstance& instance, int index, float plain)
{
    const auto& e = expectedParameters[index];
    auto* p = parameterNamed (instance, e.name);
    ASSERT_NE (p, nullptr) << e.name;
    p->setValueNotifyingHost ((plain - e.minimum) / (e.maximum - e.minimum));
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, int blocks)
{
    juce::AudioBuffer<float> all (2, blocks * blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto n = static_cast<double> (b * blockSize + i);
                buffer.setSample (
                    c, i, static_cast<float> (0.5 * std::sin (0.031 * n * (c + 1)) + 0.2 * std::sin (0.27 * n)));
            }
        instance.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, b * blockSize, buffer, c, 0, blockSize);
    }
    return all;
}

// An LV2 plug-in receives parameter changes with its next block, and tells
// the host what a program change or a restored state set in the blocks after
// it. So changes are made on a running instance, as in a session, run through
// a few blocks, and the instance is then prepared again: it starts from the
// settled values with fresh filters, as after reopening a session.
void settle (juce::AudioPluginInstance& instance, const std::function<void()>& changes)
{
    instance.prepareToPlay (sampleRate, blockSize);
    render (instance, 1);
    changes();
    for (int i = 0; i < 4; ++i)
    {
        render (instance, 1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, blockSize);
}

float maximumDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

TEST_F (Lv2JuceHost, FindsOneEffectByKestraneAudioByItsUri)
{
    ASSERT_EQ (lv2Types.size(), 1);
    const auto& d = *lv2Types.getFirst();
    EXPECT_EQ (d.fileOrIdentifier, ORVALIS_LV2_URI);
    EXPECT_EQ (d.name, "Orvalis");
    EXPECT_EQ (d.manufacturerName, "Kestrane Audio");
    EXPECT_EQ (d.pluginFormatName, "LV2");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_F (Lv2JuceHost, ThirteenParametersWithTheirNamesRangesAndDefaults)
{
    auto instance = createLv2();
    ASSERT_NE (instance, nullptr);

    for (const auto& e : expectedParameters)
    {
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameterNamed (*instance, e.name));
        ASSERT_NE (p, nullptr) << e.name;
        const auto normalisedDefault = (e.defaultValue - e.minimum) / (e.maximum - e.minimum);
        EXPECT_NEAR (p->getDefaultValue(), normalisedDefault, 1.0e-6f) << e.name;
        EXPECT_NEAR (p->getValue(), normalisedDefault, 1.0e-6f) << e.name;
        EXPECT_EQ (p->isBoolean(), e.isSwitch) << e.name;
        if (e.isSwitch)
        {
            EXPECT_EQ (p->getText (0.0f, 100), "Off") << e.name;
            EXPECT_EQ (p->getText (1.0f, 100), "On") << e.name;
        }
    }
}

// The framework's LV2 hosting lists the presets in the order its RDF store
// returns them, which is not the plug-in's program order and not even the
// same from one instance to the next; a preset is the same preset by its
// name (and, for LV2 hosts, by its URI).
TEST_F (Lv2JuceHost, SevenPresetsSetWhatTheVst3ProgramsOfTheSameNameSet)
{
    auto lv2Instance = createLv2();
    auto vst3Instance = createVst3();
    ASSERT_NE (lv2Instance, nullptr);
    ASSERT_NE (vst3Instance, nullptr);
    ASSERT_EQ (lv2Instance->getNumPrograms(), 7);

    juce::StringArray vst3Names, lv2Names;
    for (int program = 0; program < 7; ++program)
    {
        vst3Names.add (vst3Instance->getProgramName (program));
        lv2Names.add (lv2Instance->getProgramName (program));
    }
    lv2Names.sort (false);
    auto sortedVst3Names = vst3Names;
    sortedVst3Names.sort (false);
    EXPECT_EQ (lv2Names, sortedVst3Names);

    for (int program = 0; program < 7; ++program)
    {
        const auto name = lv2Instance->getProgramName (program);
        SCOPED_TRACE (name);
        const auto vst3Program = vst3Names.indexOf (name);
        ASSERT_GE (vst3Program, 0);

        settle (*lv2Instance, [&] { lv2Instance->setCurrentProgram (program); });
        vst3Instance->setCurrentProgram (vst3Program);
        pumpMessages();
        EXPECT_EQ (lv2Instance->getCurrentProgram(), program);

        // The VST3 host's cached values can lag a program change; a copy
        // restored from its state holds what the plug-in holds.
        juce::MemoryBlock vst3State;
        vst3Instance->getStateInformation (vst3State);
        auto vst3Copy = createVst3();
        vst3Copy->setStateInformation (vst3State.getData(), static_cast<int> (vst3State.getSize()));
        pumpMessages();

        for (const auto& e : expectedParameters)
            EXPECT_NEAR (parameterNamed (*lv2Instance, e.name)->getValue(),
                         parameterNamed (*vst3Copy, e.name)->getValue(), 1.0e-6f)
                << e.name;
    }
}

TEST_F (Lv2JuceHost, LatencyIsFiveWithOversamplingAndZeroWithout)
{
    auto instance = createLv2();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    const auto latencyAfterBlocks = [&instance]
    {
        // The latency is read from the plug-in's port after each block; the
        // plug-in updates it from its own message thread.
        for (int attempt = 0; attempt < 400; ++attempt)
        {
            render (*instance, 1);
            pumpMessages (10);
            if (instance->getLatencySamples()
                == (parameterNamed (*instance, "4x Oversampling")->getValue() > 0.5f ? 5 : 0))
                break;
        }
        return instance->getLatencySamples();
    };

    EXPECT_EQ (latencyAfterBlocks(), 5);
    parameterNamed (*instance, "4x Oversampling")->setValueNotifyingHost (0.0f);
    EXPECT_EQ (latencyAfterBlocks(), 0);
    parameterNamed (*instance, "4x Oversampling")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (latencyAfterBlocks(), 5);
    instance->releaseResources();
}

TEST_F (Lv2JuceHost, StateRoundTripRestoresParametersAndSound)
{
    auto first = createLv2();
    ASSERT_NE (first, nullptr);
    settle (*first,
            [&]
            {
        first->setCurrentProgram (5);
        parameterNamed (*first, "Output Trim")->setValueNotifyingHost (0.75f);
        parameterNamed (*first, "Anti-IMD")->setValueNotifyingHost (0.0f);
    });

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = createLv2();
    ASSERT_NE (second, nullptr);
    settle (*second, [&] { second->setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
    first->releaseResources();
    first->prepareToPlay (sampleRate, blockSize);

    EXPECT_NEAR (parameterNamed (*second, "Output Trim")->getValue(), 0.75f, 1.0e-6f);
    EXPECT_EQ (parameterNamed (*second, "Anti-IMD")->getValue(), 0.0f);
    for (const auto& e : expectedParameters)
        EXPECT_NEAR (parameterNamed (*second, e.name)->getValue(), parameterNamed (*first, e.name)->getValue(), 1.0e-6f)
            << e.name;
    EXPECT_EQ (maximumDifference (render (*first, 16), render (*second, 16)), 0.0f);
}

// The same settings through both formats in one host give the same audio.
TEST_F (Lv2JuceHost, AudioEqualsTheVst3sForTheSameSettings)
{
    struct Case
    {
        int program;
        bool oversample;
        float trimDb;
    };
    const Case cases[] = { { 0, true, 0.0f }, { 3, false, -4.5f }, { 6, true, 6.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        auto lv2Instance = createLv2();
        auto vst3Instance = createVst3();
        ASSERT_NE (lv2Instance, nullptr);
        ASSERT_NE (vst3Instance, nullptr);

        const auto apply = [&] (juce::AudioPluginInstance& instance)
        {
            const auto name = vst3Instance->getProgramName (c.program);
            for (int program = 0; program < instance.getNumPrograms(); ++program)
                if (instance.getProgramName (program) == name)
                    instance.setCurrentProgram (program);
            // The program's values go first: a program sets the trim and
            // the oversampling switch too.
            render (instance, 1);
            pumpMessages();
            setPlain (instance, 10, c.oversample ? 1.0f : 0.0f);
            setPlain (instance, 6, c.trimDb);
        };
        settle (*lv2Instance, [&] { apply (*lv2Instance); });
        settle (*vst3Instance, [&] { apply (*vst3Instance); });

        const auto fromLv2 = render (*lv2Instance, 24);
        const auto fromVst3 = render (*vst3Instance, 24);
        EXPECT_GT (fromVst3.getMagnitude (0, fromVst3.getNumSamples()), 0.05f);
        EXPECT_LE (maximumDifference (fromLv2, fromVst3), 1.0e-6f);
        lv2Instance->releaseResources();
        vst3Instance->releaseResources();
    }
}

} // namespace
