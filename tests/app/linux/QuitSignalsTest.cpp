/*
 * Checks QuitSignals: while an object lives, each SIGTERM, SIGHUP or SIGINT becomes one call of
 * its callback, posted from the handler to the message thread rather than run in it, and the
 * handlers it replaced come back when it is destroyed. The last two tests hold an Application's
 * unattended transfer inside a fake port's send. They check that a SIGTERM ends the run with
 * endedBeforeCompletion and no alert, whether it comes mid-transfer or while shutdown is ending
 * the transfer.
 */
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/QuitSignals.h"
#include "common/AutoUpdate.h"
#include "panel/ContentComp.h"
#include "support/FakeMidiPortProvider.h"
#include "support/InstanceKey.h"
#include "support/MessageLoop.h"
#include "support/RecordingAlertPresenter.h"

#include <atomic>
#include <csignal>

namespace
{
    // Atomic because it is changed inside a signal handler.
    std::atomic<int> signalsSeenByThePreviousHandler { 0 };
    void previousHandler (int) { ++signalsSeenByThePreviousHandler; }
} // namespace

TEST (QuitSignals, EachQuitSignalBecomesOneRequestOnTheMessageThread)
{
    for (const int signal : { SIGTERM, SIGHUP, SIGINT })
    {
        SCOPED_TRACE (signal);
        int requests = 0;
        bool onMessageThread = false;

        QuitSignals signals ([&]
        {
            ++requests;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

        // raise runs the handler on this thread before it returns, so the check right after shows
        // the callback was deferred.
        std::raise (signal);
        EXPECT_EQ (requests, 0) << "the request must wait for the message loop, not run in the handler";

        ASSERT_TRUE (runMessageLoopUntil ([&] { return requests > 0; }, 5000));
        // A further short run lets a second posted request show, should the handler have posted
        // twice.
        runMessageLoopFor (20);
        EXPECT_EQ (requests, 1);
        EXPECT_TRUE (onMessageThread);
    }
}

TEST (QuitSignals, GivesTheSignalsBackWhenItGoes)
{
    struct sigaction action {};
    action.sa_handler = previousHandler;
    sigemptyset (&action.sa_mask);
    struct sigaction saved {};
    // Puts in a plain handler before QuitSignals is made; saved keeps the one from before the
    // test, put back after the signal.
    sigaction (SIGHUP, &action, &saved);

    int requests = 0;
    {
        QuitSignals signals ([&] { ++requests; });
    }

    // QuitSignals is already gone, so this SIGHUP reaches previousHandler and nothing posts a
    // request.
    std::raise (SIGHUP);
    runMessageLoopFor (50);
    sigaction (SIGHUP, &saved, nullptr);

    EXPECT_EQ (signalsSeenByThePreviousHandler.load(), 1);
    EXPECT_EQ (requests, 0);
}

TEST (QuitSignals, SigtermDuringAnUnattendedTransferStopsItAsTheCloseButtonDoes)
{
    FakeMidiPortProvider ports { { "A" } };
    RecordingAlertPresenter alerts;
    std::atomic<bool> sendHeld { false };

    // The send in flight returns once the thread is asked to stop, as a port's does.
    ports.duringSend = [&] (const juce::String&)
    {
        sendHeld = true;
        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
    };

    Application application ("--autoupdate --outputid 1", uniqueInstanceKey());
    application.initialise ({});
    auto* protocol = application.getMainWindow()->getContentComp()->getProtocol();
    // Waits until the transfer's thread sits inside the send, so the signal comes mid-transfer.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return sendHeld.load(); }));

    std::raise (SIGTERM);

    ASSERT_TRUE (runMessageLoopUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 10000));
    // The message loop was stopped only after the transfer's thread had ended.
    EXPECT_FALSE (protocol->isThreadRunning()) << "the quit came before the transfer's thread had ended";
    EXPECT_NE (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);

    application.shutdown();
    // autoUpdate is shared by the whole program and is reset so later tests do not start
    // unattended.
    autoUpdate = false;

    EXPECT_EQ (application.getApplicationReturnValue(), Application::endedBeforeCompletion);
    EXPECT_TRUE (alerts.alerts.empty());
}

TEST (QuitSignals, ASignalWhileTheWindowGoesAndTheTransferEndsIsHeardNotFatal)
{
    FakeMidiPortProvider ports { { "A" } };
    RecordingAlertPresenter alerts;
    std::atomic<bool> sendHeld { false };
    std::atomic<bool> signalled { false };

    // The send in flight ends once the window's going asks the thread to stop; a SIGTERM
    // comes just then. Without a handler in place it would end this process on the spot.
    ports.duringSend = [&] (const juce::String&)
    {
        sendHeld = true;
        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);

        // exchange lets only the first pass raise, so exactly one signal is sent.
        if (! signalled.exchange (true))
            std::raise (SIGTERM);   // handled before raise returns
    };

    Application application ("--autoupdate --outputid 1", uniqueInstanceKey());
    application.initialise ({});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return sendHeld.load(); }));

    application.shutdown();   // what closing the window comes to
    autoUpdate = false;

    // Getting here at all shows the signal was handled, not fatal.
    EXPECT_TRUE (signalled.load());
    EXPECT_EQ (application.getApplicationReturnValue(), Application::endedBeforeCompletion);
    EXPECT_TRUE (alerts.alerts.empty());
}
