#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "InstanceHandover.h"
#include "MainWindow.h"
#include "QuitSignals.h"
#include "TerminalProgress.h"
#include "UnattendedAlertPresenter.h"

#include <optional>

class BasicSysexProtocolClass;

//==============================================================================
/**
    Firmhold: one instance at a time (per user on Linux), one main window.
*/
class Application final : public juce::JUCEApplication,
                          private juce::ChangeListener,
                          private juce::AsyncUpdater,
                          private juce::Timer
{
public:
    /** commandLine: the program's arguments as one text (CommandLineOptions::fromArguments),
        used in place of the framework's own rendering of them. instanceKey: the name that
        later starts find this instance under; empty for the application's name. */
    explicit Application (juce::String commandLine, juce::String instanceKey = {});

    // Both come from the build (the top-level CMakeLists.txt).
    const juce::String getApplicationName() override { return JUCE_APPLICATION_NAME_STRING; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    /** False where the framework's lock keeps the single-instance rule; where the
        hand-over keeps it (Linux), the framework is told to leave it alone. */
    bool moreThanOneInstanceAllowed() override { return InstanceHandover::keepsTheSingleInstanceRule(); }

    void initialise (const juce::String& frameworkCommandLine) override;
    /** Also where a start that the single-instance rule refused ends (without a window):
        unattended, it ends with updateFailed and alreadyRunningReason; with --file, with
        fileNotLoaded and notLoadedLine; otherwise, handed over, with 0. */
    void shutdown() override;

    /** A later start without --autoupdate brings the window to the front, and one with
        --file is told in a box that its file was not loaded; an unattended one leaves the
        window alone (it ends with a failure of its own). */
    void anotherInstanceStarted (const juce::String& otherCommandLine) override;

    /** What a request to quit from outside does (a signal, the console closed): the same
        as the main window's close button. */
    void quitAsTheCloseButtonDoes();

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    static constexpr const char* alreadyRunningReason = "Firmhold is already running (close it and try again)";

    /** What a later start with --file writes on standard error, one line. */
    static juce::String notLoadedLine (const juce::String& path);

    /** The box of the running window about a later start's file: title and message,
        naming the image the window has and the file it did not load. */
    static constexpr const char* notLoadedTitle = "Firmhold is already running";
    juce::String notLoadedMessage (const juce::String& path) const;

    /** Exit statuses of an automatic update ("--autoupdate"), and of a later start with
        --file, whose file the running Firmhold did not load. */
    enum ExitStatus
    {
        updateCompleted = 0,
        updateFailed = 1,
        endedBeforeCompletion = 2,
        fileNotLoaded = 1,
        noDisplay = 3   // any start: no graphical display could be opened
    };

    static constexpr const char* noDisplayLine = "Firmhold needs a graphical display, but none could be opened for its windows.";

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    BasicSysexProtocolClass* getProtocol() const;
    void endRefusedStart();

    const juce::String commandLine;
    const juce::String instanceKey;
    std::optional<juce::String> laterStartsFile;   // the file of a later start, for the box
    bool raiseRequested = false;
    bool raisedOnce = false;
    juce::uint32 lastRaise = 0;
    static constexpr juce::uint32 raiseInterval = 500;   // ms
    bool showingNotLoadedBox = false;
    std::unique_ptr<UnattendedAlertPresenter> unattendedAlerts;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<InstanceHandover> laterStarts;
    std::unique_ptr<TerminalProgress> terminalProgress;   // unattended, on a terminal only
    bool initialised = false;
    bool startedWithoutDisplay = false;
    bool failureReported = false;

    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Application)
};
