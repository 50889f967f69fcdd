#include "WinMmOutputPort.h"
#include "WinMmApi.h"
#include "midi/MidiSendPacer.h"

#include <chrono>
#include <vector>

namespace
{
    // Asked of the driver for the device's interface path, which tells two ports of one
    // name apart; not every driver answers.
    constexpr UINT queryInterfaceSize = DRV_RESERVED + 13;
    constexpr UINT queryInterface = DRV_RESERVED + 12;

    juce::String interfaceOf (UINT deviceNumber)
    {
        ULONG size = 0;

        if (midiOutMessage ((HMIDIOUT) (UINT_PTR) deviceNumber, queryInterfaceSize, (DWORD_PTR) &size, 0) != MMSYSERR_NOERROR)
            return {};

        WCHAR name[512] = {};

        if (! juce::isPositiveAndBelow (size, sizeof (name))
            || midiOutMessage ((HMIDIOUT) (UINT_PTR) deviceNumber, queryInterface, (DWORD_PTR) name, sizeof (name)) != MMSYSERR_NOERROR)
            return {};

        return name;
    }

    constexpr const char* deadPortReason = "the MIDI output does not give the message back (close Firmhold, replug the pedal and try again)";

    /** The flags of a header that the driver's thread may be writing. */
    DWORD flagsOf (MIDIHDR& header) noexcept
    {
        return (DWORD) InterlockedOr (reinterpret_cast<volatile LONG*> (&header.dwFlags), 0);
    }
} // namespace

//==============================================================================
struct WinMmOutputPort::Native
{
    explicit Native (WinMmApi& api) : winMm (api) {}

    WinMmApi& winMm;
    HMIDIOUT handle = nullptr;
    HANDLE doneEvent = nullptr; // set by the driver on open, on every done header and on close
    MIDIHDR header {};
    std::vector<char> bytes; // the message the header points to; never resized while it is prepared
    bool headerPrepared = false;
    bool dead = false; // the driver kept a header: nothing more is sent, the header stays until the close
    juce::String deadReason;
};

std::optional<unsigned int> WinMmOutputPort::findDeviceNumber (const juce::MidiDeviceInfo& device)
{
    juce::StringArray names, identifiers;
    juce::Array<UINT> numbers;

    for (UINT i = 0, count = midiOutGetNumDevs(); i < count; ++i)
    {
        MIDIOUTCAPSW caps {};

        if (midiOutGetDevCapsW (i, &caps, sizeof (caps)) != MMSYSERR_NOERROR)
            continue;

        const juce::String name (caps.szPname);
        const auto path = interfaceOf (i);
        names.add (name);
        identifiers.add (path.isNotEmpty() ? path : name);
        numbers.add (i);
    }

    // The same numbering of repeated names as the port list's.
    names.appendNumbersToDuplicates (false, false, juce::CharPointer_UTF8 ("-"), juce::CharPointer_UTF8 (""));
    identifiers.appendNumbersToDuplicates (false, false, juce::CharPointer_UTF8 ("-"), juce::CharPointer_UTF8 (""));

    for (int i = 0; i < numbers.size(); ++i)
        if (identifiers[i] == device.identifier && names[i] == device.name)
            return numbers[i];

    return std::nullopt;
}

std::unique_ptr<WinMmOutputPort> WinMmOutputPort::open (const juce::MidiDeviceInfo& device, juce::String& whyNot)
{
    const auto number = findDeviceNumber (device);

    if (! number.has_value())
    {
        whyNot = "the device was disconnected";
        return nullptr;
    }

    return openDevice (*number, whyNot, WinMmApi::system());
}

std::unique_ptr<WinMmOutputPort> WinMmOutputPort::openDevice (unsigned int deviceNumber, juce::String& whyNot, WinMmApi& winMm)
{
    auto native = std::make_unique<Native> (winMm);
    native->doneEvent = CreateEventW (nullptr, FALSE, FALSE, nullptr);

    if (native->doneEvent == nullptr)
    {
        whyNot = "the MIDI output could not be opened";
        return nullptr;
    }

    const auto result = winMm.open (&native->handle, deviceNumber, native->doneEvent);

    if (result != MMSYSERR_NOERROR)
    {
        CloseHandle (native->doneEvent);
        whyNot = describe (result);
        return nullptr;
    }

    return std::unique_ptr<WinMmOutputPort> (new WinMmOutputPort (std::move (native)));
}

WinMmOutputPort::WinMmOutputPort (std::unique_ptr<Native> nativeToUse) : native (std::move (nativeToUse))
{
}

