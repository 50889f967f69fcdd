/*
 * Drives the whole application from its command line, attended and unattended, and checks what
 * reaches the user: boxes caught by a recording presenter, lines on std::cerr, the exit status and
 * what the fake MIDI ports were sent. Each test builds an Application with a unique instance key,
 * so runs never meet one another's single-instance rule, then initialises it (or not, for a
 * refused start), runs the message loop for a while and shuts it down. The global autoUpdate flag
 * outlives each Application, so every test that runs with --autoupdate sets it back to false
 * afterwards.
 */
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/StandardError.h"
#include "panel/ContentComp.h"
#include "common/AutoUpdate.h"
#include "support/FakeMidiPortProvider.h"
#include "support/InstanceKey.h"
#include "support/MessageLoop.h"
#include "support/PedalImage.h"
#include "support/RecordingAlertPresenter.h"

#include <atomic>
#include <iostream>
#include <sstream>

namespace
{
    /** Takes what is written to std::cerr for as long as it lives. */
    struct StandardErrorCapture
    {
        // The captured stream is declared before previous, so it already exists when this
        // initialiser hands its buffer to std::cerr; swapping the two fields would hand over a
        // buffer not yet built.
        StandardErrorCapture() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
        // Runs before the members are destroyed, so std::cerr gets its own buffer back before the
        // captured one goes.
        ~StandardErrorCapture() { std::cerr.rdbuf (previous); }

        /** What was written, less the line that says nothing holds the computer still (the
            tests run without logind): that line is no report of how an update ended. */
        std::string reports() const
        {
            // getline drops each newline, so every kept line gets one back, including a last line
            // written without it.
            std::istringstream lines (captured.str());
            std::string line, kept;

            // rfind from position 0 is a starts-with test: a line is dropped only when it begins
            // with the notice, whatever reason follows.
            while (std::getline (lines, line))
                if (line.rfind ("Sleep and shutdown are not held off during the update: ", 0) != 0)
                    kept += line + "\n";

            return kept;
        }

        std::ostringstream captured;
        std::streambuf* previous;
    };

    // name becomes the test's suffix, alertsShown the number of boxes expected and log the
    // expected std::cerr with the hold notice filtered out.
    struct AlertCase
    {
        const char* name;
        const char* commandLine;
        size_t alertsShown;
        const char* log;
    };

    // Failure messages name a case by its command line.
    std::ostream& operator<< (std::ostream& out, const AlertCase& c) { return out << c.commandLine; }

    // The same missing file both ways: unattended gives no box and one line; attended gives one
    // box and no line.
    const AlertCase alertCases[] = {
        // One line, the reason: no box text, and nothing about the built-in image, which an
        // unattended run never sends in place of the file it was given.
        { "UnattendedRunWritesOnlyTheFailure", "--autoupdate --outputid 9 --file /no/such/pedal.syx", 0,
          "Update failed: the firmware file /no/such/pedal.syx was not found\n" },
        { "InteractiveRunLogsNothing", "--outputid 9 --file /no/such/pedal.syx", 1, "" },
    };

    class ApplicationAlerts : public ::testing::TestWithParam<AlertCase>
    {
    protected:
        ~ApplicationAlerts() override { autoUpdate = false; }

        // One fake output, named A; the recording presenter is the current one for the test's
        // whole life, as the last check shows.
        FakeMidiPortProvider ports { { "A" } };
        RecordingAlertPresenter alerts;
    };
} // namespace

