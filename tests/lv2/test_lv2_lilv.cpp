// Loads the built Orvalis.lv2 through lilv, as a plain LV2 host does, and
// compares everything it does with the processor run in this process.
//
// The host speaks in port units, as every LV2 host does: drive 38 is the
// processor's 0.38, the trim is in dB, switches are 0 or 1.
#include "LilvHost.h"

#include "lv2/Lv2Ports.h"
#include "processor/OrvalisAudioProcessor.h"
#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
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
const std::string pluginUri = ORVALIS_LV2_URI;
const std::string stateKey = pluginUri + lv2::stateSuffix;
const std::string programKey = pluginUri + lv2::programSuffix;
const std::string formatKey = pluginUri + lv2::formatSuffix;

std::string presetUri (int program) { return pluginUri + lv2::presetSuffix + std::to_string (program + 1); }

// The bundle's folder is the whole LV2 path: an installed copy in the user's
// ~/.lv2 is never seen.
Lv2World& world()
{
    static Lv2World instance { ORVALIS_LV2_PATH };
    return instance;
}

std::unique_ptr<Lv2Instance> instantiate (HostFeatures offered = HostFeatures::all)
{
    auto instance = std::make_unique<Lv2Instance> (world(), world().findPlugin (pluginUri), sampleRate, maximumBlock,
                                                   offered);
    EXPECT_TRUE (instance->isValid());
    return instance;
}

