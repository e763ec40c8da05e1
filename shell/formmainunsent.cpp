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
#include "toolkitcolor.h"
#include "waitwindow.h"

#include <QApplication>
#include <QPointer>
#include <utility>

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
    // A main write under way (or waiting its turn) carries the technician's edits: the leave
    // waits for it to end before it asks anything, so nothing is cut off halfway and nothing is
    // sent once the technician has confirmed the leave.
    Command* write = engine_ ? engine_->FindCommand("WriteMain") : nullptr;
    const bool writing = write && (engine_->Current() == write || engine_->IsQueued(write));
    if (writing) {
        if (leaving == Leaving::Exit || leaving == Leaving::Logoff)
            LeaveAfterWrite(leaving, false);
        else
            DialogService::warn(kBusyText);
        return false;
    }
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
            LeaveAfterWrite(leaving, true);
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

void TFormMain::LeaveAfterWrite(Leaving leaving, bool queueWrite)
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
    // asks nothing more. A write that was under way already is followed by the leave's questions.
    const bool answered = queueWrite;
    // The leave takes its turn right behind the write, ahead of the read the write queues when it
    // ends: that read (and any poll) is for a window that stays, and is not run for a leave.
    engine_->QueueCall([this, leaving, answered] {
        leavePending_ = false;
        for (const char* read : {"ExpressRead", "ExpressRead2"})
            engine_->Unqueue(engine_->FindCommand(read));
        if (!LoggedOn())
            return;  // the link went: the program is off line already
        const QStringList names = UnsentEdits();
        const bool failed = WriteRefused() || !CommandSucceeded("WriteMain");
        if (failed || (answered && !names.isEmpty())) {
            // A refused box has been shown, and a failed write said why; the edits stay, named.
            QString text = leaving == Leaving::Exit
                               ? QStringLiteral("The edits were not written to the unit: the program did not exit.")
                               : QStringLiteral("The edits were not written to the unit: the program did not log off.");
            if (!names.isEmpty())
                text += QStringLiteral("\nNot written to the unit: %1.").arg(names.join(QStringLiteral("; ")));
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
    if (!LoggedOn() || closing_)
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
