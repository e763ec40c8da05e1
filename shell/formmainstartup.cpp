// The main window's start-up stages, the broadcasts to the pages, closing and teardown.
#include "formmain.h"

#include "activeobjectengine.h"
#include "analogoutputcollection.h"
#include "commandregistry.h"
#include "communications.h"
#include "database.h"
#include "dialogservice.h"
#include "librarybinder.h"
#include "logdbmgr.h"
#include "pageframetable.h"
#include "pollcommands.h"
#include "securitychk.h"
#include "shareddialogs.h"
#include "shellwindows.h"
#include "startup.h"
#include "statemgr.h"
#include "waitwindow.h"
#include "winmsg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <iterator>
#include <vector>

namespace {

QString& moduleDirectory()
{
    static QString dir;
    return dir;
}

QString moduleDir()
{
    return moduleDirectory().isEmpty() ? LibraryBinder::programDir() : moduleDirectory();
}

// Panekit stays loaded for the life of the process, whatever becomes of the window that bound it.
LibraryBinder& panekit()
{
    static auto* binder = new LibraryBinder;
    return *binder;
}

}  // namespace

void TFormMain::SetModuleDirectory(const QString& dir)
{
    moduleDirectory() = dir;
}

void TFormMain::FormCreate()
{
    startupTicks_ = 0;
    StopPolling = false;
    ListenForSuspend();
    CreateStatusLineControls();
    SplashStep("Loading Sentrel515 Desktop...Load Modules");
    if (!LoadGuiRoutines()) {
        // Nothing below exists: the window stays, with every operation on the unit switched off.
        EnableUnitOperations(false);
        return;
    }
    CreateSingletons();
    RegisterToDatabase();
    RegisterCommands();
    helpInfo_ = HelpInfo::Instance();
    helpInfo_->SetHelpFile(kHelpFile);
    AnalogOutputCollection::Instance()->Build();
    servicesReady_ = true;
    ConnectUpgradeConfigFiles();
    startupTimer_->start();
}

bool TFormMain::LoadGuiRoutines()
{
    LibraryBinder& binder = panekit();
    const std::vector<const char*> entries(std::begin(kPanekitBoundEntries), std::end(kPanekitBoundEntries));
    if (!binder.load(moduleDir(), "libPanekit.so", entries)) {
        binder.reportLoadFailure();
        return false;
    }
    initialize_ = binder.entry<PanekitInitializeFn>("_Initialize");
    DoMyBroadcast = binder.entry<PanekitDoMyBroadcastFn>("DoMyBroadcast");
    LocalStatusBarMsg = binder.entry<PanekitLocalStatusBarMsgFn>("LocalStatusBarMsg");
    TimestampTokenToDate = binder.entry<PanekitTimestampTokenToDateFn>("TimestampTokenToDate");
    DateToTimestampToken = binder.entry<PanekitDateToTimestampTokenFn>("DateToTimestampToken");
    initialize_();
    panekitLoaded_ = true;
    return true;
}

void TFormMain::CreateSingletons()
{
    SplashStep("Loading Sentrel515 Desktop...Initialize COMM. It may take a few seconds.");
    if (!moduleDirectory().isEmpty())
        Communications::InstallInstance(std::make_unique<Communications>(moduleDirectory()));
    communications_ = Communications::Instance();
    SplashStep("Loading Sentrel515 Desktop...Create RTDB");
    // The database and the log database were made with the pages, which hold them already.
    database_ = &pageServices_->database;
    driver_ = database_;
    facade_ = CommDBPointFacade::Instance();
    logDb_ = &pageServices_->logDatabase;
}

int TFormMain::Broadcast(int message, std::intptr_t lParam, bool skipRoot)
{
    WinMessageEvent record(message, 0, lParam);
    DoMyBroadcast(this, &record, skipRoot, true);
    return static_cast<int>(record.result);
}

void TFormMain::RegisterToDatabase()
{
    const auto glue = reinterpret_cast<std::intptr_t>(static_cast<IDatabaseGlue*>(database_));
    try {
        if (Broadcast(winmsg::WM_REGISTER_DATABASE, glue, true) != 0)
            DialogService::ask(QMessageBox::Critical, "Error", "Error registering to database", QMessageBox::Ok);
    } catch (const std::exception& e) {
        DialogService::ask(QMessageBox::Critical, "Error",
                           QStringLiteral("Error registering to database\n") + QString::fromLocal8Bit(e.what()),
                           QMessageBox::Ok);
    }
    registered_ = true;
    // Messages name a point as its page shows it.
    database_->SetShownNames([this](int pointId) { return ShownPointName(pointId); });
    if (frmSplash)
        frmSplash->ProgressBar1()->setValue(frmSplash->ProgressBar1()->maximum());
}