// The processor set up the way the LV2 entry points set up their own.
struct Reference
{
    Reference()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, maximumBlock);
        processor.prepareToPlay (sampleRate, maximumBlock);
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    void setPlain (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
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

// One block of silence: what a host runs between loading a preset or a state
// and its user's next move.
void runSilence (Lv2Instance& plugin)
{
    std::vector<float> zeros (maximumBlock), scratch0 (maximumBlock), scratch1 (maximumBlock);
    const float* inputs[] = { zeros.data(), zeros.data() };
    float* outputs[] = { scratch0.data(), scratch1.data() };
    plugin.run (inputs, outputs, maximumBlock);
}

void runSilence (Reference& reference)
{
    juce::AudioBuffer<float> buffer (2, maximumBlock);
    buffer.clear();
    reference.processor.processBlock (buffer, reference.midi);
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

StateProperty stateStringProperty (const juce::MemoryBlock& block)
{
    return stateStringProperty (block.toBase64Encoding().toStdString());
}

StateProperty formatProperty (std::int32_t format)
{
    StateProperty p { formatKey, atomInt, std::vector<char> (sizeof format), 0 };
    std::memcpy (p.value.data(), &format, sizeof format);
    return p;
}

// The whole number the plug-in stored under a key, -1 for none.
std::int32_t storedInt (Lv2Instance& plugin, const std::string& key)
{
    for (const auto& p : plugin.store())
    {
        std::int32_t value = -1;
        if (p.key == key && p.type == atomInt && p.value.size() == sizeof value)
            std::memcpy (&value, p.value.data(), sizeof value);
        if (p.key == key)
            return value;
    }
    return -1;
}

std::int32_t storedProgram (Lv2Instance& plugin) { return storedInt (plugin, programKey); }

//==============================================================================
TEST (Lv2Lilv, DiscoveredByUriOnAPrivatePathWithEveryPortConnected)
{
    const auto facts = world().describe (pluginUri);
    ASSERT_TRUE (facts.found) << "no " << pluginUri << " under " << ORVALIS_LV2_PATH;
    EXPECT_EQ (facts.name, "Orvalis");
    EXPECT_EQ (facts.author, "Kestrane Audio");
    // A released version (an even minor above 0) and a class hosts file
    // under distortion, beside the licence and a line on what it does.
    EXPECT_EQ (facts.minorVersion, 20);
    EXPECT_EQ (facts.microVersion, 0);
    const std::vector<std::string> types { "http://lv2plug.in/ns/lv2core#DistortionPlugin",
                                           "http://lv2plug.in/ns/lv2core#Plugin",
                                           "http://usefulinc.com/ns/doap#Project" };
    EXPECT_EQ (facts.types, types);
    EXPECT_EQ (facts.license, "http://spdx.org/licenses/GPL-3.0-or-later");
    EXPECT_NE (facts.comment.find ("harmonics"), std::string::npos) << facts.comment;
    EXPECT_TRUE (facts.hasLatency);
    EXPECT_EQ (facts.latencyPort, lv2::latencyPort);
    // two audio inputs and outputs, a control per parameter, the latency,
    // enabled and free-wheeling controls, and the window's two atom ports
    EXPECT_EQ (facts.numPorts, lv2::numPorts);
    EXPECT_EQ (facts.numPorts, 22u);
    // A host that offers nothing may load it.
    EXPECT_TRUE (facts.requiredFeatures.empty()) << facts.requiredFeatures.front();

    auto instance = instantiate();
    EXPECT_EQ (instance->numPorts(), facts.numPorts);
}

// What a host shows and sets for each port is what the processor has: the
// same defaults and ranges, switches a host draws as switches, and values
// that read as the processor's own text.
TEST (Lv2Lilv, PortsDescribeTheProcessorsParameters)
{
    const auto ports = world().ports (pluginUri);
    ASSERT_EQ (ports.size(), lv2::numPorts);

    struct Fixed
    {
        std::uint32_t index;
        const char* symbol;
        bool isAudio, isAtom, isInput;
    };
    const Fixed fixed[] = {
        { lv2::audioIn1, "audio_in_1", true, false, true },
        { lv2::audioIn2, "audio_in_2", true, false, true },
        { lv2::audioOut1, "audio_out_1", true, false, false },
        { lv2::audioOut2, "audio_out_2", true, false, false },
        { lv2::latencyPort, "latency", false, false, false },
        { lv2::enabledPort, "enabled", false, false, true },
        { lv2::freeWheelingPort, "freeWheeling", false, false, true },
        { lv2::notifyPort, "notify", false, true, false },
        { lv2::choicePort, "choice", false, true, true },
    };
    for (const auto& f : fixed)
    {
        SCOPED_TRACE (f.symbol);
        EXPECT_EQ (ports[f.index].symbol, f.symbol);
        EXPECT_EQ (ports[f.index].isAudio, f.isAudio);
        EXPECT_EQ (ports[f.index].isAtom, f.isAtom);
        EXPECT_EQ (ports[f.index].isControl, ! f.isAudio && ! f.isAtom);
        EXPECT_EQ (ports[f.index].isInput, f.isInput);
    }

    // The latency is 0 at the host rate and 5 oversampled, never more.
    EXPECT_EQ (ports[lv2::latencyPort].minimum, 0.0f);
    EXPECT_EQ (ports[lv2::latencyPort].maximum, 5.0f);

    Reference reference;
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& info = parameterTable[i];
        const auto& port = ports[lv2::portOfParameter (i)];
        SCOPED_TRACE (info.id);
        auto& parameter = reference.parameter (info.id);

        EXPECT_EQ (port.symbol, info.id);
        EXPECT_EQ (port.name, info.name);
        EXPECT_TRUE (port.isControl && port.isInput);
        EXPECT_EQ (port.defaultValue, lv2::portDefault (info));
        EXPECT_EQ (port.minimum, lv2::portMinimum (info));
        EXPECT_EQ (port.maximum, lv2::portMaximum (info));
        // The processor's parameters hold normalised values: the port's
        // default must give exactly the processor's own.
        EXPECT_EQ (parameter.convertTo0to1 (lv2::plainValueOfPort (info, port.defaultValue)),
                   parameter.getDefaultValue());
        EXPECT_EQ (lv2::plainValueOfPort (info, port.minimum), parameter.getNormalisableRange().start);
        EXPECT_EQ (lv2::plainValueOfPort (info, port.maximum), parameter.getNormalisableRange().end);

        if (info.isSwitch())
        {
            EXPECT_TRUE (port.toggled);
            const std::vector<std::pair<std::string, float>> offOn { { "Off", 0.0f }, { "On", 1.0f } };
            EXPECT_EQ (port.scalePoints, offOn);
            EXPECT_TRUE (port.unit.empty()) << port.unit;
        }
        else
        {
            EXPECT_FALSE (port.toggled);
            EXPECT_TRUE (port.scalePoints.empty());
        }
    }
}

// Each port names the standard unit of its value where there is one, and a
// host printing a port's value with the parameter's decimals and the unit's
// symbol reads the processor's text for the value the port sets, at every
// step of the port's range. Exact halves of a whole percent are left out:
// printf rounds them to the even neighbour, while at a quarter of them (0.5,
// 6.5, 14.5 ...) the parameter snaps to a float just above the half, which
// reads one higher.
TEST (Lv2Lilv, PortValuesInTheirStandardUnitsReadAsTheProcessorsText)
{
    const auto ports = world().ports (pluginUri);
    ASSERT_EQ (ports.size(), lv2::numPorts);

    struct UnitOfText
    {
        ValueText text;
        std::string unit; // empty: none
        const char* format;
    };
    const UnitOfText units[] = {
        { ValueText::percent, "http://lv2plug.in/ns/extensions/units#pc", "%.0f%%" },
        { ValueText::decibels, "http://lv2plug.in/ns/extensions/units#db", "%.1f dB" },
        { ValueText::hundredths, "", "%.0f" },
    };

    Reference reference;
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& info = parameterTable[i];
        if (info.isSwitch())
            continue;
        const auto* unit = std::find_if (std::begin (units), std::end (units),
                                         [&] (const UnitOfText& u) { return u.text == info.text; });
        ASSERT_NE (unit, std::end (units)) << info.id;
        EXPECT_EQ (ports[lv2::portOfParameter (i)].unit, unit->unit) << info.id;

        // The parameter's interval in port units, as the decimal it stands for.
        const double step = std::round (static_cast<double> (info.range.interval) * lv2::portScale (info) * 1.0e6)
                            / 1.0e6;
        const auto steps = std::lround ((lv2::portMaximum (info) - lv2::portMinimum (info)) / step);
        ASSERT_GT (steps, 10);
        for (long k = 0; k <= steps; ++k)
        {
            const auto value = static_cast<float> (lv2::portMinimum (info) + static_cast<double> (k) * step);
            if (info.text != ValueText::decibels && value - std::floor (value) == 0.5f)
                continue;

            char text[64];
            std::snprintf (text, sizeof text, unit->format, static_cast<double> (value));
            reference.setPlain (info.id, lv2::plainValueOfPort (info, value));
            EXPECT_EQ (text, reference.parameter (info.id).getCurrentValueAsText().toStdString())
                << info.id << " at port value " << value;
        }
    }
}

