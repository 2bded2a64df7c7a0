/*
 * Builds the help and version pages as plain strings. The help page joins fixed prose with values
 * read while it is built: the limits, the core count, the test tone's constants, and two lists
 * that the helpers generate row by row from the parameter table and the tube presets. Nothing is
 * printed here and no state is kept; the callers receive the finished text.
 */
#include "HelpText.h"

#include "CommandLine.h"
#include "Jobs.h"
#include "Measurement.h"
#include "Settings.h"

#include "processor/TubePresets.h"

namespace orvalis::render
{

namespace
{
// Builds one row per entry of parameterTable, in table order, so a parameter added there appears
// on the page without an edit here. The id comes first in each row because it is what --set
// expects before the equals sign.
juce::String parameterLines()
{
    juce::String lines;
    for (const auto& info : parameterTable)
    {
        juce::String values;
        // Switches are stored as floats, so the default is compared with 0.5 and shown as the 0 or
        // 1 a user would type: 1.0 prints as 1 and 0.0 as 0. Other parameters show their range and
        // their default as a plain number.
        if (info.isSwitch())
            values << "0 or 1 (off/on), default " << (info.defaultValue >= 0.5f ? "1" : "0");
        else
            values << rangeText (info) << ", default " << juce::String (info.defaultValue);

        // Padding sets a minimum width and never shortens. The id "drive" gets nine spaces to fill
        // 14 columns, but an id of 14 characters or more would run straight into the name, so
        // widen the column if a longer one is added.
        lines << "    " << juce::String (info.id).paddedRight (' ', 14)
              << juce::String (info.name).paddedRight (' ', 22) << values << "\n";
    }
    return lines;
}

// Builds one row per tube preset: its index, its tube name and its full name, which are the three
// forms the page says --preset takes.
juce::String presetLines()
{
    juce::String lines;
    const auto& presets = getTubePresets();
    // The printed number is the loop index itself, and the same index selects both the tube name
    // and the full name, so the two sources must stay in the same order. A tube name such as KT88
    // is padded with four spaces to reach eight columns.
    for (int i = 0; i < numTubePresets; ++i)
        lines << "    " << juce::String (i) << "  " << tubeName (i).paddedRight (' ', 8)
              << presets[static_cast<size_t> (i)].name << "\n";
    return lines;
}
} // namespace

// Assembles the whole page on each call. The core count is asked for at that moment, so the text
// can differ between machines and between CPU affinities.
juce::String helpText()
{
    juce::String text;
    // One long chain: neighbouring literals are joined at compile time, and each << splices in a
    // value. Spliced values follow their constants, while the prose does not: the default block
    // size of 512, the exit codes and the option names are typed here and must be edited when the
    // behaviour changes. The tone figures are rounded to whole units, so 1000 Hz reads as 1 kHz
    // and an amplitude of 0.25, about -12.04 dB, as -12 dBFS. The manufacturer and plug-in names
    // are pasted between literals, so those macros have to expand to string literals.
    text << "orvalis-render: run audio files through the Orvalis plug-in (Kestrane Audio) without a host.\n"
            "\n"
            "Usage:\n"
            "  orvalis-render [options] INPUT OUTPUT   render INPUT into the WAV file OUTPUT\n"
            "  orvalis-render [options] IN... --out-dir DIR\n"
            "                                          render every IN into DIR, in parallel\n"
            "  orvalis-render --demo OUTDIR [options]  render a built-in demo through every preset\n"
            "  orvalis-render --measure [options]      measure the harmonics the settings produce\n"
            "  orvalis-render --save-state FILE [opts] only write the settings as a state file\n"
            "\n"
            "Rendering:\n"
            "  INPUT is a mono or stereo WAV, AIFF, FLAC or Ogg Vorbis file at any sample rate.\n"
            "  OUTPUT is always a WAV file (its name must end in .wav) with the input's length,\n"
            "  channels and rate. The plug-in's latency is removed and the end of the input is\n"
            "  flushed out, so the output lines up with the input sample for sample. The output\n"
            "  is written under a temporary name and renamed when complete; INPUT is only read,\n"
            "  and an OUTPUT that is the INPUT file is refused.\n"
            "\n"
            "Rendering several files:\n"
            "  With --out-dir, every argument is an input, and each is written to DIR as its\n"
            "  base name with .wav (vocals.flac becomes DIR/vocals.wav), with the same settings\n"
            "  and the same care as a single file. The files are rendered side by side, one\n"
            "  per job, and the result does not depend on the number of jobs. A line per file\n"
            "  says what was written or why that file failed; a failed file does not stop the\n"
            "  others, and the exit status is 1 when any failed. Refused before anything is\n"
            "  rendered: a DIR that does not exist or is not a folder, two inputs that would\n"
            "  give the same output name, and an output that would replace one of the inputs.\n"
            "  An interrupt leaves the files already finished and no partial ones.\n"
            "\n"
            "Options:\n"
            "  --preset N|NAME   apply a tube preset by index or tube name, or one of your own\n"
            "                    presets by its name (see below)\n"
            "  --set ID=VALUE    set one parameter in plain units (see below); repeatable,\n"
            "                    applied in order after the state and the preset\n"
            "  --state FILE      start from a saved state block (as written by --save-state or\n"
            "                    the standalone application's \"Save current state...\")\n"
            "  --save-state FILE also write the final settings as a state block\n"
            "  --out-dir DIR     render every input into DIR, an existing folder (see above)\n"
            "  --jobs N          files rendered (or presets measured) at once, 1 to "
         << maximumJobs
         << "\n"
            "                    (default: one per core, here "
         << availableCores()
         << "); applies to\n"
            "                    --out-dir, --demo and --measure --all-presets\n"
            "  --block N         host block size in samples, 1 to "
         << maximumBlockSize
         << " (default 512)\n"
            "  --bits 16|24|32f  output sample format (default: the input's; 24 for --demo;\n"
            "                    floating-point and 32-bit input is written as 32f)\n"
            "  --measure         print measured THD and 2nd to 5th harmonic levels of a "
         << juce::String (juce::roundToInt (testToneFrequency / 1000.0))
         << " kHz\n"
            "                    test tone at "
         << juce::String (juce::roundToInt (juce::Decibels::gainToDecibels (testToneAmplitude)))
         << " dBFS, next to the THD the window's badge estimates\n"
            "  --all-presets     with --measure: one row per preset (--state and --set apply to each)\n"
            "  --demo OUTDIR     synthesise a few seconds of plucked chords and bass, write it as\n"
            "                    OUTDIR/demo-dry.wav and rendered through each preset as\n"
            "                    OUTDIR/demo-<preset>.wav (demo-300b.wav ...), then print the\n"
            "                    --measure table for all presets\n"
            "  --quiet, -q       print nothing but errors and measurement tables\n"
            "  --help, -h        show this page\n"
            "  --version         show the version and the licence\n"
            "\n"
            "  A progress bar (one for a whole batch) is drawn on standard error while\n"
            "  rendering, when it is a terminal.\n"
            "\n"
            "Presets (--preset takes the index, the tube name or the full name, any case):\n"
         << presetLines()
         << "\n"
            "  Your own presets, saved from the plug-in's window, are found by their name too\n"
            "  (exactly, or in any case when only one has that name), in\n"
            "  $XDG_DATA_HOME/"
         << JucePlugin_Manufacturer "/" JucePlugin_Name "/Presets (default ~/.local/share/...).\n"
                                    "  The factory presets' names and indices win: a user preset named like one of\n"
                                    "  them is not found by that name.\n"
                                    "\n"
                                    "Parameters (--set ID=VALUE):\n"
         << parameterLines()
         << "\n"
            "Examples:\n"
            "  orvalis-render --preset KT88 --set drive=0.6 --set mix=0.8 vocals.flac vocals-kt88.wav\n"
            "  orvalis-render --state my-sound.state --bits 24 mix.wav mix-tube.wav\n"
            "  orvalis-render --preset 300B --jobs 8 takes/*.wav --out-dir takes-300b\n"
            "  orvalis-render --demo out\n"
            "  orvalis-render --measure --all-presets --set antiImd=0\n"
            "\n"
            "Exit status: 0 on success, 1 when a file or the render fails, 2 when the command line\n"
            "is wrong. Errors are one line on standard error (one per failed file, then a count,\n"
            "for --out-dir) and leave no output file behind.\n";
    return text;
}

// Needs no run-time values: the version, names and licence identifier are macros fixed when the
// tool is built.
juce::String versionText()
{
    // The pieces are joined by the compiler into one literal, so each macro must expand to a
    // quoted string. juce::String expects plain ASCII from a char pointer, which applies to the
    // macros' text as well.
    return "orvalis-render " ORVALIS_VERSION "\n"
           "Part of " JucePlugin_Name " by " JucePlugin_Manufacturer ".\n"
           "License: " ORVALIS_LICENSE_SPDX "\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace orvalis::render
