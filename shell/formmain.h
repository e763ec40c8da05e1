#pragma once

#include "activeobjectengine.h"
#include "advpagecontrol.h"
#include "framecomm.h"
#include "pagecatalog.h"
#include "pagehost.h"
#include "pageservices.h"
#include "panekit_api.h"
#include "unitholds.h"

#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class QAction;
class QDateTime;
class QFontMetrics;
class QLabel;
class QProgressBar;
class QTimer;
class QToolBar;
class QToolButton;
class Communications;
class CommDBPointFacade;
class DataBase;
class FocusKeeper;
class IDatabaseDriver;
class LogDBMgr;
class MyActiveObjectEngine;
class SecurityChk;
class HelpInfo;

// The program's one main window: the page control with its page frames (made from the page
// catalogue, each handed its services), the tool bars, the menus, the status line with the link's
// traffic, and the timers. Its buttons and menu items queue commands by name; the commands report
// back through its FrameComm side.
//
// Its code is split by concern: formmain.cpp (the window and its frames), formmainstartup.cpp
// (start-up stages, broadcasts, closing and teardown), formmaincomm.cpp (FrameComm, link state,
// progress, clock), formmainlogon.cpp (logon, logoff, access modes), formmainpages.cpp (page
// entry and polling, the single-point write), formmainmenus.cpp (tool bar and menu handlers) and
// formmainfiles.cpp (configuration files) and formmainupgrade.cpp (the firmware upgrade).
class TFormMain : public QMainWindow, public FrameComm, public PageHost {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Sentrel515 Analyzer Graphical User Interface  ( Quenrick )";
    // There is no help viewer: the help file's name is kept as data, a file of the data directory
    // as the help menu's documents are, and F1 shows nothing.
    static constexpr const char* kHelpFile = "KVT408HLP.HLP";
    static constexpr const char* kFactoryCode = "wirp";
    static constexpr int kTabCount = kPageCount;
    static constexpr const char* kBusyText = "Please wait for current task to finish, then proceed.";

    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // --- start-up and closing ---
    // The creation stages: status line controls, Panekit, the singletons, the registration
    // broadcast, the commands, the start-up timer.
    void FormCreate();
    bool LoadGuiRoutines();
    void CreateSingletons();
    void CreateStatusLineControls();
    void RegisterToDatabase();
    void UnregisterFromDatabase();
    // 0 when no page refused to store its edits, else the refusing page's answer.
    int SendToDatabase();

    // Whether the window handles the FrameComm key for the operation.
    static bool HandlesKey(framecomm::Operation operation, const std::string& key);

    // The FrameComm handlers, one table per operation (formmaincomm.cpp).
    struct CommHandlers;

    void RegisterCommands();
    void Timer1Timer();
    void RestartGui();
    // True once Panekit is bound and the singletons exist; without them the window offers no
    // operation on the unit.
    bool ServicesReady() const { return servicesReady_; }
    bool ModulesLoaded() const { return panekitLoaded_; }
    // Where the libraries are loaded from: the program's folder unless a test says otherwise.
    static void SetModuleDirectory(const QString& dir);

    // --- FrameComm ---
    void SetState(std::string key, bool value) override;
    void SetInt(std::string key, int value) override;
    void SetText(std::string key, std::string value) override;
    bool GetBool(std::string key) override;
    int GetInt(std::string key, void* argument) override;
    double GetDouble(std::string key, int argument) override;

