/*
 * Tests that BasicSysexProtocolClass sends a firmware image to the selected MIDI output on its own
 * thread. It cuts the image into SysEx messages, reports progress in hundredths, and writes an
 * update record. The protocol also disables the interface while it runs, enables it again at the
 * end, and asks the application to quit after an automatic update. A fake port provider lets each
 * test block, fail, unplug or count sends from inside the protocol thread. The fixture pumps the
 * message loop until the thread ends, so status text posted to the message thread arrives before
 * the checks. The parameterised suites cover port failures and damaged images.
 */
#include <gtest/gtest.h>

#include "protocol/ExitAwareMessageLock.h"

#include "common/AutoUpdate.h"
#include "common/UpdateRecord.h"
#include "firmware/BuiltInFirmware.h"
#include "firmware/FirmwareImage.h"
#include "midi/MidiInterfaceClass.h"
#include "protocol/BasicSysexProtocolClass.h"
#include "support/FakeMidiPortProvider.h"
#include "support/MessageLoop.h"
#include "support/QuitRecordingApplication.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace
{
    // Sets the global autoUpdate flag for one test's scope and clears it when the scope ends, so
    // later tests run with it off.
    struct ScopedAutoUpdate
    {
        ScopedAutoUpdate() { autoUpdate = true; }
        ~ScopedAutoUpdate() { autoUpdate = false; }
    };

    /** What the listener saw on each progress notification (on the protocol thread). */
    struct ProgressNotification
    {
        double progress;
        juce::String statusText;
    };

    // Builds a small image by appending each value as one byte, so the tests can describe damaged
    // SysEx layouts byte by byte.
    FirmwareImage imageOf (const std::vector<int>& values)
    {
        juce::MemoryBlock block;
        for (auto v : values)
        {
            const auto byte = (juce::uint8) v;
            block.append (&byte, 1);
        }
        return FirmwareImage (std::move (block), "test");
    }
} // namespace

//==============================================================================
class SysexTransfer : public ::testing::Test
{
protected:
    // Index 1 is the output the tests expect to be port "A". Its reopening is run here so it
    // cannot arrive in the middle of a test's transfer.
    SysexTransfer()
    {
        interface.selectOutputDevice (1);
        runPendingMessages(); // the selector's own reopening, before anything is sent
    }

    // Runs before the members are destroyed, so the listener is detached while both it and the
    // protocol still exist.
    ~SysexTransfer() override
    {
        if (protocol != nullptr)
            protocol->removeChangeListener (&listener);
    }

    // The protocol keeps a pointer to the image, so the image must outlive the protocol. The
    // fixture's own image and a test's local image both do, because the protocol is reset earlier
    // or destroyed first.
    void makeProtocol (FirmwareImage& imageToSend)
    {
        protocol = std::make_unique<BasicSysexProtocolClass> (&interface, &imageToSend);
        // The thread of each notification tells which kind it is. Notifications on the protocol
        // thread are progress steps, recorded with their status text. The rest are status changes
        // posted to the message thread.
        listener.onChange = [this] (juce::ChangeBroadcaster* source)
        {
            EXPECT_EQ (source, static_cast<juce::ChangeBroadcaster*> (protocol.get()));

            // Progress is told synchronously on the protocol thread, status text on ours.
            if (juce::Thread::getCurrentThread() == protocol.get())
            {
                EXPECT_TRUE (juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager());
                progressSeen.push_back ({ protocol->getProgress(), protocol->getStatusText() });
            }
            else
            {
                statusSeen.add (protocol->getStatusText());
            }
        };
        protocol->addChangeListener (&listener);
    }

    /** Starts again, and reads the progress before the new run's first send may change it. */
    void restartAndCheckTheProgressIsReset()
    {
        // progressChecked is manual-reset, so it must be reset here or the earlier signal would
        // let the first send through at once. After this run's signal it stays set, so every later
        // send passes straight through.
        progressChecked.reset();
        ports.duringSend = [this] (const juce::String&) { progressChecked.wait (10000); };
        protocol->startProtocol();
        // The first send is held in duringSend at this point. The read therefore sees the value
        // the new start left, not a value a send could already have raised.
        EXPECT_EQ (protocol->getProgress(), 0.0);
        progressChecked.signal();
    }

