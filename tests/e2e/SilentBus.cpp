// A "system bus" that accepts every connection and never says a word: it reads nothing and
// answers nothing, as a wedged bus daemon does. Each connection accepted is logged with the
// machine's uptime (seconds, /proc/uptime's), so that a test knows when a program began to
// wait on it.
//   silent_bus SOCKET_PATH LOG

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: silent_bus SOCKET_PATH LOG\n");
        return 2;
    }

    const auto listener = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, argv[1], sizeof (address.sun_path) - 1);
    ::unlink (argv[1]);

    if (::bind (listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (listener, 16) != 0)
    {
        std::perror ("silent_bus");
        return 1;
    }

    std::vector<int> held; // open and unread, for as long as this runs

    for (;;)
    {
        const auto connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection < 0)
            continue;

        held.push_back (connection);
        std::string uptime;
        std::ifstream ("/proc/uptime") >> uptime;
        std::ofstream (argv[2], std::ios::app) << "accepted " << uptime << std::endl;
    }
}
