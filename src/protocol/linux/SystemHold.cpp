#include "protocol/SystemHold.h"
#include "common/AutoUpdate.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{
    // logind's own names for what is held off and how.
    constexpr const char* what = "sleep:shutdown:idle";
    constexpr const char* mode = "block";

    // Connecting, authenticating and the call together: a bus that says nothing by then is
    // not going to, and the transfer goes on without the hold.
    constexpr auto deadline = std::chrono::seconds (2);

    // Each wait on the bus is this short, so that a stop request is heard at once.
    constexpr uint64_t waitSliceUs = 20'000;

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

    //==============================================================================
    /** The Inhibit call in flight, and what came of it. */
    struct InhibitCall
    {
        bool answered = false;
        int inhibitor = -1;
        juce::String whyNot;

        static int onReply (sd_bus_message* reply, void* userData, sd_bus_error*)
        {
            auto& call = *static_cast<InhibitCall*> (userData);
            call.answered = true;

            if (const auto* error = sd_bus_message_get_error (reply); error != nullptr)
            {
                call.whyNot = juce::String ("logind refused or is not there (") + (error->message != nullptr ? error->message : error->name) + ")";
                return 0;
            }

            int replyFd = -1;

            // The descriptor belongs to the reply: keep a copy of our own.
            if (sd_bus_message_read (reply, "h", &replyFd) >= 0 && replyFd >= 0)
                call.inhibitor = ::fcntl (replyFd, F_DUPFD_CLOEXEC, 3);

            if (call.inhibitor < 0)
                call.whyNot = "logind's answer held no inhibitor";

            return 0;
        }
    };

    /** The system bus, connected without waiting: libsystemd's own connect waits for the
        authentication and the bus's Hello on limits of its own (90 s), deaf to a stop. */
    sd_bus* startSystemBus (int& result)
    {
        sd_bus* bus = nullptr;

        if (result = sd_bus_new (&bus); result < 0)
            return nullptr;

        const auto* address = std::getenv ("DBUS_SYSTEM_BUS_ADDRESS");
        result = sd_bus_set_address (bus, address != nullptr ? address : "unix:path=/run/dbus/system_bus_socket");

        if (result >= 0)
            result = sd_bus_set_bus_client (bus, 1);
        if (result >= 0)
            result = sd_bus_negotiate_fds (bus, 1);
        if (result >= 0)
            result = sd_bus_start (bus);

        if (result < 0)
        {
            sd_bus_close_unref (bus);
            return nullptr;
        }

        return bus;
    }

    /** Runs the bus until call has its answer, the deadline has passed or the thread is
        asked to stop; the reason when the answer did not come. */
    juce::String waitForAnswer (sd_bus* bus, const InhibitCall& call, std::chrono::steady_clock::time_point until)
    {
        while (! call.answered)
        {
            if (juce::Thread::currentThreadShouldExit())
                return "the transfer was stopped";

            const auto now = std::chrono::steady_clock::now();

            if (now >= until)
                return "the system bus did not answer within 2 s";

            if (const auto result = sd_bus_process (bus, nullptr); result < 0)
                return "the system bus failed (" + errorText (result) + ")";
            else if (result > 0)
                continue;

            const auto left = (uint64_t) std::chrono::duration_cast<std::chrono::microseconds> (until - now).count();
            sd_bus_wait (bus, std::min (left, waitSliceUs));
        }

        return {};
    }

    /** The inhibitor's file descriptor, or -1 with the reason told. The inhibitor lasts as
        long as the descriptor is open; the bus connection is not needed after the call. */
    int takeInhibitor()
    {
        const auto until = std::chrono::steady_clock::now() + deadline;
        int result = 0;
        auto* bus = startSystemBus (result);

        if (bus == nullptr)
        {
            tellAbsence ("no system bus (" + errorText (result) + ")");
            return -1;
        }

        InhibitCall call;
        sd_bus_message* message = nullptr;
        sd_bus_slot* slot = nullptr;

        result = sd_bus_message_new_method_call (bus, &message, "org.freedesktop.login1", "/org/freedesktop/login1",
                                                 "org.freedesktop.login1.Manager", "Inhibit");
        if (result >= 0)
            result = sd_bus_message_append (message, "ssss", what, SystemHold::who, SystemHold::why, mode);
        if (result >= 0)
            result = sd_bus_call_async (bus, &slot, message, InhibitCall::onReply, &call,
                                        (uint64_t) std::chrono::duration_cast<std::chrono::microseconds> (deadline).count());

        const auto whyNot = result < 0 ? "the call to logind failed (" + errorText (result) + ")"
                                       : waitForAnswer (bus, call, until);

        // Closed without flushing: a bus that stopped reading would hold the flush.
        sd_bus_slot_unref (slot);
        sd_bus_message_unref (message);
        sd_bus_close_unref (bus);

        if (whyNot.isNotEmpty() || call.whyNot.isNotEmpty())
        {
            // A stop needs no word: the transfer ends at once.
            if (! juce::Thread::currentThreadShouldExit())
                tellAbsence (whyNot.isNotEmpty() ? whyNot : call.whyNot);
        }

        return call.inhibitor;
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
