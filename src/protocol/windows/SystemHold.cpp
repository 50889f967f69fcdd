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
        // Only a call with ES_CONTINUOUS replaces a continuous state. A previous state
        // without it held nothing lasting (its other flags were one-off resets of the idle
        // timers), so ES_CONTINUOUS alone gives it back.
        SetThreadExecutionState ((previous & ES_CONTINUOUS) != 0 ? previous : ES_CONTINUOUS);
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
