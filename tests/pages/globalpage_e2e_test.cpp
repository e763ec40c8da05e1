// The Global tab in the main window, logged on to the emulated unit: what it reads, and the
// alarm boxes' writes as the unit receives them.
#include "pagefixture.h"

#include "communications.h"
#include "database.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "globalpage.h"
#include "pointids.h"
#include "proxyfixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

namespace {

constexpr int kGlobalPageTab = 5;
constexpr int kGlobalWriteEntry = 0x04;

class GlobalTab : public PageWithUnit {
protected:
    TfraAnalyzerGlobal* page() const { return qobject_cast<TfraAnalyzerGlobal*>(form->Frame(kGlobalPageTab)); }
    template <typename T>
    T* child(const char* name) const
    {
        T* w = page()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

// The Global tab behind a gateway (the emulated unit behind a simulated line).
class GlobalTabBehindGateway : public PageWithUnitBehindProxy {
protected:
    GlobalTabBehindGateway() : PageWithUnitBehindProxy("10") {}

    TfraAnalyzerGlobal* page() const { return qobject_cast<TfraAnalyzerGlobal*>(form->Frame(kGlobalPageTab)); }
    QLineEdit* line(const char* name) const
    {
        QWidget* box = page()->findChild<QWidget*>(name);
        EXPECT_NE(box, nullptr) << name;
        if (auto* labeled = qobject_cast<TQLabeledEdit*>(box))
            return labeled->Edit();
        return qobject_cast<QLineEdit*>(box);
    }
};

}  // namespace

TEST_F(GlobalTab, ShowsTheUnitsSettingsAndWritesARelayClickAsTheWholeMask)
{
    ASSERT_TRUE(unit->setValue(303, 0x8103));
    ASSERT_TRUE(unit->setValue(284, 1234));
    ASSERT_TRUE(unit->setValue(20, 1));
    logOn();
    enterTab(kGlobalPageTab);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(DataBase::Instance()->expressScan.GetPage(), 2);
    EXPECT_EQ(child<TQLabeledEdit>("RidovazVer")->Text(), "01040809");
    EXPECT_EQ(child<TQLabeledEdit>("edtBypassTimeoutActions")->Text(), "1.23399996757507");
    EXPECT_EQ(form->StreamDisp()->text(), "2-STREAMS");
    EXPECT_TRUE(child<TQCheckBox>("LowTempAction2")->isChecked());

    unit->clearReceived();
    child<TQCheckBox>("LowTempAction3")->click();
    waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    EXPECT_EQ(unit->receivedCount(kGlobalWriteEntry), 1);
    EXPECT_EQ(unit->value(303).toLongLong(), 0x8107);
}

TEST_F(GlobalTab, AnEnabledAlarmLocksItsActionsOnlyWhenTheUnitTookTheWrite)
{
    logOn();
    enterTab(kGlobalPageTab);
    auto* enable = child<TQCheckBox>("ckAlarmBatt");
    auto* relay = child<TQCheckBox>("ckAlmBattR1");

    UnitModel::MessageFault reject;
    reject.requestType = kGlobalWriteEntry;
    reject.kind = UnitModel::MessageFault::Kind::Reject;
    unit->addFault(reject);
    enable->click();
    waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    EXPECT_TRUE(relay->isEnabled()) << "the unit refused the write";
    EXPECT_FALSE(unit->value(11).toBool());
    // The box shows the unit's value again, and nothing is left for a later write to send.
    EXPECT_FALSE(enable->isChecked());
    EXPECT_FALSE(DataBase::Instance()->GetPointById(11)->IsModified());

    enable->click();
    waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    EXPECT_TRUE(unit->value(11).toBool());
    EXPECT_FALSE(relay->isEnabled());
}

TEST_F(GlobalTab, TheClockDialogsManualTokenReachesTheUnitsClock)
{
    logOn();
    modals.answers = {[](QDialog& d) {
        auto* option = d.findChild<QWidget*>("rgSyncOption");
        option->findChildren<QRadioButton*>()[1]->click();
        d.findChild<QDateEdit*>("dtDate")->setDate(QDate(2030, 1, 2));
        d.findChild<QTimeEdit*>("dtTime")->setTime(QTime(3, 4, 5));
        d.findChild<QPushButton*>("btnOk")->click();
    }};
    form->tbtnSyncClick();
    waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    EXPECT_EQ(modals.captions.back(), "Set Analyzer Date & Time");
    // The command corrects for the time the write takes: compare down to the minute.
    const auto clock = static_cast<std::uint32_t>(unit->value(388).toLongLong());
    const std::uint32_t chosen = (30u << 26) | (1u << 22) | (2u << 17) | (3u << 12) | (4u << 6) | 5u;
    EXPECT_EQ(clock >> 6, chosen >> 6) << shownTexts().join(" | ").toStdString();
    // Its clock points read back, the unit's clock shows the time set.
    EXPECT_TRUE(form->StatusPanelText(0).startsWith("Read back as set: the unit's clock, 1/2/2030 3:04:"))
        << form->StatusPanelText(0).toStdString();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();

    // Cancel sends nothing.
    unit->clearReceived();
    modals.answers = {ScriptedModals::press("btnCancel")};
    form->tbtnSyncClick();
    waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    EXPECT_EQ(unit->receivedCount(kGlobalWriteEntry), 0);
}

// An alarm enable box whose write the unit answers but does not carry out, or refuses: its
// read-back names the point and the box shows what the unit holds, unchecked. A refusal says only
// that the unit refused a write: the read-back says which.
TEST_F(GlobalTab, AnAlarmEnableTheUnitDoesNotTakeIsNamedByItsReadBackAndUnchecked)
{
    logOn();
    enterTab(kGlobalPageTab);
    auto* enable = child<TQCheckBox>("ckAlarmBatt");
    // Named as its page shows it: the box's caption ("Alarm: Battery: Enable" in the register map).
    const QString asItWas = "Read back, the unit holds Global: RTC Battery as it was.";
    struct Case {
        const char* what;
        UnitModel::MessageFault::Kind kind;
        QString told;
    };
    const Case cases[] = {
        {"answered, not carried out", UnitModel::MessageFault::Kind::Drop, asItWas},
        {"refused", UnitModel::MessageFault::Kind::Reject,
         Communications::Instance()->GetErrorText(3) + "\nThe unit refused a write of this change.\n" + asItWas},
    };
    // What the read-back found stays on the status line, as a write's end does.
    const QString notTaken = "Not taken, read back as it was: Global: RTC Battery.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::dialogs().clear();
        unit->clearReceived();
        unit->addFault({kGlobalWriteEntry, c.kind});
        enable->click();
        waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
        EXPECT_FALSE(unit->value(pid::AlarmBatteryEnable).toBool());
        EXPECT_FALSE(enable->isChecked()) << "the box shows what the unit holds";
        EXPECT_EQ(shownTexts(), QStringList{c.told});
        EXPECT_EQ(form->StatusPanelText(0), notTaken);
        EXPECT_GE(unit->receivedCount(0x32), 1) << "read back";
        EXPECT_FALSE(DataBase::Instance()->GetPointById(pid::AlarmBatteryEnable)->IsModified());
    }
    // Taken, the box stays checked and nothing is said.
    testenv::dialogs().clear();
    enable->click();
    waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    EXPECT_TRUE(unit->value(pid::AlarmBatteryEnable).toBool());
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(form->StatusPanelText(0), "Read back as written: Global: RTC Battery.");
}

// A Write of three edits through a gateway that copies each write's confirmation 0.1 s late, the
// unit refusing the second: whichever write each answer is taken for, the read-back alone names a
// point. The refused point is named, as it was, its typed value kept to be written again; one the
// unit took is not named as not taken, and is no edit any more; one not sent is named as such.
TEST_F(GlobalTabBehindGateway, ARefusedSecondOfThreeEditsIsNamedByItsReadBackAlone)
{
    ASSERT_TRUE(unit->setValue(pid::AlarmHighTempuratureLimit, 33.5));
    ASSERT_TRUE(unit->setValue(pid::AlarmSensorCurrentLimit, 20.0));
    ASSERT_TRUE(unit->setValue(10, 30));  // "Purge Time"
    logOn();
    enterTab(kGlobalPageTab);
    // In map order: Purge Time, the High Temperature limit, the Sensor Current limit.
    type(line("ledPurgeTime"), "45");
    type(line("edAlarmSensorTempLimit"), "55");
    type(line("edAlarmSensorCurrentLimit"), "25");
    testenv::dialogs().clear();
    unit->clearReceived();
    proxy->repeatAnswersLate(kGlobalWriteEntry + 1, 1, 100, 100, 7);
    UnitModel::MessageFault refuse;
    refuse.requestType = kGlobalWriteEntry;
    refuse.kind = UnitModel::MessageFault::Kind::Reject;
    refuse.after = 1;
    unit->addFault(refuse);
    form->tbtnWriteClick();
    ASSERT_TRUE(waitFor([&] { return !engine()->IsBusy() && !shownTexts().isEmpty(); }, 20000));
    proxy->wait(300);
    settle();

    // The third goes only when the refusal was taken for another write's answer.
    const bool thirdSent = unit->receivedCount(kGlobalWriteEntry) == 3;
    EXPECT_GE(unit->receivedCount(kGlobalWriteEntry), 2);
    EXPECT_EQ(unit->value(10).toInt(), 45);
    EXPECT_DOUBLE_EQ(unit->value(pid::AlarmSensorCurrentLimit).toDouble(), thirdSent ? 25.0 : 20.0);
    EXPECT_DOUBLE_EQ(unit->value(pid::AlarmHighTempuratureLimit).toDouble(), 33.5);
    const QString all = shownTexts().join(" | ");
    EXPECT_TRUE(
        all.contains("Read back, the unit holds Global: HighTemp. (Degree C) (Limit) as it "
                     "was: the edit stays to be written again."))
        << all.toStdString();
    for (const char* taken : {"Global: Purge Time (s)", "Global: Sensor LED Current (mA) (Limit)"})
        EXPECT_FALSE(all.contains(QStringLiteral("holds %1 as it was").arg(taken)) ||
                     all.contains(QStringLiteral("took %1 is not known").arg(taken)))
            << all.toStdString();
    EXPECT_FALSE(all.contains("did not take")) << all.toStdString();
    if (!thirdSent) {
        EXPECT_TRUE(all.contains("Not sent, kept to be written again: Global: Sensor LED Current (mA) (Limit)."))
            << all.toStdString();
    }
    // The refused edit stays typed; Purge Time is no edit any more.
    EXPECT_EQ(line("edAlarmSensorTempLimit")->text(), "55");
    const QStringList unsent = form->UnsentEdits();
    EXPECT_TRUE(unsent.contains("Global: HighTemp. (Degree C) (Limit)")) << unsent.join(" | ").toStdString();
    EXPECT_EQ(unsent.size(), thirdSent ? 1 : 2) << unsent.join(" | ").toStdString();
}
