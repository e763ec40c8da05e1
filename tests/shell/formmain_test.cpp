// The main window without a unit: its start-up, its parts, FrameComm, the link's messages, the
// access modes, page entry and the closing roads. Commands that would talk to a unit are
// replaced by stand-ins that record that they ran.
#include "formmainfixture.h"

#include "advpagecontrol.h"
#include "analysispage.h"
#include "boardtester.h"
#include "commportspage.h"
#include "commstatus.h"
#include "controlplace.h"
#include "database.h"
#include "dbtextentry.h"
#include "discreteinputpage.h"
#include "factorypage.h"
#include "globalpage.h"
#include "outputpage.h"
#include "pollcommands.h"
#include "securitychk.h"
#include "shareddialogs.h"
#include "startup.h"
#include "statuspanels.h"
#include "systembusprobe.h"
#include "unitholds.h"
#include "waitwindow.h"
#include "winmsg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <any>
#include <array>
#include <utility>

namespace {

class FormMainTest : public FormMainFixture {};

const char* const kCaptions[] = {"Analysis", "Status ",       "Alarms ",     "Archive ",     "Events ",    "Global ",
                                 "Streams ", "Inputs-DRY ",   "Inputs-WET ", "Outputs ",     "Sequencer ", "Ports",
                                 "Modbus ",  "Analog Input ", "Timers ",     "Maintenance ", "Factory "};

void sendMessage(QWidget* to, int message, int wParam, int lParam = 0)
{
    WinMessageEvent event(message, wParam, lParam);
    QApplication::sendEvent(to, &event);
}

}  // namespace

TEST(Startup, SplashStepsWindowsAndTextsComeInTheirOrder)
{
    testenv::dialogs().clear();
    QStringList trace;
    startup::SetSplashTrace(&trace);
    TFormMain* form = startup::CreateProgram();
    startup::SetSplashTrace(nullptr);

    const QString p = "Loading Sentrel515 Desktop...";
    const QStringList expected = {p + "Analysis",
                                  p + "Status",
                                  p + "Alarms",
                                  p + "Archive",
                                  p + "Global",
                                  p + "Streams",
                                  p + "Inputs-DRY",
                                  "Loading Sentrel Desktop...Inputs-WET",
                                  p + "Outputs",
                                  p + "Communication Ports",
                                  p + "Modbus",
                                  p + "Factory",
                                  p + "Analog Inputs",
                                  p + "Service",
                                  p + "Sequencer",
                                  QString(),
                                  p + "Audit",
                                  p + "Load Modules",
                                  p + "Initialize COMM. It may take a few seconds.",
                                  p + "Create RTDB"};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty()) << testenv::dialogs().texts().join("|").toStdString();

    const std::vector<std::string> order(shellwindows::StartupOrder().begin(), shellwindows::StartupOrder().end());
    EXPECT_EQ(order,
              (std::vector<std::string>{"SetUpdPwdDlg", "AboutForm", "frmDateRangeDlg", "frmScaleDlg", "frmLogon",
                                        "LogFrm", "AuditForm", "fmUpgrade", "Back", "fmCSVConfig", "NewModbusDlg",
                                        "UpdModeDlg", "Wait", "NeoForm", "frmChanges", "QCForm"}));
    for (const char* name : {"SetUpdPwdDlg", "AboutForm", "frmDateRangeDlg", "frmScaleDlg", "frmLogon", "LogFrm",
                             "fmCSVConfig", "UpdModeDlg", "Wait", "NeoForm"}) {
        QWidget* window = shellwindows::Existing(name);
        ASSERT_NE(window, nullptr) << name;
        EXPECT_FALSE(window->isVisible()) << name;
    }
    EXPECT_TRUE(form->ServicesReady());
    EXPECT_TRUE(form->Timer1()->isActive());
    startup::DestroyProgram(form);
}

TEST(Startup, TheProgramEndsWithTheCodeOfItsMessageLoop)
{
    testenv::dialogs().clear();
    // Once the main window is up, the loop is ended with a code, as a script or a failure would.
    QTimer ender;
    ender.setInterval(20);
    QObject::connect(&ender, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormMain*>(w) && w->isVisible())
                QCoreApplication::exit(3);
    });
    ender.start();
    EXPECT_EQ(startup::Run(*qobject_cast<QApplication*>(QCoreApplication::instance())), 3);
    ender.stop();
}

TEST_F(FormMainTest, TheClockAndTheSplashLineFitTheirPanels)
{
    const QList<QWidget*> panels = statuspanels::panels(form->statusBar());
    auto* clock = qobject_cast<QLabel*>(panels.value(3));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(TFormMain::ClockText(QDateTime(QDate(2026, 12, 11), QTime(15, 4, 5))), "December 11, 2026 3:04:05 pm");
    EXPECT_EQ(TFormMain::ClockText(QDateTime(QDate(2026, 1, 2), QTime(0, 0, 1))), "January 2, 2026 12:00:01 am");
    for (int month = 1; month <= 12; ++month) {
        const QString text = TFormMain::ClockText(QDateTime(QDate(2026, month, 28), QTime(12, 58, 58)));
        EXPECT_LE(clock->fontMetrics().horizontalAdvance(text), clock->contentsRect().width()) << text.toStdString();
    }
    // The commands' and pages' longest progress texts show whole in the special text panel.
    auto* special = form->findChild<QLabel*>("StatusLineSpecialPanel");
    ASSERT_NE(special, nullptr);
    for (const char* text : {"Read Log Config. Successful", "Write Log Config. Successful", "Processing Event Data...",
                             "Reading Log from file...", "Searching Records..."})
        EXPECT_LE(special->fontMetrics().horizontalAdvance(QString::fromLatin1(text)), special->contentsRect().width())
            << text;
    EXPECT_LE(special->width() + 4, panels.value(1)->width());
    // The line, its margins and spacing included, still fits the window's default width: the
    // last panel lies inside the window.
    EXPECT_LE(form->statusBar()->minimumSizeHint().width(), 1020);
    form->show();
    form->statusBar()->layout()->activate();
    EXPECT_LE(panels.last()->mapTo(form.get(), QPoint(panels.last()->width(), 0)).x(), form->width());
    EXPECT_EQ(form->width(), 1020);

    TfrmSplash splash;
    splash.Step("Loading Sentrel515 Desktop...Initialize COMM. It may take a few seconds.");
    splash.show();
    QLabel* label = splash.Label1();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_LE(label->geometry().bottom(), splash.rect().bottom());
}

TEST_F(FormMainTest, TheWindowStartsOffLineWithEveryTabAndItsButtonsAndMenus)
{
    EXPECT_EQ(form->windowTitle(), "Sentrel515 Analyzer Graphical User Interface  ( Quenrick )");
    QTabWidget* pages = form->PageControlMain();
    ASSERT_EQ(pages->count(), 17);
    const int levels[] = {0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 2, 3};
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(pages->tabText(i), kCaptions[i]);
        EXPECT_EQ(pages->widget(i)->property("Tag").toInt(), levels[i]) << i;
        EXPECT_TRUE(pages->isTabVisible(i));
        EXPECT_EQ(pages->widget(i)->findChild<QWidget*>(), form->Frame(i)) << "the frame sits on its own tab";
    }
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(form->Frame(0)->objectName(), "fraWW");
    EXPECT_EQ(form->Frame(15)->objectName(), "fraBoardTester");
    EXPECT_EQ(form->Frame(16)->objectName(), "fraFactory");
    EXPECT_EQ(form->ModeDisp()->text(), "OFF LINE");

    const std::pair<const char*, bool> buttons[] = {
        {"tbtnLogon", true},    {"tbtnLogoff", false},      {"tbtnComm", true},    {"tbtnWrite", false},
        {"WriteConfig", false}, {"tbtnPoll", false},        {"tbtnSync", false},   {"tbtnAcknowledge", false},
        {"tbtnBypass", false},  {"tbtnTapeAdvance", false}, {"tbtnUpgrade", true}, {"tbtnOpen", true},
        {"tbtnSave", false},    {"tbtnSaveAs", false},      {"tbtnExit", true}};
    for (const auto& [name, on] : buttons)
        EXPECT_EQ(form->Button(name)->isEnabled(), on) << name;
    EXPECT_EQ(form->Button("tbtnLogon")->toolTip(), "Logon");
    EXPECT_EQ(form->Button("tbtnLogon")->statusTip(), "Connect to Unit");
    EXPECT_EQ(form->Button("WriteConfig")->statusTip(), "Permanent Configuration Write  to Analyzer");
    EXPECT_TRUE(form->Button("tbtnBypass")->isCheckable());

    // Off line the program is in neither mode: the mark is clear.
    QAction* mode = form->MenuItem("mnuUpdateMode");
    EXPECT_FALSE(mode->isChecked());
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_TRUE(form->MenuItem("mnuChangePassword")->isEnabled());
    EXPECT_FALSE(form->MenuItem("mnuReboot")->isEnabled());
    for (const char* view : {"CommunicateBar", "OperationBar", "GeneralBar"})
        EXPECT_TRUE(form->MenuItem(view)->isChecked()) << view;
    EXPECT_FALSE(form->MenuItem("UpgradeWindow")->isChecked());
    for (const char* hidden :
         {"New1", "Open1", "Save1", "SaveAs1", "SaveAll1", "Print1", "PrintSetup1", "Contents1", "Index1", "Tutorial1"})
        EXPECT_FALSE(form->MenuItem(hidden)->isVisible()) << hidden;
    EXPECT_FALSE(form->findChild<QMenu*>("Edit1")->menuAction()->isVisible());
    EXPECT_TRUE(form->StatusBarTimer()->isActive());
    EXPECT_TRUE(QRegularExpression(R"(^\w+ \d{1,2}, \d{4} \d{1,2}:\d\d:\d\d (am|pm)$)")
                    .match(form->StatusPanelText(3))
                    .hasMatch())
        << form->StatusPanelText(3).toStdString();
}

