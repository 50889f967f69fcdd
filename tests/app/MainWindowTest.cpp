/*
 * Tests build a MainWindow from a command line and drive it through its content panel. They check
 * the title, the colours and the title-bar buttons, and what closing does during a firmware
 * transfer and outside one. They also check that only one tooltip shows while the help window is
 * open, and that the whole update can be done from the keyboard, with a focus mark drawn only
 * after key presses. Each test gets a fresh fixture: its port provider lists outputs "A" and "B",
 * its alert presenter records alerts, and its application counts quit requests. The helpers below
 * read the live desktop, count pixels in the title bar's blue, and feed keys and clicks in through
 * a window's peer.
 */
#include <gtest/gtest.h>

#include "common/AutoUpdate.h"
#include "app/MainWindow.h"
#include "lookandfeel/WindowColourIds.h"
#include "panel/ContentComp.h"
#include "support/FakeMidiPortProvider.h"
#include "support/MessageLoop.h"
#include "support/PedalImage.h"
#include "support/QuitRecordingApplication.h"
#include "support/RecordingAlertPresenter.h"

namespace
{
    class MainWindowTest : public ::testing::Test
    {
    protected:
        // Clears the shared autoUpdate flag on teardown, so whatever a test sets there does not
        // carry into the next test.
        ~MainWindowTest() override { autoUpdate = false; }

        // Outputs are numbered from 1 in list order, so selecting output 1 opens "A".
        FakeMidiPortProvider ports { { "A", "B" } };
        RecordingAlertPresenter alerts;
        QuitRecordingApplication application;
    };
} // namespace

TEST_F (MainWindowTest, TitleNamesTheImageInUse)
{
    // createTempFile only yields an unused path; the next line makes that path a directory to hold
    // the image.
    const auto dir = juce::File::createTempFile ("window");
    dir.createDirectory();
    const auto image = PedalImage::make (2, 4);
    dir.getChildFile ("pedal_v2.syx").replaceWithData (image.data(), image.size());

    // Each case pairs a command line with the expected title: no file gives the built-in
    // firmware's title, a readable file gives its base name followed by "version ", and a missing
    // file falls back to the built-in title.
    const std::pair<juce::String, juce::String> cases[] = {
        { "", "Corvane Chorus version 1.1.01 - R272" },
        { "--file " + dir.getChildFile ("pedal_v2.syx").getFullPathName(), "pedal_v2 version " },
        { "--file " + dir.getChildFile ("missing.syx").getFullPathName(), "Corvane Chorus version 1.1.01 - R272" },
    };

    for (auto& [commandLine, title] : cases)
    {
        // A new window per case, so no title carries over from an earlier command line.
        MainWindow window (commandLine);
        // Streaming the command line into the failure message shows which case failed.
        EXPECT_EQ (window.getName(), title) << commandLine;
    }

    dir.deleteRecursively();
}

TEST_F (MainWindowTest, CarriesTheProgramsColoursAndAllTitleBarButtons)
{
    MainWindow window ({});

    EXPECT_EQ (window.getBackgroundColour().getARGB(), 0xffeff2f3u);
    EXPECT_EQ (window.findColour (WindowColourIds::titleBarColourId).getARGB(), 0xff3273a1u);
    EXPECT_NE (window.getCloseButton(), nullptr);
    EXPECT_NE (window.getMinimiseButton(), nullptr);
    EXPECT_NE (window.getMaximiseButton(), nullptr);
    EXPECT_TRUE (window.isResizable());
    // The content must be a ContentComp; the later tests reach the panel's controls through it.
    EXPECT_NE (dynamic_cast<ContentComp*> (window.getContentComponent()), nullptr);
}

TEST_F (MainWindowTest, CloseButtonStopsARunningTransferAndQuits)
{
    // Sleeping 1 ms on every send keeps the transfer running long enough to be closed partway
    // through.
    ports.duringSend = [] (const juce::String&) { juce::Thread::sleep (1); };
    MainWindow window ({});
    auto& panel = *window.getContentComp();
    panel.getMidiInterface().selectOutputDevice (1);
    panel.buttonClicked (&panel.getUpdateButton());
    // More than 20 messages sent shows the transfer is underway before the close.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.getSentMessages().size() > 20; }));

    window.closeButtonPressed();

    EXPECT_FALSE (panel.getProtocol()->isThreadRunning());
    EXPECT_EQ (application.quitRequests, 1);
    // The built-in image is sent as 408 messages, as the startup check reports, so fewer here
    // means the close cut the transfer short.
    EXPECT_LT (ports.getSentMessages().size(), 408u);
    // The status is left at the upload text and not replaced by any completion text.
    EXPECT_EQ (panel.getProtocol()->getStatusText(), "Uploading firmware");
}