WinMmOutputPort::~WinMmOutputPort()
{
    auto& winMm = native->winMm;

    // A header the driver kept is asked for once more; if it is still kept, the reset and
    // the close below end the driver's hold on it, if the driver still answers at all.
    const auto headerBack = takeHeaderBack();

    if (! headerBack)
        winMm.reset (native->handle);

    // A driver that still holds something refuses the close until it is reset.
    auto closed = winMm.close (native->handle);

    if (closed == MIDIERR_STILLPLAYING)
    {
        winMm.reset (native->handle);
        closed = winMm.close (native->handle);
    }

    // Kept on purpose, never freed: a header the driver never gave back (whatever the close
    // answered: after a pull it fails with NODRIVER or INVALHANDLE, and even a close that
    // succeeds does not say the driver let go of a header it refused to give back) may
    // still be marked done by the driver, in its memory, and the event signalled; a handle
    // that was not closed may signal the event too. Freed, the one would write into memory
    // that is someone else's by then, the other would signal a handle Windows gave to
    // something else. A few hundred bytes, once per port given up.
    if (! headerBack || closed != MMSYSERR_NOERROR)
    {
        [[maybe_unused]] auto* const keptForTheDriver = native.release();
        return;
    }

    CloseHandle (native->doneEvent);
}

//==============================================================================
juce::Result WinMmOutputPort::sendMessage (const juce::uint8* data, int numBytes)
{
    if (native->dead)
        return juce::Result::fail (native->deadReason);

    auto& winMm = native->winMm;

    // The port's own copy: the caller's bytes may be gone before the driver is done with
    // them (a header it never gives back).
    native->bytes.assign (data, data + numBytes);

    auto& header = native->header;
    header = {};
    header.lpData = native->bytes.data();
    header.dwBufferLength = header.dwBytesRecorded = (DWORD) numBytes;

    if (const auto prepared = winMm.prepareHeader (native->handle, &header); prepared != MMSYSERR_NOERROR)
        return juce::Result::fail (describe (prepared));

    native->headerPrepared = true;
    ResetEvent (native->doneEvent);

    if (const auto queued = winMm.longMsg (native->handle, &header); queued != MMSYSERR_NOERROR)
    {
        if (! takeHeaderBack())
            return juce::Result::fail (native->deadReason);

        return juce::Result::fail (describe (queued));
    }

    const auto outcome = waitForHeader (numBytes);
    const auto headerBack = takeHeaderBack();

    switch (outcome)
    {
        case Wait::stopped: return juce::Result::fail ("the transfer was stopped");
        case Wait::stalled: return juce::Result::fail ("the device stopped taking data");
        case Wait::done:    break;
    }

    // A port that goes away hands its headers back as done, untaken bytes and all; the
    // transfer asks the port list about it, which is the one place that tells.
    return headerBack ? juce::Result::ok() : juce::Result::fail (native->deadReason);
}

WinMmOutputPort::Wait WinMmOutputPort::waitForHeader (int numBytes)
{
    using Clock = std::chrono::steady_clock;
    const auto giveUpAt = Clock::now() + MidiSendPacer::pacedDuration (numBytes) + std::chrono::milliseconds (stallTimeoutMs);

    for (;;)
    {
        if ((flagsOf (native->header) & MHDR_DONE) != 0)
            return Wait::done;

        if (juce::Thread::currentThreadShouldExit())
            return Wait::stopped;

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (giveUpAt - Clock::now()).count();

        if (left <= 0)
            return Wait::stalled;

        WaitForSingleObject (native->doneEvent, (DWORD) juce::jmin ((long long) pollSliceMs, (long long) left));
    }
}

bool WinMmOutputPort::takeHeaderBack()
{
    if (! native->headerPrepared)
        return true;

    auto& winMm = native->winMm;

    // A header that is not done may still be queued, whatever its other flags say (not
    // every driver sets MHDR_INQUEUE): only a reset makes the driver hand it back.
    if ((flagsOf (native->header) & MHDR_DONE) == 0)
        winMm.reset (native->handle);

    // A driver may mark the header done a moment after the reset returns; the header must
    // not be used again before it is unprepared.
    auto result = (MMRESULT) MIDIERR_STILLPLAYING;

    for (int attempt = 0; attempt < unprepareAttempts; ++attempt)
    {
        result = winMm.unprepareHeader (native->handle, &native->header);

        if (result == MMSYSERR_NOERROR)
        {
            native->headerPrepared = false;
            return true;
        }

        if (result != MIDIERR_STILLPLAYING)
            break;

        WaitForSingleObject (native->doneEvent, 10);

        if ((flagsOf (native->header) & MHDR_DONE) == 0)
            winMm.reset (native->handle);
    }

    // The driver keeps the header and may read it: it stays as it is, with its bytes, until
    // the destructor has reset and closed the device. A device that has gone says so.
    native->dead = true;
    native->deadReason = result == MIDIERR_STILLPLAYING ? juce::String (deadPortReason) : describe (result);
    return false;
}

juce::String WinMmOutputPort::describe (unsigned int errorCode)
{
    switch (errorCode)
    {
        case MMSYSERR_NODRIVER:
        case MMSYSERR_BADDEVICEID:
        case MMSYSERR_INVALHANDLE:
        case MIDIERR_NODEVICE:
            return "the device was disconnected";

        case MMSYSERR_ALLOCATED:
            return "the MIDI output is in use by another program (quit any MIDI application and try again)";

        default:
            break;
    }

    WCHAR text[MAXERRORLENGTH] = {};

    if (midiOutGetErrorTextW (errorCode, text, MAXERRORLENGTH) == MMSYSERR_NOERROR && text[0] != 0)
        return "the MIDI output reported an error (" + juce::String (text) + ")";

    return "the MIDI output reported error " + juce::String (errorCode);
}
