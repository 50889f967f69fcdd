/*
 * Checks that a firmware transfer holds off sleep and shutdown through a logind inhibitor for
 * exactly as long as it runs, and that the transfer still works when logind is absent or silent.
 * In the LogindInhibitor cases, hooks on FakeMidiPortProvider (duringSend, duringWaitUntilSent)
 * call HoldWitness::checkNow on the protocol thread. checkNow reads the mock logind's log file and
 * asks the bus through sd-bus ListInhibitors. Once the thread stops, expectReleasedWithinASecondOf
 * polls the log until the release appears and compares its time with the witness's last check.
 * Environment variables set by the driving script decide which suite can pass. The global
 * autoUpdate must be cleared after each case so that later cases run interactive.
 */
#include <gtest/gtest.h>

#include "app/Application.h"
#include "common/AutoUpdate.h"
#include "firmware/FirmwareImage.h"
#include "midi/MidiInterfaceClass.h"
#include "panel/ContentComp.h"
#include "protocol/BasicSysexProtocolClass.h"
#include "protocol/SystemHold.h"
#include "support/FakeMidiPortProvider.h"
#include "support/MessageLoop.h"
#include "support/QuitRecordingApplication.h"
#include "support/RecordingAlertPresenter.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <cstdlib>
#include <mutex>

// Run by logind_hold_test.py, which gives these cases their system bus: a private one with
// python-dbusmock's logind on it (LogindInhibitor), or none at all, or one without logind
// (WithoutLogind).

namespace
{
    // Makes the run unattended for the scope of a case, and clears the flag again even when an
    // ASSERT leaves the test body early.
    struct ScopedAutoUpdate
    {
        ScopedAutoUpdate() { autoUpdate = true; }
        ~ScopedAutoUpdate() { autoUpdate = false; }
    };

    // Its values are subtracted from the log's takenNs and releasedNs, so those comparisons only
    // hold if the log is written with the same steady clock.
    juce::int64 monotonicNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    //==============================================================================
    /** The mock logind's log of inhibitors taken and released (logind_inhibit_log.py). */
    struct InhibitorLog
    {
        struct Inhibitor
        {
            juce::String what, who, why, mode;
            juce::int64 takenNs = 0, releasedNs = 0; // 0: not released
        };

        // With the variable unset, the path is empty, no file exists, and LogindInhibitor::SetUp
        // fails.
        static juce::File file()
        {
            return juce::File (juce::SystemStats::getEnvironmentVariable ("FIRMHOLD_INHIBIT_LOG", {}));
        }

        // Each log line is tab-separated: event, time in ns, inhibitor number from 1, then what,
        // who, why and mode. A "taken" line counts only if it carries the next number in sequence.
        // A "released" line only updates a number already taken, stored at index number - 1. For
        // example, "released\t500\t1" sets inhibitors[0].releasedNs to 500. Blank or unknown lines
        // are skipped, and a missing file gives an empty vector.
        static std::vector<Inhibitor> read()
        {
            std::vector<Inhibitor> inhibitors;
            juce::StringArray lines;
            lines.addLines (file().loadFileAsString());

            for (auto& line : lines)
            {
                const auto fields = juce::StringArray::fromTokens (line, "\t", {});
                const auto number = fields[2].getIntValue();

                if (fields[0] == "taken" && number == (int) inhibitors.size() + 1)
                    inhibitors.push_back ({ fields[3], fields[4], fields[5], fields[6], fields[1].getLargeIntValue() });
                else if (fields[0] == "released" && number >= 1 && number <= (int) inhibitors.size())
                    inhibitors[(size_t) number - 1].releasedNs = fields[1].getLargeIntValue();
            }

            return inhibitors;
        }
    };