TEST_F (MainWindowTest, CloseButtonWithoutATransferQuitsAtOnce)
{
    MainWindow window ({});
    window.closeButtonPressed();
    EXPECT_EQ (application.quitRequests, 1);
}

//==============================================================================
namespace
{
    void collectVisibleTooltipWindows (juce::Component& component, std::vector<juce::TooltipWindow*>& found)
    {
        // Hidden components are skipped together with everything inside them, so a visible tip
        // inside a hidden window is not counted.
        if (! component.isVisible())
            return;

        if (auto* tooltipWindow = dynamic_cast<juce::TooltipWindow*> (&component))
            found.push_back (tooltipWindow);

        // Depth-first through every child, so a tooltip window nested inside another window is
        // found as well as one on the desktop.
        for (auto* child : component.getChildren())
            collectVisibleTooltipWindows (*child, found);
    }

    /** Every tip on the screen, whether in a window of its own or inside another window. */
    std::vector<juce::TooltipWindow*> visibleTooltipWindows()
    {
        std::vector<juce::TooltipWindow*> found;
        auto& desktop = juce::Desktop::getInstance();

        // Starts from each top-level desktop component, so both separate tip windows and tips
        // inside other windows are gathered.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            collectVisibleTooltipWindows (*desktop.getComponent (i), found);

        return found;
    }
} // namespace

TEST_F (MainWindowTest, ATipIsShownOnceWithTheHelpWindowOpen)
{
    MainWindow window ({});
    window.centreWithSize (650, 400);
    window.setVisible (true);
    auto& panel = *window.getContentComp();
    panel.getHelpButton().triggerClick();   // the help window, with a tooltip window of its own, opens
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getHelpWindow().isShowing(); }));
    // Moves the help window away so it cannot cover the update button the pointer is aimed at.
    panel.getHelpWindow().setTopLeftPosition (0, 0);   // clear of the main window's buttons
    window.toFront (true);

    auto& button = panel.getUpdateButton();
    // Waits, within a limit of 5000, until the process is in the foreground, and only then moves
    // the pointer.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return juce::Process::isForegroundProcess(); }, 5000));
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        // The pointer is set again on every pass, so the loop keeps retrying until the update
        // button is the component under the mouse.
        juce::Desktop::setMousePosition (button.getScreenBounds().getCentre());
        return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == &button;
    }, 5000)) << "the pointer did not get onto the update button";

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! visibleTooltipWindows().empty(); }, 5000))
        << "no tip appeared; foreground: " << juce::Process::isForegroundProcess();
    const auto tips = visibleTooltipWindows();
    // The help window has a tooltip window of its own, yet exactly one tip may be visible.
    ASSERT_EQ (tips.size(), 1u);

    // Long enough for a second window to show the same tip. Other tests' windows on the
    // same display may cover the button and hide the tip meanwhile: a second one must
    // never show, whatever else happens.
    size_t mostShownAtOnce = 0;
    // The predicate always returns false, so the loop runs for the whole 600 and records the
    // largest number of tips seen on any pass.
    runMessageLoopUntil ([&] { mostShownAtOnce = std::max (mostShownAtOnce, visibleTooltipWindows().size()); return false; }, 600);
    EXPECT_EQ (mostShownAtOnce, 1u);

    // Shown inside the window it belongs to, next to the pointer.
    EXPECT_EQ (tips[0]->getTopLevelComponent(), &window);
    // Growing the tip's bounds by 30 on each side must reach the button's centre, which is where
    // the pointer was placed.
    EXPECT_TRUE (tips[0]->getScreenBounds().expanded (30).contains (button.getScreenBounds().getCentre()));
}

//==============================================================================
namespace
{
    /** Pixels of a control drawn in the keyboard focus mark's blue (the title bar's). */
    int focusMarkPixels (juce::Component& component)
    {
        // Reads the control as drawn, so the count reflects what paint produced and not any focus
        // state.
        const auto image = component.createComponentSnapshot (component.getLocalBounds());
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // A pixel counts when each channel is within 15 of the title bar colour checked
                // earlier (red 0x32, green 0x73, blue 0xa1), allowing for anti-aliased edges.
                count += std::abs (p.getRed() - 0x32) < 16 && std::abs (p.getGreen() - 0x73) < 16
                                 && std::abs (p.getBlue() - 0xa1) < 16 ? 1 : 0;
            }
        }

        return count;
    }

    juce::ComboBox& selectorOf (ContentComp& panel)
    {
        // Returns the first ComboBox child of the MIDI interface; the exception fails the test if
        // there is none.
        for (auto* child : panel.getMidiInterface().getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                return *box;

        throw std::runtime_error ("the interface has no selector");
    }

    void press (juce::Component& window, const juce::KeyPress& key)
    {
        // Dereferences the peer, so the window must already be on the desktop. The key enters the
        // way a real keystroke does, passing through focus traversal and the look-and-feel's focus
        // tracker.
        window.getPeer()->handleKeyPress (key);
    }

    void click (juce::Component& window, juce::Component& target)
    {
        // Converts the target's centre into window coordinates, since the peer takes positions
        // relative to the window.
        const auto at = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        auto* peer = window.getPeer();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                                0.0f, 0.0f, now);
        // The release follows the press 10 later at the same point with no buttons held, which
        // completes a single left click.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, now + 10);
    }
} // namespace

