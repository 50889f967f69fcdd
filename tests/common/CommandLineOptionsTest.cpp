/*
 * Checks CommandLineOptions against tables of command lines: parse, fromArguments, which joins a
 * program's raw arguments into one UTF-8 line, and readLeadingInteger. Options match as whole
 * words in any case. --outputid and --output are read only with --autoupdate, and everything after
 * --file is the path, so options inside it count for nothing. The argument cases feed
 * fromArguments' line back into parse, so the quoting on the way in and the unquoting on the way
 * out must meet.
 */
#include <gtest/gtest.h>

#include "common/CommandLineOptions.h"

namespace
{
    // Test strings are written as UTF-8 bytes; this makes them the text juce::String holds after
    // parsing, so a non-ASCII path compares equal.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    //==============================================================================
    struct Case
    {
        const char* name;
        const char* commandLine;   // UTF-8
        bool hasFile;
        const char* fileName;      // UTF-8
        bool autoUpdate;
        // 1 whenever the option is absent, not read or not usable.
        int outputId;
        // Defaults to false, so only the rows that test it need to name it.
        bool listOutputs = false;
    };

    // Printed as its command line, so a failure shows the input that caused it.
    std::ostream& operator<< (std::ostream& out, const Case& c) { return out << c.commandLine; }

    // Each row gives name, line, then the expected hasFile, fileName, autoUpdate, outputId and
    // listOutputs. The --outputid rows show a number too large saturating at the int maximum
    // 2147483647, and any value below 1 or not a number becoming 1. A path without quotes keeps
    // its inner blanks and loses only those at its ends.
    const Case cases[] = {
        { "Empty", "", false, "", false, 1 },
        { "AutoUpdate", "--autoupdate", false, "", true, 1 },
        { "AutoUpdateInCapitals", "--AUTOUPDATE", false, "", true, 1 },
        { "AutoUpdateMixedCaseWithOutput", "--AutoUpdate --outputid 3", false, "", true, 3 },
        { "LetterAfterIsNoMatch", "--autoupdates", false, "", false, 1 },
        { "LetterBeforeIsNoMatch", "x--autoupdate", false, "", false, 1 },
        { "DigitAfterIsNoMatch", "--autoupdate2", false, "", false, 1 },
        { "AnyWholeWordOccurrenceCounts", "--autoupdates --autoupdate", false, "", true, 1 },
        { "OutputReadOnlyWithAutoUpdate", "--outputid 4", false, "", false, 1 },
        { "OutputZeroBecomesOne", "--autoupdate --outputid 0", false, "", true, 1 },
        { "OutputNegativeBecomesOne", "--autoupdate --outputid -5", false, "", true, 1 },
        { "OutputNotANumberBecomesOne", "--autoupdate --outputid abc", false, "", true, 1 },
        { "OutputWithoutTrailingBlankIsNotFound", "--autoupdate --outputid2", false, "", true, 1 },
        { "OutputSkipsBlanksAndSign", "--autoupdate --outputid    +7", false, "", true, 7 },
        { "OutputSaturates", "--autoupdate --OUTPUTID 99999999999999999999", false, "", true, 2147483647 },
        { "InputIdHasNoEffect", "--autoupdate --inputid 5", false, "", true, 1 },
        { "OutputStopsAtTheFirstNonDigit", "--autoupdate --outputid 2 --file x.syx", true, "x.syx", true, 2 },
        { "WindowsPath", "--autoupdate --outputid 2 --file C:\\fw\\pedal.syx", true, "C:\\fw\\pedal.syx", true, 2 },
        { "FileTakesTheRestOfTheLine", "--file C:\\fw\\pedal.syx --autoupdate", true, "C:\\fw\\pedal.syx --autoupdate", true, 1 },
        { "UnquotedPathWithBlanksKeepsWorking", "--FILE   /tmp/a b.syx  ", true, "/tmp/a b.syx", false, 1 },
        { "FileWithNothingAfterIt", "--file", true, "", false, 1 },
        { "FileLetterAfterIsNoMatch", "--filex /a.syx", false, "", false, 1 },
        { "FileLetterBeforeIsNoMatch", "a--file /a.syx", false, "", false, 1 },
        { "PathFollowsTheFirstOccurrence", "--files --file /a.syx", true, "s --file /a.syx", false, 1 },

        // The quote rule: one quoted string after --file loses its quotes, nothing else does.
        { "QuotedPathLosesItsQuotes", "--inputid 3 --file \"/q d/f.syx\"", true, "/q d/f.syx", false, 1 },
        { "QuotedPathWithTrailingBlanks", "--autoupdate --file   \"/home/anna/My Pedal/p.syx\"  ", true, "/home/anna/My Pedal/p.syx", true, 1 },
        { "QuotedPathWithoutBlanks", "--file \"/tmp/p.syx\"", true, "/tmp/p.syx", false, 1 },
        { "QuotedEmptyPath", "--file \"\"", true, "", false, 1 },
        { "QuotedPathFollowedByMoreKeepsItsQuotes", "--file \"/a b/p.syx\" --autoupdate", true, "\"/a b/p.syx\" --autoupdate", true, 1 },
        { "TwoQuotedStringsKeepTheirQuotes", "--file \"/a\" \"b.syx\"", true, "\"/a\" \"b.syx\"", false, 1 },
        { "LoneQuoteIsKept", "--file \"", true, "\"", false, 1 },
        { "UnclosedQuoteIsKept", "--file \"/a b.syx", true, "\"/a b.syx", false, 1 },
        { "QuoteInsideAnUnquotedPathIsKept", "--file /a\"b\".syx", true, "/a\"b\".syx", false, 1 },

        // Non-ASCII text passes through the search unchanged.
        { "NonAsciiPath", "--file /home/anna/Pr\xc3\xbc" "fung/pedal.syx", true, "/home/anna/Pr\xc3\xbc" "fung/pedal.syx", false, 1 },
        { "NonAsciiQuotedPath", "--file \"/home/\xe3\x83\x9a\xe3\x83\x80\xe3\x83\xab/My P\xc3\xa9" "dal.syx\"", true, "/home/\xe3\x83\x9a\xe3\x83\x80\xe3\x83\xab/My P\xc3\xa9" "dal.syx", false, 1 },

        { "ListOutputs", "--list-outputs", false, "", false, 1, true },
        { "ListOutputsInCapitalsWithOthers", "--autoupdate --LIST-OUTPUTS", false, "", true, 1, true },
        { "ListOutputsLetterAfterIsNoMatch", "--list-outputsx", false, "", false, 1, false },
    };

