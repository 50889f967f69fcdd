#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/InstanceHandover.h"
#include "app/linux/HandoverDatagram.h"
#include "support/InstanceKey.h"
#include "support/MessageLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <utility>
#include <unistd.h>

namespace
{
    /** Sends bytes to the instance of user under key, as any process on the machine can;
        with credentials set, in another user's name (which only root may claim). */
    bool sendRaw (const juce::String& key, const std::string& bytes, std::optional<ucred> credentials = {})
    {
        const auto socket = ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);

        if (socket < 0)
            return false;

        sockaddr_un address;
        const auto length = HandoverDatagram::addressFor (key, ::getuid(), address).value_or (0);

        iovec part { const_cast<char*> (bytes.data()), bytes.size() };
        msghdr message {};
        message.msg_name = &address;
        message.msg_namelen = length;
        message.msg_iov = &part;
        message.msg_iovlen = 1;

        alignas (cmsghdr) char control[CMSG_SPACE (sizeof (ucred))] {};

        if (credentials.has_value())
        {
            message.msg_control = control;
            message.msg_controllen = sizeof (control);
            auto* header = CMSG_FIRSTHDR (&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_CREDENTIALS;
            header->cmsg_len = CMSG_LEN (sizeof (ucred));
            std::memcpy (CMSG_DATA (header), &*credentials, sizeof (ucred));
        }

        const auto sent = ::sendmsg (socket, &message, 0);
        ::close (socket);
        return sent == (ssize_t) bytes.size();
    }
} // namespace

TEST (InstanceHandover, ALaterStartsCommandLineReachesTheRunningInstanceOnTheMessageThread)
{
    const auto key = uniqueInstanceKey();
    juce::StringArray received;
    bool onMessageThread = false;

    InstanceHandover running (key, [&] (const juce::String& line)
    {
        received.add (line);
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    // Blanks, quotes and non-ASCII letters arrive as they were sent.
    const juce::String line (juce::CharPointer_UTF8 ("--file \"/home/anna/Pr\xc3\xbc" "fung/p v2.syx\""));
    InstanceHandover::handOver (key, line);
    InstanceHandover::handOver (key, {});

    ASSERT_TRUE (runMessageLoopUntil ([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ (received[0], line);
    EXPECT_EQ (received[1], "");
    EXPECT_TRUE (onMessageThread);
}

TEST (InstanceHandover, TheFirstListenerUnderAKeyIsTheRunningInstanceAndALaterOneFindsIt)
{
    const auto key = uniqueInstanceKey();
    int first = 0, second = 0;

    InstanceHandover::handOver (key, "before anyone listens");

    auto running = std::make_unique<InstanceHandover> (key, [&] (const juce::String&) { ++first; });
    InstanceHandover later (key, [&] (const juce::String&) { ++second; });

    EXPECT_TRUE (InstanceHandover::keepsTheSingleInstanceRule());
    EXPECT_FALSE (running->foundRunningInstance());
    EXPECT_TRUE (later.foundRunningInstance());

    InstanceHandover::handOver (key, "--autoupdate");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first == 1; }, 5000));
    runMessageLoopFor (50);

    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);

    // Its name goes with it: the next start is the running instance.
    running = nullptr;
    EXPECT_FALSE (InstanceHandover (key, [] (const juce::String&) {}).foundRunningInstance());
}

TEST (InstanceHandover, MalformedDatagramsChangeNothingAndTheNextWholeOneCounts)
{
    const auto key = uniqueInstanceKey();
    juce::StringArray received;
    InstanceHandover running (key, [&] (const juce::String& line) { received.add (line); });

    // What came through unchecked before: a trailing lead byte, an overlong NUL, a NUL, a
    // 65 536-byte line cut after the lead byte of its last character.
    const std::string malformed[] = {
        "--file x.syx\xf0",
        "--file x.syx\xe0",
        "--file x.syx\xf4",
        "--file x\xc0\x80.syx",
        std::string ("--file x.syx\0--autoupdate", 25),
        "--file " + std::string (HandoverDatagram::maximumSize - 8, 'a') + "\xe2",
    };

    for (const auto& bytes : malformed)
        ASSERT_TRUE (sendRaw (key, bytes));

    ASSERT_TRUE (sendRaw (key, "--file good.syx"));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! received.isEmpty(); }, 5000));
    runMessageLoopFor (50);
    EXPECT_EQ (received, juce::StringArray { "--file good.syx" });
}