// The factory presets are one bank, numbered in the factory order (a host
// listing them by URI starts with the 300B), each named as its program.
TEST (Lv2Lilv, PresetsAreOneBankInTheFactoryOrder)
{
    const auto presets = world().presets (pluginUri);
    ASSERT_EQ (presets.size(), 7u);
    Reference reference;
    for (int program = 0; program < 7; ++program)
    {
        const auto& preset = presets[(size_t)program];
        EXPECT_EQ (preset.uri, presetUri (program));
        EXPECT_EQ (preset.label, reference.processor.getProgramName (program).toStdString());
        EXPECT_EQ (preset.bankLabel, "Factory Tubes") << preset.uri;
    }
    EXPECT_EQ (presets.front().label.rfind ("300B", 0), 0u) << presets.front().label;
}

// Every tube preset, loaded as a host loads an LV2 preset, with every
// combination of the two switches that change the signal path: the bundle's
// output equals the processor's.
class Lv2MatchesProcessor : public ::testing::TestWithParam<std::tuple<int, bool, bool>>
{
};

TEST_P (Lv2MatchesProcessor, SampleForSample)
{
    const auto [preset, oversample, antiImd] = GetParam();

    auto plugin = instantiate();
    ASSERT_TRUE (plugin->isValid());
    ASSERT_TRUE (plugin->loadPreset (presetUri (preset)));
    runSilence (*plugin);
    plugin->setControl (ParameterIDs::oversample4x, oversample ? 1.0f : 0.0f);
    plugin->setControl (ParameterIDs::antiImd, antiImd ? 1.0f : 0.0f);

    Reference reference;
    reference.processor.setCurrentProgram (preset);
    runSilence (reference);
    reference.setPlain (ParameterIDs::oversample4x, oversample ? 1.0f : 0.0f);
    reference.setPlain (ParameterIDs::antiImd, antiImd ? 1.0f : 0.0f);

    const auto lv2 = runLv2 (*plugin);
    const auto expected = runReference (reference);
    EXPECT_GT (peak (expected), 0.05f);
    EXPECT_LE (maximumDifference (lv2, expected), 1.0e-6f);
    EXPECT_EQ (storedProgram (*plugin), preset);
}

