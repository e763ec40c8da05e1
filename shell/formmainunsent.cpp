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

#include <QApplication>
#include <QPointer>
#include <QTimer>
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

bool confirmExit()
{
    return DialogService::ask(QMessageBox::Question, "Confirm",
                              QStringLiteral("Logging on status.") + "\n\nContinue logging off and exit?",
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

constexpr int kLeaveWatchMs = 50;
constexpr std::uint32_t kBtnFace = 0x8000000F;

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
    // A leave already waits for a write to end: it goes ahead (or says why not) when it has.
    if (leaveWatch_)
        return false;
    const bool loggedOn = LoggedOn();
    if (leaving == Leaving::Exit && loggedOn && !confirmExit())
        return false;
    // A main write under way (or waiting its turn) carries the technician's edits: the leave
    // waits for it to end, and goes ahead only when every edit has reached the unit. Nothing is
    // cut off halfway, and nothing is sent after the program has gone.
    Command* write = engine_ ? engine_->FindCommand("WriteMain") : nullptr;
    const bool writing = write && (engine_->Current() == write || engine_->IsQueued(write));
    if (writing) {
        if (leaving == Leaving::Exit || leaving == Leaving::Logoff)
            LeaveAfterWrite(leaving, false);
        else
            DialogService::warn(kBusyText);
        return false;
    }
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
    if (queueWrite && engine_)
        engine_->ExecuteCommand("WriteMain", "");
    if (LocalStatusBarMsg)
        LocalStatusBarMsg(this,
                          leaving == Leaving::Exit ? "The program exits when the write to the unit has ended."
                                                   : "The program logs off when the write to the unit has ended.",
                          kBtnFace, false);
    auto* watch = new QTimer(this);
    leaveWatch_ = watch;
    watch->setInterval(kLeaveWatchMs);
    connect(watch, &QTimer::timeout, this, [this, watch, leaving] {
        // What the write queued behind it (its read) is for a window that stays: the leave
        // stops it as it stops any other operation.
        Command* write = engine_ ? engine_->FindCommand("WriteMain") : nullptr;
        if (write && (engine_->Current() == write || engine_->IsQueued(write)))
            return;
        watch->stop();
        watch->deleteLater();
        leaveWatch_ = nullptr;
        if (!LoggedOn())
            return;  // the link went: the program is off line already
        const QStringList names = UnsentEdits();
        if (WriteRefused() || !CommandSucceeded("WriteMain") || !names.isEmpty()) {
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
        leaveSettled_ = true;
        leaving == Leaving::Exit ? tbtnExitClick() : tbtnLogoffClick();
        leaveSettled_ = false;
    });
    watch->start();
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