    // Returns false if the loop gave up before the thread ended. The extra pump delivers the final
    // status change, which the thread posts to the message thread.
    bool runUntilThreadEnds()
    {
        const auto ended = runMessageLoopUntil ([this] { return ! protocol->isThreadRunning(); });
        runPendingMessages(); // the last status text
        return ended;
    }

    // Joins every sent message in order, so a test can compare the whole stream with the image and
    // see that nothing was added, lost or reordered.
    std::vector<juce::uint8> sentBytes() const
    {
        std::vector<juce::uint8> all;
        for (auto& message : ports.getSentMessages())
            all.insert (all.end(), message.bytes.begin(), message.bytes.end());
        return all;
    }

    // Manual reset: once signalled, every later wait returns at once until the next reset.
    juce::WaitableEvent progressChecked { true };
    FakeMidiPortProvider ports { { "A", "B" } };
    MidiInterfaceClass interface { true, false };
    // Default-constructed, this image is the built-in firmware of builtInFirmwareSize bytes that
    // the record tests hash and compare.
    FirmwareImage builtInImage;
    ChangeCounter listener;
    std::vector<ProgressNotification> progressSeen;
    juce::StringArray statusSeen;
    // Declared last so it is destroyed first, before the interface, image and listener it points
    // to.
    std::unique_ptr<BasicSysexProtocolClass> protocol;
};

TEST_F (SysexTransfer, SendsTheBuiltInImageWholeAndInOrderOneMessageAtATime)
{
    makeProtocol (builtInImage);
    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    const auto sent = ports.getSentMessages();
    // The built-in image splits into 408 SysEx messages: two of 9 bytes at the ends and 406 of 599
    // between them. That gives 2 × 9 + 406 × 599 = 243212 bytes.
    ASSERT_EQ (sent.size(), 408u);
    EXPECT_EQ (sent.front().bytes.size(), 9u);
    EXPECT_EQ (sent.back().bytes.size(), 9u);
    for (size_t i = 1; i + 1 < sent.size(); ++i)
        ASSERT_EQ (sent[i].bytes.size(), 599u) << "message " << i;
    for (auto& message : sent)
    {
        EXPECT_EQ (message.port, "A");
        EXPECT_EQ (message.bytes.front(), 0xf0);
        EXPECT_EQ (message.bytes.back(), 0xf7);
    }

    // The concatenated messages must equal the image exactly, so messages carry no framing beyond
    // the image's own F0…F7 bytes.
    EXPECT_EQ (sentBytes(), std::vector<juce::uint8> (builtInImage.getData(), builtInImage.getData() + builtInFirmwareSize));
}

TEST_F (SysexTransfer, PublishesEveryHundredthOnceThenUpdateCompleted)
{
    makeProtocol (builtInImage);
    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    // One notification per hundredth, with no repeats and no skips, even though 408 messages do
    // not divide evenly into 100 steps.
    ASSERT_EQ (progressSeen.size(), 100u);
    for (size_t i = 0; i < progressSeen.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (progressSeen[i].progress, (double) (i + 1) / 100.0) << i;
        EXPECT_EQ (progressSeen[i].statusText, "Uploading firmware") << i;
    }
    EXPECT_EQ (progressSeen.back().progress, 1.0);

    EXPECT_EQ (protocol->getStatusText(), "Update completed");
    EXPECT_EQ (statusSeen.strings.getLast(), "Update completed");
    EXPECT_EQ (protocol->getProgress(), 1.0);
    EXPECT_TRUE (interface.isEnabled());
}

TEST_F (SysexTransfer, AStartAfterACompletedTransferResetsProgressAndSendsItAllAgain)
{
    makeProtocol (builtInImage);
    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    progressSeen.clear();

    restartAndCheckTheProgressIsReset();
    ASSERT_TRUE (runUntilThreadEnds());

    // Both runs are counted: 408 + 408 messages. The second run publishes its own 100 steps
    // because progressSeen was cleared between the runs.
    EXPECT_EQ (ports.getSentMessages().size(), 816u);
    EXPECT_EQ (progressSeen.size(), 100u);
}

