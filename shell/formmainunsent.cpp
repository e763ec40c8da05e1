// The edits the technician has made but not yet seen written to the unit: named as the screen
// shows them, and settled (written or knowingly dropped) before anything that would lose them
// without a word. Like a settings dialog that compares each of its widgets with its setting, the
// list comes from the boxes themselves: what the technician touched and the unit does not hold.
#include "formmain.h"

#include "activeobjectengine.h"
#include "pagecatalog.h"

#include "controlplace.h"
#include "database.h"
#include "dbcontrol.h"
#include "dialogservice.h"
#include "startup.h"
#include "toolkitcolor.h"
#include "waitwindow.h"
#include "writecommands.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Every data-aware box of the page.
template <typename Visit>
void forEachBox(QWidget* page, Visit visit)
{
    for (QWidget* w : page->findChildren<QWidget*>())
        if (auto* box = dynamic_cast<DbControl*>(w); box && box->IsAttached())
            visit(w, box);
}

// The leave's questions stand alone in front: the Wait window of a read under way (the question
// comes in its wait) steps aside while they are asked and comes back if the program stays.
class WaitAside {
public:
    WaitAside() : wait_(TWait::Instance())
    {
        if (wait_ && wait_->isVisible())
            wait_->hide();
        else
            wait_ = nullptr;
    }
    ~WaitAside()
    {
        if (wait_)
            wait_->show();
    }
    WaitAside(const WaitAside&) = delete;
    WaitAside& operator=(const WaitAside&) = delete;

private:
    QPointer<QWidget> wait_;
};

