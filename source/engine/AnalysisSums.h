#pragma once

#include "Lanes.h"

namespace orvalis
{

// One sample of the five analysis series (fundamental, h2 to h5): every
// channel's parts summed, then scaled by the output gain and averaged.
class AnalysisSums
{
public:
    void add (const Double2 (&parts)[5], bool paired) noexcept
    {
        for (int k = 0; k < 5; ++k)
        {
            sums[k] += parts[k].lane0();
            if (paired)
                sums[k] += parts[k].lane1();
        }
    }

    void write (float* const* analysis, int index, double gain, int numChannels) const noexcept
    {
        for (int k = 0; k < 5; ++k)
            analysis[k][index] = static_cast<float> (sums[k] * gain / numChannels);
    }

private:
    double sums[5] = {};
};

} // namespace orvalis