    /** What logind's ListInhibitors says, as systemd-inhibit --list shows it: what, who, why
        and mode of each. */
    juce::StringArray listInhibitors()
    {
        // On failure the result is a single entry in parentheses, either "(no system bus)" or the
        // bus error's message, and WithoutLogind relies on that. An empty list means logind
        // answered and listed nothing.
        juce::StringArray list;
        sd_bus* bus = nullptr;

        if (sd_bus_open_system (&bus) < 0)
            return { "(no system bus)" };

        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;

        if (sd_bus_call_method (bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                "ListInhibitors", &error, &reply, "")
            >= 0)
        {
            // Walks the a(ssssuu) reply until the reader returns 0 at the array's end. uid and pid
            // are read only to advance past them.
            sd_bus_message_enter_container (reply, 'a', "(ssssuu)");
            const char *what, *who, *why, *mode;
            uint32_t uid, pid;

            while (sd_bus_message_read (reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0)
                list.add (juce::StringArray { what, who, why, mode }.joinIntoString ("|"));
        }
        else
        {
            list.add (juce::String ("(") + error.message + ")");
        }

        sd_bus_error_free (&error);
        sd_bus_message_unref (reply);
        sd_bus_flush_close_unref (bus);
        return list;
    }

    // Uses the "what|who|why|mode" form that listInhibitors produces, and that
    // expectReleasedWithinASecondOf rebuilds from the log.
    const juce::String expectedInhibitor = "sleep:shutdown:idle|Firmhold|Updating the pedal's firmware|block";

    //==============================================================================
    /** Checks, from inside the transfer, that it is held by exactly one inhibitor, and keeps
        the time of the last check: the transfer had not ended then. */
    struct HoldWitness
    {
        // Both reads happen before the lock is taken, so the mutex covers only the counters and
        // problems. A problem is recorded when the log does not show exactly one unreleased
        // inhibitor, or when logind lists anything but the expected entry. An example problem is
        // "check 2: 0 taken, logind lists []".
        void checkNow()
        {
            const auto inhibitors = InhibitorLog::read();
            const auto listed = listInhibitors();

            const std::lock_guard<std::mutex> lock (mutex);
            ++checks;
            lastCheckNs = monotonicNs();

            if (inhibitors.size() != 1 || inhibitors[0].releasedNs != 0 || listed != juce::StringArray { expectedInhibitor })
                problems.add ("check " + juce::String (checks) + ": " + juce::String ((int) inhibitors.size())
                              + " taken, logind lists [" + listed.joinIntoString (", ") + "]");
        }

        // The test thread reads these fields without the mutex, only after the protocol thread has
        // stopped.
        std::mutex mutex;
        int checks = 0;
        juce::int64 lastCheckNs = 0;
        juce::StringArray problems;
    };

    /** After the transfer's end: the one inhibitor was released within 1 s of the last
        moment the transfer was seen running, and logind lists none. */
    void expectReleasedWithinASecondOf (juce::int64 lastSeenRunningNs)
    {
        std::vector<InhibitorLog::Inhibitor> inhibitors;
        ASSERT_TRUE (runMessageLoopUntil ([&]
        {
            inhibitors = InhibitorLog::read();
            return ! inhibitors.empty() && inhibitors.back().releasedNs != 0;
        }, 10000)) << "the inhibitor was never released";

        // A second inhibitor taken during the run fails the case even if it was released.
        ASSERT_EQ (inhibitors.size(), 1u);
        const auto& inhibitor = inhibitors[0];
        EXPECT_EQ (inhibitor.what + "|" + inhibitor.who + "|" + inhibitor.why + "|" + inhibitor.mode, expectedInhibitor);
        EXPECT_GT (inhibitor.releasedNs, lastSeenRunningNs) << "released while the transfer was still running";
        EXPECT_LE (inhibitor.releasedNs - lastSeenRunningNs, 1'000'000'000) << "released "
            << (inhibitor.releasedNs - lastSeenRunningNs) / 1'000'000 << " ms after the transfer was last seen running";
        EXPECT_TRUE (listInhibitors().isEmpty()) << listInhibitors().joinIntoString (", ").toStdString();
        std::cout << "released " << (inhibitor.releasedNs - lastSeenRunningNs) / 1000 << " us after the transfer was last seen running" << std::endl;
    }

    //==============================================================================
    class LogindInhibitor : public ::testing::Test
    {
    protected:
        // The log file's presence shows the mock logind is up. Its emptiness ensures a case never
        // counts inhibitors left by an earlier one.
        void SetUp() override
        {
            ASSERT_TRUE (InhibitorLog::file().existsAsFile())
                << "needs the mock logind of logind_hold_test.py (FIRMHOLD_INHIBIT_LOG)";
            ASSERT_TRUE (InhibitorLog::read().empty());
        }
    };

    struct TransferEnd
    {
        const char* name;
        // Arranges the end; the witness is asked at the first send and at the transfer's
        // last step before its end.
        std::function<void (FakeMidiPortProvider&, HoldWitness&)> arrange;
        ProtocolBaseClass::Outcome outcome;
    };

    class LogindInhibitorEnd : public LogindInhibitor,
                               public ::testing::WithParamInterface<TransferEnd>
    {
    };
} // namespace

// The first send always triggers one check, and each TransferEnd adds exactly one more, so a
// passing run makes two checks. sends is atomic because duringSend runs on the protocol thread.
TEST_P (LogindInhibitorEnd, HeldFromTheFirstMessageToTheEndThenReleasedWithinASecond)
{
    ScopedAutoUpdate unattended;
    QuitRecordingApplication application;
    FakeMidiPortProvider ports { { "A" } };
    MidiInterfaceClass interface { true, false };
    interface.selectOutputDevice (1);
    runPendingMessages();

    FirmwareImage image;
    HoldWitness witness;
    std::atomic<int> sends { 0 };
    ports.duringSend = [&] (const juce::String&)
    {
        if (++sends == 1)
            witness.checkNow();
    };
    // Must come after duringSend is set, because the "failed" arrangement wraps that handler.
    GetParam().arrange (ports, witness);

    BasicSysexProtocolClass protocol (&interface, &image);
    protocol.startProtocol();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! protocol.isThreadRunning(); }));

    EXPECT_EQ (protocol.getOutcome(), GetParam().outcome);
    EXPECT_EQ (witness.checks, 2);
    EXPECT_TRUE (witness.problems.isEmpty()) << witness.problems.joinIntoString ("; ").toStdString();
    expectReleasedWithinASecondOf (witness.lastCheckNs);
}

