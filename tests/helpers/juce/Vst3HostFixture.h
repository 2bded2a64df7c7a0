#pragma once

// What the tests that load the built Orvalis.vst3 through the framework's
// VST3 hosting share: where the module is, one scan of it, instances made from
// that scan, and the message loop that the module's and the host's
// asynchronous work needs.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace orvalis::test
{

// ORVALIS_VST3_BINARY is Orvalis.vst3/Contents/<arch>/Orvalis.so
inline juce::File vst3Bundle()
{
    return juce::File (ORVALIS_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds or the cap has passed;
// returns whether it holds.
template <typename Condition> bool pumpMessagesUntil (Condition&& condition, int capMilliseconds = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + capMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();
        pumpMessages (5);
    }
    return true;
}

// The module scanned once; made in a suite's set-up and destroyed in its
// tear-down, while the framework is still initialised.
class Vst3ModuleHost
{
public:
    Vst3ModuleHost() { format.findAllTypesForFile (types, vst3Bundle().getFullPathName()); }

    int numTypes() const { return types.size(); }
    const juce::PluginDescription* description() const { return types.getFirst(); }
    juce::AudioPluginFormat& getFormat() { return format; }

    // Null, with the reason in error, when the module offers nothing to create.
    std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error, double sampleRate = 48000.0,
                                                               int blockSize = 512)
    {
        if (types.isEmpty())
        {
            error = "no plug-in found in " + vst3Bundle().getFullPathName();
            return {};
        }
        return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
    }

private:
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
};

} // namespace orvalis::test
