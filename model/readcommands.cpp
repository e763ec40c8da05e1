#include "readcommands.h"

#include "communications.h"
#include "database.h"
#include "dialogservice.h"
#include "framecomm.h"
#include "linkrepeats.h"
#include "unitcommandsupport.h"

#include <optional>

namespace {

using unitcommand::status;

// Runs a read of exchanges() exchanges until a pass of it saw no repeat of the link (at most
// linkrepeats::kReadsAgain passes more, each with the progress started over and counted afresh:
// the first pass may have learnt the unit's Modbus map); true when it did. A failed read is told
// here and leaves the window logged off.
template <typename Count, typename Read>
bool runRead(FrameComm* frame, const Command& command, bool busy, Count exchanges, Read read)
{
    frame->SetInt(framecomm::kLocalPBarMax, exchanges());
    linkrepeats::ReadBegins(command.GetParam() == linkrepeats::kReadAgainParam);
    bool clean = false;
    try {
        // Whatever ends a long read (success, a link failure, any other error), the Wait window,
        // the busy state and the pages it disabled are restored.
        std::optional<unitcommand::BusyScope> scope;
        if (busy)
            scope.emplace(frame);
        clean = linkrepeats::ReadUntilNoRepeat(read, [&] { frame->SetInt(framecomm::kLocalPBarMax, exchanges()); });
    } catch (const CommStatusError& e) {
        HandleReadFailure(frame, e.status);
        return false;
    }
    if (!clean) {
        // Left on the status line until the next command's text: the values stay as last read.
        status(frame, linkrepeats::kStillRepeating);
        return false;
    }
    status(frame, "Read Successful.");
    status(frame, "");
    return true;
}

}  // namespace

void HandleReadFailure(FrameComm* frame, int code)
{
    // A read that a logoff or an exit cancelled failed nowhere: the logoff queued behind it
    // closes the link and says the rest.
    // Nor did one the library turned away because another exchange was still under way: the
    // link is sound, so nothing is logged off, marked stale or cancelled (the next poll reads).
    if (code == commstatus::kCancelled || code == commstatus::kWaiting) {
        frame->SetState(framecomm::kEnablePages, true);
        status(frame, "");
        return;
    }
    Communications* comms = Communications::Instance();
    DialogService::showMessage("Read error: " + comms->GetErrorText(code));
    DataBase::Instance()->MarkAllStale();
    // Only the exchanges fail from now on; the link stays up, since closing a modem or dial-up
    // link would hang up the call. The next logon connects afresh.
    comms->SetUserCancel(true);
    frame->SetState(framecomm::kEnablePages, true);
    frame->SetState(framecomm::kTbtnLogon, true);
    frame->SetState(framecomm::kTbtnLogoff, false);
    frame->SetState(framecomm::kSetLogOff, true);
    status(frame, "");
}

void ExpressReadCommand::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), "Express Reading...");
    DataBase* db = DataBase::Instance();
    const auto exchanges = [db] { return db->CountExpressReadExchanges(false); };
    runRead(frame(), *this, db->expressScan.ShowsWaitOnRead(), exchanges, [db] { db->ExpressRead(false); });
}

void ExpressRead2Command::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), "Express Reading...");
    DataBase* db = DataBase::Instance();
    const auto exchanges = [db] { return db->CountExpressReadExchanges(true); };
    runRead(frame(), *this, false, exchanges, [db] { db->ExpressRead(true); });
}

void ReadFullCommand::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), "Reading All...");
    DataBase* db = DataBase::Instance();
    // The flows that go on from it (a file saved, the upgrade's merge) go on only from a read that
    // ended clean.
    const auto exchanges = [db] { return db->CountReadAllExchanges(); };
    SetSucceeded(runRead(frame(), *this, true, exchanges, [db] { db->ReadAll(); }));
}

void ReadSinglePointCommand::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), "Reading...");
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    linkrepeats::ReadBegins(GetParam() == linkrepeats::kReadAgainParam);
    const bool clean = linkrepeats::ReadUntilNoRepeat([this] { DataBase::Instance()->ReadPoint(pointId_); },
                                                      [this] { frame()->SetInt(framecomm::kLocalPBarMax, 1); });
    if (!clean) {
        status(frame(), linkrepeats::kStillRepeating);
        return;
    }
    status(frame(), "One Point Read");
    status(frame(), "");
}