TEST_F (MainWindowTest, TheWholeUpdateWorksFromTheKeyboardAndShowsWhereTheFocusIs)
{
    MainWindow window ({});
    // Placed at the origin so it does not overlap the tip test's update button.
    window.setBounds (0, 0, 650, 400);   // keys and clicks go to its peer; clear of the tip test's button
    auto& panel = *window.getContentComp();
    auto& selector = selectorOf (panel);

    // Before any key press, none of the three controls shows the mark.
    for (auto* control : { static_cast<juce::Component*> (&selector), static_cast<juce::Component*> (&panel.getUpdateButton()),
                           static_cast<juce::Component*> (&panel.getHelpButton()) })
        ASSERT_EQ (focusMarkPixels (*control), 0) << "the look without the mark, before any key";

    // Tab from the window itself: STEP1's selector first.
    press (window, juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (selector.hasKeyboardFocus (false));
    EXPECT_GT (focusMarkPixels (selector), 100);

    // The arrow keys choose the pedal; the port opens and update comes on.
    press (window, juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getUpdateButton().isEnabled(); }, 5000));
    // The down arrow picks the first output, so only "A" is opened.
    EXPECT_EQ (ports.getOpenOutputs(), juce::StringArray ("A"));

    // Tab to update: the mark moves with the focus; space presses the button.
    press (window, juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (panel.getUpdateButton().hasKeyboardFocus (false));
    EXPECT_GT (focusMarkPixels (panel.getUpdateButton()), 100);
    EXPECT_EQ (focusMarkPixels (selector), 0);

    press (window, juce::KeyPress (juce::KeyPress::spaceKey));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getProtocol()->getOutcome() == ProtocolBaseClass::Outcome::completed; }));
    // All 408 messages of the built-in image are sent.
    EXPECT_EQ (ports.getSentMessages().size(), 408u);
    // The button is disabled during the transfer and loses focus then; the test waits for focus to
    // come back afterwards.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getUpdateButton().hasKeyboardFocus (false); }, 5000))
        << "the button gave its focus away while disabled, and has it back";

    // Then help, and back (Shift+Tab).
    press (window, juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (panel.getHelpButton().hasKeyboardFocus (false));
    EXPECT_GT (focusMarkPixels (panel.getHelpButton()), 100);

    // Shift with Tab moves focus backwards, from help to update.
    press (window, juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_TRUE (panel.getUpdateButton().hasKeyboardFocus (false));
    EXPECT_GT (focusMarkPixels (panel.getUpdateButton()), 100);

    // A click shows nothing new.
    click (window, panel.getHelpButton());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getHelpWindow().isVisible(); }, 5000)) << "the click went through";

    auto& look = dynamic_cast<TemplateLookAndFeel&> (panel.getLookAndFeel());
    // A mouse click turns off the focus display, so neither button shows the mark afterwards.
    EXPECT_FALSE (look.getKeyboardFocusTracker().isShowingFocus());
    EXPECT_EQ (focusMarkPixels (panel.getHelpButton()), 0);
    EXPECT_EQ (focusMarkPixels (panel.getUpdateButton()), 0);
}

TEST_F (MainWindowTest, TheHelpWindowShowsTheKeyboardFocusToo)
{
    MainWindow window ({});
    auto& help = window.getContentComp()->getHelpWindow();
    help.setVisible (true);
    help.centreWithSize (550, 400);

    juce::TextEditor* editor = nullptr;

    // The loop keeps the last TextEditor among the help content's direct children.
    for (auto* child : help.getContentComponent()->getChildren())
        if (auto* e = dynamic_cast<juce::TextEditor*> (child))
            editor = e;

    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (focusMarkPixels (*editor), 0);

    // Tab inside the help window's own peer gives the editor focus and draws the mark there too.
    press (help, juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_GT (focusMarkPixels (*editor), 100);
}
