#include "app/InstanceHandover.h"
#include "HandoverDatagram.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <unistd.h>

namespace
{
    int makeSocket()
    {
        return ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    }
} // namespace

//==============================================================================
struct InstanceHandover::Pimpl
{
    Pimpl (const juce::String& key, std::function<void (const juce::String&)> callback)
        : onAnotherStart (std::move (callback)),
          socket (makeSocket())
    {
        if (socket < 0)
            return;

        // Set before the name is bound, so that no datagram arrives without the sender's
        // credentials (one that did would be dropped).
        const int on = 1;
        sockaddr_un address;
        const auto length = HandoverDatagram::addressFor (key, ownUser, address);

        if (::setsockopt (socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof (on)) != 0
            || ::bind (socket, reinterpret_cast<const sockaddr*> (&address), length) != 0)
        {
            // The name taken is the single-instance rule: this user's Firmhold listens there.
            // Any other failure leaves this start without a hand-over, never without a window.
            foundRunning = errno == EADDRINUSE;
            closeSocket();
            return;
        }

        juce::LinuxEventLoop::registerFdCallback (socket, [this] (int) { receive(); });
    }

    ~Pimpl()
    {
        if (socket >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (socket);

        closeSocket();
    }

    void receive()
    {
        // A few datagrams a turn: the loop watches the socket again on its next turn, after
        // the window's own events, so a steady sender cannot hold the message thread.
        for (const auto& line : HandoverDatagram::receive (socket, ownUser, datagramsPerTurn))
            onAnotherStart (line);
    }

    void closeSocket()
    {
        if (socket >= 0)
            ::close (socket);

        socket = -1;
    }

    static constexpr int datagramsPerTurn = 4;

    const uid_t ownUser = ::getuid();
    std::function<void (const juce::String&)> onAnotherStart;
    int socket;
    bool foundRunning = false;
};

InstanceHandover::InstanceHandover (const juce::String& key, std::function<void (const juce::String&)> onAnotherStart)
    : pimpl (std::make_unique<Pimpl> (key, std::move (onAnotherStart)))
{
}

InstanceHandover::~InstanceHandover() = default;

bool InstanceHandover::foundRunningInstance() const noexcept
{
    return pimpl->foundRunning;
}

bool InstanceHandover::keepsTheSingleInstanceRule() noexcept
{
    // The framework's lock file (/var/tmp/juceAppLock_ and the name) belongs to whoever
    // made it first; every other user's start would find it "taken" and never run.
    return true;
}

void InstanceHandover::handOver (const juce::String& key, const juce::String& commandLine)
{
    const auto socket = makeSocket();

    if (socket < 0)
        return;

    sockaddr_un address;
    const auto length = HandoverDatagram::addressFor (key, ::getuid(), address);
    const auto text = HandoverDatagram::encode (commandLine);

    // Nobody listening (the instance ended meanwhile) is no error: the start is over
    // either way.
    [[maybe_unused]] const auto sent = ::sendto (socket, text.data(), text.size(), MSG_DONTWAIT,
                                                 reinterpret_cast<const sockaddr*> (&address), length);
    ::close (socket);
}
