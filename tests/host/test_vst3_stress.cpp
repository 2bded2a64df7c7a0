// Drives the built Orvalis.vst3 through the framework's VST3 hosting the way
// demanding hosts do: every common sample rate, block sizes from 1 to 8192
// changing from block to block, preparation with and without release, mono
// and stereo, the wrapper's bypass, automation every 32 samples and state
// restores from another thread while audio runs. Every heap allocation made on
// the audio thread during processBlock is counted and told apart as the
// product's own (its call stack passes through the product's code) or the
// framework's; the output is checked sample by sample.
#include "../helpers/juce/Vst3HostFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <random>
#include <thread>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{

// The address ranges of the product's own functions inside the loaded module,
// read from its symbol table: the functions of the orvalis namespace, with
// their lambdas and local classes.
class ProductCode
{
public:
    bool load (const char* path, const void* addressInModule)
    {
        Dl_info info {};
        if (dladdr (addressInModule, &info) == 0)
            return false;
        const auto base = reinterpret_cast<std::uintptr_t> (info.dli_fbase);

        std::ifstream file (path, std::ios::binary);
        const std::vector<char> image ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        if (image.size() < sizeof (Elf64_Ehdr))
            return false;

        Elf64_Ehdr header;
        std::memcpy (&header, image.data(), sizeof (header));
        std::vector<Elf64_Shdr> sections (header.e_shnum);
        std::memcpy (sections.data(), image.data() + header.e_shoff, sections.size() * sizeof (Elf64_Shdr));

        for (const auto& section : sections)
        {
            if (section.sh_type != SHT_SYMTAB)
                continue;
            const char* names = image.data() + sections[section.sh_link].sh_offset;
            for (size_t offset = 0; offset + sizeof (Elf64_Sym) <= section.sh_size; offset += sizeof (Elf64_Sym))
            {
                Elf64_Sym symbol;
                std::memcpy (&symbol, image.data() + section.sh_offset + offset, sizeof (symbol));
                const std::string name = names + symbol.st_name;
                if (ELF64_ST_TYPE (symbol.st_info) == STT_FUNC && symbol.st_size > 0 && isProductName (name))
                    ranges.emplace_back (base + symbol.st_value, base + symbol.st_value + symbol.st_size);
            }
        }
        std::sort (ranges.begin(), ranges.end());
        return ! ranges.empty();
    }

    // A return address points just past its call, so the byte before it is
    // the one that belongs to the calling function.
    bool containsReturnAddress (const void* address) const
    {
        const auto a = reinterpret_cast<std::uintptr_t> (address) - 1;
        auto it = std::upper_bound (ranges.begin(), ranges.end(), std::make_pair (a, UINTPTR_MAX));
        return it != ranges.begin() && a < std::prev (it)->second;
    }

    size_t size() const { return ranges.size(); }

private:
    static bool isProductName (const std::string& name)
    {
        for (const char* prefix : { "_ZN7orvalis", "_ZNK7orvalis", "_ZZN7orvalis", "_ZZNK7orvalis" })
            if (name.rfind (prefix, 0) == 0)
                return true;
        return false;
    }

    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
};

ProductCode productCode;

bool isInDynamicLoader (const void* returnAddress)
{
    Dl_info info {};
    return dladdr (static_cast<const char*> (returnAddress) - 1, &info) != 0 && info.dli_fname != nullptr
           && std::strstr (info.dli_fname, "/ld-linux") != nullptr;
}

// Counted only while the audio thread is inside processBlock, so the
// framework's other threads and the test's own bookkeeping do not interfere.
thread_local bool countingHere = false;
thread_local bool insideCounter = false;
std::atomic<long> productAllocations { 0 };
std::atomic<long> frameworkAllocations { 0 };

void countAllocation()
{
    if (! countingHere || insideCounter)
        return;
    insideCounter = true;
    void* frames[128];
    const int depth = backtrace (frames, 128);
    // The dynamic loader gives a loaded module its thread-local storage on a
    // thread's first touch of it, whoever's code touches it (the wrapper's own
    // flags on the first parameter change of a new audio thread, for one):
    // an allocation that the loader makes on the product's behalf is the
    // loader's, not the product's.
    void** const end = frames + depth;
    void** const product = std::find_if (frames, end,
                                         [] (const void* f) { return productCode.containsReturnAddress (f); });
    const bool byProduct = product != end
                           && std::none_of (frames, product, [] (const void* f) { return isInDynamicLoader (f); });
    (byProduct ? productAllocations : frameworkAllocations).fetch_add (1, std::memory_order_relaxed);
    insideCounter = false;
}

