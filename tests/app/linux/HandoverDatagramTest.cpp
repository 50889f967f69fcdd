/*
 * Checks the Linux hand-over datagram. encode cuts a command line to fit maximumSize without
 * splitting a UTF-8 character. decode is to take bytes only when they are whole, well-formed UTF-8
 * without a NUL and come with the reader's own user id. receive reads a bounded number of
 * datagrams from a nonblocking socket and returns just the lines decode takes. A connected socket
 * pair that passes credentials and a throwaway folder feed these checks. The last two tests cover
 * where the socket lives: privateFolderOf picks a folder only its user may enter, and addressFor
 * makes a distinct socket path for each key.
 */
#include <gtest/gtest.h>

#include "app/linux/HandoverDatagram.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** A connected pair of datagram sockets whose receiving end gets the senders'
        credentials, as the hand-over's bound socket does. */
    struct SocketPair
    {
        // Both ends are nonblocking, so receive returns once the queue is empty instead of
        // waiting. SO_PASSCRED on the receiving end makes the kernel attach the sender's
        // credentials to each datagram. If socketpair fails, both descriptors stay -1 and every
        // send returns false, so a test fails at its first ASSERT instead of hanging.
        SocketPair()
        {
            if (::socketpair (AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) == 0)
            {
                const int on = 1;
                ::setsockopt (fds[1], SOL_SOCKET, SO_PASSCRED, &on, sizeof (on));
            }
        }

        ~SocketPair()
        {
            ::close (fds[0]);
            ::close (fds[1]);
        }

        bool send (const std::string& bytes) const
        {
            // A datagram is queued whole or not at all, so comparing the count with the size tells
            // whether it went.
            return ::send (fds[0], bytes.data(), bytes.size(), 0) == (ssize_t) bytes.size();
        }

        int receiving() const { return fds[1]; }

        int fds[2] { -1, -1 };
    };

    /** A folder of this test's own, gone with what is in it at the end. */
    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        // getNonexistentChildFile picks a name not yet taken in the temp folder, so runs side by
        // side neither share nor delete each other's files.
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getNonexistentChildFile ("firmhold-handover-test", {});
    };

    /** A command line whose last character, of width bytes, straddles maximumSize. */
    std::string lineCutInside (int width)
    {
        // Indexed by byte length: entries 2, 3 and 4 are UTF-8 characters of that many bytes, and
        // the first two are empty and unused.
        static const char* const characters[] = { "", "", "\xc3\xbc", "\xe2\x82\xac", "\xf0\x9f\x8e\xb8" };
        // The option and its blank are 7 bytes and there are maximumSize - 8 letters, so the
        // prefix is maximumSize - 1 bytes and the character starts on the last byte allowed; with
        // width 3 the line is maximumSize + 2 bytes and only the lead byte lies inside the limit.
        return "--file " + std::string (HandoverDatagram::maximumSize - 7 - 1, 'a') + characters[width];
    }

    struct MalformedCase
    {
        const char* name;
        std::string bytes;
    };

    // Lets gtest print a failing parameter by its name instead of its raw bytes.
    std::ostream& operator<< (std::ostream& out, const MalformedCase& c) { return out << c.name; }

    // Each entry is bytes that decode must refuse even from the reader's own user. The NUL case
    // passes its length, 25, because a literal read up to its first NUL would end before it. The
    // last entry is exactly maximumSize bytes, so its size alone cannot get it refused and only
    // the UTF-8 check can.
    const MalformedCase malformedCases[] = {
        { "TrailingLeadF0", "--file x.syx\xf0" },
        { "TrailingLeadE0", "--file x.syx\xe0" },
        { "TrailingLeadF4", "--file x.syx\xf4" },
        { "TrailingLeadOfTwoWithOneMissing", "--file x.syx\xe2\x82" },
        { "OverlongNul", "--file x\xc0\x80.syx" },
        { "Surrogate", "--file x\xed\xa0\x80.syx" },
        { "AboveTheLastCodePoint", "--file x\xf4\x90\x80\x80.syx" },
        { "NulInside", std::string ("--file x.syx\0--autoupdate", 25) },
        // What the sender used to make of a long line: the first 65 536 bytes, the last
        // character cut after its lead byte.
        { "LineOf65536BytesCutInsideACharacter", lineCutInside (3).substr (0, HandoverDatagram::maximumSize) },
    };

    // Empty fixture through which TEST_P gets each MalformedCase.
    class HandoverDatagramMalformed : public ::testing::TestWithParam<MalformedCase>
    {
    };
} // namespace

