/*
 * Stores the user's presets as one XML file each in a single folder, and lists, loads, renames and
 * deletes them there. The folder path is the only state, so each call looks at the disk afresh.
 * Operations that take a name pass it through checkName before they build a path from it. Listing
 * and loading share one reader, which tests the file's kind and size before its content is parsed.
 * Failures come back as a juce::Result whose message can be shown to the user.
 */
#include "UserPresets.h"

#include "OrvalisAudioProcessor.h"
#include "TubePresets.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace orvalis
{

namespace
{
const juce::String presetExtension { ".orvalispreset" };

// A preset is about a kilobyte; anything much larger is not one, and is not
// read into memory to find that out.
constexpr juce::int64 largestPresetFile = 64 * 1024;

constexpr int longestName = 64;
// What a file name may take in bytes, with room for the extension and the
// temporary file's additions, on file systems that allow 255.
constexpr int longestNameInBytes = 200;

juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

// Links are followed, so a link to a preset counts as a regular file, while a folder, pipe or
// device does not. The overload with an error code returns false for a missing file instead of
// throwing.
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error);
}

// Values are matched to parameterTable by index, so both must keep the same order. The first value
// that fails ends the check and is the one named in the message.
juce::Result checkSettings (const PresetSettings& settings)
{
    for (std::size_t i = 0; i < settings.values.size(); ++i)
    {
        const float value = settings.values[i];
        const auto& info = parameterTable[i];
        // The finite test has to be there: comparisons with NaN are false, so NaN would pass both
        // range tests.
        if (! std::isfinite (value) || value < info.range.start || value > info.range.end)
            return juce::Result::fail (juce::String (info.id) + " holds " + juce::String (value)
                                       + ", which is outside its range");
    }
    // -1 passes beside the factory indices, which run from 0 to numTubePresets - 1.
    if (settings.program < -1 || settings.program >= numTubePresets)
        return juce::Result::fail ("the program " + juce::String (settings.program) + " is no factory preset");
    return juce::Result::ok();
}

juce::Result readPresetFile (const juce::File& file, PresetSettings& out)
{
    // Tested before opening, because opening a pipe could block the caller until something writes
    // to it.
    if (! isRegularFile (file))
        return juce::Result::fail ("it is not a regular file");
    if (file.getSize() > largestPresetFile)
        return juce::Result::fail ("it is too large to be a preset (" + juce::String (file.getSize()) + " bytes)");

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        return juce::Result::fail ("it cannot be opened: " + stream.getStatus().getErrorMessage());

    // Read one byte past the limit, so that a file that grew since its size
    // was taken is still caught.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, largestPresetFile + 1);
    if (static_cast<juce::int64> (bytes.getSize()) > largestPresetFile)
        return juce::Result::fail ("it is too large to be a preset");

    StateContents contents;
    if (auto result = readPresetDocument (static_cast<const char*> (bytes.getData()), bytes.getSize(), contents);
        result.failed())
        return juce::Result::fail ("it is not a preset: " + result.getErrorMessage());

    // The caller's settings are assigned only here, after the last check, which is how load can
    // leave them untouched on failure.
    out = contents.settings;
    return juce::Result::ok();
}
} // namespace

PresetSettings captureSettings (const OrvalisAudioProcessor& processor)
{
    PresetSettings settings;
    // One snapshot serves the whole loop, so the values all come from the same read of the
    // parameters.
    const auto snapshot = processor.getParameterSnapshot();
    for (std::size_t i = 0; i < settings.values.size(); ++i)
        settings.values[i] = plainValue (snapshot, parameterTable[i]);
    // Relaxed order is enough, since only the number itself is wanted and no other data is reached
    // through it.
    settings.program = processor.currentPreset.load (std::memory_order_relaxed);
    return settings;
}

// Only the path is stored; the folder is not made until the first save.
UserPresets::UserPresets (juce::File presetFolder) : folder (std::move (presetFolder)) {}

juce::File UserPresets::defaultFolder()
{
    // As the XDG base directories have it: a relative XDG_DATA_HOME is
    // ignored.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base =
        juce::File::isAbsolutePath (dataHome)
            ? juce::File (dataHome)
            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name).getChildFile ("Presets");
}

juce::File UserPresets::getFolder() const { return folder; }

// A name that passes becomes a file name directly inside the folder, so these rules also bound
// which paths the other methods can touch. Tests run in order and the first failure picks the
// message.
juce::Result UserPresets::checkName (const juce::String& name)
{
    // A name made of spaces alone is caught here, so it gets this message and not the one about
    // spaces at the ends.
    if (name.trim().isEmpty())
        return juce::Result::fail ("A preset needs a name.");
    // Characters and bytes are both limited because UTF-8 takes up to four bytes a character: 64
    // three-byte characters make 192 bytes and pass, 64 four-byte ones make 256 and fail.
    if (name.length() > longestName || name.getNumBytesAsUTF8() > static_cast<size_t> (longestNameInBytes))
        return juce::Result::fail ("A preset name can be at most " + juce::String (longestName) + " characters long.");
    // A separator would make getChildFile lead into another folder.
    if (name.containsAnyOf ("/\\"))
        return juce::Result::fail ("A preset name cannot contain \"/\" or \"\\\".");
    // A leading dot would hide the file, and list skips hidden files, so the preset would seem to
    // vanish.
    if (name.startsWithChar ('.'))
        return juce::Result::fail ("A preset name cannot start with a dot.");
    // The two ranges are the ASCII control characters, then delete together with the C1 controls.
    // 0xa0 and above are let through.
    for (const auto c : name)
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            return juce::Result::fail ("A preset name cannot contain control characters.");
    if (name != name.trim())
        return juce::Result::fail ("A preset name cannot start or end with a space.");
    return juce::Result::ok();
}