    // --- link state, progress, clock, power ---
    void OnCommState(int wParam);
    void OnCommProgress(int wParam, int lParam);
    // The link saw an answer that came to no request (WM_COMMREPEAT): what was read is read again.
    void OnCommRepeat();
    void OnPowerBroadcast(int wParam);
    // The system's suspend notices: logind's PrepareForSleep on the system bus, connected to the
    // slot of this signature once the bus has answered (nothing where there is no system bus).
    static constexpr const char* kSleepSlot = "PrepareForSleep(bool)";
    // How long the bus is given to answer, beside the start-up; one that is silent so long is
    // taken for none, and the link's log says so.
    static constexpr int kSystemBusWaitMs = 5000;
    static constexpr const char* kSilentBusText = "The system bus did not answer: suspend notices are not shown.";
    static void SetSystemBusWait(int ms);
    // True when the window listens to logind's notices.
    bool ListensForSuspend() const { return listensForSuspend_; }
    void StatusBarTimerTimer();
    // The clock panel's text for a moment, and the width that holds the longest such text.
    static QString ClockText(const QDateTime& moment);
    static int ClockPanelWidth(const QFontMetrics& metrics);
    int RxState() const { return rxState_; }
    int TxState() const { return txState_; }
    int LocalPBarMax() const { return localPBarMax_; }
    bool StepWaitProgress() const { return stepWaitProgress_; }
    // The status progress bar as the window keeps it (the widget only shows it).
    int StatusProgressPosition() const { return statusPosition_; }
    int StatusProgressMaximum() const { return statusMaximum_; }
    // The traffic icons, the status progress bar and the Wait window's repaint follow the link
    // messages on a short timer, so that a download of thousands of blocks is not painted per
    // block; the states above change at once.
    static constexpr int kTrafficPaintMs = 40;
    void PaintTraffic();

public slots:
    // start true: the system is about to suspend (WM_POWERBROADCAST's PBT_APMSUSPEND); false: it
    // has resumed.
    void PrepareForSleep(bool start);

public:
    // --- logon and access modes ---
    void tbtnLogonClick();
    void tbtnLogoffClick();
    void mnuUpdateModeClick();
    void mnuChangePasswordClick();
    void ApplyTabAccess();

    // --- page entry ---
    // The entry handler of the tab at the index (what its sheet's show event runs).
    void EnterPage(int pageIndex);
    void TabSheetFCHide();
    // Sends one edited value to the unit at once (queued behind a running command).
    void WriteSinglePoint(int pointId, const std::string& value) override;
    void ReadSinglePoint(int pointId) override;

    // --- tool bars and menus ---
    void tbtnExitClick();
    void tbtnCommClick();
    void tbtnWriteClick();
    void SetDefaultConfigClick();
    void tbtnPollClick();
    void tbtnSyncClick();
    void tbtnAcknowledgeClick();
    void tbtnBypassClick();
    void tbtnTapeAdvanceClick();
    void mnuRebootClick();
    void Print1Click();
    void PrintSetup1Click();
    void About1Click();
    void WiringBookClick();
    void ManualClick();
    void Tutorial1Click();
    void UpgradeWindowClick();
    void CommunicateBarClick();
    void OperationBarClick();
    void GeneralBarClick();
    void AdvToolBarCommClose();
    void AdvToolBarOpClose();
    void AdvToolBarGenClose();
    void WriteConfigClick();
    void btnAuditClick();
    void tbtnCalibrateClick();
    void tbtnReferenceClick();
    void tbtnZeroRefClick();
    void tbtnPrintClick() {}
    void ShowHints1Click() {}
    void TimerClockTimer() {}

    // --- configuration files and the firmware upgrade ---
    void tbtnUpgradeClick();
    // The service page's three upgrade steps (formmainupgrade.cpp).
    bool RunUpgradeStep(UpgradeStep step) override;
    // True when the read-back is the image without its last byte, which the unit never receives.
    static bool CompareImageFiles(const QString& imageFile, const QString& readBackFile);
    void tbtnOpenClick();
    void tbtnSaveClick();
    void tbtnSaveAsClick();
    // Prepares the save dialog (its file name emptied first) and runs it; true when a file was
    // chosen, which is then the window's current configuration file.
    bool ExecuteSaveDialog();
    // Writes the whole configuration of DataBase to the file (atomically) with the Wait window
    // shown; false with the reason in error when it could not be written.
    bool SaveConfigurationFile(const QString& fileName, QString* error = nullptr);
    // Reads the file into DataBase when the whole document is sound: 0, else -1 and nothing
    // changed.
    int LoadConfigurationFile(const QString& fileName);
    // The number of "Point" entries of the last file read (the progress maximum of "WriteDirect").
    int LoadedPointCount() const { return loadedPointCount_; }
    // The current configuration file: the target of the next Save.
    QString SaveDialogFileName() const { return saveFileName_; }