//==============================================================================
TEST (HandoverDatagram, TheSenderCutsALongLineAtTheEndOfACharacterNeverInsideOne)
{
    for (const int width : { 2, 3, 4 })
    {
        SCOPED_TRACE (width);
        const auto line = lineCutInside (width);
        // The line is maximumSize - 1 + width bytes, so every width from 2 up overflows and the
        // cut really happens.
        ASSERT_GT (line.size(), HandoverDatagram::maximumSize);

        const auto sent = HandoverDatagram::encode (juce::String::fromUTF8 (line.data(), (int) line.size()));

        // The straddling character goes whole, never in part: for width 4 the line is maximumSize
        // + 3 bytes, and what is sent is the maximumSize - 1 bytes before that character.
        EXPECT_EQ (sent, line.substr (0, HandoverDatagram::maximumSize - 1));
        // Sender and receiver keep the same rules: what encode cuts is still something decode
        // takes.
        EXPECT_TRUE (HandoverDatagram::decode (sent.data(), sent.size(), false, ::getuid(), ::getuid()).has_value());
    }

    // A line that fits goes whole, the last byte included.
    const std::string fits = "--file " + std::string (HandoverDatagram::maximumSize - 9, 'b') + "\xc3\xbc";
    // 7 + (maximumSize - 9) + 2 bytes of the closing two-byte character make exactly maximumSize,
    // the longest line that goes uncut.
    ASSERT_EQ (fits.size(), HandoverDatagram::maximumSize);
    EXPECT_EQ (HandoverDatagram::encode (juce::String::fromUTF8 (fits.data(), (int) fits.size())), fits);
}

TEST (HandoverDatagram, OnlyAWholeWellFormedDatagramOfTheSameUserIsTaken)
{
    // The non-ASCII letter and the blank check that decode returns the text unchanged, not merely
    // that it accepts it.
    const std::string line = "--file /home/anna/Pr\xc3\xbc" "fung/p v2.syx";
    const auto own = ::getuid();

    // After the bytes come whether the read was cut, the sender's user id as the kernel reported
    // it, and the reader's own id; the calls below change one of these at a time.
    const auto taken = HandoverDatagram::decode (line.data(), line.size(), false, own, own);
    ASSERT_TRUE (taken.has_value());
    EXPECT_EQ (taken->toStdString(), line);

    EXPECT_FALSE (HandoverDatagram::decode (line.data(), line.size(), false, own + 1, own).has_value()) << "another user";
    EXPECT_FALSE (HandoverDatagram::decode (line.data(), line.size(), false, std::nullopt, own).has_value()) << "no credentials";
    EXPECT_FALSE (HandoverDatagram::decode (line.data(), line.size(), true, own, own).has_value()) << "cut on the way";
}

TEST_P (HandoverDatagramMalformed, IsDroppedBeforeAnyTextIsMadeOfIt)
{
    const auto& bytes = GetParam().bytes;
    // Credentials match and nothing was cut, so the bytes themselves are the only thing left for
    // decode to refuse.
    EXPECT_FALSE (HandoverDatagram::decode (bytes.data(), bytes.size(), false, ::getuid(), ::getuid()).has_value());
}

// Row names become the test names, so they are kept to letters and digits as gtest requires.
INSTANTIATE_TEST_SUITE_P (HandoverDatagram, HandoverDatagramMalformed, ::testing::ValuesIn (malformedCases),
                          [] (const ::testing::TestParamInfo<MalformedCase>& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (HandoverDatagram, MalformedAndCutDatagramsOnTheSocketChangeNothingAndTheNextOneCounts)
{
    SocketPair pair;

    // Every malformed datagram is queued ahead of the good one, so the read must drop each and go
    // on instead of stopping at the first it refuses.
    for (const auto& c : malformedCases)
        ASSERT_TRUE (pair.send (c.bytes)) << c.name;

    // Longer than any line is sent: the kernel cuts it to the reader's buffer.
    ASSERT_TRUE (pair.send (std::string (HandoverDatagram::maximumSize + 1, 'a')));
    ASSERT_TRUE (pair.send ("--file good.syx"));

    // A limit of 100 exceeds the 11 queued datagrams, so this one call reads the queue to its end.
    const auto lines = HandoverDatagram::receive (pair.receiving(), ::getuid(), 100);

    // Nothing of the dropped datagrams comes through: no empty line and no part of one.
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0], "--file good.syx");
}

