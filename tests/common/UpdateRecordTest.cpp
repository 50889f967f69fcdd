/*
 * Tests UpdateRecord, which appends JSON lines to a record file: begin writes a "started" line
 * with the transfer's details and returns an id, and end writes an "ended" line with that id, the
 * outcome, a reason and the bytes taken. Once the file passes its size limit, the next begin moves
 * it aside as the single old file. When the folder cannot be made, nothing is said unless the
 * global autoUpdate is set, and then one line goes to standard error however many entries fail.
 * The helpers read a file back line by line and capture std::cerr for the length of a scope.
 */
#include <gtest/gtest.h>

#include "common/AutoUpdate.h"
#include "common/UpdateRecord.h"

#include <iostream>
#include <sstream>

namespace
{
// Blank lines, including the empty one after the final line break, are dropped before each
// remaining line is parsed on its own.
juce::Array<juce::var> linesOf (const juce::File& file)
{
    juce::Array<juce::var> lines;
    juce::StringArray texts;
    texts.addLines (file.loadFileAsString());
    texts.removeEmptyStrings();

    for (const auto& text : texts)
        lines.add (juce::JSON::parse (text));

    return lines;
}

/** Whatever is written to standard error meanwhile. */
struct CapturedStandardError
{
    // std::cerr writes into the string stream until the destructor puts the previous buffer back,
    // so the capture lasts exactly as long as this object.
    CapturedStandardError() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~CapturedStandardError() { std::cerr.rdbuf (previous); }
    std::string text() const { return captured.str(); }

    std::ostringstream captured;
    std::streambuf* previous;
};

UpdateRecord::Transfer someTransfer()
{
    // The hash is 64 characters, the length of a hex SHA-256, and the path contains a space.
    return {"Orvid version 1.1.01 - R272", "/home/anna/pedal v2.syx", 243212, juce::String::repeatedString ("ab", 32),
            "Corvane Chorus MIDI 1"};
}
} // namespace

//==============================================================================
class UpdateRecordTest : public ::testing::Test
{
protected:
    juce::TemporaryFile folder;
    // A folder two levels below a temporary path that does not exist yet, so the record has to
    // create it.
    UpdateRecord record {folder.getFile().getChildFile ("state").getChildFile ("firmhold")};
};

TEST_F (UpdateRecordTest, ATransferLeavesAStartBeforeItsFirstByteAndAnEndThatSharesItsId)
{
    const auto id = record.begin (someTransfer());

    // Alone, the start already says what was about to go where: a transfer cut off here
    // leaves exactly this.
    auto lines = linesOf (record.getFile());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0]["record"], "started");
    EXPECT_EQ (lines[0]["id"], id);
    EXPECT_EQ (lines[0]["firmhold"], JUCE_APPLICATION_VERSION_STRING);
    EXPECT_EQ (lines[0]["image"], "Orvid version 1.1.01 - R272");
    EXPECT_EQ (lines[0]["file"], "/home/anna/pedal v2.syx");
    EXPECT_EQ ((juce::int64) lines[0]["bytes"], 243212);
    EXPECT_EQ (lines[0]["sha256"].toString().length(), 64);
    EXPECT_EQ (lines[0]["port"], "Corvane Chorus MIDI 1");

    // Local time to the millisecond, with its offset written out (also "+00:00", never "Z").
    const auto started = lines[0]["time"].toString();
    // The last six characters must be an offset such as "+01:00".
    const auto offset = started.getLastCharacters (6);
    EXPECT_TRUE (offset.containsOnly ("+-:0123456789") && offset[3] == ':' && (offset[0] == '+' || offset[0] == '-')) << started;
    // After the first dot come three digits of milliseconds and then the six-character offset.
    EXPECT_EQ (started.fromFirstOccurrenceOf (".", false, false).length(), 3 + 6) << started;
    const auto parsed = juce::Time::fromISO8601 (started);
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - parsed).inSeconds()), 60.0) << started;

    record.end (id, UpdateRecord::Outcome::failed, "the device was disconnected", 100147);
    lines = linesOf (record.getFile());
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[1]["record"], "ended");
    EXPECT_EQ (lines[1]["id"], id);
    EXPECT_EQ (lines[1]["outcome"], "failed");
    EXPECT_EQ (lines[1]["reason"], "the device was disconnected");
    EXPECT_EQ ((juce::int64) lines[1]["bytesTaken"], 100147);
}

