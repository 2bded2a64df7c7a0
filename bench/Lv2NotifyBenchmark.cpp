// The LV2 plug-in's notify write on the audio thread, per block of 512
// frames: the status and the block's analysis frames appended to a host's
// sequence buffer, when all of it fits and when the frames are dropped.
// For scale, ProcessorBenchmark times the block the write follows.
#include "BenchSupport.h"

#include "lv2/Lv2Notifications.h"

#include <cstdint>
#include <vector>

namespace
{

using namespace orvalis;
using orvalis::bench::blockSize;

constexpr LV2_URID sequenceType = 1, statusType = 2, analysisType = 3;

void BM_NotifyWrite (benchmark::State& state)
{
    const auto capacity = static_cast<std::uint32_t> (state.range (0));
    std::vector<std::uint64_t> buffer (lv2::notifyMinimumSize / 8);
    std::vector<AnalysisFrame> frames (blockSize);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i].output = static_cast<float> (i);
    lv2::StatusBody status;
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());

    std::uint32_t written = 0;
    for (auto _ : state)
    {
        // The host's part: the room it gives the buffer before each block.
        sequence->atom.size = capacity;
        lv2::SequenceWriter writer (sequence, sequenceType);
        status.program = static_cast<std::int32_t> (written & 7u);
        writer.append (0, statusType, &status, sizeof status);
        const auto fitting = std::min<std::uint32_t> ((std::uint32_t)frames.size(),
                                                      writer.room() / (std::uint32_t)sizeof (AnalysisFrame));
        if (fitting > 0)
            writer.append (blockSize - 1, analysisType, frames.data(), fitting * (std::uint32_t)sizeof (AnalysisFrame));
        written = sequence->atom.size;
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = written;
}

// The whole block fits the buffer hosts are asked for; a buffer of 4 kB (a
// host that ignores the minimum size) takes the status and some of the frames.
BENCHMARK (BM_NotifyWrite)->ArgName ("capacity")->Arg (lv2::notifyMinimumSize)->Arg (4096)->Arg (64);

} // namespace