    // --- the window's parts, by their names ---
    QToolButton* Button(const char* name) const;
    QAction* MenuItem(const char* name) const;
    TAdvPageControl* PageControlMain() const { return pageControl_; }
    QWidget* Frame(int pageIndex) const;
    // The page of that class, found by the tab its declaration names; null when it was not made.
    template <typename Page>
    Page* PageFrame() const
    {
        return qobject_cast<Page*>(Frame(Page::kDecl.tab));
    }
    // What the window hands its pages: made before them, let go after them.
    const PageServices& Services() const { return *pageServices_; }
    QLabel* ModeDisp() const { return modeDisp_; }
    QLabel* StreamDisp() const { return streamDisp_; }
    QString StatusPanelText(int panel) const;
    QLabel* SpecialPanel() const { return specialPanel_; }
    QProgressBar* StatusProgressBar() const { return statusBar_; }
    QTimer* StatusBarTimer() const { return clockTimer_; }
    QTimer* Timer1() const { return startupTimer_; }
    bool LoggedOn() const override;
    bool CommandRunning() const override;
    std::uint64_t SinglePointWritesAccepted() const override;
    FlowHold HoldChange(UnitFlow flow) override;
    CloseDuringChange AskToCloseDuringChange(const QString& window) override;
    void WhenChangesEnd(std::function<void()> work) override;
    void TellStoppedChanges() override;
    bool LastRunSucceeded(const char* command) const override { return CommandSucceeded(command); }
    void TellChangeFailure(const QString& text) override { TellChangeFailure(text, false); }
    // As above, in a plain box with its OK button where plainBox is set, else a warning box.
    void TellChangeFailure(const QString& text, bool plainBox);
    void ShowWindow(const char* name) override;
    bool ResetPassword() override;
    void SetStreamDisplay(const QString& text) override;
    QString DataDirectory() const override;
    std::optional<std::uint32_t> ClockToken(double dateTime) const override;
    void SetStatusText(const QString& text) override;
    void SetMessageText(const QString& text) override;
    void TellChangeWord(const QString& word) override;
    void SetProgressMaximum(int maximum) override;
    void ShowWait(Wait wait) override;
    bool ExecWindow(const char* name) override;
    std::optional<std::pair<QDate, QDate>> AskDateRange() override;
    std::optional<std::pair<QString, QString>> AskScale() override;
    void Queue(const char* command, const std::string& parameter) override;

    // The Panekit entries the pages and dialogs use through the main window.
    PanekitTimestampTokenToDateFn TimestampTokenToDate = nullptr;
    PanekitDateToTimestampTokenFn DateToTimestampToken = nullptr;
    PanekitLocalStatusBarMsgFn LocalStatusBarMsg = nullptr;
    PanekitDoMyBroadcastFn DoMyBroadcast = nullptr;

protected:
    bool event(QEvent* event) override;
    // Tab and Shift+Tab run through the tool bars, the tab rows and the page in reading order
    // (FocusKeeper).
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The status line's width changed: its panels are fitted to panel 0's text again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // formmain.cpp
    void BuildWindow();
    void BuildToolBars();
    void BuildMenus();
    void BuildPages();
    void BuildStatusLine();
    void MakePageServices();
    void CreateFrames();
    void SplashStep(const QString& text);
    void OnPageChanged(int index);
    void EnableUnitOperations(bool enable);

