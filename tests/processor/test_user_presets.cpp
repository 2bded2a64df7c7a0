/*
 * Checks that settings captured from a processor survive being saved to, listed from and loaded
 * out of a folder of preset files, and that bad names, values and files are refused with a reason.
 * The usual path is to capture a PresetSettings, pass it through save, and then look at the
 * folder, the file's text, or what load and list report. Damaged files skip save and are written
 * straight into the folder. The last test writes no files: it changes XDG_DATA_HOME for a scope
 * and compares the default folder.
 */
#include "processor/OrvalisAudioProcessor.h"
#include "processor/UserPresets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace orvalis
{
namespace
{

// Every test works in a folder of its own under the system's temporary
// folder, never in the user's data folder.
class UserPresetFiles : public ::testing::Test
{
protected:
    // Also runs when an assertion ended the test early. Deleting root rather than folder removes
    // anything that landed one level too high as well.
    ~UserPresetFiles() override { root.deleteRecursively(); }

    // Returns the names of files and subfolders alike, so a leftover temporary file shows up in a
    // comparison. A folder that was never created gives an empty list.
    juce::StringArray folderContents() const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());
        // The file system promises no order, so the names are sorted to compare with a fixed list.
        // The sort respects case: capitals come before small letters.
        names.sort (false);
        return names;
    }

    // Puts text on disk without going through save, so a test can create files that save would
    // refuse. The assertions end this helper when they fail, not the test that called it.
    void writeFile (const juce::String& name, const juce::String& text) const
    {
        // Nothing creates the folder in advance, and a test may call this before any save.
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile (name + ".orvalispreset").replaceWithText (text));
    }

    // Settings in which every value differs from its default.
    static PresetSettings editedSettings()
    {
        // The preset comes first because applying it sets parameters too and would undo the edits.
        // Parameters not named in the list keep what preset 5 gave them, and the program stays 5
        // although the values have moved away from it.
        OrvalisAudioProcessor processor;
        processor.applyPreset (5);
        for (const auto& [id, value] : { std::pair { "drive", 0.713f },
                                         { "mix", 0.42f },
                                         { "outputGain", -7.3f },
                                         { "h4", 0.33f },
                                         { "h5", 0.061f },
                                         { "autoGain", 0.0f },
                                         { "oversample4x", 0.0f },
                                         { "power", 0.0f },
                                         { "antiImd", 0.0f } })
        {
            auto* parameter = processor.parameters.getParameter (id);
            // The table holds plain values, while the host-notifying setter takes the normalised
            // range 0 to 1.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        return captureSettings (processor);
    }

    // This picks an unused name but creates nothing. The three members must stay in this order,
    // since each is initialised from the one above it.
    const juce::File root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvalis-presets", "");
    // One level below root, so a name that climbs out with "../" would still land inside root,
    // where a test can look for it.
    const juce::File folder = root.getChildFile ("Presets");
    const UserPresets presets { folder };
};

TEST_F (UserPresetFiles, RoundTripThroughTheFile)
{
    const auto settings = editedSettings();
    EXPECT_EQ (settings.program, 5);
    // A successful result has an empty message, so comparing the message with "" prints the reason
    // when the save fails.
    ASSERT_EQ (presets.save ("Edited 6L6", settings).getErrorMessage().toStdString(), "");

    const auto file = folder.getChildFile ("Edited 6L6.orvalispreset");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("<OrvalisPreset formatVersion=\"1\" selectedPreset=\"5\">")) << text;
    // The nearest float to -7.3 is about -7.30000019. The file must hold the short form, not those
    // extra digits.
    EXPECT_TRUE (text.contains ("<PARAM id=\"outputGain\" value=\"-7.3\"/>")) << text;
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 13) << "one line per value, for a reader";

    PresetSettings loaded;
    ASSERT_EQ (presets.load ("Edited 6L6", loaded).getErrorMessage().toStdString(), "");
    EXPECT_EQ (loaded, settings);

    // Saving under the same name replaces the preset, and no temporary file
    // stays behind.
    auto other = settings;
    other.values[0] = 0.25f;
    // Program -1 lies outside the factory indices 0 to 6, yet it must be saved and read back as
    // -1. Program 7, by contrast, is refused in a later test.
    other.program = -1;
    ASSERT_EQ (presets.save ("Edited 6L6", other).getErrorMessage().toStdString(), "");
    ASSERT_EQ (presets.load ("Edited 6L6", loaded).getErrorMessage().toStdString(), "");
    EXPECT_EQ (loaded, other);
    EXPECT_EQ (folderContents(), juce::StringArray ("Edited 6L6.orvalispreset"));

    const auto entries = presets.list();
    // An assertion rather than an expectation, because the lines below index entries[0].
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].name, "Edited 6L6");
    EXPECT_TRUE (entries[0].readable) << entries[0].problem;
    EXPECT_EQ (entries[0].file, file);
}

