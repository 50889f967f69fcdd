/*
 * Tests that UpdateHistory turns the JSON-lines update record into printed text: one line per
 * transfer, oldest first, with each damaged line reported where it stands. A parameterised suite
 * gives describe a list of lines, each tagged with a file name and line number by recordOf, and
 * compares the exact strings it returns. Two further tests go through write, which reads the old
 * file before the current one and streams the result, first on hand-written files and then on
 * files produced by UpdateRecord's begin and end. The expected strings show how a start and an end
 * are paired by their shared id, and how a transfer missing its end or its start is described.
 */
#include <gtest/gtest.h>

#include "common/UpdateHistory.h"
#include "common/UpdateRecord.h"

#include <sstream>

namespace
{
// A start and an end belong together through the id field, not through being adjacent, as the
// interleaving case relies on; an empty file field prints as "(built in)".
const std::string started1 = R"({"record":"started","id":"a1","time":"2026-12-13T10:00:00.000+01:00","firmhold":"1.0","image":"Orvid version 1.1.01 - R272","file":"","bytes":243212,"sha256":"5e","port":"Corvane Chorus MIDI 1"})";
const std::string ended1 = R"({"record":"ended","id":"a1","time":"2026-12-13T10:00:01.000+01:00","outcome":"completed","reason":"","bytesTaken":243212})";
const std::string started2 = R"({"record":"started","id":"b2","time":"2026-12-13T11:00:00.000+01:00","firmhold":"1.0","image":"p2","file":"/home/anna/p2.syx","bytes":1200,"sha256":"77","port":"USB MIDI"})";
// A failed outcome carries a reason, printed in parentheses after it; here the port took 600 of
// the 1200 bytes.
const std::string ended2 = R"({"record":"ended","id":"b2","time":"2026-12-13T11:00:02.000+01:00","outcome":"failed","reason":"the device was disconnected","bytesTaken":600})";

// A paired transfer prints its start time, the outcome, the bytes taken and the end time, then the
// start's image, file, size, hash and port, and finally the version written in the start line.
const juce::String completed1 = "2026-12-13T10:00:00.000+01:00 completed; the port took 243212 bytes; ended 2026-12-13T10:00:01.000+01:00; "
                                "Orvid version 1.1.01 - R272 (built in), 243212 bytes, SHA-256 5e, to Corvane Chorus MIDI 1; Firmhold 1.0";
const juce::String failed2 = "2026-12-13T11:00:00.000+01:00 failed (the device was disconnected); the port took 600 bytes; ended 2026-12-13T11:00:02.000+01:00; "
                             "p2 (/home/anna/p2.syx), 1200 bytes, SHA-256 77, to USB MIDI; Firmhold 1.0";
// What started2 prints as when no ended line with id b2 appears anywhere in the record.
const juce::String unended2 = "2026-12-13T11:00:00.000+01:00 did not end: Firmhold ended during the transfer without a word "
                              "(killed, crashed, or the power went), so the pedal may hold part of the image; "
                              "p2 (/home/anna/p2.syx), 1200 bytes, SHA-256 77, to USB MIDI; Firmhold 1.0";

// One case: the test's name, the raw lines in file order, and the exact lines describe must
// return.
struct HistoryCase
{
    const char* what;
    std::vector<std::string> lines;
    juce::StringArray printed;
};

// Numbers lines from 1, as a file would, so that damaged-line reports can say "line N of
// history.jsonl"; every line gets the same file name.
std::vector<UpdateHistory::Line> recordOf (const std::vector<std::string>& texts)
{
    std::vector<UpdateHistory::Line> lines;

    for (const auto& text : texts)
        lines.push_back ({"history.jsonl", (int) lines.size() + 1, text});

    return lines;
}
} // namespace

//==============================================================================
class HistoryOfRecord : public ::testing::TestWithParam<HistoryCase>
{
};

