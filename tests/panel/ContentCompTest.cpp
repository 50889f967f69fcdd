/*
 * Drives the firmware update panel through its states, with fake MIDI ports and a recording alert
 * presenter whose records the tests read. The update button, selector, progress label and bar are
 * checked through port choice, transfer, completion and failure. The command-line options choose a
 * file, an output by number or name, and an unattended run. SendGate pauses the protocol thread
 * inside a chosen send, so the panel can be inspected mid-transfer. The message-loop helpers let
 * the panel's asynchronous updates arrive before each check. Layout, texts, the help window,
 * repaint scope, long refusals and teardown order are covered as well.
 */
#include <gtest/gtest.h>

#include "common/AutoUpdate.h"
#include "firmware/FirmwareImage.h"
#include "panel/ContentComp.h"
#include "support/FakeMidiPortProvider.h"
#include "support/MessageLoop.h"
#include "support/PedalImage.h"
#include "support/QuitRecordingApplication.h"
#include "support/RecordingAlertPresenter.h"

#include <cmath>
#include <condition_variable>

namespace
{
    // ARGB values the update button must show: the first when it is enabled, the second when it is
    // disabled. Both of its colour ids are compared.
    const juce::uint32 green = 0xff7ebf7e, red = 0xffff7e7e;

    // A whole transfer must concatenate to these bytes.
    std::vector<juce::uint8> builtInBytes()
    {
        FirmwareImage image;
        return { image.getData(), image.getData() + image.getSize() };
    }

    // Joins the bytes of up to count messages starting at first. For example, with 607 sent and
    // first 199, it joins the last 408; a first past the end gives an empty vector.
    std::vector<juce::uint8> concatenated (const std::vector<FakeMidiPortProvider::SentMessage>& sent,
                                           size_t first = 0, size_t count = SIZE_MAX)
    {
        std::vector<juce::uint8> all;
        for (size_t i = first; i < sent.size() && i - first < count; ++i)
            all.insert (all.end(), sent[i].bytes.begin(), sent[i].bytes.end());
        return all;
    }

    /** Holds the protocol thread inside the send of one chosen message until released. */
    struct SendGate
    {
        // duringSend runs on the protocol thread for each send. sends counts from 1, so 200 holds
        // the 200th send. Later sends never equal it again and pass straight through.
        explicit SendGate (FakeMidiPortProvider& ports, int messageToHold)
        {
            ports.duringSend = [this, messageToHold] (const juce::String&)
            {
                std::unique_lock<std::mutex> lock (mutex);
                if (++sends == messageToHold)
                {
                    held = true;
                    changed.notify_all();
                    // The predicate covers spurious wakeups, and a release that comes before the
                    // hold makes the wait return at once.
                    changed.wait (lock, [this] { return released; });
                }
            };
        }

        bool isHeld()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return held;
        }

        void release()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
            changed.notify_all();
        }

        std::mutex mutex;
        std::condition_variable changed;
        int sends = 0;
        bool held = false, released = false;
    };

    /** Stands in for a component's cached image to see which of its areas are marked
        for repainting: every repaint of the component or of one of its children. */
    struct RepaintRecorder final : public juce::CachedComponentImage
    {
        // Counts every invalidation that touches watchedArea; invalidateAll always counts, as it
        // covers every area.
        RepaintRecorder (juce::Component& c, juce::Rectangle<int> watched) : component (c), watchedArea (watched) {}

        // Paints without a cache so the panel still draws while the recorder stands in for its
        // image.
        void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
        bool invalidateAll() override { ++repaintsOfWatchedArea; return true; }
        void releaseResources() override {}

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            if (area.intersects (watchedArea))
                ++repaintsOfWatchedArea;

            return true;
        }

        juce::Component& component;
        const juce::Rectangle<int> watchedArea;
        std::atomic<int> repaintsOfWatchedArea { 0 };
    };

    //==============================================================================
    class ContentCompTest : public ::testing::Test
    {
    protected:
        // Autoupdate command lines set this global, and it outlives the panel, so it is cleared
        // here to keep it out of later tests.
        ~ContentCompTest() override { autoUpdate = false; }

        std::unique_ptr<ContentComp> makePanel (const juce::String& commandLine = {})
        {
            auto panel = std::make_unique<ContentComp> (commandLine);
            // 642 by 366 is the size the layout test checks against.
            panel->setBounds (0, 0, 642, 366);
            return panel;
        }

        // Found by name; throws rather than returning a bad reference when no such child exists.
        static juce::ComboBox& outputSelector (ContentComp& panel)
        {
            for (auto* child : panel.getMidiInterface().getChildren())
                if (child->getName() == "Output Selector")
                    return *dynamic_cast<juce::ComboBox*> (child);

            throw std::runtime_error ("no output selector");
        }

        /** Chooses an item as the user would and waits until the panel has heard of it. */
        static void choose (ContentComp& panel, int itemId, bool expectConnected)
        {
            // The selection reaches the panel through the message loop, hence the wait for the
            // button to reflect it. The extra 20 ms lets any follow-up callbacks settle.
            outputSelector (panel).setSelectedId (itemId);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getUpdateButton().isEnabled() == expectConnected; }));
            runMessageLoopFor (20);
        }

        static void expectButton (ContentComp& panel, bool enabled, juce::uint32 colour)
        {
            auto& button = panel.getUpdateButton();
            EXPECT_EQ (button.isEnabled(), enabled);
            EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), colour);
            EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), colour);
        }

        static bool completed (ContentComp& panel)
        {
            return panel.getProgressLabel().getText() == "Update progress: Update completed";
        }

        // Two ports, A and B; the selector's ids 1 and 2 are them, and id 3 is "(Disconnected)".
        FakeMidiPortProvider ports { { "A", "B" } };
        RecordingAlertPresenter alerts;
    };
} // namespace