TEST_F(FormMainTest, FrameCommKeysReportToTheWindow)
{
    EXPECT_TRUE(form->GetBool("LoggingOn"));
    form->SetState("tbtnLogon", false);
    EXPECT_FALSE(form->GetBool("LoggingOn"));
    EXPECT_FALSE(form->Button("tbtnLogon")->isEnabled());
    form->SetState("TbtnLogoff", true);
    EXPECT_FALSE(form->Button("tbtnLogoff")->isEnabled()) << "keys compare with their case";
    form->SetState("tbtnLogoff", true);
    EXPECT_TRUE(form->Button("tbtnLogoff")->isEnabled());

    // Back off line: the look of a window that is not logged on.
    form->ModeDisp()->setText("UPDATE");
    form->StreamDisp()->setText("Streams: 2");
    form->MenuItem("mnuUpdateMode")->setEnabled(true);
    form->MenuItem("mnuReboot")->setEnabled(true);
    form->Button("tbtnComm")->setEnabled(false);
    form->Button("tbtnUpgrade")->setEnabled(false);
    TWait::Instance()->show();
    form->SetState("tbtnLogon", true);
    EXPECT_TRUE(form->GetBool("LoggingOn"));
    EXPECT_EQ(form->ModeDisp()->text(), "OFF LINE");
    EXPECT_EQ(form->StreamDisp()->text(), " ");
    EXPECT_FALSE(form->MenuItem("mnuUpdateMode")->isEnabled());
    EXPECT_FALSE(form->MenuItem("mnuUpdateMode")->isChecked());
    EXPECT_FALSE(form->MenuItem("mnuReboot")->isEnabled());
    EXPECT_TRUE(form->Button("tbtnComm")->isEnabled());
    EXPECT_TRUE(form->Button("tbtnUpgrade")->isEnabled());
    EXPECT_FALSE(TWait::Instance()->isVisible());
    EXPECT_TRUE(form->StepWaitProgress());

    form->SetState("DisablePages", true);
    EXPECT_FALSE(form->PageControlMain()->isEnabled());
    form->SetState("EnablePages", false);
    EXPECT_TRUE(form->PageControlMain()->isEnabled());
    form->SetState("tbtnExit", false);
    EXPECT_FALSE(form->Button("tbtnExit")->isEnabled());
    EXPECT_FALSE(form->MenuItem("Exit1")->isEnabled());

    form->SetState("SetDatabaseConfigFileTypeID", false);
    // The database keeps the type id in its fixed 25-character field.
    EXPECT_EQ(DataBase::Instance()->GetDatabaseConfigFileTypeID(), "Sentrel515 DataBase Confi");

    EXPECT_EQ(form->GetInt("NoSuchKey", nullptr), -1);
    EXPECT_FALSE(form->GetBool("NoSuchKey"));
    EXPECT_EQ(form->GetDouble("NoSuchKey", 5), 0.0);
    EXPECT_EQ(form->GetInt("SendToDatabase", nullptr), 0);
    form->Button("tbtnBypass")->setEnabled(true);
    form->Button("tbtnBypass")->click();
    EXPECT_TRUE(form->GetBool("tbtnBypass"));

    // The two clock conversions go through Panekit and come back to the same second.
    const double date = 45000.5;  // 2023-03-15 12:00:00
    const int token = form->GetInt("DateToTimestampToken", const_cast<double*>(&date));
    EXPECT_NE(token, -1);
    EXPECT_DOUBLE_EQ(form->GetDouble("TimestampTokenToDate", token), date);
}

TEST_F(FormMainTest, TheStatusLineFollowsTheCommandsAndTheLink)
{
    form->SetText("StatusLineSpecialPanel", "Reading All...");
    EXPECT_EQ(form->StatusPanelText(1), "Reading All...");
    EXPECT_EQ(form->SpecialPanel()->backgroundRole(), QPalette::Base);

    // The new maximum takes effect with the next progress message; past it the bar starts again.
    form->SetInt("localPBarMax", 3);
    EXPECT_EQ(form->StatusProgressMaximum(), 100);
    for (int step = 1; step <= 3; ++step) {
        sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
        EXPECT_EQ(form->StatusProgressPosition(), step);
    }
    EXPECT_EQ(form->StatusProgressMaximum(), 3);
    sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
    EXPECT_EQ(form->StatusProgressPosition(), 0);
    sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
    sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 0, 1);
    EXPECT_EQ(form->StatusProgressPosition(), 0) << "a link reset";

    // A non-empty text leaves the bar alone; the empty text resets it.
    sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
    form->SetText("StatusLineSpecialPanel", "Still reading");
    EXPECT_EQ(form->StatusProgressPosition(), 1);
    form->SetText("StatusLineSpecialPanel", "");
    EXPECT_EQ(form->StatusProgressPosition(), 0);
    EXPECT_EQ(form->SpecialPanel()->backgroundRole(), QPalette::Button);

    form->SetInt("localPBarMax", 0);
    sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
    EXPECT_EQ(form->StatusProgressPosition(), 0) << "no maximum, no step";

    // Once a logon has begun, the Wait window's bar shows the same count as the status line's,
    // painted with it, while a command's work is under way; before and after, neither shows work.
    QProgressBar* waitBar = TWait::Instance()->Progress();
    QProgressBar* statusBar = form->StatusProgressBar();
    form->SetState("tbtnLogon", true);
    struct Shown {
        int status, statusMaximum, wait, waitMaximum;
        bool text;
    };
    std::vector<Shown> shown;
    auto look = [&] {
        form->PaintTraffic();
        shown.push_back({statusBar->value(), statusBar->maximum(), waitBar->value(), waitBar->maximum(),
                         statusBar->isTextVisible()});
    };
    standIn("Read", [&] {
        form->SetInt("localPBarMax", 2);
        look();
        for (int step = 0; step < 2; ++step) {
            sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
            look();
        }
        sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 7, 1);
        look();
        form->SetText("StatusLineSpecialPanel", "Read Successful.");
        look();
        form->SetText("StatusLineSpecialPanel", "");
        look();
    });
    engine()->ExecuteCommandAndWait("Read", "");
    look();
    const std::vector<std::array<int, 5>> expected = {{0, 1, 0, 1, 1}, {1, 2, 1, 2, 1}, {2, 2, 2, 2, 1},
                                                      {2, 2, 2, 2, 1}, {2, 2, 2, 2, 1}, {0, 2, 0, 2, 0},
                                                      {0, 2, 0, 2, 0}};
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        EXPECT_EQ((std::array<int, 5>{s.status, s.statusMaximum, s.wait, s.waitMaximum, s.text}), expected[i])
            << "look " << i;
    }
}

TEST_F(FormMainTest, ABurstOfLinkMessagesIsPaintedOnATimerNotPerMessage)
{
    // Every block of a download sends a state pair and a progress step; the Wait window shows.
    // Its hourglass turns on a timer of its own: what its frames repaint is not the link's.
    struct PaintCounter : QObject {
        int paints = 0;
        QRect animation;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !animation.contains(static_cast<QPaintEvent*>(e)->rect()))
                ++paints;
            return false;
        }
    } counter;
    form->SetState("tbtnLogon", true);  // from the first logon on, the Wait bar shows the count
    TWait* wait = TWait::Instance();
    wait->ShowAnimated();
    const QWidget* hourglass = wait->findChild<QWidget*>("AniIcon1");
    ASSERT_NE(hourglass, nullptr);
    counter.animation = hourglass->geometry();
    // What the logon state and the window's showing left to paint is painted before counting.
    const auto* paintTimer = form->findChild<QTimer*>(QStringLiteral("TrafficPaintTimer"));
    ASSERT_NE(paintTimer, nullptr);
    QTest::qWait(2 * TFormMain::kTrafficPaintMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paintTimer->isActive(); }, 5000));
    QApplication::processEvents();
    wait->installEventFilter(&counter);
    QLabel* rx = form->findChild<QLabel*>("imlRx");
    const qint64 iconBefore = rx->pixmap().cacheKey();

    // The download is a command's work, counted. The burst's time runs from the command's start,
    // which may itself arm the paint: on a loaded machine the command's body starts a while later.
    QElapsedTimer burst;
    burst.start();
    standIn("ReadALog", [&] {
        form->SetInt("localPBarMax", 1000);
        for (int block = 0; block < 200; ++block) {
            sendMessage(form.get(), winmsg::WM_COMMSTATE, 2);
            sendMessage(form.get(), winmsg::WM_COMMSTATE, 3);
            sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
            QApplication::processEvents();
        }
        const int paintsInBurst = counter.paints;
        EXPECT_EQ(form->RxState(), 2);
        if (burst.elapsed() < TFormMain::kTrafficPaintMs) {
            EXPECT_EQ(paintsInBurst, 0);
        }
        EXPECT_LE(paintsInBurst, burst.elapsed() / TFormMain::kTrafficPaintMs + 1);

        // On a loaded machine the paint's timer may come late, never not at all.
        static_cast<void>(
            QTest::qWaitFor([&] { return counter.paints > paintsInBurst && !paintTimer->isActive(); }, 5000));
        EXPECT_GT(counter.paints, paintsInBurst) << "the Wait window is painted once the burst is over";
        EXPECT_EQ(wait->Progress()->value(), 200) << "the bar shows every step";
        EXPECT_EQ(form->StatusProgressBar()->value(), 200);
    });
    engine()->ExecuteCommandAndWait("ReadALog", "");
    EXPECT_NE(rx->pixmap().cacheKey(), iconBefore) << "the icon shows the last state";
    wait->removeEventFilter(&counter);
    wait->hide();
}

TEST_F(FormMainTest, LinkStatesSetTheTrafficIconsAndTexts)
{
    struct Case {
        int wParam;
        int rx, tx;
        QString panel0;
    };
    const Case cases[] = {
        {1, 1, 1, ""},
        {2, 1, 2, ""},
        {3, 2, 1, ""},
        {4, 3, 3, ""},
        {5, 4, 4, "Temporarily paused for discontinuous communication..."},
        {2, 1, 2, "Temporarily paused for discontinuous communication..."},
        {9, 0, 0, "Temporarily paused for discontinuous communication..."},
        {1, 1, 1, ""},
        {0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        sendMessage(form.get(), winmsg::WM_COMMSTATE, c.wParam);
        EXPECT_EQ(form->RxState(), c.rx) << c.wParam;
        EXPECT_EQ(form->TxState(), c.tx) << c.wParam;
        EXPECT_EQ(form->StatusPanelText(0), c.panel0) << c.wParam;
    }
    // The paused text is written only when the state changes to it.
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 5);
    QStatusTipEvent hint("a hint");
    QApplication::sendEvent(form.get(), &hint);
    EXPECT_EQ(form->StatusPanelText(0), "a hint") << "hints go to panel 0";
    form->SetMessageText("Loaded Modbus list from file");
    EXPECT_EQ(form->StatusPanelText(0), "Loaded Modbus list from file") << "and a page's messages";
    QApplication::sendEvent(form.get(), &hint);
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 5);
    EXPECT_EQ(form->StatusPanelText(0), "a hint");
}

