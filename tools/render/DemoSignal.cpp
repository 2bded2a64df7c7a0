/*
 * Synthesises the demo music: four bars of strummed chords over an eighth-note bass line.
 * makeDemoSignal walks the bars and lets strum, through pluck, and bassNote add their samples to
 * one stereo mix in double precision. It then scales the mix to a fixed peak and converts it to
 * float. A single noise generator feeds all the plucks in turn, so adding, removing or reordering
 * strums changes the sound of every later string.
 */
#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvalis::render
{

namespace
{
// Four bars of 1.6 s and the 0.6 s tail make 7 s in all.
constexpr double barSeconds = 1.6;
constexpr double tailSeconds = 0.6;
constexpr int numBars = 4;
constexpr double peakLevel = 0.5;

// Chord voicings and bass roots as MIDI note numbers: Am, F, C, G.
const std::vector<std::vector<int>> chords {
    { 45, 52, 57, 60, 64 }, { 41, 48, 53, 57, 60, 65 }, { 48, 52, 55, 60, 64 }, { 43, 47, 50, 55, 59, 67 }
};
// Indexed by bar like chords, so both need numBars entries.
const int bassRoots[numBars] { 33, 29, 36, 31 };
// Eighth notes of a bar, in semitones above the root.
const int bassPattern[8] { 0, 0, 12, 0, 7, 0, 12, 7 };

// Equal temperament around note 69 at 440 Hz: note 33 lies three octaves below, which gives 55 Hz.
double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// A fixed-seed generator, so the demo is identical on every machine.
struct Noise
{
    std::uint32_t state = 0x2545f491u;

    double next()
    {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence does not depend on
        // the platform. The upper 24 bits are then mapped to the range from -1 up to, but not
        // including, 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<double> (state >> 8) / 8388608.0 - 1.0;
    }
};

// Samples are added on top of what is there, and those beyond the end are dropped, so a note may
// overrun the mix. Only the left size is tested, so both channels must have the same length.
struct Stereo
{
    std::vector<double> left, right;

    void add (size_t index, double value, double pan)
    {
        if (index >= left.size())
            return;
        // Equal-power panning, pan from -1 (left) to 1 (right).
        const double angle = (pan + 1.0) * juce::MathConstants<double>::pi * 0.25;
        // In the centre the angle is 45 degrees and each side gets about 0.707 of the value, so
        // the summed power stays the same for every pan.
        left[index] += value * std::cos (angle);
        right[index] += value * std::sin (angle);
    }
};

// One Karplus-Strong string: a noise burst circulating in a delay line
// through a two-point average, which damps the highs first as a real
// string does. It is muted over a few milliseconds when the next chord
// comes, like a player's hand.
void pluck (Stereo& out, Noise& noise, double sampleRate, double start, double length, int note, double level,
            double pan)
{
    // At 48000 Hz, for example, note 57 (220 Hz) gives a line of 218 samples. The floor of 2 keeps
    // two different entries for the average.
    const auto period = std::max (2, static_cast<int> (std::lround (sampleRate / noteFrequency (note) - 0.5)));
    std::vector<double> line (static_cast<size_t> (period));
    double smoothed = 0.0;
    for (auto& value : line)
    {
        // A one-pole low-pass softens the noise burst, for a less harsh attack.
        smoothed += (noise.next() - smoothed) * 0.6;
        value = smoothed;
    }

    const auto first = static_cast<size_t> (start * sampleRate);
    const auto count = static_cast<size_t> (length * sampleRate);
    const auto fade = static_cast<size_t> (0.008 * sampleRate);
    size_t position = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t nextPosition = (position + 1) % line.size();
        const double value = line[position];
        // The factor 0.996 takes a little energy on each pass, so low frequencies fade too and not
        // only the highs.
        line[position] = 0.996 * 0.5 * (value + line[nextPosition]);
        position = nextPosition;

        // Falls in a straight line to 1/fade on the last sample. Written as i + fade because count
        // - fade would wrap around for a note shorter than the fade.
        const double mute = i + fade > count ? static_cast<double> (count - i) / static_cast<double> (fade) : 1.0;
        out.add (first + i, value * level * mute, pan);
    }
}

// Strings start 12 ms apart, from the first note on a downstroke and from the last on an upstroke.
// Each is shortened by its own delay, so all end together: with five notes the last begins 48 ms
// late.
void strum (Stereo& out, Noise& noise, double sampleRate, double start, double length, const std::vector<int>& notes,
            double level, bool downwards)
{
    const auto numStrings = static_cast<int> (notes.size());
    for (int s = 0; s < numStrings; ++s)
    {
        const int order = downwards ? s : numStrings - 1 - s;
        // Spreads the strings from -0.6 to 0.6 whatever the stroke's direction; the max avoids
        // dividing by zero for a single note.
        const double pan = -0.6 + 1.2 * s / std::max (1, numStrings - 1);
        pluck (out, noise, sampleRate, start + 0.012 * order, length - 0.012 * order, notes[static_cast<size_t> (s)],
               level, pan);
    }
}

// A round electric-bass note: a sine with a little 2nd and 3rd partial,
// a quick attack and a plucked decay.
void bassNote (Stereo& out, double sampleRate, double start, double length, int note, double level)
{
    const double frequency = noteFrequency (note);
    const auto first = static_cast<size_t> (start * sampleRate);
    const auto count = static_cast<size_t> (length * sampleRate);
    const double attack = 0.004 * sampleRate;
    const double release = 0.012 * sampleRate;
    for (size_t i = 0; i < count; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        const double phase = juce::MathConstants<double>::twoPi * frequency * t;
        const double tone = std::sin (phase) + 0.25 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase);
        const double remaining = static_cast<double> (count - i);
        // The smallest of the three shapes the edges: a 4 ms rise from zero, a 12 ms fall at the
        // end and full level between. The exponential lowers the note to about 37% after 0.35 s.
        const double envelope = std::min ({ static_cast<double> (i) / attack, remaining / release, 1.0 })
                                * std::exp (-t / 0.35);
        out.add (first + i, tone * envelope * level, 0.0);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    const auto length = static_cast<size_t> ((numBars * barSeconds + tailSeconds) * sampleRate);
    Stereo mix { std::vector<double> (length), std::vector<double> (length) };
    Noise noise;

    const double eighth = barSeconds / 8.0;
    for (int bar = 0; bar < numBars; ++bar)
    {
        const double barStart = bar * barSeconds;
        const bool lastBar = bar == numBars - 1;
        const auto& chord = chords[static_cast<size_t> (bar)];

        strum (mix, noise, sampleRate, barStart, barSeconds * 0.5, chord, 1.0, true);
        // The upstroke is softer and fills the second half of the bar. In the last bar it also
        // rings through the tail, for 1.4 s instead of 0.8 s.
        strum (mix, noise, sampleRate, barStart + barSeconds * 0.5, barSeconds * 0.5 + (lastBar ? tailSeconds : 0.0),
               chord, 0.6, false);

        for (int step = 0; step < 8; ++step)
            bassNote (mix, sampleRate, barStart + step * eighth, eighth * 0.92, bassRoots[bar] + bassPattern[step],
                      0.8);
    }

    // One peak is taken over both channels so that a single scale keeps their balance. A silent
    // mix gets a scale of 0 instead of a division by zero.
    double peak = 0.0;
    for (size_t i = 0; i < length; ++i)
        peak = std::max ({ peak, std::abs (mix.left[i]), std::abs (mix.right[i]) });
    const double scale = peak > 0.0 ? peakLevel / peak : 0.0;

    juce::AudioBuffer<float> signal (2, static_cast<int> (length));
    for (size_t i = 0; i < length; ++i)
    {
        signal.setSample (0, static_cast<int> (i), static_cast<float> (mix.left[i] * scale));
        signal.setSample (1, static_cast<int> (i), static_cast<float> (mix.right[i] * scale));
    }
    return signal;
}

} // namespace orvalis::render
