// Loads the built Orvalis.lv2 through lilv, as a plain LV2 host does, and
// compares everything it does with the processor run in this process.
#include "LilvHost.h"

#include "processor/OrvalisAudioProcessor.h"
#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <tuple>

namespace juce
{
// A state block reads as its text in a failure message.
inline void PrintTo (const MemoryBlock& block, std::ostream* os)
{
    if (block.getSize() <= 8)
        *os << block.getSize() << " bytes";
    else
        *os << block.getSize() << " bytes: "
            << juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                       static_cast<int> (block.getSize()) - 8)
                   .toStdString();
}
} // namespace juce

namespace orvalis::lv2test
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int maximumBlock = 512;
const std::string pluginUri = JucePlugin_LV2URI;
const std::string stateKey = pluginUri + ":StateString";
const std::string programKey = pluginUri + ":Program";

// The bundle's folder is the whole LV2 path: an installed copy in the user's
// ~/.lv2 is never seen.
Lv2World& world()
{
    static Lv2World instance { ORVALIS_LV2_PATH };
    return instance;
}

std::unique_ptr<Lv2Instance> instantiate()
{
    auto instance = std::make_unique<Lv2Instance> (world(), world().findPlugin (pluginUri), sampleRate, maximumBlock);
    EXPECT_TRUE (instance->isValid());
    return instance;
}

// The processor set up the way the LV2 wrapper sets up its own.
struct Reference
{
    Reference()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, maximumBlock);
        processor.prepareToPlay (sampleRate, maximumBlock);
    }

    void setPlain (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    OrvalisAudioProcessor processor;
    juce::MidiBuffer midi;
};

// Two different, non-trivial channels; block sizes vary as hosts vary them.
struct TestSignal
{
    static constexpr int blockSizes[] = { 512, 512, 300, 1, 512, 64, 512, 511, 512, 512 };

    static float sample (int channel, long index)
    {
        const auto t = static_cast<double> (index) / sampleRate;
        const auto tone = channel == 0 ? 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                       : 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t)
                                             + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 4100.0 * t);
        return static_cast<float> (tone);
    }
};

using Output = std::array<std::vector<float>, 2>;

Output runLv2 (Lv2Instance& plugin)
{
    Output out;
    std::array<std::vector<float>, 2> in { std::vector<float> (maximumBlock), std::vector<float> (maximumBlock) };
    std::array<std::vector<float>, 2> block { std::vector<float> (maximumBlock), std::vector<float> (maximumBlock) };
    long position = 0;
    for (const int n : TestSignal::blockSizes)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                in[(size_t)c][(size_t)i] = TestSignal::sample (c, position + i);
        const float* inputs[] = { in[0].data(), in[1].data() };
        float* outputs[] = { block[0].data(), block[1].data() };
        plugin.run (inputs, outputs, n);
        for (int c = 0; c < 2; ++c)
            out[(size_t)c].insert (out[(size_t)c].end(), block[(size_t)c].begin(), block[(size_t)c].begin() + n);
        position += n;
    }
    return out;
}

Output runReference (Reference& reference)
{
    Output out;
    long position = 0;
    for (const int n : TestSignal::blockSizes)
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, TestSignal::sample (c, position + i));
        reference.processor.processBlock (buffer, reference.midi);
        for (int c = 0; c < 2; ++c)
            out[(size_t)c].insert (out[(size_t)c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
        position += n;
    }
    return out;
}

float maximumDifference (const Output& a, const Output& b)
{
    float worst = 0.0f;
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (a[c].size(), b[c].size());
        for (size_t i = 0; i < std::min (a[c].size(), b[c].size()); ++i)
            worst = std::max (worst, std::isfinite (a[c][i]) ? std::abs (a[c][i] - b[c][i]) : INFINITY);
    }
    return worst;
}

float peak (const Output& a)
{
    float p = 0.0f;
    for (const auto& channel : a)
        for (const auto v : channel)
            p = std::max (p, std::abs (v));
    return p;
}

StateProperty programProperty (std::int32_t index)
{
    StateProperty p { programKey, atomInt, std::vector<char> (sizeof index), 0 };
    std::memcpy (p.value.data(), &index, sizeof index);
    return p;
}

StateProperty stateStringProperty (const std::string& text, const char* type = atomString)
{
    StateProperty p { stateKey, type, std::vector<char> (text.begin(), text.end()), 0 };
    p.value.push_back (0);
    return p;
}

// The state string the plug-in stored, decoded into the block it carries.
juce::MemoryBlock storedBlock (Lv2Instance& plugin)
{
    juce::MemoryBlock block;
    for (const auto& p : plugin.store())
        if (p.key == stateKey)
            block.fromBase64Encoding (juce::String::fromUTF8 (p.value.data()));
    return block;
}