TEST_F (SysexTransfer, APressAsSoonAsTheOutcomeIsThereSendsItAllAgain)
{
    // The panel enables its button on the outcome, while the transfer's thread still asks the
    // message thread for its last change to the interface. A press in that moment must start
    // the next transfer, not find the old thread running and start nothing.
    makeProtocol (builtInImage);
    juce::WaitableEvent lastWaitReached, lastWaitReleased;
    // Holds the thread in its final wait for the port to drain, so the test knows exactly when the
    // last step begins.
    ports.duringWaitUntilSent = [&] (const juce::String&)
    {
        lastWaitReached.signal();
        lastWaitReleased.wait (10000);
    };
    protocol->startProtocol();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lastWaitReached.wait (0); }));

    // No messages are delivered from here on, so the thread stays in its last steps.
    lastWaitReleased.signal();
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;
    // Polls without pumping messages. The thread has set its outcome but is still waiting for the
    // message thread, so it stays running.
    while (protocol->getOutcome() == ProtocolBaseClass::Outcome::none && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::Thread::sleep (1);
    ASSERT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
    ASSERT_TRUE (protocol->isThreadRunning());

    ports.duringWaitUntilSent = nullptr;
    protocol->startProtocol();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.getSentMessages().size() == 816u
                                                   && ! protocol->isThreadRunning(); }));
    runPendingMessages();

    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
    EXPECT_EQ (protocol->getStatusText(), "Update completed");
    EXPECT_TRUE (interface.isEnabled());
}

TEST_F (SysexTransfer, AnExitRequestStopsBetweenMessagesAndLeavesTheStateAsItWas)
{
    makeProtocol (builtInImage);
    std::atomic<int> sends { 0 };
    ports.duringSend = [&] (const juce::String&)
    {
        if (++sends == 50)
            protocol->signalThreadShouldExit();
    };

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    // The 50th message counts as sent because the exit request came from inside its send. The
    // thread then stops before the 51st.
    EXPECT_EQ (ports.getSentMessages().size(), 50u);
    EXPECT_EQ (protocol->getStatusText(), "Uploading firmware");
    EXPECT_FALSE (interface.isEnabled());
    // 9 + 49 x 599 bytes of 243212 were handed over: 0.12 once rounded.
    EXPECT_DOUBLE_EQ (protocol->getProgress(), 0.12);

    // Nothing of the aborted run carries over: the next one begins at the first message.
    restartAndCheckTheProgressIsReset();
    ASSERT_TRUE (runUntilThreadEnds());

    const auto sent = ports.getSentMessages();
    ASSERT_EQ (sent.size(), 50u + 408u);
    // The first message of the second run equals the very first message sent, so the stop kept no
    // position to resume from.
    EXPECT_EQ (sent[50].bytes, sent[0].bytes);
    EXPECT_EQ (protocol->getStatusText(), "Update completed");
}

TEST_F (SysexTransfer, ASendDeafToTheExitRequestIsWaitedForNeverKilled)
{
    // Longer than the framework's usual time-out for a thread stop: a stop that gives up
    // and ends the thread by force kills it inside the send, with the port's lock held.
    ports.sendBlockIgnoringExitMs = 2500;
    makeProtocol (builtInImage);
    protocol->startProtocol();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.getSendsBegun() > 0; }));

    protocol->removeChangeListener (&listener);
    protocol = nullptr;

    // Every send that started also returned, so no thread was ended by force inside one.
    EXPECT_EQ (ports.getSendsReturned(), ports.getSendsBegun());
    // The port is free again: the interface can still change it.
    interface.selectOutputDevice (2);
    EXPECT_TRUE (interface.isConnected());
}

