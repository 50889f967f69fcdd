#include "AlsaRawMidiDevice.h"
#include "AlsaErrors.h"
#include "RawMidiHolder.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace
{
    int cardOfSequencerClient (int client)
    {
        snd_seq_t* sequencer = nullptr;

        if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
            return -1;

        snd_seq_client_info_t* info = nullptr;
        snd_seq_client_info_alloca (&info);
        auto card = -1;

        if (snd_seq_get_any_client_info (sequencer, client, info) >= 0)
            card = snd_seq_client_info_get_card (info); // -1 for a client in user space

        snd_seq_close (sequencer);
        return card;
    }

    /** An output subdevice of the card named as the port is, or false. */
    bool isOutputSubdevice (snd_ctl_t* control, int device, int subdevice, const juce::String& portName)
    {
        snd_rawmidi_info_t* info = nullptr;
        snd_rawmidi_info_alloca (&info);
        snd_rawmidi_info_set_device (info, (unsigned int) device);
        snd_rawmidi_info_set_subdevice (info, (unsigned int) subdevice);
        snd_rawmidi_info_set_stream (info, SND_RAWMIDI_STREAM_OUTPUT);

        return snd_ctl_rawmidi_info (control, info) >= 0 && portName == juce::String::fromUTF8 (snd_rawmidi_info_get_subdevice_name (info));
    }

    int outputSubdevicesOf (snd_ctl_t* control, int device)
    {
        snd_rawmidi_info_t* info = nullptr;
        snd_rawmidi_info_alloca (&info);
        snd_rawmidi_info_set_device (info, (unsigned int) device);
        snd_rawmidi_info_set_stream (info, SND_RAWMIDI_STREAM_OUTPUT);

        return snd_ctl_rawmidi_info (control, info) >= 0 ? (int) snd_rawmidi_info_get_subdevices_count (info) : 0;
    }

    juce::String rawMidiDeviceOfPort (snd_ctl_t* control, int card, int port, const juce::String& portName)
    {
        const auto name = [card] (int device, int subdevice)
        {
            return "hw:" + juce::String (card) + "," + juce::String (device) + "," + juce::String (subdevice);
        };

        // The port number says which subdevice; the name confirms it.
        const auto device = AlsaRawMidiDevice::deviceOfPort (port), subdevice = AlsaRawMidiDevice::subdeviceOfPort (port);

        if (isOutputSubdevice (control, device, subdevice, portName))
            return name (device, subdevice);

        // Otherwise the subdevice that carries the port's name, if exactly that one does.
        juce::StringArray matches;

        for (int d = -1; snd_ctl_rawmidi_next_device (control, &d) >= 0 && d >= 0;)
            for (int s = 0; s < outputSubdevicesOf (control, d); ++s)
                if (isOutputSubdevice (control, d, s, portName))
                    matches.add (name (d, s));

        return matches.size() == 1 ? matches[0] : juce::String();
    }

    //==============================================================================
    // The signal that cuts the kernel's release short. Its handler does nothing: what counts
    // is that a wait in the kernel ends when a signal with a handler arrives. A real-time
    // signal, so that nothing else in the process sends or expects it.
    int releaseSignal() { return SIGRTMIN + 4; }

    void onReleaseSignal (int) {}

    void installReleaseSignalHandler()
    {
        static std::once_flag once;

        std::call_once (once, []
        {
            struct sigaction action {};
            action.sa_handler = onReleaseSignal;
            action.sa_flags = 0; // no SA_RESTART: the kernel's wait must end, not resume
            sigemptyset (&action.sa_mask);
            sigaction (releaseSignal(), &action, nullptr);
        });
    }

    /** Closes handle on a thread of its own; if the kernel's release still waits after the
        grace, that thread is signalled (again every few milliseconds, in case a signal came
        just before the wait began) until the close has returned.

        What the signal cuts short is the release's own wait for the device to take what is
        queued. The release first takes the lock of the card's raw MIDI device, which a
        signal does not cut short: while another process's release of a subdevice of it
        holds that lock, waiting out its own 10 s for a gone device, this close waits with
        it. So the bound is the grace, and at most the kernel's 10 s more when another
        process is releasing a port of the same device at that moment. */
    void closeBounded (snd_rawmidi_t* handle)
    {
        installReleaseSignalHandler();

        std::mutex mutex;
        std::condition_variable done;
        bool closed = false;
        std::thread closer;

        try
        {
            closer = std::thread ([&]
                                  {
                sigset_t signals;
                sigemptyset (&signals);
                sigaddset (&signals, releaseSignal());
                pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);

                snd_rawmidi_close (handle);

                const std::lock_guard<std::mutex> lock (mutex);
                closed = true;
                done.notify_one(); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had (the process is out of them): closed here, unbounded by
            // the grace but closed, rather than an exception out of a destructor or a
            // device left open.
            snd_rawmidi_close (handle);
            return;
        }

        {
            std::unique_lock<std::mutex> lock (mutex);
            const auto isClosed = [&closed] { return closed; };

            if (! done.wait_for (lock, std::chrono::milliseconds (AlsaRawMidiDevice::closeGraceMs), isClosed))
                while (! done.wait_for (lock, std::chrono::milliseconds (20), isClosed))
                    pthread_kill (closer.native_handle(), releaseSignal());
        }

        closer.join();
    }
} // namespace

//==============================================================================
juce::String AlsaRawMidiDevice::describeOpenFailure (const juce::String& name, int errorCode)
{
    // "hw:CARD,DEVICE,SUBDEVICE", as findKernelDevice names it.
    const auto numbers = juce::StringArray::fromTokens (name.fromFirstOccurrenceOf ("hw:", false, false), ",", {});
    const auto card = numbers[0].getIntValue(), device = numbers[1].getIntValue(), subdevice = numbers[2].getIntValue();

    if (errorCode == -EBUSY && numbers.size() == 3)
        return RawMidiHolder::describeBusy (card, device, subdevice);

    if ((errorCode == -EACCES || errorCode == -EPERM) && numbers.size() == 3)
        return AlsaErrors::describeForbidden ("the MIDI output", "/dev/snd/midiC" + juce::String (card) + "D" + juce::String (device));

    return AlsaErrors::describe (errorCode);
}

std::optional<AlsaRawMidiDevice::Address> AlsaRawMidiDevice::findKernelDevice (int client, int port, const juce::String& portName)
{
    const auto card = cardOfSequencerClient (client);

    if (card < 0)
        return std::nullopt;

    snd_ctl_t* control = nullptr;

    if (snd_ctl_open (&control, ("hw:" + juce::String (card)).toRawUTF8(), 0) < 0)
        return std::nullopt;

    snd_ctl_card_info_t* cardInfo = nullptr;
    snd_ctl_card_info_alloca (&cardInfo);
    std::optional<Address> address;

    if (snd_ctl_card_info (control, cardInfo) >= 0)
    {
        const juce::String driver (snd_ctl_card_info_get_driver (cardInfo));

        if (! isVirtualRawMidiDriver (driver))
            if (const auto name = rawMidiDeviceOfPort (control, card, port, portName); name.isNotEmpty())
                address = Address {name, driver};
    }

    snd_ctl_close (control);
    return address;
}

std::unique_ptr<AlsaRawMidiDevice> AlsaRawMidiDevice::open (const juce::String& name, bool blockingWrites, size_t bufferSize,
                                                            size_t availMin, juce::String& whyNot)
{
    // alsa-lib writes each failed call to standard error ("SNDRV_RAWMIDI_IOCTL_STATUS failed:
    // No such device"); the failure reaches the user once, in words, as the transfer's end.
    AlsaErrors::silenceLibraryMessages();

    // Opened without waiting: a blocking open of a device that another program holds waits
    // until that program lets go, for ever if need be.
    snd_rawmidi_t* handle = nullptr;
    const auto opened = snd_rawmidi_open (nullptr, &handle, name.toRawUTF8(), SND_RAWMIDI_NONBLOCK);

    if (opened < 0)
    {
        whyNot = describeOpenFailure (name, opened == -EAGAIN ? -EBUSY : opened);
        return nullptr;
    }

    std::unique_ptr<AlsaRawMidiDevice> device (new AlsaRawMidiDevice (handle));

    if (snd_rawmidi_nonblock (handle, blockingWrites ? 0 : 1) < 0 || ! device->setBuffer (bufferSize, availMin))
    {
        whyNot = device->isGone() ? "the device was disconnected" : "the MIDI output could not be set up";
        return nullptr;
    }

    return device;
}

AlsaRawMidiDevice::AlsaRawMidiDevice (snd_rawmidi_t* h) : handle (h)
{
}

AlsaRawMidiDevice::~AlsaRawMidiDevice()
{
    // The device is being given up: what is still queued is dropped, so that the kernel's
    // release does not wait for the device to take it. A device that has gone refuses the
    // drop, and its release is cut short instead.
    snd_rawmidi_drop (handle);
    closeBounded (handle);
}

bool AlsaRawMidiDevice::setBuffer (size_t newSize, size_t availMin)
{
    snd_rawmidi_params_t* params = nullptr;
    snd_rawmidi_params_alloca (&params);

    if (snd_rawmidi_params_current (handle, params) < 0)
        return false;

    // Closing the device must not add an active-sensing byte of its own to the stream.
    snd_rawmidi_params_set_no_active_sensing (handle, params, 1);
    snd_rawmidi_params_set_buffer_size (handle, params, newSize);
    snd_rawmidi_params_set_avail_min (handle, params, availMin);

    if (snd_rawmidi_params (handle, params) < 0)
        return false;

    bufferSize = newSize;
    return true;
}

long AlsaRawMidiDevice::write (const juce::uint8* data, size_t numBytes)
{
    return (long) snd_rawmidi_write (handle, data, numBytes);
}

juce::Result AlsaRawMidiDevice::readAvail (size_t& avail)
{
    snd_rawmidi_status_t* status = nullptr;
    snd_rawmidi_status_alloca (&status);
    const auto result = snd_rawmidi_status (handle, status);

    if (result < 0)
        return juce::Result::fail (AlsaErrors::describe (result));

    avail = snd_rawmidi_status_get_avail (status);
    return juce::Result::ok();
}

juce::Result AlsaRawMidiDevice::readWaiting (size_t& waiting)
{
    size_t avail = 0;
    const auto result = readAvail (avail);
    waiting = avail >= bufferSize ? 0 : bufferSize - avail;
    return result;
}

bool AlsaRawMidiDevice::isEmpty()
{
    size_t avail = 0;
    return readAvail (avail).wasOk() && avail >= bufferSize;
}

bool AlsaRawMidiDevice::isGone()
{
    snd_rawmidi_status_t* status = nullptr;
    snd_rawmidi_status_alloca (&status);
    const auto result = snd_rawmidi_status (handle, status);
    return result == -ENODEV || result == -ENXIO || result == -ENOENT;
}

int AlsaRawMidiDevice::drain()
{
    return snd_rawmidi_drain (handle);
}

std::vector<pollfd> AlsaRawMidiDevice::getPollDescriptors()
{
    std::vector<pollfd> descriptors ((size_t) juce::jmax (1, snd_rawmidi_poll_descriptors_count (handle)));
    const auto count = snd_rawmidi_poll_descriptors (handle, descriptors.data(), (unsigned int) descriptors.size());
    descriptors.resize ((size_t) juce::jmax (0, count));
    return descriptors;
}
