#include "protocol/SystemHold.h"

#include <windows.h>

//==============================================================================
// The execution state is the calling thread's own: the transfer's thread asks for the
// system to stay running while it sends, and gives the state it found back when it ends.
struct SystemHold::Pimpl
{
    Pimpl()
        : previous (SetThreadExecutionState (ES_CONTINUOUS | ES_SYSTEM_REQUIRED))
    {
    }

    ~Pimpl()
    {
        // Only a call with ES_CONTINUOUS replaces a continuous state; the requirements
        // that were there before are asked for again with it (none on a fresh thread).
        const EXECUTION_STATE kept = previous & (ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED | ES_AWAYMODE_REQUIRED);
        SetThreadExecutionState (ES_CONTINUOUS | kept);
    }

    const EXECUTION_STATE previous;
};

SystemHold::SystemHold()
    : pimpl (std::make_unique<Pimpl>())
{
    countHold (1);
}

SystemHold::~SystemHold()
{
    countHold (-1);
}
