/*
 * Checks how the Linux side names whoever holds a busy raw MIDI output, and what a failed open or
 * a missing sequencer tells the user. findOwner reads an output's Owner PID from a card's /proc
 * text. describeBusy combines that owner, the process's /proc/PID/comm name and the sequencer
 * connections into the device into one reason. FixtureSource supplies the /proc files and
 * connections, so describeBusy sees only what each case puts in. The last test runs only where
 * /dev/snd/seq is absent.
 */
#include <gtest/gtest.h>

#include "midi/SystemMidiOutput.h"
#include "midi/linux/AlsaErrors.h"
#include "midi/linux/AlsaRawMidiDevice.h"
#include "midi/linux/RawMidiHolder.h"

#include <cerrno>
#include <map>

namespace
{
    // /proc/asound/card2/midi0 of a USB-MIDI pedal whose output and input PipeWire's bridge
    // holds (as Linux 6.1 writes it); the Owner PID is put in.
    juce::String procText (const juce::String& outputOwner, const juce::String& inputOwner = {})
    {
        // The header and the output and input sections are always written. An empty owner leaves
        // its section without an Owner PID line, which is how a free output looks.
        juce::String text ("Corvane Chorus\n\nOutput 0\n  Tx bytes     : 0\n");

        if (outputOwner.isNotEmpty())
            text << "  Owner PID    : " << outputOwner << "\n  Mode         : native\n  Buffer size  : 4096\n  Avail        : 4096\n";

        text << "Input 0\n  Rx bytes     : 0\n";

        if (inputOwner.isNotEmpty())
            text << "  Owner PID    : " << inputOwner << "\n  Buffer size  : 4096\n  Avail        : 0\n  Overruns     : 0\n";

        return text;
    }

    // Stands in for the filesystem and the sequencer. A path not put in files reads as nullopt,
    // like an unreadable or absent file. connectionsInto also checks that describeBusy asks about
    // card 2, device 0, subdevice 0, the values passed to it below.
    class FixtureSource final : public RawMidiHolder::Source
    {
    public:
        std::map<juce::String, juce::String> files;
        std::vector<RawMidiHolder::Connection> connections;

        std::optional<juce::String> readText (const juce::String& path) override
        {
            const auto found = files.find (path);
            return found != files.end() ? std::optional<juce::String> (found->second) : std::nullopt;
        }

        std::vector<RawMidiHolder::Connection> connectionsInto (int card, int device, int subdevice) override
        {
            EXPECT_EQ (card, 2);
            EXPECT_EQ (device, 0);
            EXPECT_EQ (subdevice, 0);
            return connections;
        }
    };

    // The first two values appear in the reasons as client:port (144:0, 14:0). The last three give
    // the 24:0 destination in the aconnect commands. The bridge's fifth value equals the owner PID
    // 168 used in its cases; the through port's is -1.
    const RawMidiHolder::Connection pipeWireBridge { 144, 0, "PipeWire-RT-Event", "input", 168, 24, 0 };
    const RawMidiHolder::Connection midiThrough { 14, 0, "Midi Through", "Midi Through Port-0", -1, 24, 0 };
} // namespace

TEST (RawMidiHolder, FindsTheOutputsOwnerInTheCardsProcText)
{
    // An owned input alone is no owner, and neither is an output number the text lacks. Empty text
    // and a non-numeric PID such as "none" also give nullopt.
    EXPECT_EQ (RawMidiHolder::findOwner (procText ("168", "168"), 0), 168);
    EXPECT_EQ (RawMidiHolder::findOwner (procText ("286"), 0), 286);
    EXPECT_EQ (RawMidiHolder::findOwner (procText ({}, "168"), 0), std::nullopt) << "only the input is open";
    EXPECT_EQ (RawMidiHolder::findOwner (procText ({}), 0), std::nullopt);
    EXPECT_EQ (RawMidiHolder::findOwner (procText ("168"), 1), std::nullopt) << "there is no output 1";
    EXPECT_EQ (RawMidiHolder::findOwner ("", 0), std::nullopt);
    EXPECT_EQ (RawMidiHolder::findOwner ("x\n\nOutput 0\n  Owner PID    : none\n", 0), std::nullopt);

    // A card with two outputs: each subdevice's own fields.
    const juce::String two ("Two\n\nOutput 0\n  Tx bytes     : 0\nOutput 1\n  Tx bytes     : 5\n  Owner PID    : 77\n");
    // Output 1's Owner PID comes after output 0's heading, so a search that took the first Owner
    // PID after "Output 0" would wrongly give 77 here.
    EXPECT_EQ (RawMidiHolder::findOwner (two, 0), std::nullopt);
    EXPECT_EQ (RawMidiHolder::findOwner (two, 1), 77);
}

