// Off line, the pages' controls that act on the unit say so before anything else and leave nothing
// behind; a second "Poll Page Once" does not queue a second read. Against the emulated unit through
// the real libraries.
#include "pagefixture.h"

#include "analoginputpage.h"
#include "analysispage.h"
#include "archiveviewer.h"
#include "auditgrid.h"
#include "auditpage.h"
#include "auditview.h"
#include "boardtester.h"
#include "commportspage.h"
#include "dbdisplays.h"
#include "dbtextentry.h"
#include "discreteinputpage.h"
#include "factorypage.h"
#include "globalpage.h"
#include "iostatuspage.h"
#include "lamps.h"
#include "memoryframes.h"
#include "modbuspage.h"
#include "outputpage.h"
#include "streamspage.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

namespace {

constexpr int kGlobalTab = 5;
constexpr int kReadEntries = 0x32;

const QString kLogonFirst = QStringLiteral("Please logon first, then do this.");

class PageControls : public PageWithUnit {
protected:
    QWidget* page(int tab) const { return form->Frame(tab); }

    // Enters a tab off line and lets its caution box go by.
    void enterOffLine(int tab)
    {
        enterTab(tab);
        testenv::dialogs().clear();
    }
};

// Every control that reaches the unit when logged on, by page and name.
struct OffLineControl {
    int tab;
    const char* names;             // a pattern of object names
    const char* within = nullptr;  // the group the controls sit in, when the names alone are too wide
};

}  // namespace

// Off line, each control that writes to the unit, reads from it or asks it for a run says "Please
// logon first, then do this." before it asks anything, a switch does not stay flipped, a download
// on the screen stays, and nothing of it reaches the unit at the next logon.
TEST_F(PageControls, OffLineEveryControlThatNeedsTheUnitSaysSoAndLeavesNothing)
{
    // The factory page shows its controls once its access code was given.
    enterTab(TfraCommPorts::kDecl.tab);
    modals.answers = {ScriptedModals::password("wirp")};
    enterTab(TfraFactory::kDecl.tab);

    const OffLineControl controls[] = {
        {TfraArchiveViewer::kDecl.tab, "^btnReadFromUnit$"},
        {TfrmAudit::kDecl.tab, "^btnReadAudit$"},
        {TfraAnalyzerStreams::kDecl.tab, "^btnRequest$"},
        {TfraAnalyzerGlobal::kDecl.tab, ".", "gbGlobalAlarms"},
        {TfraAnalyzerGlobal::kDecl.tab, "^btnTapeLengthReset$"},
        {TfraIO::kDecl.tab, "^(chkDIEnable|DiscreteInputAudit|PolarityOn|PolarityOff)\\d$"},
        {TfraIO::kDecl.tab, "^chkRunSelectorS(NR|TS|RR|RR2|ZR|CR)\\d_\\d$"},
        {TfraIO::kDecl.tab, "^chkDIA[RS]\\d_\\d$"},
        {TfrmInput2::kDecl.tab, "^(chkDIEnable|DiscreteInputAudit|PolarityOn|PolarityOff)\\d$"},
        {TfrmInput2::kDecl.tab, "^chkRunSelectorS(NR|TS|RR|RR2|ZR|CR)\\d_\\d$"},
        {TfrmInput2::kDecl.tab, "^chkDIA[RS]\\d_\\d$"},
        {TfraOutput::kDecl.tab, "^btnLatch\\d+$"},
        {TfrAnalogInputs::kDecl.tab, "^btnCalibrateAI\\d$"},
        {TfraFactory::kDecl.tab, "^(butWriteConfigFlash|btnWipe|btnWipeLog|LowTape|btnCalibrateAS\\d)$"},
        {TfraFactory::kDecl.tab, "^btn(Up|Down)$"},
        {TfraModbus::kDecl.tab, "^btnLoadModbus$"},
        {TfraBoardTester::kDecl.tab, "^DirectControlEnable$"},
    };

    int pressed = 0;
    for (const OffLineControl& control : controls) {
        enterOffLine(control.tab);
        QWidget* root = page(control.tab);
        ASSERT_NE(root, nullptr) << control.tab;
        if (control.within)
            root = root->findChild<QGroupBox*>(control.within);
        ASSERT_NE(root, nullptr) << control.within;
        const QRegularExpression names(QString::fromLatin1(control.names));
        int found = 0;
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>(names)) {
            if (!button->isEnabled())
                continue;
            ++found;
            SCOPED_TRACE((QString::number(control.tab) + " " + button->objectName()).toStdString());
            const bool checkedBefore = button->isChecked();
            testenv::dialogs().clear();
            // A question, were one asked first, would be agreed to.
            testenv::dialogs().answerButton(QMessageBox::Yes);
            button->click();
            settle();
            ASSERT_EQ(messages(), QStringList{kLogonFirst});
            EXPECT_EQ(button->isChecked(), checkedBefore);
            EXPECT_EQ(engine()->GetQueueCount(), 0);
        }
        EXPECT_GT(found, 0) << control.names;
        pressed += found;
    }
    EXPECT_GT(pressed, 100);

    testenv::dialogs().clear();
    enterTab(kGlobalTab);
    logOn();
    settle();
    // Written at once, a run asked for, a latch cleared, a wipe: nothing of it went at the logon.
    for (const int type : {0x04, 0x06, 0x08, 0x0E, 0x26, 0x0C, 0x34, 0x36})
        EXPECT_EQ(unit->receivedCount(type), 0) << type;
    EXPECT_EQ(unit->counters().archiveWipes, 0);
    EXPECT_EQ(unit->counters().eventWipes, 0);
    EXPECT_EQ(unit->counters().factoryDefaults, 0);
}

