/*
 * Transfers a firmware image between a file and the unit in blocks laid out by ImageTransferPlan.
 * WriteImageCommand reads each block from the file, sends it, and then polls the unit until it
 * reports the block stored. ReadImageCommand asks for the same blocks back and appends them to a
 * read-back file in the data directory. Each Execute resets outcome_ and failureShown_, checks the
 * image through OpenImage, and leaves outcome_ telling how the run ended. A write that stops part
 * way records what the unit holds through EndsPartWay, while UpgradeCommand only opens the link
 * for logon and re-enables the pages on every path.
 */
#include "imagecommands.h"

#include "activeobjectengine.h"

#include "commdbpointfacade.h"
#include "communications.h"
#include "database.h"
#include "datadir.h"
#include "dialogservice.h"
#include "framecomm.h"
#include "logoncommands.h"
#include "pollcommands.h"
#include "unitcommandsupport.h"
#include "unitholds.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <optional>
#include <stdexcept>

using unitcommand::status;

// Static, so SetPollPause changes the pause for every WriteImageCommand at once; it starts at
// kPollPauseMs (200 ms).
int WriteImageCommand::pollPauseMs_ = WriteImageCommand::kPollPauseMs;

namespace {

constexpr char kMissing[] = "Image file doesn't exist!\n";
constexpr char kEmpty[] = "Image file length is zero!";
// One byte would send nothing: the last byte of an image is never transferred.
constexpr char kTooShort[] = "Image file is too short!";

}  // namespace

QString UpgradeDataFile(const QString& name)
{
    return datadir::filePath(name);
}

ImageTransferPlan::ImageTransferPlan(qint64 fileSize)
{
    // Example: a 401-byte file gives transferred 400, fullBlocks 2, last 0 and requests 3, so a
    // third request with count 0 is still made at offset 400. A size of zero or less gives one
    // request of count 0.
    transferred = fileSize > 0 ? fileSize - 1 : 0;
    fullBlocks = transferred / kBlockSize;
    last = static_cast<int>(transferred - kBlockSize * fullBlocks);
    requests = fullBlocks + 1;
}

void ImageCommand::Tell(const QString& text)
{
    failureShown_ = true;
    DialogService::showMessage(text);
}

bool ImageCommand::OpenImage(QFile& image)
{
    // Set before any check, so every early return below leaves Refused; Execute moves to Failed
    // only after this returns true.
    outcome_ = ImageOutcome::Refused;
    image.setFileName(fileName_);
    if (fileName_.isEmpty() || !QFileInfo(fileName_).isFile()) {
        // This path warns instead of calling Tell, so it sets failureShown_ itself.
        failureShown_ = true;
        DialogService::warn(kMissing);
        return false;
    }
    if (!image.open(QIODevice::ReadOnly)) {
        Tell("Image file can't be opened!\n" + image.errorString());
        return false;
    }
    const qint64 size = image.size();
    if (size <= 0) {
        Tell(kEmpty);
        return false;
    }
    // A one-byte file would transfer no byte at all under the plan, so it is refused with its own
    // message, distinct from the empty-file one.
    if (size < 2) {
        Tell(kTooShort);
        return false;
    }
    return true;
}

void ImageCommand::ResetUpgradeProgress(int maximum)
{
    frame()->SetInt(framecomm::kUpgradeProgressMax, maximum);
}

void ImageCommand::StepUpgradeProgress()
{
    frame()->SetInt(framecomm::kUpgradeProgressStep, 1);
}

// --- WriteImage -------------------------------------------------------------------------------

void WriteImageCommand::EndsPartWay(bool blockSent, bool failed, unitholds::Hold block)
{
    // block_ and blocks_ are set by Execute before each block, so the text describes the block
    // under way; the hold defaults to MayHold.
    unitHolds_ = unitholds::OfFirmware(block_, blocks_, blockSent, block);
    FlowLeaves(unitHolds_, failed);
}

