// Changes that end part way in the running program, over TCP behind a server that holds the
// unit's first answer 5 s (the link tells the write as not confirmed, 23): the message names what
// the unit holds, read back, and by their own names what was not sent; the unit's journal shows
// nothing sent after the write not confirmed. Each case waits out the held answer (about 6 s).
#include "proxyfixture.h"

#include "database.h"
#include "dbtextentry.h"
#include "modbuspage.h"
#include "writecommands.h"

#include <QTimer>

namespace {

constexpr int kPartWayGlobalTab = 5;
constexpr int kPartWayWriteString = 0x06;
constexpr int kPartWayWriteStringAnswer = 0x07;
constexpr int kPartWayWriteHeader = 0x16;
constexpr int kPartWayWriteHeaderAnswer = 0x17;
constexpr int kPartWayWriteEntry = 0x18;
constexpr int kPartWayReadHeader = 0x12;
constexpr int kPartWayLateMs = 5000;

class PartWay : public PageWithUnitBehindProxy {
protected:
    // The link's own time for an answer (5 ticks): a write answered 5 s late is not confirmed.
    PartWay() : PageWithUnitBehindProxy("5") {}

    // Logged on, the Global page shows three typed edits: Unit ID, Unit Site and Unit Location.
    void logOnAndTypeThreeGlobalEdits()
    {
        form->show();
        logOn();
        enterTab(kPartWayGlobalTab);
        type(globalEdit("ledId"), "KVT-515");
        type(globalEdit("ledSite"), "Site 7");
        type(globalEdit("ledLocation"), "Hall 3");
        unit->clearReceived();
        testenv::dialogs().clear();
    }
    QLineEdit* globalEdit(const char* name) const
    {
        return form->Frame(kPartWayGlobalTab)->findChild<TQLabeledEdit*>(name)->Edit();
    }
    // The write's failure, whatever else was shown.
    QString writeFailure() const
    {
        for (const QString& text : messages())
            if (text.startsWith("Error writing to database"))
                return text;
        return {};
    }
};

}  // namespace

// The Global page's write of three edits, the first one's answer 5 s late: it is read back (the
// unit took it); the other two were never sent, keep what was typed through the page's read
// after the write, and are named by their points, here and at the next leave.
TEST_F(PartWay, AWriteOfThreeEditsWhoseFirstAnswerIsLateNamesTheTwoNotSent)
{
    logOnAndTypeThreeGlobalEdits();
    proxy->holdAnswer(kPartWayWriteStringAnswer, 1, kPartWayLateMs);
    form->tbtnWriteClick();
    settle();

    EXPECT_EQ(writeFailure().toStdString(),
              "Error writing to database\nThe unit did not confirm the request: it may have taken it.\nRead back, "
              "the unit holds Unit ID as written.\nNot sent, kept to be written again: Unit Site; Unit Location.")
        << messages().join(" | ").toStdString();
    EXPECT_EQ(unit->receivedCount(kPartWayWriteString), 1) << "nothing sent after the write not confirmed";
    EXPECT_EQ(unit->value(0).toString(), "KVT-515");
    // The page's read after the write leaves the edits not sent in their boxes, named as unsent.
    EXPECT_EQ(globalEdit("ledSite")->text(), "Site 7");
    EXPECT_EQ(globalEdit("ledLocation")->text(), "Hall 3");
    EXPECT_EQ(form->UnsentEdits(), (QStringList{"Global: Unit Site", "Global: Unit Location"}));
}

