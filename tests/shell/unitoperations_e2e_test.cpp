// The main window's tool bar and menus acting on the emulated unit through the real libraries,
// over loopback TCP: the writes, the flash write and reboot, the actions, the clock and a silent
// unit.
#include "formmainfixture.h"
#include "unitlinkfixture.h"

#include "commportspage.h"
#include "communications.h"
#include "database.h"
#include "dbtextentry.h"
#include "globalpage.h"
#include "logoncommands.h"
#include "pollcommands.h"
#include "startup.h"
#include "timestamptoken.h"
#include "unitemulator.h"
#include "unitmodel.h"
#include "writecommands.h"

#include <QDialog>
#include <QLabel>
#include <QTest>

namespace {

// Counts how often the flash status was asked for during a permanent write.
constexpr int kFlashStatus = 0x0A;
constexpr int kPurgeTime = 10;  // a writable 16-bit point

// Each test starts logged on to the emulated unit, with no dialogs recorded and the unit's
// received-message counts cleared.
class UnitOperations : public FormMainFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startUnitOnLoopback(emulator, unit));
        // Short poll and settle delays keep the logon and the writes quick. TearDown puts both
        // back to their defaults.
        WriteConfigCommand::SetPollDelay(10);
        FormMainFixture::SetUp();
        // The logon opens two modals in turn. The first is answered by pressing btnUpdate, the
        // second by giving a password.
        modals.answers = {ScriptedModals::press("btnUpdate"), ScriptedModals::password("qe$3916")};
        form->tbtnLogonClick();
        // After a successful logon this flag reads false. If it does not, the failure message
        // lists every text the logon showed.
        ASSERT_FALSE(form->GetBool("LoggingOn")) << shownTexts().join(" | ").toStdString();
        testenv::dialogs().clear();
        unit->clearReceived();
    }

    void TearDown() override
    {
        FormMainFixture::TearDown();
        LogonCommand::SetSettleDelay(LogonCommand::kSettleMs);
        WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);
        // These globals are set by the reboot and stop paths. Clearing them keeps one test's
        // reboot from reaching the next test.
        StopPolling = false;
        RestartRequested = false;
        // The emulator is dropped only after the window is torn down, so the unit outlives the
        // window.
        emulator.reset();
    }

    QString statusText() const { return form->findChild<QLabel*>("StatusLineSpecialPanel")->text(); }

    UnitModel* unit = nullptr;
    std::unique_ptr<UnitEmulator> emulator;
};

}  // namespace

TEST_F(UnitOperations, APermanentWriteOnThePortsPageStoresTheFlashAndRebootsTheUnit)
{
    // The changes window is built as a bare QDialog that the scripted modal accepts. The factory
    // is cleared at the end of the test.
    shellwindows::SetFactory("frmChanges", [] { return new QDialog; });
    form->PageControlMain()->setCurrentIndex(TfraCommPorts::kDecl.tab);
    DataBase* db = DataBase::Instance();
    ASSERT_TRUE(db->SetPointTextChecked(kPurgeTime, "45"));
    // Two busy polls and then a finished one mean the flash status is asked for three times, as
    // checked below.
    unit->setFlashBusyPolls(2);
    modals.answers = {[](QDialog& d) { d.accept(); }};
    // Acknowledges the reboot message that follows the flash write.
    testenv::dialogs().answerButton(QMessageBox::Ok);

    form->SetDefaultConfigClick();

    EXPECT_EQ(unit->value(kPurgeTime).toInt(), 45);
    EXPECT_EQ(unit->counters().flashWrites, 1);
    EXPECT_EQ(unit->receivedCount(kFlashStatus), 3);
    ASSERT_EQ(shownTexts().size(), 1) << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(shownTexts()[0].startsWith("Changing the port setting requires the analyzer to be rebooted.\n"));
    EXPECT_EQ(unit->counters().reboots, 1);
    // After the reboot the flag reads true, the logged-off state.
    EXPECT_TRUE(form->GetBool("LoggingOn")) << "logged off for the reboot";
    EXPECT_TRUE(RestartRequested);
    shellwindows::SetFactory("frmChanges", {});
}

TEST_F(UnitOperations, AFlashThatFailsToFinishNeverRebootsTheUnit)
{
    form->PageControlMain()->setCurrentIndex(TfraCommPorts::kDecl.tab);
    UnitModel::MessageFault reject;
    // The unit rejects a message of this request type, so the configuration write fails before any
    // flash write or reboot.
    reject.requestType = 0x08;
    reject.kind = UnitModel::MessageFault::Kind::Reject;
    unit->addFault(reject);

    form->SetDefaultConfigClick();

    ASSERT_EQ(shownTexts().size(), 1) << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(shownTexts()[0].startsWith(" Write Config. fail!\n"));
    EXPECT_EQ(unit->counters().reboots, 0);
    EXPECT_FALSE(form->GetBool("LoggingOn"));
    EXPECT_FALSE(RestartRequested);
    // After the failure the page control is enabled again and the status line is empty, so the
    // window can be used again.
    EXPECT_TRUE(form->PageControlMain()->isEnabled());
    EXPECT_EQ(statusText(), "");
}