TEST_F (SysexTransfer, AStartDuringATransferChangesNothing)
{
    makeProtocol (builtInImage);
    juce::WaitableEvent releaseSend;
    std::atomic<bool> tenthSendEntered { false };
    std::atomic<int> sends { 0 };
    ports.duringSend = [&] (const juce::String&)
    {
        if (++sends == 10)
        {
            tenthSendEntered = true;
            releaseSend.wait (10000);
        }
    };

    protocol->startProtocol();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return tenthSendEntered.load(); }));
    const auto progressBefore = protocol->getProgress();

    // The tenth send is still held. A second start must not reset the progress or start a second
    // sender, and the totals after release stay at one run's 408 messages and 100 steps.
    protocol->startProtocol();
    EXPECT_EQ (protocol->getProgress(), progressBefore);
    EXPECT_GT (progressBefore, 0.0);
    releaseSend.signal();
    ASSERT_TRUE (runUntilThreadEnds());

    EXPECT_EQ (ports.getSentMessages().size(), 408u);
    EXPECT_EQ (progressSeen.size(), 100u);
}

//==============================================================================
struct FailureCase
{
    const char* what;
    // Sets up the fault on the fake ports or the interface after the protocol is made and before
    // it starts.
    std::function<void (FakeMidiPortProvider&, MidiInterfaceClass&)> arrange;
    juce::String expectedStatus;
    // How many messages the fake ports record as sent. A send that fails is not counted.
    size_t messagesSent;
    double progressLeft; // the bytes handed over when it stopped, in hundredths
};

class FailedTransfer : public SysexTransfer,
                       public ::testing::WithParamInterface<FailureCase>
{
};

// The failure status must be the last text the message thread saw. The interface comes back
// enabled, and even with autoUpdate on, a failure sends no quit request.
TEST_P (FailedTransfer, SaysWhyKeepsTheBarWhereItStoppedAndDoesNotQuit)
{
    ScopedAutoUpdate scopedAutoUpdate;
    QuitRecordingApplication application;
    makeProtocol (builtInImage);
    GetParam().arrange (ports, interface);

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    EXPECT_EQ (protocol->getStatusText(), GetParam().expectedStatus);
    EXPECT_EQ (statusSeen.strings.getLast(), GetParam().expectedStatus);
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);
    EXPECT_FALSE (statusSeen.contains ("Update completed"));
    EXPECT_EQ (application.quitRequests, 0);
    EXPECT_TRUE (interface.isEnabled());

    EXPECT_EQ (ports.getSentMessages().size(), GetParam().messagesSent);
    EXPECT_DOUBLE_EQ (protocol->getProgress(), GetParam().progressLeft);
}