TEST (HandoverDatagram, TheKernelsCredentialsDecideWhoseDatagramCounts)
{
    SocketPair pair;
    // Two copies are queued because a read takes its datagram from the queue whether or not it
    // keeps the line.
    ASSERT_TRUE (pair.send ("--file mine.syx"));
    ASSERT_TRUE (pair.send ("--file mine.syx"));

    // Read as an instance of another user would: this process's datagram is a stranger's.
    EXPECT_TRUE (HandoverDatagram::receive (pair.receiving(), ::getuid() + 1, 1).empty());
    // The refused read above used up the first copy, so this one finds the second.
    EXPECT_EQ (HandoverDatagram::receive (pair.receiving(), ::getuid(), 1), std::vector<juce::String> { "--file mine.syx" });
}

TEST (HandoverDatagram, EachReadTakesNoMoreThanItWasAllowed)
{
    SocketPair pair;

    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE (pair.send ("--file " + std::to_string (i) + ".syx"));

    // Each call stops at its limit with more still queued, and datagrams come out in the order
    // sent: 0 to 3, 4 to 7, then 8 and 9.
    const auto first = HandoverDatagram::receive (pair.receiving(), ::getuid(), 4);
    const auto second = HandoverDatagram::receive (pair.receiving(), ::getuid(), 4);
    const auto rest = HandoverDatagram::receive (pair.receiving(), ::getuid(), 4);

    ASSERT_EQ (first.size(), 4u);
    ASSERT_EQ (second.size(), 4u);
    ASSERT_EQ (rest.size(), 2u);
    EXPECT_EQ (first[0], "--file 0.syx");
    EXPECT_EQ (second[0], "--file 4.syx");
    EXPECT_EQ (rest[1], "--file 9.syx");
}