    // formmainmenus.cpp
    // Whether a page refused the last main write.
    bool WriteRefused() const;

public:
    // The edits the technician made and has not seen written while logged on, as the screen names
    // them ("Global: Purge Time (s)"), in page order: each box typed, chosen or clicked whose
    // value differs from the unit's, named once on its own page. A value a page set itself (a
    // clamp, a conversion) or that a read or a file brought is none. A box of a point in except
    // is left out (a message has named it already).
    QStringList UnsentEdits(const std::vector<int>& except = {}) const;
    // Tells on panel 0 what stays to be read: a change's end, a saved file, a leave's wait. It
    // stays until the technician's next command (or another such word), whatever the link says
    // meanwhile. Empty: nothing stays. guarded: a hint waits linktext::kShownMs before it may
    // cover it.
    void TellOnFirstPanel(const QString& text, bool guarded = true);
    // The same for a word that names a file (format's "%1"): where the whole text cannot read
    // whole on panel 0, the file's name is shortened in its middle, keeping its end (a date or a
    // number tells one file from another there); whole on hovering.
    void TellFileOnFirstPanel(const QString& format, const QString& fileName);
    // The technician gives a command (a tool button, a menu item, a tab chosen):
    // the word that stayed on panel 0 goes, and what the link said meanwhile shows.
    void TechnicianCommands();
    // The status line's panels 1 and 2 step aside while panel 0's text needs their room, so that
    // it reads whole; back once it no longer does.
    void FitStatusLine();

private:
    // formmainunsent.cpp
    enum class Leaving { Logoff, Exit, Open, Save, Reboot };
    // The one place that asks before what the screen holds is left: the leave's own confirmation
    // first (Exit while logged on), then once about the unsent edits ("Not written to the unit:
    // ... Write them now?"). Yes writes them and goes on only when the write went through (a
    // write behind a running command goes on leaving once it has, for a logoff or an exit); No
    // drops them when the caller goes ahead (LeaveGoesAhead); Cancel, or a No to the
    // confirmation, stays with everything as it was. True when the leave may go ahead.
    bool MayLeave(Leaving leaving);
    // MayLeave for a leave that stopped the poll before asking: when it does not go ahead, the
    // page polls as before.
    bool MayLeaveOrPollOn(Leaving leaving);
    // The leave that MayLeave allowed goes ahead now: the edits the technician chose not to
    // write are dropped.
    void LeaveGoesAhead();
    // The leave that MayLeave allowed does not happen after all: nothing is dropped.
    void LeaveCalledOff() { dropEditsOnLeave_ = false; }
    // A leave waits for the change under way, the technician having chosen to wait: the change's
    // own end asks nothing more.
    bool LeaveWaits() const { return leave_ && leave_->agreed && !leave_->stopped; }
    // The boxes give up what was typed for the values the points hold (after a logon or a file).
    void RevertTypedBoxes();
    // A point as the messages name it: by the box that shows it on the page in front, else on the
    // first page that does (controlplace::placeOf); empty when no page shows it.
    std::string ShownPointName(int pointId);
    // A logoff the program makes for a reboot it has queued: nothing is asked, edits are dropped.
    void LogoffForReboot();
    // Queues "Reboot" and logs off for it at once, the logoff right behind the reboot.
    void RebootThenLogoff();
    // A leave (Exit, the close box, Logoff) that waits for the changes of the unit under way, or
    // for the command under way, to end: made by its click, gone once the program has left or
    // stays. Nothing of it outlives it: the next leave asks afresh.
    struct PendingLeave {
        int id = 0;
        Leaving leaving = Leaving::Exit;
        // The technician has agreed to leave (chose to wait or to stop): nothing more is asked of
        // the leave itself when the changes have ended. Otherwise its question comes then.
        bool agreed = false;
        bool stopped = false;  // the technician chose to stop what runs
        // The technician's edits were being written (queued by this leave, or under way): how
        // that write ended decides whether the program leaves.
        bool writing = false;
        bool writeQueued = false;
        // What was typed when the leave began: named if the program logs off before it is written.
        QStringList typed;
        // The change the technician chose to wait for, and its command when it is a registered
        // one: its failure is told, with what the unit holds, before the program leaves.
        FlowReport waited;
        const Command* waitedCommand = nullptr;
        // What the changes waited for told of their failure meanwhile (TellChangeFailure).
        QStringList failures;
    };
    // Records the change under way that a leave waits for (LeaveDuringFlows, AskWhileLeaveWaits).
    void NoteWaitedFlow(PendingLeave& leave, const FlowReport& flow) const;
    // The failure of a change a leave waited for, told with what the unit holds; the technician
    // chooses to leave all the same or to stay; failed: the changes' own reports of what they
    // left; alsoTold: the failure of the write of the edits the leave waited for, in the same box.
    // True when the leave goes on.
    bool LeaveAfterFailure(const PendingLeave& leave, const std::vector<FlowReport>& failed,
                           const QStringList& alsoTold = {});
    // Asks, after what is told, whether to exit all the same (Exit, Don't exit: staying the
    // default); true to exit.
    bool ExitAllTheSame(const QString& told);
    // Whether a leave may go ahead now as far as the changes of the unit under way go: none is,
    // and no leave waits. Otherwise this click is the question about them (or about the leave that
    // waits), or a busy refusal for Open, Save and the reboot, and false is returned.
    bool FlowsLetLeave(Leaving leaving);
    // The one question of a leave that meets a change that may be stopped, or the first step of
    // one that lets its change end; the leave then waits (WaitToLeave) or is called off.
    void LeaveDuringFlows(Leaving leaving, const std::vector<FlowReport>& flows);
    // A click while a leave waits: says what it waits for, and offers to stop it.
    void AskWhileLeaveWaits(Leaving leaving);
    // Stop now, Wait, or stay: the question about a flow that may be stopped.
    QMessageBox::StandardButton AskAboutFlow(Leaving leaving, const FlowReport& flow, bool waiting);
    // The leave waits for the changes under way (and the command under way) to end, then goes on
    // (LeaveWhenFlowsEnd). The status line says what it waits for.
    void WaitToLeave(PendingLeave leave, const QString& waitingFor);
    void LeaveWhenFlowsEnd(int id);
    // Queues the technician's edits to be written behind the command under way, then leaves.
    void LeaveAfterWrite(Leaving leaving);
    // What the technician controls by hand on the Maintenance page, as the leave names it.
    QStringList HandControlOn() const;
    // Writes "False" to each point of the hand control, as leaving the page does; must run as the
    // engine's own work (an exchange). Whatever the unit did not take is named in stillOn.
    // notKnown: what the unit may have taken, not read back (with stillOn when not given).
    void ReleaseHandControl(QStringList* stillOn, QStringList* notKnown = nullptr);
    // Releases the hand control for a leave the technician agreed to: now (the engine idle, or
    // inside the leave's own exchange). What could not be released is named in a question; true
    // when the leave goes ahead.
    bool ReleaseHandControlForLeave(Leaving leaving, bool inExchange);
    // A leave that did not happen: the page in front polls again as it did before it.
    void ResumePollAfterLeave();

