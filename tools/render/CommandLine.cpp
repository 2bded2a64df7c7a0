/*
 * Turns the argument list into an Options value in two passes. The loop in parseCommandLine sorts
 * arguments into positionals and options, and applyOption stores each option's value or hands it
 * to a small parser that checks it. Only once everything is read are the combinations checked and
 * the mode chosen, so the order of options on the command line does not decide the command. The
 * first problem found ends the parse with its message, and the Options may then be partly filled.
 */
#include "CommandLine.h"

namespace orvalis::render
{

namespace
{
juce::Result fail (const juce::String& message) { return juce::Result::fail (message); }

// Decides whether the parse loop consumes the following argument, so an option missing here would
// leave its value behind as a positional.
bool takesValue (const juce::String& option)
{
    static const juce::StringArray withValue { "--demo",  "--preset", "--set",     "--state", "--save-state",
                                               "--block", "--bits",   "--out-dir", "--jobs" };
    return withValue.contains (option);
}

juce::Result parseBlockSize (const juce::String& text, int& blockSize)
{
    // The length test runs before getIntValue, so a long string of digits is refused before it can
    // overflow an int. The digit test also refuses signs and decimals: "-5" and "1.5" both fail.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 6 || trimmed.getIntValue() < 1
        || trimmed.getIntValue() > maximumBlockSize)
        return fail ("--block takes a whole number of samples from 1 to " + juce::String (maximumBlockSize) + ", got '"
                     + text + "'");
    blockSize = trimmed.getIntValue();
    return juce::Result::ok();
}

juce::Result parseJobs (const juce::String& text, int& jobs)
{
    // Zero is refused here, which keeps 0 in Options::jobs free to mean that --jobs was not given.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 4 || trimmed.getIntValue() < 1
        || trimmed.getIntValue() > maximumJobs)
        return fail ("--jobs takes a whole number of jobs from 1 to " + juce::String (maximumJobs) + ", got '" + text
                     + "'");
    jobs = trimmed.getIntValue();
    return juce::Result::ok();
}

juce::Result parseBits (const juce::String& text, BitDepth& bits)
{
    // The text is compared exactly, without trimming, so " 24" or "32F" is refused.
    if (text == "16")
        bits = BitDepth::int16;
    else if (text == "24")
        bits = BitDepth::int24;
    else if (text == "32f")
        bits = BitDepth::float32;
    else
        return fail ("--bits takes 16, 24 or 32f, got '" + text + "'");
    return juce::Result::ok();
}

juce::Result parseAssignment (const juce::String& text, std::vector<ParameterAssignment>& assignments)
{
    // Splits at the first '=', so "a=b=c" gives the id "a" and the value "b=c". An index of -1
    // means there is no '=' and 0 means nothing stands before it; both are refused. An empty
    // value, as in "drive=", is passed on.
    const int equals = text.indexOfChar ('=');
    if (equals <= 0)
        return fail ("--set takes id=value (for example drive=0.5), got '" + text + "'");
    assignments.push_back ({ text.substring (0, equals).trim(), text.substring (equals + 1).trim() });
    return juce::Result::ok();
}

// Stores one option. When an option is repeated the last value wins, except for --set, whose
// assignments add up in the order typed. demo and measure are kept outside Options because the
// mode is chosen only after the whole line is read.
juce::Result applyOption (const juce::String& option, const juce::String& value, Options& options, bool& demo,
                          bool& measure)
{
    if (option == "--demo")
    {
        if (value.isEmpty())
            return fail ("--demo takes an output folder");
        demo = true;
        options.demoDirectory = value;
    }
    else if (option == "--preset")
        options.preset = value;
    else if (option == "--set")
        return parseAssignment (value, options.assignments);
    else if (option == "--state")
        options.stateFile = value;
    else if (option == "--save-state")
        options.saveStateFile = value;
    else if (option == "--block")
        return parseBlockSize (value, options.blockSize);
    else if (option == "--bits")
        return parseBits (value, options.bits);
    else if (option == "--out-dir")
        options.outputDirectory = value;
    else if (option == "--jobs")
        return parseJobs (value, options.jobs);
    else if (option == "--measure")
        measure = true;
    else if (option == "--all-presets")
        options.allPresets = true;
    else if (option == "--quiet" || option == "-q")
        options.quiet = true;
    else
        return fail ("unknown option " + option + " (see --help)");
    return juce::Result::ok();
}

// Fails when an option that clashes with the chosen command was given. An empty string means it
// was not, since the parse loop refuses blank values.
juce::Result checkEmpty (const juce::String& option, const juce::String& value, const juce::String& reason)
{
    return value.isEmpty() ? juce::Result::ok() : fail (option + " cannot be used " + reason);
}
} // namespace

