#pragma once

namespace orvalis
{

// One block's worth of parameter values, in plain units. Also the value record
// of a preset row. The defaults are those of a freshly created plug-in.
struct EngineParameters
{
    float drive = 0.38f;
    float h2 = 0.85f;
    float h3 = 0.06f;
    float h4 = 0.05f;
    float h5 = 0.0f;
    float mix = 1.0f;
    float outputGainDb = 0.0f;
    float warmth = 0.35f;
    bool tubeEq = true;
    bool autoGain = true;
    bool oversample4x = true;
    bool bypassed = false;
    bool antiImd = true;
};

} // namespace orvalis