INSTANTIATE_TEST_SUITE_P (
    SysexTransfer, FailedTransfer,
    ::testing::Values (
        FailureCase { "no port open",
                      [] (FakeMidiPortProvider&, MidiInterfaceClass& interface)
                      {
                          // Index 3 leaves no output open, so the transfer fails before any send
                          // and the progress stays at 0.
                          interface.selectOutputDevice (3);
                          runPendingMessages();
                      },
                      "Update failed: the MIDI output is not open", 0, 0.0 },
        FailureCase { "a send refused",
                      [] (FakeMidiPortProvider& ports, MidiInterfaceClass&) { ports.failSend (50, "the MIDI output refused the data"); },
                      "Update failed: the MIDI output refused the data", 49, 0.12 },
        FailureCase { "unplugged mid-transfer, sends refused",
                      [] (FakeMidiPortProvider& ports, MidiInterfaceClass&)
                      {
                          // The counter is held by shared_ptr because std::function copies the
                          // lambda. Every copy must count the same sends, and the count must
                          // outlive this arrange function.
                          ports.duringSend = [&ports, n = std::make_shared<std::atomic<int>>()] (const juce::String& port)
                          {
                              // The 100th send unplugs its own port and is refused. That leaves 99
                              // messages, 9 + 98 × 599 = 58711 bytes, about 0.241, reported as
                              // 0.24.
                              if (++*n == 100)
                                  ports.unplug (port, false);
                          };
                      },
                      "Update failed: the device was disconnected", 99, 0.24 },
        FailureCase { "unplugged mid-transfer, sends dropped without a word",
                      [] (FakeMidiPortProvider& ports, MidiInterfaceClass&)
                      {
                          ports.duringSend = [&ports, n = std::make_shared<std::atomic<int>>()] (const juce::String& port)
                          {
                              if (++*n == 100)
                                  ports.unplug (port, true);
                          };
                      },
                      // Every byte was handed to a port that said nothing: only the end notices.
                      "Update failed: the device was disconnected", 99, 1.0 },
        FailureCase { "the last message never left the port",
                      [] (FakeMidiPortProvider& ports, MidiInterfaceClass&) { ports.failWaitUntilSent ("the device stopped taking data"); },
                      "Update failed: the device stopped taking data", 408, 1.0 }),
    [] (const auto& testInfo)
    {
        // Keeps only lower-case letters and spaces, then turns spaces into underscores. Test names
        // may only contain letters, digits and underscores, and some case names have hyphens.
        return juce::String (testInfo.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyz ").replaceCharacter (' ', '_').toStdString();
    });

TEST_F (SysexTransfer, APedalThatRestartsOnceItHasEveryByteHasCompleted)
{
    // The pedal leaves the bus as soon as its last byte is in: the port list no longer has
    // it when the last wait ends. That is the update working, not a lost device.
    makeProtocol (builtInImage);
    // Unplugs during the final wait for the port to drain, after every message was sent. The
    // protocol must treat a vanished port at that point as completion, not failure.
    ports.duringWaitUntilSent = [this] (const juce::String& port) { ports.unplug (port, false); };

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
    EXPECT_EQ (protocol->getStatusText(), "Update completed");
    EXPECT_EQ (ports.getSentMessages().size(), 408u);
}

TEST_F (SysexTransfer, AnotherPortChosenMidTransferFailsItAndGetsNothing)
{
    // The rest of an image sent elsewhere would leave the pedal with half an image and
    // another device with the other half.
    makeProtocol (builtInImage);
    ChangeCounter chooser;
    std::atomic<bool> chosen { false };
    // Runs on each progress step. Those steps come on the protocol thread while it holds the
    // message manager lock, so changing the selection here acts as the message thread would.
    chooser.onChange = [&] (juce::ChangeBroadcaster*)
    {
        // As a user would, on the message thread's behalf (the progress is told under its lock).
        if (protocol->getProgress() >= 0.5 && ! chosen.exchange (true))
            interface.selectOutputDevice (2);
    };
    protocol->addChangeListener (&chooser);

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    protocol->removeChangeListener (&chooser);

    EXPECT_TRUE (chosen);
    EXPECT_EQ (protocol->getStatusText(), "Update failed: the MIDI output was changed during the update");
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);
    EXPECT_FALSE (statusSeen.contains ("Update completed"));

    const auto sent = ports.getSentMessages();
    // Fewer than 408 messages and all to "A": nothing after the switch went to the new port.
    EXPECT_LT (sent.size(), 408u);
    for (const auto& message : sent)
        EXPECT_EQ (message.port, "A");
}

TEST_F (SysexTransfer, AStartAfterAFailedTransferSendsTheWholeImageAgain)
{
    makeProtocol (builtInImage);
    ports.failSend (50, "the MIDI output refused the data");
    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    ASSERT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);

    restartAndCheckTheProgressIsReset();
    ASSERT_TRUE (runUntilThreadEnds());

    const auto sent = ports.getSentMessages();
    // 49 messages from the failed run and 408 from the second. Message 49 is the second run's
    // first, and it matches the first message ever sent.
    ASSERT_EQ (sent.size(), 49u + 408u);
    EXPECT_EQ (sent[49].bytes, sent[0].bytes);
    EXPECT_EQ (protocol->getStatusText(), "Update completed");
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
}

TEST_F (SysexTransfer, TakesTheMessageManagerLockOnlyToChangeTheInterfacesState)
{
    // Every progress step (100) and the interface's two changes: disabled at the start,
    // enabled at the end. Not once per message.
    makeProtocol (builtInImage);
    int enablementChanges = 0;

    // Counts each enablement change the interface broadcasts.
    struct Counter final : juce::ComponentListener
    {
        explicit Counter (int& c) : count (c) {}
        void componentEnablementChanged (juce::Component&) override { ++count; }
        int& count;
    } counter (enablementChanges);

    interface.addComponentListener (&counter);
    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    interface.removeComponentListener (&counter);

    // Exactly two changes: one disable at the start and one enable at the end. Progress steps that
    // do not change the state cause none.
    EXPECT_EQ (enablementChanges, 2);
    EXPECT_TRUE (interface.isEnabled());
}