bool confirmExit()
{
    return DialogService::ask(QMessageBox::Question, "Confirm",
                              QStringLiteral("Logging on status.") + "\n\nContinue logging off and exit?",
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

QStringList TFormMain::UnsentEdits() const
{
    QStringList names;
    if (!servicesReady_ || !database_ || !LoggedOn())
        return names;
    for (int tab = 0; tab < kTabCount; ++tab) {
        if (!frames_[tab])
            continue;
        forEachBox(frames_[tab], [&](QWidget* w, DbControl* box) {
            if (!box->HasUnsentEdit())
                return;
            const QString name = controlplace::placeOf(w);
            if (!names.contains(name))
                names << name;
        });
    }
    return names;
}

void TFormMain::RevertTypedBoxes()
{
    for (QWidget* page : frames_)
        if (page)
            forEachBox(page, [](QWidget*, DbControl* box) {
                if (box->HasUnsentEdit() || box->HasUserEdit())
                    box->RevertEdit();
            });
}

bool TFormMain::MayLeave(Leaving leaving)
{
    if (std::exchange(leaveSettled_, false))
        return true;
    dropEditsOnLeave_ = false;
    // A box still being typed in ends its edit first: what it has to say about its text comes
    // before the questions, not over them (their window taking the focus would end it there).
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // A leave already waits for a write to end: it goes on (or says why not) when it has.
    if (leavePending_)
        return false;
    // A change of the unit under way (or waiting its turn) is let end before the leave asks
    // anything, so nothing is cut off halfway and nothing is sent once the technician has
    // confirmed the leave; one that may be stopped is stopped only after its question.
    if (!FlowsLetLeave(leaving))
        return false;
    const WaitAside aside;
    const bool loggedOn = LoggedOn();
    if (leaving == Leaving::Exit && loggedOn && !confirmExit())
        return false;
    const QStringList names = UnsentEdits();
    if (names.isEmpty())
        return true;
    const auto answer = DialogService::ask(
        QMessageBox::Question, "Confirm",
        QStringLiteral("Not written to the unit: %1. Write them now?").arg(names.join(QStringLiteral("; "))),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::No) {
        dropEditsOnLeave_ = true;
        return true;
    }
    if (answer != QMessageBox::Yes)
        return false;
    if (CommandRunning()) {
        // The write can only follow what runs now (this click came in during its wait).
        if (leaving == Leaving::Exit || leaving == Leaving::Logoff) {
            LeaveAfterFlows(leaving, true);
        } else {
            DialogService::warn(kBusyText);
        }
        return false;
    }
    // Only a write that ran now and that no box refused lets the caller go on; a refusal or a
    // failure has been shown by the write.
    const bool written = Run("WriteMain") == ActiveObjectEngine::Outcome::Succeeded;
    return written && !WriteRefused() && UnsentEdits().isEmpty();
}

void TFormMain::LeaveGoesAhead()
{
    if (!std::exchange(dropEditsOnLeave_, false))
        return;
    RevertTypedBoxes();
    database_->DiscardEdits();
}

bool TFormMain::FlowsLetLeave(Leaving leaving)
{
    if (!engine_ || flowsStopAgreed_)
        return true;
    if (leavePending_)
        return false;  // a leave already waits for them
    const std::vector<UnitFlow> flows = engine_->FlowsUnderWay();
    if (flows.empty())
        return true;
    if (leaving != Leaving::Exit && leaving != Leaving::Logoff) {
        DialogService::warn(kBusyText);
        return false;
    }
    // One that would leave the unit holding what it may not run on is let end; what waits for
    // it can then ask its own questions.
    const auto stoppable =
        std::find_if(flows.begin(), flows.end(), [](const UnitFlow& flow) { return !flow.leftIfStopped.empty(); });
    if (std::any_of(flows.begin(), flows.end(), [](const UnitFlow& flow) { return flow.leftIfStopped.empty(); })) {
        LeaveAfterFlows(leaving, false);
        return false;
    }
    const WaitAside aside;
    const QString text =
        QStringLiteral("%1 is not finished: stopped now, it leaves the unit with %2.\n\nStop it and %3?")
            .arg(QString::fromStdString(stoppable->name), QString::fromStdString(stoppable->leftIfStopped),
                 leaving == Leaving::Exit ? QStringLiteral("exit") : QStringLiteral("log off"));
    if (DialogService::ask(QMessageBox::Warning, "Warning", text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return false;
    flowsStopAgreed_ = true;
    CancelRunningOperation();
    return true;
}

void TFormMain::LeaveAfterFlows(Leaving leaving, bool queueWrite)
{
    if (!engine_)
        return;
    if (queueWrite)
        engine_->ExecuteCommand("WriteMain", "");
    if (LocalStatusBarMsg)
        LocalStatusBarMsg(this,
                          leaving == Leaving::Exit ? "The write to the unit ends first, then the program exits."
                                                   : "The write to the unit ends first, then the program logs off.",
                          toolkitcolor::clBtnFace, false);
    leavePending_ = true;
    // Queued here, the write follows the technician's answers: once it went through, the leave
    // asks nothing more. A change that was under way already is followed by the leave's questions.
    const bool answered = queueWrite;
    // What was typed while a flow that ends with a logoff ran (an opened file's write, which
    // reboots the unit) cannot reach the unit any more: named once the flow has ended.
    const QStringList typed = queueWrite ? QStringList() : UnsentEdits();
    // Whether the technician's edits are being written: only then does the leave go on from how
    // that write ended.
    Command* write = engine_->FindCommand("WriteMain");
    const bool writing = queueWrite || (write && (engine_->Current() == write || engine_->IsQueued(write)));
    // The leave takes its turn right behind the last change, ahead of the read a write queues when
    // it ends: that read (and any poll) is for a window that stays, and is not run for a leave.
    engine_->AfterFlows([this, leaving, answered, typed, writing] {
        leavePending_ = false;
        for (const char* read : {"ExpressRead", "ExpressRead2"})
            engine_->Unqueue(engine_->FindCommand(read));
        if (!LoggedOn()) {
            // The flow ended off line (its reboot's logoff, or the link gone): nothing is left to
            // ask, and what was typed meanwhile is named as not written.
            if (!typed.isEmpty())
                DialogService::warn(QStringLiteral("The program logged off before the edits could be written.\n"
                                                   "Not written to the unit: %1.")
                                        .arg(typed.join(QStringLiteral("; "))));
            if (leaving == Leaving::Exit)
                RestartRequested ? static_cast<void>(close()) : tbtnExitClick();
            return;
        }
        const QStringList names = UnsentEdits();
        const auto* write = engine_->Find<WriteMainCommand>("WriteMain");
        const bool refused = writing && WriteRefused();
        const bool failed = writing && (refused || !CommandSucceeded("WriteMain"));
        if (failed || (answered && !names.isEmpty())) {
            // A refused box has been shown, and a failed write said why; the edits stay, named.
            // A write whose answer went astray may have been taken: it is not told as not written.
            const bool mayHold = !refused && write && write->UnitMayHoldFailedWrite();
            const QString stays = leaving == Leaving::Exit ? QStringLiteral("the program did not exit.")
                                                           : QStringLiteral("the program did not log off.");
            QString text = mayHold ? QStringLiteral("The unit did not confirm the edits; it may hold them: ") + stays
                                   : QStringLiteral("The edits were not written to the unit: ") + stays;
            if (!names.isEmpty())
                text += (mayHold ? QStringLiteral("\nNot confirmed by the unit: %1.")
                                 : QStringLiteral("\nNot written to the unit: %1."))
                            .arg(names.join(QStringLiteral("; ")));
            DialogService::warn(text);
            // The program stays: the page in front polls as it did before the leave.
            ResumePollAfterLeave();
            return;
        }
        leaveSettled_ = answered;
        leaving == Leaving::Exit ? tbtnExitClick() : tbtnLogoffClick();
        leaveSettled_ = false;
    });
}

bool TFormMain::MayLeaveOrPollOn(Leaving leaving)
{
    if (MayLeave(leaving))
        return true;
    // Cancel means nothing happened: the poll stopped for the questions goes on, unless the leave
    // waits for a write and goes on (or says why not) when that has ended.
    if (!leavePending_)
        ResumePollAfterLeave();
    return false;
}

void TFormMain::ResumePollAfterLeave()
{
    // A change of the unit still under way (the technician chose to let it go on) keeps the link
    // as it has it: its own end starts the poll again where it should.
    if (!LoggedOn() || closing_ || (engine_ && !engine_->FlowsUnderWay().empty()))
        return;
    const PageDecl* page = pageDeclForTab(pageControl_->currentIndex());
    if (IsAnalysisActive() || (page && page->entry.polls))
        AllowPoll();
}

void TFormMain::RebootThenLogoff()
{
    // The logoff follows the reboot directly in the queue: a poll or a page read clicked while the
    // unit takes the reboot runs logged off, and reaches no unit that is starting again.
    if (engine_)
        engine_->ExecuteCommand("Reboot", "");
    LogoffForReboot();
}

void TFormMain::LogoffForReboot()
{
    dropEditsOnLeave_ = true;
    leaveSettled_ = true;
    tbtnLogoffClick();
    leaveSettled_ = false;
}
