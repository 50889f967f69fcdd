#include "protocol/SystemHold.h"

// Not held on macOS yet; the README's porting notes say how (a power-management
// assertion that prevents idle system sleep).
struct SystemHold::Pimpl
{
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
