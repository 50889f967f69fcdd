#include <gtest/gtest.h>

#include "midi/windows/WinMmApi.h"
#include "midi/windows/WinMmOutputPort.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
    /** A driver, as WinMM would reach it: records every call, and can be told to keep its
        headers (the unprepare keeps failing) or to leave a header neither queued nor done
        until it is reset. */
    struct FakeWinMm final : WinMmApi
    {
        enum class Behaviour
        {
            keepsTheHeader,   // marks it done, but never lets it be unprepared
            silentUntilReset, // sets no flag at all; a reset hands it back done
        };

        explicit FakeWinMm (Behaviour b) : behaviour (b) {}

        MMRESULT open (HMIDIOUT* handle, UINT, HANDLE event) override
        {
            record ("open");
            doneEvent = event;
            *handle = reinterpret_cast<HMIDIOUT> (this);
            return MMSYSERR_NOERROR;
        }

        MMRESULT prepareHeader (HMIDIOUT, MIDIHDR* header) override
        {
            record ("prepare");
            header->dwFlags |= MHDR_PREPARED;
            return MMSYSERR_NOERROR;
        }

        MMRESULT longMsg (HMIDIOUT, MIDIHDR* header) override
        {
            record ("longMsg");
            queued = lastQueued = header;

            if (behaviour == Behaviour::keepsTheHeader)
            {
                header->dwFlags |= MHDR_DONE;
                SetEvent (doneEvent);
            }

            return MMSYSERR_NOERROR;
        }

        MMRESULT reset (HMIDIOUT) override
        {
            record ("reset");
            bytesAtReset = queuedBytes();

            if (queued != nullptr)
                queued->dwFlags |= MHDR_DONE;

            return MMSYSERR_NOERROR;
        }

        MMRESULT unprepareHeader (HMIDIOUT, MIDIHDR* header) override
        {
            if (behaviour == Behaviour::keepsTheHeader)
            {
                ++refusedUnprepares;
                return MIDIERR_STILLPLAYING;
            }

            record ("unprepare");
            header->dwFlags &= ~(DWORD) MHDR_PREPARED;
            queued = nullptr;
            return MMSYSERR_NOERROR;
        }

        MMRESULT close (HMIDIOUT) override
        {
            record ("close");
            bytesAtClose = queuedBytes();
            queued = nullptr;
            return closeAnswer;
        }

        /** What the driver would read now through the header it was given. */
        std::vector<juce::uint8> queuedBytes() const
        {
            if (queued == nullptr)
                return {};

            const auto* bytes = reinterpret_cast<const juce::uint8*> (queued->lpData);
            return { bytes, bytes + queued->dwBufferLength };
        }

        void record (const char* call)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            calls.add (call);
        }

        juce::StringArray getCalls()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return calls;
        }

        const Behaviour behaviour;
        HANDLE doneEvent = nullptr;
        MIDIHDR* queued = nullptr;
        MIDIHDR* lastQueued = nullptr; // as the driver may still hold it after any close
        MMRESULT closeAnswer = MMSYSERR_NOERROR;
        std::atomic<int> refusedUnprepares { 0 };
        std::vector<juce::uint8> bytesAtReset, bytesAtClose;
        std::mutex mutex;
        juce::StringArray calls;
    };

    std::unique_ptr<WinMmOutputPort> openOn (FakeWinMm& winMm)
    {
        juce::String whyNot;
        auto port = WinMmOutputPort::openDevice (0, whyNot, winMm);
        EXPECT_NE (port, nullptr) << whyNot;
        return port;
    }
} // namespace