INSTANTIATE_TEST_SUITE_P (
    SystemHold, LogindInhibitorEnd,
    ::testing::Values (
        TransferEnd { "completed",
                      [] (FakeMidiPortProvider& ports, HoldWitness& witness)
                      { ports.duringWaitUntilSent = [&witness] (const juce::String&) { witness.checkNow(); }; },
                      ProtocolBaseClass::Outcome::completed },
        TransferEnd { "failed",
                      [] (FakeMidiPortProvider& ports, HoldWitness& witness)
                      {
                          // Send 100 is refused. The wrapper checks at that send, inside
                          // duringSend and before the fake records the refusal, which is the
                          // transfer's last step while it is still running.
                          ports.failSend (100, "the MIDI output refused the data");
                          // A copy of the earlier handler, called first so the first-send check
                          // still happens once ports.duringSend is replaced.
                          auto first = ports.duringSend;
                          ports.duringSend = [&witness, first, n = 0] (const juce::String& port) mutable
                          {
                              first (port);
                              if (++n == 100)
                                  witness.checkNow();
                          };
                      },
                      ProtocolBaseClass::Outcome::failed }),
    [] (const ::testing::TestParamInfo<TransferEnd>& end) { return std::string (end.param.name); });

// Only the first send is held: it checks, waits until the thread is asked to exit, then checks
// again. That second check is therefore the last moment the transfer is known to be running.
// exchange lets any later send return at once.
TEST_F (LogindInhibitor, AnUnattendedTransferStoppedBySigtermReleasesItWithinASecond)
{
    FakeMidiPortProvider ports { { "A" } };
    RecordingAlertPresenter alerts;
    HoldWitness witness;
    std::atomic<bool> sendHeld { false };

    // The send in flight returns once the thread is asked to stop, as a port's does; the
    // transfer is still running until it has returned.
    ports.duringSend = [&] (const juce::String&)
    {
        if (sendHeld.exchange (true))
            return;

        witness.checkNow();
        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
        witness.checkNow();
    };

    Application application ("--autoupdate --outputid 1");
    application.initialise ({});
    auto* protocol = application.getMainWindow()->getContentComp()->getProtocol();
    // Waits until the transfer is inside its held send, so the SIGTERM arrives mid-transfer.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return sendHeld.load(); }));

    // The case then expects the message loop to be told to stop, rather than the process to end.
    std::raise (SIGTERM);

    ASSERT_TRUE (runMessageLoopUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 10000));
    EXPECT_FALSE (protocol->isThreadRunning());
    application.shutdown();
    // Cleared by hand because no ScopedAutoUpdate guards this case.
    autoUpdate = false;

    EXPECT_EQ (application.getApplicationReturnValue(), Application::endedBeforeCompletion);
    EXPECT_EQ (witness.checks, 2);
    EXPECT_TRUE (witness.problems.isEmpty()) << witness.problems.joinIntoString ("; ").toStdString();
    expectReleasedWithinASecondOf (witness.lastCheckNs);
}