INSTANTIATE_TEST_SUITE_P (PresetsAndSwitches, Lv2MatchesProcessor,
                          ::testing::Combine (::testing::Range (0, 7), ::testing::Bool(), ::testing::Bool()),
                          [] (const auto& testCase)
                          {
    return "Preset" + std::to_string (std::get<0> (testCase.param))
           + (std::get<1> (testCase.param) ? "_Oversampled" : "_HostRate")
           + (std::get<2> (testCase.param) ? "_AntiImd" : "_Direct");
});

// The latency port tells, after every block, the latency of the path that
// block ran: from the first block on, and in the very block a switch of the
// oversampling reaches the engine.
TEST (Lv2Lilv, LatencyPortIsThatOfThePathEachBlockRan)
{
    struct Case
    {
        const char* what;
        std::vector<float> oversampleByBlock; // the port's value before each block
    };
    const Case cases[] = {
        { "at the host rate from the start", { 0, 0, 0 } },
        { "oversampled from the start", { 1, 1, 1 } },
        { "switched off and on again", { 1, 0, 0, 1, 1, 0 } },
        { "switched on and off again", { 0, 1, 1, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = instantiate();
        for (size_t block = 0; block < c.oversampleByBlock.size(); ++block)
        {
            const float oversample = c.oversampleByBlock[block];
            plugin->setControl (ParameterIDs::oversample4x, oversample);
            runSilence (*plugin);
            EXPECT_EQ (plugin->reportedLatency(), oversample > 0.5f ? 5.0f : 0.0f) << "block " << block;
        }
    }
}

// The state is the program in a format of its own, in whole numbers a host
// writes as text; the ports carry every value. A host restoring both gets
// the instance it saved.
TEST (Lv2Lilv, StateIsTheProgramInItsFormatAndRoundTripsWithThePorts)
{
    auto first = instantiate();
    ASSERT_TRUE (first->loadPreset (presetUri (2)));
    runSilence (*first);
    first->setControl (ParameterIDs::outputGain, 6.0f);
    first->setControl (ParameterIDs::h3, 50.0f);
    runLv2 (*first);

    const auto stored = first->store();
    ASSERT_EQ (stored.size(), 2u);
    for (const auto& p : stored)
    {
        EXPECT_EQ (p.type, atomInt) << p.key;
        EXPECT_EQ (p.flags, stateIsPod | stateIsPortable) << p.key;
    }
    EXPECT_EQ (storedInt (*first, formatKey), lv2::stateFormat);
    EXPECT_EQ (storedProgram (*first), 2);

    auto second = instantiate();
    for (const auto& info : parameterTable)
        second->setControl (info.id, first->control (info.id));
    ASSERT_EQ (second->restore (stored), stateSuccess);
    EXPECT_EQ (storedProgram (*second), 2);

    Reference reference;
    reference.processor.setCurrentProgram (2);
    reference.setPlain (ParameterIDs::outputGain, 6.0f);
    reference.setPlain (ParameterIDs::h3, 0.5f);
    const auto expected = runReference (reference);
    EXPECT_GT (peak (expected), 0.05f);
    EXPECT_LE (maximumDifference (runLv2 (*second), expected), 1.0e-6f);
}

// A host may save right after loading a preset, before any block has run:
// the state names that preset, and the ports hold the processor's values for
// that program whatever they held before.
TEST (Lv2Lilv, StateRightAfterAPresetIsThatPresetsState)
{
    for (int preset = 0; preset < 7; ++preset)
    {
        SCOPED_TRACE (preset);
        auto plugin = instantiate();
        plugin->setControl (ParameterIDs::drive, 10.0f);
        plugin->setControl (ParameterIDs::power, 0.0f);
        runSilence (*plugin);
        ASSERT_TRUE (plugin->loadPreset (presetUri (preset)));
        EXPECT_EQ (storedProgram (*plugin), preset);

        Reference reference;
        reference.setPlain (ParameterIDs::drive, 0.1f);
        reference.setPlain (ParameterIDs::power, 0.0f);
        reference.processor.setCurrentProgram (preset);
        for (const auto& info : parameterTable)
        {
            auto& parameter = reference.parameter (info.id);
            EXPECT_EQ (parameter.convertTo0to1 (lv2::plainValueOfPort (info, plugin->control (info.id))),
                       parameter.getValue())
                << info.id << " port " << plugin->control (info.id);
        }

        runSilence (*plugin);
        runSilence (*plugin);
        EXPECT_EQ (storedProgram (*plugin), preset);
    }
}

// After a restore the ports the host hands over are what sounds, whatever
// the state or the ports held before: a port set between the restore and the
// next block applies, as does one the host set before the restore. A state of
// the first format (a whole parameter block) gives way to every port that
// holds other than its default, as in the state whose block says drive 66.2
// and h5 0 while its ports say 10 and 77.
TEST (Lv2Lilv, PortsAreTheOneStoreOfValuesAfterARestore)
{
    Reference source;
    source.processor.setCurrentProgram (4);
    source.setPlain (ParameterIDs::drive, 0.662f);
    source.setPlain (ParameterIDs::h5, 0.0f);
    source.setPlain (ParameterIDs::outputGain, -4.5f);
    source.setPlain (ParameterIDs::h3, 0.62f);
    const auto block = source.state();

    struct Case
    {
        const char* what;
        bool blocksBefore; // ports applied before the state arrives
        std::vector<StateProperty> properties;
        bool firstFormat;
    };
    const Case cases[] = {
        { "state before the first block", false, { formatProperty (lv2::stateFormat), programProperty (4) }, false },
        { "state after the ports applied", true, { formatProperty (lv2::stateFormat), programProperty (4) }, false },
        { "preset's program after the ports applied", true, { programProperty (4) }, false },
        { "first-format block before the first block", false, { stateStringProperty (block) }, true },
        { "first-format block after the ports applied", true, { stateStringProperty (block) }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = instantiate();
        Reference reference;
        plugin->setControl (ParameterIDs::mix, 20.0f);
        plugin->setControl (ParameterIDs::warmth, 70.0f);
        if (c.blocksBefore)
        {
            runSilence (*plugin);
            reference.setPlain (ParameterIDs::mix, 0.2f);
            reference.setPlain (ParameterIDs::warmth, 0.7f);
            runSilence (reference);
        }

        ASSERT_EQ (plugin->restore (c.properties), stateSuccess);
        EXPECT_EQ (storedProgram (*plugin), 4);
        if (c.firstFormat)
            reference.processor.setStateInformation (block.getData(), (int)block.getSize());
        // What the host then hands over, before the next block.
        plugin->setControl (ParameterIDs::drive, 10.0f);
        plugin->setControl (ParameterIDs::h5, 77.0f);
        plugin->setControl (ParameterIDs::mix, 40.0f);
        reference.setPlain (ParameterIDs::drive, 0.1f);
        reference.setPlain (ParameterIDs::h5, 0.77f);
        reference.setPlain (ParameterIDs::mix, 0.4f);
        // The port the host set before the restore and left alone holds.
        reference.setPlain (ParameterIDs::warmth, 0.7f);

        const auto lv2 = runLv2 (*plugin);
        const auto expected = runReference (reference);
        EXPECT_GT (peak (expected), 0.05f);
        EXPECT_LE (maximumDifference (lv2, expected), 1.0e-6f);

        plugin->setControl (ParameterIDs::outputGain, 3.0f);
        reference.setPlain (ParameterIDs::outputGain, 3.0f);
        EXPECT_LE (maximumDifference (runLv2 (*plugin), runReference (reference)), 1.0e-6f);
    }
}

// A state the bundle saved before the ports became the one store (its
// parameter block under the state string, beside its port values) loads and
// sounds as saved: as a host reopens it, and as a session of the first port
// layout reopens, with no port values at all. A port moved later applies.
TEST (Lv2Lilv, AStateOfTheFirstFormatSoundsAsSaved)
{
    for (const bool withPortValues : { true, false })
    {
        SCOPED_TRACE (withPortValues ? "with its port values" : "without port values");
        auto plugin = instantiate();
        ASSERT_TRUE (plugin->loadStateFile (ORVALIS_LV2_FIXTURES "/state_saved_by_bundle_1_0_0.ttl", withPortValues));
        EXPECT_EQ (storedProgram (*plugin), 3);

        // What it was saved with: the 12AX7 preset, then a few edits.
        Reference reference;
        reference.processor.setCurrentProgram (3);
        reference.setPlain (ParameterIDs::drive, 0.55f);
        reference.setPlain (ParameterIDs::h5, 0.12f);
        reference.setPlain (ParameterIDs::outputGain, -2.5f);
        reference.setPlain (ParameterIDs::antiImd, 0.0f);
        reference.setPlain (ParameterIDs::oversample4x, 0.0f);

        const auto expected = runReference (reference);
        EXPECT_GT (peak (expected), 0.05f);
        EXPECT_LE (maximumDifference (runLv2 (*plugin), expected), 1.0e-6f);

        plugin->setControl (ParameterIDs::drive, 20.0f);
        reference.setPlain (ParameterIDs::drive, 0.2f);
        EXPECT_LE (maximumDifference (runLv2 (*plugin), runReference (reference)), 1.0e-6f);
    }
}

// Values outside a parameter's range end at the nearest value the parameter
// has; a buffer on a port the plug-in never declared is ignored. The result
// is what the processor holds for the clamped values, and its audio is that
// processor's audio.
TEST (Lv2Lilv, OutOfRangeValuesAreClampedAndUnknownPortsIgnored)
{
    auto plugin = instantiate();
    std::vector<float> stray (maximumBlock, 123.0f);
    plugin->connectUndeclaredPort (plugin->numPorts(), stray.data());
    plugin->connectUndeclaredPort (1000, stray.data());

    constexpr auto infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* id;
        float port;
        float plain;
    };
    const Case cases[] = {
        { ParameterIDs::drive, 500.0f, 1.0f },         { ParameterIDs::mix, -300.0f, 0.0f },
        { ParameterIDs::outputGain, -100.0f, -12.0f }, { ParameterIDs::warmth, infinity, 1.0f },
        { ParameterIDs::h2, -infinity, 0.0f },         { ParameterIDs::tubeEq, 7.0f, 1.0f },
        { ParameterIDs::antiImd, -2.0f, 0.0f },
    };

    Reference reference;
    for (const auto& c : cases)
    {
        plugin->setControl (c.id, c.port);
        reference.setPlain (c.id, c.plain);
    }

    const auto lv2 = runLv2 (*plugin);
    const auto expected = runReference (reference);
    EXPECT_LE (maximumDifference (lv2, expected), 1.0e-6f);
    EXPECT_EQ (stray, std::vector<float> (maximumBlock, 123.0f));
}

// A port that is not a number leaves its parameter as it was: at its default
// from the first block, at the host's last number later.
TEST (Lv2Lilv, NotANumberNeverReachesTheAudio)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    auto plugin = instantiate();
    for (const auto* id : { ParameterIDs::drive, ParameterIDs::outputGain, ParameterIDs::tubeEq })
        plugin->setControl (id, nan);

    Reference reference;
    const auto lv2 = runLv2 (*plugin);
    for (const auto& channel : lv2)
        for (const auto v : channel)
            ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (peak (lv2), 0.05f);
    EXPECT_LE (maximumDifference (lv2, runReference (reference)), 1.0e-6f);

    plugin->setControl (ParameterIDs::drive, 80.0f);
    runSilence (*plugin);
    plugin->setControl (ParameterIDs::drive, nan);
    runSilence (*plugin);
    reference.setPlain (ParameterIDs::drive, 0.8f);
    runSilence (reference);
    runSilence (reference);
    EXPECT_LE (maximumDifference (runLv2 (*plugin), runReference (reference)), 1.0e-6f);
}

// lv2apply and lv2bench instantiate it with no features at all: it runs and
// sounds as the processor does, follows its ports, and its state interface
// answers with an error instead of touching a map it was never given.
TEST (Lv2Lilv, RunsWithNoHostFeatures)
{
    auto plugin = instantiate (HostFeatures::none);
    ASSERT_TRUE (plugin->isValid());
    plugin->setControl (ParameterIDs::drive, 80.0f);
    plugin->setControl (ParameterIDs::outputGain, -3.0f);

    Reference reference;
    reference.setPlain (ParameterIDs::drive, 0.8f);
    reference.setPlain (ParameterIDs::outputGain, -3.0f);

    const auto expected = runReference (reference);
    EXPECT_GT (peak (expected), 0.05f);
    EXPECT_LE (maximumDifference (runLv2 (*plugin), expected), 1.0e-6f);

    std::vector<StateProperty> stored;
    EXPECT_NE (plugin->store (stored), stateSuccess);
    EXPECT_TRUE (stored.empty());
    EXPECT_NE (plugin->restore ({ stateStringProperty (Reference().state()) }), stateSuccess);
    EXPECT_NE (plugin->restore ({ programProperty (3) }), stateSuccess);

    // Nothing the refused calls could have changed shows in the sound.
    EXPECT_LE (maximumDifference (runLv2 (*plugin), runReference (reference)), 1.0e-6f);
}

// The connections that clients hold open to the X server of this display:
// the server's end of each is a connected socket under the display's path.
int connectionsToTheDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || display[0] != ':')
        return -1;
    const auto path = "/tmp/.X11-unix/X" + std::string (display + 1).substr (0, std::string (display + 1).find ('.'));

    std::ifstream table ("/proc/net/unix");
    std::string line;
    std::getline (table, line);
    int connections = 0;
    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        std::string num, refCount, protocol, flags, type, socketState, inode, name;
        fields >> num >> refCount >> protocol >> flags >> type >> socketState >> inode >> name;
        const bool connected = socketState == "03";
        if (connected && (name == path || name == "@" + path))
            ++connections;
    }
    return connections;
}