//==============================================================================
TEST_F (ContentCompTest, WalksTheStateTableFromNoPortToCompletedAndAgain)
{
    auto panel = makePanel();

    // NoPort
    expectButton (*panel, false, red);
    EXPECT_EQ (panel->getProgressLabel().getText(), "Update progress:");
    EXPECT_EQ (panel->getDisplayedProgress(), 0.0);
    EXPECT_TRUE (panel->getMidiInterface().isEnabled());

    choose (*panel, 1, true);       // "A": Ready
    expectButton (*panel, true, green);
    choose (*panel, 3, false);      // "(Disconnected)": NoPort
    expectButton (*panel, false, red);
    choose (*panel, 2, true);       // "B": Ready
    expectButton (*panel, true, green);

    // Ready -> Transferring, held in the middle of the image
    SendGate gate (ports, 200);
    panel->getUpdateButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return gate.isHeld(); }));
    // Lets queued progress and state updates reach the components before they are checked.
    runMessageLoopFor (50);

    EXPECT_FALSE (panel->getUpdateButton().isEnabled());
    EXPECT_FALSE (panel->getMidiInterface().isEnabled());
    EXPECT_EQ (panel->getProgressLabel().getText(), "Update progress: Uploading firmware");
    EXPECT_GT (panel->getDisplayedProgress(), 0.4);
    EXPECT_LT (panel->getDisplayedProgress(), 0.6);

    // -> Completed
    gate.release();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return completed (*panel); }));
    EXPECT_EQ (panel->getDisplayedProgress(), 1.0);
    EXPECT_TRUE (panel->getUpdateButton().isEnabled());
    EXPECT_TRUE (panel->getMidiInterface().isEnabled());

    auto sent = ports.getSentMessages();
    ASSERT_EQ (sent.size(), 408u);
    EXPECT_EQ (concatenated (sent), builtInBytes());
    for (auto& message : sent)
        EXPECT_EQ (message.port, "B");

    // Completed -> Transferring -> Completed: the whole image again
    panel->getUpdateButton().triggerClick();
    // The second run appends another 408 messages, 816 in all. The label already says completed
    // from the first run, so the count is what shows the second one ended.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.getSentMessages().size() == 816 && completed (*panel)
                                                     && panel->getUpdateButton().isEnabled(); }));
    sent = ports.getSentMessages();
    EXPECT_EQ (concatenated (sent, 408), builtInBytes());
    EXPECT_EQ (panel->getDisplayedProgress(), 1.0);
    EXPECT_TRUE (alerts.alerts.empty());
}

