#pragma once

#include <juce_core/juce_core.h>

#include <memory>

//==============================================================================
/**
    Keeps the computer from sleeping, shutting down or logging off while a transfer runs:
    a pedal whose update is cut off halfway stays in its update mode with a part of an
    image. The transfer holds one from its first message to its end, whatever that end is,
    and lets go the moment it ends.

    Linux: a logind inhibitor for sleep, shutdown and idle in block mode, taken over the
    system bus. Windows: the transfer's thread asks to keep the system running, and the main
    window asks a session that wants to end to wait. One implementation per platform,
    chosen by the build.

    Where the system offers no such thing (no system bus, no logind: a container), the
    transfer goes on without it; an unattended run says so once on standard error.
*/
class SystemHold final
{
public:
    /** Takes the hold; on the thread that runs the transfer. */
    SystemHold();

    /** Lets go; on the same thread. */
    ~SystemHold();

    /** Whom the system names as holding it off, and why. */
    static constexpr const char* who = "Firmhold";
    static constexpr const char* why = "Updating the pedal's firmware";

    /** A hold is taken at this moment, anywhere in the process. */
    static bool isAnyHeld() noexcept;

private:
    static void countHold (int change) noexcept;

    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemHold)
};
