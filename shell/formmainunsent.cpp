// The edits the technician has made but not yet seen written to the unit: named as the screen
// shows them, and settled (written or knowingly dropped) before anything that would lose them
// without a word. Like a settings dialog that compares each of its widgets with its setting, the
// list comes from the boxes themselves: what the technician touched and the unit does not hold.
#include "formmain.h"

#include "activeobjectengine.h"

#include "controlplace.h"
#include "database.h"
#include "dbcontrol.h"
#include "dialogservice.h"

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
    const bool loggedOn = LoggedOn();
    if (leaving == Leaving::Exit && loggedOn && !confirmExit())
        return false;
    const QStringList names = UnsentEdits();
    // The edits of a main write that is running are on their way: leaving now stops that write,
    // which the technician has just confirmed and is told of, so there is nothing to ask.
    const bool writing = engine_ && engine_->Current() && engine_->Current() == engine_->FindCommand("WriteMain");
    if (names.isEmpty() || writing)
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
            LeaveAfterWrite(leaving);
        } else {
            DialogService::warn(kBusyText);
        }
        return false;
    }
    // Only a write that ran now and that no box refused lets the caller go on; a refusal or a
    // failure has been shown by the write.
    Queue("WriteMain");
    return !WriteRefused() && CommandSucceeded("WriteMain") && UnsentEdits().isEmpty();
}

void TFormMain::LeaveGoesAhead()
{
    if (!std::exchange(dropEditsOnLeave_, false))
        return;
    RevertTypedBoxes();
    database_->DiscardEdits();
}

void TFormMain::LeaveAfterWrite(Leaving leaving)
{
    Queue("WriteMain");
    auto* watch = new QTimer(this);
    watch->setInterval(kLeaveWatchMs);
    connect(watch, &QTimer::timeout, this, [this, watch, leaving] {
        if (EngineBusy())
            return;
        watch->deleteLater();
        if (!LoggedOn())
            return;  // the link went: the program is off line already
        if (WriteRefused() || !CommandSucceeded("WriteMain") || !UnsentEdits().isEmpty()) {
            // A refused box has been shown, and a failed write said why; the edits stay.
            DialogService::warn(
                leaving == Leaving::Exit
                    ? QStringLiteral("The edits were not written to the unit: the program did not exit.")
                    : QStringLiteral("The edits were not written to the unit: the program did not log off."));
            return;
        }
        leaveSettled_ = true;
        leaving == Leaving::Exit ? tbtnExitClick() : tbtnLogoffClick();
        leaveSettled_ = false;
    });
    watch->start();
}

void TFormMain::LogoffForReboot()
{
    dropEditsOnLeave_ = true;
    leaveSettled_ = true;
    tbtnLogoffClick();
    leaveSettled_ = false;
}