TEST_F (UpdateRecordTest, EntriesAreAppendedAndTheRecordRotatesPastItsSizeKeepingOneOldFile)
{
    static_assert (UpdateRecord::rotateAt == 1024 * 1024);

    // A small record, so that it is moved aside twice within a few entries.
    constexpr juce::int64 limit = 4096;
    UpdateRecord smallRecord (folder.getFile().getChildFile ("small"), limit);
    int entries = 0;
    juce::String lastId;

    // Loops until one rotation has happened and the new current file has itself reached the limit,
    // so that the next begin must rotate a second time; the bound of 200 entries stops a record
    // that never rotates.
    while (! smallRecord.getOldFile().existsAsFile() || smallRecord.getFile().getSize() < limit)
    {
        lastId = smallRecord.begin (someTransfer());
        smallRecord.end (lastId, UpdateRecord::Outcome::completed, {}, 243212);
        ASSERT_LT (++entries, 200);
    }

    const auto oldFirst = linesOf (smallRecord.getOldFile()).getFirst()["id"];
    lastId = smallRecord.begin (someTransfer());
    smallRecord.end (lastId, UpdateRecord::Outcome::completed, {}, 243212);

    // Rotated when the next entry began, never between an entry's two lines.
    const auto current = linesOf (smallRecord.getFile());
    // Only the last entry's two lines are left in the current file.
    ASSERT_EQ (current.size(), 2);
    EXPECT_EQ (current[0]["id"], lastId);
    EXPECT_EQ (current[1]["id"], lastId);
    EXPECT_NE (linesOf (smallRecord.getOldFile()).getFirst()["id"], oldFirst);
    // The old file is at least the limit, because it is moved only after reaching it, and under
    // one more entry beyond that.
    EXPECT_GE (smallRecord.getOldFile().getSize(), limit);
    EXPECT_LT (smallRecord.getOldFile().getSize(), limit + 1024);
    // The second rotation replaced the old file instead of keeping a third one.
    EXPECT_EQ (smallRecord.getFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (UpdateRecordTest, AnUnwritableRecordIsToldOnceOnStandardErrorUnattendedAndNeverInTheWindow)
{
    // A file where the record's folder should be.
    ASSERT_TRUE (record.getFile().getParentDirectory().getParentDirectory().createDirectory());
    // A plain file now stands where the record's folder should be, so creating the folder fails.
    ASSERT_TRUE (record.getFile().getParentDirectory().replaceWithText ("not a folder"));

    {
        CapturedStandardError error;
        record.end (record.begin (someTransfer()), UpdateRecord::Outcome::completed, {}, 1);
        // With autoUpdate unset, a failure to write is not reported at all.
        EXPECT_EQ (error.text(), "");
    }

    // autoUpdate is a global, so it is set back to false before the checks to leave other tests
    // unaffected.
    autoUpdate = true;
    CapturedStandardError error;

    for (int i = 0; i < 3; ++i)
        record.end (record.begin (someTransfer()), UpdateRecord::Outcome::completed, {}, 1);

    autoUpdate = false;
    const auto told = juce::String (error.text());
    EXPECT_TRUE (told.startsWith ("The update is not written to the record of updates in " + record.getFile().getParentDirectory().getFullPathName()))
        << told;
    EXPECT_TRUE (told.contains (": " + record.getFile().getParentDirectory().getFullPathName() + " is a file, where a folder should be")) << told;
    // The only line break is the final one: three failing entries produce a single line.
    EXPECT_EQ (told.indexOfChar ('\n'), told.length() - 1) << told;
}
