// Off line, the pages' controls that act on the unit say so before anything else and leave nothing
// behind; a second "Poll Page Once" does not queue a second read. Against the emulated unit through
// the real libraries.
#include "pagefixture.h"

#include "analoginputpage.h"
#include "archiveviewer.h"
#include "auditgrid.h"
#include "auditpage.h"
#include "auditview.h"
#include "boardtester.h"
#include "commportspage.h"
#include "discreteinputpage.h"
#include "factorypage.h"
#include "globalpage.h"
#include "memoryframes.h"
#include "modbuspage.h"
#include "outputpage.h"
#include "streamspage.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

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