// A host with no window (a command-line or pedal host) never has the plug-in
// talk to an X server: had it connected, it would die with that server.
TEST (Lv2Lilv, OpensNoConnectionToTheDisplayWithoutAWindow)
{
    const int before = connectionsToTheDisplay();
    ASSERT_GE (before, 0) << "needs the display of its own the test runs on";

    auto plugin = instantiate();
    plugin->setControl (ParameterIDs::drive, 70.0f);
    EXPECT_GT (peak (runLv2 (*plugin)), 0.05f);
    // Blocks some time apart, as a host runs them: anything the plug-in ran
    // on a timer would have had its turn.
    plugin->setControl (ParameterIDs::oversample4x, 0.0f);
    for (int block = 0; block < 20; ++block)
    {
        runSilence (*plugin);
        juce::Thread::sleep (10);
    }
    EXPECT_EQ (plugin->reportedLatency(), 0.0f);

    EXPECT_EQ (connectionsToTheDisplay(), before);
}

// A state that is cut off, foreign or hostile is refused as a whole, with an
// error: the instance keeps exactly what it had, and goes on producing sound.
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
        { "program as text", { StateProperty { programKey, atomString, { '2', 0 }, 0 } } },
        { "a later format", { formatProperty (lv2::stateFormat + 1), programProperty (2) } },
        { "format 0", { formatProperty (0), programProperty (2) } },
        { "no property at all", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = instantiate();
        Reference reference;
        ASSERT_TRUE (plugin->loadPreset (presetUri (5)));
        reference.processor.setCurrentProgram (5);
        runSilence (*plugin);
        runSilence (reference);
        plugin->setControl (ParameterIDs::outputGain, -3.0f);
        reference.setPlain (ParameterIDs::outputGain, -3.0f);
        runLv2 (*plugin);
        runReference (reference);

        EXPECT_NE (plugin->restore (c.properties), stateSuccess);

        EXPECT_EQ (storedProgram (*plugin), 5);
        const auto expected = runReference (reference);
        EXPECT_GT (peak (expected), 0.05f);
        EXPECT_LE (maximumDifference (runLv2 (*plugin), expected), 1.0e-6f);
    }
}

} // namespace
} // namespace orvalis::lv2test