TEST (InstanceHandover, ADatagramInAnotherUsersNameIsIgnored)
{
    // The kernel lets only a privileged sender claim another user's credentials; without
    // that, HandoverDatagram's tests read this process's own datagrams as a stranger's.
    if (::geteuid() != 0)
        GTEST_SKIP() << "claiming another user's credentials needs root";

    const auto key = uniqueInstanceKey();
    juce::StringArray received;
    InstanceHandover running (key, [&] (const juce::String& line) { received.add (line); });

    ASSERT_TRUE (sendRaw (key, "--file theirs.syx", ucred { ::getpid(), 65534, 65534 }));
    ASSERT_TRUE (sendRaw (key, "--file mine.syx", ucred { ::getpid(), ::getuid(), ::getgid() }));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! received.isEmpty(); }, 5000));
    runMessageLoopFor (50);
    EXPECT_EQ (received, juce::StringArray { "--file mine.syx" });
}

TEST (InstanceHandover, ASteadySenderDoesNotHoldTheMessageLoop)
{
    const auto key = uniqueInstanceKey();
    int received = 0;
    int receivedWhenAMessageRan = -1;

    // A message posted as the first datagram arrives runs before the socket is empty.
    InstanceHandover running (key, [&] (const juce::String&)
    {
        if (++received == 1)
            juce::MessageManager::callAsync ([&] { receivedWhenAMessageRan = received; });
    });

    // As many as the socket queues for senders that are not connected to it.
    constexpr int waiting = 10;

    for (int i = 0; i < waiting; ++i)
        ASSERT_TRUE (sendRaw (key, "--file " + std::to_string (i) + ".syx"));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return received == waiting && receivedWhenAMessageRan >= 0; }, 5000));
    EXPECT_LT (receivedWhenAMessageRan, waiting) << "the loop ran nothing else until the socket was empty";
}

//==============================================================================
namespace
{
    /** A socket whose close waits: a TCP connection whose peer never reads, with unsent
        bytes and a linger time, as any local process can make and pass along. */
    struct LingeringSocket
    {
        LingeringSocket()
        {
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);
            const int small = 4096;

            listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ::setsockopt (listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof (small));

            if (::bind (listener, reinterpret_cast<sockaddr*> (&address), length) != 0 || ::listen (listener, 1) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
                return;

            lingering = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ::setsockopt (lingering, SOL_SOCKET, SO_SNDBUF, &small, sizeof (small));

            if (::connect (lingering, reinterpret_cast<sockaddr*> (&address), length) != 0)
                return;

            // Until neither the peer's window nor the own buffer takes more: what is left
            // never goes, and the close waits out the linger time for it.
            const std::vector<char> bytes (4096, 'x');

            while (::send (lingering, bytes.data(), bytes.size(), MSG_DONTWAIT) > 0)
                ;

            const linger wait { 1, lingerSeconds };
            ready = ::setsockopt (lingering, SOL_SOCKET, SO_LINGER, &wait, sizeof (wait)) == 0;
        }

        ~LingeringSocket()
        {
            if (lingering >= 0)
                ::close (lingering);

            ::close (listener);
        }

        static constexpr int lingerSeconds = 3;
        int listener = -1, lingering = -1;
        bool ready = false;
    };

    int openDescriptors()
    {
        int count = 0;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*", juce::File::findFilesAndDirectories))
            count += entry.getFile().getFileName().containsOnly ("0123456789") ? 1 : 0;

        return count;
    }

