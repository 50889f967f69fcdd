// Feeds arbitrary bytes to --history as one record file: whatever the file holds (a line
// cut off by a power loss, a hand-edited record, random bytes), the reader prints at most
// one line per line of the record, and nothing that could steer a terminal.

#include "common/UpdateHistory.h"

#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto lines = UpdateHistory::splitLines ("history.jsonl", reinterpret_cast<const char*> (data), size);
    const auto printed = UpdateHistory::describe (lines);

    require (printed.size() <= (int) lines.size());

    for (const auto& line : printed)
    {
        require (line.isNotEmpty());

        for (auto character : line)
            require (character >= 0x20 && !(character >= 0x7f && character < 0xa0));
    }

    return 0;
}