TEST_P (HistoryOfRecord, PrintsEveryTransferOldestFirstAndEveryDamagedLineWhereItStands)
{
    EXPECT_EQ (UpdateHistory::describe (recordOf (GetParam().lines)), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P (
    UpdateHistory, HistoryOfRecord,
    ::testing::Values (
        HistoryCase {"an empty record", {}, {}},
        HistoryCase {"blank lines only", {"", "  "}, {}},
        HistoryCase {"two whole entries", {started1, ended1, started2, ended2}, {completed1, failed2}},
        HistoryCase {"entries whose lines interleave", {started1, started2, ended2, ended1}, {completed1, failed2}},
        HistoryCase {"a killed transfer", {started1, ended1, started2}, {completed1, unended2}},
        HistoryCase {"an end cut off by a power loss", {started1, ended1, started2, ended2.substr (0, 40)}, {completed1, unended2, "damaged: line 4 of history.jsonl (40 bytes): " + juce::String (ended2.substr (0, 40))}},
        HistoryCase {"garbage between entries", {started1, "not json at all", ended1}, {completed1, "damaged: line 2 of history.jsonl (15 bytes): not json at all"}},
        HistoryCase {"bytes that are not UTF8", {"\xff\xfe{}", started2, ended2}, {"damaged: line 1 of history.jsonl (4 bytes): (not UTF-8 text)", failed2}},
        HistoryCase {"JSON that is not the record's", {"[1,2]", R"({"record":"begun","id":"x"})", R"({"record":"started"})", "42"}, {"damaged: line 1 of history.jsonl (5 bytes): [1,2]", R"(damaged: line 2 of history.jsonl (27 bytes): {"record":"begun","id":"x"})", R"(damaged: line 3 of history.jsonl (20 bytes): {"record":"started"})", "damaged: line 4 of history.jsonl (2 bytes): 42"}},
        HistoryCase {"an end whose start went with the old file", {ended2, started1, ended1}, {"(its start is not in the record) failed (the device was disconnected); the port took 600 bytes; ended 2026-12-13T11:00:02.000+01:00", completed1}},
        HistoryCase {"control characters in a field and in a damaged line",
                     {R"({"record":"started","id":"c","time":"t","firmhold":"1.0","image":"x\u001b[2Jy","file":"","bytes":1,"sha256":"s","port":"p\nq"})",
                      "bell\a\x1b[31m"},
                     {"t did not end: Firmhold ended during the transfer without a word (killed, crashed, or the power went), "
                      "so the pedal may hold part of the image; x?[2Jy (built in), 1 bytes, SHA-256 s, to p?q; Firmhold 1.0",
                      "damaged: line 2 of history.jsonl (10 bytes): bell??[31m"}},
        HistoryCase {"fields missing or of the wrong kind", {R"({"record":"started","id":"d","image":{"a":1}})"}, {"? did not end: Firmhold ended during the transfer without a word (killed, crashed, or the power went), "
                                                                                                                   "so the pedal may hold part of the image; ? (built in), ? bytes, SHA-256 ?, to ?; Firmhold ?"}}),
    [] (const ::testing::TestParamInfo<HistoryCase>& testInfo)
    {
        // Test names may only hold letters, digits and underscores, so spaces and the apostrophe
        // in "the record's" are replaced.
        return juce::String (testInfo.param.what).replaceCharacter (' ', '_').replaceCharacter ('\'', '_').toStdString();
    });

//==============================================================================
TEST (UpdateHistory, ReadsTheOldFileBeforeTheCurrentOneAndALastLineWithoutItsBreak)
{
    // The folder is created only after the record is constructed; the record is used here just for
    // its two file paths.
    const juce::TemporaryFile folder;
    UpdateRecord record (folder.getFile());
    ASSERT_TRUE (folder.getFile().createDirectory());
    ASSERT_TRUE (record.getOldFile().replaceWithText (started1 + "\n" + ended1 + "\n"));
    // The current file lacks a final line break, and its last line must still be read as a whole
    // entry.
    ASSERT_TRUE (record.getFile().replaceWithText (started2 + "\n" + ended2));

    std::ostringstream out;
    UpdateHistory::write (out, record.getOldFile(), record.getFile());
    EXPECT_EQ (out.str(), (completed1 + "\n" + failed2 + "\n").toStdString());

    // Without a record, nothing at all.
    std::ostringstream nothing;
    // When neither file exists, write prints nothing, not even an empty line.
    UpdateHistory::write (nothing, folder.getFile().getChildFile ("none.1"), folder.getFile().getChildFile ("none"));
    EXPECT_EQ (nothing.str(), "");
}

TEST (UpdateHistory, WhatTheRecordWritesReadsBackAsItsOwn)
{
    const juce::TemporaryFile folder;
    UpdateRecord record (folder.getFile());
    // begin returns the id that end must be given for the two lines to pair.
    const auto id = record.begin ({"Orvid version 1.1.01 - R272", "", 243212, "5e", "Corvane Chorus MIDI 1"});
    record.end (id, UpdateRecord::Outcome::stopped, "the window was closed", 1806);

    std::ostringstream out;
    UpdateHistory::write (out, record.getOldFile(), record.getFile());
    const auto printed = juce::String (out.str());
    EXPECT_FALSE (printed.contains ("damaged")) << printed;
    // The times are the current ones, so only the fixed parts of the line are checked.
    EXPECT_TRUE (printed.contains (" stopped (the window was closed); the port took 1806 bytes; ended ")) << printed;
    // The version is the one the application is built with; the macro is a string literal joined
    // to its neighbours.
    EXPECT_TRUE (printed.endsWith ("Orvid version 1.1.01 - R272 (built in), 243212 bytes, SHA-256 5e, to Corvane Chorus MIDI 1; Firmhold " JUCE_APPLICATION_VERSION_STRING "\n"))
        << printed;
}
