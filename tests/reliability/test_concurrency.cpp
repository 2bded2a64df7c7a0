// Everything a host and the editor do to one processor, at the same time: the
// audio thread processes blocks without pause while other threads save and
// restore state, apply presets and program changes and move parameters the
// way a host's automation does, and the message thread opens and closes the
// editor, runs its timer, paints it, drains the analysis stream and, with the
// audio stopped as a host would, prepares the processor again. Meant to run
// under ThreadSanitizer as well as in the normal build.
#include "ReliabilitySupport.h"

#include "editor/OrvalisAudioProcessorEditor.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <utility>

namespace orvalis::test
{
namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto stressDuration = 4s;
constexpr auto longestRun = 120s;
constexpr int maxBlock = 512;

// The first problem any thread found, reported on the test's thread.
class ProblemLog
{
public:
    void add (const std::string& problem)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (count++ == 0)
            first = problem;
    }

    int size() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return count;
    }

    std::string firstProblem() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return first;
    }

private:
    mutable std::mutex mutex;
    int count = 0;
    std::string first;
};

// Lets one thread hold the others at the top of their loops. Once the stop
// flag is set it holds no one, so nothing may depend on a hold that can still
// be in progress then.
class PauseGate
{
public:
    explicit PauseGate (int numParticipants) : participants (numParticipants) {}

    void holdOthers (const std::atomic<bool>& stop)
    {
        // Participants released by the previous hold must have left the gate
        // first, or their stale count would pass for being held again.
        while (paused.load() > 0 && ! stop)
            std::this_thread::yield();
        requested = true;
        while (paused.load() < participants && ! stop)
            std::this_thread::yield();
    }

    void release() { requested = false; }

    void waitWhileHeld (const std::atomic<bool>& stop)
    {
        if (! requested)
            return;
        ++paused;
        while (requested && ! stop)
            std::this_thread::yield();
        --paused;
    }

private:
    const int participants;
    std::atomic<bool> requested { false };
    std::atomic<int> paused { 0 };
};

struct Counters
{
    std::atomic<long> blocks { 0 }, saves { 0 }, restores { 0 }, quietRestores { 0 }, presets { 0 },
        parameterChanges { 0 }, framesDrained { 0 }, editorsOpened { 0 }, editorTicks { 0 }, editorPaints { 0 },
        prepares { 0 };
};

// Saved blocks of varied settings; each must read back byte for byte.
std::vector<juce::MemoryBlock> stateLibrary()
{
    std::vector<juce::MemoryBlock> library;
    std::mt19937 random (77);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int i = 0; i < 12; ++i)
    {
        OrvalisAudioProcessor source;
        source.applyPreset (i % numTubePresets);
        for (auto* parameter : source.getParameters())
            if (random() % 2 == 0)
                parameter->setValueNotifyingHost (unit (random));
        library.push_back (stateOf (source));
    }
    return library;
}