// The Modbus page's list, the answer to the header's clearing 5 s late: nothing after it is sent,
// the header is read back, and the message says the unit's map is now empty and that writing the
// list again restores it.
TEST_F(PartWay, AModbusListWhoseFirstAnswerIsLateSaysTheMapIsEmpty)
{
    form->show();
    logOn();
    enterTab(TfraModbus::kDecl.tab);
    DataBase* db = DataBase::Instance();
    ModbusList& list = db->GetModbusList();
    list.SelectMode(modmap::kEnron);
    list.Reset();
    list.AddPoint(db->GetPointById(10), 1);
    list.AddPoint(db->GetPointById(12), 3);
    list.RebuildImage();
    unit->clearReceived();
    testenv::dialogs().clear();
    proxy->holdAnswer(kPartWayWriteHeaderAnswer, 1, kPartWayLateMs);
    form->tbtnWriteClick();
    settle();

    EXPECT_EQ(writeFailure().toStdString(),
              "Error writing to database\nThe unit did not confirm the request: it may have taken it.\nThe unit's "
              "Modbus map is now empty: its header was cleared and the list was not all written (0 of 2 records "
              "written). Writing the list again restores it.")
        << messages().join(" | ").toStdString();
    EXPECT_EQ(unit->receivedCount(kPartWayWriteHeader), 1);
    EXPECT_EQ(unit->receivedCount(kPartWayWriteEntry), 0);
    EXPECT_GE(unit->receivedCount(kPartWayReadHeader), 1) << "the header is read back";
}

// Logoff during the same write, Stop now, the first answer still late: the exchange under way ends
// not confirmed and nothing more is sent. The stop says the unit's hold of the edit under way is
// not known and names the two not sent, each edit once.
TEST_F(PartWay, AWriteStoppedWhileItsFirstAnswerIsLateNamesEachEditOnce)
{
    logOnAndTypeThreeGlobalEdits();
    testenv::dialogs().answerButton(QMessageBox::Yes);  // Stop now
    proxy->holdAnswer(kPartWayWriteStringAnswer, 1, kPartWayLateMs);
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
        if (unit->receivedCount(kPartWayWriteString) < 1)
            return;
        leaver.stop();
        form->tbtnLogoffClick();
    });
    leaver.start(10);
    form->tbtnWriteClick();
    ASSERT_TRUE(waitFor([&] { return form->GetBool("LoggingOn") && !engine()->IsBusy(); }, 15000))
        << messages().join(" | ").toStdString();

    const QStringList shown = messages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().toStdString(),
              "The write of the edits was stopped: 0 of 3 points written. The unit holds the values written, but "
              "they are not stored.\nWhether the unit took Unit ID is not known: it could not be read back.\n"
              "Not written to the unit: Global: Unit Site; Global: Unit Location.")
        << shown.join(" | ").toStdString();
    EXPECT_EQ(unit->receivedCount(kPartWayWriteString), 1) << "nothing sent after the stop";
}

// Exit during the permanent write, Wait, then the unit goes silent (the link stays up): the
// write's failure is told with what the unit holds before the program goes, and the technician
// may stay, the default. The silence is told within about 3 s.
TEST_F(PartWay, AWaitedPermanentWriteThatMeetsASilentUnitIsToldAndTheTechnicianMayStay)
{
    constexpr int kFlashStatus = 0x0A;
    WriteConfigCommand::SetPollDelay(50);
    form->show();
    logOn();
    settle();
    unit->setFlashBusyPolls(20);
    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::Retry);  // Wait
    testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown& shown) {
        if (shown.text.startsWith("The permanent configuration write is not finished"))
            proxy->setDead(true);
    });
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
        if (unit->receivedCount(kFlashStatus) < 2)
            return;
        leaver.stop();
        form->tbtnExitClick();
    });
    leaver.start(10);
    engine()->ExecuteCommand("WriteConfig", "");
    ASSERT_TRUE(waitFor([&] { return messages().size() >= 3 || engine()->IsStopRequested(); }, 15000))
        << messages().join(" | ").toStdString();
    settle();
    WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);

    const QStringList shown = messages();
    ASSERT_GE(shown.size(), 3) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.first().startsWith("The permanent configuration write is not finished"));
    EXPECT_EQ(shown.last().toStdString(),
              "The permanent configuration write failed. The unit took the permanent write; whether its "
              "configuration was stored is not known. The permanent configuration write again makes sure it "
              "is.\n\nExit all the same?")
        << shown.join(" | ").toStdString();
    EXPECT_FALSE(engine()->IsStopRequested()) << "the program stays";
}
