#include "app/InstanceHandover.h"
#include "HandoverDatagram.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{
    int makeSocket()
    {
        return ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    }

    /** Whether an instance listens on the socket file at address: a file that no socket
        is bound to any more (its Firmhold was killed) refuses the connection. */
    bool someoneListensAt (const sockaddr_un& address, socklen_t length)
    {
        const auto probe = makeSocket();

        if (probe < 0)
            return false;

        const auto connected = ::connect (probe, reinterpret_cast<const sockaddr*> (&address), length) == 0;
        ::close (probe);
        return connected;
    }

    //==============================================================================
    /** The lock on the socket file's folder that makes finding, taking over and removing
        the file one step for every start of the user: without it, two starts that both
        found a stale file could each remove the other's fresh one. Only the user's own
        starts can hold it (the folder is the user's alone), each for a few calls; the
        folder itself is locked, so that no lock file is left behind. */
    class SocketFileLock final
    {
    public:
        explicit SocketFileLock (const sockaddr_un& address)
            : descriptor (::open (folderOf (address).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        {
            // Bounded: a start that was stopped while holding it must not stop this one,
            // which then goes on without the lock.
            for (int i = 0; descriptor >= 0 && i < 200; ++i)
            {
                if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
                {
                    held = true;
                    return;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        ~SocketFileLock()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }

        bool isHeld() const noexcept { return held; }

    private:
        static std::string folderOf (const sockaddr_un& address)
        {
            const std::string path (address.sun_path);
            return path.substr (0, path.rfind ('/'));
        }

        const int descriptor;
        bool held = false;

        JUCE_DECLARE_NON_COPYABLE (SocketFileLock)
    };
} // namespace

//==============================================================================
struct InstanceHandover::Pimpl
{
    Pimpl (const juce::String& key, std::function<void (const juce::String&)> callback)
        : onAnotherStart (std::move (callback)),
          socket (makeSocket())
    {
        // Any failure here leaves this start without a hand-over, never without a window.
        if (! listen (key))
            closeSocket();
    }

    bool listen (const juce::String& key)
    {
        const auto length = HandoverDatagram::addressFor (key, ownUser, address);

        if (socket < 0 || ! length.has_value())
            return false;

        addressLength = *length;

        // Set before the name is bound, so that no datagram arrives without the sender's
        // credentials (one that did would be dropped).
        const int on = 1;

        if (::setsockopt (socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof (on)) != 0)
            return false;

        if (const SocketFileLock lock (address); ! bindUnder (lock))
            return false;

        juce::LinuxEventLoop::registerFdCallback (socket, [this] (int) { receive(); });
        return true;
    }

    ~Pimpl()
    {
        if (socket < 0)
            return;

        juce::LinuxEventLoop::unregisterFdCallback (socket);

        // The file goes while its socket still listens, under the lock: a start meanwhile
        // either finds this instance or no file, never removes a newer instance's.
        const SocketFileLock lock (address);

        if (lock.isHeld())
            ::unlink (address.sun_path);

        closeSocket();
    }

    /** Binds the socket file, taking over one a killed instance left behind; false when
        it cannot, foundRunning when an instance of this user listens there. */
    bool bindUnder (const SocketFileLock& lock)
    {
        const auto* name = reinterpret_cast<const sockaddr*> (&address);

        if (::bind (socket, name, addressLength) == 0)
            return true;

        if (errno != EADDRINUSE)
            return false;

        // The name taken by a live instance is the single-instance rule: this user's
        // Firmhold listens there.
        if (someoneListensAt (address, addressLength))
        {
            foundRunning = true;
            return false;
        }

        return lock.isHeld() && ::unlink (address.sun_path) == 0 && ::bind (socket, name, addressLength) == 0;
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
    sockaddr_un address {};
    socklen_t addressLength = 0;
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
    sockaddr_un address;
    const auto length = HandoverDatagram::addressFor (key, ::getuid(), address);
    const auto socket = makeSocket();

    if (socket < 0 || ! length.has_value())
    {
        if (socket >= 0)
            ::close (socket);

        return;
    }

    const auto text = HandoverDatagram::encode (commandLine);

    // Nobody listening (the instance ended meanwhile) is no error: the start is over
    // either way.
    [[maybe_unused]] const auto sent = ::sendto (socket, text.data(), text.size(), MSG_DONTWAIT,
                                                 reinterpret_cast<const sockaddr*> (&address), *length);
    ::close (socket);
}
