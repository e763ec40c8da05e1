#include "writecommands.h"

#include "activeobjectengine.h"
#include "commdbpointfacade.h"
#include "communications.h"
#include "database.h"
#include "dialogservice.h"
#include "linkrepeats.h"
#include "numbertext.h"
#include "unitcommandsupport.h"
#include "unitholds.h"

#include <QCoreApplication>
#include <algorithm>

using unitcommand::kSendError;
using unitcommand::kWriteCancelledText;
using unitcommand::status;

int WriteConfigCommand::pollMs_ = WriteConfigCommand::kPollMs;
int DirectControlConfirmCommand::retryMs_ = DirectControlConfirmCommand::kRetryMs;

namespace {

void showError(const QString& text)
{
    DialogService::ask(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok);
}

constexpr int kSkipped = -1;

// The bulk writes share their result and failure handling; a write that was skipped
// (kSkipped) shows nothing. True when everything was written.
template <typename Write>
bool runBulkWrite(FrameComm* frame, Write write, bool* mayHold = nullptr)
{
    unitcommand::BusyScope scope(frame);
    try {
        const int result = write();
        if (result == kSkipped)
            return false;
        if (result != 0) {
            DialogService::showMessage(kSendError);
            return false;
        }
        status(frame, "Write Successful");
        return true;
    } catch (const NotReadBack& e) {
        // Every write was confirmed and no write failed: the heading says the read-back did, and
        // what could not be read back is named as not known.
        if (mayHold)
            *mayHold = true;
        const QString why = e.status != 0 ? Communications::Instance()->GetErrorText(e.status) + "\n" : QString();
        showError(QString::fromLatin1(unitholds::kReadBackFailedHeading) + "\n" + why +
                  QString::fromStdString(e.what()));
        return false;
    } catch (const CommStatusError& e) {
        if (unitcommand::quietForLeave(e))
            return false;
        if (mayHold)
            *mayHold = unitholds::OfFailure(e) == unitholds::Hold::MayHold;
        // Points written before the failure keep their new values; the user learns why it stopped,
        // what the unit holds and what was not sent, at once.
        const auto* left = dynamic_cast<const PartWayError*>(&e);
        const QString held = left ? "\n" + QString::fromStdString(left->held) : QString();
        if (e.status == commstatus::kCancelled)
            DialogService::showMessage(kWriteCancelledText + held);
        else
            showError("Error writing to database\n" + unitcommand::failureText(e) + held);
        // Then the request the unit may hold is read back, and what it found told, unless the
        // owner of the change it is a step of tells what the unit holds as the change ends.
        if (left && left->readBack) {
            const std::string found = left->readBack();
            FlowLeaves(found, true);
            if (!FlowIsStopped() && !FlowIsHeld() && left->held.find(found) == std::string::npos)
                DialogService::showMessage(QString::fromStdString(found));
        }
        return false;
    } catch (const std::exception& e) {
        if (mayHold)
            *mayHold = unitholds::OfFailure(e) == unitholds::Hold::MayHold;
        showError("Error writing to database\n" + unitcommand::failureText(e));
        return false;
    }
}

}  // namespace

UnitFlow WriteSinglePointCommand::Flow() const
{
    const DataBase* db = DataBase::Instance();
    const DatabasePoint* point = db->GetPointById(fields_.first);
    return {"The write of " + (point ? db->ShownName(*point) : "point " + std::to_string(fields_.first)), ""};
}