//==============================================================================
TEST (HandoverDatagram, TheSocketFolderIsOneOnlyItsUserMayEnter)
{
    const ScratchFolder scratch;
    const auto root = scratch.folder;
    const auto at = [&] (const char* name) { return root.getChildFile (name).getFullPathName().toStdString(); };
    const auto own = ::getuid();
    const auto shared = at ("shared");
    const auto fallback = shared + "/firmhold-" + std::to_string (own);
    // 01777 makes the shared folder writable by all, with the sticky bit, as a system temp folder
    // is; the fallback is expected inside it as firmhold-<uid>.
    ASSERT_EQ (::mkdir (shared.c_str(), 01777), 0);

    ASSERT_EQ (::mkdir (at ("private").c_str(), 0700), 0);
    ASSERT_EQ (::mkdir (at ("open").c_str(), 0755), 0);
    // mkdir's mode is reduced by the umask, so chmod sets 0755 outright; a strict umask would
    // otherwise leave this folder private and the case would prove nothing.
    ASSERT_EQ (::chmod (at ("open").c_str(), 0755), 0);
    // The link's target is private, so only the link itself can be the reason it is passed over.
    ASSERT_EQ (::symlink (at ("private").c_str(), at ("link").c_str()), 0);

    struct Case
    {
        const char* name;
        std::optional<std::string> runtime;
        std::string expected;
    };

    // Only an absolute, real folder with mode 0700 is taken as given; each other case falls back
    // to the shared folder, since no-logins names no folder.
    const Case cases[] = {
        { "a private runtime folder", at ("private"), at ("private") },
        { "a runtime folder others may enter", at ("open"), fallback },
        { "a link to a private folder", at ("link"), fallback },
        { "a relative runtime folder", std::string ("private"), fallback },
        { "no runtime folder", std::nullopt, fallback },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // nullptr is what an unset runtime variable comes to.
        EXPECT_EQ (HandoverDatagram::privateFolderOf (own, c.runtime ? c.runtime->c_str() : nullptr, at ("no-logins"), shared),
                   c.expected);
    }

    // Without a runtime folder of its own, a start finds the login's (su, cron, a bare ssh
    // session), so it meets the desktop's instance; one that others may enter is passed over.
    const auto logins = at ("logins");
    // The per-login folder is logins/<uid>, judged by the same rule as the runtime folder.
    const auto loginFolder = logins + "/" + std::to_string (own);
    ASSERT_EQ (::mkdir (logins.c_str(), 0755), 0);
    ASSERT_EQ (::mkdir (loginFolder.c_str(), 0700), 0);
    // The login's private folder is chosen over the shared fallback when no runtime folder is
    // given and also when the given one may be entered by others.
    EXPECT_EQ (HandoverDatagram::privateFolderOf (own, nullptr, logins, shared), loginFolder);
    EXPECT_EQ (HandoverDatagram::privateFolderOf (own, at ("open").c_str(), logins, shared), loginFolder);
    ASSERT_EQ (::chmod (loginFolder.c_str(), 0755), 0);
    // Once others may enter the login folder it is passed over as well, and the shared fallback is
    // made.
    EXPECT_EQ (HandoverDatagram::privateFolderOf (own, nullptr, logins, shared), fallback);

    struct stat made;
    // lstat, not stat, so a link at that name would show as a link; the fallback must have been
    // made with mode 0700.
    ASSERT_EQ (::lstat (fallback.c_str(), &made), 0);
    EXPECT_EQ (made.st_mode & 0777, 0700u);

    // Another user took the name first (here: a folder others may enter, or, as root, one
    // of nobody's): the next name is the user's.
    ASSERT_EQ (::chmod (fallback.c_str(), 0755), 0);

    if (::geteuid() == 0)
    {
        ASSERT_EQ (::chown (fallback.c_str(), 65534, 65534), 0);
    }

    // The taken name is skipped for the same name with .1. Asking again returns .1 once more, so
    // the folder made then is reused, not followed by .2.
    EXPECT_EQ (HandoverDatagram::privateFolderOf (own, nullptr, at ("no-logins"), shared), fallback + ".1");
    EXPECT_EQ (HandoverDatagram::privateFolderOf (own, nullptr, at ("no-logins"), shared), fallback + ".1")
        << "every start finds the same";
}

TEST (HandoverDatagram, EachKeyHasItsSocketFileInTheRuntimeFolder)
{
    const ScratchFolder scratch;
    const auto folder = scratch.folder.getFullPathName().toStdString();
    // As the previous test shows, a runtime folder others may enter is passed over, so the scratch
    // folder is made private first.
    ASSERT_EQ (::chmod (folder.c_str(), 0700), 0);
    const char* const before = std::getenv ("XDG_RUNTIME_DIR");
    // The variable is saved whether set or not, so it can be put back exactly as it was.
    const std::optional<std::string> saved = before != nullptr ? std::optional<std::string> (before) : std::nullopt;
    ::setenv ("XDG_RUNTIME_DIR", folder.c_str(), 1);

    sockaddr_un first, second, similar;
    const auto length = HandoverDatagram::addressFor ("Firmhold by Quillon", ::getuid(), first);
    HandoverDatagram::addressFor ("Firmhold by Quillon 2", ::getuid(), second);
    HandoverDatagram::addressFor ("Firmhold by Quillon?", ::getuid(), similar);

    // Restored before any ASSERT, because a failing ASSERT returns at once and would leave the
    // variable naming a folder the destructor deletes.
    saved ? ::setenv ("XDG_RUNTIME_DIR", saved->c_str(), 1) : ::unsetenv ("XDG_RUNTIME_DIR");

    ASSERT_TRUE (length.has_value());
    const std::string path (first.sun_path);
    // The returned length covers the bytes before sun_path, the path and its closing NUL.
    EXPECT_EQ (*length, offsetof (sockaddr_un, sun_path) + path.size() + 1);
    // rfind from position 0 can match only at the start, so this checks a prefix; the key's blanks
    // show as underscores.
    EXPECT_EQ (path.rfind (folder + "/firmhold-Firmhold_by_Quillon-", 0), 0u) << path;
    EXPECT_NE (path, std::string (second.sun_path));
    // Keys that look alike once the name is made must still get different paths, so more of the
    // key than its readable part decides the path.
    EXPECT_NE (path, std::string (similar.sun_path)) << "keys that differ only in what the name leaves out";
}
