#pragma once

#include "../engine/AnalysisFrame.h"
#include "../engine/EngineParameters.h"
#include "../engine/HarmonicEngine.h"
#include "AnalysisStream.h"
#include "HostBypass.h"

#include <array>
#include <vector>

namespace orvalis
{

// The peaks of one block at the plug-in's input and output, per side.
struct BlockLevels
{
    float inputLeft = 0.0f, inputRight = 0.0f;
    float outputLeft = 0.0f, outputRight = 0.0f;
};

// Everything the plug-in does to a block of sound, in every format: the
// engine, the host's bypass around it, the levels at both ends and the
// analysis stream for the window. Plain C++, so a deliverable without the
// framework's audio classes runs exactly the sound the processor runs.
//
// prepare and reset on a thread that is not running a block; process on the
// audio thread, where it neither allocates nor waits; popAnalysisFrames on the
// one reading thread.
class AudioCore
{
public:
    static constexpr int analysisCapacity = AnalysisStream::capacity;
    // The most channels one block carries; more are left as they came.
    static constexpr int maximumChannels = 8;

    void prepare (double sampleRate, int numChannels, int maximumBlockSize);
    void reset();

    void setParameters (const EngineParameters& parameters) { engine.setParameters (parameters); }

    // The latency of the path the engine runs for the parameters it holds.
    int latencySamples() const { return engine.getLatencySamples(); }

    // Processes the channels in place. Mono input or output reads its right
    // level from the left. While the host bypasses the plug-in the engine
    // still runs, so leaving the bypass blends into a signal that never
    // stopped; the dry path is delayed by bypassDelay samples.
    BlockLevels process (float* const* channels, int numChannels, int numSamples, bool monoInput, bool monoOutput,
                         bool bypassedByHost, int bypassDelay) noexcept;

    // Takes up to maxFrames of the analysis stream; never blocks.
    int popAnalysisFrames (AnalysisFrame* destination, int maxFrames) noexcept
    {
        return analysis.pop (destination, maxFrames);
    }

private:
    // Where one block's analysis goes: the stream's free room, and the five
    // series the engine writes (nothing to write when the room is empty).
    struct AnalysisWrite
    {
        AnalysisStream::Room room;
        bool intoStream = false;
        float* series[5] {};
    };
    AnalysisWrite beginAnalysisWrite (int numSamples) noexcept;
    void pushAnalysisFrames (const float* left, const float* right, const AnalysisWrite& write) noexcept;

    HarmonicEngine engine;
    HostBypass hostBypass;
    AnalysisStream analysis;
    std::array<std::vector<float>, 5> harmonicScratch;
};

} // namespace orvalis