void WriteSinglePointCommand::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    const auto& [pointId, value] = fields_;
    status(frame(), "Writing...");
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    DataBase* db = DataBase::Instance();
    // No text writes the pending value as it stands: an empty text would otherwise replace a
    // bit mask's pending value with 0.
    if (!value.empty()) {
        try {
            db->SetPointTextChecked(pointId, value);
        } catch (...) {
            status(frame(), "");
            return;
        }
    }
    // The write reads its value back before it ends, whatever its exchange's status: what is told
    // of the point is what the read-back found (the box shows it), never the write's status. A
    // step of a held change (a calibration, a capture) is told by the change's owner.
    const auto found = [db] { return QString::fromStdString(unitholds::OfValue(db->LastPointWriteSettled(), false)); };
    // What its read-back found stays on the status line, as a write's end does.
    bool told = true;
    try {
        const int result = db->WritePoint(pointId);
        if (result == 0) {
            ++accepted_;
            status(frame(), "One Point Write");
        } else if (result == kWritePointNotHeld) {
            const int readFailure = db->LastPointWrite().readFailure;
            if (!FlowIsHeld() && !FlowIsStopped())
                DialogService::showMessage(
                    (readFailure != 0 ? Communications::Instance()->GetErrorText(readFailure) + "\n" : QString()) +
                    found());
        } else {
            // Not sent: not read since logon, read-only, not in the map.
            DialogService::showMessage(kSendError);
        }
    } catch (const CommStatusError& e) {
        told = !unitcommand::quietForLeave(e);
        if (e.status != commstatus::kCancelled && !unitcommand::quietForLeave(e) && !FlowIsHeld())
            DialogService::showMessage(
                unitcommand::failureText(e) +
                (unitholds::Refused(e) ? "\n" + QString::fromLatin1(unitholds::kRefusedAWrite) : QString()) +
                (unitholds::Went(e) ? "\n" + found() : QString()));
    } catch (const std::exception& e) {
        told = false;
        DialogService::showMessage(unitcommand::failureText(e));
    }
    status(frame(), "");
    // A step of a held change (a calibration) is told by its owner as the change ends.
    if (told && !FlowIsHeld() && !FlowIsStopped() && db->LastPointWrite().pointId == pointId)
        frame()->SetText(framecomm::kChangeWord, unitholds::WordOfValue(db->LastPointWriteSettled()));
}

UnitFlow WriteMainCommand::Flow() const
{
    const int page = page_ >= 0 ? page_ : DataBase::Instance()->expressScan.GetPage();
    // Until its points are under way (they tell their own): a stop reads nothing back.
    return {page == DataBase::kModbusPage ? "The write of the Modbus list" : "The write of the edits",
            "What the unit holds of the values confirmed is not known: a stop reads nothing back. They are "
            "not stored."};
}

void WriteMainCommand::Execute()
{
    SetSucceeded(false);
    refused_ = false;
    mayHold_ = false;
    const std::string then = GetParam();
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    page_ = DataBase::Instance()->expressScan.GetPage();
    const struct PageEnd {
        int& page;
        ~PageEnd() { page = -1; }
    } pageEnd{page_};
    status(frame(), "Writing...");
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    SetSucceeded(runBulkWrite(
        frame(),
        [this]() -> int {
            // A page that refuses its data has told the user why; nothing is written.
            if (frame()->GetInt(framecomm::kSendToDatabase, nullptr) != 0) {
                refused_ = true;
                return kSkipped;
            }
            return DataBase::Instance()->WriteAll();
        },
        &mayHold_));
    status(frame(), "");
    // What follows a write (a comma-separated list of commands) runs only when no page refused
    // it, however long after the click the write itself ran.
    if (refused_)
        return;
    std::size_t from = 0;
    while (from < then.size()) {
        const std::size_t comma = std::min(then.find(',', from), then.size());
        if (comma > from)
            MyActiveObjectEngine::Instance()->ExecuteCommand(then.substr(from, comma - from), "");
        from = comma + 1;
    }
}

void WriteDirectCommand::Execute()
{
    SetSucceeded(false);
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), "Writing Parameters...");
    frame()->SetInt(framecomm::kLocalPBarMax, numtext::StrToInt(GetParam()));
    SetSucceeded(runBulkWrite(frame(), [] { return DataBase::Instance()->WriteDirect(); }));
    status(frame(), "");
}