// The event log read from the unit stays on the screen when "Read from Analyzer" is pressed off line.
TEST_F(PageControls, OffLineTheEventLogsReadKeepsTheDownloadedEvents)
{
    memoryframes::Plan plan;
    plan.records = 40;
    unit->setEvents(memoryframes::events(plan));
    logOn();
    enterTab(TfrmAudit::kDecl.tab);
    auto* events = qobject_cast<TfrmAudit*>(page(TfrmAudit::kDecl.tab));
    ASSERT_NE(events, nullptr);
    auto* read = events->findChild<QAbstractButton*>("btnReadAudit");
    read->click();
    settle();
    const int rows = events->View()->Model()->rowCount();
    ASSERT_GT(rows, 0);

    form->tbtnLogoffClick();
    settle();
    testenv::dialogs().clear();
    read->click();
    settle();
    EXPECT_EQ(messages(), QStringList{kLogonFirst});
    EXPECT_EQ(events->View()->Model()->rowCount(), rows);
}

// A second "Poll Page Once" while the first read still waits its turn adds no second read: at a
// far site each page read is long.
TEST_F(PageControls, PollPageOnceWaitingIsNotQueuedTwice)
{
    logOn();
    enterTab(kGlobalTab);
    settle();
    // A read holds the link while the presses arrive: the first press's read waits behind it.
    emulator->setTurnaroundMs(300);
    int added = -1;
    int addedByAThird = -1;
    QTimer::singleShot(50, form.get(), [&] {
        const int before = engine()->GetQueueCount();
        form->tbtnPollClick();
        form->tbtnPollClick();
        added = engine()->GetQueueCount() - before;
        form->tbtnPollClick();
        addedByAThird = engine()->GetQueueCount() - before;
    });
    engine()->ExecuteCommandAndWait("ExpressRead", "");
    settle();
    emulator->setTurnaroundMs(0);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(addedByAThird, 1);
    // Idle again, a press reads the page at once.
    unit->clearReceived();
    form->tbtnPollClick();
    settle();
    EXPECT_GT(unit->receivedCount(kReadEntries), 0);
}

namespace {

// Every lamp of every page that shows a point of the unit, by its page and name, with what it
// shows now.
struct LampShown {
    QString name;
    QImage picture;
    bool on = false;
};
std::map<TQImage*, LampShown> pageLamps(TFormMain& form)
{
    std::map<TQImage*, LampShown> shown;
    for (int tab = 0; tab < form.PageControlMain()->count(); ++tab)
        for (TQImage* lamp : form.Frame(tab)->findChildren<TQImage*>())
            if (lamp->IsBound())
                shown[lamp] = {form.Frame(tab)->objectName() + "." + lamp->objectName(), lamp->pixmap().toImage(),
                               lamp->IsOn()};
    return shown;
}

}  // namespace