    // formmainstartup.cpp
    // The running operation on the unit gives up at once; commands still queued run after it.
    void CancelRunningOperation();
    // The window is going for good: whatever runs gives up, nothing more is shown, and the
    // message loop ends however many windows are still open.
    void LeaveForGood();
    bool FormCloseQuery();
    void FormDestroy();
    int Broadcast(int message, std::intptr_t lParam, bool skipRoot);
    void StopPoll();
    void AllowPoll();

    // formmainlogon.cpp
    void EnterReadOnlyMode();
    void EnterUpdateMode();
    bool UpdatePasswordAccepted(const QString& password, bool tellWhyNot);
    void FactoryAccess();

    // formmainfiles.cpp
    bool RefuseWhileBusy();
    // A command runs or waits in the queue.
    bool EngineBusy() const;
    bool FetchAndSave(const QString& fileName);
    // Reads the unit's whole configuration (points, blocks, log configuration) into DataBase;
    // false, after telling the user, when any read failed.
    bool FetchFromUnit();
    // Writes the configuration just loaded from a file into the unit and stores it in flash; with
    // logAndTimers also the log configuration and the timer block on their own. Stops at the first
    // write that failed and gives what was not written in why, and what the unit holds in held.
    bool SendLoadedConfiguration(bool logAndTimers, QString* why, FlowHold* hold = nullptr,
                                 std::string* held = nullptr);
    // How a leave names the write of a configuration (an opened file's, or the upgrade's old one)
    // at the part under way, with what the unit holds if it stops there.
    static UnitFlow ConfigurationFlow(bool file, unitholds::ConfigPart part);
    void ConnectUpgradeConfigFiles();
    void WriteOpenedFileIntoUnit();