    // Empty fixture through which TEST_P gets each row.
    class CommandLineOptionsTable : public ::testing::TestWithParam<Case> {};
} // namespace

TEST_P (CommandLineOptionsTable, FindsWholeWordOptionsAndReadsTheirValues)
{
    const auto& c = GetParam();
    // Every field of the result is checked, so a row also proves the options it does not name stay
    // at their defaults.
    const auto options = CommandLineOptions::parse (utf8 (c.commandLine));

    EXPECT_EQ (options.hasFile, c.hasFile);
    EXPECT_EQ (options.fileName, utf8 (c.fileName));
    EXPECT_EQ (options.autoUpdate, c.autoUpdate);
    EXPECT_EQ (options.outputId, c.outputId);
    EXPECT_EQ (options.listOutputs, c.listOutputs);
}

// Row names become test names, so they must stay letters and digits.
INSTANTIATE_TEST_SUITE_P (CommandLineOptions, CommandLineOptionsTable, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
    /** A program's arguments as the system hands them over (raw bytes), the command line
        they must become, and the firmware path that line then names. */
    struct ArgumentsCase
    {
        const char* name;
        std::vector<const char*> arguments;   // argv[1] onwards
        const char* commandLine;              // UTF-8
        const char* fileName;                 // UTF-8
    };

    std::ostream& operator<< (std::ostream& out, const ArgumentsCase& c) { return out << c.name; }

    // Bytes that are not valid UTF-8, whether truncated, overlong or a surrogate, are read one
    // byte per character: the single byte 0xFC becomes the two-byte character of that value, and a
    // lone 0xC3 becomes 0xC3 0x83. An argument containing a blank is wrapped in quotes unless it
    // is already quoted, and an argument that is only a blank becomes a quoted blank.
    const ArgumentsCase argumentCases[] = {
        { "NoArguments", {}, "", "" },
        { "Utf8PathIsDecoded",
          { "--file", "/home/anna/Pr\xc3\xbc" "fung/pedal.syx" },
          "--file /home/anna/Pr\xc3\xbc" "fung/pedal.syx",
          "/home/anna/Pr\xc3\xbc" "fung/pedal.syx" },
        { "FourByteCharactersAreDecoded",
          { "--autoupdate", "--file", "/tmp/\xf0\x9f\x8e\xb8/\xe3\x83\x9a\xe3\x83\x80\xe3\x83\xab.syx" },
          "--autoupdate --file /tmp/\xf0\x9f\x8e\xb8/\xe3\x83\x9a\xe3\x83\x80\xe3\x83\xab.syx",
          "/tmp/\xf0\x9f\x8e\xb8/\xe3\x83\x9a\xe3\x83\x80\xe3\x83\xab.syx" },
        { "ArgumentWithBlanksIsQuotedThenUnquoted",
          { "--autoupdate", "--outputid", "2", "--file", "/home/anna/My Pedal/Pr\xc3\xbc" "fung 2.syx" },
          "--autoupdate --outputid 2 --file \"/home/anna/My Pedal/Pr\xc3\xbc" "fung 2.syx\"",
          "/home/anna/My Pedal/Pr\xc3\xbc" "fung 2.syx" },
        { "ArgumentAlreadyInQuotesIsNotQuotedTwice",
          { "--file", "\"/home/anna/My Pedal/p.syx\"" },
          "--file \"/home/anna/My Pedal/p.syx\"",
          "/home/anna/My Pedal/p.syx" },
        { "InvalidUtf8IsTakenBytePerCharacter",
          { "--file", "/tmp/Pr\xfc" "fung.syx" },
          "--file /tmp/Pr\xc3\xbc" "fung.syx",
          "/tmp/Pr\xc3\xbc" "fung.syx" },
        { "TruncatedUtf8SequenceIsTakenBytePerCharacter",
          { "--file", "/tmp/a\xc3" },
          "--file /tmp/a\xc3\x83",
          "/tmp/a\xc3\x83" },
        // Found by the command-line fuzzer: an overlong NUL in an argument with a blank.
        { "OverlongFormIsTakenBytePerCharacter",
          { "\x01", "\xc0\x80 ", " " },
          "\x01 \"\xc3\x80\xc2\x80 \" \" \"",
          "" },
        { "SurrogateIsTakenBytePerCharacter",
          { "--file", "/tmp/\xed\xa0\x80.syx" },
          "--file /tmp/\xc3\xad\xc2\xa0\xc2\x80.syx",
          "/tmp/\xc3\xad\xc2\xa0\xc2\x80.syx" },
    };

    class CommandLineArguments : public ::testing::TestWithParam<ArgumentsCase> {};
} // namespace

