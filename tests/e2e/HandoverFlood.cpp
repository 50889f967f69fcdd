// Floods this user's running Firmhold with later starts' command lines, as fast as its
// hand-over socket takes them, for the given time, from several threads so that the socket
// is never found empty; prints how many went. What a steady sender on the machine can do:
// the window must go on repainting meanwhile.
//   handover_flood SECONDS [COMMAND_LINE]

#include "app/linux/HandoverDatagram.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    void sendUntil (Clock::time_point end, const std::string& line, std::atomic<long>& sent, std::atomic<long>& refused)
    {
        const auto socket = ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);

        // A full queue holds each send a moment at most, so the time limit holds.
        const timeval wait { 0, 100 * 1000 };
        ::setsockopt (socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof (wait));

        sockaddr_un address;
        const auto length = HandoverDatagram::addressFor (JUCE_APPLICATION_NAME_STRING, ::getuid(), address).value_or (0);

        while (Clock::now() < end)
        {
            if (::sendto (socket, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*> (&address), length) >= 0)
                ++sent;
            else
                ++refused;
        }

        ::close (socket);
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: handover_flood SECONDS [COMMAND_LINE]\n");
        return 2;
    }

    const auto seconds = std::atof (argv[1]);
    const std::string line = argc > 2 ? argv[2] : "--outputid 1";
    const auto end = Clock::now() + std::chrono::milliseconds ((long) (seconds * 1000));

    constexpr int senders = 4;
    std::atomic<long> sent { 0 }, refused { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < senders; ++i)
        threads.emplace_back ([&] { sendUntil (end, line, sent, refused); });

    for (auto& thread : threads)
        thread.join();

    std::printf ("flood: %ld datagrams sent, %ld not taken, in %.1f s\n", sent.load(), refused.load(), seconds);
    return sent > 0 ? 0 : 1;
}