//==============================================================================
// No system bus, or one without logind: the transfer goes on as before, and only an
// unattended run says, once, that nothing holds the computer still.
struct AbsenceCase
{
    const char* name;
    bool unattended;
    // The count of non-empty stderr lines over both runs: 1 when unattended and 0 when
    // interactive. This shows the note is not repeated on the second run.
    int expectedLines;
};

class WithoutLogind : public ::testing::TestWithParam<AbsenceCase>
{
};

TEST_P (WithoutLogind, TransfersCompleteAsBeforeAndOnlyUnattendedRunsSaySoOnce)
{
    // Requires that no mock log is set and that listInhibitors returns one parenthesised failure
    // entry. An empty list would instead mean logind answered.
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("FIRMHOLD_INHIBIT_LOG", {}).isEmpty());
    ASSERT_EQ (listInhibitors().size(), 1) << "logind answers here";
    EXPECT_TRUE (listInhibitors()[0].startsWith ("(")) << listInhibitors()[0].toStdString();

    // Reset only after stderr has been captured.
    autoUpdate = GetParam().unattended;
    QuitRecordingApplication application;
    FakeMidiPortProvider ports { { "A" } };
    MidiInterfaceClass interface { true, false };
    interface.selectOutputDevice (1);
    runPendingMessages();
    FirmwareImage image;
    BasicSysexProtocolClass protocol (&interface, &image);

    ::testing::internal::CaptureStderr();

    // Two transfers, one after the other, as a user pressing update again does.
    for (int run = 1; run <= 2; ++run)
    {
        protocol.startProtocol();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! protocol.isThreadRunning(); }));
        runPendingMessages();
        ASSERT_EQ (protocol.getOutcome(), ProtocolBaseClass::Outcome::completed) << "run " << run;
        EXPECT_EQ (protocol.getStatusText(), "Update completed");
    }

    const auto written = juce::String (::testing::internal::GetCapturedStderr());
    autoUpdate = false;

    // Message boundaries are ignored. The joined bytes must equal the image twice, showing the
    // second run resent all of it.
    std::vector<juce::uint8> sent;
    for (auto& message : ports.getSentMessages())
        sent.insert (sent.end(), message.bytes.begin(), message.bytes.end());
    const std::vector<juce::uint8> twice = [&]
    {
        std::vector<juce::uint8> bytes (image.getData(), image.getData() + image.getSize());
        bytes.insert (bytes.end(), image.getData(), image.getData() + image.getSize());
        return bytes;
    }();
    EXPECT_TRUE (sent == twice) << "the port did not get the image twice, byte for byte";

    juce::StringArray lines;
    // trimEnd and removeEmptyStrings keep a trailing newline or blank lines out of the count.
    lines.addLines (written.trimEnd());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), GetParam().expectedLines) << written;

    if (GetParam().expectedLines == 1)
    {
        EXPECT_TRUE (lines[0].startsWith ("Sleep and shutdown are not held off during the update: ")) << lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P (SystemHold, WithoutLogind,
                          ::testing::Values (AbsenceCase { "unattended", true, 1 },
                                             AbsenceCase { "interactive", false, 0 }),
                          [] (const ::testing::TestParamInfo<AbsenceCase>& absence) { return std::string (absence.param.name); });

//==============================================================================
// A bus that accepts the connection and never answers (logind_hold_test.py's SilentBus):
// the hold costs the transfer its deadline at most, and a stop is heard within it.
namespace
{
    class SilentBus : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The file's existence shows the script's silent bus is running. busAccepted then
            // reads whether that bus logged an accepted connection.
            ASSERT_TRUE (acceptedLog().existsAsFile()) << "needs the silent bus of logind_hold_test.py (FIRMHOLD_SILENT_BUS_LOG)";
        }

        static juce::File acceptedLog()
        {
            return juce::File (juce::SystemStats::getEnvironmentVariable ("FIRMHOLD_SILENT_BUS_LOG", {}));
        }

        static bool busAccepted() { return acceptedLog().loadFileAsString().contains ("accepted"); }
    };
} // namespace