void WriteImageCommand::Execute()
{
    outcome_ = ImageOutcome::NotRun;
    failureShown_ = false;
    unitHolds_.clear();
    FrameComm* window = frame();
    // Returns with outcome NotRun and nothing shown.
    if (window->GetBool(framecomm::kLoggingOn))
        return;
    status(window, "Writing Image...");
    QFile image;
    if (!OpenImage(image))
        return;
    const ImageTransferPlan plan(image.size());
    window->SetInt(framecomm::kLocalPBarMax, static_cast<int>(plan.requests));
    // WriteBlock and ReadBlock each step this bar once per completed block, so a write followed by
    // its read-back of the same file reaches 2 * requests.
    ResetUpgradeProgress(static_cast<int>(2 * plan.requests));

    // Held in an optional so that scope.reset() below ends the busy state before the status is
    // cleared; early returns end it through the destructor.
    std::optional<unitcommand::BusyScope> scope(std::in_place, window, unitcommand::BusyScope::Wait::NotShown);
    outcome_ = ImageOutcome::Failed;
    const FlowPart part(static_cast<int>(plan.requests), "firmware blocks sent");
    blocks_ = plan.requests;
    for (qint64 i = 0; i < plan.requests; ++i) {
        block_ = i;
        // Only the final block's failure text starts with a space, which keeps it apart from the
        // failure of an earlier block.
        const bool final = i == plan.fullBlocks;
        MemoryBlock block;
        try {
            block.offset = plan.offset(i);
            // Counts are at most 200, so they fit the byte; for a final block of count 0 the read
            // returns 0 and passes the check.
            block.count = static_cast<std::uint8_t>(plan.count(i));
            // A file that shrank under us must not send zeros as firmware.
            if (image.read(reinterpret_cast<char*>(block.data.data()), block.count) != block.count)
                throw std::runtime_error("short read");
        } catch (...) {
            // The failure happened before anything was sent, so the block is reported as not sent.
            EndsPartWay(false, true);
            Tell(QString(final ? " Write Image fail!" : "Write Image fail!") + "\n" +
                 QString::fromStdString(unitHolds_));
            return;
        }
        // WriteBlock has already reported the failure and ended the run's state.
        if (!WriteBlock(block, image))
            return;
    }
    image.close();
    outcome_ = ImageOutcome::Done;
    status(window, "Write Image Finished.");
    scope.reset();
    status(window, "");
}

bool WriteImageCommand::WriteBlock(const MemoryBlock& block, QFile&)
{
    FrameComm* window = frame();
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    try {
        facade->WriteImageBlock(block);
    } catch (const std::exception& e) {
        // A leave stops the run without a message; the block counts as not sent and not failed.
        if (unitcommand::stoppedByLeave(e)) {
            outcome_ = ImageOutcome::Stopped;
            EndsPartWay(false, false);
            status(window, "");
            return false;
        }
        // The send may have reached the unit, so the block counts as sent and the exception
        // decides what it holds.
        EndsPartWay(true, true, unitholds::OfFailure(e));
        Tell(" Write Image fail!\n" + QString::fromStdString(unitHolds_));
        return false;
    } catch (...) {
        EndsPartWay(true, true);
        Tell(" Write Image fail!\n" + QString::fromStdString(unitHolds_));
        return false;
    }
    bool busy = true;
    // At most kMaxPolls polls, each followed by the pause; at the defaults a block waits about 80
    // × 200 ms = 16 s before failing.
    for (int polls = 0; busy && polls < kMaxPolls; ++polls) {
        status(window, "Writing Image...");
        try {
            busy = facade->FinishImageWrite();
        } catch (const std::exception& e) {
            window->SetInt(framecomm::kLocalPBarMax, 0);
            if (unitcommand::stoppedByLeave(e)) {
                outcome_ = ImageOutcome::Stopped;
                EndsPartWay(true, false);
                status(window, "");
                return false;
            }
            // Poll failures go only to the status bar, so failureShown_ stays false on these
            // paths.
            EndsPartWay(true, true);
            status(window, "Write Image fail!");
            return false;
        } catch (...) {
            window->SetInt(framecomm::kLocalPBarMax, 0);
            EndsPartWay(true, true);
            status(window, "Write Image fail!");
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(pollPauseMs_));
    }
    // Still busy after every poll counts as a failure with the block sent.
    if (busy) {
        window->SetInt(framecomm::kLocalPBarMax, 1);
        EndsPartWay(true, true);
        status(window, "Write Image fail!");
        return false;
    }
    status(window, "Writing Image...");
    StepUpgradeProgress();
    return true;
}

