#include "Application.h"
#include "StandardError.h"
#include "common/AlertPresenter.h"
#include "common/AutoUpdate.h"
#include "common/CommandLineOptions.h"
#include "panel/ContentComp.h"

#include <iostream>
#include <utility>

Application::Application (juce::String commandLineToUse, juce::String instanceKeyToUse)
    : commandLine (std::move (commandLineToUse)),
      instanceKey (instanceKeyToUse.isNotEmpty() ? instanceKeyToUse : getApplicationName())
{
}

void Application::initialise (const juce::String&)
{
    // The framework opens a display connection of its own, after the check before the start.
    // Should that one fail (the display went away, or refused another client), the desktop
    // has no screen to place a window on, and the first window would crash the program.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << noDisplayLine << std::endl;
        setApplicationReturnValue (noDisplay);
        startedWithoutDisplay = true;
        quit();
        return;
    }

    // Where the hand-over keeps the single-instance rule, this is where a later start
    // learns that it is one: it ends the way a start the framework refused ends.
    laterStarts = std::make_unique<InstanceHandover> (instanceKey,
                                                       [this] (const juce::String& line) { anotherInstanceStarted (line); });

    if (laterStarts->foundRunningInstance())
    {
        laterStarts = nullptr;
        quit();
        return;
    }

    initialised = true;

    // Unattended, nobody may be there to answer a box; the failure it stands before says
    // why on standard error.
    if (CommandLineOptions::parse (commandLine).autoUpdate)
    {
        unattendedAlerts = std::make_unique<UnattendedAlertPresenter> (AlertPresenter::getCurrent());
        AlertPresenter::setCurrent (unattendedAlerts.get());
    }

    quitSignals = std::make_unique<QuitSignals> ([this] { quitAsTheCloseButtonDoes(); });

    mainWindow = std::make_unique<MainWindow> (commandLine);
    mainWindow->centreWithSize (650, 400);
    mainWindow->setVisible (true);
    mainWindow->setResizeLimits (650, 400, 650, 400);

    // Unattended, the exit status is the report: 0 only once the update has completed.
    if (autoUpdate)
    {
        setApplicationReturnValue (endedBeforeCompletion);

        if (auto* protocol = getProtocol())
        {
            protocol->addChangeListener (this);

            // Someone watching a terminal sees the transfer go; a log gets today's lines only.
            if (auto& standardError = StandardError::getCurrent(); standardError.isTerminal())
                terminalProgress = std::make_unique<TerminalProgress> (*protocol,
                                                                       mainWindow->getContentComp()->getFirmwareImage()->getSize(),
                                                                       standardError.getStream());
        }
    }
}

void Application::shutdown()
{
    // Shut down without initialising: no display for the windows, or another Firmhold holds
    // the single-instance rule (the framework's lock, or on Linux the hand-over's name).
    if (! initialised)
    {
        if (! startedWithoutDisplay)
            endRefusedStart();

        return;
    }

    laterStarts = nullptr;
    cancelPendingUpdate();
    stopTimer();

    if (terminalProgress != nullptr)
        terminalProgress->finish();

    terminalProgress = nullptr;

    if (auto* protocol = getProtocol(); protocol != nullptr && autoUpdate)
    {
        protocol->removeChangeListener (this);

        if (protocol->getOutcome() == ProtocolBaseClass::Outcome::completed)
            setApplicationReturnValue (updateCompleted);
    }

    mainWindow = nullptr;

    if (unattendedAlerts != nullptr)
    {
        AlertPresenter::setCurrent (&unattendedAlerts->getWrapped());
        unattendedAlerts = nullptr;
    }

    // Last: a quit signal that comes while the window goes and the transfer's thread ends
    // is heard (and has nothing left to do), instead of ending the process on the spot
    // with a status that is not the one this run has earned.
    quitSignals = nullptr;
}

void Application::endRefusedStart()
{
    // An unattended start has sent nothing and must not end as if it had done its work.
    const auto options = CommandLineOptions::parse (commandLine);

    if (options.autoUpdate)
    {
        std::cerr << "Update failed: " << alreadyRunningReason << std::endl;
        setApplicationReturnValue (updateFailed);
        return;
    }

    // An interactive start hands its command line over; the running window cannot take
    // another image, so a file given here was not loaded, and this start says so instead
    // of ending as if it had been.
    InstanceHandover::handOver (instanceKey, commandLine);

    if (options.hasFile)
    {
        std::cerr << notLoadedLine (options.fileName) << std::endl;
        setApplicationReturnValue (fileNotLoaded);
    }
}