// The link's own words stay at least 3 s: the traffic states, a hint and the link's all clear that
// come sooner wait, the latest of them shown once the time is over; a later link text replaces
// them at once. Words of what the unit holds (a late write's) stay until another text replaces
// them: the link's all clear and a hint's end bring them back.
TEST_F(FormMainTest, TheLinksTextsStayLongEnoughToBeRead)
{
    const auto tip = [&](const QString& text) {
        QStatusTipEvent event(text);
        QApplication::sendEvent(form.get(), &event);
    };
    const QString trying = QStringLiteral("The unit is not answering: try 1 of 2...");
    const QString reached = QStringLiteral("A write not confirmed reached the unit: read it back.");
    tip(trying);
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 2);
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 1);
    tip(QString());
    EXPECT_EQ(form->StatusPanelText(0), trying);
    tip(QStringLiteral("The unit is not answering: try 2 of 2... The link is slow."));
    EXPECT_EQ(form->StatusPanelText(0), "The unit is not answering: try 2 of 2... The link is slow.");
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 5);
    tip(reached);
    EXPECT_EQ(form->StatusPanelText(0), reached);
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 3);
    tip(QString());
    EXPECT_EQ(form->StatusPanelText(0), reached);
    // Past the link's time, the all clear that waited does not take them away. (Its timer is waited
    // for: on a loaded machine it may fire later than the wait's end.)
    QTest::qWait(commstatus::linktext::kShownMs + 200);
    QTRY_VERIFY_WITH_TIMEOUT(!form->findChild<QTimer*>("LinkTextTimer")->isActive(), 10000);
    EXPECT_EQ(form->StatusPanelText(0), reached);
    tip(QStringLiteral("a hint"));
    EXPECT_EQ(form->StatusPanelText(0), "a hint") << "no link text: a hint shows at once";
    tip(QString());
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 1);
    EXPECT_EQ(form->StatusPanelText(0), reached) << "a hint's end brings them back";
    form->SetMessageText("Loaded Modbus list from file");
    tip(QString());
    EXPECT_EQ(form->StatusPanelText(0), "Loaded Modbus list from file") << "replaced, for good";
    // The link's words on a repeated or a late answer stay as well (no word stays in front of them
    // once the technician has given the next command).
    form->TechnicianCommands();
    for (const QString& text : {QStringLiteral("An answer came out of turn: the values are read again."),
                                QStringLiteral("The link repeated an answer."),
                                QStringLiteral("The unit answered 2.8 s late: in Communications Setup, TimeOuts, set "
                                               "Backoff Timer to 64 (ticks of 55 ms).")}) {
        tip(text);
        sendMessage(form.get(), winmsg::WM_COMMSTATE, 1);
        tip(QString());
        EXPECT_EQ(form->StatusPanelText(0), text);
    }
}

// The back-off the link advises is read whole on the status line at the window's default size and
// a little smaller, and it stays there (a message box over the window in the meantime) until an
// exchange succeeds; a later link text replaces it at once.
TEST_F(FormMainTest, TheBackoffAdviceIsReadWholeUntilAnExchangeSucceeds)
{
    const QString advice = QString::fromLatin1(commstatus::linktext::kAnsweredLate).arg(2.8, 0, 'f', 1).arg(64);
    auto* panel = qobject_cast<QLabel*>(statuspanels::panels(form->statusBar()).value(0));
    ASSERT_NE(panel, nullptr);
    for (const QSize size : {QSize(1020, 735), QSize(1009, 731)}) {
        form->resize(size);
        form->show();
        QApplication::processEvents();
        // The words of a late answer, which stay, are read whole as well.
        for (const QString& text :
             {advice, QString::fromLatin1(unitholds::kFlashReached),
              QString::fromLatin1(unitholds::kWriteReachedReadBack),
              QString::fromLatin1(unitholds::kStoppedWriteReached), QString::fromLatin1(unitholds::kRequestReached)}) {
            form->TellOnFirstPanel(text);
            const int room = panel->contentsRect().width() - 2 * panel->margin() - std::max(panel->indent(), 0);
            EXPECT_GE(room, panel->fontMetrics().horizontalAdvance(text))
                << text.toStdString() << " at " << size.width() << " x " << size.height();
        }
        form->TellOnFirstPanel(QString());
    }
    auto* shown = form->findChild<QTimer*>(QStringLiteral("LinkTextTimer"));
    ASSERT_NE(shown, nullptr);
    shown->setInterval(1);
    const auto tip = [&](const QString& text) {
        QStatusTipEvent event(text);
        QApplication::sendEvent(form.get(), &event);
    };
    tip(advice);
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 4);
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 1);
    tip(QString());
    tip(QStringLiteral("a hint"));
    QTest::qWait(20);
    EXPECT_EQ(form->StatusPanelText(0), advice) << "the advice went before an exchange succeeded";
    sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusPanelText(0) == "a hint"; }, 1000));
    tip(advice);
    tip(QStringLiteral("The unit is not answering: try 2 of 2..."));
    EXPECT_EQ(form->StatusPanelText(0), "The unit is not answering: try 2 of 2...");
}

