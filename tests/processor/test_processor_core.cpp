/*
 * Checks what a host learns from the processor before any audio runs: which channel layouts it
 * accepts, its bus names, its answers to general queries, and the object made by the plugin
 * factory. No test here prepares the processor or processes a block.
 */
#include "processor/OrvalisAudioProcessor.h"

#include <gtest/gtest.h>

namespace orvalis
{
namespace
{

using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* what;
    Set input, output;
    bool accepted;
};

TEST (ProcessorCore, BusLayouts)
{
    // Only mono to mono and stereo to stereo pass. Equal sides are not enough, as the 5.1 row
    // shows.
    const LayoutCase cases[] = {
        { "stereo/stereo", Set::stereo(), Set::stereo(), true },
        { "mono/mono", Set::mono(), Set::mono(), true },
        { "stereo/mono", Set::stereo(), Set::mono(), false },
        { "mono/stereo", Set::mono(), Set::stereo(), false },
        { "none/stereo", Set::disabled(), Set::stereo(), false },
        { "5.1/5.1", Set::create5point1(), Set::create5point1(), false },
        { "stereo/none", Set::stereo(), Set::disabled(), false },
    };

    OrvalisAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    // This layout has no input entry at all, unlike the none/stereo row, which lists one input bus
    // with no channels.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInputBus));
}

TEST (ProcessorCore, BusesNamesAndHostQueries)
{
    OrvalisAudioProcessor processor;
    // The counts are asserted first because the lines below dereference bus 0 on each side.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getName(), "Orvalis");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.02);
    // Turning oversampling off must leave the reported tail at 0.02 seconds.
    processor.parameters.getParameter ("oversample4x")->setValueNotifyingHost (0.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.02);
}

TEST (ProcessorCore, PluginFactoryMakesAnOrvalisProcessor)
{
    // The factory hands back a raw pointer that the caller owns, so the unique_ptr deletes it even
    // when the assertion below returns early.
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    ASSERT_NE (dynamic_cast<OrvalisAudioProcessor*> (made.get()), nullptr);
    EXPECT_EQ (made->getNumPrograms(), 7);
}

} // namespace
} // namespace orvalis
