#include "protocol/SystemHold.h"
#include "common/AutoUpdate.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
    // logind's own names for what is held off and how.
    constexpr const char* what = "sleep:shutdown:idle";
    constexpr const char* mode = "block";

    // An answer the bus owes us after this is not coming: the transfer goes on without.
    constexpr uint64_t callTimeoutUs = 2'000'000;

    std::atomic<bool> absenceTold { false };

    /** Says once per run, and only to an unattended one (someone reads its log), that the
        computer is not held still. The window has no place for it: a desktop without
        logind has its own ways, and the update goes on as before. */
    void tellAbsence (const juce::String& reason)
    {
        if (autoUpdate && ! absenceTold.exchange (true))
            std::cerr << "Sleep and shutdown are not held off during the update: " << reason << std::endl;
    }

    juce::String errorText (int negativeErrno)
    {
        return std::strerror (-negativeErrno);
    }

    /** The inhibitor's file descriptor, or -1 with the reason told. The inhibitor lasts as
        long as the descriptor is open; the bus connection is not needed after the call. */
    int takeInhibitor()
    {
        sd_bus* bus = nullptr;

        if (const auto result = sd_bus_open_system (&bus); result < 0)
        {
            tellAbsence ("no system bus (" + errorText (result) + ")");
            return -1;
        }

        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        int fd = -1;

        auto result = sd_bus_message_new_method_call (bus, &call, "org.freedesktop.login1", "/org/freedesktop/login1",
                                                      "org.freedesktop.login1.Manager", "Inhibit");
        if (result >= 0)
            result = sd_bus_message_append (call, "ssss", what, SystemHold::who, SystemHold::why, mode);
        if (result >= 0)
            result = sd_bus_call (bus, call, callTimeoutUs, &error, &reply);

        if (result < 0)
        {
            tellAbsence (sd_bus_error_is_set (&error) ? juce::String ("logind refused or is not there (") + error.message + ")"
                                                      : "the call to logind failed (" + errorText (result) + ")");
        }
        else
        {
            int replyFd = -1;

            // The descriptor belongs to the reply: keep a copy of our own.
            if (sd_bus_message_read (reply, "h", &replyFd) >= 0 && replyFd >= 0)
                fd = ::fcntl (replyFd, F_DUPFD_CLOEXEC, 3);

            if (fd < 0)
                tellAbsence ("logind's answer held no inhibitor");
        }

        sd_bus_error_free (&error);
        sd_bus_message_unref (reply);
        sd_bus_message_unref (call);
        sd_bus_flush_close_unref (bus);
        return fd;
    }
} // namespace

//==============================================================================
struct SystemHold::Pimpl
{
    Pimpl() : inhibitor (takeInhibitor()) {}

    ~Pimpl()
    {
        // logind drops the inhibitor as soon as its last descriptor is closed.
        if (inhibitor >= 0)
            ::close (inhibitor);
    }

    const int inhibitor;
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
