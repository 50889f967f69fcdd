/*
 * Tests Startup::runWithoutWindow. It answers help, version and check requests on the given output
 * and error streams with a status, and returns no status when nothing windowless was asked for, so
 * the window starts. A check reads the built-in image, or the file named after --file, and reports
 * its name, size, message count and SHA-256. Refused files give status 1, an empty output stream,
 * and one line on the error stream. The helpers capture both streams and write firmware files into
 * temporary folders.
 */
#include <gtest/gtest.h>

#include "app/Startup.h"
#include "support/PedalImage.h"
#include "support/RecordingAlertPresenter.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sstream>

namespace
{
    struct Run
    {
        // Empty when the command line asked for nothing windowless, so the window would start.
        std::optional<int> status;
        std::string out, err;
    };

    Run runWithoutWindow (const juce::String& commandLine)
    {
        std::ostringstream out, err;
        Run run;
        run.status = Startup::runWithoutWindow (commandLine, out, err);
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    /** A firmware file in a folder of its own, gone with the test. */
    struct FileInFolder
    {
        // The temporary path is made into a directory, and the file named by the test is written
        // inside it.
        FileInFolder (const juce::String& name, const PedalImage::Bytes& bytes)
        {
            folder.getFile().createDirectory();
            file = folder.getFile().getChildFile (name);
            file.replaceWithData (bytes.data(), bytes.size());
        }

        juce::TemporaryFile folder;
        juce::File file;
    };

    // Lowercase or uppercase follows juce::SHA256::toHexString, the same form the check prints.
    juce::String hashOf (const PedalImage::Bytes& bytes) { return juce::SHA256 (bytes.data(), bytes.size()).toHexString(); }
} // namespace

TEST (Startup, HelpAndVersionAnswerOnStandardOutputWithoutAWindow)
{
    // Options match regardless of case, and help wins over any other option, including --version
    // given before it.
    for (const auto* commandLine : {"--help", "-h", "--HELP --autoupdate --outputid 2", "--version --help"})
    {
        const auto run = runWithoutWindow (commandLine);
        ASSERT_EQ (run.status, 0) << commandLine;
        // Comparing rfind with position 0 against 0 tests that the output starts with the usage
        // line.
        EXPECT_EQ (run.out.rfind ("Usage: Firmhold [OPTION]... [--file PATH]\n", 0), 0u) << commandLine;
        EXPECT_NE (run.out.find ("  --output NAME "), std::string::npos);
        EXPECT_NE (run.out.find ("  --check "), std::string::npos);
        EXPECT_EQ (run.err, "");
    }

    for (const auto* commandLine : {"--version", "-V", "-v --list-outputs"})
    {
        const auto run = runWithoutWindow (commandLine);
        ASSERT_EQ (run.status, 0) << commandLine;
        // The version line wins over --list-outputs, and the single-letter -v works as well as -V.
        EXPECT_EQ (run.out, "Firmhold by Quillon 1.0\nbuilt-in firmware: Corvane Chorus 1.1.01 - R272\n") << commandLine;
    }

    // Nothing windowless asked for: the window's start goes on.
    EXPECT_FALSE (runWithoutWindow ("--autoupdate --outputid 2").status.has_value());
    // The word after --file is always read as a path, even when it looks like an option.
    EXPECT_FALSE (runWithoutWindow ("--file --help").status.has_value()) << "a file called --help is a file";
}

TEST (Startup, CheckDescribesTheBuiltInImageAsItIsSent)
{
    juce::MemoryBlock release;
    // The build supplies the release file's path, and the built-in image must hash to that file's
    // contents.
    ASSERT_TRUE (juce::File (FIRMHOLD_RELEASE_FILE).loadFileAsData (release));

    const auto run = runWithoutWindow ("--check");

    ASSERT_EQ (run.status, 0);
    // The built-in image is 243212 bytes sent as 408 messages.
    EXPECT_EQ (run.out, "Firmware for the Corvane Chorus: the built-in firmware, version 1.1.01 - R272\n"
                        "name: Corvane Chorus\n"
                        "bytes: 243212\n"
                        "messages: 408\n"
                        "SHA-256: " +
                            juce::SHA256 (release).toHexString().toStdString() + "\n");
    EXPECT_EQ (run.err, "");
}

TEST (Startup, CheckTakesTheFileAnUpdateWouldAndRefusesWhatAnUpdateWouldRefuse)
{
    RecordingAlertPresenter alerts;
    // Installs a recording presenter so that any alert a check raised would be captured; it is
    // removed at the end.
    AlertPresenter::setCurrent (&alerts);

    const auto image = PedalImage::make (3, 20);
    const FileInFolder good ("--help", image); // a file with an option's name is still a file

    // Upper-case --CHECK is accepted too.
    auto run = runWithoutWindow ("--CHECK --file " + good.file.getFullPathName());
    ASSERT_EQ (run.status, 0) << run.err;
    EXPECT_EQ (run.out, "Firmware for the Corvane Chorus: the firmware file " + good.file.getFullPathName().toStdString() + "\n"
                                                                                                                            "name: --help\n"
                                                                                                                            "bytes: " +
                            std::to_string (image.size()) + "\n"
                                                            "messages: 5\n"
                                                            "SHA-256: " +
                            hashOf (image).toStdString() + "\n");

    // Another device's SysEx, and an image cut off before its end message.
    const PedalImage::Bytes foreign {0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7};
    const FileInFolder synth ("synth-dump.syx", foreign);
    // Drops the last 12 bytes, so the image ends before its end message.
    const FileInFolder cut ("cut.syx", PedalImage::Bytes (image.begin(), image.begin() + (long) image.size() - 12));

    run = runWithoutWindow ("--check --file " + synth.file.getFullPathName());
    EXPECT_EQ (run.status, 1);
    EXPECT_EQ (run.out, "");
    // The refusal gives the byte offset of the bad message and its bytes in hex.
    EXPECT_EQ (run.err, "Check failed: the firmware file " + synth.file.getFullPathName().toStdString() + " is not firmware for the Corvane Chorus: the message at byte 0 is for another device"
                                                                                                          " (F0 43 10 4C 00 00 7E 00 F7)\n");

    run = runWithoutWindow ("--check --file " + cut.file.getFullPathName());
    EXPECT_EQ (run.status, 1);
    EXPECT_EQ (run.out, "");
    // Only the start of the message is checked.
    EXPECT_EQ (run.err.rfind ("Check failed: the firmware file " + cut.file.getFullPathName().toStdString() + " is not a", 0), 0u) << run.err;

    run = runWithoutWindow ("--check --file " + good.file.getSiblingFile ("missing.syx").getFullPathName());
    EXPECT_EQ (run.status, 1);
    // A missing file is refused with status 1 and an error naming the file.
    EXPECT_NE (run.err.find ("missing.syx was not found"), std::string::npos) << run.err;

    // The check refuses files without raising any alert.
    EXPECT_TRUE (alerts.alerts.empty()) << "a check shows no box";
    AlertPresenter::setCurrent (nullptr);
}
