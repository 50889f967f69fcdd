#include "HandoverDatagram.h"
#include "common/CommandLineOptions.h"

#include <cstring>
#include <unistd.h>

socklen_t HandoverDatagram::addressFor (const juce::String& key, uid_t user, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;

    // The user is part of the name: the abstract namespace is one for every user of the
    // machine, and each user's starts find their own instance.
    const auto name = ("firmhold-instance/" + juce::String ((juce::uint64) user) + "/" + key)
                          .toStdString()
                          .substr (0, sizeof (address.sun_path) - 2);
    std::memcpy (address.sun_path + 1, name.data(), name.size());
    return (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size());
}

std::string HandoverDatagram::encode (const juce::String& commandLine)
{
    std::string text (commandLine.toRawUTF8());

    if (text.size() <= maximumSize)
        return text;

    // Back to the start of the character that would be cut: the running instance drops a
    // datagram that ends inside one.
    auto cut = maximumSize;

    while (cut > 0 && (static_cast<unsigned char> (text[cut]) & 0xc0) == 0x80)
        --cut;

    text.resize (cut);
    return text;
}

std::optional<juce::String> HandoverDatagram::decode (const char* bytes, size_t size, bool truncated,
                                                      std::optional<uid_t> sender, uid_t acceptedUser)
{
    if (truncated || ! sender.has_value() || *sender != acceptedUser || size > maximumSize)
        return std::nullopt;

    // The framework's conversion trusts its input: it walks a cut character past the end
    // of the bytes, and takes a NUL for the end of the text.
    if (std::memchr (bytes, 0, size) != nullptr || ! CommandLineOptions::isWellFormedUtf8 (bytes, size))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) size);
}

namespace
{
    /** The sender's user id from the credentials the kernel attached; descriptors someone
        passed along are closed, never kept. */
    std::optional<uid_t> senderOf (msghdr& message)
    {
        std::optional<uid_t> sender;

        for (auto* header = CMSG_FIRSTHDR (&message); header != nullptr; header = CMSG_NXTHDR (&message, header))
        {
            if (header->cmsg_level != SOL_SOCKET)
                continue;

            if (header->cmsg_type == SCM_CREDENTIALS && header->cmsg_len >= CMSG_LEN (sizeof (ucred)))
            {
                ucred credentials;
                std::memcpy (&credentials, CMSG_DATA (header), sizeof (credentials));
                sender = credentials.uid;
            }
            else if (header->cmsg_type == SCM_RIGHTS)
            {
                const auto count = (header->cmsg_len - CMSG_LEN (0)) / sizeof (int);

                for (size_t i = 0; i < count; ++i)
                {
                    int descriptor;
                    std::memcpy (&descriptor, CMSG_DATA (header) + i * sizeof (int), sizeof (int));
                    ::close (descriptor);
                }
            }
        }

        // Credentials cut short by other control data cannot be told apart from none.
        if ((message.msg_flags & MSG_CTRUNC) != 0)
            return std::nullopt;

        return sender;
    }
} // namespace

std::vector<juce::String> HandoverDatagram::receive (int socket, uid_t acceptedUser, int maximumCount)
{
    std::vector<juce::String> lines;
    std::vector<char> buffer (maximumSize);

    // Room for the credentials and a few descriptors, which are closed at once.
    alignas (cmsghdr) char control[CMSG_SPACE (sizeof (ucred)) + CMSG_SPACE (8 * sizeof (int))];

    for (int i = 0; i < maximumCount; ++i)
    {
        iovec part { buffer.data(), buffer.size() };
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof (control);

        const auto received = ::recvmsg (socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);

        if (received < 0)
            break;

        const auto sender = senderOf (message);

        if (auto line = decode (buffer.data(), (size_t) received, (message.msg_flags & MSG_TRUNC) != 0, sender, acceptedUser))
            lines.push_back (std::move (*line));
    }

    return lines;
}