    /** Sends bytes with descriptor attached to the instance of this user under key. */
    bool sendWithDescriptor (const juce::String& key, const std::string& bytes, int descriptor)
    {
        const auto socket = ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        const auto length = HandoverDatagram::addressFor (key, ::getuid(), address).value_or (0);

        iovec part { const_cast<char*> (bytes.data()), bytes.size() };
        alignas (cmsghdr) char control[CMSG_SPACE (sizeof (int))] {};
        msghdr message {};
        message.msg_name = &address;
        message.msg_namelen = length;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof (control);
        auto* header = CMSG_FIRSTHDR (&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN (sizeof (int));
        std::memcpy (CMSG_DATA (header), &descriptor, sizeof (int));

        const auto sent = ::sendmsg (socket, &message, 0);
        ::close (socket);
        return sent == (ssize_t) bytes.size();
    }
} // namespace

TEST (InstanceHandover, ADescriptorWhoseCloseWaitsNeverHoldsTheMessageThreadAndIsClosedElsewhere)
{
    const auto key = uniqueInstanceKey();
    juce::StringArray received;
    InstanceHandover running (key, [&] (const juce::String& line) { received.add (line); });
    runMessageLoopFor (50);
    const auto descriptorsBefore = openDescriptors();

    {
        LingeringSocket socket;
        ASSERT_TRUE (socket.ready);
        ASSERT_TRUE (sendWithDescriptor (key, "--file theirs.syx", socket.lingering));

        // From here on the datagram's copy is the only one: its close is the one that waits.
        ::close (std::exchange (socket.lingering, -1));

        bool answered = false, closingElsewhere = false;
        const auto sentAt = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::callAsync ([&] { answered = true; });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return answered; },
                                          5000));
        const auto answeredAfterMs = juce::Time::getMillisecondCounterHiRes() - sentAt;
        closingElsewhere = ! HandoverDatagram::hasClosedEverything();

        EXPECT_LT (answeredAfterMs, 1000.0) << "the message thread waited for the close";
        EXPECT_TRUE (closingElsewhere) << "the close did not wait: nothing was shown";
        ASSERT_TRUE (runMessageLoopUntil ([] { return HandoverDatagram::hasClosedEverything(); },
                                          (LingeringSocket::lingerSeconds + 10) * 1000));
    }

    ASSERT_TRUE (sendRaw (key, "--file mine.syx"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! received.isEmpty(); },
                                      5000));
    EXPECT_EQ (received, juce::StringArray { "--file mine.syx" }) << "a datagram with descriptors counts for nothing";
    EXPECT_EQ (openDescriptors(), descriptorsBefore);
}

TEST (InstanceHandover, ASocketFileLeftByAKilledInstanceIsTakenOverALiveOneIsNot)
{
    const auto key = uniqueInstanceKey();
    sockaddr_un address;
    const auto length = HandoverDatagram::addressFor (key, ::getuid(), address);
    ASSERT_TRUE (length.has_value());

    // What a killed instance leaves: the file, with no socket bound to it any more.
    const auto killed = ::socket (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ (::bind (killed, reinterpret_cast<const sockaddr*> (&address), *length), 0);
    ::close (killed);
    ASSERT_TRUE (juce::File (address.sun_path).exists());

    juce::StringArray received;
    auto next = std::make_unique<InstanceHandover> (key, [&] (const juce::String& line) { received.add (line); });
    EXPECT_FALSE (next->foundRunningInstance());
    EXPECT_TRUE (InstanceHandover (key, [] (const juce::String&) {}).foundRunningInstance()) << "the live one is kept";

    InstanceHandover::handOver (key, "--file after.syx");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! received.isEmpty(); },
                                      5000));
    EXPECT_EQ (received, juce::StringArray { "--file after.syx" });

    // An instance that ends removes its file.
    next = nullptr;
    EXPECT_FALSE (juce::File (address.sun_path).exists());
}

// Last: the refused start sends the message loop its stop.
TEST (InstanceHandover, AnApplicationStartedUnderATakenNameEndsAsARefusedStart)
{
    const auto key = uniqueInstanceKey();
    InstanceHandover running (key, [] (const juce::String&) {});

    Application later ("--file pedal_v2.syx", key);
    later.initialise ({});

    EXPECT_EQ (later.getMainWindow(), nullptr);
    EXPECT_TRUE (juce::MessageManager::getInstance()->hasStopMessageBeenSent()) << "the framework's runner ends it";

    later.shutdown();
    EXPECT_EQ (later.getApplicationReturnValue(), Application::fileNotLoaded);
}