    // formmainupgrade.cpp
    // Writes the chosen image, reads it back and verifies it; the tool bar's flow or the page's
    // step 2, which differ in their texts and in how an aborted flow ends.
    bool WriteAndVerifyImage(bool fromPage);
    bool ReadOldConfiguration();
    bool MergeConfiguration();
    // A merge copy's absolute path in the data directory, named from the unit's texts and now.
    QString MergeCopyPath(const char* ending) const;
    void ShowUpgradeWindow();

    // formmaincomm.cpp
    void SetLinkIcons();
    void ListenForSuspend();
    // Panel 0's text: the link's own words stay linktext::kShownMs before another text (a
    // traffic state, a hint, the link's all clear) takes their place. A text that tells the unit's
    // state or a change's end (lastingText_) stays until the technician's next command: an empty
    // one (the link gone idle, a hint's end) shows it again, and the link's words and states wait
    // behind it (heldLink_; whole on hovering) until that command. hint: a control's passing hint.
    void ShowFirstPanel(const QString& text, bool hint = false);
    // Shows a text on panel 0 (the whole of it on hovering) and fits the line to it.
    void SetFirstPanel(const QString& text, const QString& toolTip);

    // The count of the work under way ("localPBarMax" and the link's steps) as both progress bars
    // show it; a change is painted with the link's traffic.
    bool WorkUnderWay() const;
    void ShowWorkCount();
    void WorkCountChanged();
    void EndWorkCount();

    // Calls a no-argument slot that a page or window of another part offers, when it has it;
    // answer receives a bool result. False when the target has no such slot.
    static bool CallSlot(QObject* target, const char* name, bool* answer = nullptr);
    void Queue(const char* command);
    // Queues the command and waits for it to end; NotRun when it could only be queued (called
    // during another command's wait) or the program lacks it.
    ActiveObjectEngine::Outcome Run(const char* command, const std::string& parameter = {},
                                    ActiveObjectEngine::Placement placement = ActiveObjectEngine::Placement::Last);
    // Whether the named command's last run did its work; false while it has not run since it
    // was queued, and for a command the program lacks.
    bool CommandSucceeded(const char* command) const;
    // The mode display, menus and buttons of a window whose link is down.
    void ShowOffLine();
    void SetEnabled(const char* name, bool enabled);
    bool IsAnalysisActive() const;

    // The creation stages' objects (null until made, and all of them null when Panekit failed).
    DataBase* database_ = nullptr;
    IDatabaseDriver* driver_ = nullptr;
    Communications* communications_ = nullptr;
    CommDBPointFacade* facade_ = nullptr;
    LogDBMgr* logDb_ = nullptr;
    MyActiveObjectEngine* engine_ = nullptr;
    HelpInfo* helpInfo_ = nullptr;
    SecurityChk* security_ = nullptr;
    bool servicesReady_ = false;
    bool registered_ = false;
    int startupTicks_ = 0;

    bool panekitLoaded_ = false;
    bool listensForSuspend_ = false;
    bool torndown_ = false;
    // The close was accepted: nothing on the screen changes any more.
    bool closing_ = false;
    PanekitInitializeFn initialize_ = nullptr;