TEST_F(FormMainTest, LogonAsksForTheModeAndShowsTheTabsOfIt)
{
    struct Case {
        const char* name;
        std::deque<ScriptedModals::Answer> answers;
        const char* mode;
        int tabs;
        QStringList messages;
    };
    const QString invalid = "Invalid password!\n Read Only Mode";
    std::vector<Case> cases;
    cases.push_back({"read only", {ScriptedModals::press("btnReadOnly")}, "READ ONLY", 15, {}});
    cases.push_back({"update, master password",
                     {ScriptedModals::press("btnUpdate"), ScriptedModals::password("qe$3916")},
                     "UPDATE",
                     17,
                     {}});
    cases.push_back({"update, prompt cancelled",
                     {ScriptedModals::press("btnUpdate"), ScriptedModals::press("CancelBtn")},
                     "READ ONLY",
                     15,
                     {}});
    cases.push_back({"update, empty password",
                     {ScriptedModals::press("btnUpdate"), ScriptedModals::password("")},
                     "READ ONLY",
                     15,
                     {}});
    cases.push_back({"update, wrong password",
                     {ScriptedModals::press("btnUpdate"), ScriptedModals::password("QE$3916")},
                     "READ ONLY",
                     15,
                     {invalid}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::dialogs().clear();
        standIn("Logon", [this] { reportLoggedOn(); });
        modals.answers = std::move(c.answers);
        modals.captions.clear();
        form->tbtnLogonClick();
        EXPECT_EQ(form->ModeDisp()->text(), c.mode);
        EXPECT_EQ(visibleTabs(), c.tabs);
        EXPECT_EQ(shownTexts(), c.messages);
        const bool update = QString(c.mode) == "UPDATE";
        EXPECT_EQ(form->MenuItem("mnuReboot")->isEnabled(), update);
        EXPECT_EQ(form->MenuItem("mnuUpdateMode")->isChecked(), update);
        EXPECT_TRUE(form->MenuItem("mnuUpdateMode")->isEnabled());
        EXPECT_EQ(SecurityChk::Instance()->IsReadOnly(), !update);
        EXPECT_EQ(enabled("tbtnAcknowledge"), update);
        EXPECT_FALSE(enabled("tbtnUpgrade"));
        EXPECT_FALSE(enabled("tbtnComm"));
        EXPECT_EQ(modals.captions.value(0), "Select Mode...");
        // Logged on in front of the analysis page: its poll runs.
        EXPECT_TRUE(engine()->IsPollingEnabled());
        auto* poll = engine()->Find<PeriodicPollCommand>("PeriodicPoll");
        EXPECT_TRUE(poll->Timer().isActive());
        EXPECT_FALSE(TWait::Instance()->isVisible());

        standIn("Logoff", [this] {
            form->SetState("tbtnLogon", true);
            form->SetState("tbtnLogoff", false);
            form->SetState("SetLogOff", true);
        });
        form->tbtnLogoffClick();
        EXPECT_EQ(form->ModeDisp()->text(), "OFF LINE");
        EXPECT_FALSE(form->MenuItem("mnuReboot")->isEnabled()) << "no reboot while off line";
        EXPECT_FALSE(engine()->IsPollingEnabled());
    }
}

TEST_F(FormMainTest, AFailedLogonGivesBackTheButtonsAndAsksNothing)
{
    standIn("Logon", [this] { form->SetState("tbtnLogon", true); });
    form->tbtnLogonClick();
    EXPECT_EQ(ran, std::vector<std::string>{"Logon"});
    EXPECT_TRUE(enabled("tbtnLogon"));
    EXPECT_TRUE(enabled("tbtnUpgrade"));
    EXPECT_TRUE(enabled("tbtnComm"));
    EXPECT_TRUE(modals.captions.isEmpty());
    EXPECT_EQ(form->ModeDisp()->text(), "OFF LINE");
    EXPECT_EQ(visibleTabs(), 17);
}

TEST_F(FormMainTest, LogonIsRefusedWhileACommandRuns)
{
    standIn("Logon");
    standIn("ReadFull", [this] { form->tbtnLogonClick(); });
    engine()->ExecuteCommandAndWait("ReadFull", "");
    EXPECT_EQ(ran, std::vector<std::string>{"ReadFull"});
    EXPECT_EQ(shownTexts(), QStringList{"Please wait for current task to finish, then proceed."});
    EXPECT_TRUE(enabled("tbtnLogon"));
}

TEST_F(FormMainTest, TheModeMenuSwitchesModesAndARefusalGoesReadOnlyWithoutAWord)
{
    standIn("Logon", [this] { reportLoggedOn(); });
    modals.answers = {ScriptedModals::press("btnReadOnly")};
    form->tbtnLogonClick();
    ASSERT_EQ(form->ModeDisp()->text(), "READ ONLY");

    struct Case {
        const char* name;
        ScriptedModals::Answer answer;
        bool mapMatches;
        const char* mode;
        bool checked;
        QStringList messages;
    };
    const Case cases[] = {
        {"empty password leaves the mode", ScriptedModals::password(""), true, "READ ONLY", false, {}},
        {"wrong password", ScriptedModals::password("nope"), true, "READ ONLY", false, {}},
        {"map version differs", ScriptedModals::password("qe$3916"), false, "READ ONLY", false, {}},
        {"master password", ScriptedModals::password("qe$3916"), true, "UPDATE", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::dialogs().clear();
        StateMgr::Instance()->SetUpdateAllowed(c.mapMatches ? 1 : 0);
        modals.answers = {c.answer};
        modals.captions.clear();
        form->mnuUpdateModeClick();
        EXPECT_EQ(modals.captions, QStringList{"Update Mode Logon"});
        EXPECT_EQ(form->ModeDisp()->text(), c.mode);
        EXPECT_EQ(form->MenuItem("mnuUpdateMode")->isChecked(), c.checked);
        EXPECT_EQ(visibleTabs(), c.checked ? 17 : 15);
        EXPECT_EQ(shownTexts(), c.messages);
    }
    // Clearing the mark goes back to read-only without a question.
    modals.captions.clear();
    form->mnuUpdateModeClick();
    EXPECT_TRUE(modals.captions.isEmpty());
    EXPECT_EQ(form->ModeDisp()->text(), "READ ONLY");
    EXPECT_EQ(visibleTabs(), 15);
    StateMgr::Instance()->SetUpdateAllowed(1);
}

TEST_F(FormMainTest, ThePasswordChangeChecksItsFieldsAndStoresTheDigest)
{
    const QString file = SecurityChk::Instance()->DataFilePath("Passw.dat");
    QFile::remove(file);
    auto fill = [](const QString& old, const QString& new1, const QString& new2) {
        return [=](QDialog& d) {
            auto& dialog = static_cast<TSetUpdPwdDlg&>(d);
            dialog.edOldPwd()->setText(old);
            dialog.edNewPwd1()->setText(new1);
            dialog.edNewPwd2()->setText(new2);
            dialog.OKBtn()->click();
            // A dialog that stayed open is then cancelled, as a user would.
            if (d.result() != QDialog::Accepted)
                d.reject();
        };
    };

    modals.answers = {fill("", "abc", "abd")};
    form->mnuChangePasswordClick();
    EXPECT_EQ(shownTexts(), (QStringList{"New password doesn't match", "Please complete all fields"}));
    EXPECT_FALSE(QFile::exists(file));

    testenv::dialogs().clear();
    modals.answers = {fill("7315", "abc", "abc")};
    form->mnuChangePasswordClick();
    EXPECT_EQ(shownTexts(), QStringList{"Old password is invalid. Please try again."});
    EXPECT_FALSE(QFile::exists(file));

    testenv::dialogs().clear();
    const QString accented = QString::fromLatin1("n3w\xe9");
    modals.answers = {fill("qe$3916", accented, accented)};
    form->mnuChangePasswordClick();
    EXPECT_TRUE(shownTexts().isEmpty());
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QCryptographicHash::hash(QByteArray("n3w\xe9"), QCryptographicHash::Md5));
    EXPECT_TRUE(SecurityChk::Instance()->CheckPassword("n3w\xe9"));
    QFile::remove(file);
}

TEST_F(FormMainTest, EnteringPagesStopsOrStartsThePollAndQueuesTheirReads)
{
    standIn({"ExpressRead", "ReadLogConfig", "WriteSinglePoint"});
    auto* poll = engine()->Find<PeriodicPollCommand>("PeriodicPoll");
    QTabWidget* pages = form->PageControlMain();

    // Logged off: nothing is read, the poll stays off, the cautions and the factory code still come.
    modals.answers = {ScriptedModals::press("CancelBtn")};
    for (int i : {1, 3, 5, 13, 15, 16, 0})
        pages->setCurrentIndex(i);
    EXPECT_EQ(ran, std::vector<std::string>{"WriteSinglePoint"}) << "leaving maintenance writes (to no effect)";
    EXPECT_FALSE(poll->Timer().isActive());
    EXPECT_EQ(modals.captions, QStringList{"Factory Mode Logon"});
    EXPECT_TRUE(
        shownTexts().contains("Changing parameters in Maintenance Page may affect operation of the unit.\n"
                              "It is recommended that any change in this page be done by authorised personal only."));
    EXPECT_FALSE(enabled("tbtnOpen")) << "the analog-input page turns the file buttons off";

    reportLoggedOn();
    struct Case {
        int page;
        std::vector<std::string> reads;
        bool polling;
        int scanPage;
    };
    const Case cases[] = {
        {1, {"ExpressRead"}, true, 15},   {5, {"ExpressRead"}, false, 2},
        {3, {"ReadLogConfig"}, false, 1}, {4, {}, false, 1},
        {2, {"ExpressRead"}, true, 11},   {14, {"ExpressRead"}, false, 16},
        {13, {"ExpressRead"}, true, 14},  {0, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ran.clear();
        pages->setCurrentIndex(c.page);
        EXPECT_EQ(ran, c.reads);
        EXPECT_EQ(engine()->IsPollingEnabled(), c.polling);
        if (c.polling) {
            EXPECT_TRUE(poll->Timer().isActive());
        }
        EXPECT_EQ(DataBase::Instance()->expressScan.GetPage(), c.scanPage);
    }
}

TEST_F(FormMainTest, TheFactoryPageAsksForItsCodeAtEveryEntry)
{
    standIn("ExpressRead");
    reportLoggedOn();
    auto* factory = static_cast<TfraFactory*>(form->Frame(TfraFactory::kDecl.tab));
    QLabel* notice = factory->findChild<QLabel*>("Qcomment");
    auto* control = new QLabel("calibration", factory);

    struct Case {
        ScriptedModals::Answer answer;
        bool shown;
        std::vector<std::string> reads;
    };
    const Case cases[] = {
        {ScriptedModals::password("WIRP"), false, {"ExpressRead"}},
        {ScriptedModals::press("CancelBtn"), false, {}},
        {ScriptedModals::password("wirp"), true, {"ExpressRead"}},
    };
    for (const Case& c : cases) {
        form->PageControlMain()->setCurrentIndex(TfraWW::kDecl.tab);
        ran.clear();
        modals.captions.clear();
        modals.answers = {c.answer};
        form->PageControlMain()->setCurrentIndex(TfraFactory::kDecl.tab);
        EXPECT_EQ(modals.captions, QStringList{"Factory Mode Logon"});
        EXPECT_EQ(!control->isHidden(), c.shown);
        EXPECT_EQ(!notice->isHidden(), !c.shown);
        EXPECT_EQ(ran, c.reads);
    }
}

TEST_F(FormMainTest, LeavingTheMaintenancePageSwitchesDirectControlOff)
{
    std::vector<std::pair<std::uint16_t, std::string>> written;
    // The stand-in keeps what the window hands it.
    struct Keeper : Command {
        std::vector<std::pair<std::uint16_t, std::string>>* out;
        std::pair<std::uint16_t, std::string> fields;
        void Execute() override { out->push_back(fields); }
        void LoadFields(const std::any& f) override
        {
            fields = std::any_cast<std::pair<std::uint16_t, std::string>>(f);
        }
        std::any SaveFields() const override { return fields; }
    };
    auto keeper = std::make_unique<Keeper>();
    keeper->out = &written;
    engine()->RegisterCommand("WriteSinglePoint", std::move(keeper));
    auto* box = new QCheckBox(form->Frame(TfraBoardTester::kDecl.tab));
    box->setObjectName("DirectControlEnable");
    box->setChecked(true);

    form->PageControlMain()->setCurrentIndex(TfraBoardTester::kDecl.tab);
    form->PageControlMain()->setCurrentIndex(5);
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 332);
    EXPECT_EQ(written[0].second, "False");

    // An id beyond 16 bits would write a different point once cut: nothing is written.
    form->WriteSinglePoint(65536 + 12, "1.5");
    form->WriteSinglePoint(-1, "1.5");
    EXPECT_EQ(written.size(), 1u);
    form->WriteSinglePoint(65535, "1.5");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].first, 65535);
}

// What the flash write's run ended with decides, not the words on the status line: here they
// say the opposite.
TEST_F(FormMainTest, ThePermanentWriteOffersTheRebootOnlyAfterTheFlashHasTheSettings)
{
    bool flashFinishes = false;
    standIn({"WriteMain", "ExpressRead", "Reboot", "Logoff"});
    standIn("WriteConfig", [&] {
        succeeds("WriteConfig", flashFinishes);
        form->SetText("StatusLineSpecialPanel", flashFinishes ? "Write Flash fail!" : "Write Flash Finished.");
        form->SetText("StatusLineSpecialPanel", "");
    });
    reportLoggedOn();
    const QString reboot =
        "Changing the port setting requires the analyzer to be rebooted.\n"
        "After pressing OK button, analyzer will automatically reboot, and GUI will restart.\n"
        "After reboot, you can LOG ON again.";

    form->PageControlMain()->setCurrentIndex(5);
    ran.clear();
    flashFinishes = true;
    form->SetDefaultConfigClick();
    EXPECT_EQ(ran, (std::vector<std::string>{"WriteMain", "WriteConfig", "ExpressRead"}));
    EXPECT_FALSE(shownTexts().contains(reboot)) << "only the ports page reboots";

    form->PageControlMain()->setCurrentIndex(TfraCommPorts::kDecl.tab);
    ran.clear();
    flashFinishes = false;
    form->SetDefaultConfigClick();
    EXPECT_EQ(ran, (std::vector<std::string>{"WriteMain", "WriteConfig", "ExpressRead"}));
    EXPECT_FALSE(shownTexts().contains(reboot)) << "no reboot after a failed flash write";

    ran.clear();
    flashFinishes = true;
    testenv::dialogs().answerButton(QMessageBox::Cancel);
    form->SetDefaultConfigClick();
    EXPECT_TRUE(shownTexts().contains(reboot));
    EXPECT_EQ(ran, (std::vector<std::string>{"WriteMain", "WriteConfig", "ExpressRead"}));
    EXPECT_FALSE(RestartRequested);

    form->show();
    ran.clear();
    testenv::dialogs().answerButton(QMessageBox::Ok);
    form->SetDefaultConfigClick();
    EXPECT_EQ(ran, (std::vector<std::string>{"WriteMain", "WriteConfig", "ExpressRead", "Reboot", "Logoff"}));
    EXPECT_TRUE(RestartRequested);
    EXPECT_FALSE(form->isVisible()) << "the window closed for the restart, without asking";
    RestartRequested = false;
}

TEST_F(FormMainTest, RebootFromTheMenuWarnsQueuesTheRebootAndLogsOff)
{
    standIn({"Reboot", "Logoff"});
    reportLoggedOn();
    form->MenuItem("mnuReboot")->setEnabled(true);
    form->mnuRebootClick();
    EXPECT_EQ(shownTexts(), QStringList{"The analyzer will reboot. The GUI will LOG OFF.\n"
                                        "When analyzer is ready, please LOG ON again."});
    EXPECT_EQ(ran, (std::vector<std::string>{"Reboot", "Logoff"}));
    EXPECT_FALSE(form->MenuItem("mnuReboot")->isEnabled());
    EXPECT_FALSE(engine()->IsPollingEnabled());
}