void* allocateOrThrow (std::size_t size)
{
    countAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// The module's code reaches these through the process's global symbols, so
// both its operator new and the framework's malloc-based containers are seen.
extern "C"
{
    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) { __libc_free (p); }

    void* memalign (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }

namespace
{

using orvalis::test::pumpMessages;

constexpr int oversampleIndex = 10;

// One host instance and the audio thread's view of it.
class HostedPlugin
{
public:
    HostedPlugin (juce::AudioPluginFormat& format, const juce::PluginDescription& description, int numChannels)
        : channels (numChannels)
    {
        juce::String error;
        instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        if (instance == nullptr)
            return;

        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        layoutAccepted = instance->setBusesLayout (layout);
    }

    void prepare (double rate, int maxBlock)
    {
        sampleRate = rate;
        preparedBlock = maxBlock;
        instance->prepareToPlay (rate, maxBlock);
        storage.setSize (channels, maxBlock, false, false, true);
    }

    // One block on the calling (audio) thread: allocations counted, output
    // checked for NaN, infinity and denormals.
    void process (int numSamples)
    {
        for (int i = 0; i < numSamples; ++i, ++phase)
        {
            const auto t = static_cast<double> (phase) / sampleRate;
            for (int c = 0; c < channels; ++c)
                storage.setSample (
                    c, i,
                    static_cast<float> (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * t)
                                        + 0.05 * noise (random)));
        }
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, numSamples);

        countingHere = true;
        instance->processBlock (block, midi);
        countingHere = false;

        ++blocks;
        samples += numSamples;
        for (int c = 0; c < channels; ++c)
        {
            const float* out = block.getReadPointer (c);
            for (int i = 0; i < numSamples; ++i)
            {
                if (! std::isfinite (out[i]) || (out[i] != 0.0f && std::fpclassify (out[i]) == FP_SUBNORMAL))
                {
                    if (badSamples++ == 0)
                        firstBadSample = "sample " + std::to_string (i) + " of a " + std::to_string (numSamples)
                                         + "-sample block at " + std::to_string (sampleRate) + " Hz is "
                                         + std::to_string (out[i]);
                }
            }
        }
    }

    // A block size from 1 to the prepared maximum, favouring the extremes.
    int randomBlockSize()
    {
        switch (random() % 8)
        {
            case 0: return 1;
            case 1: return preparedBlock;
            case 2: return std::max (1, preparedBlock - 1);
            case 3: return 1 + static_cast<int> (random() % static_cast<unsigned> (std::min (preparedBlock, 64)));
            default: return 1 + static_cast<int> (random() % static_cast<unsigned> (preparedBlock));
        }
    }

    juce::AudioProcessorParameter& parameter (int index) { return *instance->getParameters()[index]; }

    // The oversampling setting as the plug-in holds it, read from its saved
    // state: the host's own parameter cache is not told of the changes a
    // program change makes inside the plug-in.
    bool pluginIsOversampling()
    {
        juce::MemoryBlock hostState;
        instance->getStateInformation (hostState);
        const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(),
                                                                  static_cast<int> (hostState.getSize()));
        const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock pluginState;
        if (component == nullptr || ! pluginState.fromBase64Encoding (component->getAllSubText()))
        {
            ADD_FAILURE() << "the host's state block holds no component state";
            return false;
        }
        const auto plugin = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(),
                                                                    static_cast<int> (pluginState.getSize()));
        const auto* entry = plugin != nullptr ? plugin->getChildByAttribute ("id", "oversample4x") : nullptr;
        if (entry == nullptr)
        {
            ADD_FAILURE() << "the plug-in's state block holds no oversample4x entry";
            return false;
        }
        return entry->getDoubleAttribute ("value") >= 0.5;
    }

    // The host learns of a latency change on its message thread; by then it
    // must be that of the oversampling setting the plug-in holds, whether or
    // not the wrapper's bypass is on.
    void expectLatencyOfCurrentSetting (const std::string& where)
    {
        juce::AudioBuffer<float> settle (channels, std::min (16, preparedBlock));
        settle.clear();
        instance->processBlock (settle, midi);
        const int expected = pluginIsOversampling() ? 5 : 0;
        orvalis::test::pumpMessagesUntil ([&] { return instance->getLatencySamples() == expected; });
        EXPECT_EQ (instance->getLatencySamples(), expected)
            << where << (instance->getBypassParameter()->getValue() >= 0.5f ? ", bypassed" : "");
    }

    void expectCleanRun (const std::string& where) const
    {
        EXPECT_EQ (productAllocations.load(), 0) << where << ": the product allocated on the audio thread";
        EXPECT_EQ (badSamples, 0) << where << ": " << firstBadSample;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool layoutAccepted = false;
    const int channels;
    double sampleRate = 48000.0;
    int preparedBlock = 512;
    juce::AudioBuffer<float> storage;
    juce::MidiBuffer midi;
    std::mt19937 random { 99 };
    std::uniform_real_distribution<double> noise { -1.0, 1.0 };
    long phase = 0, blocks = 0, samples = 0, badSamples = 0;
    std::string firstBadSample;
};