TEST_F (SilentBus, AnUnattendedTransferStartsWithinTheDeadlineAndSendsTheWholeImage)
{
    ScopedAutoUpdate unattended;
    QuitRecordingApplication application;
    FakeMidiPortProvider ports { { "A" } };
    MidiInterfaceClass interface { true, false };
    interface.selectOutputDevice (1);
    runPendingMessages();

    // compare_exchange from 0 keeps only the first send's time, because later exchanges find a
    // non-zero value.
    std::atomic<juce::int64> firstSendNs { 0 };
    ports.duringSend = [&] (const juce::String&)
    {
        juce::int64 none = 0;
        firstSendNs.compare_exchange_strong (none, monotonicNs());
    };

    FirmwareImage image;
    BasicSysexProtocolClass protocol (&interface, &image);
    ::testing::internal::CaptureStderr();
    // Taken just before startProtocol, so the bus wait counts toward startedAfterMs.
    const auto startNs = monotonicNs();
    protocol.startProtocol();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! protocol.isThreadRunning(); }, 20000));
    const auto written = juce::String (::testing::internal::GetCapturedStderr());

    EXPECT_EQ (protocol.getOutcome(), ProtocolBaseClass::Outcome::completed);
    EXPECT_TRUE (busAccepted()) << "the transfer never asked the bus";

    // For example, a start at 1,000,000,000 and a first send at 3,100,000,000 give 2100 ms, which
    // is under the 3000 ms bound.
    const auto startedAfterMs = (firstSendNs.load() - startNs) / 1'000'000;
    EXPECT_GT (firstSendNs.load(), 0);
    EXPECT_LT (startedAfterMs, 3000) << "the first message went " << startedAfterMs << " ms after the start";
    std::cout << "silent bus: first message " << startedAfterMs << " ms after the start" << std::endl;

    std::vector<juce::uint8> sent;
    for (auto& message : ports.getSentMessages())
        sent.insert (sent.end(), message.bytes.begin(), message.bytes.end());
    EXPECT_TRUE (sent == std::vector<juce::uint8> (image.getData(), image.getData() + image.getSize()))
        << "the port did not get the image byte for byte";
    EXPECT_TRUE (written.contains ("Sleep and shutdown are not held off during the update: the system bus did not answer within 2 s"))
        << written;
}

// Waits until the bus has accepted the connection, then lets the loop run further with no send
// made, proving the transfer is stuck on the bus. It then requires the run to end within 1000 ms
// of SIGTERM without ever sending.
TEST_F (SilentBus, SigtermASecondIntoTheWaitEndsTheRunWithinASecond)
{
    FakeMidiPortProvider ports { { "A" } };
    RecordingAlertPresenter alerts;
    std::atomic<int> sends { 0 };
    ports.duringSend = [&] (const juce::String&) { ++sends; };

    Application application ("--autoupdate --outputid 1");
    application.initialise ({});
    auto* protocol = application.getMainWindow()->getContentComp()->getProtocol();
    ASSERT_TRUE (runMessageLoopUntil ([] { return busAccepted(); }, 5000));

    // A second into the bus's silence, as someone tired of waiting would.
    runMessageLoopFor (1000);
    ASSERT_EQ (sends.load(), 0) << "the transfer did not wait on the bus";

    const auto signalledNs = monotonicNs();
    std::raise (SIGTERM);
    // Both conditions are required: the stop message alone does not show that the protocol thread
    // has ended.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent()
                                                   && ! protocol->isThreadRunning(); }, 10000));
    const auto endedAfterMs = (monotonicNs() - signalledNs) / 1'000'000;
    application.shutdown();
    autoUpdate = false;

    EXPECT_EQ (application.getApplicationReturnValue(), Application::endedBeforeCompletion);
    EXPECT_LT (endedAfterMs, 1000) << "ended " << endedAfterMs << " ms after SIGTERM";
    EXPECT_EQ (sends.load(), 0) << "a stopped run sent to the pedal";
    std::cout << "silent bus: ended " << endedAfterMs << " ms after SIGTERM" << std::endl;
}
