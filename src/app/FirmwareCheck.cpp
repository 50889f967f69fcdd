/*
 * Implements --check by loading the image the way an update would, with message boxes suppressed
 * during the load. It then prints a summary to out and returns 0, or prints the refusal to err and
 * returns 1.
 */
#include "FirmwareCheck.h"
#include "UnattendedAlertPresenter.h"
#include "firmware/FirmwareImage.h"
#include "firmware/SysexStreamValidator.h"

#include <juce_cryptography/juce_cryptography.h>

int FirmwareCheck::run (const juce::String& path, bool hasFile, std::ostream& out, std::ostream& err)
{
    // The file's boxes would wait for someone to answer them; the refusal is the report.
    auto& boxes = AlertPresenter::getCurrent();
    // The presenter in force is wrapped and installed only while the image is constructed, then
    // put back. noBoxes lives on this stack frame, so it must not be left installed when the
    // function returns.
    UnattendedAlertPresenter noBoxes (boxes);
    AlertPresenter::setCurrent (&noBoxes);
    const auto image = hasFile ? std::make_unique<FirmwareImage> (path) : std::make_unique<FirmwareImage>();
    AlertPresenter::setCurrent (&boxes);

    // A null data pointer is how a refused image shows itself; getRefusal() then holds the reason.
    if (image->getData() == nullptr)
    {
        err << "Check failed: " << image->getRefusal().toStdString() << std::endl;
        return 1;
    }

    const auto size = (size_t) image->getSize();
    // Of the validator's result, only the count of SysEx messages is printed here.
    const auto messages = SysexStreamValidator::check (image->getData(), size).numMessages;
    const auto what = hasFile ? "the firmware file " + path
                              : "the built-in firmware, version " + image->getVersion() + " - R" + juce::String (image->getRevision());

    out << "Firmware for the Corvane Chorus: " << what.toStdString() << '\n'
        << "name: " << (hasFile ? image->getName() : juce::String ("Corvane Chorus")).toStdString() << '\n'
        << "bytes: " << size << '\n'
        << "messages: " << messages << '\n'
        << "SHA-256: " << juce::SHA256 (image->getData(), size).toHexString().toStdString() << '\n';
    out.flush();
    return 0;
}