TEST_F (ContentCompTest, ButtonAndSelectorComeBackOnlyOnceTheTransferHasEnded)
{
    // At full progress the last message may still be on its way to the device: a port
    // change or a new start then would cut the end of the image off.
    auto panel = makePanel();
    choose (*panel, 1, true);
    // The 408th send is the last: the bar can read 1.0 while the thread is still inside it.
    SendGate lastMessage (ports, 408);
    panel->getUpdateButton().triggerClick();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return lastMessage.isHeld() && panel->getDisplayedProgress() == 1.0; }));
    runMessageLoopFor (50);
    EXPECT_FALSE (panel->getUpdateButton().isEnabled());
    EXPECT_FALSE (panel->getMidiInterface().isEnabled());

    lastMessage.release();
    // The controls must wait for the thread to stop and an outcome to be set, not for full
    // progress.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! panel->getProtocol()->isThreadRunning()
                                                     && panel->getProtocol()->getOutcome() != ProtocolBaseClass::Outcome::none; }));
    runMessageLoopFor (50);
    EXPECT_TRUE (panel->getUpdateButton().isEnabled());
    EXPECT_TRUE (panel->getMidiInterface().isEnabled());
    EXPECT_TRUE (completed (*panel));
    EXPECT_EQ (ports.getSentMessages().size(), 408u);
    EXPECT_TRUE (alerts.alerts.empty());
}

TEST_F (ContentCompTest, AFailedTransferSaysWhyKeepsTheBarAndLetsTheUserTryAgain)
{
    auto panel = makePanel();
    choose (*panel, 1, true);
    // The 200th send fails and is not recorded, so 199 messages are sent, and progress stays near
    // half.
    ports.failSend (200, "the MIDI output refused the data");

    panel->getUpdateButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getProgressLabel().getText().contains ("failed"); }));
    runMessageLoopFor (50);

    EXPECT_EQ (panel->getProgressLabel().getText(), "Update progress: Update failed: the MIDI output refused the data");
    EXPECT_GT (panel->getDisplayedProgress(), 0.4);
    EXPECT_LT (panel->getDisplayedProgress(), 0.6);
    EXPECT_TRUE (panel->getUpdateButton().isEnabled());
    EXPECT_TRUE (panel->getMidiInterface().isEnabled());

    // Another port chosen after the failure: the selector stays usable.
    choose (*panel, 2, true);
    EXPECT_TRUE (panel->getMidiInterface().isEnabled());

    panel->getUpdateButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return completed (*panel); }));
    const auto sent = ports.getSentMessages();
    // 199 from the failed run, then the full image, which the comparison reads from message 199
    // on.
    ASSERT_EQ (sent.size(), 199u + 408u);
    EXPECT_EQ (concatenated (sent, 199), builtInBytes());
    EXPECT_EQ (panel->getDisplayedProgress(), 1.0);
}

TEST_F (ContentCompTest, APortFailureIsNoLongerShownOnceThePortOpens)
{
    // Opening B fails while it is listed here, which shows the in-use failure on the label.
    ports.portsThatFailToOpen.add ("B");     // held by another program
    auto panel = makePanel();
    choose (*panel, 2, false);
    const auto heldLabel = juce::String ("Update progress: Update failed: the MIDI output is in use by another program");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getProgressLabel().getText() == heldLabel; }));

    ports.portsThatFailToOpen.clear();       // the other program let go
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getProgressLabel().getText() == "Update progress:"; }));
    expectButton (*panel, true, green);

    // A transfer that failed keeps saying why, whatever the port does afterwards.
    ports.failSend (5, "the MIDI output refused the data");
    panel->getUpdateButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getProgressLabel().getText().contains ("refused"); }));
    // The wait lasts past a port refresh, which must not overwrite a transfer's failure with the
    // port's state.
    runMessageLoopFor (1200);                // past the next refresh, which reopens nothing new
    EXPECT_EQ (panel->getProgressLabel().getText(), "Update progress: Update failed: the MIDI output refused the data");
}

