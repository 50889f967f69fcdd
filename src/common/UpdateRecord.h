#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The record of every update, kept per user: the pedal keeps none, so this is the only
    answer to "did the update go through, and with which file?" once the window is closed.

    Each transfer leaves two lines of JSON in the record, sharing an id: one written before
    the first byte goes out ("started"), one at its end ("ended", with the outcome). A
    transfer that never got its second line was cut off by something that left Firmhold
    no word (killed, a crash, the power gone). Lines are only ever appended, and each is on
    the disk before the transfer goes on; past its size (rotateAt) the record is moved aside to
    getOldFile() (one old file kept) before a new entry begins.

    A record that cannot be written never fails, stops or holds up an update: the write is
    dropped, and an unattended run says so once on standard error.
*/
class UpdateRecord final
{
public:
    static constexpr juce::int64 rotateAt = 1024 * 1024;

    /** Keeps the record in folder (made when first written to), moved aside past
        rotateAtBytes. */
    explicit UpdateRecord (juce::File folder, juce::int64 rotateAtBytes = rotateAt);

    /** What a transfer is about to send, and where. */
    struct Transfer
    {
        juce::String imageName;
        juce::String imageFile; // the file's full path; empty for the built-in image
        juce::int64 imageBytes = 0;
        juce::String imageSha256;
        juce::String portName;
    };

    /** How a transfer ended. */
    enum class Outcome
    {
        completed,
        failed,
        stopped
    };

    /** Appends the entry's first line and returns its id (an id also when the line could
        not be written, so that the end is tried too). */
    juce::String begin (const Transfer& transfer);

    /** Appends the entry's last line. reason: why it failed or stopped; empty for completed. */
    void end (const juce::String& id, Outcome outcome, const juce::String& reason, juce::int64 bytesTaken);

    juce::File getFile() const { return folder.getChildFile ("history.jsonl"); }
    juce::File getOldFile() const { return folder.getChildFile ("history.1.jsonl"); }

    static const char* outcomeName (Outcome outcome) noexcept;

    /** The user's record: $XDG_STATE_HOME/firmhold (default ~/.local/state/firmhold) on
        Linux, %LOCALAPPDATA%\Firmhold on Windows. One implementation per platform. */
    static juce::File defaultFolder();

    /** The record in force: the one last installed, or the user's own. */
    static UpdateRecord& getCurrent();

    /** Installs a record (not owned); nullptr restores the user's own. */
    static void setCurrent (UpdateRecord* newRecord);

private:
    void append (const juce::var& line, bool mayRotate);
    juce::Result writeLine (const juce::String& text, bool mayRotate);
    void tellUnwritable (const juce::Result& why);

    const juce::File folder;
    const juce::int64 rotateAtBytes;
    juce::CriticalSection writeLock; // one line at a time, whole
    std::atomic<bool> unwritableTold {false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateRecord)
};