// The file holds each value with the digits its steps need; every value a
// parameter can hold reads back exactly.
TEST_F (UserPresetFiles, AnySettingsReadBackExactly)
{
    // The fixed seed gives the same forty rounds on each run, so a failing round number can be
    // reproduced.
    juce::Random random (11);
    for (int round = 0; round < 40; ++round)
    {
        OrvalisAudioProcessor processor;
        processor.applyPreset (random.nextInt (7));
        // The random value is normalised, so it is valid for any parameter whatever its plain
        // range, switches included. The preset before it varies the program as well, from 0 to 6.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        const auto settings = captureSettings (processor);

        ASSERT_EQ (presets.save ("any", settings).getErrorMessage().toStdString(), "");
        PresetSettings loaded;
        ASSERT_EQ (presets.load ("any", loaded).getErrorMessage().toStdString(), "");
        // Stops at the first round that differs. The next round would overwrite the file that
        // shows the problem.
        ASSERT_EQ (loaded, settings) << "round " << round;
    }
}

// The names are saved out of order and in mixed case. A sort that respects case would give Alpha,
// Delta, beta, gamma, so the expected order tells the two apart.
TEST_F (UserPresetFiles, ListIsSortedIgnoringCase)
{
    for (const char* name : { "beta", "Alpha", "gamma", "Delta" })
        ASSERT_EQ (presets.save (name, editedSettings()).getErrorMessage().toStdString(), "") << name;
    // Collected in the order list returns and not sorted here, since that order is what is being
    // tested.
    juce::StringArray names;
    for (const auto& entry : presets.list())
        names.add (entry.name);
    EXPECT_EQ (names, juce::StringArray ({ "Alpha", "beta", "Delta", "gamma" }));
}

TEST_F (UserPresetFiles, NamesThatAreRefused)
{
    // Each name is paired with a piece of the expected message. The 60 repeats of a four-byte
    // UTF-8 character are fewer than 64 code points but take 240 bytes, so the limit cannot be a
    // plain count of code points. The backslash case expects the message that mentions "/", the
    // same as for a forward slash.
    const std::pair<juce::String, const char*> refused[] = {
        { "", "needs a name" },
        { "   ", "needs a name" },
        { juce::String::repeatedString ("x", 65), "at most 64 characters" },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8"), 60), "at most 64 characters" },
        { "warm/bright", "\"/\"" },
        { "../outside", "\"/\"" },
        { "warm\\bright", "\"/\"" },
        { ".hidden", "start with a dot" },
        { "tab\there", "control characters" },
        { "two\nlines", "control characters" },
        { " leading", "start or end with a space" },
        { "trailing ", "start or end with a space" },
    };
    for (const auto& [name, reason] : refused)
    {
        const auto result = presets.save (name, editedSettings());
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().contains (reason)) << name << ": " << result.getErrorMessage();
        // The static check must agree with save, so that a name can be judged without writing
        // anything.
        EXPECT_TRUE (UserPresets::checkName (name).failed()) << name;
    }
    EXPECT_TRUE (folderContents().isEmpty()) << folderContents().joinIntoString (", ");
    // This is where "../outside" would have ended up if the name had been used as a path.
    EXPECT_FALSE (root.getChildFile ("outside.orvalispreset").exists());

    // Dots inside a name, spaces, brackets, non-ASCII letters and single characters are allowed.
    // The UTF-8 literal is split after \x9c because the "be" that follows consists of hex digits
    // and would be read as part of the escape.
    for (const char* name : { "My Preset", "a.b",
                              "\xc3\x9c"
                              "ber-warm (take 2)",
                              "x" })
        EXPECT_TRUE (UserPresets::checkName (juce::CharPointer_UTF8 (name)).wasOk()) << name;
    // Exactly 64 characters still pass; the list above has 65 refused.
    EXPECT_TRUE (UserPresets::checkName (juce::String::repeatedString ("x", 64)).wasOk());
}

TEST_F (UserPresetFiles, SettingsOutsideTheirRangesAreNotSaved)
{
    auto settings = editedSettings();
    settings.values[6] = 40.0f; // outputGain
    EXPECT_TRUE (presets.save ("loud", settings).failed());
    settings = editedSettings();
    // The factory presets are numbered 0 to 6, so 7 is the first index past the end. The settings
    // are captured afresh so that this is the one thing wrong with them.
    settings.program = 7;
    EXPECT_TRUE (presets.save ("loud", settings).failed());
    EXPECT_TRUE (folderContents().isEmpty());
}