TEST_F (SysexTransfer, DisablesTheInterfaceAgainWhenItIsEnabledDuringTheTransfer)
{
    makeProtocol (builtInImage);
    ExitAwareMessageLock testLock;
    std::atomic<int> sends { 0 };
    std::atomic<bool> disabledAtEverySend { true };
    // Only sends made off the message thread are checked, and under the lock. The component's flag
    // is then read while the message thread cannot change it.
    ports.duringSend = [&] (const juce::String&)
    {
        // Reading the component's flag here is safe: the message thread is held below.
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            testLock.callWhileLocked ([&]
            {
                disabledAtEverySend = disabledAtEverySend && ! interface.isEnabled();

                // Enabling the interface at send 100 means send 101 only sees it disabled if the
                // protocol disables it again between sends.
                if (++sends == 100)
                    interface.setEnabled (true); // as the panel does for the selector's late message
            });
        }
    };

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    EXPECT_TRUE (disabledAtEverySend);
}

TEST_F (SysexTransfer, DeletingTheProtocolMidTransferStopsItsThreadAfterTheMessageInFlight)
{
    makeProtocol (builtInImage);
    std::atomic<int> sends { 0 };
    std::atomic<bool> twentiethSendEntered { false };
    ports.duringSend = [&] (const juce::String&)
    {
        if (++sends == 20)
        {
            twentiethSendEntered = true;
            // Spins inside the 20th send until destruction asks the thread to exit. That send is
            // in flight when the stop begins.
            while (! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);
        }
    };

    protocol->startProtocol();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return twentiethSendEntered.load(); }));

    protocol->removeChangeListener (&listener);
    protocol = nullptr;

    // Checked both right after destruction and after pumping messages: the thread ended after the
    // 20th send, and nothing queued restarts it.
    EXPECT_EQ (ports.getSentMessages().size(), 20u);
    runPendingMessages();
    EXPECT_EQ (ports.getSentMessages().size(), 20u);
}

//==============================================================================
struct MalformedImageCase
{
    const char* what;
    std::vector<int> bytes;
    // Messages sent before the damage is reached. The complete messages ahead of it still go out.
    size_t messagesSent;
    const char* status;
};

class MalformedImage : public SysexTransfer,
                       public ::testing::WithParamInterface<MalformedImageCase>
{
};

TEST_P (MalformedImage, FailsWhereTheDamageBeginsAndNeverCompletes)
{
    auto image = imageOf (GetParam().bytes);
    makeProtocol (image);

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    // Damage is found as the transfer reaches it, not by checking the whole image before the first
    // send.
    EXPECT_EQ (ports.getSentMessages().size(), GetParam().messagesSent);
    EXPECT_LT (protocol->getProgress(), 1.0);
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::failed);
    EXPECT_EQ (protocol->getStatusText(), juce::String (GetParam().status));
    EXPECT_TRUE (interface.isEnabled());
}

// The image is read as a run of F0…F7 messages. In {F0 01 F7 05 F0 02 F7}, bytes 0 to 2 form one
// message and are sent. Byte 3 (05) does not start a new one, so the transfer fails at byte 3
// after one message.
INSTANTIATE_TEST_SUITE_P (SysexTransfer, MalformedImage,
                          ::testing::Values (MalformedImageCase { "first byte not F0", { 0x00, 0xf0, 0x01, 0xf7 }, 0,
                                                                  "Update failed: the firmware image is damaged at byte 0 (no complete SysEx message starts there)" },
                                             MalformedImageCase { "no F7 at all", { 0xf0, 0x01, 0x02 }, 0,
                                                                  "Update failed: the firmware image is damaged at byte 0 (no complete SysEx message starts there)" },
                                             MalformedImageCase { "last message unfinished", { 0xf0, 0x01, 0xf7, 0xf0, 0x02 }, 1,
                                                                  "Update failed: the firmware image is damaged at byte 3 (no complete SysEx message starts there)" },
                                             MalformedImageCase { "stray byte between messages", { 0xf0, 0x01, 0xf7, 0x05, 0xf0, 0x02, 0xf7 }, 1,
                                                                  "Update failed: the firmware image is damaged at byte 3 (no complete SysEx message starts there)" },
                                             MalformedImageCase { "empty", {}, 0, "Update failed: the firmware image is empty" }),
                          [] (const auto& testInfo)
                          {
                              // Spaces become underscores; the remaining characters are letters
                              // and digits, which test names accept.
                              return juce::String (testInfo.param.what).replaceCharacter (' ', '_').toStdString();
                          });

