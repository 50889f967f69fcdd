#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <vector>

//==============================================================================
/**
    One later start's command line as it crosses the local datagram socket of the
    hand-over: how it is addressed, cut and sent, and what the running instance accepts.

    The socket is a file in a folder only its user may enter (the user's runtime folder, or
    a private folder of the user's own), so no other user can take its name or reach it.
    Still nothing that comes through it is trusted: a datagram counts only when it is whole,
    is well-formed UTF-8 without a NUL, and comes from the user the instance runs as (the
    kernel's credentials, never the sender's word). Everything else is dropped before a
    String is made of it, and descriptors passed along with it are closed on a thread of
    their own, never on the one that reads (a close can wait: a socket that lingers on a
    silent peer, a file on a mount that does not answer).
*/
class HandoverDatagram final
{
public:
    /** The most bytes one command line takes; a longer one is cut. */
    static constexpr size_t maximumSize = 65536;

    /** The most descriptors the kernel passes with one datagram (SCM_MAX_FD). */
    static constexpr size_t maximumDescriptors = 253;

    /** The socket file under which user's instance for key listens, in user's private
        folder (made when there is none yet); its length, or nothing when there is no folder
        of user's alone to be had. */
    static std::optional<socklen_t> addressFor (const juce::String& key, uid_t user, sockaddr_un& address);

    /** The folder for user's sockets: runtimeFolder ($XDG_RUNTIME_DIR) when it is user's
        alone; otherwise the login's own runtime folder, UID in usersFolder (/run/user), when
        it is user's alone, so that a start without $XDG_RUNTIME_DIR (su, cron, a bare ssh
        session) finds the desktop's Firmhold; otherwise the first of firmhold-UID,
        firmhold-UID.1 ... in sharedFolder (/tmp) that is or can be made user's alone
        (another user may have taken a name first). */
    static std::optional<std::string> privateFolderOf (uid_t user, const char* runtimeFolder,
                                                       const std::string& usersFolder = "/run/user",
                                                       const std::string& sharedFolder = "/tmp");

    /** Whether path is a folder (not a link to one) that user owns and no one else may enter. */
    static bool isPrivateFolderOf (const std::string& path, uid_t user);

    /** commandLine as UTF-8, cut to at most maximumSize bytes at the end of a character,
        never inside one. */
    static std::string encode (const juce::String& commandLine);

    /** The command line in one received datagram, or nothing when it is to be dropped:
        cut on the way (truncated), sent by anyone but acceptedUser (or with no credentials
        to tell), holding a NUL, or not well-formed UTF-8. */
    static std::optional<juce::String> decode (const char* bytes, size_t size, bool truncated,
                                               std::optional<uid_t> sender, uid_t acceptedUser);

    /** Takes at most maximumCount datagrams waiting on socket (bound, non-blocking, with
        SO_PASSCRED set), without waiting, and returns the command lines decode accepts,
        in the order they came. A datagram that carries descriptors is dropped, and they are
        handed to a thread that closes them (see closeElsewhere). */
    static std::vector<juce::String> receive (int socket, uid_t acceptedUser, int maximumCount);

    /** Closes descriptors on a thread that ends once nothing is left to close; returns at
        once. */
    static void closeElsewhere (std::vector<int> descriptors);

    /** Whether closeElsewhere has closed everything handed to it so far. */
    static bool hasClosedEverything();

private:
    HandoverDatagram() = delete;
};
