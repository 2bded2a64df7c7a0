// Loads the built Orvalis.lv2 through the framework's own LV2 hosting, as
// hosts built on it do, and compares it with the VST3 module loaded the same
// way in the same process.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "lv2/Lv2Ports.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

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

// Sets the parameter of a table row, by name as a host's automation lane
// does, to a plain value. Both formats' parameters travel linearly over the
// same range, so one normalised value fits both.
void setPlain (juce::AudioPluginInstance& instance, int index, float plain)
{
    const auto& info = orvalis::parameterTable[index];
    auto* p = parameterNamed (instance, info.name);
    ASSERT_NE (p, nullptr) << info.name;
    p->setValueNotifyingHost ((plain - info.range.start) / (info.range.end - info.range.start));
}

float inputAt (int channel, std::int64_t sample)
{
    const auto n = static_cast<double> (sample);
    return static_cast<float> (0.5 * std::sin (0.031 * n * (channel + 1)) + 0.2 * std::sin (0.27 * n));
}

// Blocks of a two-tone input through the instance, the input continuing from
// the sample `start`.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, int blocks, std::int64_t start = 0)
{
    juce::AudioBuffer<float> all (2, blocks * blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, inputAt (c, start + b * blockSize + i));
        instance.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, b * blockSize, buffer, c, 0, blockSize);
    }
    return all;
}

// One instance played without a break, so that a change made between blocks
// lands in the middle of the sound, as a host's automation does.
struct Player
{
    juce::AudioBuffer<float> play (int blocks)
    {
        auto out = render (instance, blocks, position);
        position += blocks * blockSize;
        return out;
    }

    juce::AudioPluginInstance& instance;
    std::int64_t position = 0;
};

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

float maximumDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0,
                         int to = -1)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = from; i < (to < 0 ? a.getNumSamples() : to); ++i)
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

// The control ports come in as the VST3's parameters, in the same order and
// under the same names, followed by the enabled port as the host's bypass.
// Their values are in port units: the texts the host shows read 0..100 for
// percentages and hundredths, -12..12 for the trim, Off/On for switches.
TEST_F (Lv2JuceHost, ControlPortsAreTheVst3sParametersInPortUnits)
{
    auto lv2Instance = createLv2();
    auto vst3Instance = createVst3();
    ASSERT_NE (lv2Instance, nullptr);
    ASSERT_NE (vst3Instance, nullptr);

    const auto& parameters = lv2Instance->getParameters();
    ASSERT_EQ (parameters.size(), orvalis::numParameters + 1);
    for (int i = 0; i < orvalis::numParameters; ++i)
    {
        const auto& info = orvalis::parameterTable[i];
        SCOPED_TRACE (info.name);
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        auto* vst3Parameter = vst3Instance->getParameters()[i];
        ASSERT_NE (p, nullptr);
        // The framework names a port parameter by its symbol.
        EXPECT_EQ (p->getParameterID(), juce::String ("sym:") + info.id);
        EXPECT_EQ (p->getName (100), vst3Parameter->getName (100));
        EXPECT_NEAR (p->getDefaultValue(), vst3Parameter->getDefaultValue(), 1.0e-6f);
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f);
        EXPECT_EQ (p->isBoolean(), info.isSwitch());
        if (info.isSwitch())
        {
            EXPECT_EQ (p->getText (0.0f, 100), "Off");
            EXPECT_EQ (p->getText (1.0f, 100), "On");
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100), info.defaultValue > 0.5f ? "On" : "Off");
        }
        else
        {
            const auto portAt = [p] (float normalised) { return p->getText (normalised, 100).getFloatValue(); };
            EXPECT_FLOAT_EQ (portAt (0.0f), orvalis::lv2::portMinimum (info));
            EXPECT_FLOAT_EQ (portAt (1.0f), orvalis::lv2::portMaximum (info));
            EXPECT_FLOAT_EQ (orvalis::lv2::plainValueOfPort (info, portAt (0.0f)), info.range.start);
            EXPECT_FLOAT_EQ (orvalis::lv2::plainValueOfPort (info, portAt (1.0f)), info.range.end);
            EXPECT_FLOAT_EQ (orvalis::lv2::plainValueOfPort (info, portAt (p->getDefaultValue())), info.defaultValue);
        }
    }

    auto* bypass = lv2Instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, parameters[orvalis::numParameters]);
    EXPECT_EQ (bypass->getValue(), 0.0f);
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

        for (const auto& info : orvalis::parameterTable)
            EXPECT_NEAR (parameterNamed (*lv2Instance, info.name)->getValue(),
                         parameterNamed (*vst3Copy, info.name)->getValue(), 1.0e-6f)
                << info.name;
    }
}