TEST_P (CommandLineArguments, BecomeTheCommandLineAndItsPath)
{
    const auto& c = GetParam();
    // argv[0] is the program's path; the NoArguments row shows it never enters the line.
    std::vector<const char*> argv { "/usr/bin/Firmhold" };
    argv.insert (argv.end(), c.arguments.begin(), c.arguments.end());

    const auto commandLine = CommandLineOptions::fromArguments ((int) argv.size(), argv.data());

    EXPECT_EQ (commandLine, utf8 (c.commandLine));
    // The path parse finds in the built line must be the one the arguments named, so a quoted
    // argument comes back without its quotes.
    EXPECT_EQ (CommandLineOptions::parse (commandLine).fileName, utf8 (c.fileName));
}

INSTANTIATE_TEST_SUITE_P (CommandLineOptions, CommandLineArguments, ::testing::ValuesIn (argumentCases),
                          [] (const ::testing::TestParamInfo<ArgumentsCase>& info) { return std::string (info.param.name); });

TEST (CommandLineOptions, ReadsIntegersLikeTheCRuntime)
{
    // Like the C runtime's atoi: leading white space and one sign are skipped and digits are read
    // up to the first non-digit; a sign not followed by a digit, or no digits at all, gives 0.
    EXPECT_EQ (CommandLineOptions::readLeadingInteger ("  42abc"), 42);
    EXPECT_EQ (CommandLineOptions::readLeadingInteger ("-3"), -3);
    EXPECT_EQ (CommandLineOptions::readLeadingInteger ("\t+8 9"), 8);
    EXPECT_EQ (CommandLineOptions::readLeadingInteger ("- 3"), 0);
    EXPECT_EQ (CommandLineOptions::readLeadingInteger (""), 0);
}

