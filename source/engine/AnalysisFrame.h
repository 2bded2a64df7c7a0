#pragma once

namespace orvalis
{

// One host-rate sample of what the audio thread publishes to the displays.
struct AnalysisFrame
{
    float output = 0.0f;
    float fundamental = 0.0f;
    float h2 = 0.0f;
    float h3 = 0.0f;
    float h4 = 0.0f;
    float h5 = 0.0f;
};

} // namespace orvalis
