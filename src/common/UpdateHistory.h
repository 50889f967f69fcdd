#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>
#include <vector>

//==============================================================================
/**
    What --history prints: the record of updates (UpdateRecord), one line per transfer in
    the order they began, newest last, for people to read.

    The record may hold anything by the time it is read (a line cut off by a power loss,
    a hand-edited file, a disk error): a line that is not one of the record's own is shown
    as damaged, where it stands, and the rest is shown as usual. Nothing read is written out
    raw: control characters become '?', so the record cannot drive the terminal.
*/
class UpdateHistory final
{
public:
    /** One line of a record file, without its line break, and where it came from. */
    struct Line
    {
        juce::String file;
        int number = 0; // 1 for the first line of its file
        std::string bytes;
    };

    /** The lines of one record file's contents; a last line without a break is a line too. */
    static std::vector<Line> splitLines (const juce::String& fileName, const char* data, size_t size);

    /** The printed lines for the record's lines, oldest first. */
    static juce::StringArray describe (const std::vector<Line>& lines);

    /** Prints the record kept in these files (the old one first; either may be missing),
        one line each, as UTF-8; nothing when both are empty. */
    static void write (std::ostream& out, const juce::File& oldFile, const juce::File& file);

private:
    UpdateHistory() = delete;
};