void WriteConfigCommand::Execute()
{
    SetSucceeded(false);
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    bool clearStatus = false;
    {
        unitcommand::BusyScope scope(frame());
        clearStatus = WriteFlash();
    }
    if (clearStatus)
        status(frame(), "");
}

bool WriteConfigCommand::WriteFlash()
{
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    try {
        facade->WriteFlash();
    } catch (const std::exception& e) {
        if (unitcommand::stoppedByLeave(e))
            return true;
        // A flash write cannot be read back: one the unit may have taken is told as such, and so
        // is its late answer, should it come.
        const bool mayHold = unitholds::OfFailure(e) == unitholds::Hold::MayHold;
        const char* held = mayHold ? unitholds::kFlashMayBeStoring : unitholds::kFlashNotAsked;
        if (mayHold)
            unitholds::NoteNotConfirmed(unitholds::kFlashReached);
        FlowLeaves(held, !FlowIsStopped());
        if (!unitcommand::quietForLeave(e))
            showError(" Write Config. fail!\n" + unitcommand::failureText(e) + "\n" + held);
        return false;
    }
    frame()->SetInt(framecomm::kLocalPBarMax, 35);
    bool busy = true;
    int polls = 0;
    try {
        while (busy && polls < kMaxPolls) {
            status(frame(), "Writing to Flash...");
            busy = facade->FlashStatus();
            ++polls;
            // The window stays responsive between the polls; the engine is running this command,
            // so whatever is clicked meanwhile only queues behind it.
            if (busy && polls < kMaxPolls)
                unitcommand::pause(pollMs_, true);
        }
    } catch (const std::exception& e) {
        frame()->SetInt(framecomm::kLocalPBarMax, 1);
        if (unitcommand::stoppedByLeave(e)) {
            status(frame(), "");
            return false;
        }
        status(frame(), "Write Flash fail!");
        FlowLeaves(unitholds::kFlashNotKnown, true);
        // A cancel is the user's own doing (an exit among them): the status line says enough.
        const auto* link = dynamic_cast<const CommStatusError*>(&e);
        if (!link || link->status != commstatus::kCancelled)
            showError("Write Flash fail!\n" + unitcommand::failureText(e) + "\n" + unitholds::kFlashNotKnown);
        return false;  // the status line keeps the failure
    }
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    if (busy) {
        status(frame(), "Write Flash fail!");
        FlowLeaves(unitholds::kFlashNotKnown, true);
        showError(
            QStringLiteral("Write Flash fail!\nThe unit still reported its flash busy after %1 status requests.\n")
                .arg(kMaxPolls) +
            unitholds::kFlashNotKnown);
    } else {
        status(frame(), "Write Flash Finished.");
        SetSucceeded(true);
    }
    return true;
}

void DirectControlConfirmCommand::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    DataBase* db = DataBase::Instance();
    bool confirmed = false;
    for (int attempts = 0; attempts < kAttempts && !confirmed;) {
        // A confirmation read while the link kept repeating answers may be another point's: it
        // confirms nothing, and the next attempt reads again.
        bool clean = false;
        try {
            clean = linkrepeats::ReadUntilNoRepeat([db] { db->ReadPoint(kConfirmationPoint); }, [] {});
        } catch (const CommStatusError& e) {
            if (e.status == commstatus::kCancelled)
                return;
            unitcommand::pause(retryMs_, false);
            ++attempts;
            status(frame(), "Please Wait...");
            continue;
        }
        const DatabasePoint* point = db->GetPointById(kConfirmationPoint);
        if (clean && point && point->ToString() == "True") {
            confirmed = true;
        } else {
            status(frame(), "Please Wait...");
            unitcommand::pause(retryMs_, false);
            ++attempts;
        }
    }
    if (confirmed)
        status(frame(), "Control Confirmed.");
    else
        DialogService::ask(QMessageBox::Information, QCoreApplication::applicationName(),
                           "Direct Control Confirm Timeout, please check device.", QMessageBox::Ok);
    status(frame(), "");
}