TEST_F(FormMainTest, ClosingWhileLoggedOnAsksOnce)
{
    const QString question = "Logging on status.\n\nContinue logging off and exit?";
    reportLoggedOn();
    form->show();

    // No: the program stays, logged on, and the analysis page polls on as before the question.
    engine()->SetPollingEnabled(true);
    testenv::dialogs().answerButton(QMessageBox::No);
    form->tbtnExitClick();
    engine()->WaitUntilIdle();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->GetBool("LoggingOn"));
    EXPECT_TRUE(engine()->IsPollingEnabled());
    EXPECT_EQ(shownTexts(), QStringList{question});

    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::No);
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(shownTexts(), QStringList{question});

    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::Yes);
    form->tbtnExitClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(shownTexts(), QStringList{question}) << "asked once";
    EXPECT_TRUE(StopPolling);
    StopPolling = false;
}

TEST_F(FormMainTest, ClosingWhileLoggedOffAsksNothingAndStopsTheEngine)
{
    standIn("ExpressRead");
    form->show();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(shownTexts().isEmpty());
    engine()->ExecuteCommandAndWait("ExpressRead", "");
    EXPECT_TRUE(ran.empty()) << "nothing runs once the window has closed";
}

TEST_F(FormMainTest, ToolBarsFollowTheirViewItems)
{
    auto* bar = form->findChild<QToolBar*>("AdvToolBarOp");
    form->show();
    bar->hide();  // closed on its own
    EXPECT_FALSE(form->MenuItem("OperationBar")->isChecked());
    form->MenuItem("OperationBar")->trigger();
    EXPECT_TRUE(form->MenuItem("OperationBar")->isChecked());
    EXPECT_TRUE(bar->isVisible());
    form->OperationBarClick();
    EXPECT_FALSE(form->MenuItem("OperationBar")->isChecked());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(FormMainTest, ASuspendAnnouncedWhileLoggedOnIsReportedOncePerNotice)
{
    // Through the slot logind's PrepareForSleep is connected to, as the bus delivers it.
    const int index = form->metaObject()->indexOfSlot(TFormMain::kSleepSlot);
    ASSERT_GE(index, 0) << "the connection names a slot the window has";
    const QMetaMethod slot = form->metaObject()->method(index);
    auto announce = [&](bool start) { ASSERT_TRUE(slot.invoke(form.get(), Qt::DirectConnection, Q_ARG(bool, start))); };

    announce(true);
    EXPECT_TRUE(shownTexts().isEmpty()) << "logged off: nothing";
    reportLoggedOn();
    announce(false);
    EXPECT_TRUE(shownTexts().isEmpty()) << "a resume asks nothing";
    announce(true);
    announce(true);
    ASSERT_EQ(testenv::dialogs().shown().size(), 2u);
    EXPECT_EQ(testenv::dialogs().shown()[0].caption, "Attention");
    EXPECT_EQ(testenv::dialogs().shown()[0].buttons, QMessageBox::Ok);
    // The tests have no system bus: the window starts and works without one.
    EXPECT_FALSE(form->ListensForSuspend());
}

TEST_F(FormMainTest, ASystemBusThatNeverAnswersIsTakenForNoneAndTheLinksLogSaysSo)
{
    // A bus that accepts every connection and never says a word.
    QTemporaryDir folder;
    QLocalServer silentBus;
    ASSERT_TRUE(silentBus.listen(folder.filePath("system_bus_socket")));
    int accepted = 0;
    QObject::connect(&silentBus, &QLocalServer::newConnection, [&] {
        while (silentBus.nextPendingConnection())
            ++accepted;
    });
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(silentBus.fullServerName()));
    TFormMain::SetSystemBusWait(300);
    form.reset();
    shellwindows::DestroyAll();
    form = std::make_unique<TFormMain>();
    form->FormCreate();
    standIn("ExpressRead2");
    form->show();
    EXPECT_TRUE(form->isVisible()) << "the window does not wait for the bus";

    // The link's log, kept from the start as a technician keeps it.
    QWidget* setup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Comm")
            setup = w;
    ASSERT_NE(setup, nullptr);
    auto* create = setup->findChild<QAbstractButton*>("ckCreateLog");
    auto* startStop = setup->findChild<QAbstractButton*>("btnStartStopLog");
    create->click();
    setup->findChild<QLineEdit*>("ledLogFileName")->setText(folder.filePath("link.log"));
    startStop->click();

    QTRY_VERIFY_WITH_TIMEOUT(accepted == 1 && !form->findChild<SystemBusProbe*>(), 30000);
    startStop->click();
    create->click();
    QFile log(folder.filePath("link.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(QByteArray("ProgComment:") + TFormMain::kSilentBusText));
    EXPECT_FALSE(form->ListensForSuspend());
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();

    TFormMain::SetSystemBusWait(TFormMain::kSystemBusWaitMs);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
}

TEST(MissingGuiRoutines, TheWindowStaysWithoutAnyUnitOperation)
{
    testenv::dialogs().clear();
    QTemporaryDir empty;
    TFormMain::SetModuleDirectory(empty.path());
    {
        TFormMain form;
        form.FormCreate();
        const QStringList texts = testenv::dialogs().texts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[1], "Unable to load libPanekit.so.");
        EXPECT_FALSE(form.ModulesLoaded());
        EXPECT_FALSE(form.ServicesReady());
        for (const char* name : {"tbtnLogon", "tbtnComm", "tbtnUpgrade", "tbtnOpen"})
            EXPECT_FALSE(form.Button(name)->isEnabled()) << name;
        EXPECT_TRUE(form.Button("tbtnExit")->isEnabled());
        // Nothing that was never made is touched.
        for (int page = 0; page < 17; ++page)
            form.PageControlMain()->setCurrentIndex(page);
        form.tbtnLogonClick();
        form.tbtnCommClick();
        form.SetDefaultConfigClick();
        form.TabSheetFCHide();
        EXPECT_FALSE(form.Timer1()->isActive());
        EXPECT_EQ(testenv::dialogs().texts().size(), 2);
    }
    TFormMain::SetModuleDirectory({});
    shellwindows::DestroyAll();
    testenv::dialogs().clear();
}

namespace {
// The upgrade status window as the upgrade flow will bring it: it says whether a stage was saved.
class StandInUpgradeWindow : public QWidget {
    Q_OBJECT
public:
    bool pending = false;
public slots:
    bool IsStagePending() { return pending; }
};
}  // namespace

TEST_F(FormMainTest, TheUpgradeWindowComesBackAtStartOnlyWhenAStageWasSaved)
{
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending);
        form.reset();
        shellwindows::DestroyAll();
        shellwindows::SetFactory("fmUpgrade", [pending] {
            auto* window = new StandInUpgradeWindow;
            window->pending = pending;
            return window;
        });
        shellwindows::SetFactory("Back", [] { return new QWidget; });
        shellwindows::CreateStartupWindows();
        form = std::make_unique<TFormMain>();
        form->FormCreate();
        form->move(140, 90);
        ASSERT_EQ(form->Timer1()->interval(), 100);
        QWidget* upgrade = shellwindows::Existing("fmUpgrade");
        upgrade->resize(602, 122);
        for (int tick = 0; tick < 10; ++tick)
            form->Timer1Timer();
        EXPECT_FALSE(upgrade->isVisible()) << "not before about 1.1 s";
        EXPECT_TRUE(form->Timer1()->isActive());
        form->Timer1Timer();
        EXPECT_EQ(upgrade->isVisible(), pending);
        EXPECT_EQ(shellwindows::Existing("Back")->isVisible(), pending);
        EXPECT_EQ(form->MenuItem("UpgradeWindow")->isChecked(), pending);
        if (pending)
            for (const char* name : {"fmUpgrade", "Back"}) {
                const QRect shown = shellwindows::Existing(name)->frameGeometry();
                EXPECT_LE((shown.center() - form->frameGeometry().center()).manhattanLength(), 2)
                    << name << " is centred on the main window";
            }
        EXPECT_FALSE(form->Timer1()->isActive()) << "the start-up timer runs once";
    }
    shellwindows::SetFactory("fmUpgrade", {});
    shellwindows::SetFactory("Back", {});
}

TEST_F(FormMainTest, TheClockPointIsWrittenOnlyAfterTheClockDialogIsConfirmed)
{
    struct TokenKeeper : Command {
        std::vector<std::uint32_t>* out = nullptr;
        std::uint32_t token = 0;
        void Execute() override { out->push_back(token); }
        void LoadFields(const std::any& f) override { token = std::any_cast<std::uint32_t>(f); }
        std::any SaveFields() const override { return token; }
    };
    std::vector<std::uint32_t> tokens;
    auto keeper = std::make_unique<TokenKeeper>();
    keeper->out = &tokens;
    engine()->RegisterCommand("SyncClock", std::move(keeper));
    shellwindows::SetFactory("TimeSyncDlg", [] {
        auto* dialog = new QDialog;
        dialog->setProperty("TimestampToken", 0x5F00ABCDu);
        return dialog;
    });
    reportLoggedOn();
    DataBase* db = DataBase::Instance();
    db->MarkAllStale();
    ASSERT_NE(db->GetPointById(388), nullptr);

    modals.answers = {[](QDialog& d) { d.reject(); }};
    form->tbtnSyncClick();
    EXPECT_FALSE(db->GetPointById(388)->IsFresh());
    EXPECT_TRUE(tokens.empty());

    modals.answers = {[](QDialog& d) { d.accept(); }};
    form->tbtnSyncClick();
    EXPECT_TRUE(db->GetPointById(388)->IsFresh());
    EXPECT_EQ(tokens, std::vector<std::uint32_t>{0x5F00ABCDu});
    shellwindows::SetFactory("TimeSyncDlg", {});
}

TEST_F(FormMainTest, TheClockDialogOpensCentredOnTheMainWindow)
{
    reportLoggedOn();
    form->move(300, 200);  // away from the screen's centre
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* owner = nullptr;
    QRect shown;
    modals.answers = {[&](QDialog& d) {
        owner = d.parentWidget();
        d.show();
        shown = d.frameGeometry();
        d.reject();
    }};
    form->tbtnSyncClick();
    EXPECT_EQ(owner, form.get());
    const QPoint off = shown.center() - form->frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 4) << "the dialog at " << shown.x() << "," << shown.y();
}