//==============================================================================
TEST_F (SysexTransfer, WithAutoUpdateACompletedTransferAsksTheApplicationToQuit)
{
    // With autoUpdate on and an application object present, completion should produce exactly one
    // quit request.
    ScopedAutoUpdate scopedAutoUpdate;
    QuitRecordingApplication application;
    makeProtocol (builtInImage);

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    EXPECT_EQ (application.quitRequests, 1);
}

TEST_F (SysexTransfer, WithAutoUpdateAnAbortedTransferDoesNotAskToQuit)
{
    ScopedAutoUpdate scopedAutoUpdate;
    QuitRecordingApplication application;
    makeProtocol (builtInImage);
    // Every send asks the thread to exit, so the first message still goes out and then the run
    // stops. A stopped run is not a completion and asks nothing of the application.
    ports.duringSend = [&] (const juce::String&) { protocol->signalThreadShouldExit(); };

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    EXPECT_EQ (application.quitRequests, 0);
    EXPECT_EQ (ports.getSentMessages().size(), 1u);
}

TEST_F (SysexTransfer, WithAutoUpdateAndNoApplicationObjectACompletedTransferEndsQuietly)
{
    ScopedAutoUpdate scopedAutoUpdate;
    // No application instance exists here. The quit step must tolerate that and still leave the
    // completed status.
    ASSERT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
    makeProtocol (builtInImage);

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    EXPECT_EQ (protocol->getStatusText(), "Update completed");
}

//==============================================================================
/** Transfers written to a record of their own. */
class RecordedTransfer : public SysexTransfer
{
protected:
    // The previous record was captured by previousRecord's initialiser before this body ran, so
    // the destructor can put it back.
    RecordedTransfer() { UpdateRecord::setCurrent (&record); }
    ~RecordedTransfer() override { UpdateRecord::setCurrent (&previousRecord); }

    // Reads the record file as one JSON object per non-empty line.
    juce::Array<juce::var> recordLines() const
    {
        juce::Array<juce::var> lines;
        juce::StringArray texts;
        texts.addLines (record.getFile().loadFileAsString());
        texts.removeEmptyStrings();

        for (const auto& text : texts)
            lines.add (juce::JSON::parse (text));

        return lines;
    }

    /** The one entry's end, after checking that its start tells of the built-in image sent to port A. */
    juce::var theOneEntrysEnd() const
    {
        const auto lines = recordLines();
        EXPECT_EQ (lines.size(), 2);

        // Returns an empty var when the count is wrong, so callers fail on their own checks rather
        // than index a missing line.
        if (lines.size() != 2)
            return {};

        EXPECT_EQ (lines[0]["record"], "started");
        EXPECT_EQ (lines[0]["port"], "A");
        EXPECT_EQ (lines[0]["image"], "Orvid version 1.1.01 - R272");
        EXPECT_EQ ((juce::int64) lines[0]["bytes"], (juce::int64) builtInFirmwareSize);
        // The started line carries a SHA-256 of the exact bytes to be sent, as hexadecimal.
        EXPECT_EQ (lines[0]["sha256"], juce::SHA256 (builtInImage.getData(), (size_t) builtInFirmwareSize).toHexString());
        EXPECT_EQ (lines[1]["record"], "ended");
        // A matching id ties the ended line to its started line.
        EXPECT_EQ (lines[1]["id"], lines[0]["id"]);
        return lines[1];
    }

    UpdateRecord& previousRecord = UpdateRecord::getCurrent();
    juce::TemporaryFile folder;
    UpdateRecord record { folder.getFile() };
};

