#include <gtest/gtest.h>

#include "app/TerminalProgressLine.h"

#include <sstream>

namespace
{
    /** The line's writes, each from the carriage return that starts it. */
    std::vector<std::string> writesIn (const std::string& text)
    {
        std::vector<std::string> writes;

        for (const auto c : text)
        {
            if (c == '\r')
                writes.emplace_back();
            else if (! writes.empty())
                writes.back() += c;
        }

        return writes;
    }

    std::string trimmed (std::string text)
    {
        while (! text.empty() && (text.back() == ' ' || text.back() == '\n'))
            text.pop_back();
        return text;
    }
} // namespace

TEST (TerminalProgressLine, DescribesPercentBytesAndTimeLeft)
{
    EXPECT_EQ (TerminalProgressLine::describe (0, 243212, std::nullopt), "Update progress: 0% (0 of 243212 bytes)");
    EXPECT_EQ (TerminalProgressLine::describe (102144, 243212, 47000.0), "Update progress: 41% (102144 of 243212 bytes), 0:47 left");
    EXPECT_EQ (TerminalProgressLine::describe (243211, 243212, 125400.0), "Update progress: 99% (243211 of 243212 bytes), 2:06 left")
        << "rounded down: not 100% before the last byte; a second begun is a second left";
    EXPECT_EQ (TerminalProgressLine::describe (243212, 243212, std::nullopt), "Update progress: 100% (243212 of 243212 bytes)");
}

TEST (TerminalProgressLine, WritesAFewTimesASecondAtMostAndTellsTheTimeLeftOnceItCan)
{
    // A 30000-byte image at 3000 bytes a second, its figures looked at every 50 ms.
    double now = 5000.0;
    std::ostringstream out;
    TerminalProgressLine line (out, [&now]
                               { return now; });

    for (int step = 0; step <= 200 && step * 150 <= 30000; ++step, now += 50.0)
        line.show (step * 150, 30000);

    line.finish (30000, 30000, "Update completed");

    const auto writes = writesIn (out.str());

    // 10 s of transfer, one line every 250 ms at most: 40 lines and the last.
    ASSERT_GE (writes.size(), 30u);
    EXPECT_LE (writes.size(), 42u);

    EXPECT_EQ (trimmed (writes.front()), "Update progress: 0% (0 of 30000 bytes)");
    EXPECT_EQ (writes.back(), "Update progress: 100% (30000 of 30000 bytes), Update completed\n");

    // No time left in the first second; after it, the time the rate leaves (within a second).
    EXPECT_EQ (writes[3].find ("left"), std::string::npos) << writes[3];
    const auto& halfWay = writes[20]; // 5 s in: 15000 bytes sent, 5 s left
    EXPECT_EQ (trimmed (halfWay), "Update progress: 50% (15000 of 30000 bytes), 0:05 left");

    int withTimeLeft = 0;
    for (const auto& write : writes)
        withTimeLeft += write.find (" left") != std::string::npos ? 1 : 0;
    EXPECT_GE (withTimeLeft, 30);

    EXPECT_EQ (out.str().find ('\n'), out.str().size() - 1) << "one line, ended once";
}

TEST (TerminalProgressLine, BlanksWhatALongerLineLeftAndWritesNothingAfterTheEnd)
{
    double now = 0.0;
    std::ostringstream out;
    TerminalProgressLine line (out, [&now]
                               { return now; });

    line.show (0, 1000);
    now = 2000.0;
    line.show (500, 1000); // "..., 0:02 left"
    now = 4000.0;
    line.finish (1000, 1000, {});
    line.show (1000, 1000);
    line.finish (1000, 1000, "Update completed");

    const auto writes = writesIn (out.str());
    ASSERT_EQ (writes.size(), 3u);
    EXPECT_EQ (writes[1], "Update progress: 50% (500 of 1000 bytes), 0:02 left");
    EXPECT_EQ (writes[2], "Update progress: 100% (1000 of 1000 bytes)" + std::string (writes[1].size() - 42, ' ') + "\n");
    EXPECT_TRUE (line.hasFinished());
}

TEST (TerminalProgressLine, RepeatsNoUnchangedLine)
{
    double now = 0.0;
    std::ostringstream out;
    TerminalProgressLine line (out, [&now]
                               { return now; });

    // A stalled port: the same figures, short of the time-left estimate, for seconds.
    for (; now < 900.0; now += 100.0)
        line.show (0, 1000);

    EXPECT_EQ (writesIn (out.str()).size(), 1u);
}