TEST_F (Lv2JuceHost, LatencyIsFiveWithOversamplingAndZeroWithout)
{
    auto instance = createLv2();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    const auto latencyAfterBlocks = [&instance]
    {
        // The latency is read from the plug-in's port after each block, which
        // the plug-in writes at the end of the block; the framework's host
        // reports it on its message thread.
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
    for (const auto& info : orvalis::parameterTable)
        EXPECT_NEAR (parameterNamed (*second, info.name)->getValue(), parameterNamed (*first, info.name)->getValue(),
                     1.0e-6f)
            << info.name;
    EXPECT_EQ (maximumDifference (render (*first, 16), render (*second, 16)), 0.0f);
}

// The same settings, made through the parameters of both formats in one
// host, give the same audio.
TEST_F (Lv2JuceHost, AudioEqualsTheVst3sForTheSameSettings)
{
    struct Setting
    {
        int index;
        float plain;
    };
    struct Case
    {
        int program; // -1: none, the defaults
        std::vector<Setting> settings;
    };
    const Case cases[] = {
        { 0, { { 10, 1.0f }, { 6, 0.0f } } },
        { 3, { { 10, 0.0f }, { 6, -4.5f } } },
        { 6, { { 10, 1.0f }, { 6, 6.0f } } },
        // Every parameter away from its default and from every preset.
        { -1,
          { { 0, 0.71f },
            { 1, 0.2f },
            { 2, 0.5f },
            { 3, 0.33f },
            { 4, 0.4f },
            { 5, 0.6f },
            { 6, -3.3f },
            { 7, 0.8f },
            { 8, 0.0f },
            { 9, 0.0f },
            { 10, 1.0f },
            { 11, 1.0f },
            { 12, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        auto lv2Instance = createLv2();
        auto vst3Instance = createVst3();
        ASSERT_NE (lv2Instance, nullptr);
        ASSERT_NE (vst3Instance, nullptr);

        const auto apply = [&] (juce::AudioPluginInstance& instance)
        {
            if (c.program >= 0)
            {
                const auto name = vst3Instance->getProgramName (c.program);
                for (int program = 0; program < instance.getNumPrograms(); ++program)
                    if (instance.getProgramName (program) == name)
                        instance.setCurrentProgram (program);
                // The program's values go first: a program sets the trim and
                // the oversampling switch too.
                render (instance, 1);
                pumpMessages();
            }
            for (const auto& s : c.settings)
                setPlain (instance, s.index, s.plain);
        };
        settle (*lv2Instance, [&] { apply (*lv2Instance); });
        settle (*vst3Instance, [&] { apply (*vst3Instance); });

        for (const auto& s : c.settings)
            EXPECT_NEAR (parameterNamed (*lv2Instance, orvalis::parameterTable[s.index].name)->getValue(),
                         parameterNamed (*vst3Instance, orvalis::parameterTable[s.index].name)->getValue(), 1.0e-6f)
                << orvalis::parameterTable[s.index].name;

        const auto fromLv2 = render (*lv2Instance, 24);
        const auto fromVst3 = render (*vst3Instance, 24);
        EXPECT_GT (fromVst3.getMagnitude (0, fromVst3.getNumSamples()), 0.05f);
        EXPECT_LE (maximumDifference (fromLv2, fromVst3), 1.0e-6f);
        lv2Instance->releaseResources();
        vst3Instance->releaseResources();
    }
}

// A host's automation writes the control ports between blocks of a running
// instance. Each change reaches the sound at the same block as the VST3's
// parameter change does, including a return to an earlier value.
TEST_F (Lv2JuceHost, HostAutomationReachesTheAudioAsTheVst3sDoes)
{
    auto lv2Instance = createLv2();
    auto vst3Instance = createVst3();
    auto untouched = createLv2();
    ASSERT_NE (lv2Instance, nullptr);
    ASSERT_NE (vst3Instance, nullptr);
    ASSERT_NE (untouched, nullptr);
    for (auto* instance : { lv2Instance.get(), vst3Instance.get(), untouched.get() })
        instance->prepareToPlay (sampleRate, blockSize);

    struct Step
    {
        std::vector<std::pair<int, float>> settings; // table row, plain value
    };
    const Step steps[] = {
        { { { 0, 0.9f }, { 5, 0.5f }, { 6, 3.0f } } },
        { { { 2, 0.75f }, { 9, 0.0f } } },
        { { { 0, orvalis::parameterTable[0].defaultValue }, { 6, 0.0f } } },
    };

    Player lv2Player { *lv2Instance }, vst3Player { *vst3Instance }, reference { *untouched };
    constexpr int blocksPerStep = 12;
    EXPECT_LE (maximumDifference (lv2Player.play (6), vst3Player.play (6)), 1.0e-6f);
    reference.play (6);
    for (const auto& step : steps)
    {
        for (const auto& [index, plain] : step.settings)
        {
            setPlain (*lv2Instance, index, plain);
            setPlain (*vst3Instance, index, plain);
        }
        const auto fromLv2 = lv2Player.play (blocksPerStep);
        const auto fromVst3 = vst3Player.play (blocksPerStep);
        const auto fromReference = reference.play (blocksPerStep);
        EXPECT_LE (maximumDifference (fromLv2, fromVst3), 1.0e-6f);
        // The automated instance no longer sounds as the untouched one does.
        EXPECT_GT (maximumDifference (fromLv2, fromReference), 1.0e-3f);

        for (const auto& [index, plain] : step.settings)
        {
            const auto& info = orvalis::parameterTable[index];
            auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameterNamed (*lv2Instance, info.name));
            ASSERT_NE (p, nullptr);
            if (! info.isSwitch())
            {
                EXPECT_FLOAT_EQ (p->getText (p->getValue(), 100).getFloatValue(), orvalis::lv2::portValue (info, plain))
                    << info.name;
            }
        }
    }
    for (auto* instance : { lv2Instance.get(), vst3Instance.get(), untouched.get() })
        instance->releaseResources();
}

// The enabled port is the framework's bypass parameter: switched by the host
// between blocks, it crossfades to the input delayed by the latency and back,
// sample for sample as the VST3's bypass does.
TEST_F (Lv2JuceHost, HostBypassCrossfadesAsTheVst3sDoes)
{
    for (const bool oversample : { true, false })
    {
        SCOPED_TRACE (oversample ? "4x" : "1x");
        auto lv2Instance = createLv2();
        auto vst3Instance = createVst3();
        ASSERT_NE (lv2Instance, nullptr);
        ASSERT_NE (vst3Instance, nullptr);
        ASSERT_NE (lv2Instance->getBypassParameter(), nullptr);
        ASSERT_NE (vst3Instance->getBypassParameter(), nullptr);

        settle (*lv2Instance, [&] { setPlain (*lv2Instance, 10, oversample ? 1.0f : 0.0f); });
        settle (*vst3Instance, [&] { setPlain (*vst3Instance, 10, oversample ? 1.0f : 0.0f); });
        const int latency = oversample ? 5 : 0;
        Player lv2Player { *lv2Instance }, vst3Player { *vst3Instance };
        EXPECT_LE (maximumDifference (lv2Player.play (8), vst3Player.play (8)), 1.0e-6f);
        pumpMessages();
        EXPECT_EQ (lv2Instance->getLatencySamples(), latency);

        for (const float bypassed : { 1.0f, 0.0f })
        {
            SCOPED_TRACE (bypassed > 0.5f ? "entering" : "leaving");
            lv2Instance->getBypassParameter()->setValueNotifyingHost (bypassed);
            vst3Instance->getBypassParameter()->setValueNotifyingHost (bypassed);
            const auto start = lv2Player.position;
            const auto fromLv2 = lv2Player.play (8);
            const auto fromVst3 = vst3Player.play (8);
            EXPECT_LE (maximumDifference (fromLv2, fromVst3), 1.0e-6f);

            // Bypassed, the output is the input delayed by the latency, only
            // after a crossfade: the first block is still neither.
            juce::AudioBuffer<float> dry (2, fromLv2.getNumSamples());
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < dry.getNumSamples(); ++i)
                    dry.setSample (c, i, inputAt (c, start + i - latency));
            if (bypassed > 0.5f)
            {
                EXPECT_GT (maximumDifference (fromLv2, dry, 0, blockSize), 1.0e-3f);
                EXPECT_LE (maximumDifference (fromLv2, dry, 4 * blockSize), 1.0e-6f);
            }
            else
            {
                EXPECT_GT (maximumDifference (fromLv2, dry, 4 * blockSize), 1.0e-3f);
            }
        }
        lv2Instance->releaseResources();
        vst3Instance->releaseResources();
    }
}

} // namespace