TEST (CommandLineOptions, UnattendedAnOutputNumberThatIsNotOneIsRefusedNotTakenAsPortOne)
{
    // Read as 1, these would send the firmware to whatever port the system lists first.
    const std::pair<const char*, bool> cases[] = {
        { "--autoupdate", true },                   // no --outputid at all: the first port
        { "--autoupdate --outputid 3", true },
        { "--autoupdate --outputid    +7", true },
        { "--autoupdate --outputid 0", false },
        { "--autoupdate --outputid -5", false },
        { "--autoupdate --outputid abc", false },
        { "--autoupdate --outputid=4", false },
        { "--autoupdate --outputid", false },
        { "--autoupdate --outputid2", false },
        { "--outputid 0", true },                    // read only with --autoupdate
    };

    // outputIdValid holds when --outputid is absent or followed by a blank and a positive number,
    // as with +7; =4, a missing number, a glued digit, 0, -5 and letters are refused. Without
    // --autoupdate the option is not read, so that line counts as valid.
    for (const auto& [commandLine, valid] : cases)
        EXPECT_EQ (CommandLineOptions::parse (commandLine).outputIdValid, valid) << commandLine;
}

//==============================================================================
namespace
{
    /** The options that end the start without a window, and --output's name. */
    struct WindowlessCase
    {
        const char* name;
        const char* commandLine;   // UTF-8
        // Whether -h or --help, -V or --version, and --check were found.
        bool help, version, check;
        const char* outputName;    // nullptr: no --output read
        const char* fileName = "";
        // Whether --outputid was given; --output must never set it.
        bool hasOutputId = false;
        // Whether --history was found before any --file.
        bool history = false;
    };

    std::ostream& operator<< (std::ostream& out, const WindowlessCase& c) { return out << c.commandLine; }

