/*
 * Turns a name typed on the command line into a 1-based port number: a case-insensitive exact
 * match wins, then a single partial match; a tie or a miss returns 0 with a message listing the
 * candidates or every port.
 */
#include "OutputNameMatcher.h"

OutputNameMatcher::Match OutputNameMatcher::find (const juce::StringArray& portNames, const juce::String& wanted)
{
    if (wanted.isEmpty())
        return {0, "--output needs the name of a MIDI output (--list-outputs shows them)"};

    juce::Array<int> exact, containing, all;

    for (int i = 0; i < portNames.size(); ++i)
    {
        all.add (i);

        // An exact name is never also counted as containing, so "Synth" among "Synth" and "Synth
        // 2" picks port 1.
        if (portNames[i].equalsIgnoreCase (wanted))
            exact.add (i);
        else if (portNames[i].containsIgnoreCase (wanted))
            containing.add (i);
    }

    if (exact.size() == 1)
        return {exact.getFirst() + 1, {}};

    // Two identical devices share a name: only their numbers tell them apart.
    if (exact.size() > 1)
        return {0, "several MIDI outputs are named \"" + wanted + "\": " + describe (portNames, exact) + " (choose one with --outputid)"};

    if (containing.size() == 1)
        return {containing.getFirst() + 1, {}};

    if (containing.size() > 1)
        return {0, "several MIDI outputs match \"" + wanted + "\": " + describe (portNames, containing) + " (give more of the name)"};

    // With no ports at all, this separate wording replaces an empty list of outputs.
    if (portNames.isEmpty())
        return {0, "there is no MIDI output named \"" + wanted + "\" (there is no MIDI output at all)"};

    return {0, "there is no MIDI output named \"" + wanted + "\" (the MIDI outputs are " + describe (portNames, all) + ")"};
}

juce::String OutputNameMatcher::describe (const juce::StringArray& portNames, const juce::Array<int>& indices)
{
    juce::StringArray listed;

    // Printed 1-based like outputId, so index 2 shows as 3 "Name".
    for (auto index : indices)
        listed.add (juce::String (index + 1) + " \"" + portNames[index] + "\"");

    return listed.joinIntoString (", ");
}