TEST_F (ContentCompTest, UpdateWithoutAnOpenPortWarnsAndChangesNothing)
{
    auto panel = makePanel();
    // Calls the handler directly, so it runs although the button is disabled with no port open.
    panel->buttonClicked (&panel->getUpdateButton());

    ASSERT_EQ (alerts.alerts.size(), 1u);
    EXPECT_EQ (alerts.alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (alerts.alerts[0].title, "");
    EXPECT_EQ (alerts.alerts[0].message, "Please select an output device:");
    runMessageLoopFor (50);
    EXPECT_TRUE (ports.getSentMessages().empty());
    EXPECT_FALSE (panel->getProtocol()->isThreadRunning());
    expectButton (*panel, false, red);
}

TEST_F (ContentCompTest, HelpButtonShowsThenHidesTheCentredHelpWindow)
{
    auto panel = makePanel();
    auto& help = panel->getHelpWindow();
    ASSERT_FALSE (help.isVisible());

    panel->getHelpButton().triggerClick();
    runMessageLoopUntil ([&] { return help.isVisible(); });
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (help.isVisible());
    // Centred on the primary display's user area at 550 by 400.
    EXPECT_EQ (help.getBounds(), screen.withSizeKeepingCentre (550, 400));
    EXPECT_EQ (help.getName(), "Firmware Update Help");

    help.setBounds (10, 10, 300, 200);   // moved and resized by the user
    panel->getHelpButton().triggerClick();
    runMessageLoopUntil ([&] { return ! help.isVisible(); });
    EXPECT_FALSE (help.isVisible());
    // Hiding puts the window back to its centred bounds, dropping the user's move and resize.
    EXPECT_EQ (help.getBounds(), screen.withSizeKeepingCentre (550, 400));
}

TEST_F (ContentCompTest, LaysOutTheChildrenAt642Wide)
{
    auto panel = makePanel();

    // At width 642: 10 px margins leave 622. The right-hand buttons are 94 wide at x 538 (538 + 94
    // = 632), and the bar and its label take 622 - 94 = 528. The step-one info label has no size.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &panel->getInfoLabel(), { 10, 15, 622, 50 } },
        { &panel->getHelpButton(), { 538, 2, 94, 30 } },
        { &panel->getStep1Label(), { 10, 70, 622, 30 } },
        { &panel->getMidiInterface(), { 10, 105, 622, 50 } },
        { &panel->getStep2Label(), { 10, 165, 622, 30 } },
        { &panel->getUpdateButton(), { 538, 215, 94, 30 } },
        { &panel->getProgressBar(), { 10, 215, 528, 30 } },
        { &panel->getProgressLabel(), { 10, 192, 528, 23 } },
        { &panel->getStep1InfoLabel(), { 0, 0, 0, 0 } },
    };

    for (auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " / " << dynamic_cast<juce::Label*> (component);

    // The help button lies above the information label; the attached label follows the bar.
    EXPECT_GT (panel->getIndexOfChildComponent (&panel->getHelpButton()),
               panel->getIndexOfChildComponent (&panel->getInfoLabel()));
    // At width 800 the label widens with the bar: 800 - 20 - 94 = 686.
    panel->setBounds (0, 0, 800, 366);
    EXPECT_EQ (panel->getProgressLabel().getBounds(), juce::Rectangle<int> (10, 192, 686, 23));
}

TEST_F (ContentCompTest, TextsAndTooltips)
{
    auto panel = makePanel();

    EXPECT_EQ (panel->getInfoLabel().getText(), "This software updater will update your Corvane Chorus firmware to version 1.1.01 - R272");
    EXPECT_EQ (panel->getStep1Label().getText(), "STEP1");
    EXPECT_EQ (panel->getStep2Label().getText(), "STEP2");
    EXPECT_EQ (panel->getStep1InfoLabel().getText(), "In Windows XP, the Kestrix input/output-device is called \"USB Audio Device\"");
    EXPECT_EQ (panel->getUpdateButton().getButtonText(), "update");
    EXPECT_EQ (panel->getUpdateButton().getTooltip(), "click here to update the product");
    EXPECT_EQ (panel->getHelpButton().getButtonText(), "Help");
    EXPECT_EQ (panel->getHelpButton().getTooltip(), "click here to get help");
    EXPECT_TRUE (panel->getUpdateButton().isConnectedOnLeft());
    EXPECT_EQ (panel->getFirmwareImage()->getName(), "Corvane Chorus");
}

TEST_F (ContentCompTest, LoadedFileReplacesImageAndProtocolTogether)
{
    // A fresh temporary path, made into a directory for the image file.
    const auto dir = juce::File::createTempFile ("panel");
    dir.createDirectory();
    const auto image = PedalImage::make ({ { 0x05 }, { 0x7f, 0x00 } });
    dir.getChildFile ("pedal_v2.syx").replaceWithData (image.data(), image.size());

    auto panel = makePanel ("--file " + dir.getChildFile ("pedal_v2.syx").getFullPathName());

    // The name is the file name without its extension.
    EXPECT_EQ (panel->getInfoLabel().getText(), "This software updater will update your pedal_v2 firmware from the loaded sysex file");
    EXPECT_EQ (panel->getFirmwareImage()->getName(), "pedal_v2");
    EXPECT_TRUE (alerts.alerts.empty());

    choose (*panel, 1, true);
    panel->getUpdateButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return completed (*panel); }));
    EXPECT_EQ (concatenated (ports.getSentMessages()), image);

    dir.deleteRecursively();
}

