#include "HandoverDatagram.h"
#include "common/CommandLineOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{
    /** The socket's file name for key: what of it is plain, and a hash of all of it, so
        that keys differing only in what was left out still differ. */
    std::string fileNameFor (const juce::String& key)
    {
        std::string plain;

        for (const auto character : key.substring (0, 32).toStdString())
            plain += std::isalnum (static_cast<unsigned char> (character)) ? character : '_';

        return "firmhold-" + plain + "-" + juce::String::toHexString ((juce::int64) key.hashCode64()).toStdString() + ".socket";
    }
} // namespace

bool HandoverDatagram::isPrivateFolderOf (const std::string& path, uid_t user)
{
    struct stat status;
    return ::lstat (path.c_str(), &status) == 0 && S_ISDIR (status.st_mode) && status.st_uid == user && (status.st_mode & 077) == 0;
}

std::optional<std::string> HandoverDatagram::privateFolderOf (uid_t user, const char* runtimeFolder,
                                                              const std::string& usersFolder,
                                                              const std::string& sharedFolder)
{
    if (runtimeFolder != nullptr && runtimeFolder[0] == '/' && isPrivateFolderOf (runtimeFolder, user))
        return std::string (runtimeFolder);

    if (const auto loginFolder = usersFolder + "/" + std::to_string (user); isPrivateFolderOf (loginFolder, user))
        return loginFolder;

    // Names anyone may take first in /tmp: a folder there counts only when it is the
    // user's alone, and every start of the user walks the same names to the same one. The
    // sticky /tmp lets no one else remove or rename it.
    for (int i = 0; i < 8; ++i)
    {
        auto folder = sharedFolder + "/firmhold-" + std::to_string (user) + (i == 0 ? std::string() : "." + std::to_string (i));

        if (::mkdir (folder.c_str(), 0700) != 0 && errno != EEXIST)
            break;

        if (isPrivateFolderOf (folder, user))
            return folder;
    }

    return std::nullopt;
}

std::optional<socklen_t> HandoverDatagram::addressFor (const juce::String& key, uid_t user, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;

    const auto folder = privateFolderOf (user, std::getenv ("XDG_RUNTIME_DIR"));

    if (! folder.has_value())
        return std::nullopt;

    const auto path = *folder + "/" + fileNameFor (key);

    if (path.size() >= sizeof (address.sun_path))
        return std::nullopt;

    std::memcpy (address.sun_path, path.data(), path.size());
    return (socklen_t) (offsetof (sockaddr_un, sun_path) + path.size() + 1);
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
        passed along go to descriptors, to be closed elsewhere, never kept. */
    std::optional<uid_t> senderOf (msghdr& message, std::vector<int>& descriptors)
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
                    descriptors.push_back (descriptor);
                }
            }
        }

        // Credentials cut short by other control data cannot be told apart from none.
        if ((message.msg_flags & MSG_CTRUNC) != 0)
            return std::nullopt;

        return sender;
    }

    //==============================================================================
    /** Descriptors waiting to be closed, and whether a thread is closing them. Never
        destroyed: the thread may still be in a close when the process ends. */
    struct Closer
    {
        std::mutex mutex;
        std::vector<int> waiting;
        bool running = false;

        static Closer& get()
        {
            static auto* closer = new Closer();
            return *closer;
        }

        void run()
        {
            for (;;)
            {
                std::vector<int> batch;

                {
                    const std::lock_guard<std::mutex> lock (mutex);

                    if (waiting.empty())
                    {
                        running = false;
                        return;
                    }

                    batch.swap (waiting);
                }

                for (const auto descriptor : batch)
                    ::close (descriptor);
            }
        }
    };
} // namespace

void HandoverDatagram::closeElsewhere (std::vector<int> descriptors)
{
    if (descriptors.empty())
        return;

    auto& closer = Closer::get();
    const std::lock_guard<std::mutex> lock (closer.mutex);
    closer.waiting.insert (closer.waiting.end(), descriptors.begin(), descriptors.end());

    if (closer.running)
        return;

    // Without a thread they wait for the next call's: closed here, one could hold the
    // caller.
    try
    {
        std::thread ([&closer] { closer.run(); })
            .detach();
        closer.running = true;
    }
    catch (const std::system_error&)
    {
    }
}

bool HandoverDatagram::hasClosedEverything()
{
    auto& closer = Closer::get();
    const std::lock_guard<std::mutex> lock (closer.mutex);
    return ! closer.running && closer.waiting.empty();
}

std::vector<juce::String> HandoverDatagram::receive (int socket, uid_t acceptedUser, int maximumCount)
{
    std::vector<juce::String> lines;
    std::vector<char> buffer (maximumSize);

    // Room for the credentials and as many descriptors as one datagram can carry: what
    // does not fit, the kernel would drop and so close on this thread itself.
    alignas (cmsghdr) char control[CMSG_SPACE (sizeof (ucred)) + CMSG_SPACE (maximumDescriptors * sizeof (int))];
    std::vector<int> descriptors;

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

        const auto descriptorsBefore = descriptors.size();
        const auto sender = senderOf (message, descriptors);

        // No start of Firmhold sends descriptors: a datagram that carries any is someone
        // else's doing.
        if (descriptors.size() != descriptorsBefore)
            continue;

        if (auto line = decode (buffer.data(), (size_t) received, (message.msg_flags & MSG_TRUNC) != 0, sender, acceptedUser))
            lines.push_back (std::move (*line));
    }

    closeElsewhere (std::move (descriptors));
    return lines;
}
