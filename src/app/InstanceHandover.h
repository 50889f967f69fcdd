#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    Carries the command line of a later start to the running instance, whose window then
    comes to the front.

    The framework does this itself on Windows and macOS (its broadcast message, behind its
    single-instance lock), so there this class has nothing to add and does nothing. On
    Linux the framework's broadcast is not implemented and its lock file is one for every
    user of the machine, so this class keeps the single-instance rule itself: the first
    start of a user listens on a local datagram socket, a file named after the key in a
    folder only that user may enter, and a later start of the same user finds it live and
    sends its command line there (a file whose Firmhold was killed is taken over). No other
    user can take the name or reach the socket, and only that user's datagrams are heard.
    One implementation per platform, chosen by the build.
*/
class InstanceHandover final
{
public:
    /** Receives later starts' command lines under key while it lives, unless another
        instance listens there already (foundRunningInstance()); onAnotherStart runs on the
        message thread, from the message loop. */
    InstanceHandover (const juce::String& key, std::function<void (const juce::String&)> onAnotherStart);
    ~InstanceHandover();

    /** True where this class keeps the single-instance rule (see keepsTheSingleInstanceRule)
        and another instance of this user already listens under key: this start is then a
        later one, and must hand over and end. */
    bool foundRunningInstance() const noexcept;

    /** True where the rule is this class's, not the framework's lock (Linux). */
    static bool keepsTheSingleInstanceRule() noexcept;

    /** From a later start: hands commandLine to this user's instance listening under key,
        if any, without waiting. */
    static void handOver (const juce::String& key, const juce::String& commandLine);

private:
    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (InstanceHandover)
};