// What a damaged, foreign or hostile file in the folder does: it is listed as
// unreadable with the reason, and loading it changes nothing.
struct BadFile
{
    // Serves as the file's name without its extension and as the key that finds this row again
    // from a list entry.
    const char* name;
    juce::String text;
    // A piece of text that the entry's problem must contain, not the whole message.
    const char* reason;
};

TEST_F (UserPresetFiles, CorruptForeignAndHostileFilesAreListedAsUnreadable)
{
    ASSERT_EQ (presets.save ("good", editedSettings()).getErrorMessage().toStdString(), "");
    const auto good = folder.getChildFile ("good.orvalispreset").loadFileAsString();
    // Returns the good file with one parameter's value swapped for other text. The 13 is the
    // length of id=" (4) plus that of " value=" with its quotes (9), so for "drive" the value
    // starts 5 + 13 = 18 characters after the match, and it runs up to the next quote.
    const auto withValue = [&good] (const char* id, const char* value)
    {
        const auto start = good.indexOf (juce::String ("id=\"") + id + "\" value=\"") + juce::String (id).length() + 13;
        return good.substring (0, start) + value + good.substring (good.indexOfChar (start, '"'));
    };

    // The 5000 unclosed tags come to 15,000 characters, far fewer than the padding in "huge", and
    // the expected complaint is about nesting rather than size.
    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<n>";

    // Many rows change one thing in the good file, so the reason can be pinned to that change.
    // "cut at the end" loses just the final ">". "no h2" renames the id, which leaves an unknown
    // parameter and a missing one; the missing one is what must be reported.
    const BadFile badFiles[] = {
        { "cut off", good.substring (0, good.length() / 2), "cut off" },
        { "cut at the end", good.trimEnd().dropLastCharacters (1), "cut off" },
        { "empty", "", "holds no element" },
        { "a state", good.replace ("OrvalisPreset", "OrvalisState"), "root element is <OrvalisState>" },
        { "web page", "<html><body>hello</body></html>", "root element is <html>" },
        { "huge", good + juce::String::repeatedString (" ", 70000), "too large" },
        { "deep", "<OrvalisPreset>" + deep, "nested deeper" },
        { "word for a number", withValue ("drive", "loud"), "drive is \"loud\", which is not a number" },
        { "not finite", withValue ("mix", "nan"), "not a number" },
        { "out of range", withValue ("outputGain", "40"), "outside its range" },
        { "switch out of range", withValue ("power", "2"), "outside its range" },
        { "twice", good.replace ("<PARAM id=\"h3\"", "<PARAM id=\"h3\" value=\"0.2\"/><PARAM id=\"h3\""),
          "h3 is given twice" },
        { "no value", good.replace ("<PARAM id=\"h4\" value=", "<PARAM id=\"h4\" was="), "h4 has no value" },
        { "no h2", good.replace ("id=\"h2\"", "id=\"h2old\""), "h2 is missing" },
        { "bad program", good.replace ("selectedPreset=\"5\"", "selectedPreset=\"12\""), "names no factory preset" },
        { "entity", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + good.fromFirstOccurrenceOf ("?>", false, false),
          "document type" },
        { "not text", juce::String::charToString (0xfffd) + "\x01", "does not allow" },
    };

    for (const auto& bad : badFiles)
        writeFile (bad.name, bad.text);

    // A file of bytes that are not UTF-8.
    const char notUtf8[] = { '<', 'O', '\xff', '\xfe', '>' };
    // Written as raw bytes, since the bytes ff and fe never occur in UTF-8 text. The array has no
    // terminator, so sizeof is the exact file length of 5.
    ASSERT_TRUE (folder.getChildFile ("bytes.orvalispreset").replaceWithData (notUtf8, sizeof (notUtf8)));

    const auto entries = presets.list();
    // The two extra entries are "good" and "bytes": 17 rows give 19 entries. Unreadable files must
    // be listed, not skipped.
    ASSERT_EQ (entries.size(), std::size (badFiles) + 2);
    for (const auto& entry : entries)
    {
        // The valid preset must stay readable among damaged neighbours.
        if (entry.name == "good")
        {
            EXPECT_TRUE (entry.readable) << entry.problem;
            continue;
        }
        EXPECT_FALSE (entry.readable) << entry.name;
        EXPECT_TRUE (entry.problem.contains ("\"" + entry.name + "\"")) << entry.problem;

        const auto* bad = std::find_if (std::begin (badFiles), std::end (badFiles),
                                        [&entry] (const BadFile& b) { return entry.name == b.name; });
        // The one bad file without a row in the table is "bytes".
        const juce::String reason = bad != std::end (badFiles) ? bad->reason : "not UTF-8";
        EXPECT_TRUE (entry.problem.contains (reason)) << entry.name << ": " << entry.problem;

        PresetSettings untouched;
        // Recognisable values, so a load that fills in part of the settings before it fails would
        // show up in the comparison with the sentinel.
        untouched.values.fill (123.0f);
        untouched.program = 42;
        const auto sentinel = untouched;
        EXPECT_TRUE (presets.load (entry.name, untouched).failed()) << entry.name;
        EXPECT_EQ (untouched, sentinel) << entry.name;
    }
}

