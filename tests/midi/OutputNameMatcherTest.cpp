/*
 * Checks, one table row at a time, how OutputNameMatcher::find picks a MIDI output from a list of
 * port names by the name asked for. Each row gives the ports in order, the wanted name, the
 * expected output number or 0 when refused, and the exact failure text. The output number counts
 * from 1 in list order, so the third port is output 3. Each row becomes its own test, named after
 * the row.
 */
#include <gtest/gtest.h>

#include "midi/OutputNameMatcher.h"

namespace
{
    struct MatchCase
    {
        const char* name;
        // Port names in the order the outputs are numbered, so the first one is output 1.
        std::vector<const char*> ports;
        const char* wanted;
        int outputId;             // 0: refused
        const char* failure = ""; // the whole reason
    };

    // Lets gtest show a failing parameter by its row name rather than as raw bytes.
    std::ostream& operator<< (std::ostream& out, const MatchCase& c) { return out << c.name; }

    // Two of these ports contain "VirMIDI", so a partial name can match one port or several.
    const std::vector<const char*> guestPorts {"Midi Through Port-0", "VirMIDI 0-0", "VirMIDI 0-1", "Corvane Chorus MIDI 1"};

    const MatchCase matchCases[] = {
        {"ExactName", guestPorts, "VirMIDI 0-1", 3},
        {"ExactNameAnyCase", guestPorts, "corvane chorus midi 1", 4},
        {"ContainedInOneName", guestPorts, "Corvane", 4},
        {"ContainedAnyCase", guestPorts, "THROUGH", 1},
        // An exact name wins over the longer names that contain it.
        {"ExactWinsOverContaining", {"Pedal", "Pedal 2", "Pedal 3"}, "pedal", 1},
        {"ContainedInSeveral", guestPorts, "virmidi", 0,
         "several MIDI outputs match \"virmidi\": 2 \"VirMIDI 0-0\", 3 \"VirMIDI 0-1\" (give more of the name)"},
        {"TwoIdenticalDevices", {"Corvane Chorus MIDI 1", "Corvane Chorus MIDI 1"}, "Corvane Chorus MIDI 1", 0, "several MIDI outputs are named \"Corvane Chorus MIDI 1\": 1 \"Corvane Chorus MIDI 1\", 2 \"Corvane Chorus MIDI 1\" "
                                                                                                                "(choose one with --outputid)"},
        {"NoSuchPort", guestPorts, "Kestrix", 0,
         "there is no MIDI output named \"Kestrix\" (the MIDI outputs are 1 \"Midi Through Port-0\", 2 \"VirMIDI 0-0\", "
         "3 \"VirMIDI 0-1\", 4 \"Corvane Chorus MIDI 1\")"},
        {"NoPortAtAll", {}, "Corvane", 0, "there is no MIDI output named \"Corvane\" (there is no MIDI output at all)"},
        {"EmptyName", guestPorts, "", 0, "--output needs the name of a MIDI output (--list-outputs shows them)"},
    };

    class OutputNameMatcherTable : public ::testing::TestWithParam<MatchCase>
    {
    };
} // namespace

// The ports are added in the table's order, so the expected outputId counts from that order.
TEST_P (OutputNameMatcherTable, TakesTheExactOrTheOnlyContainingNameAndNamesThePortsOtherwise)
{
    const auto& c = GetParam();
    juce::StringArray ports;

    for (auto* port : c.ports)
        ports.add (port);

    const auto match = OutputNameMatcher::find (ports, c.wanted);

    EXPECT_EQ (match.outputId, c.outputId);
    // A row that succeeds leaves failure at its empty default, so a successful match must also
    // return an empty failure.
    EXPECT_EQ (match.failure, juce::String (c.failure));
}

// The lambda names each instantiated test after the row's name field, so every name must be unique
// and a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P (OutputNameMatcher, OutputNameMatcherTable, ::testing::ValuesIn (matchCases),
                          [] (const ::testing::TestParamInfo<MatchCase>& info)
                          { return std::string (info.param.name); });