TEST_F (ContentCompTest, MissingFileKeepsTheBuiltInImage)
{
    auto panel = makePanel ("--file /no/such/pedal_v2.syx");

    ASSERT_EQ (alerts.alerts.size(), 1u);
    EXPECT_EQ (alerts.alerts[0].title, "File /no/such/pedal_v2.syx not found");
    EXPECT_EQ (panel->getFirmwareImage()->getName(), "Corvane Chorus");
    EXPECT_EQ (panel->getInfoLabel().getText(), "This software updater will update your Corvane Chorus firmware to version 1.1.01 - R272");
    // The built-in image stays, with its 243212 bytes.
    EXPECT_EQ (panel->getFirmwareImage()->getSize(), 243212);
}

TEST_F (ContentCompTest, AutoUpdateSendsTheWholeImageThroughTheReopenedPortAndQuits)
{
    QuitRecordingApplication application;
    // Output numbers count from 1, so 2 is port B.
    auto panel = makePanel ("--autoupdate --outputid 2");

    // The transfer was started during construction, before anything was delivered.
    EXPECT_TRUE (autoUpdate);
    EXPECT_TRUE (alerts.alerts.empty());
    EXPECT_TRUE (panel->getProtocol()->isThreadRunning());
    EXPECT_FALSE (panel->getUpdateButton().isEnabled());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return completed (*panel) && application.quitRequests > 0; }));
    runMessageLoopFor (50);

    const auto sent = ports.getSentMessages();
    ASSERT_EQ (sent.size(), 408u);
    EXPECT_EQ (concatenated (sent), builtInBytes());
    EXPECT_EQ (application.quitRequests, 1);

    // The selector's own later notification chose the port already open: it stayed open.
    const auto events = ports.getEvents();
    // The selector's later notification chose the port already open, so it was neither closed nor
    // reopened.
    EXPECT_EQ (events[0], "open B");
    EXPECT_EQ (events.indexOf ("close B"), -1);
    EXPECT_EQ (ports.getOpenOutputs(), juce::StringArray ("B"));
}

TEST_F (ContentCompTest, AutoUpdateToANamedOutputSendsThroughThatPortOnly)
{
    QuitRecordingApplication application;
    // A lowercase name matches port "B", and nothing is opened on A.
    auto panel = makePanel ("--autoupdate --output b");

    ASSERT_TRUE (runMessageLoopUntil ([&] { return completed (*panel) && application.quitRequests > 0; }));
    EXPECT_EQ (concatenated (ports.getSentMessages()), builtInBytes());
    EXPECT_EQ (ports.getEvents()[0], "open B");
    EXPECT_FALSE (ports.getEvents().contains ("open A"));
}

TEST_F (ContentCompTest, AutoUpdateWithoutThatPortWarnsFailsAndLetsTheUserStartByHand)
{
    QuitRecordingApplication application;
    // The option is accepted in mixed case, since it sets the flag. No output 7 exists, so the run
    // fails before sending.
    auto panel = makePanel ("--AutoUpdate --outputid 7");
    runMessageLoopFor (100);

    ASSERT_EQ (alerts.alerts.size(), 1u);
    EXPECT_EQ (alerts.alerts[0].message, "Please select an output device:");
    EXPECT_EQ (panel->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::failed);
    EXPECT_EQ (panel->getProgressLabel().getText(), "Update progress: Update failed: there is no MIDI output number 7");
    expectButton (*panel, false, red);
    EXPECT_TRUE (ports.getSentMessages().empty());
    EXPECT_EQ (application.quitRequests, 0);

    // Started by hand later, the transfer still ends the program (the flag stays set).
    choose (*panel, 1, true);
    panel->getUpdateButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return application.quitRequests > 0; }));
}

