/*
 * Snaps a plain value, takes it through its skewed 0..1 proportion and back, then snaps again, as
 * float rounding on the way can leave it slightly off a step.
 */
#include "ParameterSnapping.h"

#include <cmath>

namespace orvalis
{

namespace
{
float clampedTo0To1 (float v) noexcept { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float snapped (const ParameterRange& r, float v) noexcept
{
    // Steps count from start, not from zero: start 1, interval 0.5 and v 1.3 give floor (1.1) = 1
    // step, so 1.5.
    if (r.interval > 0.0f)
        v = r.start + r.interval * std::floor ((v - r.start) / r.interval + 0.5f);
    return (v <= r.start || r.end <= r.start) ? r.start : (v >= r.end ? r.end : v);
}

float toProportion (const ParameterRange& r, float v) noexcept
{
    const float proportion = clampedTo0To1 ((v - r.start) / (r.end - r.start));
    return r.skew == 1.0f ? proportion : std::pow (proportion, r.skew);
}

float fromProportion (const ParameterRange& r, float proportion) noexcept
{
    proportion = clampedTo0To1 (proportion);
    // The logarithm of 0 is minus infinity, so zero skips the power.
    if (r.skew != 1.0f && proportion > 0.0f)
        proportion = std::exp (std::log (proportion) / r.skew);
    return r.start + (r.end - r.start) * proportion;
}
} // namespace

float legalPlainValue (const ParameterInfo& info, float plain) noexcept
{
    const auto& r = info.range;
    const float normalised = toProportion (r, snapped (r, plain));
    return snapped (r, fromProportion (r, clampedTo0To1 (normalised)));
}

} // namespace orvalis