TEST (Concurrency, AudioStatePresetsParametersEditorAndAnalysisAtOnce)
{
    OrvalisAudioProcessor processor;
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
    }
    processor.prepareToPlay (48000.0, maxBlock);

    const auto ranges = parameterRangesOf (processor);
    const auto library = stateLibrary();
    for (const auto& block : library)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        ASSERT_EQ (stateOf (processor), block) << "a saved block must read back unchanged even without other threads";
    }

    std::atomic<bool> stop { false };
    // Each preset or parameter change holds it shared; the state thread holds
    // it alone while it checks a read-back, so no change of theirs is in flight,
    // up to the very end (a gate that opens at the stop would let the writers'
    // last changes into the state thread's last check).
    std::shared_mutex writersQuiet;
    PauseGate audioGate (1); // held by the message thread while it prepares again
    Counters counters;
    ProblemLog badAudio, tornStates, changedReadBacks, badFrames;
    std::atomic<int> finishedThreads { 0 };

    std::thread audio (
        [&]
        {
        std::mt19937 random (1);
        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;
        long phase = 0;
        while (! stop)
        {
            audioGate.waitWhileHeld (stop);
            const int n = 1 + static_cast<int> (random() % maxBlock);
            for (int i = 0; i < n; ++i, ++phase)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (
                        c, i, 0.6f * std::sin (0.021f * static_cast<float> (phase % 300000) + static_cast<float> (c)));
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            processor.processBlock (block, midi);

            const auto bad = firstBadSample (block, n);
            if (bad.index >= 0)
                badAudio.add ("sample " + std::to_string (bad.index) + " is " + std::to_string (bad.value));
            ++counters.blocks;
        }
        ++finishedThreads;
    });

    std::thread state (
        [&]
        {
        std::mt19937 random (2);
        for (long i = 0; ! stop; ++i)
        {
            const auto saved = stateOf (processor);
            const auto problems = problemsOfBlock (saved, ranges);
            if (! problems.empty())
                tornStates.add (problems);
            ++counters.saves;

            const auto& block = library[random() % library.size()];
            if (i % 4 == 0)
            {
                // With presets and parameter changes held, a restored block
                // must read back identical while audio, editor and analysis run.
                const std::unique_lock alone (writersQuiet);
                processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
                if (const auto readBack = stateOf (processor); readBack != block)
                    changedReadBacks.add ("block " + std::to_string (&block - library.data()) + ": "
                                          + differenceBetweenBlocks (block, readBack));
                ++counters.quietRestores;
            }
            else
            {
                processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
                ++counters.restores;
            }
        }
        ++finishedThreads;
    });

    std::thread programs (
        [&]
        {
        std::mt19937 random (3);
        while (! stop)
        {
            {
                const std::shared_lock writing (writersQuiet);
                const int index = static_cast<int> (random() % (numTubePresets + 2)) - 1; // -1 and 7 are ignored
                if (random() % 2 == 0)
                    processor.applyPreset (index);
                else
                    processor.setCurrentProgram (index);
            }
            ++counters.presets;
            std::this_thread::sleep_for (200us);
        }
        ++finishedThreads;
    });

    std::thread automation (
        [&]
        {
        std::mt19937 random (4);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const auto& parameters = processor.getParameters();
        while (! stop)
        {
            {
                const std::shared_lock writing (writersQuiet);
                auto* parameter = parameters[static_cast<int> (random() % static_cast<unsigned> (parameters.size()))];
                // The way a plug-in wrapper applies a host's automation: no
                // gestures, which belong to the editor and the preset changes.
                const float value = unit (random);
                if (random() % 2 == 0)
                {
                    parameter->setValue (value);
                    parameter->sendValueChangedMessageToListeners (value);
                }
                else
                {
                    parameter->setValueNotifyingHost (value);
                }
            }
            ++counters.parameterChanges;
            std::this_thread::sleep_for (20us);
        }
        ++finishedThreads;
    });

    // This thread is the message thread: the editor lives and ticks here.
    std::chrono::duration<double> stressed {};
    {
        std::mt19937 random (5);
        std::vector<AnalysisFrame> frames (OrvalisAudioProcessor::analysisFifoCapacity);
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 192000.0 };

        const auto start = Clock::now();
        auto closeEditorAt = start, openEditorAt = start, prepareAt = start + 700ms;
        bool paintPending = false;
        // At least the stress duration, and then until every thread has done
        // enough to count as having run alongside the others: under a
        // sanitizer on a small machine the same time holds far fewer rounds.
        const auto everyoneHasRun = [&counters]
        {
            return counters.blocks > 100 && counters.quietRestores > 10 && counters.restores > 10
                   && counters.presets > 100 && counters.parameterChanges > 100 && counters.editorsOpened > 3
                   && counters.editorTicks > 10;
        };
        while (Clock::now() - start < stressDuration || (! everyoneHasRun() && Clock::now() - start < longestRun))
        {
            const auto now = Clock::now();
            if (editor == nullptr && now >= openEditorAt)
            {
                editor.reset (processor.createEditorIfNeeded());
                EXPECT_NE (dynamic_cast<OrvalisAudioProcessorEditor*> (editor.get()), nullptr);
                // One editor in four is also painted once (painting is slow
                // under the sanitizers, so not on every tick).
                paintPending = counters.editorsOpened++ % 4 == 0;
                closeEditorAt = now + std::chrono::milliseconds (50 + random() % 200);
            }
            else if (editor != nullptr && now >= closeEditorAt)
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
                openEditorAt = now + 10ms;
            }

            // The editor's tick, here as often as the loop turns, besides the
            // ones its own timer delivers in the dispatch loop below.
            if (auto* orvalisEditor = dynamic_cast<OrvalisAudioProcessorEditor*> (editor.get()))
            {
                orvalisEditor->timerCallback();
                ++counters.editorTicks;
                if (std::exchange (paintPending, false))
                {
                    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
                    ++counters.editorPaints;
                }
            }

            // Delivers the editor's timer ticks and the latency hand-off.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

            const int count = processor.popAnalysisFrames (frames.data(), static_cast<int> (frames.size()));
            for (int i = 0; i < count; ++i)
            {
                const auto& f = frames[static_cast<size_t> (i)];
                for (const float v : { f.output, f.fundamental, f.h2, f.h3, f.h4, f.h5 })
                    if (isBadSample (v))
                        badFrames.add ("frame value " + std::to_string (v));
            }
            counters.framesDrained += count;

            if (now >= prepareAt)
            {
                audioGate.holdOthers (stop);
                if (random() % 2 == 0)
                    processor.releaseResources();
                processor.prepareToPlay (rates[random() % std::size (rates)], maxBlock);
                audioGate.release();
                ++counters.prepares;
                prepareAt = now + 700ms;
            }
        }

        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
        stressed = Clock::now() - start;
    }

    stop = true;
    const auto waitUntil = Clock::now() + 10s;
    while (finishedThreads < 4 && Clock::now() < waitUntil)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    if (finishedThreads < 4)
    {
        std::cerr << "Concurrency: " << 4 - finishedThreads << " thread(s) still running 10 s after the stop: deadlock"
                  << std::endl;
        std::abort();
    }
    for (auto* thread : { &audio, &state, &programs, &automation })
        thread->join();

    EXPECT_EQ (badAudio.size(), 0) << badAudio.firstProblem();
    EXPECT_EQ (tornStates.size(), 0) << tornStates.firstProblem();
    EXPECT_EQ (changedReadBacks.size(), 0) << changedReadBacks.firstProblem();
    EXPECT_EQ (badFrames.size(), 0) << badFrames.firstProblem();
    EXPECT_EQ (problemsOfProcessor (processor, ranges), "");

    // Every thread really ran alongside the others.
    EXPECT_GT (counters.blocks, 100);
    EXPECT_GT (counters.quietRestores, 10);
    EXPECT_GT (counters.restores, 10);
    EXPECT_GT (counters.presets, 100);
    EXPECT_GT (counters.parameterChanges, 100);
    EXPECT_GT (counters.editorsOpened, 3);
    EXPECT_GT (counters.editorTicks, 10);
    EXPECT_GT (counters.framesDrained, 0);

    // The latency the host ends up with is that of the last setting, however
    // the hand-offs and preparations interleaved. It arrives with the
    // processor's next poll, which on a loaded machine can take a while.
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        const int expected = processor.getParameterSnapshot().oversample4x ? 5 : 0;
        const auto giveUpAt = Clock::now() + 10s;
        while (processor.getLatencySamples() != expected && Clock::now() < giveUpAt)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_EQ (processor.getLatencySamples(), expected);
    }

    std::cout << "[ cases    ] concurrency, " << juce::String (stressed.count(), 1) << " s: " << counters.blocks
              << " audio blocks, " << counters.saves << " saves, " << counters.restores << " restores, "
              << counters.quietRestores << " restores read back, " << counters.presets
              << " preset and program changes, " << counters.parameterChanges << " parameter changes, "
              << counters.editorsOpened << " editors opened, " << counters.editorTicks << " editor ticks, "
              << counters.editorPaints << " editor paints, " << counters.framesDrained << " analysis frames drained, "
              << counters.prepares << " re-preparations" << std::endl;
    RecordProperty ("audioBlocks", static_cast<int> (counters.blocks));
}

} // namespace
} // namespace orvalis::test
