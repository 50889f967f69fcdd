/*
 * Keeps the record of updates as JSON lines appended to one file. begin() writes a started line
 * under a fresh id, and end() writes the outcome under that same id. Both pass through append(),
 * which turns the object into one line, and writeLine(), which does its work under a lock: it
 * checks the folder's ancestors, creates the folder, may rotate the file, then appends and
 * flushes. A failed write never reaches the caller; tellUnwritable() reports it at most once per
 * record. getCurrent() returns the record given to setCurrent(), or else a process-wide record in
 * defaultFolder().
 */
#include "UpdateRecord.h"
#include "AutoUpdate.h"

#include <cstdlib>
#include <iostream>

namespace
{
// The record installed by setCurrent(), not owned; nullptr makes getCurrent() fall back to the
// user's own.
std::atomic<UpdateRecord*> installedRecord {nullptr};

juce::String now()
{
    // Local time with its offset, always written out (also "+00:00"): what the shop's
    // clock said, and still exact.
    const auto time = juce::Time::getCurrentTime();
    // Whole minutes east of UTC, negative to the west: an offset of -19800 seconds gives -330,
    // written as "-05:30" because 330 / 60 = 5 hours and 330 % 60 = 30 minutes.
    const auto offsetMinutes = time.getUTCOffsetSeconds() / 60;
    const auto offset = std::abs (offsetMinutes);
    return time.formatted ("%Y-%m-%dT%H:%M:%S.") + juce::String (time.getMilliseconds()).paddedLeft ('0', 3) + (offsetMinutes < 0 ? "-" : "+") + juce::String (offset / 60).paddedLeft ('0', 2) + ":" + juce::String (offset % 60).paddedLeft ('0', 2);
}

// The var takes shared ownership of the new DynamicObject, and the properties keep the order
// given, so every line of one kind lists its fields in the same order.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* line = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        line->setProperty (name, value);

    return juce::var (line);
}
} // namespace

//==============================================================================
UpdateRecord::UpdateRecord (juce::File folderToUse, juce::int64 rotateAtBytesToUse)
    : folder (std::move (folderToUse)),
      rotateAtBytes (rotateAtBytesToUse)
{
}

const char* UpdateRecord::outcomeName (Outcome outcome) noexcept
{
    // These are the names written in an ended line's outcome field; a value outside the enum also
    // reads "stopped".
    switch (outcome)
    {
        case Outcome::completed:
            return "completed";
        case Outcome::failed:
            return "failed";
        case Outcome::stopped:
            return "stopped";
    }

    return "stopped";
}

juce::String UpdateRecord::begin (const Transfer& transfer)
{
    // The id is made before the write, so it is returned even when the line is dropped.
    const auto id = juce::Uuid().toDashedString();

    append (object ({{"record", "started"},
                     {"id", id},
                     {"time", now()},
                     {"firmhold", JUCE_APPLICATION_VERSION_STRING},
                     {"image", transfer.imageName},
                     {"file", transfer.imageFile},
                     {"bytes", transfer.imageBytes},
                     {"sha256", transfer.imageSha256},
                     {"port", transfer.portName}}),
            true);
    return id;
}

void UpdateRecord::end (const juce::String& id, Outcome outcome, const juce::String& reason, juce::int64 bytesTaken)
{
    // This line never rotates, so it lands in the same file that holds its started line.
    append (object ({{"record", "ended"},
                     {"id", id},
                     {"time", now()},
                     {"outcome", outcomeName (outcome)},
                     {"reason", reason},
                     {"bytesTaken", bytesTaken}}),
            false);
}

void UpdateRecord::append (const juce::var& line, bool mayRotate)
{
    // allOnOneLine keeps each object on a single text line; a failure goes no further than
    // tellUnwritable().
    const auto result = writeLine (juce::JSON::toString (line, true) + "\n", mayRotate);

    if (result.failed())
        tellUnwritable (result);
}

juce::Result UpdateRecord::writeLine (const juce::String& text, bool mayRotate)
{
    // The lock is held across the checks, the rotation and the write, so two lines never
    // interleave and a rotation cannot move the file away in the middle of a write.
    const juce::ScopedLock lock (writeLock);

    // Walks from the folder up to the root, which is its own parent. For /a/b/c with /a/b a
    // regular file, the write fails naming /a/b instead of failing later to create the folder.
    for (auto place = folder; place != place.getParentDirectory(); place = place.getParentDirectory())
        if (place.existsAsFile())
            return juce::Result::fail (place.getFullPathName() + " is a file, where a folder should be");

    if (!folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return made;

    // Only before an entry begins: an entry's two lines stay in one file.
    if (mayRotate && getFile().getSize() >= rotateAtBytes)
        if (!getFile().moveFileTo (getOldFile()))
            return juce::Result::fail ("the full record could not be moved aside to " + getOldFile().getFullPathName());

    // FileOutputStream starts at the end of an existing file, so each line is appended; a missing
    // file is created.
    juce::FileOutputStream out (getFile());

    if (out.failedToOpen())
        return out.getStatus();

    // On the disk before the transfer goes on: a power loss leaves what was written.
    if (!out.writeText (text, false, false, nullptr))
        return juce::Result::fail ("the record could not be written (is the disk full?)");

    out.flush();
    return out.getStatus();
}

void UpdateRecord::tellUnwritable (const juce::Result& why)
{
    // The window says nothing: the update goes on, and a box would only stand in its way.
    if (autoUpdate && !unwritableTold.exchange (true))
        std::cerr << "The update is not written to the record of updates in " << folder.getFullPathName()
                  << ": " << why.getErrorMessage() << std::endl;
}

//==============================================================================
UpdateRecord& UpdateRecord::getCurrent()
{
    if (auto* record = installedRecord.load())
        return *record;

    static UpdateRecord usersRecord (defaultFolder());
    return usersRecord;
}

void UpdateRecord::setCurrent (UpdateRecord* newRecord)
{
    installedRecord = newRecord;
}
