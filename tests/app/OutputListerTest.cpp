/*
 * Tests OutputLister::write: it prints each MIDI output as its number, a tab and its name, with
 * numbers that select the same port in MidiInterfaceClass. It prints nothing when there are no
 * outputs. It sends the provider's no-outputs reason to the error stream only when the list is
 * empty.
 */
#include <gtest/gtest.h>

#include "app/OutputLister.h"
#include "midi/MidiInterfaceClass.h"
#include "support/FakeMidiPortProvider.h"

#include <sstream>

TEST (OutputLister, NumbersEachOutputAsTheSelectorDoes)
{
    // The third name holds UTF-8 bytes, which must come out unchanged.
    const juce::StringArray names { "Midi Through Port-0", "VirMIDI 0-0", juce::String (juce::CharPointer_UTF8 ("Pedal \xc3\xbc" "ber USB")) };
    FakeMidiPortProvider ports { names, { "an input" } };

    std::ostringstream out;
    OutputLister::write (out);

    EXPECT_EQ (out.str(), "1\tMidi Through Port-0\n2\tVirMIDI 0-0\n3\tPedal \xc3\xbc" "ber USB\n");

    // The number printed is the one that opens that port.
    for (int number = 1; number <= names.size(); ++number)
    {
        // A new interface for each number, so the only open port is the one that number selected.
        MidiInterfaceClass midiInterface (true, false);
        midiInterface.selectOutputDevice (number);
        // Number n opens names[n - 1]: numbering starts at 1.
        EXPECT_EQ (ports.getOpenOutputs(), juce::StringArray (names[number - 1])) << number;
    }
}

TEST (OutputLister, PrintsNothingWithoutOutputs)
{
    // Inputs alone print nothing, because only outputs are listed.
    FakeMidiPortProvider ports { {}, { "an input" } };

    std::ostringstream out;
    OutputLister::write (out);

    EXPECT_EQ (out.str(), "");
}

TEST (OutputLister, SaysInOneLineWhyAMachineHasNoOutputs)
{
    FakeMidiPortProvider ports { {} };
    ports.noOutputsReason = "this computer has no MIDI system to send through (the ALSA sequencer, /dev/snd/seq, is missing)";

    std::ostringstream out, errors;
    // The overload that also takes an error stream.
    OutputLister::write (out, errors);

    EXPECT_EQ (out.str(), "");
    EXPECT_EQ (errors.str(), "No MIDI outputs: " + ports.noOutputsReason.toStdString() + "\n");

    // Ports listed need no reason, even where the provider has one.
    FakeMidiPortProvider some { { "A" } };
    // A reason set while ports exist is never written.
    some.noOutputsReason = "never said";
    std::ostringstream someOut, someErrors;
    OutputLister::write (someOut, someErrors);
    EXPECT_EQ (someOut.str(), "1\tA\n");
    EXPECT_EQ (someErrors.str(), "");
}