// A case name that becomes the test name, the command line, and the status expected after "Update
// progress: ".
struct UnattendedFailureCase
{
    const char* what;
    const char* commandLine;
    const char* status;
};

class UnattendedFailure : public ContentCompTest,
                          public ::testing::WithParamInterface<UnattendedFailureCase>
{
};

TEST_P (UnattendedFailure, EndsAsAFailedUpdateWithItsReasonAndSendsNothing)
{
    // Port B is held by another program.
    ports.portsThatFailToOpen.add ("B");
    auto panel = makePanel (GetParam().commandLine);
    runMessageLoopFor (100);

    EXPECT_EQ (panel->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::failed);
    EXPECT_EQ (panel->getProgressLabel().getText(), "Update progress: " + juce::String (GetParam().status));
    EXPECT_TRUE (ports.getSentMessages().empty());
    EXPECT_FALSE (ports.getEvents().contains ("open A")) << "nothing goes to a port that was not asked for";
}

INSTANTIATE_TEST_SUITE_P (ContentCompTest, UnattendedFailure,
                          ::testing::Values (UnattendedFailureCase { "outputid with an equals sign", "--autoupdate --outputid=1",
                                                                     "Update failed: --outputid needs the number of a MIDI output, from 1 up" },
                                             UnattendedFailureCase { "outputid zero", "--autoupdate --outputid 0",
                                                                     "Update failed: --outputid needs the number of a MIDI output, from 1 up" },
                                             UnattendedFailureCase { "outputid without its number", "--autoupdate --outputid",
                                                                     "Update failed: --outputid needs the number of a MIDI output, from 1 up" },
                                             UnattendedFailureCase { "missing file", "--autoupdate --outputid 1 --file /nonexistent/p.syx",
                                                                     "Update failed: the firmware file /nonexistent/p.syx was not found" },
                                             UnattendedFailureCase { "port held by another program", "--autoupdate --outputid 2",
                                                                     "Update failed: the MIDI output is in use by another program" },
                                             UnattendedFailureCase { "output name of no port", "--autoupdate --output C",
                                                                     "Update failed: there is no MIDI output named \"C\" (the MIDI outputs are 1 \"A\", 2 \"B\")" },
                                             UnattendedFailureCase { "output name without a name", "--autoupdate --output",
                                                                     "Update failed: --output needs the name of a MIDI output (--list-outputs shows them)" },
                                             UnattendedFailureCase { "output name and number", "--autoupdate --outputid 1 --output a",
                                                                     "Update failed: --output and --outputid both choose the MIDI output (give one of the two)" },
                                             UnattendedFailureCase { "output name of a port held by another program", "--autoupdate --output b",
                                                                     "Update failed: the MIDI output is in use by another program" }),
                          [] (const auto& testInfo)
                          {
                              // Spaces become underscores in each generated test name.
                              return juce::String (testInfo.param.what).replaceCharacter (' ', '_').toStdString();
                          });

TEST_F (ContentCompTest, ProgressRepaintsOnlyWhatChangedNotTheWholePanel)
{
    // The protocol thread waits for the message thread at every progress change; a
    // whole-panel repaint each time held the transfer up. A control away from the bar
    // must not be marked for repainting while the bar fills.
    ports.duringSend = [] (const juce::String&) { juce::Thread::sleep (1); };
    auto panel = makePanel();
    panel->setVisible (true);
    choose (*panel, 1, true);

    // Watches the help button's area in panel coordinates, away from the bar.
    auto* recorder = new RepaintRecorder (*panel, panel->getHelpButton().getBoundsInParent());
    // setCachedComponentImage takes ownership, so the raw pointer is not deleted here.
    panel->setCachedComponentImage (recorder); // the panel owns it
    recorder->repaintsOfWatchedArea = 0;
    panel->repaint();
    // A single whole-panel repaint must count once, showing the recorder sees invalidations at
    // all.
    ASSERT_EQ (recorder->repaintsOfWatchedArea, 1) << "repaints are not being seen";

    panel->getUpdateButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getDisplayedProgress() >= 0.1; }));
    // The count starts after the bar reaches 0.1, so only repaints made between 0.1 and 0.9 are
    // counted.
    recorder->repaintsOfWatchedArea = 0;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getDisplayedProgress() >= 0.9; }));
    EXPECT_EQ (recorder->repaintsOfWatchedArea, 0);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return completed (*panel); }));
}