TEST_F(FormMainTest, CancellingTheListOfChangesSkipsTheFlashWrite)
{
    standIn({"WriteMain", "WriteConfig", "ExpressRead"});
    shellwindows::SetFactory("frmChanges", [] { return new QDialog; });
    reportLoggedOn();
    DataBase::Instance()->GetChangeList().Add(12);

    modals.answers = {[](QDialog& d) { d.reject(); }};
    form->SetDefaultConfigClick();
    EXPECT_EQ(ran, (std::vector<std::string>{"WriteMain", "ExpressRead"}));
    EXPECT_EQ(shownTexts(), QStringList{"Operation cancelled. Data was written to the SRAM, but no data has been "
                                        "written to the Flash."});

    ran.clear();
    modals.answers = {[](QDialog& d) { d.accept(); }};
    form->SetDefaultConfigClick();
    EXPECT_EQ(ran, (std::vector<std::string>{"WriteMain", "WriteConfig", "ExpressRead"}));
    DataBase::Instance()->GetChangeList().Clear();
    shellwindows::SetFactory("frmChanges", {});
}

TEST_F(FormMainTest, UnsentEditsAreWrittenOrDiscardedBeforeLogoffExitAndOpen)
{
    DataBase* db = DataBase::Instance();
    DatabasePoint* purge = db->GetPointById(10);  // "Purge Time", on the Global tab
    auto* box = form->findChild<TQLabeledEdit*>("ledPurgeTime");
    ASSERT_NE(box, nullptr);
    standIn({"Logoff", "ExpressRead"});
    // The unit takes what the pages store.
    standIn("WriteMain", [&] {
        form->SendToDatabase();
        purge->Receive(purge->ToString());
        purge->NotifyObservers();
    });
    const auto fromUnit = [&] {
        reportLoggedOn();
        box->RevertEdit();
        purge->Load("60");
        purge->SetFresh(true);
        purge->NotifyObservers();
        ran.clear();
        testenv::dialogs().clear();
    };
    const auto typed = [&] {
        fromUnit();
        form->PageControlMain()->setCurrentIndex(TfraAnalyzerGlobal::kDecl.tab);
        form->Frame(TfraAnalyzerGlobal::kDecl.tab)->setEnabled(true);
        box->Edit()->selectAll();
        QTest::keyClicks(box->Edit(), "45");
        ASSERT_EQ(box->Text(), "45");
        ran.clear();
    };
    const auto messages = [] { return testenv::dialogs().messageTexts(); };
    const QString question = "Not written to the unit: Global: Purge Time (s). Write them now?";

    // Nothing typed, nothing asked: not even for a value the page set itself.
    fromUnit();
    box->setText("61");
    box->MarkEdited();
    form->tbtnLogoffClick();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(ran, std::vector<std::string>{"Logoff"});

    const struct {
        QMessageBox::StandardButton answer;
        std::vector<std::string> ran;
        const char* shown;
        std::string pending;
    } cases[] = {
        {QMessageBox::Cancel, {}, "45", "60"},
        {QMessageBox::No, {"Logoff"}, "60", "60"},
        {QMessageBox::Yes, {"WriteMain", "Logoff"}, "45", "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        typed();
        testenv::dialogs().answerButton(c.answer);
        form->tbtnLogoffClick();
        EXPECT_EQ(shownTexts(), QStringList{question});
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(box->Text(), c.shown);
        EXPECT_EQ(db->GetPointText(10), c.pending);
        EXPECT_FALSE(purge->IsModified());
    }

    // Exit asks its own question first: a No to it keeps what was typed and asks nothing more,
    // and the next write sends it; a Cancel to the edits' question keeps it too.
    form->show();
    const QString exitQuestion = "Logging on status.\n\nContinue logging off and exit?";
    typed();
    testenv::dialogs().answerButton(QMessageBox::No);
    form->tbtnExitClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(shownTexts(), QStringList{exitQuestion});
    EXPECT_EQ(box->Text(), "45");
    form->tbtnWriteClick();
    EXPECT_EQ(db->GetPointText(10), "45");
    EXPECT_FALSE(box->HasUnsentEdit());

    typed();
    testenv::dialogs().answerButton(QMessageBox::Yes);
    testenv::dialogs().answerButton(QMessageBox::Cancel);
    form->tbtnExitClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(shownTexts(), (QStringList{exitQuestion, question}));
    EXPECT_EQ(box->Text(), "45");

    // Open asks once a file is chosen: a cancelled dialog loses nothing and asks nothing.
    typed();
    testenv::dialogs().answerText({});
    form->tbtnOpenClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(box->Text(), "45");
    EXPECT_TRUE(box->HasUnsentEdit());
    testenv::dialogs().answerText("missing.cfg");
    testenv::dialogs().answerButton(QMessageBox::Cancel);
    form->tbtnOpenClick();
    EXPECT_EQ(messages(), QStringList{question});
    EXPECT_EQ(box->Text(), "45");
    EXPECT_TRUE(ran.empty());
    box->RevertEdit();
    purge->DropEdit();
}

TEST_F(FormMainTest, ThePermanentWriteClickedDuringAPollDecidesOnTheWritesResult)
{
    std::string follows;
    standIn("WriteMain", [&] { follows = engine()->FindCommand("WriteMain")->GetParam(); });
    standIn("WriteConfig");
    bool armed = false;
    standIn("ExpressRead", [&] {
        if (std::exchange(armed, false))
            form->SetDefaultConfigClick();
    });
    reportLoggedOn();
    ran.clear();
    armed = true;
    form->tbtnPollClick();
    engine()->WaitUntilIdle();
    // The flash write and the read are left to the write, which runs only them after no refusal.
    EXPECT_EQ(ran, (std::vector<std::string>{"ExpressRead", "WriteMain"}));
    EXPECT_EQ(follows, "WriteConfig,ExpressRead");
}

TEST_F(FormMainTest, AWriteRevealsARefusedFactoryBoxWithoutAskingForTheCodeAgain)
{
    standIn("ExpressRead");
    reportLoggedOn();
    auto* factory = static_cast<TfraFactory*>(form->Frame(TfraFactory::kDecl.tab));
    modals.answers = {ScriptedModals::password("wirp")};
    form->PageControlMain()->setCurrentIndex(TfraFactory::kDecl.tab);
    DbTextEntry* entry = nullptr;
    QWidget* box = nullptr;
    for (QWidget* w : factory->findChildren<QWidget*>()) {
        auto* e = dynamic_cast<DbTextEntry*>(w);
        if (e && e->IsAttached() && (dbctl::isIntegerKind(e->Kind()) || e->Kind() == dbctl::PointKind::Float)) {
            entry = e;
            box = w;
            break;
        }
    }
    ASSERT_NE(entry, nullptr);
    entry->MarkEdited();
    box->setProperty("Text", "1,5");
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setText("1,5");
    entry->MarkEdited();
    form->PageControlMain()->setCurrentIndex(TfraWW::kDecl.tab);
    modals.captions.clear();
    testenv::dialogs().clear();
    EXPECT_EQ(form->SendToDatabase(), 1);
    EXPECT_TRUE(modals.captions.isEmpty()) << modals.captions.join(", ").toStdString();
    EXPECT_EQ(form->PageControlMain()->currentIndex(), TfraFactory::kDecl.tab);
    EXPECT_TRUE(box->isVisibleTo(factory));
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].endsWith(
        ": '1,5' is not a valid " + QString(entry->Kind() == dbctl::PointKind::Float ? "floating point" : "integer") +
        " value."))
        << shownTexts()[0].toStdString();
    EXPECT_FALSE(shownTexts()[0].contains(box->objectName()));
}

namespace {

// Every text the page shows: labels (a head broken over lines as one), captions, buttons, group
// titles, tabs and the names repeated frames give themselves.
QSet<QString> textsShownOn(QWidget* page)
{
    QSet<QString> shown;
    const auto add = [&](QString text) {
        text = controlplace::plainCaption(text.replace(QLatin1Char('\n'), QLatin1Char(' ')));
        if (!text.isEmpty())
            shown.insert(text);
    };
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w))
            add(group->title());
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        add(w->accessibleName());
        add(w->property("LabelCaption").toString());
        add(w->property(controlplace::kPlaceProperty).toString());
    }
    return shown;
}

// The parts of a name, split at the ": " outside brackets.
QStringList partsOfName(const QString& name)
{
    QStringList parts{QString()};
    int depth = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (depth == 0 && name.mid(i, 2) == QLatin1String(": ")) {
            parts << QString();
            ++i;
            continue;
        }
        parts.last() += c;
    }
    return parts;
}

}  // namespace