TEST_F (RecordedTransfer, TheEntryBeginsBeforeTheFirstByteAndSaysCompletedBeforeTheWindowDoes)
{
    makeProtocol (builtInImage);
    std::atomic<int> linesAtFirstSend { -1 };
    // Reads the record only at the first send. One line at that moment means the started line was
    // written before any byte was sent.
    ports.duringSend = [&] (const juce::String&)
    {
        if (linesAtFirstSend < 0)
            linesAtFirstSend = recordLines().size();
    };
    juce::Array<juce::var> linesWhenCompletedWasSet;
    // Replaces the fixture's listener. Two lines present when the completed status is first seen
    // means the ended line was written before the status changed.
    listener.onChange = [&] (juce::ChangeBroadcaster*)
    {
        if (protocol->getStatusText() == "Update completed" && linesWhenCompletedWasSet.isEmpty())
            linesWhenCompletedWasSet = recordLines();
    };

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    EXPECT_EQ (linesAtFirstSend.load(), 1);
    EXPECT_EQ (linesWhenCompletedWasSet.size(), 2);
    const auto end = theOneEntrysEnd();
    EXPECT_EQ (end["outcome"], "completed");
    EXPECT_EQ (end["reason"], "");
    EXPECT_EQ ((juce::int64) end["bytesTaken"], (juce::int64) builtInFirmwareSize);
}

TEST_F (RecordedTransfer, AFailedTransferSaysWhyAndHowManyBytesThePortTook)
{
    makeProtocol (builtInImage);
    // Send 51 fails. The port has taken the first 50 messages, 9 + 49 × 599 = 29360 bytes, and
    // that is what the record reports.
    ports.failSend (51, "the device was disconnected");

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    const auto end = theOneEntrysEnd();
    EXPECT_EQ (end["outcome"], "failed");
    EXPECT_EQ (end["reason"], "the device was disconnected");
    EXPECT_EQ ((juce::int64) end["bytesTaken"], 9 + 49 * 599);
}

TEST_F (RecordedTransfer, AStoppedTransferSaysWhoStoppedItTheFirstReasonStanding)
{
    makeProtocol (builtInImage);
    std::atomic<int> sends { 0 };
    ports.duringSend = [&] (const juce::String&)
    {
        if (++sends == 50)
        {
            // Two reasons are given before the exit request. The record keeps the first, and a
            // later reason does not replace it.
            protocol->setStopReason ("Firmhold was asked to quit (a signal, or the session ending)");
            protocol->setStopReason ("the window was closed");
            protocol->signalThreadShouldExit();
        }
    };

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    const auto end = theOneEntrysEnd();
    EXPECT_EQ (end["outcome"], "stopped");
    EXPECT_EQ (end["reason"], "Firmhold was asked to quit (a signal, or the session ending)");
    EXPECT_EQ ((juce::int64) end["bytesTaken"], 9 + 49 * 599);

    // The next transfer's stop has a reason of its own, or none given.
    ports.duringSend = [&] (const juce::String&) { protocol->signalThreadShouldExit(); };
    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());
    const auto lines = recordLines();
    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[3]["outcome"], "stopped");
    EXPECT_EQ (lines[3]["reason"], "Firmhold stopped the transfer");
}

TEST_F (RecordedTransfer, AnUnwritableRecordChangesNothingOfTheUpdate)
{
    // A file where the record's folder should be, unattended, as the strictest case.
    ASSERT_TRUE (folder.getFile().replaceWithText ("not a folder"));
    // Auto-update is on, so the test also checks that the record's failure does not block the quit
    // request after completion.
    ScopedAutoUpdate scopedAutoUpdate;
    QuitRecordingApplication application;
    makeProtocol (builtInImage);

    protocol->startProtocol();
    ASSERT_TRUE (runUntilThreadEnds());

    EXPECT_EQ (protocol->getStatusText(), "Update completed");
    EXPECT_EQ (protocol->getOutcome(), ProtocolBaseClass::Outcome::completed);
    EXPECT_EQ (application.quitRequests, 1);
    EXPECT_EQ (sentBytes(), std::vector<juce::uint8> (builtInImage.getData(), builtInImage.getData() + builtInFirmwareSize));
    // The file standing in for the folder is left unchanged, so the failed record wrote nothing
    // over it.
    EXPECT_EQ (folder.getFile().loadFileAsString(), "not a folder");
}