// The latency reaches the port from the plug-in's message thread, so it is
// waited for block by block, with a cap far above what it needs.
bool latencySettlesAt (Lv2Instance& plugin, float expected)
{
    std::vector<float> zeros (maximumBlock), scratch0 (maximumBlock), scratch1 (maximumBlock);
    const float* inputs[] = { zeros.data(), zeros.data() };
    float* outputs[] = { scratch0.data(), scratch1.data() };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        plugin.run (inputs, outputs, maximumBlock);
        if (plugin.reportedLatency() == expected)
            return true;
        juce::Thread::sleep (5);
    }
    return false;
}

//==============================================================================
TEST (Lv2Lilv, DiscoveredByUriOnAPrivatePathWithEveryPortConnected)
{
    const auto facts = world().describe (pluginUri);
    ASSERT_TRUE (facts.found) << "no " << pluginUri << " under " << ORVALIS_LV2_PATH;
    EXPECT_EQ (facts.name, "Orvalis");
    EXPECT_EQ (facts.author, "Kestrane Audio");
    EXPECT_TRUE (facts.hasLatency);
    // two audio inputs, two audio outputs, the event ports in and out, and the
    // latency, free-wheeling and enabled controls
    EXPECT_EQ (facts.numPorts, 9u);

    auto instance = instantiate();
    EXPECT_EQ (instance->numPorts(), facts.numPorts);
}

// Every tube preset with every combination of the two switches that change
// the signal path: the bundle's output equals the processor's.
class Lv2MatchesProcessor : public ::testing::TestWithParam<std::tuple<int, bool, bool>>
{
};

TEST_P (Lv2MatchesProcessor, SampleForSample)
{
    const auto [preset, oversample, antiImd] = GetParam();

    auto plugin = instantiate();
    ASSERT_TRUE (plugin->isValid());
    ASSERT_EQ (plugin->restore ({ programProperty (preset) }), stateSuccess);
    plugin->setParameter (ParameterIDs::oversample4x, oversample ? 1.0f : 0.0f);
    plugin->setParameter (ParameterIDs::antiImd, antiImd ? 1.0f : 0.0f);

    Reference reference;
    reference.processor.setCurrentProgram (preset);
    reference.setPlain (ParameterIDs::oversample4x, oversample ? 1.0f : 0.0f);
    reference.setPlain (ParameterIDs::antiImd, antiImd ? 1.0f : 0.0f);

    const auto lv2 = runLv2 (*plugin);
    const auto expected = runReference (reference);
    EXPECT_GT (peak (expected), 0.05f);
    EXPECT_LE (maximumDifference (lv2, expected), 1.0e-6f);
    EXPECT_EQ (storedBlock (*plugin), reference.state());
}

INSTANTIATE_TEST_SUITE_P (PresetsAndSwitches, Lv2MatchesProcessor,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Bool(), ::testing::Bool()),
                          [] (const auto& testCase)
                          {
    return "Preset" + std::to_string (std::get<0> (testCase.param))
           + (std::get<1> (testCase.param) ? "_Oversampled" : "_HostRate")
           + (std::get<2> (testCase.param) ? "_AntiImd" : "_Direct");
});

TEST (Lv2Lilv, LatencyPortFollowsOversampling)
{
    auto plugin = instantiate();
    EXPECT_TRUE (latencySettlesAt (*plugin, 5.0f)) << plugin->reportedLatency();
    plugin->setParameter (ParameterIDs::oversample4x, 0.0f);
    EXPECT_TRUE (latencySettlesAt (*plugin, 0.0f)) << plugin->reportedLatency();
    plugin->setParameter (ParameterIDs::oversample4x, 1.0f);
    EXPECT_TRUE (latencySettlesAt (*plugin, 5.0f)) << plugin->reportedLatency();
}

TEST (Lv2Lilv, StateIsTheProcessorsBlockAndRoundTrips)
{
    auto first = instantiate();
    first->restore ({ programProperty (2) });
    first->setParameter (ParameterIDs::outputGain, 6.0f);
    first->setParameter (ParameterIDs::power, 0.0f);
    runLv2 (*first);

    const auto stored = first->store();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].key, stateKey);
    EXPECT_EQ (stored[0].type, atomString);
    EXPECT_EQ (stored[0].flags, stateIsPod | stateIsPortable);

    Reference reference;
    reference.processor.setCurrentProgram (2);
    reference.setPlain (ParameterIDs::outputGain, 6.0f);
    reference.setPlain (ParameterIDs::power, 0.0f);
    EXPECT_EQ (storedBlock (*first), reference.state());

    auto second = instantiate();
    ASSERT_EQ (second->restore (stored), stateSuccess);
    EXPECT_EQ (storedBlock (*second), reference.state());
}