TEST_P (ApplicationAlerts, InteractiveRunsShowTheBoxUnattendedOnesWriteOnlyTheFailure)
{
    const auto& c = GetParam();
    // Taken before the Application exists, so everything it writes, start to end, is caught.
    StandardErrorCapture standardError;

    {
        // Scoped, so the Application is destroyed before the checks and anything written while it
        // goes is counted too.
        Application application (c.commandLine, uniqueInstanceKey());
        application.initialise ("text the framework made up, which is not used");
        ASSERT_NE (application.getMainWindow(), nullptr);
        EXPECT_EQ (application.getMainWindow()->getName(), "Corvane Chorus version 1.1.01 - R272");
        // Gives what start-up posted to the message thread time to run, and so to show its box or
        // write its line, before shutdown.
        runMessageLoopFor (20);
        application.shutdown();
    }

    EXPECT_EQ (alerts.alerts.size(), c.alertsShown);
    EXPECT_EQ (standardError.reports(), c.log);
    // The Application left the recording presenter as the current one.
    EXPECT_EQ (&AlertPresenter::getCurrent(), &alerts);
}

// Each case's name becomes its test name, so names must be letters, digits and underscores, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P (Application, ApplicationAlerts, ::testing::ValuesIn (alertCases),
                          [] (const ::testing::TestParamInfo<AlertCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (Application, UnattendedRunRefusesAnotherDevicesFileWithOneLineAndSendsNothing)
{
    FakeMidiPortProvider ports { { "A" } };
    RecordingAlertPresenter alerts;
    StandardErrorCapture standardError;

    // createTempFile only picks an unused name; here it becomes a directory.
    const auto dir = juce::File::createTempFile ("firmhold-app");
    dir.createDirectory();
    const auto file = dir.getChildFile ("synth-dump.syx");
    // One complete message, F0 to F7, that the expected line below names as meant for another
    // device.
    const juce::uint8 synthDump[] = { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 };
    file.replaceWithData (synthDump, sizeof (synthDump));

    {
        // Output numbers start at 1: with the single port A, output 1 exists and output 2 does
        // not.
        Application application ("--autoupdate --outputid 1 --file " + file.getFullPathName(), uniqueInstanceKey());
        application.initialise ({});
        runMessageLoopFor (50);
        application.shutdown();
        EXPECT_EQ (application.getApplicationReturnValue(), Application::updateFailed);
    }

    // This test has no fixture to reset the flag.
    autoUpdate = false;
    dir.deleteRecursively();

    // The reason gives the offset of the refused message in the file and its bytes in hex.
    EXPECT_EQ (standardError.reports(), "Update failed: the firmware file " + file.getFullPathName()
                                                 + " is not firmware for the Corvane Chorus: the message at byte 0"
                                                   " is for another device (F0 43 10 4C 00 00 7E 00 F7)\n");
    EXPECT_TRUE (alerts.alerts.empty());
    // Refused before any send: not one byte reached the port.
    EXPECT_TRUE (ports.getSentMessages().empty());
}

//==============================================================================
struct ExitStatusCase
{
    const char* name;
    const char* commandLine;
    bool holdTheTransfer;  // the window is closed while a message is still being sent
    // The cases tie 0 to a completed update or to a run without one, 1 to a failure and 2 to a
    // window closed before completion.
    int exitStatus;
    const char* standardError;
};

std::ostream& operator<< (std::ostream& out, const ExitStatusCase& c) { return out << c.name; }

class ApplicationExitStatus : public ::testing::TestWithParam<ExitStatusCase>
{
protected:
    ~ApplicationExitStatus() override { autoUpdate = false; }

    FakeMidiPortProvider ports { { "A" } };
    RecordingAlertPresenter alerts;
};

TEST_P (ApplicationExitStatus, TellsHowAnUnattendedUpdateEnded)
{
    const auto& c = GetParam();
    StandardErrorCapture standardError;
    // Lets the held send go once the checks no longer depend on it; the hook also gives way to an
    // exit request on its own thread.
    std::atomic<bool> released { false };

    if (c.holdTheTransfer)
        ports.duringSend = [&] (const juce::String&)
        {
            // Spins inside a send until released or until its thread is asked to exit, whichever
            // comes first.
            while (! released && ! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);
        };

    Application application (c.commandLine, uniqueInstanceKey());
    application.initialise ({});
    // Taken right after initialise and used only while the Application lives.
    auto* protocol = application.getMainWindow()->getContentComp()->getProtocol();

    if (c.holdTheTransfer)
    {
        // Closing only once the thread runs puts the close in the middle of a send.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return protocol->isThreadRunning(); }));
    }
    else if (autoUpdate)
    {
        // A failure is looked for on std::cerr, where an unattended run reports it; the run
        // without --autoupdate waits for neither.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return protocol->getOutcome() == ProtocolBaseClass::Outcome::completed
                                                        || standardError.captured.str().find ("Update failed") != std::string::npos; }));
    }

    runMessageLoopFor (20);
    application.shutdown();   // what closing the window comes to
    // Set only after shutdown, so the held send can end only through the exit request that
    // shutdown's stop of the transfer makes, never by finishing.
    released = true;

    EXPECT_EQ (application.getApplicationReturnValue(), c.exitStatus);
    EXPECT_EQ (standardError.reports(), c.standardError);
    // No case shows a box, not even the run without --autoupdate.
    EXPECT_TRUE (alerts.alerts.empty());
}