TEST (WinMmOutputPort, AHeaderTheDriverKeepsStaysWholeWithThePortUntilItsResetAndClose)
{
    FakeWinMm winMm { FakeWinMm::Behaviour::keepsTheHeader };
    auto port = openOn (winMm);
    ASSERT_NE (port, nullptr);

    const std::vector<juce::uint8> message { 0xf0, 0x00, 0x4f, 0x51, 0x00, 0x6d, 0x52, 0x00, 0x11, 0x22, 0x33, 0xf7 };

    {
        // The caller's copy of the image, freed and its memory scribbled over once the send
        // has returned.
        auto image = std::make_unique<std::vector<juce::uint8>> (message);
        const auto result = port->sendMessage (image->data(), (int) image->size());
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().startsWith ("the MIDI output does not give the message back")) << result.getErrorMessage();
        std::fill (image->begin(), image->end(), (juce::uint8) 0xee);
    }

    EXPECT_EQ (winMm.refusedUnprepares.load(), WinMmOutputPort::unprepareAttempts);
    EXPECT_EQ (winMm.queuedBytes(), message) << "the driver reads what it was given";

    // The port is given up: nothing more goes to the driver, the kept header is not touched.
    const juce::uint8 next[] { 0xf0, 0x01, 0xf7 };
    EXPECT_TRUE (port->sendMessage (next, 3).failed());
    EXPECT_EQ (winMm.getCalls().joinIntoString (" "), "open prepare longMsg");
    EXPECT_EQ (winMm.queuedBytes(), message);

    port.reset();
    const auto calls = winMm.getCalls();
    EXPECT_EQ (calls.joinIntoString (" "), "open prepare longMsg reset close");
    EXPECT_EQ (winMm.bytesAtReset, message);
    EXPECT_EQ (winMm.bytesAtClose, message) << "the header's buffer went before the close";
}

TEST (WinMmOutputPort, AHeaderThatIsNotDoneIsResetBeforeItIsUnpreparedEvenWithoutTheQueuedFlag)
{
    FakeWinMm winMm { FakeWinMm::Behaviour::silentUntilReset };
    auto port = openOn (winMm);
    ASSERT_NE (port, nullptr);

    struct Sender final : juce::Thread
    {
        explicit Sender (WinMmOutputPort& p) : juce::Thread ("sender"), port (p) {}

        void run() override
        {
            const juce::uint8 message[] { 0xf0, 0x01, 0x02, 0xf7 };
            result = port.sendMessage (message, 4).getErrorMessage();
        }

        WinMmOutputPort& port;
        juce::String result;
    } sender (*port);

    sender.startThread();
    for (int ms = 0; ms < 10000 && ! winMm.getCalls().contains ("longMsg"); ++ms)
        juce::Thread::sleep (1);

    sender.signalThreadShouldExit();
    ASSERT_TRUE (sender.waitForThreadToExit (5000));

    EXPECT_EQ (sender.result, "the transfer was stopped");
    EXPECT_EQ (winMm.getCalls().joinIntoString (" "), "open prepare longMsg reset unprepare");

    port.reset();
    EXPECT_EQ (winMm.getCalls().joinIntoString (" "), "open prepare longMsg reset unprepare close");
}

TEST (WinMmOutputPort, AKeptHeaderAndItsEventOutliveThePortWhateverTheCloseAnswers)
{
    const std::vector<juce::uint8> message { 0xf0, 0x00, 0x4f, 0x51, 0x11, 0x22, 0xf7 };

    for (const auto closeAnswer : { (MMRESULT) MMSYSERR_NODRIVER, (MMRESULT) MMSYSERR_INVALHANDLE, (MMRESULT) MMSYSERR_NOERROR })
    {
        SCOPED_TRACE (closeAnswer);
        FakeWinMm winMm { FakeWinMm::Behaviour::keepsTheHeader };
        winMm.closeAnswer = closeAnswer;
        auto port = openOn (winMm);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (port->sendMessage (message.data(), (int) message.size()).failed());

        // The destructor returns, and what the driver kept is still there for it: the
        // driver marks the header done and signals, after the pull, as it may.
        port.reset();
        ASSERT_NE (winMm.lastQueued, nullptr);
        winMm.lastQueued->dwFlags |= MHDR_DONE;
        const auto* kept = reinterpret_cast<const juce::uint8*> (winMm.lastQueued->lpData);
        EXPECT_EQ (std::vector<juce::uint8> (kept, kept + winMm.lastQueued->dwBufferLength), message);
        ResetEvent (winMm.doneEvent);
        EXPECT_TRUE (SetEvent (winMm.doneEvent)) << "the event was closed";
        EXPECT_EQ (WaitForSingleObject (winMm.doneEvent, 0), WAIT_OBJECT_0);
    }

    // A close that fails after every header came back: the device may still signal.
    FakeWinMm winMm { FakeWinMm::Behaviour::silentUntilReset };
    winMm.closeAnswer = MMSYSERR_NODRIVER;
    openOn (winMm).reset();
    EXPECT_EQ (winMm.getCalls().joinIntoString (" "), "open close");
    EXPECT_TRUE (SetEvent (winMm.doneEvent)) << "the event was closed";
    EXPECT_EQ (WaitForSingleObject (winMm.doneEvent, 0), WAIT_OBJECT_0);
}