TEST_F (ContentCompTest, DestroyedMidTransferStopsTheThreadBeforeThePortCloses)
{
    ports.duringSend = [] (const juce::String&) { juce::Thread::sleep (1); };
    auto panel = makePanel();
    EXPECT_NE (dynamic_cast<TemplateLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    choose (*panel, 1, true);
    panel->getUpdateButton().triggerClick();
    // More than 50 of 408 sends means the transfer is under way.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.getSentMessages().size() > 50; }));

    panel = nullptr;

    // Nothing was sent after the port closed: the thread had ended first.
    const auto events = ports.getEvents();
    // The close is the last port event: no open or send followed it.
    EXPECT_EQ (events[events.size() - 1], "close A");
    EXPECT_LT (ports.getSentMessages().size(), 408u);
    EXPECT_EQ (dynamic_cast<TemplateLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (ContentCompWithoutMidiSystem, SaysWhyThereIsNoPortToChoose)
{
    // A machine without a MIDI system (a server, a container) lists no port at all.
    const juce::String why ("this computer has no MIDI system to send through (the ALSA sequencer, /dev/snd/seq, is missing)");
    // No ports, with the reason the fake gives for having none.
    FakeMidiPortProvider ports { {} };
    ports.noOutputsReason = why;
    RecordingAlertPresenter alerts;

    {
        // Built without the fixture, so this test keeps its own fakes and clears the autoupdate
        // flag itself.
        auto panel = std::make_unique<ContentComp> (juce::String());
        panel->buttonClicked (&panel->getUpdateButton());
        ASSERT_EQ (alerts.alerts.size(), 1u);
        // With no output to choose, the reason follows the fixed prefix of the alert.
        EXPECT_EQ (alerts.alerts[0].message, "There is no MIDI output to select: " + why);
    }

    {
        QuitRecordingApplication application;
        auto panel = std::make_unique<ContentComp> ("--autoupdate --outputid 1");
        runMessageLoopFor (100);
        EXPECT_EQ (panel->getProtocol()->getOutcome(), ProtocolBaseClass::Outcome::failed);
        EXPECT_EQ (panel->getProgressLabel().getText(), "Update progress: Update failed: " + why);
        autoUpdate = false;
    }
}

TEST_F (ContentCompTest, ARefusalLongerThanTheLineAboveTheBarIsShownWholeBelowIt)
{
    // As Linux names PipeWire's bridge holding the pedal: far longer than the line.
    const juce::String held ("the MIDI output is in use by another program: PipeWire (process id 216) holds it because a MIDI "
                             "connection is active in PipeWire (a synthesizer, a DAW, a patchbay); remove those MIDI "
                             "connections or close those programs, then try again");
    // Replaces the fake's default refusal for failed opens.
    ports.openFailure = held;
    ports.portsThatFailToOpen.add ("B");
    auto panel = makePanel();
    EXPECT_EQ (panel->getStatusDetailLabel().getText(), "");

    choose (*panel, 2, false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getProgressLabel().getText() == "Update progress: Update failed: " + held; }));
    EXPECT_EQ (panel->getStatusDetailLabel().getText(), "Update failed: " + held);
    const auto& detail = panel->getStatusDetailLabel();
    EXPECT_TRUE (detail.isVisible());
    // The detail label sits below the bar and inside the panel.
    EXPECT_GE (detail.getY(), panel->getProgressBar().getBottom());
    EXPECT_LE (detail.getBottom(), panel->getHeight());
    // Whole: the wrapped lines fit the label's height at its font.
    const auto lines = std::ceil (detail.getFont().getStringWidthFloat (detail.getText()) / (float) (detail.getWidth() - 10));
    EXPECT_LE (lines * detail.getFont().getHeight(), (float) detail.getHeight() - 2.0f) << lines << " lines";

    // The port freed, the status line is short again and nothing stands below the bar.
    ports.portsThatFailToOpen.clear();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getProgressLabel().getText() == "Update progress:"; }));
    EXPECT_EQ (panel->getStatusDetailLabel().getText(), "");

    // A short reason fits its line and is not repeated.
    ports.openFailure = "the MIDI output is in use by another program";
    ports.portsThatFailToOpen.add ("A");
    outputSelector (*panel).setSelectedId (1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->getProgressLabel().getText().endsWith ("another program"); }));
    EXPECT_EQ (panel->getStatusDetailLabel().getText(), "");
}
