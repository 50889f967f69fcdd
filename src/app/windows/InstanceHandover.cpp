#include "app/InstanceHandover.h"

// The framework's runner keeps the single-instance rule with its lock and carries a later
// start's command line to the running instance itself on this platform (its broadcast
// message reaches anotherInstanceStarted): there is nothing to add here.
struct InstanceHandover::Pimpl
{
};

InstanceHandover::InstanceHandover (const juce::String&, std::function<void (const juce::String&)>) {}
InstanceHandover::~InstanceHandover() = default;
bool InstanceHandover::foundRunningInstance() const noexcept { return false; }
bool InstanceHandover::keepsTheSingleInstanceRule() noexcept { return false; }
void InstanceHandover::handOver (const juce::String&, const juce::String&) {}