juce::String Application::notLoadedLine (const juce::String& path)
{
    return "Firmhold is already running: the firmware file " + path + " was not loaded (close Firmhold to load it)";
}

juce::String Application::notLoadedMessage (const juce::String& path) const
{
    juce::String running ("the built-in firmware");

    if (mainWindow != nullptr)
    {
        const auto file = mainWindow->getContentComp()->getFirmwareFilePath();
        running = file.isNotEmpty() ? "the firmware file " + file : running + ", " + mainWindow->getName();
    }

    return "Firmhold is already running with " + running + ".\n\n"
           + "It must be closed to load the firmware file " + path + ".";
}

void Application::anotherInstanceStarted (const juce::String& otherCommandLine)
{
    const auto options = CommandLineOptions::parse (otherCommandLine);

    if (mainWindow == nullptr || options.autoUpdate)
        return;

    // The window comes to the front from a message of its own: starts that arrive together
    // raise it once, and not again within raiseInterval, so that a steady stream of them
    // leaves the window to its user (each raise takes the display a round trip and the
    // keyboard focus, and a click whose press and release it falls between is lost). The
    // box follows from the same message, once the hand-over's callback is over; starts that
    // come while it is open bring the window to the front only (each has written its own
    // line).
    raiseRequested = true;

    if (options.hasFile && ! showingNotLoadedBox)
        laterStartsFile = options.fileName;

    triggerAsyncUpdate();
}

void Application::handleAsyncUpdate()
{
    if (mainWindow == nullptr)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    const auto sinceLastRaise = now - lastRaise;

    if (raiseRequested && raisedOnce && sinceLastRaise < raiseInterval)
    {
        // Raised a moment ago: once more when the interval is over, however many came.
        if (! isTimerRunning())
            startTimer ((int) (raiseInterval - sinceLastRaise));
    }
    else if (raiseRequested)
    {
        raiseRequested = false;
        raisedOnce = true;
        lastRaise = now;

        if (mainWindow->isMinimised())
            mainWindow->setMinimised (false);

        mainWindow->toFront (true);
    }

    if (! laterStartsFile.has_value() || showingNotLoadedBox)
        return;

    const auto file = *std::exchange (laterStartsFile, std::nullopt);
    const juce::ScopedValueSetter<bool> showing (showingNotLoadedBox, true);
    AlertPresenter::getCurrent().showMessageBox (juce::MessageBoxIconType::WarningIcon, notLoadedTitle,
                                                 notLoadedMessage (file));
}

void Application::timerCallback()
{
    stopTimer();
    handleAsyncUpdate();
}

void Application::quitAsTheCloseButtonDoes()
{
    // A request that comes while the window is still being made (a box of the panel's
    // start is open) finds no window yet: the quit alone then ends the start.
    if (auto* protocol = getProtocol())
        protocol->setStopReason ("Firmhold was asked to quit (a signal, or the session ending)");

    if (mainWindow != nullptr)
        mainWindow->closeButtonPressed();
    else
        systemRequestedQuit();
}

BasicSysexProtocolClass* Application::getProtocol() const
{
    if (mainWindow != nullptr)
        if (auto* content = mainWindow->getContentComp())
            return content->getProtocol();

    return nullptr;
}

void Application::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A failed automatic update ends the program with its reason; nobody is there to read
    // the window. (Runs on the message thread, or on the protocol thread under the
    // message-manager lock.)
    auto* protocol = getProtocol();

    if (protocol == nullptr || failureReported || protocol->getOutcome() != ProtocolBaseClass::Outcome::failed)
        return;

    // The outcome is set just before its status text; that text's own message follows.
    const auto status = protocol->getStatusText();

    if (! status.startsWith ("Update failed"))
        return;

    failureReported = true;

    // The progress line ends first, so that the reason has a line of its own.
    if (terminalProgress != nullptr)
        terminalProgress->finish();

    std::cerr << status << std::endl;
    setApplicationReturnValue (updateFailed);
    quit();
}