    int rxState_ = 0;
    int txState_ = 0;
    int localPBarMax_ = 0;
    bool stepWaitProgress_ = false;
    int statusPosition_ = 0;
    int statusMaximum_ = 100;
    int loadedPointCount_ = 0;
    QString saveFileName_;
    bool firstShow_ = true;

    TAdvPageControl* pageControl_ = nullptr;
    QLabel* modeDisp_ = nullptr;
    QLabel* streamDisp_ = nullptr;
    QList<QWidget*> panels_;
    QLabel* specialPanel_ = nullptr;
    QProgressBar* statusBar_ = nullptr;
    QLabel* rxIcon_ = nullptr;
    QLabel* txIcon_ = nullptr;
    // The tool buttons by name, as made: commands ask for them while a download starts, and a
    // search of the whole window's tree by name takes about a millisecond.
    std::map<std::string, QPointer<QToolButton>, std::less<>> toolButtons_;
    // The boxes that show each point, with their tab, in page order (made at the first use), and
    // the names found, by point and the tab in front.
    std::map<int, std::vector<std::pair<int, QPointer<QWidget>>>> pointBoxes_;
    std::map<std::pair<int, int>, std::string> shownNames_;
    // Keeps the keyboard focus off the buttons unless the technician put it there.
    FocusKeeper* focus_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    QTimer* trafficPaintTimer_ = nullptr;
    // While it runs, a link text is on panel 0; what would replace it waits in pendingPanel_.
    QTimer* linkTextTimer_ = nullptr;
    std::optional<QString> pendingPanel_;
    bool pendingHint_ = false;
    // The back-off the link advised is on panel 0: it stays until an exchange succeeds.
    bool adviceShown_ = false;
    // What panel 0 shows when nothing else has to be said (TellOnFirstPanel, a late write's word),
    // until the technician's next command.
    QString lastingText_;
    // The part of lastingText_ that may be shortened in its middle (a file's name); empty: none.
    QString shortenable_;
    // lastingText_ is a change's last word, told when the count of writes not confirmed was this:
    // told after the last change went, it says what a late answer to one could.
    std::optional<unsigned long long> changeWordAt_;
    // What panel 0 is to say, and what it shows of it (the same, or shortened to read whole).
    QString panelFull_;
    QString panelShown_;
    // What the link said while lastingText_ stood: shown once the technician's next command has
    // taken that away.
    QString heldLink_;
    // Panel 0 shows a control's hint.
    bool hintShown_ = false;
    bool waitRepaintDue_ = false;
    // The work's count changed since the Wait window's bar last showed it.
    bool waitBarDue_ = false;
    // A command counted the exchanges of its work ("localPBarMax") and has not ended it.
    bool workCounted_ = false;
    std::array<QPixmap, 5> linkIcons_;
    QTimer* startupTimer_ = nullptr;
    std::optional<PageServices> pageServices_;
    std::array<QWidget*, kTabCount> frames_{};
    int previousPage_ = -1;
    // Set while the pages store their edits for a write: a box that refuses may show its page,
    // and that page's entry read would replace the edits the refused write keeps.
    bool sendingToDatabase_ = false;
    // The factory code was given for the Factory tab's current visit: a write that shows a box
    // of that tab does not ask for it again.
    bool factoryUnlocked_ = false;
    // The technician answered No to writing the unsent edits: they go when the leave does.
    bool dropEditsOnLeave_ = false;
    // A leave whose edits were written after the command that ran: asks nothing more.
    bool leaveSettled_ = false;
    // The leave that waits, if one does.
    std::optional<PendingLeave> leave_;
    // A leave whose technician chose to wait for the change under way goes on without asking to
    // exit again (its edits are still asked about).
    bool exitAgreed_ = false;
    // The leave goes on as the engine's own work (LeaveWhenFlowsEnd): the hand control is let go
    // from here, not after it.
    bool inLeaveWork_ = false;
    int nextLeaveId_ = 0;
};

// The main window, set while it exists.
extern TFormMain* FormMain;