void TFormMain::UnregisterFromDatabase()
{
    if (!registered_ || !DoMyBroadcast)
        return;
    registered_ = false;
    const auto glue = reinterpret_cast<std::intptr_t>(static_cast<IDatabaseGlue*>(database_));
    try {
        if (Broadcast(winmsg::WM_UNREGISTER_DATABASE, glue, true) != 0)
            DialogService::ask(QMessageBox::Critical, "Error", "Error registering to database", QMessageBox::Ok);
    } catch (const std::exception& e) {
        DialogService::ask(QMessageBox::Critical, "Error",
                           QStringLiteral("Error registering to database\n") + QString::fromLocal8Bit(e.what()),
                           QMessageBox::Ok);
    }
}

int TFormMain::SendToDatabase()
{
    if (!DoMyBroadcast)
        return 0;
    const auto self = reinterpret_cast<std::intptr_t>(this);
    const QScopedValueRollback<bool> sending(sendingToDatabase_, true);
    // A refused box is shown with its message alone in front of it: the Wait window of the write
    // that asked comes back only when every page has given its values.
    TWait* wait = TWait::Instance();
    const bool waitShown = wait->isVisible();
    wait->hide();
    for (int message :
         {winmsg::WM_BEFORE_SEND_TO_DATABASE, winmsg::WM_SEND_TO_DATABASE, winmsg::WM_AFTER_SEND_TO_DATABASE})
        if (const int answer = Broadcast(message, self, false))
            return answer;
    if (waitShown)
        wait->show();
    return 0;
}

void TFormMain::RegisterCommands()
{
    engine_ = &pageServices_->engine;
    ::RegisterCommands(engine_, this);
    // A write that ended whole leaves its word on the status line, to stay until another replaces
    // it: the technician who looked away sees how it ended.
    engine_->SetChangeDoneReporter([this](const Command& command) {
        for (const char* write : {"WriteMain", "WriteConfig", "WriteLogConfig"})
            if (engine_->FindCommand(write) == &command) {
                TellOnFirstPanel(QString::fromStdString(command.Flow().name) + " is complete.");
                changeWordAt_ = unitholds::NotConfirmedCount();
            }
    });
}

void TFormMain::Timer1Timer()
{
    startupTicks_ += 10;
    if (startupTicks_ <= 100)
        return;
    // A firmware upgrade that a restart interrupted is shown again, once.
    bool pending = false;
    QWidget* upgrade = shellwindows::Existing("fmUpgrade");
    if (CallSlot(upgrade, "IsStagePending", &pending) && pending) {
        MenuItem("UpgradeWindow")->setChecked(true);
        if (QWidget* back = shellwindows::Existing("Back")) {
            shellwindows::CentreOnMainWindow(back);
            back->show();
        }
        shellwindows::CentreOnMainWindow(upgrade);
        upgrade->show();
    }
    startupTimer_->stop();
}

void TFormMain::StopPoll()
{
    if (!engine_)
        return;
    if (auto* stop = engine_->Find<StopPollCommand>("StopPoll")) {
        // No poll tick from now on, whatever runs before the queued stop; nothing waits for it.
        engine_->SetPollingEnabled(false);
        stop->SetEnable(false);
        engine_->ExecuteCommand("StopPoll", "");
    }
}

void TFormMain::AllowPoll()
{
    if (!engine_)
        return;
    if (auto* stop = engine_->Find<StopPollCommand>("StopPoll")) {
        stop->SetEnable(true);
        engine_->ExecuteCommandAndWait("StopPoll", "");
    }
    engine_->ExecuteCommandAndWait("PeriodicPoll", "");
}

bool TFormMain::EngineBusy() const
{
    return engine_ && engine_->IsBusy();
}

void TFormMain::Queue(const char* command)
{
    Queue(command, "");
}

// The window's own flows and the pages go on from what their command did: the command is
// queued and waited for. From a message handled during another command's wait it can only run
// after that command, so it is left queued and the caller goes on at once.
void TFormMain::Queue(const char* command, const std::string& parameter)
{
    Run(command, parameter);
}