TEST (RawMidiHolder, NamesTheHolderAndTheWayOut)
{
    struct Case
    {
        const char* what;
        juce::String proc;                              // empty: the /proc text cannot be read
        std::map<juce::String, juce::String> processes; // /proc/PID/comm that can be read
        std::vector<RawMidiHolder::Connection> connections;
        // Each part is searched from where the previous one was found, so the order of parts in
        // the reason is checked too.
        juce::StringArray expected; // in the reason, in this order
    };

    const juce::String pipeWireWayOut ("remove those MIDI connections or close those programs, then try again");
    const Case cases[] = {
        { "PipeWire's bridge", procText ("168", "168"), { { "168", "pipewire\n" } }, { pipeWireBridge },
          { ": PipeWire (process id 168) holds it because a MIDI connection is active in PipeWire", pipeWireWayOut } },
        { "PipeWire's bridge of another user (its process cannot be read)", procText ("168"), {}, { pipeWireBridge },
          { ": PipeWire (process id 168) holds it", pipeWireWayOut } },
        { "a program holding the raw device", procText ("286"), { { "286", "amidi\n" } }, {},
          { ": amidi (process id 286) holds it; quit that program and try again" } },
        { "a sequencer connection made by a program that has gone (aconnect)", procText ("290"), {}, { midiThrough },
          { ": the port \"Midi Through Port-0\" of \"Midi Through\" (14:0) is connected to it; removing that connection frees it",
            "aconnect -d 14:0 24:0" } },
        { "two connections, one made by a program still running", procText ("301"), { { "301", "qjackctl\n" } },
          { midiThrough, { 129, 1, "a2j", "a2j:out", 400, 24, 0 } },
          { "the ports \"Midi Through Port-0\" of \"Midi Through\" (14:0), \"a2j:out\" of \"a2j\" (129:1) are connected to it",
            "removing those connections frees it", "aconnect -d 14:0 24:0; aconnect -d 129:1 24:0" } },
        { "a program that has gone, nothing connected", procText ("286"), {}, {}, { " (quit any MIDI application and try again)" } },
        { "another user's program, which cannot be read", procText ("512"), { { "999", "other\n" } }, {},
          { " (quit any MIDI application and try again)" } },
        { "nothing readable at all", {}, {}, {}, { " (quit any MIDI application and try again)" } },
    };

    // The cases run from a fully named holder, through readable connections only, down to nothing
    // readable. The last three must fall back to the generic busy text.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FixtureSource source;
        source.connections = c.connections;

        // With no proc text the file is left out, so readText returns nullopt for it.
        if (c.proc.isNotEmpty())
            source.files["/proc/asound/card2/midi0"] = c.proc;

        // Only the listed PIDs have a comm file. In the other user's case, PID 512 has none while
        // 999 does, so that owner cannot be named.
        for (const auto& [pid, comm] : c.processes)
            source.files["/proc/" + pid + "/comm"] = comm;

        const auto reason = RawMidiHolder::describeBusy (2, 0, 0, source);
        EXPECT_TRUE (reason.startsWith (AlsaErrors::inUse)) << reason;

        auto from = 0;

        for (const auto& part : c.expected)
        {
            // indexOf gives -1 for a missing part, which fails the EXPECT_GE below.
            const auto at = reason.indexOf (from, part);
            EXPECT_GE (at, from) << "\"" << part << "\" not in: " << reason;
            // from moves to the start of the match, not past it, so parts may share text.
            from = juce::jmax (from, at);
        }

        // A fallback must equal the generic text exactly, with no partial detail appended.
        if (c.expected[0].startsWith (" (quit"))
            EXPECT_EQ (reason, AlsaErrors::describeBusy());
    }
}

TEST (RawMidiHolder, AFailedOpenSaysWhyInTheUsersWords)
{
    struct Case
    {
        int error;
        juce::StringArray expected;
    };

    // hw:3,1,0 is card 3, device 1, which the expected texts name as /dev/snd/midiC3D1. EPERM only
    // has to give the permission-denied part.
    const Case cases[] = {
        { -EACCES, { "this user may not use the MIDI output (permission denied on /dev/snd/midiC3D1): ",
                     "access to its MIDI devices", "audio group (sudo usermod -aG audio " } },
        { -EPERM, { "permission denied on /dev/snd/midiC3D1" } },
        { -ENODEV, { "the device was disconnected" } },
        { -ENOENT, { "the device was disconnected" } },
        // No such card on this machine: its holder cannot be read.
        { -EBUSY, { AlsaErrors::describeBusy() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        // EBUSY uses card 99 so that describeBusy finds nothing and returns the generic reason.
        const auto reason = AlsaRawMidiDevice::describeOpenFailure (c.error == -EBUSY ? "hw:99,0,0" : "hw:3,1,0", c.error);

        for (const auto& part : c.expected)
            EXPECT_TRUE (reason.contains (part)) << reason;
    }
}

TEST (SystemMidiOutput, AMachineWithoutASequencerSaysSoAndAlsaPrintsNothing)
{
    if (juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "this machine has an ALSA sequencer";

    SystemMidiOutput::prepare();
    // Capture starts after prepare and covers both the reason and the device listing, so any line
    // printed by ALSA's library during them is caught.
    testing::internal::CaptureStderr();
    const auto why = SystemMidiOutput::whyNoPorts();
    const auto listed = juce::MidiOutput::getAvailableDevices();
    const auto printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ (why, "this computer has no MIDI system to send through (the ALSA sequencer, /dev/snd/seq, is missing)");
    EXPECT_TRUE (listed.isEmpty());
    EXPECT_EQ (printed, "") << "ALSA's own lines reached standard error";
}