// Runs the body on a thread of its own, as the host's audio thread, while
// this (message) thread keeps delivering messages.
template <typename Body> void onAudioThread (Body&& body)
{
    std::atomic<bool> done { false };
    std::thread audio (
        [&]
        {
        body();
        done = true;
    });
    while (! done)
        pumpMessages (2);
    audio.join();
}

class Vst3Stress : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        host = std::make_unique<orvalis::test::Vst3ModuleHost>();

        // Keeps the module loaded for the whole suite, so the ranges stay valid.
        module = dlopen (ORVALIS_VST3_BINARY, RTLD_NOW);
        if (module != nullptr)
            productCode.load (ORVALIS_VST3_BINARY, dlsym (module, "GetPluginFactory"));

        // The first backtrace loads the unwinder; that must not happen while counting.
        void* frames[4];
        backtrace (frames, 4);
    }

    static void TearDownTestSuite() { host.reset(); }

    void SetUp() override
    {
        ASSERT_EQ (host->numTypes(), 1) << orvalis::test::vst3Bundle().getFullPathName();
        ASSERT_GT (productCode.size(), 0u) << "no product functions found in the module's symbol table";
        productAllocations = 0;
        frameworkAllocations = 0;
    }

    std::unique_ptr<HostedPlugin> createPlugin (int channels)
    {
        auto plugin = std::make_unique<HostedPlugin> (host->getFormat(), *host->description(), channels);
        EXPECT_NE (plugin->instance, nullptr);
        EXPECT_TRUE (plugin->layoutAccepted) << channels << " channel(s)";
        return plugin;
    }

    static std::string allocationSummary()
    {
        return std::to_string (productAllocations.load()) + " allocations by the product and "
               + std::to_string (frameworkAllocations.load()) + " by the framework on the audio thread";
    }

    static void report (const std::string& what, const HostedPlugin& plugin)
    {
        std::cout << "[ cases    ] " << what << ": " << plugin.blocks << " blocks, " << plugin.samples << " samples, "
                  << allocationSummary() << std::endl;
    }

    static std::unique_ptr<orvalis::test::Vst3ModuleHost> host;
    static void* module;
};

void* Vst3Stress::module = nullptr;
std::unique_ptr<orvalis::test::Vst3ModuleHost> Vst3Stress::host;

// The counter is only worth its zero if it sees the module's allocations and
// tells the product's from the framework's: the module must reach this
// binary's malloc and operator new, and saving the state allocates in the
// product's code, a vector made here does not.
TEST_F (Vst3Stress, AllocationCounterTellsTheProductFromTheFramework)
{
    auto plugin = createPlugin (2);
    ASSERT_NE (plugin->instance, nullptr);

    EXPECT_EQ (dlsym (RTLD_DEFAULT, "malloc"), reinterpret_cast<void*> (&malloc));
    EXPECT_GT (productCode.size(), 100u);

    countingHere = true;
    const std::vector<int> here (100, 1);
    countingHere = false;
    EXPECT_EQ (productAllocations.load(), 0);
    EXPECT_GT (frameworkAllocations.load(), 0);

    countingHere = true;
    juce::MemoryBlock state;
    plugin->instance->getStateInformation (state);
    countingHere = false;
    EXPECT_GT (productAllocations.load(), 0);
    EXPECT_GT (here.size() + state.getSize(), 0u);
}

