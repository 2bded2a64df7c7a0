// A fixed amount of engine work for counting instructions, which unlike time
// does not depend on what else the machine runs (see the README):
//   orvalis_engine_frames <os4x 0|1> <antiImd 0|1> <sse2|avx2>
// runs 400 blocks of 512 stereo frames of 48 kHz noise at -12 dBFS through
// the engine at the defaults with that configuration.
#include "EngineParameters.h"
#include "HarmonicEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: orvalis_engine_frames <os4x 0|1> <antiImd 0|1> <sse2|avx2>\n");
        return 2;
    }

    orvalis::EngineParameters p;
    p.oversample4x = std::atoi (argv[1]) != 0;
    p.antiImd = std::atoi (argv[2]) != 0;

    orvalis::HarmonicEngine engine;
    engine.useSimdPath (std::strcmp (argv[3], "avx2") == 0 ? orvalis::SimdPath::avx2 : orvalis::SimdPath::sse2);
    engine.setParameters (p);
    engine.prepare (48000.0, 2);

    constexpr int blockSize = 512;
    constexpr int blocks = 400;
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.25f);
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[static_cast<std::size_t> (i)] = noise (random);
            right[static_cast<std::size_t> (i)] = noise (random);
        }
        engine.process (channels, 2, blockSize, nullptr);
        sum += left[0];
    }

    // The output is used, so no part of the work can be left out.
    std::printf ("%d stereo frames, checksum %.9g\n", blocks * blockSize, sum);
    return 0;
}