juce::Result parseCommandLine (const juce::StringArray& arguments, Options& options)
{
    // Clears whatever the caller passed in, so nothing from an earlier parse remains.
    options = Options {};
    juce::StringArray positionals;
    bool demo = false;
    bool measure = false;
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" counts as a positional, and so does everything after "--", which lets file
        // names begin with a dash.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            positionals.add (argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        // Help and version end the parse at once: later arguments are not looked at, but an error
        // earlier on the line has already been returned.
        if (argument == "--help" || argument == "-h")
        {
            options.mode = Mode::help;
            return juce::Result::ok();
        }
        if (argument == "--version")
        {
            options.mode = Mode::version;
            return juce::Result::ok();
        }

        auto option = argument;
        juce::String value;
        // Only the long form can carry its value after '='. "-q=1" stays whole and ends as an
        // unknown option.
        const bool inlineValue = argument.startsWith ("--") && argument.containsChar ('=');
        if (inlineValue)
        {
            // Cuts at the first '=' only, so "--set=drive=0.5" becomes the option "--set" with the
            // value "drive=0.5".
            option = argument.upToFirstOccurrenceOf ("=", false, false);
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        }

        if (takesValue (option) && ! inlineValue)
        {
            if (i + 1 >= arguments.size())
                return fail (option + " needs a value (see --help)");
            // Takes the next argument whatever it looks like, so "--preset --help" reads "--help"
            // as the preset. Advancing i keeps the loop from reading it again.
            value = arguments[++i];
        }
        else if (! takesValue (option) && inlineValue)
            return fail (option + " takes no value");

        // Covers both forms, "--state=" as well as a blank next argument. The value itself is
        // stored untrimmed.
        if (takesValue (option) && value.trim().isEmpty())
            return fail (option + " needs a value (see --help)");

        if (const auto result = applyOption (option, value, options, demo, measure); result.failed())
            return result;
    }

    if (demo && measure)
        return fail ("--demo and --measure are separate commands");

    // The folder option alone marks the batch form; there is no separate flag for it.
    const bool batch = options.outputDirectory.isNotEmpty();
    if (batch && (demo || measure))
        return fail (juce::String ("--out-dir belongs to rendering files, not to ") + (demo ? "--demo" : "--measure"));

    if (demo || measure)
    {
        if (! positionals.isEmpty())
            return fail ("unexpected argument '" + positionals[0]
                         + "': " + (demo ? "--demo takes only its output folder" : "--measure reads no files"));
    }

    // This also refuses --all-presets together with --demo, because measure is then false.
    if (options.allPresets && ! measure)
        return fail ("--all-presets belongs to --measure");

    // When every preset is rendered or measured, a single chosen preset or a single saved state
    // would have no clear meaning.
    const bool everyPreset = demo || options.allPresets;
    if (everyPreset)
    {
        const auto reason = demo ? juce::String ("with --demo, which renders every preset")
                                 : juce::String ("with --all-presets");
        if (auto r = checkEmpty ("--preset", options.preset, reason); r.failed())
            return r;
        if (auto r = checkEmpty ("--save-state", options.saveStateFile, reason); r.failed())
            return r;
    }

    // The checks above have ruled out demo, measure and batch in pairs, so at most one of the
    // first three branches can apply. What remains is told apart by the number of positionals:
    // none with --save-state saves only the state, and exactly two render a file.
    if (demo)
        options.mode = Mode::demo;
    else if (measure)
        options.mode = Mode::measure;
    else if (batch)
    {
        if (positionals.isEmpty())
            return fail ("missing INPUT files before --out-dir (see --help)");
        options.mode = Mode::batch;
        options.inputs = positionals;
    }
    else if (positionals.isEmpty() && options.saveStateFile.isNotEmpty())
        options.mode = Mode::saveStateOnly;
    else if (positionals.isEmpty())
        return fail ("missing INPUT and OUTPUT (see --help)");
    else if (positionals.size() == 1)
        return fail ("missing OUTPUT after '" + positionals[0] + "' (see --help)");
    else if (positionals.size() > 2)
        return fail ("unexpected argument '" + positionals[2]
                     + "': give one INPUT and one OUTPUT, or several inputs with --out-dir DIR");
    else
    {
        options.mode = Mode::render;
        options.input = positionals[0];
        options.output = positionals[1];
    }

    // Checked last because it needs the final mode. --measure and a state-only run write no audio,
    // so a bit depth would be silently ignored.
    const bool rendersFiles = options.mode == Mode::render || options.mode == Mode::batch || options.mode == Mode::demo;
    if (! rendersFiles && options.bits != BitDepth::asInput)
        return fail ("--bits applies to rendered files only");
    if (options.mode == Mode::saveStateOnly && options.jobs != 0)
        return fail ("--jobs applies to rendering, --demo and --measure");

    return juce::Result::ok();
}

// getChildFile returns an absolute path as it is, so only relative paths are joined to the working
// directory.
juce::File resolveArgumentPath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

} // namespace orvalis::render
