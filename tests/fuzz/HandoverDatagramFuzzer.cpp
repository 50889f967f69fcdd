// Feeds arbitrary bytes to the receiving side of the single-instance hand-over, the way they
// reach it: as datagrams on a local socket that any process can send to, some of them
// longer than any line is sent. What the receiver takes must be exactly the whole,
// well-formed datagrams without a NUL, and the command-line reader then runs on each.
// The sending side is fed too: whatever line it is given, it never cuts inside a character.

#include "app/linux/HandoverDatagram.h"
#include "common/CommandLineOptions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
    void require (bool condition)
    {
        if (! condition)
            std::abort();
    }

    /** The receiving end gets the senders' credentials, as the bound socket of the
        hand-over does; made once, as creating sockets for every input would be most of
        the run. */
    struct Sockets
    {
        Sockets()
        {
            require (::socketpair (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) == 0);
            const int on = 1;
            require (::setsockopt (fds[1], SOL_SOCKET, SO_PASSCRED, &on, sizeof (on)) == 0);
            const int room = 1 << 20;
            ::setsockopt (fds[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof (room));
            ::setsockopt (fds[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof (room));
        }

        int fds[2];
    };

    bool shouldBeTaken (const std::string& bytes)
    {
        return bytes.size() <= HandoverDatagram::maximumSize && bytes.find ('\0') == std::string::npos
               && CommandLineOptions::isWellFormedUtf8 (bytes.data(), bytes.size());
    }

    void checkReceivingSide (const std::string& datagram, bool readTheLine)
    {
        static const Sockets sockets;
        require (::send (sockets.fds[0], datagram.data(), datagram.size(), 0) == (ssize_t) datagram.size());

        const auto lines = HandoverDatagram::receive (sockets.fds[1], ::getuid(), 2);
        require (lines.size() == (shouldBeTaken (datagram) ? 1u : 0u));

        for (const auto& line : lines)
        {
            require (line.toStdString() == datagram);

            // What the running instance does next (at 64 KiB the reader's searches would
            // be most of the run; their own fuzzer covers them).
            if (readTheLine)
                CommandLineOptions::parse (line);
        }

        // Another user's instance takes nothing of this process's.
        require (::send (sockets.fds[0], datagram.data(), datagram.size(), 0) == (ssize_t) datagram.size());
        require (HandoverDatagram::receive (sockets.fds[1], ::getuid() + 1, 2).empty());
    }

    void checkSendingSide (const std::string& bytes)
    {
        // Any text a later start can have: the bytes as UTF-8 where they are, otherwise one
        // character each (as the command-line reader takes a malformed argument; built here
        // in one go, as a line of 64 KiB appended a character at a time is slow to fuzz).
        juce::String line;

        if (bytes.find ('\0') == std::string::npos && CommandLineOptions::isWellFormedUtf8 (bytes.data(), bytes.size()))
        {
            line = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        }
        else
        {
            std::u32string characters;

            for (const auto byte : bytes)
                if (byte != 0)
                    characters += (char32_t) (unsigned char) byte;

            line = juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (characters.c_str())));
        }

        const auto sent = HandoverDatagram::encode (line);
        const std::string whole (line.toRawUTF8());

        require (sent.size() <= HandoverDatagram::maximumSize);
        require (whole.compare (0, sent.size(), sent) == 0);
        require (sent.size() == whole.size() || HandoverDatagram::maximumSize - sent.size() < 4);
        require (CommandLineOptions::isWellFormedUtf8 (sent.data(), sent.size()));
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    // The first byte's low bit puts the rest at the end of a line of about the longest
    // size, so that characters are cut by the size limit and datagrams by the kernel.
    const std::string rest (reinterpret_cast<const char*> (data + 1), size - 1);
    std::string datagram = rest;
    const auto nearTheLimit = (data[0] & 1) != 0;

    if (nearTheLimit)
    {
        const auto around = HandoverDatagram::maximumSize + (data[0] >> 1) % 8 - 4;
        datagram = std::string (around > rest.size() ? around - rest.size() : 0, 'a') + rest;
    }

    checkReceivingSide (datagram, ! nearTheLimit);
    checkSendingSide (datagram);
    return 0;
}