ActiveObjectEngine::Outcome TFormMain::Run(const char* command, const std::string& parameter,
                                           ActiveObjectEngine::Placement placement)
{
    if (!engine_)
        return ActiveObjectEngine::Outcome::NotRun;
    return engine_->ExecuteCommandAndWait(command, parameter, placement);
}

bool TFormMain::CommandSucceeded(const char* command) const
{
    const Command* run = engine_ ? engine_->FindCommand(command) : nullptr;
    return run && run->Succeeded();
}

void TFormMain::SetStreamDisplay(const QString& text)
{
    if (streamDisp_)
        streamDisp_->setText(text);
}

// --- closing ---------------------------------------------------------------------------------

void TFormMain::CancelRunningOperation()
{
    if (communications_ && engine_ && engine_->IsRunning())
        communications_->SetUserCancel(true);
}

void TFormMain::tbtnExitClick()
{
    if (IsAnalysisActive())
        StopPoll();
    if (!RestartRequested && Button("tbtnLogoff")->isEnabled()) {
        if (!MayLeaveOrPollOn(Leaving::Exit))
            return;
        LeaveGoesAhead();
    } else if (!FlowsLetLeave(Leaving::Exit)) {
        return;  // logged off, a firmware upload (or a reboot) may still be changing the unit
    }
    // The close below must not ask a second time.
    SetEnabled("tbtnLogoff", false);
    StopPolling = true;
    if (communications_)
        communications_->SetUserCancel(true);
    close();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    if (closing_ || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TFormMain::FormCloseQuery()
{
    if (IsAnalysisActive())
        StopPoll();
    if (Button("tbtnLogoff")->isEnabled()) {
        if (!MayLeaveOrPollOn(Leaving::Exit))
            return false;
        LeaveGoesAhead();
    } else if (!FlowsLetLeave(Leaving::Exit)) {
        return false;
    }
    LeaveForGood();
    UnregisterFromDatabase();
    return true;
}

void TFormMain::LeaveForGood()
{
    closing_ = true;
    // A command still waiting for the unit gives up at once, and nothing queued behind it runs:
    // the window and the objects it uses are about to go. What the command would still say has
    // nobody to read it.
    DialogService::setSilenced(true);
    if (communications_)
        communications_->SetUserCancel(true);
    if (engine_)
        engine_->SetStopRequested(true);
    // A Wait window that is only hidden later would keep the loop alive with no window on the
    // screen; the loop is also told to end, since the command below this close still has to
    // return to it before it can.
    for (const char* name : {"Wait", "Back", "fmUpgrade"})
        if (QWidget* window = shellwindows::Existing(name))
            window->close();
    QCoreApplication::quit();
}

void TFormMain::RestartGui()
{
    // A flow that ends after the technician chose to exit does not bring the program back.
    if (closing_)
        return;
    if (QWidget* wait = shellwindows::Existing("Wait"))
        wait->close();
    if (QWidget* back = shellwindows::Existing("Back"))
        back->close();
    RestartRequested = true;
    close();
}

void TFormMain::FormDestroy()
{
    if (torndown_)
        return;
    torndown_ = true;
    // The database may outlive the window (below a command still on the stack).
    if (database_)
        database_->SetShownNames({});
    clockTimer_->stop();
    startupTimer_->stop();
    if (engine_ && engine_->IsRunning()) {
        // Destroyed from below a command that is still on the stack: it must come back to live
        // objects, so nothing is released; the process ends soon after.
        engine_->SetStopRequested(true);
        if (communications_)
            communications_->SetUserCancel(true);
        return;
    }
    // The pages let go of their points before the points go.
    UnregisterFromDatabase();
    for (QWidget*& frame : frames_) {
        delete frame;
        frame = nullptr;
    }
    PageFrameTable::ReleaseInstance();
    // The pages' services were made with the window (MakePageServices), whether or not the
    // start-up stages ran: they go with it.
    pageServices_.reset();
    MyActiveObjectEngine::Teardown();
    engine_ = nullptr;
    HelpInfo::ReleaseInstance();
    AnalogOutputCollection::ReleaseInstance();
    DataBase::ReleaseInstance();
    if (communications_)
        Communications::ReleaseInstance();
    if (facade_)
        CommDBPointFacade::ReleaseInstance();
    StateMgr::ReleaseInstance();
    LogDBMgr::ReleaseInstance();
    if (security_)
        SecurityChk::ReleaseInstance();
    database_ = nullptr;
    driver_ = nullptr;
    communications_ = nullptr;
    facade_ = nullptr;
    logDb_ = nullptr;
    security_ = nullptr;
    servicesReady_ = false;
}