    // Short options match only as a word of their own and in either case. --output takes one word
    // or one quoted string as the port name and keeps its case. An option or an equals sign
    // straight after it leaves the name empty while hasOutputName still holds.
    const WindowlessCase windowlessCases[] = {
        { "Nothing", "--autoupdate --outputid 2", false, false, false, nullptr, "", true },
        { "Help", "--help", true, false, false, nullptr },
        { "HelpShort", "-h", true, false, false, nullptr },
        { "HelpInCapitals", "--HELP", true, false, false, nullptr },
        { "HelpShortInCapitals", "-H", true, false, false, nullptr },
        { "HelpLetterAfterIsNoMatch", "--helpful", false, false, false, nullptr },
        { "ShortHelpMustStandAlone", "--h x-h -hx", false, false, false, nullptr },
        { "Version", "--version", false, true, false, nullptr },
        { "VersionShort", "-V", false, true, false, nullptr },
        { "VersionShortAnyCase", "-v", false, true, false, nullptr },
        { "Check", "--check", false, false, true, nullptr },
        { "CheckWithFile", "--Check --file /tmp/p.syx", false, false, true, nullptr, "/tmp/p.syx" },
        { "AllTogether", "--check -h --version", true, true, true, nullptr },
        { "History", "--History", false, false, false, nullptr, "", false, true },
        { "HistoryLetterAfterIsNoMatch", "--historyx", false, false, false, nullptr },
        { "HistoryInThePathIsThePath", "--file /tmp/--history", false, false, false, nullptr, "/tmp/--history" },

        // After --file everything is the path: a file called --help is checked, not helped.
        { "HelpInThePathIsThePath", "--check --file --help", false, false, true, nullptr, "--help" },
        { "FolderCalledVersion", "--file /tmp/--version/p.syx", false, false, false, nullptr, "/tmp/--version/p.syx" },
        { "ShortOptionsInThePath", "--file /tmp/a -h -V.syx", false, false, false, nullptr, "/tmp/a -h -V.syx" },
        { "QuotedPathCalledHelp", "--file \"--help\"", false, false, false, nullptr, "--help" },

        // --output NAME, read with --autoupdate only, never taken for --outputid.
        { "OutputName", "--autoupdate --output VirMIDI", false, false, false, "VirMIDI" },
        { "OutputNameQuotedWithBlanks", "--autoupdate --output \"Corvane Chorus MIDI 1\" --file x.syx", false, false, false,
          "Corvane Chorus MIDI 1", "x.syx" },
        { "OutputNameInCapitalsKeepsItsCase", "--AUTOUPDATE --OUTPUT Pedal", false, false, false, "Pedal" },
        { "OutputNameNonAscii", "--autoupdate --output Pedal\xc3\xbc" "ber", false, false, false, "Pedal\xc3\xbc" "ber" },
        { "OutputNameWithoutAutoUpdateIsNotRead", "--output Pedal", false, false, false, nullptr },
        { "OutputIdIsNotOutput", "--autoupdate --outputid 2", false, false, false, nullptr, "", true },
        { "OutputWithOutputId", "--autoupdate --outputid 2 --output Pedal", false, false, false, "Pedal", "", true },
        { "OutputWithoutName", "--autoupdate --output", false, false, false, "" },
        { "OutputFollowedByAnOption", "--autoupdate --output --file x.syx", false, false, false, "", "x.syx" },
        { "OutputWithEqualsHasNoName", "--autoupdate --output=Pedal", false, false, false, "" },
        // What --output names is a port's name, never an option, with --autoupdate or not.
        { "OptionsInsideTheOutputNameAreItsName", "--autoupdate --output \"Pedal -V --check --history\" -h", true, false, false,
          "Pedal -V --check --history" },
        { "OptionsInsideAnUnreadOutputName", "--output \"Pedal -h --version\"", false, false, false, nullptr },
        { "OutputInThePathIsThePath", "--autoupdate --file /tmp/--output x", false, false, false, nullptr, "/tmp/--output x" },
    };

    class WindowlessOptionsTable : public ::testing::TestWithParam<WindowlessCase> {};
} // namespace

TEST_P (WindowlessOptionsTable, AreFoundBeforeTheFileOnly)
{
    const auto& c = GetParam();
    const auto options = CommandLineOptions::parse (utf8 (c.commandLine));

    EXPECT_EQ (options.help, c.help);
    EXPECT_EQ (options.version, c.version);
    EXPECT_EQ (options.check, c.check);
    // hasOutputName follows whether the row expects a name at all, an empty one included.
    EXPECT_EQ (options.hasOutputName, c.outputName != nullptr);
    EXPECT_EQ (options.outputName, utf8 (c.outputName != nullptr ? c.outputName : ""));
    EXPECT_EQ (options.fileName, utf8 (c.fileName));
    EXPECT_EQ (options.hasOutputId, c.hasOutputId);
    EXPECT_EQ (options.history, c.history);
}

// Row names become test names, so they are kept to letters and digits.
INSTANTIATE_TEST_SUITE_P (CommandLineOptions, WindowlessOptionsTable, ::testing::ValuesIn (windowlessCases),
                          [] (const ::testing::TestParamInfo<WindowlessCase>& info) { return std::string (info.param.name); });