// However the program goes off line, every lamp that showed the unit's state goes back to how it
// showed before the first logon (the System Alarm lamps grey among them), with the indicators that
// go with them; at the next logon they show the unit again.
TEST_F(PageControls, OffLineEveryLampShowsAsBeforeTheFirstLogon)
{
    // A unit with its alarm, outputs, latches and inputs on, running stream 3.
    ASSERT_TRUE(unit->setValue(407, true));
    ASSERT_TRUE(unit->setValue(380, 0xFFFF));
    for (int id : {410,  411,  412,  413, 414, 415, 1129, 1130, 1131, 1132, 1133,
                   1134, 1135, 1136, 373, 374, 375, 376,  1125, 1126, 1127, 1128})
        ASSERT_TRUE(unit->setValue(static_cast<std::uint16_t>(id), true)) << id;
    ASSERT_TRUE(unit->setValue(392, 2));

    const std::map<TQImage*, LampShown> neverRead = pageLamps(*form);
    auto* status = qobject_cast<TfrmIOStatus*>(form->Frame(TfrmIOStatus::kDecl.tab));
    auto* analysis = qobject_cast<TfraWW*>(form->Frame(TfraWW::kDecl.tab));
    ASSERT_NE(status, nullptr);
    ASSERT_NE(analysis, nullptr);
    const QStringList systemAlarms = {"frmIOStatus.QImage1", "fraWW.QImage1", "frmAlarm.SystemAlarm"};
    auto lamp = [&](const QString& frameAndName) {
        const QString frame = frameAndName.section('.', 0, 0);
        for (int tab = 0; tab < form->PageControlMain()->count(); ++tab)
            if (form->Frame(tab)->objectName() == frame)
                return form->Frame(tab)->findChild<TQImage*>(frameAndName.section('.', 1));
        return static_cast<TQImage*>(nullptr);
    };
    auto caption = [&](const char* name) { return status->findChild<QLabel*>(name)->text(); };
    // The analog values in their white boxes: blank off line, as nothing the unit holds now.
    auto values = [&] {
        QStringList texts;
        for (int n = 1; n <= 6; ++n)
            texts << status->findChild<TQLabeledEdit*>(QStringLiteral("edtAO%1Desc").arg(n))->Edit()->text();
        for (int n = 1; n <= 4; ++n)
            texts << status->findChild<QLineEdit*>(QStringLiteral("edAIR%1").arg(n))->text();
        return texts;
    };
    auto banner = [&] { return analysis->findChild<QLabel*>("labStream3"); };

    const std::pair<const char*, std::function<void()>> waysOffLine[] = {
        {"Logoff", [&] { form->tbtnLogoffClick(); }},
        {"a read that failed",
         [&] {
             emulator->injectFault({UnitEmulator::Fault::Kind::Reject}, 20);
             form->tbtnPollClick();
             settle();
             emulator->clearFaults();
         }},
    };
    for (const auto& [way, goOffLine] : waysOffLine) {
        SCOPED_TRACE(way);
        logOn();
        settle();
        int lit = 0;
        for (const auto& [image, shown] : pageLamps(*form))
            lit += shown.picture != neverRead.at(image).picture;
        EXPECT_GT(lit, 60);
        for (const QString& name : systemAlarms)
            EXPECT_EQ(lamp(name)->pixmap().toImage(), lamps::system(lamps::SystemRed).toImage()) << name.toStdString();
        EXPECT_EQ(caption("labACPower"), "AC Power Connected");
        EXPECT_TRUE(banner()->isVisibleTo(analysis));
        EXPECT_EQ(values().filter(QRegularExpression("\\d")).size(), 10) << values().join(" | ").toStdString();

        goOffLine();
        settle();
        ASSERT_TRUE(form->GetBool("LoggingOn"));
        for (const auto& [image, shown] : pageLamps(*form)) {
            EXPECT_TRUE(shown.picture == neverRead.at(image).picture) << shown.name.toStdString();
            EXPECT_FALSE(shown.on) << shown.name.toStdString();
        }
        for (const QString& name : systemAlarms)
            EXPECT_EQ(lamp(name)->pixmap().toImage(), lamps::system(lamps::SystemBlueGrey).toImage())
                << name.toStdString();
        EXPECT_EQ(caption("labACPower"), "AC Power Status");
        EXPECT_EQ(caption("labDCPower"), "DC Power Status");
        EXPECT_FALSE(banner()->isVisibleTo(analysis));
        EXPECT_EQ(values(), QStringList(10, QString())) << values().join(" | ").toStdString();
        testenv::dialogs().clear();
    }
}