// A host may save right after loading a preset, before any block has run.
TEST (Lv2Lilv, StateRightAfterAPresetIsThatPresetsState)
{
    for (int preset = 0; preset < 7; ++preset)
    {
        SCOPED_TRACE (preset);
        auto plugin = instantiate();
        ASSERT_EQ (plugin->restore ({ programProperty (preset) }), stateSuccess);
        Reference reference;
        reference.processor.setCurrentProgram (preset);
        EXPECT_EQ (storedBlock (*plugin), reference.state());
    }
}

// Values outside a parameter's range, or not numbers at all, end at the
// nearest value the parameter has; a buffer on a port the plug-in never
// declared is ignored. The result is what the processor holds for the
// clamped values, and its audio is that processor's audio.
TEST (Lv2Lilv, OutOfRangeValuesAreClampedAndUnknownPortsIgnored)
{
    auto plugin = instantiate();
    std::vector<float> stray (maximumBlock, 123.0f);
    plugin->connectUndeclaredPort (plugin->numPorts(), stray.data());
    plugin->connectUndeclaredPort (1000, stray.data());

    struct Case
    {
        const char* id;
        float sent;
        float clamped;
    };
    const Case cases[] = {
        { ParameterIDs::drive, 5.0f, 1.0f },           { ParameterIDs::mix, -3.0f, 0.0f },
        { ParameterIDs::outputGain, -100.0f, -12.0f }, { ParameterIDs::warmth, INFINITY, 1.0f },
        { ParameterIDs::tubeEq, 7.0f, 1.0f },          { ParameterIDs::antiImd, -2.0f, 0.0f },
    };

    Reference reference;
    for (const auto& c : cases)
    {
        plugin->setParameter (c.id, c.sent);
        reference.setPlain (c.id, c.clamped);
    }

    const auto lv2 = runLv2 (*plugin);
    const auto expected = runReference (reference);
    EXPECT_LE (maximumDifference (lv2, expected), 1.0e-6f);
    EXPECT_EQ (storedBlock (*plugin), reference.state());
    EXPECT_EQ (stray, std::vector<float> (maximumBlock, 123.0f));
}

TEST (Lv2Lilv, NotANumberNeverReachesTheAudio)
{
    auto plugin = instantiate();
    plugin->setParameter (ParameterIDs::drive, NAN);
    plugin->setParameter (ParameterIDs::outputGain, NAN);
    const auto lv2 = runLv2 (*plugin);
    for (const auto& channel : lv2)
        for (const auto v : channel)
            ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (peak (lv2), 0.05f);
}

// A state that is cut off, foreign or hostile is refused as a whole: the
// instance keeps exactly what it had, and goes on producing sound.
TEST (Lv2Lilv, BadStateIsRefusedAndNothingIsLost)
{
    Reference source;
    source.processor.setCurrentProgram (3);
    const auto valid = source.state();
    const auto base64 = [] (const void* data, size_t size)
    { return juce::MemoryBlock (data, size).toBase64Encoding().toStdString(); };
    const auto* validBytes = static_cast<const char*> (valid.getData());

    std::string nested = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    juce::MemoryOutputStream hostileBlock;
    hostileBlock.writeInt (0x21324356);
    hostileBlock.writeInt (static_cast<int> (nested.size()));
    hostileBlock.write (nested.data(), nested.size());

    const std::string foreignXml = "<?xml version=\"1.0\"?><OtherPlugin gain=\"0.5\"/>";

    struct Case
    {
        const char* what;
        std::vector<StateProperty> properties;
    };
    const Case cases[] = {
        { "cut off in the middle", { stateStringProperty (base64 (validBytes, valid.getSize() / 2)) } },
        { "cut off after the header", { stateStringProperty (base64 (validBytes, 8)) } },
        { "foreign XML", { stateStringProperty (base64 (foreignXml.data(), foreignXml.size())) } },
        { "deeply nested", { stateStringProperty (base64 (hostileBlock.getData(), hostileBlock.getDataSize())) } },
        { "not base64 at all", { stateStringProperty ("%%% this is no state %%%") } },
        { "empty", { stateStringProperty ("") } },
        { "wrong atom type", { stateStringProperty (base64 (validBytes, valid.getSize()), atomInt) } },
        { "program below the list", { programProperty (-1) } },
        { "program above the list", { programProperty (7) } },
        { "huge program index", { programProperty (1 << 30) } },
        { "no property at all", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = instantiate();
        plugin->restore ({ programProperty (5) });
        plugin->setParameter (ParameterIDs::outputGain, -3.0f);
        runLv2 (*plugin);
        const auto before = storedBlock (*plugin);
        ASSERT_GT (before.getSize(), 0u);

        plugin->restore (c.properties);

        EXPECT_EQ (storedBlock (*plugin), before);
        EXPECT_GT (peak (runLv2 (*plugin)), 0.05f);
    }
}

} // namespace
} // namespace orvalis::lv2test