// --- ReadImage --------------------------------------------------------------------------------

void ReadImageCommand::Execute()
{
    outcome_ = ImageOutcome::NotRun;
    failureShown_ = false;
    FrameComm* window = frame();
    if (window->GetBool(framecomm::kLoggingOn))
        return;
    status(window, "Reading Image...");
    datadir::makeCurrent();
    imageLength_ = 0;
    outcome_ = ImageOutcome::Refused;
    // Always by its full path: whatever folder a file dialog left current, the read-back file
    // belongs to the data directory.
    QFile readBack(UpgradeDataFile(kReadBackFile));
    // Any old read-back file is removed first; an empty name (no data directory) skips this and
    // fails at the open below.
    if (!readBack.fileName().isEmpty())
        QFile::remove(readBack.fileName());
    if (readBack.fileName().isEmpty() || !readBack.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Tell("The read-back file " + readBack.fileName() + " can't be created.\n" + readBack.errorString());
        return;
    }
    QFile image;
    if (!OpenImage(image))
        return;
    // Capped so the length fits imageLength_.
    imageLength_ = static_cast<std::int32_t>(std::min<qint64>(image.size(), INT32_MAX));
    image.close();

    // Built from the same length as the write's plan, so it reads back the same first size - 1
    // bytes in the same blocks.
    const ImageTransferPlan plan(imageLength_);
    window->SetInt(framecomm::kLocalPBarMax, static_cast<int>(plan.requests));
    outcome_ = ImageOutcome::Failed;
    for (qint64 i = 0; i < plan.requests; ++i) {
        bool read = false;
        try {
            read = ReadBlock(plan.offset(i), plan.count(i), readBack);
        } catch (...) {
            Tell(i == plan.fullBlocks ? " Read Image fail!" : "Read Image fail!");
            return;
        }
        if (!read)
            return;
    }
    readBack.close();
    outcome_ = ImageOutcome::Done;
    status(window, "Read Image Finished.");
    status(window, "");
}

bool ReadImageCommand::ReadBlock(std::uint32_t offset, int count, QFile& readBack)
{
    try {
        const MemoryBlock block =
            CommDBPointFacade::Instance()->ReadImageBlock(offset, static_cast<std::uint8_t>(count));
        // More bytes than were asked for is not the block that was asked for.
        if (block.count > count)
            throw CommStatusError(commstatus::kUnexpectedResponse);
        // A block shorter than asked is still appended, so the read-back file may end shorter than
        // the image; only a partial file write fails.
        if (readBack.write(reinterpret_cast<const char*>(block.data.data()), block.count) != block.count)
            throw std::runtime_error("read-back file not written");
    } catch (...) {
        Tell(" Read Image fail!");
        return false;
    }
    StepUpgradeProgress();
    status(frame(), "Reading Image...");
    return true;
}

// --- UpgradeCommand ---------------------------------------------------------------------------

void UpgradeCommand::Execute()
{
    FrameComm* window = frame();
    status(window, "Logon...");
    window->SetState(framecomm::kDisablePages, true);
    DataBase::Instance();
    Communications* comms = Communications::Instance();

    // OpenLinkForLogon returns 0 on success; 1 shows "Logon cancelled.", and any other value
    // returns with no message.
    int result = 1;
    try {
        result = OpenLinkForLogon(comms);
    } catch (...) {
        window->SetState(framecomm::kEnablePages, true);
        ReportLogonFailure(window);
        return;
    }
    if (result != 0) {
        window->SetState(framecomm::kEnablePages, true);
        if (result == 1)
            DialogService::showMessage("Logon cancelled.");
        return;
    }
    window->SetState(framecomm::kEnablePages, true);
    ReportLogonSuccess(window);
}