// Every box a technician may change is named in messages as the screen shows it: its page, the
// tabs and frames that hold it, then its caption, with what the screen shows to tell it apart where
// another box of the same place shows the same caption (the group that holds it, the head of its
// column), and the point's name in the register map only where nothing shown does. Every part of
// a name is on the page but a point's own name: Global's "Tag" is "Tag" (its point is "Unit
// Site"), a stream's "Gain Factor" is "Gain Factor" (its point "Gain").
TEST_F(FormMainTest, EveryEditableBoxIsNamedAsTheScreenShowsIt)
{
    for (int tab = 0; tab < form->PageControlMain()->count(); ++tab) {
        QWidget* page = form->Frame(tab);
        if (!page)
            continue;
        const QString pageName = controlplace::plainCaption(page->property(controlplace::kPageProperty).toString());
        const QSet<QString> shown = textsShownOn(page);
        QMap<QString, int> points;
        QMap<QString, QString> boxes;
        // The names that carry the register map's name of their point in brackets, without it.
        QMap<QString, QString> bracketed;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            auto* control = dynamic_cast<DbControl*>(w);
            // A box the page keeps hidden is on no screen.
            if (!control || !control->IsAttached() || qobject_cast<QLabel*>(w) || w->property("ReadOnly").toBool() ||
                w->isHidden())
                continue;
            const bool entry = dynamic_cast<DbTextEntry*>(w) != nullptr;
            const QString where = "tab " + QString::number(tab) + ": " + w->objectName();
            // The screen names the box: its label, a label naming it, or the name it was given.
            if (entry) {
                bool labelled = !w->property("LabelCaption").toString().trimmed().isEmpty() ||
                                !w->accessibleName().trimmed().isEmpty();
                for (const QLabel* label : w->parentWidget()->findChildren<QLabel*>())
                    labelled = labelled || label->buddy() == w || label->buddy() == w->focusProxy();
                EXPECT_TRUE(labelled) << where.toStdString() << " has no label";
            }
            const QString place = controlplace::placeOf(w);
            const QString point = QString::fromStdString(DataBase::Instance()->GetPointName(control->DbId()));
            ASSERT_TRUE(place.startsWith(pageName + ": ")) << where.toStdString() << ": " << place.toStdString();
            // Each part of the name, and what its brackets hold, is shown on the page, or ends the
            // point's own name (a box the screen gives no caption, one that shows a bit of a mask
            // the screen does not name).
            const QStringList parts = partsOfName(place.mid(pageName.size() + 2));
            for (int k = 0; k < parts.size(); ++k) {
                QString part = parts[k];
                const QString rest = QStringList(parts.mid(k)).join(QStringLiteral(": "));
                if (point.endsWith(rest))
                    break;
                static const QRegularExpression brackets(QStringLiteral("^(.*) \\(([^()]*)\\)$"));
                if (const auto match = brackets.match(part); match.hasMatch() && !shown.contains(part)) {
                    const QString inside = match.captured(2);
                    if (point.endsWith(inside) && !shown.contains(inside))
                        bracketed.insert(place, place.chopped(inside.size() + 3));
                    else
                        EXPECT_TRUE(shown.contains(inside))
                            << where.toStdString() << ": \"" << inside.toStdString() << "\" of \""
                            << place.toStdString() << "\" is not on the page";
                    part = match.captured(1);
                }
                EXPECT_TRUE(shown.contains(part)) << where.toStdString() << ": \"" << part.toStdString() << "\" of \""
                                                  << place.toStdString() << "\" is not on the page";
            }
            // No two boxes of a page go by the same name, but those of one point (the bits of one
            // mask, the two buttons of a switch).
            EXPECT_TRUE(!points.contains(place) || points.value(place) == control->DbId())
                << where.toStdString() << " and " << boxes.value(place).toStdString() << " are both \""
                << place.toStdString() << "\"";
            points.insert(place, control->DbId());
            boxes.insert(place, w->objectName());
        }
        // The register map's name is added only where another box would read alike without it.
        for (auto it = bracketed.cbegin(); it != bracketed.cend(); ++it) {
            const QString without = it.value();
            EXPECT_TRUE(std::any_of(points.keyBegin(), points.keyEnd(),
                                    [&](const QString& name) {
                                        return name != it.key() && (name == without || name.startsWith(without + " ("));
                                    }))
                << it.key().toStdString() << " reads alike to no other box";
        }
    }
    const auto placeOfBox = [&](int tab, const char* name) {
        QWidget* box = form->Frame(tab)->findChild<QWidget*>(name);
        return box ? controlplace::placeOf(box) : QString();
    };
    const int global = TfraAnalyzerGlobal::kDecl.tab;
    EXPECT_EQ(placeOfBox(global, "ledSite"), "Global: Tag");
    EXPECT_EQ(placeOfBox(global, "ledLocation"), "Global: Location");
    // Its row's caption under the column's head, not the map's "Alarm: High Tempurature: Limit".
    EXPECT_EQ(placeOfBox(global, "edAlarmSensorTempLimit"), "Global: HighTemp. (Degree C) (Limit)");
    EXPECT_EQ(placeOfBox(global, "ckAlarmSensorTemp"), "Global: HighTemp. (Degree C) (Enabled)");
    EXPECT_EQ(placeOfBox(global, "ckAlmSensorTempR1"), "Global: HighTemp. (Degree C) (Actions)");
    EXPECT_EQ(placeOfBox(global, "chkBypassTimeout"), "Global: Bypass Timeout: Enable");
    // The input's panel as its name's label calls it, not the map's "Discrete Input 1: Audit".
    EXPECT_EQ(placeOfBox(TfraIO::kDecl.tab, "DiscreteInputAudit1"), "Inputs-DRY: Discrete Input 1: Alarm");
    EXPECT_EQ(placeOfBox(TfraIO::kDecl.tab, "edDI1Name"), "Inputs-DRY: Discrete Input 1 Name");
    EXPECT_EQ(placeOfBox(TfraIO::kDecl.tab, "chkRunSelectorSNR1_1"), "Inputs-DRY: Discrete Input 1: Run Selector");
    EXPECT_EQ(placeOfBox(TfraOutput::kDecl.tab, "RelayName2"), "Outputs: Relays: Description (2)");
    EXPECT_TRUE(placeOfBox(6, "ledGainFactor").endsWith(": Gain Factor"))
        << placeOfBox(6, "ledGainFactor").toStdString();
}

#include "formmain_test.moc"

TEST_F(FormMainTest, TheChartsScaleIsAskedWithTheStartUpDialogWhichKeepsItsTexts)
{
    auto type = [](const QString& minimum, const QString& maximum, bool ok) {
        return [=](QDialog& d) {
            auto& dialog = static_cast<TfrmScaleDlg&>(d);
            dialog.ledMinY()->setText(minimum);
            dialog.ledMaxY()->setText(maximum);
            ok ? dialog.accept() : dialog.reject();
        };
    };
    modals.answers = {type("1.5", "7", true), type("2", "3", false)};
    EXPECT_EQ(form->AskScale(), std::make_optional(std::make_pair(QString("1.5"), QString("7"))));
    EXPECT_EQ(form->AskScale(), std::nullopt);
    EXPECT_EQ(modals.captions, (QStringList{"Set Scale for Y-axis", "Set Scale for Y-axis"}));
    auto* dialog = shellwindows::Get<TfrmScaleDlg>("frmScaleDlg");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ledMinY()->text(), "2");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FormMainTest, TabRunsFromTheToolBarIntoTheTabRowsAndThePageAndBack)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TAdvPageControl* pages = form->PageControlMain();
    QToolButton* exit = form->Button("tbtnExit");
    auto press = [](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QApplication::processEvents();
    };
    // The Analysis and Global pages: boxes to reach even while logged off.
    for (int page : {0, 5}) {
        pages->setCurrentIndex(page);
        // A button takes the focus only from the keyboard or a click: Exit is reached from the
        // tab rows, where the window rests it.
        pages->TabRows()->setFocus(Qt::OtherFocusReason);
        press(Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), exit);
        press(Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), pages->TabRows()) << page;
        press(Qt::NoModifier);
        QWidget* box = QApplication::focusWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(form->Frame(page)->isAncestorOf(box))
            << page << ": " << box->metaObject()->className() << " " << box->objectName().toStdString();
        // The tab rows keep Left and Right for the tabs.
        press(Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), pages->TabRows()) << page;
        QTest::keyClick(pages->TabRows(), Qt::Key_Right);
        EXPECT_EQ(pages->currentIndex(), page + 1);
        pages->setCurrentIndex(page);
        press(Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), exit) << page;
    }
    // And round again: on through the page to the tool bar's first button.
    QToolButton* logon = form->Button("tbtnLogon");
    int presses = 0;
    do
        press(Qt::NoModifier);
    while (QApplication::focusWidget() != logon && ++presses < 500);
    EXPECT_EQ(QApplication::focusWidget(), logon);
}

// The small dialogs are as wide as their captions, so the title bar shows each whole (they were
// cut to "Selec... de..." and "Update... Logon"): the bar's icon and its three buttons take about
// a hundred pixels beside the caption.
TEST(LogonDialogs, AreWideEnoughForTheirCaptions)
{
    TUpdModeDlg mode;
    TfrmLogon logon;
    for (QDialog* dialog : std::initializer_list<QDialog*>{&mode, &logon}) {
        dialog->adjustSize();
        QFont bold = dialog->font();
        bold.setBold(true);
        EXPECT_GT(dialog->width(), QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 100)
            << dialog->objectName().toStdString();
    }
}
// Every word of panel 0 reads whole at the window's default size and at its smallest: the file by
// its name after the outcome, the link's advice, the words that stay. The panel takes the whole
// line; the commands' text and the progress bar step aside only while a text needs their room.
TEST_F(FormMainTest, EveryStatusTextReadsWholeAtTheDefaultAndTheSmallestSize)
{
    const QList<QWidget*> panels = statuspanels::panels(form->statusBar());
    auto* panel = qobject_cast<QLabel*>(panels.value(0));
    ASSERT_NE(panel, nullptr);
    const QString advice = QString::fromLatin1(commstatus::linktext::kAnsweredLate).arg(3.1, 0, 'f', 1).arg(72);
    const QString texts[] = {
        advice,
        // The advice in full, where the Backoff Timer is set.
        QStringLiteral("The unit answered 3.1 s late: in Communications Setup, TimeOuts, set Backoff Timer to 72 "
                       "(ticks of 55 ms)."),
        QString::fromLatin1(unitholds::kFlashReached),
        QString::fromLatin1(commstatus::linktext::kNoisyLine),
        QStringLiteral("The write of the edits is complete."),
        QStringLiteral("Configuration successfully saved to file \"Demo Plant SRU line 2.cfg\""),
        QStringLiteral("Configuration loaded from file \"Demo Plant SRU line 2.cfg\""),
        QStringLiteral("Written into the unit, which reboots: configuration file \"Demo Plant SRU line 2.cfg\""),
    };
    for (const QSize size : {QSize(1020, 735), QSize(1009, 731)}) {
        form->resize(size);
        form->show();
        QApplication::processEvents();
        ASSERT_EQ(form->width(), size.width());
        // A command's last word stays in its own panel beside them ("Logoff Successful.").
        for (const char* special : {"", "Logoff Successful."}) {
            form->SetText("StatusLineSpecialPanel", special);
            for (const QString& text : texts) {
                form->TellOnFirstPanel(text);
                QApplication::processEvents();
                const int room = panel->contentsRect().width() - 2 * panel->margin() - std::max(panel->indent(), 0);
                EXPECT_GE(room, panel->fontMetrics().horizontalAdvance(text))
                    << text.toStdString() << " at " << size.width() << " x " << size.height();
                // The line ends at the window's edge: nothing beside the panels is left empty.
                QWidget* last = panels.last();
                EXPECT_EQ(last->mapTo(form.get(), QPoint(last->width(), 0)).x(), form->width());
            }
        }
        // A file's name too long for the panel gives up its middle: what happened to the file, the
        // name's start and its end (the date that tells files apart) read whole, all of it on
        // hovering.
        const QString names[] = {QStringLiteral("Hall 3 analyzer configuration before service 2026-11-30 08-15.cfg"),
                                 QString(120, QLatin1Char('x')) + QStringLiteral(" 2026-11-30.cfg")};
        for (const QString& name : names)
            for (const char* format :
                 {"Configuration successfully saved to file \"%1\"", "Configuration loaded from file \"%1\"",
                  "Written into the unit, which reboots: configuration file \"%1\""}) {
                const QString whole = QString::fromLatin1(format).arg(name);
                form->TellFileOnFirstPanel(QString::fromLatin1(format), name);
                QApplication::processEvents();
                const QString shown = form->StatusPanelText(0);
                const int room = panel->contentsRect().width() - 2 * panel->margin() - std::max(panel->indent(), 0);
                EXPECT_GE(room, panel->fontMetrics().horizontalAdvance(shown))
                    << shown.toStdString() << " at " << size.width() << " x " << size.height();
                EXPECT_TRUE(shown.startsWith(QString::fromLatin1(format).section('%', 0, 0) + name.left(3)))
                    << shown.toStdString();
                EXPECT_TRUE(shown.endsWith(name.right(14) + "\"")) << shown.toStdString();
                EXPECT_EQ(panel->toolTip(), whole);
                // Shortened only where the whole cannot read whole.
                EXPECT_EQ(shown == whole, room >= panel->fontMetrics().horizontalAdvance(whole)) << shown.toStdString();
            }
        // A change's word with the longest names a page shows reads whole, its outcome always, the
        // name it ends with shortened in its middle only where it must be.
        const unitholds::Settled longest{"Streams: Stream 4: Total Sulphur: Analog Output Override: Function (2)",
                                         unitholds::Hold::MayHold, unitholds::ReadBack::Failed, true};
        const std::string words[] = {
            unitholds::WordOfValue(longest),
            unitholds::WordOfCalibration(
                "The calibration of Analog Output 6",
                {"Voltage (Bypass Position)", unitholds::Hold::MayHold, unitholds::ReadBack::Failed}),
            unitholds::OfClockSync(unitholds::ReadBack::AsWritten, "12/31/2026 12:59:59 PM, day of the week 7").word,
            unitholds::WordOfRequest("The reset to factory defaults", unitholds::Hold::MayHold),
        };
        for (const std::string& word : words) {
            const QString whole = QString::fromStdString(word);
            form->TellChangeWord(whole);
            QApplication::processEvents();
            const QString shown = form->StatusPanelText(0);
            const int room = panel->contentsRect().width() - 2 * panel->margin() - std::max(panel->indent(), 0);
            EXPECT_GE(room, panel->fontMetrics().horizontalAdvance(shown)) << shown.toStdString();
            EXPECT_EQ(shown.section(": ", 0, 0), whole.section(": ", 0, 0)) << shown.toStdString();
            EXPECT_EQ(panel->toolTip(), whole);
        }
        // A short text leaves the others where they are.
        form->TellOnFirstPanel(QStringLiteral("The write of the edits is complete."));
        EXPECT_TRUE(panels.value(1)->isVisible());
        EXPECT_TRUE(panels.value(2)->isVisible());
        // A name too long for any panel shows its outcome and is cut at its end, whole on hovering.
        const QString longName =
            QStringLiteral("Configuration successfully saved to file \"%1.cfg\"").arg(QString(120, QLatin1Char('x')));
        form->TellOnFirstPanel(longName);
        EXPECT_EQ(panel->toolTip(), longName);
        EXPECT_FALSE(panels.value(1)->isVisible());
        const QImage picture = panel->grab().toImage();
        EXPECT_FALSE(picture.isNull());
    }
    form->SetText("StatusLineSpecialPanel", "");
}

