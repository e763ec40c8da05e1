// The main window as the commands see it (FrameComm), and what the link tells it: link state,
// progress, the clock and the power notice.
#include "formmain.h"

#include "archiveviewer.h"
#include "auditpage.h"
#include "commstatus.h"
#include "communications.h"
#include "database.h"
#include "dialogservice.h"
#include "linkrepeats.h"
#include "pagecatalog.h"
#include "shareddialogs.h"
#include "shellwindows.h"
#include "statemgr.h"
#include "systembusprobe.h"
#include "toolkitcolor.h"
#include "toolkitdate.h"
#include "waitwindow.h"
#include "winmsg.h"

#include <QAction>
#include <QDBusConnection>
#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <map>

namespace {

constexpr char kConfigFileTypeId[] = "Sentrel515 DataBase Config v1.00a";

// WM_POWERBROADCAST's events: the system is about to suspend, and it has resumed from a suspend.
constexpr int kPowerSuspend = 4;
constexpr int kPowerResumeSuspend = 7;

// The traffic icons: disconnected, idle, active, no response, paused.
QPixmap linkIcon(int state)
{
    static const QColor colours[] = {Qt::gray, QColor(0, 110, 0), QColor(0, 230, 0), Qt::red, QColor(230, 200, 0)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(colours[state]);
    painter.drawEllipse(1, 1, 12, 12);
    return pixmap;
}

// The link's advice on the Backoff Timer, whatever lateness and ticks it names.
bool isBackoffAdvice(const QString& text)
{
    static const QString answeredLate =
        QString::fromLatin1(commstatus::linktext::kAnsweredLate).section(QLatin1String("%1"), 0, 0);
    return text.startsWith(answeredLate);
}

}  // namespace

bool TFormMain::CallSlot(QObject* target, const char* name, bool* answer)
{
    if (!target)
        return false;
    const QByteArray signature = QByteArray(name) + "()";
    const int index = target->metaObject()->indexOfMethod(signature.constData());
    if (index < 0)
        return false;
    const QMetaMethod method = target->metaObject()->method(index);
    if (answer && method.returnType() == QMetaType::Bool)
        return method.invoke(target, Qt::DirectConnection, Q_RETURN_ARG(bool, *answer));
    return method.invoke(target, Qt::DirectConnection);
}

// --- FrameComm -------------------------------------------------------------------------------

namespace {

template <typename Handler>
using KeyTable = std::map<std::string, Handler>;

template <typename Handler>
Handler lookup(const KeyTable<Handler>& table, const std::string& key, const char* operation)
{
    const auto it = table.find(key);
    if (it != table.end())
        return it->second;
    // Every key the model uses is in framecomm.h and handled here (a test holds both to that);
    // one that is not is a programming slip worth seeing, though it changes nothing.
    qWarning("FrameComm: %s has no key \"%s\"", operation, key.c_str());
    return nullptr;
}

QProgressBar* upgradeProgress()
{
    QWidget* window = shellwindows::Existing("fmUpgrade");
    return window ? window->findChild<QProgressBar*>("Progress") : nullptr;
}

}  // namespace

// One table per operation: the keys the window handles are data, which a test checks against the
// keys the model names. The handlers reach the window's private members, so they are its own.
struct TFormMain::CommHandlers {
    static const KeyTable<void (*)(TFormMain&, bool)>& stateTable();
    static const KeyTable<void (*)(TFormMain&, int)>& intTable();
    static const KeyTable<void (*)(TFormMain&, const std::string&)>& textTable();
    static const KeyTable<bool (*)(TFormMain&)>& boolTable();
    static const KeyTable<int (*)(TFormMain&, void*)>& getIntTable();
    static const KeyTable<double (*)(TFormMain&, int)>& doubleTable();
    static void SetStatusLineText(TFormMain& f, const std::string& value);
};

using H = TFormMain::CommHandlers;

void TFormMain::SetState(std::string key, bool value)
{
    if (auto handler = lookup(H::stateTable(), key, "SetState"))
        handler(*this, value);
}

void TFormMain::SetInt(std::string key, int value)
{
    if (auto handler = lookup(H::intTable(), key, "SetInt"))
        handler(*this, value);
}

void TFormMain::SetText(std::string key, std::string value)
{
    if (auto handler = lookup(H::textTable(), key, "SetText"))
        handler(*this, value);
}

bool TFormMain::GetBool(std::string key)
{
    auto handler = lookup(H::boolTable(), key, "GetBool");
    return handler ? handler(*this) : false;
}

int TFormMain::GetInt(std::string key, void* argument)
{
    auto handler = lookup(H::getIntTable(), key, "GetInt");
    return handler ? handler(*this, argument) : -1;
}

double TFormMain::GetDouble(std::string key, int argument)
{
    auto handler = lookup(H::doubleTable(), key, "GetDouble");
    return handler ? handler(*this, argument) : 0.0;
}

bool TFormMain::HandlesKey(framecomm::Operation operation, const std::string& key)
{
    using framecomm::Operation;
    switch (operation) {
    case Operation::SetState:
        return H::stateTable().count(key) > 0;
    case Operation::SetInt:
        return H::intTable().count(key) > 0;
    case Operation::SetText:
        return H::textTable().count(key) > 0;
    case Operation::GetBool:
        return H::boolTable().count(key) > 0;
    case Operation::GetInt:
        return H::getIntTable().count(key) > 0;
    case Operation::GetDouble:
        return H::doubleTable().count(key) > 0;
    }
    return false;
}

void TFormMain::CommHandlers::SetStatusLineText(TFormMain& f, const std::string& value)
{
    if (!f.specialPanel_)
        return;
    if (value.empty()) {
        // A command clears its text as it ends: its count of exchanges ends with it.
        f.EndWorkCount();
        f.specialPanel_->setBackgroundRole(QPalette::Button);
    } else {
        f.specialPanel_->setBackgroundRole(QPalette::Base);
    }
    f.specialPanel_->setText(QString::fromStdString(value));
}

using namespace framecomm;

const KeyTable<void (*)(TFormMain&, bool)>& TFormMain::CommHandlers::stateTable()
{
    static const KeyTable<void (*)(TFormMain&, bool)> table = {
        {kTbtnLogoff, [](TFormMain& f, bool v) { f.SetEnabled("tbtnLogoff", v); }},
        {kSetLogOff, [](TFormMain&, bool) { StateMgr::Instance()->SetLogOff(); }},
        {kSetLogOn, [](TFormMain&, bool) { StateMgr::Instance()->SetLogOn(); }},
        {kTbtnLogon,
         [](TFormMain& f, bool v) {
             f.SetEnabled("tbtnLogon", v);
             if (!v)
                 return;
             TWait::Instance()->hide();
             f.ShowOffLine();
         }},
        {kSetDatabaseConfigFileTypeID,
         [](TFormMain& f, bool) {
             if (f.driver_)
                 f.driver_->SetDatabaseConfigFileTypeID(kConfigFileTypeId);
         }},
        {kTbtnExit,
         [](TFormMain& f, bool v) {
             f.SetEnabled("tbtnExit", v);
             f.SetEnabled("Exit1", v);
         }},
        {kAuditFinish, [](TFormMain& f, bool) { TFormMain::CallSlot(f.PageFrame<TfrmAudit>(), "ShowEvents"); }},
        {kUpdateLogView,
         [](TFormMain& f, bool) { TFormMain::CallSlot(f.PageFrame<TfraArchiveViewer>(), "UpdateLogView"); }},
        {kReadALog2,
         [](TFormMain& f, bool) {
             bool loaded = false;
             if (TFormMain::CallSlot(f.PageFrame<TfraArchiveViewer>(), "LoadXmlArchive", &loaded) && loaded)
                 TFormMain::CallSlot(f.PageFrame<TfraArchiveViewer>(), "UpdateLogView");
         }},
        {kSaveLogFile,
         [](TFormMain& f, bool save) {
             if (save)
                 TFormMain::CallSlot(f.PageFrame<TfraArchiveViewer>(), "SaveLogFile");
         }},
        {kEnablePages, [](TFormMain& f, bool) { f.PageControlMain()->setEnabled(true); }},
        {kDisablePages, [](TFormMain& f, bool) { f.PageControlMain()->setEnabled(false); }},
        {kBusy,
         [](TFormMain&, bool busy) {
             if (busy)
                 StateMgr::Instance()->SetBusy();
             else
                 StateMgr::Instance()->SetIdle();
         }},
        {kWaitWindow,
         [](TFormMain& f, bool shown) {
             if (shown && !f.closing_)
                 TWait::Instance()->ShowAnimated();
             else
                 TWait::Instance()->hide();
         }},
    };
    return table;
}

const KeyTable<void (*)(TFormMain&, int)>& TFormMain::CommHandlers::intTable()
{
    static const KeyTable<void (*)(TFormMain&, int)> table = {
        {kLocalPBarMax,
         [](TFormMain& f, int v) {
             f.localPBarMax_ = v;
             f.statusPosition_ = 0;
             f.workCounted_ = true;
             f.WorkCountChanged();
         }},
        {kProgressMore,
         [](TFormMain& f, int more) {
             // A count the bars have taken already changes with it; those made stay made.
             const bool taken = f.statusMaximum_ == f.localPBarMax_;
             f.localPBarMax_ = std::max(f.localPBarMax_ + more, f.statusPosition_);
             if (taken)
                 f.statusMaximum_ = f.localPBarMax_;
             f.WorkCountChanged();
         }},
        {kUpgradeProgressMax,
         [](TFormMain&, int maximum) {
             if (QProgressBar* bar = upgradeProgress()) {
                 bar->setMaximum(maximum);
                 bar->setValue(0);
             }
         }},
        {kUpgradeProgressStep,
         [](TFormMain&, int) {
             if (QProgressBar* bar = upgradeProgress())
                 bar->setValue(std::min(bar->value() + 1, bar->maximum()));
         }},
    };
    return table;
}

const KeyTable<void (*)(TFormMain&, const std::string&)>& TFormMain::CommHandlers::textTable()
{
    static const KeyTable<void (*)(TFormMain&, const std::string&)> table = {
        {kStatusLineSpecialPanel, &H::SetStatusLineText},
        {kChangeWord, [](TFormMain& f, const std::string& value) { f.TellChangeWord(QString::fromStdString(value)); }},
    };
    return table;
}

const KeyTable<bool (*)(TFormMain&)>& TFormMain::CommHandlers::boolTable()
{
    static const KeyTable<bool (*)(TFormMain&)> table = {
        {kLoggingOn, [](TFormMain& f) { return f.Button("tbtnLogon")->isEnabled(); }},
        {kTbtnPollDown, [](TFormMain& f) { return f.Button("tbtnPoll")->isDown(); }},
        {kTbtnBypass, [](TFormMain& f) { return f.Button("tbtnBypass")->isChecked(); }},
    };
    return table;
}

const KeyTable<int (*)(TFormMain&, void*)>& TFormMain::CommHandlers::getIntTable()
{
    static const KeyTable<int (*)(TFormMain&, void*)> table = {
        {kSendToDatabase, [](TFormMain& f, void*) { return f.SendToDatabase(); }},
        {kDateToTimestampToken,
         [](TFormMain& f, void* argument) {
             if (!f.DateToTimestampToken || !argument)
                 return -1;
             return static_cast<int>(f.DateToTimestampToken(*static_cast<const double*>(argument)));
         }},
    };
    return table;
}

const KeyTable<double (*)(TFormMain&, int)>& TFormMain::CommHandlers::doubleTable()
{
    static const KeyTable<double (*)(TFormMain&, int)> table = {
        {kTimestampTokenToDate,
         [](TFormMain& f, int argument) {
             return f.TimestampTokenToDate ? f.TimestampTokenToDate(static_cast<PanekitTimestampToken>(argument)) : 0.0;
         }},
    };
    return table;
}

// --- window messages -------------------------------------------------------------------------

bool TFormMain::event(QEvent* event)
{
    switch (static_cast<int>(event->type())) {
    case winmsg::WM_COMMSTATE:
        OnCommState(static_cast<int>(static_cast<WinMessageEvent*>(event)->wParam));
        return true;
    case winmsg::WM_COMMPROGRESS: {
        auto* message = static_cast<WinMessageEvent*>(event);
        OnCommProgress(static_cast<int>(message->wParam), static_cast<int>(message->lParam));
        return true;
    }
    case winmsg::WM_COMMREPEAT:
        OnCommRepeat();
        return true;
    // The window's own broadcasts reach it too; it has nothing to store.
    case winmsg::WM_BEFORE_SEND_TO_DATABASE:
    case winmsg::WM_SEND_TO_DATABASE:
    case winmsg::WM_AFTER_SEND_TO_DATABASE:
        return true;
    case DialogService::kBoxesClosed:
        // What the link said while a box was up is read after it: its time starts again (the
        // back-off advice stays until an exchange succeeds as before).
        if (linkTextTimer_ && (linkTextTimer_->isActive() || adviceShown_))
            linkTextTimer_->start();
        return true;
    case QEvent::StatusTip:
        // Hints go to panel 0, beside the other panels, not over the whole line.
        ShowFirstPanel(static_cast<QStatusTipEvent*>(event)->tip(), true);
        return true;
    default:
        return QMainWindow::event(event);
    }
}

void TFormMain::OnCommState(int wParam)
{
    struct Row {
        int rx, tx;
        const char* text;  // null: panel 0 unchanged
    };
    static const Row rows[] = {
        {0, 0, ""},      {1, 1, ""},      {1, 2, nullptr},
        {2, 1, nullptr}, {3, 3, nullptr}, {4, 4, "Temporarily paused for discontinuous communication..."},
    };
    if (wParam >= 0 && wParam <= 5) {
        const Row& row = rows[wParam];
        if (rxState_ == row.rx && txState_ == row.tx)
            return;
        rxState_ = row.rx;
        txState_ = row.tx;
        if (row.text)
            ShowFirstPanel(QString::fromLatin1(row.text));
    } else {
        rxState_ = txState_ = 0;
    }
    if (trafficPaintTimer_ && !trafficPaintTimer_->isActive())
        trafficPaintTimer_->start();
}

void TFormMain::OnCommRepeat()
{
    // The link has said so on the status line (its words stay there as its other words do): what
    // is left is to read again what an answer of another request may have filled.
    linkrepeats::Seen();
    if (!engine_ || closing_ || !LoggedOn())
        return;
    // A read under way reads again once its pass has ended: its points and blocks, the log
    // configuration, the Modbus map.
    for (const char* read :
         {"ExpressRead", "ExpressRead2", "ReadFull", "ReadSinglePoint", "Logon", "ReadLogConfig", "LoadModbusList"})
        if (const Command* command = engine_->FindCommand(read); command && engine_->Current() == command)
            return;
    // Otherwise the last read may have ended before the repeat was seen: the page shown is read
    // again (its own read, or the poll's on a page that has none), unless that read waits already.
    const PageDecl* decl = pageDeclForTab(pageControl_->currentIndex());
    if (!decl)
        return;
    const char* read = decl->entry.read ? decl->entry.read : (decl->entry.polls ? "ExpressRead2" : nullptr);
    Command* command = read ? engine_->FindCommand(read) : nullptr;
    if (!command || engine_->IsQueued(command))
        return;
    if (!linkrepeats::MayReadAgain()) {
        SetText(framecomm::kStatusLineSpecialPanel, linkrepeats::kStillRepeating);
        return;
    }
    engine_->AddCommand(command, linkrepeats::kReadAgainParam);
}

void TFormMain::ShowFirstPanel(const QString& told, bool hint)
{
    if (!qobject_cast<QLabel*>(panels_.value(0)))
        return;
    // The late answer to a write told as not confirmed is worded as that write is: one that cannot
    // be read back (the permanent write) is not said to be.
    const bool reached = told == QLatin1String(commstatus::linktext::kWriteReached);
    // The link tells that the unit is not answering or answers late, that a write it was told of
    // reached the unit after all, or that it repeated an answer: the next traffic state would clear
    // that within a tick, before anyone read it.
    const bool advice = isBackoffAdvice(told);
    const bool linkText = advice || told.startsWith(QLatin1String(commstatus::linktext::kNotAnswering)) || reached ||
                          told == QLatin1String(commstatus::linktext::kReadAgain) ||
                          told == QLatin1String(commstatus::linktext::kRepeatedCopy);
    if (reached) {
        const QString words = QString::fromStdString(unitholds::ReachedWords());
        // A change's word told since the last change went says what its read-back found already:
        // the late answer adds nothing to it, and is read on hovering.
        if (changeWordAt_ && *changeWordAt_ == unitholds::NotConfirmedCount() && !lastingText_.isEmpty()) {
            panels_.value(0)->setToolTip(lastingText_ + QLatin1Char('\n') + words);
            return;
        }
        // What the unit holds stays to be read, as the words of a change's end do, until the
        // read-back's own word follows.
        TellOnFirstPanel(words);
        return;
    }
    // The link's words and states wait behind a word that stays (a write complete, a file saved):
    // whole on hovering meanwhile, on the panel once the technician's next command has taken that
    // word away. A control's hint still shows while the pointer is on it.
    if (!lastingText_.isEmpty() && !told.isEmpty() && (linkText || !hint)) {
        // The latest of them, but the advice, which holds until an exchange succeeds, before the
        // others, and the link's words before its traffic states.
        if (heldLink_.isEmpty() || (linkText && (advice || !isBackoffAdvice(heldLink_))))
            heldLink_ = told;
        if (!hintShown_)
            SetFirstPanel(lastingText_, lastingText_ + QLatin1Char('\n') + heldLink_);
        return;
    }
    const QString text = told.isEmpty() ? lastingText_ : told;
    // The advice stays until an exchange succeeds (a box may cover the window meanwhile).
    if (!linkText && ((linkTextTimer_ && linkTextTimer_->isActive()) || adviceShown_)) {
        pendingPanel_ = told;
        pendingHint_ = hint;
        return;
    }
    pendingPanel_.reset();
    adviceShown_ = advice;
    hintShown_ = hint && !linkText && !told.isEmpty();
    SetFirstPanel(text, !heldLink_.isEmpty() && text == lastingText_ ? text + QLatin1Char('\n') + heldLink_ : text);
    if (linkText && linkTextTimer_)
        linkTextTimer_->start();
}

void TFormMain::SetFirstPanel(const QString& text, const QString& toolTip)
{
    auto* panel = qobject_cast<QLabel*>(panels_.value(0));
    if (!panel)
        return;
    panel->setText(text);
    // The panel may be narrower than the text in a small window: the whole of it on hovering.
    panel->setToolTip(toolTip);
    FitStatusLine();
}

void TFormMain::TellFileOnFirstPanel(const QString& format, const QString& fileName)
{
    TellOnFirstPanel(format.arg(fileName));
    shortenable_ = fileName;
    FitStatusLine();
}

void TFormMain::TellChangeWord(const QString& word)
{
    TellOnFirstPanel(word);
    // What it names (after the first ": ", without the closing full stop) may give up its middle.
    const qsizetype colon = word.indexOf(QStringLiteral(": "));
    if (colon >= 0) {
        shortenable_ = word.mid(colon + 2);
        if (shortenable_.endsWith(QLatin1Char('.')))
            shortenable_.chop(1);
        FitStatusLine();
    }
    changeWordAt_ = unitholds::NotConfirmedCount();
}

void TFormMain::TellOnFirstPanel(const QString& text, bool guarded)
{
    shortenable_.clear();
    changeWordAt_.reset();
    auto* panel = qobject_cast<QLabel*>(panels_.value(0));
    // The back-off advice still holds until an exchange succeeds: it waits behind the word (shown
    // now, or waiting behind the word before).
    heldLink_ = adviceShown_ && panel ? panel->text() : isBackoffAdvice(heldLink_) ? heldLink_ : QString();
    adviceShown_ = false;
    lastingText_ = text;
    pendingPanel_.reset();
    hintShown_ = false;
    if (LocalStatusBarMsg)
        LocalStatusBarMsg(this, text.toUtf8().constData(), toolkitcolor::clBtnFace, false);
    else if (panel)
        panel->setText(text);
    if (panel)
        panel->setToolTip(heldLink_.isEmpty() || text.isEmpty() ? text : text + QLatin1Char('\n') + heldLink_);
    FitStatusLine();
    // Given its time before a hint may cover it.
    if (guarded && !text.isEmpty() && linkTextTimer_)
        linkTextTimer_->start();
    // Nothing stays: the advice it would have waited behind shows again.
    if (text.isEmpty() && !heldLink_.isEmpty())
        ShowFirstPanel(std::exchange(heldLink_, QString()));
}

void TFormMain::TechnicianCommands()
{
    if (lastingText_.isEmpty() && heldLink_.isEmpty())
        return;
    lastingText_.clear();
    const QString held = std::exchange(heldLink_, QString());
    if (!held.isEmpty()) {
        // Said after the word that stood, with its own time from now.
        if (linkTextTimer_)
            linkTextTimer_->stop();
        adviceShown_ = false;
        ShowFirstPanel(held);
    } else if (!hintShown_) {
        SetFirstPanel(QString(), QString());
    }
}

void TFormMain::FitStatusLine()
{
    auto* panel = qobject_cast<QLabel*>(panels_.value(0));
    if (!panel || panels_.size() < 3)
        return;
    // The bar's own panels come back first; each then steps aside while the text needs its room,
    // the progress bar before the commands' text.
    QWidget* aside[] = {panels_[2], panels_[1]};
    for (QWidget* other : aside)
        other->setVisible(true);
    // What the panel is to say: a text shortened here earlier stands for the whole it came from,
    // which is fitted again (the window may have grown).
    if (panel->text() != panelShown_)
        panelFull_ = panel->text();
    const QString text = panelFull_;
    const auto room = [&] {
        statusBar()->layout()->activate();
        return panel->contentsRect().width() - 2 * panel->margin() - std::max(panel->indent(), 0);
    };
    const QFontMetrics metrics = panel->fontMetrics();
    const int needed = metrics.horizontalAdvance(text);
    for (QWidget* other : aside) {
        if (text.isEmpty() || needed <= room())
            break;
        other->setVisible(false);
    }
    // The panel takes its new width now, not at the next layout pass: the text is read whole at once.
    const int width = room();
    // Still too wide: a file's name gives up its middle, so that what happened to it and its end
    // (the date that tells files apart) read whole.
    QString shown = text;
    const qsizetype at = shortenable_.isEmpty() ? -1 : text.indexOf(shortenable_);
    // A panel not on the screen has no room yet: it is fitted once shown (the line's resize).
    if (needed > width && at >= 0 && panel->isVisible()) {
        const int rest = needed - metrics.horizontalAdvance(shortenable_);
        const QString name = metrics.elidedText(shortenable_, Qt::ElideMiddle, std::max(width - rest, 0));
        shown = text.left(at) + name + text.mid(at + shortenable_.size());
    }
    panelShown_ = shown;
    if (panel->text() != shown)
        panel->setText(shown);
}

void TFormMain::SetLinkIcons()
{
    if (linkIcons_[0].isNull())
        for (int state = 0; state < static_cast<int>(linkIcons_.size()); ++state)
            linkIcons_[static_cast<std::size_t>(state)] = linkIcon(state);
    for (auto [icon, state] : {std::pair{rxIcon_, rxState_}, std::pair{txIcon_, txState_}}) {
        if (state >= 0 && state <= 4) {
            const QPixmap& pixmap = linkIcons_[static_cast<std::size_t>(state)];
            if (icon->pixmap().cacheKey() != pixmap.cacheKey())
                icon->setPixmap(pixmap);
        } else {
            icon->clear();
        }
    }
}

void TFormMain::PaintTraffic()
{
    SetLinkIcons();
    ShowWorkCount();
    if (waitRepaintDue_) {
        waitRepaintDue_ = false;
        TWait::Instance()->repaint();
    }
}

bool TFormMain::WorkUnderWay() const
{
    return workCounted_ && localPBarMax_ > 0 && engine_ && engine_->IsRunning();
}

void TFormMain::ShowWorkCount()
{
    // One count, two bars: the exchanges the work under way expects and those made. Nothing under
    // way (off line, idle, a command that ended on a failure) shows no work at all, not "0%".
    const bool underWay = WorkUnderWay();
    // A maximum of 0 would turn the widgets into busy indicators; the window keeps the real one.
    const int maximum = std::max(statusMaximum_, 1);
    const int position = underWay ? std::clamp(statusPosition_, 0, maximum) : 0;
    if (statusBar_) {
        statusBar_->setRange(0, maximum);
        statusBar_->setValue(position);
        if (statusBar_->isTextVisible() != underWay)
            statusBar_->setTextVisible(underWay);
    }
    // The Wait window's bar is the program's to set while it shows the link's work (from the first
    // logon on); the pages' own uses of it (a file read or written) have no count of the link's.
    if (waitBarDue_) {
        waitBarDue_ = false;
        QProgressBar* bar = TWait::Instance()->Progress();
        bar->setRange(0, maximum);
        bar->setValue(position);
        waitRepaintDue_ = true;
    }
}

void TFormMain::WorkCountChanged()
{
    waitBarDue_ = waitBarDue_ || stepWaitProgress_;
    if (trafficPaintTimer_ && !trafficPaintTimer_->isActive())
        trafficPaintTimer_->start();
}

void TFormMain::EndWorkCount()
{
    workCounted_ = false;
    statusPosition_ = 0;
    WorkCountChanged();
}

void TFormMain::OnCommProgress(int wParam, int /*lParam*/)
{
    // The advice that waited behind a word that stays no longer holds.
    if (wParam == 1 && isBackoffAdvice(heldLink_))
        heldLink_.clear();
    if (wParam == 1 && std::exchange(adviceShown_, false) && pendingPanel_ &&
        !(linkTextTimer_ && linkTextTimer_->isActive()))
        ShowFirstPanel(*std::exchange(pendingPanel_, std::nullopt), pendingHint_);
    if (statusBar_) {
        if (statusMaximum_ != localPBarMax_)
            statusMaximum_ = localPBarMax_;
        if (wParam == 1 && localPBarMax_ > 0) {
            if (++statusPosition_ > statusMaximum_)
                statusPosition_ = 0;
        } else if (wParam == 0) {
            statusPosition_ = 0;
        }
    }
    WorkCountChanged();
}

// --- clock and power -------------------------------------------------------------------------

void TFormMain::StatusBarTimerTimer()
{
    if (auto* panel = qobject_cast<QLabel*>(panels_.value(3)))
        panel->setText(ClockText(QDateTime::currentDateTime()));
    // A command that ended on a failure leaves its count behind, but no work under way.
    if (statusBar_ && statusBar_->isTextVisible() && !WorkUnderWay())
        ShowWorkCount();
}

QString TFormMain::ClockText(const QDateTime& now)
{
    return toolkitdate::clockText(toolkitdate::fromQDateTime(now));
}

void TFormMain::OnPowerBroadcast(int wParam)
{
    if (LoggedOn() && wParam == kPowerSuspend)
        ShowSuspendWarning();
}

void TFormMain::PrepareForSleep(bool start)
{
    OnPowerBroadcast(start ? kPowerSuspend : kPowerResumeSuspend);
}

namespace {
int systemBusWaitMs = TFormMain::kSystemBusWaitMs;
}

void TFormMain::SetSystemBusWait(int ms)
{
    systemBusWaitMs = ms;
}

void TFormMain::ListenForSuspend()
{
    // logind announces a suspend to every listener and does not wait for one: the warning is
    // there when the technician comes back, as the link may need its port recycled. Without a
    // system bus (a container, a CI runner) nothing else changes; without logind nothing ever
    // arrives. Qt's connection to the bus waits on it in the thread that asks, so the bus is
    // heard first, beside the start-up: one that accepts and never answers leaves the window as
    // if there were none.
    auto* probe = new SystemBusProbe(this);
    connect(probe, &SystemBusProbe::finished, this, [this, probe](SystemBusProbe::Result result) {
        probe->deleteLater();
        if (result == SystemBusProbe::Result::Silent && communications_)
            communications_->WriteToCommLog(kSilentBusText);
        if (result != SystemBusProbe::Result::Answered)
            return;
        QDBusConnection bus = QDBusConnection::systemBus();
        const QByteArray slot = QByteArray::number(QSLOT_CODE) + kSleepSlot;
        listensForSuspend_ = bus.isConnected() &&
                             bus.connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager", "PrepareForSleep", this, slot.constData());
    });
    probe->start(systemBusWaitMs);
}