// A preset saved by a later version may hold more than this one knows; what
// it knows loads.
TEST_F (UserPresetFiles, NewerFormatLoadsTheValuesItKnows)
{
    const auto settings = editedSettings();
    ASSERT_EQ (presets.save ("later", settings).getErrorMessage().toStdString(), "");
    const auto file = folder.getChildFile ("later.orvalispreset");
    const auto text = file.loadFileAsString()
                          .replace ("formatVersion=\"1\"", "formatVersion=\"4\" colour=\"amber\"")
                          .replace ("</OrvalisPreset>", "  <PARAM id=\"tilt\" value=\"3\"/>\n  <Notes>warm</Notes>\n"
                                                        "</OrvalisPreset>");
    ASSERT_TRUE (file.replaceWithText (text));

    PresetSettings loaded;
    ASSERT_EQ (presets.load ("later", loaded).getErrorMessage().toStdString(), "");
    // Equality with the full settings shows that the unknown attribute, parameter and element
    // disturbed neither the values nor the program.
    EXPECT_EQ (loaded, settings);
}

TEST_F (UserPresetFiles, RenameAndRemove)
{
    ASSERT_EQ (presets.save ("one", editedSettings()).getErrorMessage().toStdString(), "");
    ASSERT_EQ (presets.save ("two", editedSettings()).getErrorMessage().toStdString(), "");

    // Renaming must not overwrite another preset, and the new name has to pass the same kind of
    // check as in save. All three refusals must leave both files alone, which the folder listing
    // below confirms.
    EXPECT_TRUE (presets.rename ("one", "two").getErrorMessage().contains ("already exists"));
    EXPECT_TRUE (presets.rename ("three", "four").getErrorMessage().contains ("no preset named"));
    EXPECT_TRUE (presets.rename ("one", "a/b").failed());
    ASSERT_EQ (presets.rename ("one", "uno").getErrorMessage().toStdString(), "");
    EXPECT_EQ (folderContents(), juce::StringArray ({ "two.orvalispreset", "uno.orvalispreset" }));

    PresetSettings loaded;
    EXPECT_TRUE (presets.load ("uno", loaded).wasOk());
    EXPECT_TRUE (presets.load ("one", loaded).failed());

    ASSERT_EQ (presets.remove ("two").getErrorMessage().toStdString(), "");
    EXPECT_TRUE (presets.remove ("two").failed());
    // As a path this would lead to the existing "uno" file, so the failure must come from the name
    // and not from a missing file.
    EXPECT_TRUE (presets.remove ("../Presets/uno").failed());
    EXPECT_EQ (folderContents(), juce::StringArray ("uno.orvalispreset"));
}

// Sets an environment variable for the length of a scope and puts the former state back at its
// end. The change affects the whole process, so the scope must close before other code relies on
// the old value.
class EnvironmentVariable
{
public:
    EnvironmentVariable (const char* variableName, const char* value) : name (variableName)
    {
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv (name))
            previous = old;
        ::setenv (name, value, 1);
    }
    ~EnvironmentVariable()
    {
        // A variable that was unset is removed again, while one that was set but empty gets its
        // empty value back.
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive this object; a string literal
    // does.
    const char* name;
    std::optional<std::string> previous;
};

TEST (UserPresetFolder, FollowsXdgDataHomeUnderTheMakersAndProductsNames)
{
    {
        // The variable has to be in place before defaultFolder is called. The same process expects
        // another answer further down, so the folder must not be remembered from the first call.
        const EnvironmentVariable dataHome ("XDG_DATA_HOME", "/tmp/orvalis-data-home");
        EXPECT_EQ (UserPresets::defaultFolder().getFullPathName(),
                   "/tmp/orvalis-data-home/Kestrane Audio/Orvalis/Presets");
        EXPECT_EQ (UserPresets().getFolder(), UserPresets::defaultFolder());
    }

    // Unset, or not an absolute path, it means ~/.local/share.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (const char* value : { "", "relative/data" })
    {
        const EnvironmentVariable dataHome ("XDG_DATA_HOME", value);
        EXPECT_EQ (UserPresets::defaultFolder(), home.getChildFile (".local/share/Kestrane Audio/Orvalis/Presets"))
            << value;
    }
}

} // namespace
} // namespace orvalis
