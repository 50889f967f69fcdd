#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

#include <poll.h>

typedef struct _snd_rawmidi snd_rawmidi_t;

//==============================================================================
/**
    A kernel MIDI port's ALSA raw MIDI output, opened for one transfer alone: the device
    under both raw ports (AlsaDrainedMidiOutputPort, AlsaFedMidiOutputPort), with what they
    share (opening, the buffer's parameters and state, dropping) and nothing of how either
    one paces its writes.

    Nothing here waits on the kernel unboundedly. The device is opened without waiting (a
    device another program holds fails at once), and letting it go is bounded: the kernel's
    release waits up to 10 s for the device to take what is still queued, which a device that
    has been pulled never does, and then neither the drop before it nor anything else can
    empty the buffer. The close therefore runs on a thread of its own whose kernel wait is
    interrupted by a signal after a short grace; an interrupted wait lets the release finish
    at once. (Only another process releasing a port of the same device at that moment can
    hold the close longer, up to the kernel's 10 s: see closeBounded.) Whichever thread destroys the device (the sender, the port list's refresh, the
    application's shutdown), it is gone when the destructor returns, so the process never
    ends with the device still open (the exit would then wait out the kernel's 10 s).
*/
class AlsaRawMidiDevice final
{
public:
    /** A raw MIDI output subdevice, and the driver of its card. */
    struct Address
    {
        juce::String name;   // "hw:CARD,DEVICE,SUBDEVICE"
        juce::String driver; // as /proc/asound/cards names it ("USB-Audio", "Serial")
    };

    /** The raw MIDI device behind the sequencer port client:port when it is a port of a
        kernel sound card, other than a virtual raw MIDI card (whose raw side is the other
        end of the port, not the way to it); nothing otherwise. */
    static std::optional<Address> findKernelDevice (int client, int port, const juce::String& portName);

    /** Whether a card's raw MIDI devices are the far side of its sequencer ports. */
    static bool isVirtualRawMidiDriver (const juce::String& driver) { return driver == "VirMIDI"; }

    /** The sequencer port number of a raw MIDI subdevice: snd-seq-midi numbers a card's
        ports device x 32 + subdevice (8 raw MIDI devices share the 256 port numbers). */
    static int subdeviceOfPort (int port) noexcept { return port % portsPerRawMidiDevice; }
    static int deviceOfPort (int port) noexcept { return port / portsPerRawMidiDevice; }

    /** Opens the device for output without waiting for it, its writes blocking or not, with
        a buffer of bufferSize bytes; nullptr with the reason in whyNot when it cannot be
        opened (another program holds it, it has gone). */
    static std::unique_ptr<AlsaRawMidiDevice> open (const juce::String& name, bool blockingWrites, size_t bufferSize,
                                                    size_t availMin, juce::String& whyNot);

    /** Why the device name (as findKernelDevice names it) could not be opened, for a negative
        error code: a busy device names its holder and the way out, a forbidden one how Linux
        grants access. */
    static juce::String describeOpenFailure (const juce::String& name, int errorCode);

    /** Drops what is queued and closes the device, within about closeGraceMs (longer only
        while another process's release of a port of the device holds it). */
    ~AlsaRawMidiDevice();

    /** Sets the buffer's size and how much of it must be free for a poll to report ready. */
    bool setBuffer (size_t newSize, size_t availMin);
    size_t getBufferSize() const noexcept { return bufferSize; }

    /** One write of up to numBytes; the bytes written, or a negative error code. */
    long write (const juce::uint8* data, size_t numBytes);

    /** How many bytes of the buffer are free, or fails with the reason. */
    juce::Result readAvail (size_t& avail);

    /** The bytes written that the driver has not taken yet, or fails with the reason. */
    juce::Result readWaiting (size_t& waiting);

    bool isEmpty();
    bool isGone();

    /** The kernel's drain: the buffer, then the driver's own packets (a driver with no drain
        of its own sleeps 50 ms instead). A negative error code on failure. */
    int drain();

    /** The descriptors a poll for room in the buffer watches. */
    std::vector<pollfd> getPollDescriptors();

    /** How long the kernel's release may wait for a gone device before it is interrupted. */
    static constexpr int closeGraceMs = 100;

private:
    AlsaRawMidiDevice (snd_rawmidi_t* handle);

    static constexpr int portsPerRawMidiDevice = 32;

    snd_rawmidi_t* const handle;
    size_t bufferSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaRawMidiDevice)
};
