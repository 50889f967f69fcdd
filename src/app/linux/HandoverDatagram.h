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

    The socket is reachable by every process on the machine, so nothing that comes through
    it is trusted: a datagram counts only when it is whole, is well-formed UTF-8 without a
    NUL, and comes from the user the instance runs as (the kernel's credentials, never the
    sender's word). Everything else is dropped before a String is made of it.
*/
class HandoverDatagram final
{
public:
    /** The most bytes one command line takes; a longer one is cut. */
    static constexpr size_t maximumSize = 65536;

    /** The abstract-namespace address under which user's instance for key listens: no
        file to leave behind, gone with its socket. Returns the address's length. */
    static socklen_t addressFor (const juce::String& key, uid_t user, sockaddr_un& address);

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
        in the order they came. */
    static std::vector<juce::String> receive (int socket, uid_t acceptedUser, int maximumCount);

private:
    HandoverDatagram() = delete;
};
