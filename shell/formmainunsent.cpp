// The edits the technician has made but not yet seen written to the unit: named as the screen
// shows them, and settled (written or knowingly dropped) before anything that would lose them
// without a word. Like a settings dialog that compares each of its widgets with its setting, the
// list comes from the boxes themselves: what the technician touched and the unit does not hold.
#include "formmain.h"

#include "activeobjectengine.h"
#include "boardtester.h"
#include "pagecatalog.h"

#include "controlplace.h"
#include "database.h"
#include "dbcontrol.h"
#include "dialogservice.h"
#include "imagecommands.h"
#include "startup.h"
#include "unitholds.h"
#include "writecommands.h"

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <memory>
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

bool confirmExit(const QStringList& handControl)
{
    QString text = QStringLiteral("Logging on status.");
    if (!handControl.isEmpty())
        text += QStringLiteral("\n\nControlled by hand, turned off before the program exits: %1.")
                    .arg(handControl.join(", "));
    return DialogService::ask(QMessageBox::Question, "Confirm", text + "\n\nContinue logging off and exit?",
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// What a leave's own work sends: the end of the hand control before the program leaves.
const UnitFlow kHandControlRelease{"The release of the hand control", ""};

// "The write of the edits" within a sentence.
QString midSentence(const std::string& name)
{
    QString text = QString::fromStdString(name);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

void leaveStatusOf(TFormMain* form, const QString& text)
{
    form->TellOnFirstPanel(text);
}

// What becomes of the edits not written as a leave goes on (a leave that waits for a change is an
// exit or a logoff).
unitholds::Leave leaveOf(bool exit)
{
    return exit ? unitholds::Leave::Exit : unitholds::Leave::Logoff;
}

QString goes(bool exit)
{
    return exit ? QStringLiteral("the program exits") : QStringLiteral("the program logs off");
}

// The box that asks about a change under way: head says what runs; Stop now ends it after the
// exchange under way (and says what stopping leaves, then afterStop); Wait tells what happens once
// it has ended; the third button calls off what asked.
QMessageBox::StandardButton askStopOrWait(const QString& head, const FlowReport& flow, const QString& afterStop,
                                          const QString& wait, const QString& callOff)
{
    QString text = head + QStringLiteral("\n\nStop now: the exchange under way ends and nothing more of it is sent.");
    if (!flow.leftIfStopped.empty())
        text += " " + QString::fromStdString(flow.leftIfStopped);
    text += afterStop + QStringLiteral("\nWait: ") + wait;
    return DialogService::askWithTexts(QMessageBox::Warning, "Warning", text,
                                       QMessageBox::Yes | QMessageBox::Retry | QMessageBox::No,
                                       {{QMessageBox::Yes, QStringLiteral("Stop now")},
                                        {QMessageBox::Retry, QStringLiteral("Wait")},
                                        {QMessageBox::No, callOff}},
                                       QMessageBox::Retry);
}

std::vector<std::string> toStd(const QStringList& texts)
{
    std::vector<std::string> out;
    for (const QString& text : texts)
        out.push_back(text.toStdString());
    return out;
}

// Whether the command's last use failed: the image commands keep how they ended, the others
// whether they did their work.
bool lastUseFailed(const Command* command)
{
    if (const auto* image = dynamic_cast<const ImageCommand*>(command))
        return image->Outcome() == ImageOutcome::Failed;
    return !command->Succeeded();
}

}  // namespace

QStringList TFormMain::UnsentEdits(const std::vector<int>& except) const
{
    QStringList names;
    if (!servicesReady_ || !database_ || !LoggedOn())
        return names;
    for (int tab = 0; tab < kTabCount; ++tab) {
        if (!frames_[tab])
            continue;
        forEachBox(frames_[tab], [&](QWidget* w, DbControl* box) {
            if (!box->HasUnsentEdit() || std::find(except.begin(), except.end(), box->DbId()) != except.end())
                return;
            const QString name = controlplace::placeOf(w);
            if (!names.contains(name))
                names << name;
        });
    }
    return names;
}

std::string TFormMain::ShownPointName(int pointId)
{
    if (pointBoxes_.empty())
        for (int tab = 0; tab < kTabCount; ++tab)
            if (frames_[tab])
                forEachBox(frames_[tab], [&](QWidget* w, DbControl* box) {
                    // A value shown only (a label, a lamp, a box that takes no typing) is no box
                    // the technician changes.
                    if (!qobject_cast<QLabel*>(w) && !w->isHidden() && !w->property("ReadOnly").toBool())
                        pointBoxes_[box->DbId()].emplace_back(tab, w);
                });
    const auto boxes = pointBoxes_.find(pointId);
    if (boxes == pointBoxes_.end())
        return {};
    const int current = pageControl_ ? pageControl_->currentIndex() : -1;
    // A page's captions are made with it: a name once found stays.
    if (const auto known = shownNames_.find({pointId, current}); known != shownNames_.end())
        return known->second;
    QWidget* found = nullptr;
    for (const auto& [tab, box] : boxes->second) {
        if (box && (!found || tab == current))
            found = box;
        if (box && tab == current)
            break;
    }
    std::string name = found ? controlplace::placeOf(found).toStdString() : std::string();
    shownNames_[{pointId, current}] = name;
    return name;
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
    // A change of the unit under way is asked about (or let end) before anything else, and a
    // click while a leave waits is about that leave.
    if (!FlowsLetLeave(leaving))
        return false;
    const bool agreed = std::exchange(exitAgreed_, false);
    const bool loggedOn = LoggedOn();
    const bool away = leaving == Leaving::Exit || leaving == Leaving::Logoff;
    const QStringList hand = away && loggedOn ? HandControlOn() : QStringList();
    {
        // What runs is what is asked about: nothing new starts while the question is up.
        const RunPause pause(engine_);
        if (leaving == Leaving::Exit && loggedOn && !agreed && !confirmExit(hand))
            return false;
    }
    const QStringList names = UnsentEdits();
    if (!names.isEmpty()) {
        QMessageBox::StandardButton answer;
        {
            const RunPause pause(engine_);
            answer = DialogService::ask(
                QMessageBox::Question, "Confirm",
                QStringLiteral("Not written to the unit: %1. Write them now?").arg(names.join(QStringLiteral("; "))),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        }
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return false;
        if (answer == QMessageBox::No) {
            dropEditsOnLeave_ = true;
        } else if (CommandRunning()) {
            // The write can only follow what runs now (this click came in during its wait).
            if (away)
                LeaveAfterWrite(leaving);
            else
                DialogService::warn(kBusyText);
            return false;
        } else {
            // Only a write that ran now and that no box refused lets the caller go on; a refusal
            // or a failure has been shown by the write.
            const bool written = Run("WriteMain") == ActiveObjectEngine::Outcome::Succeeded;
            if (!written || WriteRefused() || !UnsentEdits().isEmpty())
                return false;
        }
    }
    if (hand.isEmpty())
        return true;
    // The hand control is let go as leaving its page does, once the technician has agreed: at
    // once when nothing runs, else right after the command under way.
    if (inLeaveWork_) {
        if (ReleaseHandControlForLeave(leaving, true))
            return true;
        LeaveCalledOff();
        return false;
    }
    if (CommandRunning()) {
        PendingLeave leave;
        leave.leaving = leaving;
        leave.agreed = true;
        WaitToLeave(std::move(leave), QStringLiteral("The exchange under way ends first"));
        return false;
    }
    if (ReleaseHandControlForLeave(leaving, false))
        return true;
    LeaveCalledOff();
    return false;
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
    if (!engine_)
        return true;
    const bool away = leaving == Leaving::Exit || leaving == Leaving::Logoff;
    if (leave_) {
        if (away)
            AskWhileLeaveWaits(leaving);
        else
            DialogService::warn(kBusyText);
        return false;
    }
    std::vector<FlowReport> flows;
    {
        // What runs is what the question is about: nothing new starts until it is answered.
        const RunPause pause(engine_);
        flows = engine_->FlowsUnderWay();
        if (flows.empty())
            return true;
        if (!away) {
            DialogService::warn(kBusyText);
            return false;
        }
        LeaveDuringFlows(leaving, flows);
    }
    return false;
}

void TFormMain::LeaveDuringFlows(Leaving leaving, const std::vector<FlowReport>& flows)
{
    PendingLeave leave;
    leave.leaving = leaving;
    // What was typed meanwhile may not reach the unit if the flow ends off line (an opened file's
    // write reboots the unit and logs off): it is named then.
    leave.typed = UnsentEdits();
    Command* write = engine_->FindCommand("WriteMain");
    leave.writing = write && engine_->Current() == write;
    const auto asked = std::find_if(flows.begin(), flows.end(), [](const FlowReport& flow) { return flow.asksAtOnce; });
    if (asked == flows.end()) {
        // One exchange, or a few that belong together: it ends within the link's time for an
        // answer, and the leave asks its own question then.
        WaitToLeave(std::move(leave), QStringLiteral("%1 ends first").arg(QString::fromStdString(flows.front().name)));
        return;
    }
    QMessageBox::StandardButton answer;
    {
        answer = AskAboutFlow(leaving, *asked, false);
    }
    if (answer == QMessageBox::Yes) {
        leave.agreed = true;
        leave.stopped = true;
        engine_->StopFlows();
        WaitToLeave(std::move(leave),
                    QStringLiteral("%1 stops after the exchange under way").arg(QString::fromStdString(asked->name)));
    } else if (answer == QMessageBox::Retry) {
        leave.agreed = true;
        NoteWaitedFlow(leave, *asked);
        WaitToLeave(std::move(leave), QStringLiteral("%1 ends first").arg(QString::fromStdString(asked->name)));
    }
    // No, or the box closed: the leave is called off, and what runs goes on.
}

QMessageBox::StandardButton TFormMain::AskAboutFlow(Leaving leaving, const FlowReport& flow, bool waiting)
{
    const bool exit = leaving == Leaving::Exit;
    const QString name = QString::fromStdString(flow.name);
    const QString progress = flow.progress.empty() ? QString() : ": " + QString::fromStdString(flow.progress);
    const QString head = waiting ? QStringLiteral("%1 waits for %2 to end%3.")
                                       .arg(exit ? QStringLiteral("The exit") : QStringLiteral("The logoff"),
                                            midSentence(flow.name), progress)
                                 : QStringLiteral("%1 is not finished%2.").arg(name, progress);
    // What was typed and not written, should the change stop: an exit asks before it loses it, a
    // logoff keeps it in its boxes.
    const QString edits =
        UnsentEdits().isEmpty() ? QString() : " " + QString::fromStdString(unitholds::EditsOnLeave(leaveOf(exit)));
    return askStopOrWait(head, flow, edits, QStringLiteral("%1 once it has ended.").arg(goes(exit)),
                         exit ? QStringLiteral("Don't exit") : QStringLiteral("Don't log off"));
}

void TFormMain::AskWhileLeaveWaits(Leaving leaving)
{
    // The later click says what is meant now: an exit outranks a logoff.
    if (leaving == Leaving::Exit)
        leave_->leaving = Leaving::Exit;
    const int id = leave_->id;
    std::vector<FlowReport> flows;
    FlowReport waited;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    {
        const RunPause pause(engine_);
        flows = engine_->FlowsUnderWay();
        const bool exit = leave_->leaving == Leaving::Exit;
        if (flows.empty() || leave_->stopped) {
            // Only the exchange under way is left to end.
            const QString what = flows.empty() ? QStringLiteral("the exchange under way")
                                               : midSentence(flows.front().name) + " (stopped)";
            QString text = QStringLiteral("%1 waits for %2 to end; nothing more is sent.")
                               .arg(exit ? QStringLiteral("The exit") : QStringLiteral("The logoff"), what);
            // Stopped, what was typed and not written goes as the stop's question said.
            if (leave_->stopped && !UnsentEdits().isEmpty())
                text += " " + QString::fromStdString(unitholds::EditsOnLeave(leaveOf(exit)));
            DialogService::warn(text);
            return;
        }
        const auto asked =
            std::find_if(flows.begin(), flows.end(), [](const FlowReport& flow) { return flow.asksAtOnce; });
        waited = asked == flows.end() ? flows.front() : *asked;
        answer = AskAboutFlow(leave_->leaving, waited, true);
    }
    // The leave may have gone on meanwhile (the flow ended while the box was up).
    if (!leave_ || leave_->id != id)
        return;
    if (answer == QMessageBox::Yes) {
        leave_->agreed = true;
        leave_->stopped = true;
        engine_->StopFlows();
        leaveStatusOf(this,
                      QStringLiteral("%1 stops after the exchange under way, then %2.")
                          .arg(QString::fromStdString(flows.front().name), goes(leave_->leaving == Leaving::Exit)));
    } else if (answer == QMessageBox::Retry) {
        leave_->agreed = true;
        NoteWaitedFlow(*leave_, waited);
    } else {
        // The whole leave is called off: the flow goes on, and its end leaves nothing behind.
        leave_.reset();
        leaveStatusOf(this, QString());
        ResumePollAfterLeave();
    }
}

void TFormMain::WaitToLeave(PendingLeave leave, const QString& waitingFor)
{
    leave.id = ++nextLeaveId_;
    const int id = leave.id;
    const bool exit = leave.leaving == Leaving::Exit;
    leave_ = std::move(leave);
    leaveStatusOf(this, QStringLiteral("%1, then %2.").arg(waitingFor, goes(exit)));
    // The leave takes its turn right behind the last change, ahead of the read a write queues
    // when it ends: that read (and any poll) is for a window that stays, and is not run for a
    // leave.
    engine_->AfterFlows([this, id] { LeaveWhenFlowsEnd(id); }, kHandControlRelease);
}

void TFormMain::LeaveAfterWrite(Leaving leaving)
{
    PendingLeave leave;
    leave.id = ++nextLeaveId_;
    leave.leaving = leaving;
    leave.agreed = true;
    leave.writing = true;
    leave.writeQueued = true;
    const int id = leave.id;
    leave_ = std::move(leave);
    const auto* write = engine_->Find<WriteMainCommand>("WriteMain");
    leaveStatusOf(this, QStringLiteral("%1 ends first, then %2.")
                            .arg(QString::fromStdString(write ? write->Flow().name : std::string("The write")),
                                 goes(leaving == Leaving::Exit)));
    // Queued here, the write follows the technician's answers, and the leave follows the write.
    engine_->ExecuteCommand("WriteMain", "");
    engine_->QueueCall([this, id] { LeaveWhenFlowsEnd(id); }, kHandControlRelease);
}

void TFormMain::LeaveWhenFlowsEnd(int id)
{
    if (!leave_ || leave_->id != id)
        return;  // called off meanwhile
    // This leave ends here, whatever follows: the next click is a leave of its own.
    const PendingLeave leave = *std::exchange(leave_, std::nullopt);
    leaveStatusOf(this, QString());
    for (const char* read : {"ExpressRead", "ExpressRead2"})
        engine_->Unqueue(engine_->FindCommand(read));
    const bool exit = leave.leaving == Leaving::Exit;
    const auto* write = engine_->Find<WriteMainCommand>("WriteMain");
    const std::string writeName = write ? write->Flow().name : std::string();
    // The points a write of the edits names in its own report (what its read-back found, or what a
    // stop left not known) are named by it alone; the edits left are named once, without them.
    const auto namedByWrite = [&](const FlowReport& report) {
        std::vector<int> named = report.named;
        if (report.name == writeName && database_) {
            const DataBase::WriteLeft& left = database_->LastWriteLeft();
            if (left.underWay >= 0)
                named.push_back(left.underWay);
            named.insert(named.end(), left.named.begin(), left.named.end());
        }
        return named;
    };
    const unitholds::Leave goesOn = leaveOf(exit);
    // What a stop left is told before the program goes: what the unit holds, that it is not
    // stored, and what becomes of the edits not written. An exit would lose them: it asks first,
    // and the technician may stay to write them (the change's edits not sent among them).
    QStringList stops;
    bool editsLeft = false;
    for (const FlowReport& stopped : engine_->TakeStoppedReports()) {
        const QStringList left = UnsentEdits(namedByWrite(stopped));
        editsLeft = editsLeft || !left.isEmpty();
        // A write of the edits is stored by the permanent write alone: what it sent is not.
        const std::string holds = stopped.name == writeName
                                      ? unitholds::Lines({stopped.leftIfStopped, unitholds::kEditsNotStored})
                                      : stopped.leftIfStopped;
        stops << QString::fromStdString(unitholds::Stopped(stopped.name, stopped.progress, holds, toStd(left), goesOn));
    }
    if (exit && editsLeft && LoggedOn()) {
        if (!ExitAllTheSame(stops.join(QStringLiteral("\n\n")))) {
            ResumePollAfterLeave();
            return;
        }
    } else {
        for (const QString& stop : stops)
            DialogService::warn(stop);
    }
    const std::vector<FlowReport> failedReports = engine_->TakeFailedReports();
    // The write of the technician's edits the leave waited for: how it ended decides the leave. A
    // box the unit was never sent (a page refused it) has said why, and the program stays; a write
    // that failed is told like every other waited change below.
    QStringList writeFailed;
    if (leave.writing && !leave.stopped && LoggedOn()) {
        const bool refused = WriteRefused();
        const bool failed = !refused && !CommandSucceeded("WriteMain");
        // What the write reported it left: the unit's hold of the edit under way, read back.
        const auto report = std::find_if(failedReports.begin(), failedReports.end(),
                                         [&](const FlowReport& r) { return r.name == writeName; });
        const bool told = failed && report != failedReports.end() && !report->leftIfStopped.empty();
        const QStringList names = told ? UnsentEdits(namedByWrite(*report)) : UnsentEdits();
        if (failed) {
            // A write whose answer went astray may have been taken: it is not told as not written.
            const bool mayHold = !told && write && write->UnitMayHoldFailedWrite();
            std::string text =
                unitholds::Failed(writeName,
                                  told      ? report->leftIfStopped
                                  : mayHold ? std::string("The unit did not confirm the edits; it may hold them.")
                                            : std::string(),
                                  mayHold ? std::vector<std::string>{} : toStd(names), goesOn);
            if (mayHold && !names.isEmpty())
                text += std::string("\nNot confirmed by the unit") +
                        (exit ? ", lost as the program exits" : ", kept in their boxes until the next logon") + ": " +
                        unitholds::List(toStd(names)) + ".";
            writeFailed << QString::fromStdString(text);
        } else if (refused || (leave.writeQueued && !names.isEmpty())) {
            const QString stays =
                exit ? QStringLiteral("the program did not exit.") : QStringLiteral("the program did not log off.");
            DialogService::warn(
                QStringLiteral("The edits were not written to the unit: ") + stays +
                (names.isEmpty() ? QString() : "\n" + QString::fromStdString(unitholds::NotWritten(toStd(names)))));
            // The program stays: the page in front polls as it did before the leave.
            ResumePollAfterLeave();
            return;
        }
    }
    // A change the technician chose to wait for that failed is told, with what the unit holds,
    // before the program goes, off line too (the link gone): the technician may stay.
    if (leave.agreed && !leave.stopped && !LeaveAfterFailure(leave, failedReports, writeFailed)) {
        ResumePollAfterLeave();
        return;
    }
    if (!LoggedOn()) {
        // The flow ended off line (its reboot's logoff, or the link gone): nothing is left to
        // ask, and what was typed meanwhile is named as not written.
        if (!leave.typed.isEmpty())
            DialogService::warn(QStringLiteral("The program logged off before the edits could be written.\n") +
                                QString::fromStdString(unitholds::NotWritten(toStd(leave.typed), goesOn)));
        if (exit)
            RestartRequested ? static_cast<void>(close()) : tbtnExitClick();
        return;
    }
    const bool wasInLeaveWork = std::exchange(inLeaveWork_, true);
    if (leave.stopped || leave.writeQueued || !writeFailed.isEmpty()) {
        // Answered already, its edits too: only the hand control is let go first.
        if (HandControlOn().isEmpty() || ReleaseHandControlForLeave(leave.leaving, true)) {
            leaveSettled_ = true;
            exit ? tbtnExitClick() : tbtnLogoffClick();
            leaveSettled_ = false;
        } else {
            ResumePollAfterLeave();
        }
    } else {
        // The change was let end, or waited for: the leave goes on as if just clicked, without
        // asking to exit again when the technician chose to wait.
        exitAgreed_ = leave.agreed;
        exit ? tbtnExitClick() : tbtnLogoffClick();
        exitAgreed_ = false;
    }
    inLeaveWork_ = wasInLeaveWork;
}

void TFormMain::NoteWaitedFlow(PendingLeave& leave, const FlowReport& flow) const
{
    leave.waited = flow;
    leave.waitedCommand = nullptr;
    // The use running is the change itself when it bears the change's name; a step of a held
    // change bears its own, and the change's holder tells how the change ended.
    const Command* running = engine_->Current();
    if (!running || running->Flow().name != flow.name)
        return;
    for (const auto& [name, command] : engine_->Registry())
        if (command.get() == running)
            leave.waitedCommand = running;
}

bool TFormMain::LeaveAfterFailure(const PendingLeave& leave, const std::vector<FlowReport>& failed,
                                  const QStringList& alsoTold)
{
    QStringList told = leave.failures + alsoTold;
    // The write of the edits is told by the caller, with the edits it left.
    if (!leave.writing && leave.waitedCommand && lastUseFailed(leave.waitedCommand)) {
        // The command has said why in its own box; this says what the unit is left with, as the
        // command found it when it failed where it told the engine, else as the question said.
        const auto report = std::find_if(failed.begin(), failed.end(), [&](const FlowReport& r) {
            return r.name == leave.waited.name && !r.leftIfStopped.empty();
        });
        const std::string& left = report != failed.end() ? report->leftIfStopped : leave.waited.leftIfStopped;
        told << QString::fromStdString(unitholds::Failed(leave.waited.name, left, {}));
    }
    if (told.isEmpty())
        return true;
    // The edits typed meanwhile, unless the failure of their own write names them.
    if (alsoTold.isEmpty())
        if (const QStringList typed = UnsentEdits(); !typed.isEmpty())
            told << QString::fromStdString(
                unitholds::NotWritten(toStd(typed), leaveOf(leave.leaving == Leaving::Exit)));
    told.removeDuplicates();
    const bool exit = leave.leaving == Leaving::Exit;
    if (exit)
        return ExitAllTheSame(told.join(QStringLiteral("\n\n")));
    const auto answer = DialogService::askWithTexts(
        QMessageBox::Warning, "Warning", told.join(QStringLiteral("\n\n")) + "\n\nLog off all the same?",
        QMessageBox::Yes | QMessageBox::No,
        {{QMessageBox::Yes, QStringLiteral("Log off")}, {QMessageBox::No, QStringLiteral("Don't log off")}},
        QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool TFormMain::ExitAllTheSame(const QString& told)
{
    // Staying is the default: what is lost by exiting is the technician's to give up.
    return DialogService::askWithTexts(
               QMessageBox::Warning, "Warning", told + "\n\n" + QString::fromLatin1(unitholds::kExitAllTheSame),
               QMessageBox::Yes | QMessageBox::No,
               {{QMessageBox::Yes, QStringLiteral("Exit")}, {QMessageBox::No, QStringLiteral("Don't exit")}},
               QMessageBox::No) == QMessageBox::Yes;
}

PageHost::CloseDuringChange TFormMain::AskToCloseDuringChange(const QString& window)
{
    if (!engine_)
        return CloseDuringChange::NoChange;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    std::vector<FlowReport> flows;
    {
        // What runs is what is asked about: nothing new starts while the question is up.
        const RunPause pause(engine_);
        flows = engine_->FlowsUnderWay();
        if (flows.empty())
            return CloseDuringChange::NoChange;
        const auto asked =
            std::find_if(flows.begin(), flows.end(), [](const FlowReport& flow) { return flow.asksAtOnce; });
        // One exchange, or a few that belong together: let end within the link's time.
        if (asked == flows.end())
            return CloseDuringChange::Waits;
        const QString progress = asked->progress.empty() ? QString() : ": " + QString::fromStdString(asked->progress);
        answer = askStopOrWait(
            QStringLiteral("%1 is not finished%2.").arg(QString::fromStdString(asked->name), progress), *asked,
            QString(), QStringLiteral("%1 closes once it has ended.").arg(window), QStringLiteral("Don't close"));
    }
    if (answer == QMessageBox::Yes) {
        engine_->StopFlows();
        return CloseDuringChange::Stopped;
    }
    return answer == QMessageBox::Retry ? CloseDuringChange::Waits : CloseDuringChange::Stays;
}

void TFormMain::WhenChangesEnd(std::function<void()> work)
{
    if (!engine_) {
        work();
        return;
    }
    engine_->AfterFlows(std::move(work));
}

void TFormMain::TellStoppedChanges()
{
    if (!engine_)
        return;
    // The window's close stopped them: the edits of the pages stay as they are, in their boxes.
    for (const FlowReport& stopped : engine_->TakeStoppedReports())
        DialogService::warn(
            QString::fromStdString(unitholds::Stopped(stopped.name, stopped.progress, stopped.leftIfStopped, {})));
}

FlowHold TFormMain::HoldChange(UnitFlow flow)
{
    return engine_ ? engine_->HoldFlow(std::move(flow)) : FlowHold();
}

void TFormMain::TellChangeFailure(const QString& text, bool plainBox)
{
    // A leave that waits for the change tells it, and lets the technician stay.
    if (LeaveWaits())
        leave_->failures << text;
    else if (plainBox)
        DialogService::showMessage(text);
    else
        DialogService::warn(text);
}

QStringList TFormMain::HandControlOn() const
{
    QStringList names;
    if (const auto* tester = PageFrame<TfraBoardTester>())
        for (const auto& [point, name] : tester->HandControl())
            if (!names.contains(name))
                names << name;
    return names;
}

void TFormMain::ReleaseHandControl(QStringList* stillOn, QStringList* notKnown)
{
    auto* tester = PageFrame<TfraBoardTester>();
    if (!tester)
        return;
    for (const auto& [point, name] : tester->HandControl()) {
        bool taken = false;
        bool set = false;
        try {
            set = database_->SetPointTextChecked(point, "False");
            taken = set && database_->WritePoint(point) == 0;
        } catch (const std::exception&) {
        }
        // The write read the release back: held as written, it is released; as it was, or not
        // sent, it is not; not read back, whether it was is not known, and it is not told as refused.
        const DataBase::PointWrite& write = database_->LastPointWrite();
        const bool known = taken || !set || write.pointId != point || write.hold == unitholds::Hold::NotTaken ||
                           write.readBack == unitholds::ReadBack::AsItWas;
        QStringList* list = known || !notKnown ? stillOn : notKnown;
        if (!taken && !list->contains(name))
            *list << name;
    }
    if (stillOn->isEmpty() && (!notKnown || notKnown->isEmpty()))
        tester->HandControlReleased();
}

bool TFormMain::ReleaseHandControlForLeave(Leaving leaving, bool inExchange)
{
    QStringList stillOn;
    QStringList notKnown;
    // Done only when it ran: a release left in the queue (or dropped by a stop) sent nothing.
    bool ran = true;
    if (inExchange) {
        ReleaseHandControl(&stillOn, &notKnown);
    } else {
        // A release that did not run now must not run later behind the technician's answer.
        auto dropped = std::make_shared<bool>(false);
        ran = engine_->RunExchangeAndWait(
                  [this, &stillOn, &notKnown, dropped] {
                      if (!*dropped)
                          ReleaseHandControl(&stillOn, &notKnown);
                  },
                  ActiveObjectEngine::Placement::Next, kHandControlRelease) == ActiveObjectEngine::Outcome::Succeeded;
        *dropped = !ran;
    }
    if (ran && stillOn.isEmpty() && notKnown.isEmpty())
        return true;
    const bool exit = leaving == Leaving::Exit;
    QStringList leads;
    if (!ran)
        leads << QStringLiteral("The end of %1 could not be sent to the unit").arg(HandControlOn().join(", "));
    if (ran && !stillOn.isEmpty())
        leads << QStringLiteral("The unit did not take the end of %1").arg(stillOn.join(", "));
    if (ran && !notKnown.isEmpty())
        leads << QStringLiteral("Whether the unit took the end of %1 is not known (it could not be read back)")
                     .arg(notKnown.join(", "));
    return DialogService::ask(QMessageBox::Warning, "Warning",
                              leads.join(QStringLiteral("; ")) +
                                  QStringLiteral(": its outputs may stay as they were set by hand.\n\n%1 all "
                                                 "the same?")
                                      .arg(exit ? QStringLiteral("Exit") : QStringLiteral("Log off")),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TFormMain::MayLeaveOrPollOn(Leaving leaving)
{
    if (MayLeave(leaving))
        return true;
    // Cancel means nothing happened: the poll stopped for the questions goes on, unless the leave
    // waits for a change and goes on (or says why not) when that has ended.
    if (!leave_)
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
