#pragma once

// A straightforward one-channel-at-a-time build of the signal path, kept in
// the test tree to check the vectorised engine against: same formulas, same
// order of stages, no lanes.

#include "EngineParameters.h"
#include "FilterElements.h"
#include "HarmonicGenerator.h"

#include <vector>

namespace orvalis::reference
{

struct AllpassSection
{
    double c = 0.0, x1 = 0.0, y1 = 0.0;
    double process (double x)
    {
        const double y = c * (x - y1) + x1;
        x1 = x;
        y1 = y;
        return y;
    }
};

struct Oversampler
{
    AllpassSection up1a[5], up1b[5], up2a[2], up2b[2], down2a[2], down2b[2], down1a[5], down1b[5];
    Oversampler();
    void interpolate (double x, double (&out)[4]);
    double decimate (const double (&r)[4]);
};

struct BandGenerator
{
    double dcPole2 = 0.0, dcIn2 = 0.0, dcOut2 = 0.0;
    double dcPole4 = 0.0, dcIn4 = 0.0, dcOut4 = 0.0;
    double env1 = 0.0, env2 = 0.0;
};

struct HarmonicState
{
    double fullEnv1 = 0.0, fullEnv2 = 0.0;
    BandGenerator bands[4];
    Biquad crossover[9]; // lowLp1, lowLp2, restHp1, restHp2, topLp, midLp1, midLp2, highHp1, highHp2
    double silk[4] {};
    void design (double rate);
    void clear();
};

struct SampleResult
{
    double output;
    double parts[5];
};

// antiImdShare: 0 full band, 1 Anti-IMD bands, in between a blend of both.
SampleResult processSample (double x, HarmonicState& s, double c, double silkCoeff, const HarmonicWeights& w, double g,
                            double m, double antiImdShare);

class Engine
{
public:
    void prepare (double rate, int channelCount);
    void setParameters (const EngineParameters& p);
    void process (float* const* io, int channelCount, int numSamples, float* const* analysis);

private:
    struct Channel
    {
        Oversampler os;
        HarmonicState gen1x, gen4x;
        double history[8] {};    // host-rate input while oversampling is switched, newest first
        double dryHistory[8] {}; // every input sample, newest first
        Biquad eqRumble, eqLowShelf, eqHighShelf;
    };

    void updateTubeEq (double amount, bool glide);
    void startSwitches();
    void endOfSample();

    double sampleRate = 48000.0;
    EngineParameters targets;
    HarmonicWeights weights;
    double mix = 1.0, gain = 1.0, gainCompensation = 1.0, eqAmount = 0.0;
    bool snap = true;
    double smoothCoeff = 0.01, env1x = 0.001, env4x = 0.00025, silk1x = 0.4, silk4x = 0.12;
    double lastEqAmount = -1.0;
    Biquad lowShelf, highShelf, lowShelfTarget, highShelfTarget, glideStartLow, glideStartHigh;
    int shelfGlideLeft = 0;
    double rumbleMix = 0.0;
    bool eqWasOn = false;

    // Switches: the settled paths, and the sample count into a fade (-1: none).
    bool on4x = true, onAntiImd = true;
    int fadeLength = 480;
    int osFade = -1, modeFade = -1;
    bool osToward4x = false, modeTowardAntiImd = false;

    // Power off and mix 0: 0 = processed, 1 = the delayed input alone.
    double dryAmount = 0.0, dryStep = 1.0 / 960.0;
    std::vector<Channel> channels;
};

} // namespace orvalis::reference