TEST_F (Vst3Stress, RatesBlockSizesLayoutsBypassAndPrepareCycles)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int maxBlocks[] = { 1, 32, 512, 8192, 1024, 64, 4096 };

    for (const int channels : { 2, 1 })
    {
        productAllocations = 0;
        frameworkAllocations = 0;
        auto plugin = createPlugin (channels);
        ASSERT_NE (plugin->instance, nullptr);
        auto& p = *plugin;
        auto& bypass = *p.instance->getBypassParameter();

        int cycle = 0;
        for (const double rate : rates)
        {
            for (int round = 0; round < 2; ++round, ++cycle)
            {
                // Every other preparation comes without a release first.
                if (cycle % 2 == 1)
                    p.instance->releaseResources();
                p.prepare (rate, maxBlocks[static_cast<size_t> (cycle) % std::size (maxBlocks)]);
                pumpMessages (20);
                p.expectLatencyOfCurrentSetting ("after preparing at " + std::to_string (rate));

                onAudioThread (
                    [&]
                    {
                    for (int b = 0; b < 48; ++b)
                    {
                        const auto r = p.random() % 16;
                        if (r == 0)
                            bypass.setValue (bypass.getValue() < 0.5f ? 1.0f : 0.0f);
                        else if (r == 1)
                            p.parameter (oversampleIndex)
                                .setValue (p.parameter (oversampleIndex).getValue() < 0.5f ? 1.0f : 0.0f);
                        else if (r < 5)
                            p.parameter (static_cast<int> (p.random() % 13))
                                .setValue (static_cast<float> (p.random() % 1001) / 1000.0f);
                        p.process (p.randomBlockSize());
                    }
                });

                const auto where = std::to_string (channels) + " channel(s) at " + std::to_string (rate) + " Hz, "
                                   + std::to_string (p.preparedBlock) + "-sample maximum";
                p.expectCleanRun (where);
                p.expectLatencyOfCurrentSetting (where);
                if (HasFailure())
                    return;
            }
        }

        // The plug-in's largest block at the highest rate, in and out of bypass.
        p.prepare (192000.0, 8192);
        onAudioThread (
            [&]
            {
            for (int b = 0; b < 8; ++b)
            {
                bypass.setValue (b % 4 < 2 ? 0.0f : 1.0f);
                p.process (8192);
            }
        });
        p.expectCleanRun ("8192-sample blocks at 192 kHz");
        p.instance->releaseResources();
        report (channels == 1 ? "VST3 stress, mono" : "VST3 stress, stereo", p);
    }
}

// Automation at the finest grain a host offers through this path: a change of
// one to three parameters (the thirteen, bypass and program) before every
// 32-sample block.
TEST_F (Vst3Stress, ParameterChangesEvery32Samples)
{
    auto plugin = createPlugin (2);
    ASSERT_NE (plugin->instance, nullptr);
    auto& p = *plugin;
    p.prepare (48000.0, 512);
    pumpMessages (20);

    // The thirteen parameters, the wrapper's bypass and its program change;
    // the latency check reads the plug-in's own state, which a program change
    // inside the plug-in updates even where the host's cache lags.
    const auto& parameters = p.instance->getParameters();
    long changes = 0;
    onAudioThread (
        [&]
        {
        for (int b = 0; b < 6000; ++b)
        {
            const int count = 1 + static_cast<int> (p.random() % 3);
            for (int k = 0; k < count; ++k, ++changes)
            {
                auto* parameter = parameters[static_cast<int> (p.random() % static_cast<unsigned> (parameters.size()))];
                parameter->setValue (static_cast<float> (p.random() % 1001) / 1000.0f);
            }
            p.process (32);
        }
    });

    p.expectCleanRun ("automation every 32 samples");
    p.expectLatencyOfCurrentSetting ("automation every 32 samples");
    std::cout << "[ cases    ] VST3 automation: " << changes << " parameter changes over " << p.blocks
              << " blocks of 32 samples, " << allocationSummary() << std::endl;
    p.instance->releaseResources();
}

// The host restores states from a thread of its own while the audio thread
// keeps processing; the plug-in never allocates on the audio thread, never
// glitches into NaN, and ends with the latency of the last restored setting.
TEST_F (Vst3Stress, StateRestoreFromABackgroundThreadWhileProcessing)
{
    auto plugin = createPlugin (2);
    ASSERT_NE (plugin->instance, nullptr);
    auto& p = *plugin;

    // States to restore, alternating oversampling and power, from the same module.
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 8; ++i)
    {
        p.instance->setCurrentProgram (i % 7);
        p.parameter (oversampleIndex).setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
        p.parameter (11).setValueNotifyingHost (i % 3 == 0 ? 0.0f : 1.0f); // power
        pumpMessages (20);
        states.emplace_back();
        p.instance->getStateInformation (states.back());
    }

    p.prepare (44100.0, 1024);
    pumpMessages (20);

    std::atomic<bool> stop { false };
    std::atomic<long> restores { 0 };
    std::thread stateThread (
        [&]
        {
        std::mt19937 random (7);
        while (! stop)
        {
            const auto& state = states[random() % states.size()];
            p.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    onAudioThread (
        [&]
        {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (3);
        while (std::chrono::steady_clock::now() < until)
            p.process (p.randomBlockSize());
    });
    stop = true;
    {
        // The state thread may be waiting for the message thread's lock.
        std::atomic<bool> joined { false };
        std::thread joiner (
            [&]
            {
            stateThread.join();
            joined = true;
        });
        while (! joined)
            pumpMessages (2);
        joiner.join();
    }

    EXPECT_GT (restores.load(), 10);
    p.expectCleanRun ("state restores while processing");
    p.expectLatencyOfCurrentSetting ("state restores while processing");
    std::cout << "[ cases    ] VST3 state restores while processing: " << restores.load() << " restores during "
              << p.blocks << " blocks, " << allocationSummary() << std::endl;
    p.instance->releaseResources();
}

} // namespace