// A word that stays (a write complete, a file saved) stays until the technician's next command,
// whatever the link says meanwhile: its words wait behind it, whole on hovering, and show once the
// next command has taken it away; a control's hint still shows while the pointer is on it.
TEST_F(FormMainTest, AWordThatStaysOutlastsTheLinksWordsUntilTheNextCommand)
{
    const auto tip = [&](const QString& text) {
        QStatusTipEvent event(text);
        QApplication::sendEvent(form.get(), &event);
    };
    const QString complete = QStringLiteral("The write of the edits is complete.");
    const QString repeated = QString::fromLatin1(commstatus::linktext::kRepeatedCopy);
    const QString advice = QString::fromLatin1(commstatus::linktext::kAnsweredLate).arg(2.8, 0, 'f', 1).arg(64);
    auto* panel = qobject_cast<QLabel*>(statuspanels::panels(form->statusBar()).value(0));
    ASSERT_NE(panel, nullptr);
    form->TellOnFirstPanel(complete);
    for (const QString& link : {repeated, QStringLiteral("The unit is not answering: try 1 of 2..."), advice}) {
        tip(link);
        for (int state : {2, 3, 1, 5, 0})
            sendMessage(form.get(), winmsg::WM_COMMSTATE, state);
        tip(QString());
        EXPECT_EQ(form->StatusPanelText(0), complete) << link.toStdString();
    }
    EXPECT_TRUE(panel->toolTip().startsWith(complete));
    // Another word that stays takes its place; the advice still waits behind it.
    const QString saved = QStringLiteral("Configuration successfully saved to file \"unit.cfg\"");
    form->TellOnFirstPanel(saved);
    EXPECT_EQ(panel->toolTip(), saved + "\n" + advice);
    form->TellOnFirstPanel(complete);
    tip(QStringLiteral("a hint"));
    EXPECT_EQ(form->StatusPanelText(0), complete) << "given its time first";
    QTest::qWait(commstatus::linktext::kShownMs + 200);
    tip(QStringLiteral("a hint"));
    EXPECT_EQ(form->StatusPanelText(0), "a hint");
    tip(QString());
    EXPECT_EQ(form->StatusPanelText(0), complete) << "back when the hint ends";
    // A box shown and closed meanwhile changes nothing of it.
    DialogService::warn(QStringLiteral("Error writing to database"));
    EXPECT_EQ(form->StatusPanelText(0), complete);

    // The technician's next command (a menu item) takes it away: what the link said last shows.
    form->MenuItem("About1")->trigger();
    EXPECT_EQ(form->StatusPanelText(0), advice);
    EXPECT_EQ(panel->toolTip(), advice);
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 1);
    EXPECT_EQ(form->StatusPanelText(0), advice) << "the advice stays until an exchange succeeds";
    sendMessage(form.get(), winmsg::WM_COMMPROGRESS, 1, 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return form->StatusPanelText(0).isEmpty(); }, commstatus::linktext::kShownMs + 2000));

    // Without a link word meanwhile, the next command (a tab the technician chooses) leaves the
    // panel to what it says itself; the program's own page changes are none.
    form->TellOnFirstPanel(complete);
    form->PageControlMain()->setCurrentIndex(TfraAnalyzerGlobal::kDecl.tab);
    EXPECT_EQ(form->StatusPanelText(0), complete);
    QTest::keyClick(form->PageControlMain()->TabRows(), Qt::Key_Right);
    EXPECT_EQ(form->StatusPanelText(0), QString());
}

// No window stays on top of a message box: the Wait window steps back while one is up, at the
// window's default and smallest size, and comes back after it only while its work still runs.
TEST_F(FormMainTest, TheWaitWindowStepsBackWhileAMessageBoxIsUp)
{
    TWait* wait = TWait::Instance();
    for (const QSize size : {QSize(1020, 735), QSize(1009, 731)}) {
        form->resize(size);
        form->show();
        QApplication::processEvents();
        auto& dialogs = testenv::dialogs();
        dialogs.clear();
        std::vector<bool> waitShown;
        dialogs.whileShowing([&](const ScriptedDialogService::Shown&) { waitShown.push_back(wait->isVisible()); });
        wait->ShowAnimated();
        DialogService::warn(QStringLiteral("Error writing to database"));
        EXPECT_TRUE(wait->isVisible()) << "its work still runs";
        // The work ends while the box is up: it does not come back.
        dialogs.whileShowing([&](const ScriptedDialogService::Shown&) {
            waitShown.push_back(wait->isVisible());
            wait->hide();
        });
        DialogService::warn(QStringLiteral("Communication error!"));
        EXPECT_FALSE(wait->isVisible());
        // Work that begins while a box is up shows its Wait window once the box has closed.
        dialogs.whileShowing([&](const ScriptedDialogService::Shown&) {
            wait->ShowAnimated();
            waitShown.push_back(wait->isVisible());
        });
        DialogService::instance()->openFileName(QStringLiteral("Open"), QString(), QStringLiteral("*.cfg"));
        DialogService::warn(QStringLiteral("Read error: No Response from unit."));
        EXPECT_TRUE(wait->isVisible());
        EXPECT_EQ(waitShown, (std::vector<bool>{false, false, false})) << size.width();
        for (const ScriptedDialogService::Shown& shown : dialogs.shown())
            EXPECT_TRUE(shown.onTop.isEmpty())
                << shown.text.toStdString() << ": " << shown.onTop.join(", ").toStdString();
        wait->hide();
        dialogs.clear();
    }
}

// A logon that fails at a late unit: the link's advice, told during the logon, reads whole after
// the "Communication error!" box, which no Wait window covered, and stays until an exchange
// succeeds.
TEST_F(FormMainTest, TheAdviceOfAFailedLogonReadsWholeAfterItsBox)
{
    const QString advice = QString::fromLatin1(commstatus::linktext::kAnsweredLate).arg(3.1, 0, 'f', 1).arg(72);
    form->resize(1009, 731);
    form->show();
    bool waitShown = false;
    standIn("Logon", [&] {
        waitShown = TWait::Instance()->isVisible();
        QStatusTipEvent tip(advice);
        QApplication::sendEvent(form.get(), &tip);
        form->SetText("StatusLineSpecialPanel", "Reading All...");
        DialogService::showMessage("Communication error!");
        form->SetState("tbtnLogon", true);
        form->SetText("StatusLineSpecialPanel", "Logon error.");
        sendMessage(form.get(), winmsg::WM_COMMSTATE, 0);
        form->SetText("StatusLineSpecialPanel", "");
    });
    form->tbtnLogonClick();
    ASSERT_TRUE(waitShown) << "the logon shows its Wait window";
    const std::vector<ScriptedDialogService::Shown>& shown = testenv::dialogs().shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Communication error!");
    EXPECT_TRUE(shown.back().onTop.isEmpty()) << shown.back().onTop.join(", ").toStdString();
    EXPECT_FALSE(TWait::Instance()->isVisible());
    auto* panel = qobject_cast<QLabel*>(statuspanels::panels(form->statusBar()).value(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(form->StatusPanelText(0), advice);
    const int room = panel->contentsRect().width() - 2 * panel->margin() - std::max(panel->indent(), 0);
    EXPECT_GE(room, panel->fontMetrics().horizontalAdvance(advice));
    sendMessage(form.get(), winmsg::WM_COMMSTATE, 1);
    EXPECT_EQ(form->StatusPanelText(0), advice);
}
