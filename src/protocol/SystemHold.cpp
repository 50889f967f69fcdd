/*
 * A process-wide count of live holds, kept by every platform's constructor and destructor.
 */
#include "SystemHold.h"

#include <atomic>

namespace
{
    std::atomic<int> holdsTaken { 0 };
} // namespace

bool SystemHold::isAnyHeld() noexcept
{
    return holdsTaken.load() > 0;
}

void SystemHold::countHold (int change) noexcept
{
    holdsTaken += change;
}