INSTANTIATE_TEST_SUITE_P (Application, ApplicationExitStatus,
                          ::testing::Values (ExitStatusCase { "Completed", "--autoupdate --outputid 1", false, 0, "" },
                                             ExitStatusCase { "Failed", "--autoupdate --outputid 2", false, 1,
                                                              "Update failed: there is no MIDI output number 2\n" },
                                             ExitStatusCase { "ClosedBeforeCompletion", "--autoupdate --outputid 1", true, 2, "" },
                                             ExitStatusCase { "ClosedByHandWithoutAutoUpdate", "", false, 0, "" }),
                          [] (const ::testing::TestParamInfo<ExitStatusCase>& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
    // Stands in for the process's standard error as a terminal for its whole life, so the
    // application writes its progress line, here into a string.
    struct FakeTerminal final : public StandardError
    {
        // Restores the one it found, so captures like this must end in the reverse of the order
        // they began.
        explicit FakeTerminal() : previous (&StandardError::getCurrent()) { StandardError::setCurrent (this); }
        ~FakeTerminal() override { StandardError::setCurrent (previous); }

        bool isTerminal() override { return true; }
        std::ostream& getStream() override { return written; }

        StandardError* previous;
        std::ostringstream written;
    };
} // namespace

// Same cases, fields, ports and presenter as the exit-status tests.
class ApplicationTerminalProgress : public ApplicationExitStatus {};

TEST_P (ApplicationTerminalProgress, OnATerminalShowsTheProgressInOneLineThatEndsBeforeAnyReason)
{
    const auto& c = GetParam();
    StandardErrorCapture standardError;
    FakeTerminal terminal;

    // Slow enough for the line to be written over a few times on the way.
    ports.duringSend = [] (const juce::String&) { juce::Thread::sleep (2); };

    Application application (c.commandLine, uniqueInstanceKey());
    application.initialise ({});
    auto* protocol = application.getMainWindow()->getContentComp()->getProtocol();
    // Waits for any outcome, completed or failed.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return protocol->getOutcome() != ProtocolBaseClass::Outcome::none; }));
    runMessageLoopFor (20);
    application.shutdown();
    EXPECT_EQ (application.getApplicationReturnValue(), c.exitStatus);

    const auto written = terminal.written.str();

    if (c.exitStatus == 0)
    {
        // Each reading starts with a carriage return, so it writes over the one before it on the
        // same line.
        EXPECT_EQ (written.rfind ("\rUpdate progress: ", 0), 0u) << written;
        // At least two readings were written, not only the last.
        EXPECT_GE (std::count (written.begin(), written.end(), '\r'), 2) << written;
        // The last reading has the full count and the status on the same line.
        ASSERT_NE (written.rfind ("\rUpdate progress: 100% (243212 of 243212 bytes), Update completed"), std::string::npos) << written;
        EXPECT_EQ (written.back(), '\n');
        // One newline only, at the very end: the line is closed once, after the final status, so
        // any reason that follows starts on a line of its own.
        EXPECT_EQ (std::count (written.begin(), written.end(), '\n'), 1);
    }
    else
    {
        // The failed case never sent anything, so the terminal stream stays empty.
        EXPECT_EQ (written, "") << "nothing was sent: there is no progress to show";
    }

    // The reason goes to std::cerr, not to the terminal stream, and is checked apart from it.
    EXPECT_EQ (standardError.reports(), c.standardError);
}

INSTANTIATE_TEST_SUITE_P (Application, ApplicationTerminalProgress,
                          ::testing::Values (ExitStatusCase { "Completed", "--autoupdate --outputid 1", false, 0, "" },
                                             ExitStatusCase { "Failed", "--autoupdate --outputid 2", false, 1,
                                                              "Update failed: there is no MIDI output number 2\n" }),
                          [] (const ::testing::TestParamInfo<ExitStatusCase>& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (Application, NameVersionAndSingleInstance)
{
    // Never initialised: only the names and the instance rule are read.
    Application application ({}, uniqueInstanceKey());

    EXPECT_EQ (application.getApplicationName(), "Firmhold by Quillon");
    EXPECT_EQ (application.getApplicationVersion(), "1.0");
    // One of the two keeps the single-instance rule: the framework's lock file, or (where
    // that file would be one for every user of the machine) the hand-over's name.
    EXPECT_NE (application.moreThanOneInstanceAllowed(), ! InstanceHandover::keepsTheSingleInstanceRule());
}

TEST (Application, InitialiseShowsTheWindowCentredAndHeldAt650By400)
{
    // No outputs at all; the window is built regardless.
    FakeMidiPortProvider ports;
    RecordingAlertPresenter alerts;
    Application application ({}, uniqueInstanceKey());

    application.initialise ({});
    auto* window = application.getMainWindow();
    ASSERT_NE (window, nullptr);

    // The primary display's user area, which is where the window is expected to be centred.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getBounds(), screen.withSizeKeepingCentre (650, 400));
    // A 4-pixel border on the left, right and bottom and 30 at the top: 650 − 4 − 4 = 642 and 400
    // − 30 − 4 = 366.
    EXPECT_EQ (window->getContentComponent()->getBounds(), juce::Rectangle<int> (4, 30, 642, 366));

    // A 900 by 700 request comes back at 650 by 400: the size is held.
    window->setBoundsConstrained ({ 0, 0, 900, 700 });   // what a drag of the frame asks for
    EXPECT_EQ (window->getWidth(), 650);
    EXPECT_EQ (window->getHeight(), 400);

    application.shutdown();
    // Shutdown drops the window.
    EXPECT_EQ (application.getMainWindow(), nullptr);
}

//==============================================================================
// A start that the single-instance rule refused ends without a window: shutdown comes
// without initialise (the framework's lock), or after an initialise that found another
// instance listening (the hand-over's name).
struct RefusedStartCase
{
    const char* name;
    const char* commandLine;
    int exitStatus;
    const char* standardError;
};

std::ostream& operator<< (std::ostream& out, const RefusedStartCase& c) { return out << c.name; }

class ApplicationRefusedStart : public ::testing::TestWithParam<RefusedStartCase>
{
protected:
    ~ApplicationRefusedStart() override { autoUpdate = false; }
};

// Shut down without initialise, as after a start the framework's lock refused.
TEST_P (ApplicationRefusedStart, HandsOverOrFailsAndSaysWhyInOneLine)
{
    const auto& c = GetParam();
    StandardErrorCapture standardError;

    Application application (c.commandLine, uniqueInstanceKey());
    application.shutdown();

    EXPECT_EQ (application.getApplicationReturnValue(), c.exitStatus);
    // The raw capture, not reports(): no transfer runs, so there is no hold notice to filter out.
    EXPECT_EQ (standardError.captured.str(), c.standardError);
    EXPECT_EQ (application.getMainWindow(), nullptr);
}

// The unquoted words after --file make one name, "pedal v2.syx", as the expected line shows.
INSTANTIATE_TEST_SUITE_P (Application, ApplicationRefusedStart,
                          ::testing::Values (RefusedStartCase { "NoOptionsHandsOverAndEndsWell", "", 0, "" },
                                             RefusedStartCase { "FileIsNotLoadedAndTheStartSaysSo", "--file pedal v2.syx", 1,
                                                                "Firmhold is already running: the firmware file pedal v2.syx"
                                                                " was not loaded (close Firmhold to load it)\n" },
                                             RefusedStartCase { "UnattendedFailsWithoutHandingOver", "--autoupdate --file pedal_v2.syx", 1,
                                                                "Update failed: Firmhold is already running (close it and try again)\n" }),
                          [] (const ::testing::TestParamInfo<RefusedStartCase>& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// What the running window does with a later start's command line.
TEST (Application, ALaterStartsFileIsNamedInABoxBesideTheImageInUseAndNotLoaded)
{
    FakeMidiPortProvider ports { { "A" } };
    RecordingAlertPresenter alerts;

    const auto dir = juce::File::createTempFile ("firmhold-app");
    dir.createDirectory();
    // A real file holding an image, so the running instance can start with a file and not the
    // built-in image.
    const auto image = PedalImage::make (2, 4);
    const auto first = dir.getChildFile ("pedal_v1.syx");
    first.replaceWithData (image.data(), image.size());

    struct Case
    {
        juce::String running, later, message;   // an empty message: no box
    };

    // Built-in image then a file; a file then a quoted path with spaces, named without its quotes;
    // an empty later command line; an unattended later start. The last two show no box.
    const Case cases[] = {
        { "", "--file /fw/pedal_v2.syx",
          "Firmhold is already running with the built-in firmware, Corvane Chorus version 1.1.01 - R272.\n\n"
          "It must be closed to load the firmware file /fw/pedal_v2.syx." },
        { "--file " + first.getFullPathName(), "--file \"/fw/My Pedal/pedal_v2.syx\"",
          "Firmhold is already running with the firmware file " + first.getFullPathName() + ".\n\n"
          "It must be closed to load the firmware file /fw/My Pedal/pedal_v2.syx." },
        { "", "", "" },
        { "", "--autoupdate --file /fw/pedal_v2.syx", "" },
    };

    for (const auto& c : cases)
    {
        // Names the failing case in each message, since one test runs all four.
        SCOPED_TRACE (c.running + " | " + c.later);
        // Cleared for each case, so the count checks only this case's boxes.
        alerts.alerts.clear();

        Application application (c.running, uniqueInstanceKey());
        application.initialise ({});
        ASSERT_NE (application.getMainWindow(), nullptr);

        application.anotherInstanceStarted (c.later);
        application.anotherInstanceStarted (c.later);   // a second one while the first is pending: one box
        // Lets the posted box, if any, reach the presenter.
        runMessageLoopFor (50);

        // The window's image stays what it was.
        EXPECT_EQ (application.getMainWindow()->getContentComp()->getFirmwareFilePath(),
                   c.running.isEmpty() ? juce::String() : first.getFullPathName());

        if (c.message.isEmpty())
        {
            EXPECT_TRUE (alerts.alerts.empty());
        }
        else
        {
            // ASSERT, so alerts[0] below is read only when it exists.
            ASSERT_EQ (alerts.alerts.size(), 1u);
            EXPECT_EQ (alerts.alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (alerts.alerts[0].title, "Firmhold is already running");
            EXPECT_EQ (alerts.alerts[0].message, c.message);
        }

        application.shutdown();
    }

    // The unattended later start may have set the flag; it is reset after the loop, not per case.
    autoUpdate = false;
    dir.deleteRecursively();
}
