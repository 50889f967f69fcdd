/*
 * Turns the two record files into readable lines. write loads the old file and then the current
 * one, splitLines breaks each into numbered lines, and describe pairs each "started" line with the
 * later "ended" line of the same id. Each pair, each unmatched half and each unreadable line
 * becomes one entry. Entries keep the position of their first line, so an update shows where it
 * began even if its end comes much later.
 */
#include "UpdateHistory.h"
#include "CommandLineOptions.h"

#include <map>

namespace
{
/** Shown as read, except what would steer a terminal. */
juce::String printable (const juce::String& text, int maximumLength = 200)
{
    juce::String shown;

    // Both C0 (below 0x20) and C1 (0x7f to 0x9f, including DEL) characters become '?'; everything
    // else passes through as is.
    for (auto character : text)
        shown += (character < 0x20 || (character >= 0x7f && character < 0xa0)) ? (juce::juce_wchar) '?' : character;

    // The cut happens after the replacement, so with the default limit the result is at most 203
    // characters, the "..." included.
    return shown.length() > maximumLength ? shown.substring (0, maximumLength) + "..." : shown;
}

juce::String field (const juce::var& line, const char* name)
{
    const auto& value = line[name];
    // A missing key, an object or an array shows as "?"; a string, a number or a boolean shows
    // through toString.
    return value.isVoid() || value.isObject() || value.isArray() ? juce::String ("?") : printable (value.toString());
}

juce::String damaged (const UpdateHistory::Line& line, const juce::String& what)
{
    return "damaged: line " + juce::String (line.number) + " of " + printable (line.file) + " " + what;
}

/** The record's own line, parsed, or a void var. */
juce::var parseRecordLine (const std::string& bytes)
{
    if (!CommandLineOptions::isWellFormedUtf8 (bytes.data(), bytes.size()))
        return {};

    juce::var parsed;

    // Only a JSON object counts: a line holding an array, a number or a plain string is rejected
    // like unparseable text.
    if (juce::JSON::parse (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()), parsed).failed() || parsed.getDynamicObject() == nullptr)
        return {};

    const auto& kind = parsed["record"];
    const auto& id = parsed["id"];

    // Both the kind and the id must be strings, for example {"record":"ended","id":""} is rejected
    // for its empty id.
    if (!(kind.isString() && (kind == "started" || kind == "ended") && id.isString() && id.toString().isNotEmpty()))
        return {};

    return parsed;
}

juce::String describeStart (const juce::var& start)
{
    const auto file = start["file"].toString();
    // An empty or missing "file" reads as the built-in image.
    return field (start, "image") + (file.isNotEmpty() ? " (" + printable (file) + ")" : juce::String (" (built in)")) + ", " + field (start, "bytes") + " bytes, SHA-256 " + field (start, "sha256") + ", to " + field (start, "port") + "; Firmhold " + field (start, "firmhold");
}

juce::String describeEnd (const juce::var& end)
{
    const auto outcome = field (end, "outcome");
    const auto reason = end["reason"].toString();
    // The reason's parentheses appear only when it is non-empty.
    return outcome + (reason.isNotEmpty() ? " (" + printable (reason) + ")" : juce::String()) + "; the port took " + field (end, "bytesTaken") + " bytes; ended " + field (end, "time");
}

/** A transfer as far as the record tells of it. */
struct Entry
{
    juce::var start, end;
    juce::String damage; // set for a damaged line, which is all this entry is
};
} // namespace

//==============================================================================
std::vector<UpdateHistory::Line> UpdateHistory::splitLines (const juce::String& fileName, const char* data, size_t size)
{
    std::vector<Line> lines;
    size_t lineStart = 0;

    while (lineStart < size)
    {
        auto lineEnd = lineStart;

        // Only '\n' ends a line, so a '\r' before it stays part of the line's bytes.
        while (lineEnd < size && data[lineEnd] != '\n')
            ++lineEnd;

        lines.push_back ({fileName, (int) lines.size() + 1, std::string (data + lineStart, lineEnd - lineStart)});
        // Past a final '\n' the loop stops, so "a\n" gives one line; "a\n\nb" gives three, the
        // middle one empty; no data gives none.
        lineStart = lineEnd + 1;
    }

    return lines;
}

juce::StringArray UpdateHistory::describe (const std::vector<Line>& lines)
{
    std::vector<Entry> entries;
    // A second "started" with the same id takes over this slot: the earlier entry keeps no end and
    // prints as did not end.
    std::map<juce::String, size_t> unended; // id -> its entry, while it waits for its end

    for (const auto& line : lines)
    {
        // Checked before anything makes text of it: the framework reads beyond the end of
        // bytes that are not UTF-8.
        const auto isText = CommandLineOptions::isWellFormedUtf8 (line.bytes.data(), line.bytes.size());

        // Blank lines are skipped rather than reported, yet the numbers from splitLines still
        // match the file's own lines.
        if (isText && juce::String::fromUTF8 (line.bytes.data(), (int) line.bytes.size()).trim().isEmpty())
            continue;

        const auto parsed = parseRecordLine (line.bytes);

        if (parsed.isVoid())
        {
            // A damaged line's text is cut at 80 characters.
            const auto what = isText ? printable (juce::String::fromUTF8 (line.bytes.data(), (int) line.bytes.size()), 80)
                                     : juce::String ("(not UTF-8 text)");
            entries.push_back ({{}, {}, damaged (line, "(" + juce::String ((int) line.bytes.size()) + " bytes): " + what)});
            continue;
        }

        const auto id = parsed["id"].toString();

        if (parsed["record"] == "started")
        {
            unended[id] = entries.size();
            entries.push_back ({parsed, {}, {}});
        }
        else if (const auto found = unended.find (id); found != unended.end())
        {
            // The end fills in its start's entry, and the id leaves the map, so a second "ended"
            // with that id becomes an entry of its own.
            entries[found->second].end = parsed;
            unended.erase (found);
        }
        else
        {
            // Its start went with the oldest record, or was damaged.
            entries.push_back ({{}, parsed, {}});
        }
    }

    juce::StringArray printed;

    for (const auto& entry : entries)
    {
        if (entry.damage.isNotEmpty())
            printed.add (entry.damage);
        else if (entry.start.isVoid())
            printed.add ("(its start is not in the record) " + describeEnd (entry.end));
        else if (entry.end.isVoid())
            printed.add (field (entry.start, "time") + " did not end: Firmhold ended during the transfer without a word " + "(killed, crashed, or the power went), so the pedal may hold part of the image; " + describeStart (entry.start));
        else
            printed.add (field (entry.start, "time") + " " + describeEnd (entry.end) + "; " + describeStart (entry.start));
    }

    return printed;
}

void UpdateHistory::write (std::ostream& out, const juce::File& oldFile, const juce::File& file)
{
    std::vector<Line> lines;

    // The old file comes first, so a transfer started there and ended in the current file still
    // pairs up; numbering restarts at 1 in each file.
    for (const auto& recordFile : {oldFile, file})
    {
        juce::MemoryBlock contents;

        // A missing or unreadable file adds no lines.
        if (recordFile.existsAsFile() && recordFile.loadFileAsData (contents))
            for (auto& line : splitLines (recordFile.getFullPathName(), static_cast<const char*> (contents.getData()), contents.getSize()))
                lines.push_back (std::move (line));
    }

    // toStdString yields UTF-8, which is how every line is printed.
    for (const auto& printedLine : describe (lines))
        out << printedLine.toStdString() << '\n';

    out.flush();
}
