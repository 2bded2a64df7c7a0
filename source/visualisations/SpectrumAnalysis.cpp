#include "SpectrumAndCurveDisplay.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
constexpr int framesPerRead = 1024;
constexpr float idleFallDb = 1.5f;
constexpr float riseCoefficient = 0.55f;
constexpr float fallCoefficient = 0.16f;
// A level this close to its target has arrived; snapping it there lets a
// settled spectrum (silence, a held tone's floor) stop moving and repainting.
constexpr float settledDb = 0.01f;

// With the window's coefficients summing to the FFT size, a sine of
// amplitude A centred on a bin gives a magnitude of 1024·A: this makes a
// half-scale sine read 0 dB.
constexpr float magnitudeScale = 1.0f / 512.0f;
} // namespace

bool SpectrumAndCurveDisplay::readAndAnalyse()
{
    std::array<AnalysisFrame, framesPerRead> frames;
    bool anyArrived = false;

    for (int count = processor.popAnalysisFrames (frames.data(), framesPerRead); count > 0;
         count = processor.popAnalysisFrames (frames.data(), framesPerRead))
    {
        anyArrived = true;
        for (int i = 0; i < count; ++i)
        {
            const auto& f = frames[static_cast<size_t> (i)];
            const auto pos = static_cast<size_t> (ringWritePos);
            rings[0][pos] = f.output;
            rings[1][pos] = f.fundamental;
            rings[2][pos] = f.h2;
            rings[3][pos] = f.h3;
            rings[4][pos] = f.h4;
            rings[5][pos] = f.h5;
            ringWritePos = (ringWritePos + 1) % fftSize;
        }
    }

    if (anyArrived)
    {
        bool moved = false;
        if (isSplitView())
            for (int slot = 1; slot < numSlots; ++slot)
                moved = analyseSlot (slot) || moved;
        else
            moved = analyseSlot (0);
        return moved;
    }

    // No audio is being processed at all: every line sinks to the floor,
    // and once all of them lie there nothing moves any more.
    bool sank = false;
    for (auto& spectrum : spectra)
    {
        for (auto& level : spectrum)
        {
            const float lowered = std::max (level - idleFallDb, floorDb);
            sank = sank || lowered != level;
            level = lowered;
        }
    }
    return sank;
}

bool SpectrumAndCurveDisplay::analyseSlot (int slot)
{
    const auto& ring = rings[static_cast<size_t> (slot)];
    for (int i = 0; i < fftSize; ++i)
        fftBuffer[static_cast<size_t> (i)] = ring[static_cast<size_t> ((ringWritePos + i) % fftSize)];
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);

    window.multiplyWithWindowingTable (fftBuffer.data(), static_cast<size_t> (fftSize));
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data(), false);

    auto& spectrum = spectra[static_cast<size_t> (slot)];
    bool moved = false;
    for (int k = 0; k < numBins; ++k)
    {
        const float magnitude = fftBuffer[static_cast<size_t> (k)] * magnitudeScale;
        const float target = juce::jlimit (floorDb, 0.0f, 20.0f * std::log10 (std::max (magnitude, 1.0e-6f)));
        auto& level = spectrum[static_cast<size_t> (k)];
        const float next = level + (target > level ? riseCoefficient : fallCoefficient) * (target - level);
        const float arrived = std::abs (target - next) < settledDb ? target : next;
        moved = moved || arrived != level;
        level = arrived;
    }
    return moved;
}

float SpectrumAndCurveDisplay::spectrumLevel (int slot, int bin) const
{
    if (slot < 0 || slot >= numSlots || bin < 0 || bin >= numBins)
        return floorDb;
    return spectra[static_cast<size_t> (slot)][static_cast<size_t> (bin)];
}

} // namespace orvalis