TEST_F(UnitOperations, TheOperationButtonsWriteTheirRequestPoints)
{
    form->tbtnTapeAdvanceClick();
    form->tbtnAcknowledgeClick();
    form->Button("tbtnBypass")->setChecked(true);
    form->tbtnBypassClick();
    // Each button writes 1 to its own point: 331 for the tape advance, 329 for the acknowledge and
    // 330 for the bypass. Unchecking the bypass sets 330 back to 0.
    EXPECT_EQ(unit->value(331).toInt(), 1);
    EXPECT_EQ(unit->value(329).toInt(), 1);
    EXPECT_EQ(unit->value(330).toInt(), 1);
    form->Button("tbtnBypass")->setChecked(false);
    form->tbtnBypassClick();
    EXPECT_EQ(unit->value(330).toInt(), 0);
    EXPECT_EQ(statusText(), "");
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
}

// Over TCP the tape advance goes once: a unit that does not answer it is told as one that may
// have taken it (it did not: the line was silent).
TEST_F(UnitOperations, ASilentUnitIsReportedAndNothingIsSaidSubmitted)
{
    // With no answer to either send, the action shows only error text 23, the point stays 0 and
    // the window stays logged on.
    emulator->silence(2);  // both sends of the request
    form->tbtnTapeAdvanceClick();
    EXPECT_EQ(shownTexts(), QStringList{Communications::Instance()->GetErrorText(23)});
    EXPECT_EQ(unit->value(331).toInt(), 0);
    EXPECT_FALSE(form->GetBool("LoggingOn")) << "a failed action does not log off";
}

TEST_F(UnitOperations, TheClockButtonSetsTheUnitsClockAndDayOfWeek)
{
    // Saturday 4 May 2024, 12:00:00.
    const std::uint32_t token = *timestamp::fromDateAndTime(QDate(2024, 5, 4), QTime(12, 0, 0));
    shellwindows::SetFactory("TimeSyncDlg", [token] {
        auto* dialog = new QDialog;
        dialog->setProperty("TimestampToken", token);
        return dialog;
    });
    modals.answers = {[](QDialog& d) { d.accept(); }};
    form->tbtnSyncClick();
    // The clock reaches point 388 as a timestamp. Point 460 gets the day of the week, which is 7
    // for this Saturday.
    const auto written = static_cast<std::uint32_t>(unit->value(388).toLongLong());
    EXPECT_GE(written, token);
    EXPECT_LE(written, token + 5) << "corrected by the write's delay, a few seconds at most";
    EXPECT_EQ(unit->value(460).toInt(), 7);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    shellwindows::SetFactory("TimeSyncDlg", {});
}

TEST_F(UnitOperations, TheRebootMenuRebootsTheUnitAndLogsOff)
{
    form->mnuRebootClick();
    EXPECT_EQ(
        shownTexts(),
        QStringList{"The analyzer will reboot. The GUI will LOG OFF.\nWhen analyzer is ready, please LOG ON again."});
    EXPECT_EQ(unit->counters().reboots, 1);
    EXPECT_TRUE(form->GetBool("LoggingOn"));
}

TEST_F(UnitOperations, AnUnsentEditOutlivesThePagesReadsAndGoesWithTheNextWrite)
{
    const int before = unit->value(kPurgeTime).toInt();
    ASSERT_NE(before, 45);
    form->PageControlMain()->setCurrentIndex(TfraAnalyzerGlobal::kDecl.tab);
    auto* purge = form->findChild<TQLabeledEdit*>("ledPurgeTime");
    ASSERT_NE(purge, nullptr);
    // Ctrl+A selects the old text so the typed 45 replaces it. Return ends the edit without
    // writing it to the unit.
    QTest::keyClick(purge->Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(purge->Edit(), "45");
    QTest::keyClick(purge->Edit(), Qt::Key_Return);

    // A tab round trip (the page's entry read) and the Poll button read the unit again.
    form->PageControlMain()->setCurrentIndex(TfraCommPorts::kDecl.tab);
    form->PageControlMain()->setCurrentIndex(TfraAnalyzerGlobal::kDecl.tab);
    form->tbtnPollClick();
    // The edit keeps 45 through both reads, while the unit still holds its old value.
    EXPECT_EQ(purge->Text(), "45");
    EXPECT_EQ(unit->value(kPurgeTime).toInt(), before);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();

    // The Write button sends the pending edit, and the field still shows 45 afterwards.
    form->tbtnWriteClick();
    EXPECT_EQ(unit->value(kPurgeTime).toInt(), 45);
    EXPECT_EQ(purge->Text(), "45");
}