// Opens and parses each file with a valid name, so the cost grows with the number of presets.
// Subfolders are not searched, and a folder that does not exist yet gives an empty list.
std::vector<UserPresetEntry> UserPresets::list() const
{
    std::vector<UserPresetEntry> entries;
    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*" + presetExtension))
    {
        UserPresetEntry entry;
        entry.name = file.getFileNameWithoutExtension();
        entry.file = file;
        // A file copied in by hand can have a name that load would refuse; it is then listed with
        // that problem and its content is not read.
        auto result = checkName (entry.name);
        if (result.wasOk())
        {
            PresetSettings settings;
            result = readPresetFile (file, settings);
        }
        entry.readable = result.wasOk();
        if (result.failed())
            entry.problem = "The preset " + quoted (entry.name) + " cannot be used: " + result.getErrorMessage();
        entries.push_back (std::move (entry));
    }

    std::sort (entries.begin(), entries.end(),
               [] (const UserPresetEntry& a, const UserPresetEntry& b)
               {
        // Names that differ only in case, such as "Warm" and "warm", compare as equal here. The
        // case-sensitive comparison then settles them, so their order does not depend on how the
        // folder is read.
        const int order = a.name.compareIgnoreCase (b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

// Name and settings are checked before the disk is touched. An existing preset of the same name is
// replaced without a question, unlike in rename, so a caller that wants to ask must do so first.
juce::Result UserPresets::save (const juce::String& name, const PresetSettings& settings) const
{
    if (auto result = checkName (name); result.failed())
        return result;
    if (auto result = checkSettings (settings); result.failed())
        return juce::Result::fail ("The preset " + quoted (name) + " was not saved: " + result.getErrorMessage());
    if (auto result = folder.createDirectory(); result.failed())
        return juce::Result::fail ("The preset folder " + folder.getFullPathName()
                                   + " cannot be made: " + result.getErrorMessage());

    const auto xml = createStateTree (settings, presetRootType, NumberText::toItsSteps).createXml();
    const auto target = folder.getChildFile (name + presetExtension);

    // Written beside the preset under a hidden name, then renamed over it: a
    // crash or a full disk leaves the old preset or the new one, never half
    // of one.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes this stream before the rename below. On an early return the
        // temporary file's destructor deletes what was written.
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return juce::Result::fail ("The preset " + quoted (name)
                                       + " was not saved: " + out.getStatus().getErrorMessage());
        juce::XmlElement::TextFormat format;
        // Fixed line ends keep the file the same on each platform.
        format.newLineChars = "\n";
        xml->writeTo (out, format);
        // Bytes may still sit in the stream's buffer, so a full disk may show in the status only
        // after this flush.
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail ("The preset " + quoted (name)
                                       + " was not saved: " + out.getStatus().getErrorMessage());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The preset " + quoted (name) + " was not saved: it could not replace "
                                   + target.getFullPathName());
    return juce::Result::ok();
}

// The old name is checked as strictly as the new one, since both are turned into paths.
juce::Result UserPresets::rename (const juce::String& from, const juce::String& to) const
{
    if (auto result = checkName (from); result.failed())
        return result;
    if (auto result = checkName (to); result.failed())
        return result;

    const auto source = folder.getChildFile (from + presetExtension);
    const auto target = folder.getChildFile (to + presetExtension);
    if (! source.existsAsFile())
        return juce::Result::fail ("There is no preset named " + quoted (from) + ".");
    // Without this shortcut the test below would find the preset itself and report the name as
    // taken. It follows the existence test, so a missing preset still fails.
    if (from == to)
        return juce::Result::ok();
    // moveFileTo replaces an existing target, so this test is what keeps a rename from destroying
    // another preset.
    if (target.exists())
        return juce::Result::fail ("A preset named " + quoted (to) + " already exists.");
    if (! source.moveFileTo (target))
        return juce::Result::fail ("The preset " + quoted (from) + " could not be renamed.");
    return juce::Result::ok();
}

juce::Result UserPresets::remove (const juce::String& name) const
{
    if (auto result = checkName (name); result.failed())
        return result;
    const auto file = folder.getChildFile (name + presetExtension);
    // deleteFile also reports success when there is nothing to delete, so a missing preset has to
    // be caught here.
    if (! file.existsAsFile())
        return juce::Result::fail ("There is no preset named " + quoted (name) + ".");
    if (! file.deleteFile())
        return juce::Result::fail ("The preset " + quoted (name) + " could not be deleted.");
    return juce::Result::ok();
}

// Only fills in the settings; applying them to the processor is left to the caller.
juce::Result UserPresets::load (const juce::String& name, PresetSettings& out) const
{
    if (auto result = checkName (name); result.failed())
        return result;
    const auto file = folder.getChildFile (name + presetExtension);
    if (! file.existsAsFile())
        return juce::Result::fail ("There is no preset named " + quoted (name) + ".");
    if (auto result = readPresetFile (file, out); result.failed())
        return juce::Result::fail ("The preset " + quoted (name) + " cannot be used: " + result.getErrorMessage());
    return juce::Result::ok();
}

} // namespace orvalis
