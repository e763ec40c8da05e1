// Changes that end part way in the running program, over TCP behind a server that holds the
// unit's first answer to the change 5 s (the link tells the write as not confirmed, 23), or whose
// line dies after it: every message of the change is true against the emulated unit's state and
// journal at that moment, and agrees with the others (the question, the failure, the read-back,
// the stop). The failure is told before anything else is sent; what the unit may hold is read back
// after it. A change the technician waited for that fails ends with one question, whatever the
// change.
#include "proxyfixture.h"

#include "aicalibration.h"
#include "analoginputpage.h"
#include "commstatus.h"
#include "database.h"
#include "dbtextentry.h"
#include "logconfigwindow.h"
#include "modbuspage.h"
#include "shellwindows.h"
#include "statuspanels.h"
#include "unitholds.h"
#include "writecommands.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

constexpr int kPartWayGlobalTab = 5;
constexpr int kPartWayAnalogInputTab = 13;
constexpr int kPartWayReadEntry = 0x01;
constexpr int kPartWayWriteEntry = 0x04;
constexpr int kPartWayWriteEntryAnswer = 0x05;
constexpr int kPartWayWriteString = 0x06;
constexpr int kPartWayWriteStringAnswer = 0x07;
constexpr int kPartWayWriteFlash = 0x08;
constexpr int kPartWayWriteFlashAnswer = 0x09;
constexpr int kPartWayFlashStatus = 0x0A;
constexpr int kPartWayReadHeader = 0x12;
constexpr int kPartWayWriteHeader = 0x16;
constexpr int kPartWayWriteHeaderAnswer = 0x17;
constexpr int kPartWayWriteEntryOfMap = 0x18;
constexpr int kPartWayWriteLogRecord = 0x26;
constexpr int kPartWayWriteLogRecordAnswer = 0x27;
constexpr int kPartWayLateMs = 5000;

class PartWay : public PageWithUnitBehindProxy {
protected:
    // The link's own time for an answer (5 ticks): a write answered 5 s late is not confirmed.
    PartWay() : PageWithUnitBehindProxy("5") {}

    void TearDown() override
    {
        WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);
        PageWithUnitBehindProxy::TearDown();
    }

    // Logged on, the Global page shows three typed edits: Unit ID, Unit Site and Unit Location.
    void logOnAndTypeThreeGlobalEdits()
    {
        form->show();
        logOn();
        typeThreeGlobalEdits();
    }
    void typeThreeGlobalEdits()
    {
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
    // The Modbus page shows a list of two points: the write sends 4 records (two entries and the
    // header twice).
    void listOfTwoOnTheModbusPage()
    {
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
    }
    // Analog input 1 ready to capture its span, its scaled zero typed (not entered) as 4.5 where
    // the unit holds 4: the calibration's first write changes the unit.
    QWidget* calibrationReadyToCaptureSpan()
    {
        EXPECT_TRUE(unit->setValue(1498, 4.0));
        EXPECT_TRUE(unit->setValue(1499, 20.0));
        EXPECT_TRUE(unit->setValue(1496, 13107));
        EXPECT_TRUE(unit->setValue(1497, 100));
        EXPECT_TRUE(unit->setValue(1536, 52428));
        enterTab(kPartWayAnalogInputTab);
        auto* page = qobject_cast<TfrAnalogInputs*>(form->Frame(kPartWayAnalogInputTab));
        QWidget* frame = page->Calibration(0);
        // Once: a calibration stopped earlier leaves the frame calibrating.
        if (!frame->findChild<QAbstractButton*>("btnCaptureSpan")->isEnabled())
            frame->findChild<QAbstractButton*>("btnCalibrateAI1")->click();
        frame->findChild<TQLabeledEdit*>("edScaledZero")->Edit()->setText("4.5");
        settle();
        unit->clearReceived();
        testenv::dialogs().clear();
        return frame;
    }
    // The file the unit's configuration is saved to, to be opened and written back.
    QString savedConfiguration()
    {
        const QString path = dir_.filePath("unit.cfg");
        EXPECT_TRUE(form->SaveConfigurationFile(path));
        return path;
    }
    // The write's failure, whatever else was shown.
    QString writeFailure() const
    {
        for (const QString& text : messages())
            if (text.startsWith("Error writing to database"))
                return text;
        return {};
    }
    // Clicks the leave once the unit has received the first request of the type.
    void leaveAtFirst(int requestType, std::function<void()> leave)
    {
        auto left = std::make_shared<bool>(false);
        proxy->watch(10, [this, left, requestType, leave] {
            if (*left || unit->receivedCount(requestType) < 1)
                return;
            *left = true;
            leave();
        });
    }

private:
    QTemporaryDir dir_;
};

const QString kNotConfirmedText = "The unit did not confirm the request: it may have taken it.";

}  // namespace

// The Global page's write of three edits whose first answer comes 5 s late, then with the line
// dead after it: told at once, before any read, with the two edits never sent named by their
// points; then Unit ID is read back and what the unit holds told. The edits not sent keep what was
// typed through the page's read after the write.
TEST_F(PartWay, AWriteOfThreeEditsNotConfirmedIsToldFirstThenReadBack)
{
    logOnAndTypeThreeGlobalEdits();
    const QString first =
        "Error writing to database\n" + kNotConfirmedText +
        "\nWhether the unit took Global: Serial Number is not known yet: it is read back next.\nNot sent, kept to be "
        "written again: Global: Tag; Global: Location.";
    for (const bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "the line dead after it" : "5 s late");
        int readsAtFailure = -1;
        testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown& shown) {
            // The line comes back once the read-back has failed: the page's read after the write
            // need not meet it too.
            if (dead && shown.text.startsWith("Whether the unit took Global: Serial Number is not known"))
                proxy->setDead(false);
            if (!shown.text.startsWith("Error writing to database"))
                return;
            readsAtFailure = unit->receivedCount(kPartWayReadEntry);
            if (dead)
                proxy->setDead(true);
        });
        proxy->holdAnswer(kPartWayWriteStringAnswer, 1, kPartWayLateMs);
        form->tbtnWriteClick();
        settle();
        testenv::dialogs().whileShowing({});

        const QStringList shown = messages();
        ASSERT_GE(shown.size(), 2) << shown.join(" | ").toStdString();
        EXPECT_EQ(shown[0], first);
        EXPECT_EQ(readsAtFailure, 0) << "told before the read-back went";
        EXPECT_EQ(shown[1], dead
                                ? "Whether the unit took Global: Serial Number is not known: it could not be read back."
                                : "Read back, the unit holds Global: Serial Number as written.");
        EXPECT_EQ(unit->receivedCount(kPartWayWriteString), 1) << "nothing sent after the write not confirmed";
        EXPECT_EQ(unit->value(0).toString(), dead ? "KVT-516" : "KVT-515") << "the unit took it";
        if (!dead) {
            EXPECT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
            EXPECT_EQ(globalEdit("ledSite")->text(), "Site 7");
            EXPECT_EQ(globalEdit("ledLocation")->text(), "Hall 3");
            EXPECT_EQ(form->UnsentEdits(), (QStringList{"Global: Tag", "Global: Location"}));
            // Unit ID again, with the other two: the next case.
            type(globalEdit("ledId"), "KVT-516");
            unit->clearReceived();
            testenv::dialogs().clear();
        }
    }
}

// A unit that confirms the write of Unit Site and does not carry it out: the read-back after the
// write tells it by name, its box keeps what was typed as an edit not written (the leave names it),
// and the two the unit took are neither told nor edits any more. Written again, it is taken.
TEST_F(PartWay, AWriteConfirmedButNotTakenIsToldByNameAndItsBoxStaysAnEdit)
{
    logOnAndTypeThreeGlobalEdits();
    UnitModel::MessageFault drop;
    drop.requestType = kPartWayWriteString;
    drop.kind = UnitModel::MessageFault::Kind::Drop;
    drop.after = 1;
    unit->addFault(drop);
    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(messages(), QStringList{"Error writing to database\nRead back, the unit holds Global: Tag as it was: the "
                                      "edit stays to be written again.\nRead back, the unit holds the other 2 points "
                                      "written as written."});
    EXPECT_EQ(unit->receivedCount(kPartWayWriteString), 3);
    EXPECT_EQ(unit->value(0).toString(), "KVT-515") << "the unit took Unit ID";
    EXPECT_EQ(globalEdit("ledSite")->text(), "Site 7");
    EXPECT_EQ(globalEdit("ledLocation")->text(), "Hall 3");
    EXPECT_EQ(form->UnsentEdits(), QStringList{"Global: Tag"});

    testenv::dialogs().clear();
    unit->clearReceived();
    form->tbtnWriteClick();
    settle();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(unit->receivedCount(kPartWayWriteString), 1);
    EXPECT_TRUE(form->UnsentEdits().isEmpty());
}

// The Modbus page's list, the answer to the header's clearing 5 s late, while an exit waits for the
// write: the question, the failure, the read-back and the final question count the same records of
// the same list, and the map is told empty as the unit holds it.
TEST_F(PartWay, AModbusListNotConfirmedIsCountedAsOneListByEveryMessage)
{
    form->show();
    logOn();
    listOfTwoOnTheModbusPage();
    testenv::dialogs().answerButton(QMessageBox::Retry);  // Wait
    proxy->holdAnswer(kPartWayWriteHeaderAnswer, 1, kPartWayLateMs);
    leaveAtFirst(kPartWayWriteHeader, [this] { form->tbtnExitClick(); });
    form->tbtnWriteClick();
    ASSERT_TRUE(waitFor([&] { return messages().size() >= 4; }, 15000)) << messages().join(" | ").toStdString();
    settle();

    const QString empty =
        "The unit's Modbus map is now empty: its header was cleared and the list was not all "
        "written (0 of 2 registers written). Writing the list again restores it.";
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].startsWith("The write of the Modbus list is not finished: 0 of 2 registers written."))
        << shown[0].toStdString();
    EXPECT_EQ(shown[1], "Error writing to database\n" + kNotConfirmedText +
                            "\nThe unit's Modbus map may be empty (its header may have been cleared): it is read "
                            "back next. Writing the list again restores it.");
    EXPECT_EQ(shown[2], empty);
    EXPECT_EQ(shown[3], "The write of the Modbus list failed. " + empty + "\n\nExit all the same?");
    EXPECT_EQ(unit->receivedCount(kPartWayWriteHeader), 1);
    EXPECT_EQ(unit->receivedCount(kPartWayWriteEntryOfMap), 0);
    // Over the connection kept, the read-back's answer comes behind the late one: it may go twice.
    EXPECT_GE(unit->receivedCount(kPartWayReadHeader), 1) << "the header is read back";
    EXPECT_EQ(unit->modmap().left(17), QByteArray(17, '\0')) << "the unit's map is empty";
    EXPECT_FALSE(engine()->IsStopRequested()) << "staying is the default";
}

// Logoff while a change's first answer is 5 s late, Stop now: the exchange under way ends not
// confirmed, nothing more is sent, nothing is read back, and the stop says the unit's hold of it is
// not known, in the words of the question, naming what was not sent. The question said, before the
// choice, what a stop leaves: the request under way by name, never as taken, and its count and its
// words agree. The unit took it. The same with the line dead once the request went.
TEST_F(PartWay, AChangeStoppedWhileItsFirstAnswerIsLateSaysWhatIsNotKnown)
{
    form->show();
    const QString saved = [&] {
        logOn();
        return savedConfiguration();
    }();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<int> answers;   // the answer types held
        std::vector<int> requests;  // the change's requests
        std::function<void()> start;
        QString question;  // the question, whole or its start and what a stop leaves
        QString leaves;
        QString stopped;  // the stop, whole or its start and end
        QString stoppedEnd;
        std::function<void()> check;  // the unit's state
    };
    const QString stopNow = "\n\nStop now: the exchange under way ends and nothing more of it is sent. ";
    const QString logsOff = "\nWait: the program logs off once it has ended.";
    // A configuration's write stored nothing, and says what writes it whole.
    const QString notStored =
        " Nothing of the file is stored, and the unit was not rebooted: it keeps its stored configuration until a "
        "permanent write. Opening the file again and answering Yes writes it whole.";
    const QString editsNotStored = "\n" + QString::fromLatin1(unitholds::kEditsNotStored);
    // The log configuration's write, by its command or by Log Setup's button, says the same.
    const QString logQuestion =
        "The write of the log configuration is not finished: 0 of 6 log records written." + stopNow +
        "The unit holds its log configuration as it was. Log On Run is under way: what the unit holds of it is told "
        "once its exchange has ended. Taken, it makes the log configuration mixed: Log On Run as written, Log Hourly, "
        "Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were." +
        logsOff;
    const QString logStopped =
        "The write of the log configuration was stopped: 0 of 6 log records written. The unit holds Log Hourly, Log "
        "Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were. Whether it took Log On Run is not "
        "known: a stop reads nothing back.\nNot sent: Log Hourly, Log Daily, Log Periodic 1, Log Periodic 2 and Log "
        "Periodic 3. Writing the log configuration again sends them.";
    const auto logOnRunTaken = [this] {
        const auto sent = unitrecord::toBytes(DataBase::Instance()->LogRecords()[0]);
        EXPECT_EQ(unit->logRecord(0), QByteArray(reinterpret_cast<const char*>(sent.data()), int(sent.size())))
            << "the unit took Log On Run";
    };
    QWidget* calibration = nullptr;
    const std::vector<Case> cases = {
        {"the write of the edits",
         [this] { typeThreeGlobalEdits(); },
         {kPartWayWriteStringAnswer},
         {kPartWayWriteString, kPartWayWriteEntry},
         [this] { form->tbtnWriteClick(); },
         "The write of the edits is not finished: 0 of 3 points written." + stopNow +
             "The unit holds none of the edits yet. Global: Serial Number is under way: what the unit holds of it is "
             "told once its exchange has ended. Not sent: Global: Tag; Global: Location. Edits not written to the "
             "unit stay in their boxes, logged off, until the next logon." +
             logsOff,
         {},
         "The write of the edits was stopped: 0 of 3 points written. The unit confirmed none of the points.\nWhether "
         "the unit took Global: Serial Number is not known: it was not read back." +
             editsNotStored +
             "\nNot written to the unit, kept in their boxes until the next logon: Global: Tag; Global: Location.",
         {},
         [this] {
             EXPECT_EQ(unit->value(0).toString(), "KVT-515");
             // Logged off, the edits not sent are in their boxes, as told.
             EXPECT_EQ(globalEdit("ledSite")->text(), "Site 7");
             EXPECT_EQ(globalEdit("ledLocation")->text(), "Hall 3");
         }},
        {"the Modbus list",
         [this] { listOfTwoOnTheModbusPage(); },
         {kPartWayWriteHeaderAnswer},
         {kPartWayWriteHeader, kPartWayWriteEntryOfMap},
         [this] { form->tbtnWriteClick(); },
         "The write of the Modbus list is not finished: 0 of 2 registers written." + stopNow +
             "Stopped now, the unit's Modbus map is left empty: its header is being cleared, and the list's 2 "
             "registers are written after it. Writing the list again restores it." +
             logsOff,
         {},
         "The write of the Modbus list was stopped: 0 of 2 registers written. The unit's Modbus map may be empty (its "
         "header "
         "may have been cleared): it could not be read back. Writing the list again restores it." +
             editsNotStored,
         {},
         [this] { EXPECT_EQ(unit->modmap().left(17), QByteArray(17, '\0')) << "the unit's map is empty"; }},
        {"the log configuration",
         [] {},
         {kPartWayWriteLogRecordAnswer},
         {kPartWayWriteLogRecord},
         [this] { engine()->ExecuteCommand("WriteLogConfig", ""); },
         logQuestion,
         {},
         logStopped,
         {},
         logOnRunTaken},
        {"Log Setup's Write to Analyzer",
         [] {},
         {kPartWayWriteLogRecordAnswer},
         {kPartWayWriteLogRecord},
         [] { shellwindows::Get<TLogFrm>("LogFrm")->findChild<QAbstractButton*>("btnWrite")->click(); },
         logQuestion,
         {},
         logStopped,
         {},
         [this, logOnRunTaken] {
             EXPECT_TRUE(form->StatusPanelText(1).isEmpty()) << "no word of success beside the stop";
             logOnRunTaken();
         }},
        {"an opened file",
         [] {},
         {kPartWayWriteEntryAnswer, kPartWayWriteStringAnswer},
         {kPartWayWriteEntry, kPartWayWriteString, kPartWayWriteFlash},
         [this, &saved] {
             testenv::dialogs().answerText(saved);
             testenv::dialogs().answerButton(QMessageBox::Yes);  // write it into the unit
             testenv::dialogs().answerButton(QMessageBox::Yes);  // Stop now
             form->tbtnOpenClick();
         },
         "The write of the configuration file is not finished: 0 of ",
         " points. Global: Serial Number is under way: what the unit holds of it is told once its exchange has ended. "
         "Not sent: its other points, Modbus map, timers, log configuration and sequencer." +
             notStored + logsOff,
         "The write of the configuration file was stopped: 0 of ",
         " is not known: it was not read back. Not sent: its other points, Modbus map, timers, log "
         "configuration and sequencer." +
             notStored,
         [this] { EXPECT_EQ(unit->counters().reboots, 0); }},
        {"a calibration",
         [&] { calibration = calibrationReadyToCaptureSpan(); },
         {kPartWayWriteEntryAnswer},
         {kPartWayWriteEntry},
         [&] { calibration->findChild<QAbstractButton*>("btnCaptureSpan")->click(); },
         "The calibration of Analog Input #1 is not finished." + stopNow +
             "Scaled Zero is under way: what the unit holds of it is told once its exchange has "
             "ended.\nStill the old: Scaled Span; Raw Zero; Raw Span; Scaling Factor; Zero Offset." +
             logsOff,
         {},
         "The calibration of Analog Input #1 was stopped. Whether the unit took Scaled Zero is "
         "not known: it was not read back.\nStill the old: Scaled Span; Raw Zero; Raw Span; Scaling Factor; Zero "
         "Offset.",
         {},
         [this] { EXPECT_FLOAT_EQ(unit->value(1498).toFloat(), 4.5f) << "the unit took the new scaled zero"; }},
    };
    for (const bool dead : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dead ? ", the line dead after its first request" : ", 5 s late"));
            if (form->GetBool("LoggingOn"))
                logOn();
            c.prepare();
            unit->clearReceived();
            testenv::dialogs().clear();
            if (std::string(c.what) != "an opened file")
                testenv::dialogs().answerButton(QMessageBox::Yes);  // Stop now
            for (const int answer : c.answers)
                proxy->holdAnswer(answer, 1, kPartWayLateMs);
            const auto sent = [&] {
                int n = 0;
                for (const int type : c.requests)
                    n += unit->receivedCount(type);
                return n;
            };
            bool left = false;
            proxy->watch(10, [&] {
                if (left || sent() < 1)
                    return;
                left = true;
                if (dead)
                    proxy->setDead(true);
                form->tbtnLogoffClick();
            });
            QTimer::singleShot(0, form.get(), c.start);
            ASSERT_TRUE(waitFor([&] { return form->GetBool("LoggingOn") && !engine()->IsBusy(); }, 20000))
                << messages().join(" | ").toStdString();
            proxy->watch(0, nullptr);
            proxy->wait(300);
            proxy->setDead(false);
            // The late answer comes before the next change's logon.
            proxy->wait(kPartWayLateMs);

            QStringList shown = messages();
            // The opened file's own question comes first.
            if (!shown.isEmpty() && shown.first().startsWith("Do you wish to write this configuration"))
                shown.removeFirst();
            ASSERT_EQ(shown.size(), 2) << "the question and the stop, no failure of the command's own"
                                       << shown.join(" | ").toStdString();
            if (c.leaves.isEmpty()) {
                EXPECT_EQ(shown[0], c.question) << shown[0].toStdString();
            } else {
                EXPECT_TRUE(shown[0].startsWith(c.question)) << shown[0].toStdString();
                EXPECT_TRUE(shown[0].endsWith(c.leaves)) << shown[0].toStdString();
            }
            if (c.stoppedEnd.isEmpty()) {
                EXPECT_EQ(shown[1], c.stopped) << shown[1].toStdString();
            } else {
                EXPECT_TRUE(shown[1].startsWith(c.stopped)) << shown[1].toStdString();
                EXPECT_TRUE(shown[1].endsWith(c.stoppedEnd)) << shown[1].toStdString();
            }
            EXPECT_EQ(sent(), 1) << "nothing sent after the exchange under way";
            c.check();
            DataBase::Instance()->DiscardEdits();
        }
}

// A change stopped by a leave while its first answer is held, the held answer coming while the
// stop's box is up: a stop reads nothing back, so the late answer is told as one nothing read back,
// never as one its read-back tells, and nothing is read after it. The word stays, logged off too.
TEST_F(PartWay, ALateAnswerAfterAStopIsToldAsNotReadBack)
{
    // The held answer comes after the exchange has ended: on a loaded machine the engine counts the
    // time it was held off the processor against no wait, so the exchange may end seconds later on
    // the clock than its own time, and the hold outlasts that by far.
    constexpr int kLateAfterStopMs = 10000;
    form->show();
    logOn();
    struct Case {
        const char* what;
        std::function<QWidget*()> prepare;  // what the change's start clicks, if anything
        int request;                        // the change's first request
        int answer;                         // its answer, held
        std::function<void(QWidget*)> start;
        bool exits;
    };
    const auto writeEdits = [this](QWidget*) { form->tbtnWriteClick(); };
    const Case cases[] = {
        {"the write of the edits, Logoff",
         [this] {
             typeThreeGlobalEdits();
             return nullptr;
         },
         kPartWayWriteString, kPartWayWriteStringAnswer, writeEdits, false},
        {"the Modbus list, Logoff",
         [this] {
             listOfTwoOnTheModbusPage();
             return nullptr;
         },
         kPartWayWriteHeader, kPartWayWriteHeaderAnswer, writeEdits, false},
        {"a calibration, Logoff", [this] { return calibrationReadyToCaptureSpan(); }, kPartWayWriteEntry,
         kPartWayWriteEntryAnswer,
         [](QWidget* frame) { frame->findChild<QAbstractButton*>("btnCaptureSpan")->click(); }, false},
        {"the write of the edits, Exit",
         [this] {
             typeThreeGlobalEdits();
             return nullptr;
         },
         kPartWayWriteString, kPartWayWriteStringAnswer, writeEdits, true},
    };
    const QString stoppedWords = QString::fromLatin1(unitholds::kStoppedWriteReached);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (form->GetBool("LoggingOn"))
            logOn();
        QWidget* clicked = c.prepare();
        unit->clearReceived();
        testenv::dialogs().clear();
        testenv::dialogs().answerButton(QMessageBox::Yes);  // Stop now
        if (c.exits)
            testenv::dialogs().answerButton(QMessageBox::No);  // Don't exit: the edits stay
        // The technician reads the stop's box while the held answer comes.
        int receivedAtStop = -1;
        testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown& shown) {
            if (!shown.text.contains(" was stopped") || receivedAtStop >= 0)
                return;
            receivedAtStop = static_cast<int>(unit->received().size());
            proxy->wait(kLateAfterStopMs);
        });
        QStringList said;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (said.isEmpty() || said.last() != form->StatusPanelText(0))
                said << form->StatusPanelText(0);
        });
        watch.start(10);
        proxy->holdAnswer(c.answer, 1, kLateAfterStopMs);
        leaveAtFirst(c.request, [this, &c] { c.exits ? form->tbtnExitClick() : form->tbtnLogoffClick(); });
        QTimer::singleShot(0, form.get(), [&] { c.start(clicked); });
        ASSERT_TRUE(waitFor([&] { return receivedAtStop >= 0 && !engine()->IsBusy(); }, 30000))
            << messages().join(" | ").toStdString();
        proxy->watch(0, nullptr);
        settle();
        watch.stop();
        testenv::dialogs().whileShowing({});

        EXPECT_EQ(form->StatusPanelText(0), stoppedWords) << said.join(" | ").toStdString();
        EXPECT_FALSE(said.contains(QString::fromLatin1(unitholds::kWriteReachedReadBack)))
            << said.join(" | ").toStdString();
        EXPECT_EQ(form->GetBool("LoggingOn"), !c.exits);
        // Nothing is read back after the stop: the unit got only the change's first request.
        EXPECT_EQ(unit->receivedCount(c.request), 1);
        EXPECT_EQ(static_cast<int>(unit->received().size()), receivedAtStop) << "nothing sent after the stop";
        DataBase::Instance()->DiscardEdits();
    }
}

// The requests the unit shows only by doing them (a run request, the tape advance, the bypass, the
// latch acknowledgement, the reboot), their answer held 5 s or lost: told as not confirmed and as
// maybe carried out, never as submitted, nothing read after them; a late answer is told as one
// that may have been carried out.
TEST_F(PartWay, ARequestTheUnitDidNotConfirmIsNeverToldSubmitted)
{
    form->show();
    logOn();
    unit->setRebootSilenceMs(0);
    const QString notConfirmed = kNotConfirmedText;
    struct Case {
        const char* what;
        int request;
        std::function<void()> start;
        QString box;
    };
    const Case cases[] = {
        {"a run request", kPartWayWriteEntry, [this] { engine()->ExecuteCommand("Calibrate", "479"); }, notConfirmed},
        {"the tape advance", kPartWayWriteEntry, [this] { form->tbtnTapeAdvanceClick(); }, notConfirmed},
        {"the bypass", kPartWayWriteEntry,
         [this] {
             form->Button("tbtnBypass")->setChecked(true);
             form->tbtnBypassClick();
         },
         notConfirmed},
        {"the latch acknowledgement", kPartWayWriteEntry, [this] { form->tbtnAcknowledgeClick(); }, notConfirmed},
        {"the reboot", 0x0E, [this] { engine()->ExecuteCommand("Reboot", ""); }, " Reboot unit fail!\n" + notConfirmed},
    };
    QStringList said;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (int panel : {0, 1})
            if (const QString now = form->StatusPanelText(panel); said.isEmpty() || said.last() != now)
                said << now;
    });
    watch.start(1);
    for (const bool held : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (held ? ", its answer held" : ", its answer lost"));
            unit->clearReceived();
            testenv::dialogs().clear();
            said.clear();
            if (held)
                proxy->holdAnswer(c.request + 1, 1, kPartWayLateMs);
            else
                proxy->loseAnswerTo(c.request, 1);
            QTimer::singleShot(0, form.get(), c.start);
            ASSERT_TRUE(waitFor([&] { return !messages().isEmpty() && !engine()->IsBusy(); }, 15000))
                << said.join(" | ").toStdString();
            proxy->wait(kPartWayLateMs);
            settle();
            EXPECT_EQ(messages(), QStringList{c.box});
            EXPECT_EQ(unit->received().size(), 1u) << "sent once, nothing read after it";
            for (const QString& text : said)
                EXPECT_FALSE(text.contains("Submitted")) << text.toStdString();
            // The reboot's word says it may have been carried out, and stays: the late answer adds
            // nothing to it. The others leave no word: the late answer's own stays.
            if (c.request == 0x0E) {
                EXPECT_EQ(form->StatusPanelText(0), "Not confirmed, maybe carried out: the reboot.");
            } else if (held) {
                EXPECT_EQ(form->StatusPanelText(0), QString::fromLatin1(unitholds::kRequestReached))
                    << said.join(" | ").toStdString();
            }
        }
    EXPECT_EQ(unit->value(479).toInt(), 1) << "the unit took the run request";
    EXPECT_EQ(unit->counters().reboots, 2) << "and both reboots";
}

// Exit during an opened file's write whose 4th point's answer is held, Wait or Stop now: both tell
// the points before it from the same facts (confirmed, values the unit held already) and the 4th,
// never confirmed, as not known; Wait then reads it back and tells what the unit holds of it, Stop
// reads nothing.
TEST_F(PartWay, AnOpenedFilesWriteWaitedForOrStoppedTellsThePointsAlike)
{
    form->show();
    logOn();
    const QString saved = savedConfiguration();
    const QString firstThree = "The unit holds the first 3 of the file's 975 points, not stored. ";
    const QString fourth = "Global: Backlight Lock On";
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "Wait" : "Stop now");
        testenv::dialogs().clear();
        unit->clearReceived();
        testenv::dialogs().answerText(saved);
        testenv::dialogs().answerButton(QMessageBox::Yes);  // write it into the unit
        testenv::dialogs().answerButton(wait ? QMessageBox::Retry : QMessageBox::Yes);
        testenv::dialogs().answerButton(QMessageBox::No);  // Don't exit
        int readsAtFailure = -1;
        testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown& shown) {
            if (shown.text.startsWith("Error writing to database"))
                readsAtFailure = unit->receivedCount(kPartWayReadEntry) + unit->receivedCount(0x32);
        });
        proxy->holdAnswer(kPartWayWriteEntryAnswer, 1, kPartWayLateMs);
        leaveAtFirst(kPartWayWriteEntry, [this] { form->tbtnExitClick(); });
        QTimer::singleShot(0, form.get(), [this] { form->tbtnOpenClick(); });
        ASSERT_TRUE(waitFor(
            [&] { return messages().size() >= (wait ? 4 : 3) && (!engine()->IsBusy() || engine()->IsStopRequested()); },
            20000))
            << messages().join(" | ").toStdString();
        proxy->watch(0, nullptr);
        testenv::dialogs().whileShowing({});
        settle();
        const QStringList shown = messages();
        ASSERT_GE(shown.size(), 3) << shown.join(" | ").toStdString();
        EXPECT_TRUE(
            shown[1].contains("not finished: 3 of 975 points written.\n\nStop now: the exchange under way "
                              "ends and nothing more of it is sent. " +
                              firstThree + fourth + " is under way"))
            << shown[1].toStdString();
        if (wait) {
            ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
            EXPECT_TRUE(shown[2].startsWith("Error writing to database\n" + kNotConfirmedText + "\n" + firstThree +
                                            "Whether the unit took " + fourth +
                                            " is not known yet: it is read back next."))
                << shown[2].toStdString();
            EXPECT_EQ(readsAtFailure, 0) << "told before the read-back";
            EXPECT_GE(unit->receivedCount(kPartWayReadEntry) + unit->receivedCount(0x32), 1) << "read back";
            // What the read-back found, in the question that ends the waited failure.
            EXPECT_TRUE(shown[3].contains("\nThe unit holds the first 4 of the file's 975 points, not stored."))
                << shown[3].toStdString();
            EXPECT_TRUE(testenv::dialogs().shown().back().text.endsWith("\n\nExit all the same?"))
                << testenv::dialogs().shown().back().text.toStdString();
        } else {
            EXPECT_TRUE(shown[2].contains(firstThree + "Whether the unit took " + fourth +
                                          " is not known: it was not read back."))
                << shown[2].toStdString();
            EXPECT_EQ(unit->receivedCount(kPartWayReadEntry) + unit->receivedCount(0x32), 0) << "nothing read";
        }
        // Waited for, the failure lets the technician stay; stopped, nothing is left to ask.
        EXPECT_EQ(engine()->IsStopRequested(), !wait);
        proxy->wait(kPartWayLateMs);
    }
}

// The Log Configuration window holds the main window, so closing it is how its write is left, as
// every change is: asked about at once (Stop now, Wait, Don't close), never offered the permanent
// write while the write may still fail part way. Stop now tells what the stop left and offers no
// permanent write; Wait closes once the write has ended, offering the permanent write only after a
// write that ended whole; Don't close keeps the window while the write goes on.
TEST_F(PartWay, TheLogConfigurationsWriteIsLeftByClosingItsWindowAsEveryChangeIs)
{
    form->show();
    logOn();
    auto* window = shellwindows::Get<TLogFrm>("LogFrm");
    ASSERT_NE(window, nullptr);
    const QString question =
        "The write of the log configuration is not finished: 0 of 6 log records written.\n\nStop now: the exchange "
        "under way ends and nothing more of it is sent. The unit holds its log configuration as it was. Log On Run "
        "is under way: what the unit holds of it is told once its exchange has ended. Taken, it makes the log "
        "configuration mixed: Log On Run as written, Log Hourly, Log Daily, Log Periodic 1, Log Periodic 2 and Log "
        "Periodic 3 as they were.\nWait: the window closes once it has ended.";
    const QString permanent = "Do You Want Permanent Write To Analyzer";
    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;  // to the close's question
        bool late;                           // the first record's answer 5 s late (else every answer 0.3 s)
        bool closes;
        bool offered;  // the permanent write offered, after the write ended
    };
    const Case cases[] = {
        {"Stop now", QMessageBox::Yes, true, true, false},
        {"Wait, the write not confirmed", QMessageBox::Retry, true, true, false},
        {"Wait, the write whole", QMessageBox::Retry, false, true, true},
        {"Don't close", QMessageBox::No, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->show();
        settle();
        unit->clearReceived();
        testenv::dialogs().clear();
        testenv::dialogs().answerButton(c.answer);
        testenv::dialogs().answerButton(QMessageBox::No);  // no permanent write, where offered
        int recordsAtOffer = -1;
        testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown& shown) {
            if (shown.text == permanent)
                recordsAtOffer = unit->receivedCount(kPartWayWriteLogRecord);
        });
        proxy->setAnswerDelay(c.late ? 0 : 300);
        if (c.late)
            proxy->holdAnswer(kPartWayWriteLogRecordAnswer, 1, kPartWayLateMs);
        leaveAtFirst(kPartWayWriteLogRecord, [window] { window->reject(); });
        QTimer::singleShot(0, window, [window] { window->findChild<QAbstractButton*>("btnWrite")->click(); });
        ASSERT_TRUE(waitFor(
            [&] {
                return !messages().isEmpty() && !engine()->IsBusy() &&
                       (unit->receivedCount(kPartWayWriteLogRecord) == 6 || c.late);
            },
            30000))
            << messages().join(" | ").toStdString();
        proxy->watch(0, nullptr);
        settle();
        testenv::dialogs().whileShowing({});
        proxy->setAnswerDelay(0);

        const auto& boxes = testenv::dialogs().shown();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front().text, question);
        EXPECT_EQ(boxes.front().buttons, QMessageBox::Yes | QMessageBox::Retry | QMessageBox::No);
        const QStringList shown = messages();
        EXPECT_EQ(shown.contains(permanent), c.offered) << shown.join(" | ").toStdString();
        if (c.offered) {
            EXPECT_EQ(recordsAtOffer, 6) << "offered once the write had ended";
        }
        if (std::string(c.what) == "Stop now") {
            EXPECT_EQ(unit->receivedCount(kPartWayWriteLogRecord), 1) << "nothing sent after the exchange under way";
            EXPECT_TRUE(shown.contains(
                "The write of the log configuration was stopped: 0 of 6 log records written. The unit holds Log "
                "Hourly, Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were. Whether it took "
                "Log On Run is not known: a stop reads nothing back.\nNot sent: Log Hourly, Log Daily, Log Periodic 1, "
                "Log Periodic 2 and Log Periodic 3. Writing the log configuration again sends them."))
                << shown.join(" | ").toStdString();
        }
        EXPECT_EQ(unit->receivedCount(kPartWayWriteFlash), 0) << "nothing stored";
        EXPECT_EQ(window->isVisible(), !c.closes);
        window->hide();
        proxy->wait(c.late ? kPartWayLateMs : 0);
    }
}

// Exit during a Global write of three edits whose first answer is late, Stop now: the question
// says the edits not written are lost as the program exits and that it asks first; once stopped, it
// asks, with what the unit holds. Don't exit (the default) keeps every edit in its box, and the
// next write sends them; Exit ends the program, as told.
TEST_F(PartWay, AnExitThatStopsAWriteOfEditsAsksBeforeItLosesThem)
{
    logOnAndTypeThreeGlobalEdits();
    // The stop must come while the first answer is held: long enough for a loaded host to ask and
    // answer both questions.
    const int heldMs = 3 * kPartWayLateMs;
    const QString question =
        "The write of the edits is not finished: 0 of 3 points written.\n\nStop now: the exchange under way ends and "
        "nothing more of it is sent. The unit holds none of the edits yet. Global: Serial Number is under way: what "
        "the unit holds of it is told once its exchange has ended. Not sent: Global: Tag; Global: Location. Edits not "
        "written to the unit are lost as the program exits: once stopped, it asks first.\nWait: the program exits "
        "once it has ended.";
    const QString stopped =
        "The write of the edits was stopped: 0 of 3 points written. The unit confirmed none of the points.\nWhether "
        "the unit took Global: Serial Number is not known: it was not read back.\n" +
        QString::fromLatin1(unitholds::kEditsNotStored) +
        "\nNot written to the unit, lost as the program exits: Global: Tag; Global: Location.\n\nExit all the same?";
    for (const bool exits : {false, true}) {
        SCOPED_TRACE(exits ? "Exit" : "Don't exit");
        testenv::dialogs().answerButton(QMessageBox::Yes);  // Stop now
        testenv::dialogs().answerButton(exits ? QMessageBox::Yes : QMessageBox::No);
        proxy->holdAnswer(kPartWayWriteStringAnswer, 1, heldMs);
        leaveAtFirst(kPartWayWriteString, [this] { form->tbtnExitClick(); });
        form->tbtnWriteClick();
        ASSERT_TRUE(waitFor([&] { return messages().size() >= 2 && !engine()->IsBusy(); }, 15000))
            << messages().join(" | ").toStdString();
        proxy->watch(0, nullptr);
        settle();
        const auto& boxes = testenv::dialogs().shown();
        ASSERT_EQ(boxes.size(), 2u) << messages().join(" | ").toStdString();
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(boxes[1].text, stopped);
        EXPECT_EQ(boxes[1].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(unit->receivedCount(kPartWayWriteString), 1) << "nothing sent after the exchange under way";
        EXPECT_EQ(engine()->IsStopRequested(), exits);
        if (exits)
            break;
        // The program stays on the unit, the edits in their boxes: the next write sends them.
        EXPECT_FALSE(form->GetBool("LoggingOn"));
        EXPECT_EQ(globalEdit("ledSite")->text(), "Site 7");
        EXPECT_EQ(globalEdit("ledLocation")->text(), "Hall 3");
        proxy->wait(heldMs);
        testenv::dialogs().clear();
        form->tbtnWriteClick();
        settle();
        EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
        EXPECT_EQ(unit->value(1).toString(), "Site 7");
        EXPECT_EQ(unit->value(2).toString(), "Hall 3");
        // Three edits again for the exit.
        type(globalEdit("ledId"), "KVT-517");
        type(globalEdit("ledSite"), "Site 8");
        type(globalEdit("ledLocation"), "Hall 4");
        unit->clearReceived();
        testenv::dialogs().clear();
    }
}

// A calibration and a single write whose first answer comes 5 s late: the late answer is told as
// one whose read-back tells what the unit holds, and the read-back's word follows it and stays,
// however long the link then stays idle. A late answer that comes after that word adds nothing to
// it: the word stays.
TEST_F(PartWay, ALateAnswersReadBackWordFollowsItAndStays)
{
    form->show();
    logOn();
    struct Case {
        const char* what;
        int answerDelayMs;  // a slow link: the change is still under way when the late answer comes
        std::function<void()> start;
        QString word;
    };
    const Case cases[] = {
        {"a calibration on a slow link", 400,
         [this] { calibrationReadyToCaptureSpan()->findChild<QAbstractButton*>("btnCaptureSpan")->click(); },
         "Complete, read back as written: the calibration of Analog Input #1."},
        {"an alarm enable", 0,
         [this] {
             enterTab(kPartWayGlobalTab);
             unit->clearReceived();
             testenv::dialogs().clear();
             form->Frame(kPartWayGlobalTab)->findChild<QAbstractButton*>("ckAlarmBatt")->click();
         },
         "Read back as written: Global: RTC Battery."},
    };
    const QString reachedWords = QString::fromLatin1(unitholds::kWriteReachedReadBack);
    QWidget* panel = statuspanels::panels(form->statusBar()).value(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proxy->setAnswerDelay(c.answerDelayMs);
        proxy->holdAnswer(kPartWayWriteEntryAnswer, 1, kPartWayLateMs);
        // What panel 0 says, in turn.
        QStringList said;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString now = form->StatusPanelText(0);
            if (said.isEmpty() || said.last() != now)
                said << now;
        });
        watch.start(10);
        QTimer::singleShot(0, form.get(), c.start);
        ASSERT_TRUE(waitFor([&] { return said.contains(c.word) && !engine()->IsBusy(); }, 30000))
            << said.join(" | ").toStdString();
        proxy->wait(kPartWayLateMs);
        waitFor([] { return false; }, commstatus::linktext::kShownMs + 500);
        watch.stop();
        EXPECT_EQ(form->StatusPanelText(0), c.word) << said.join(" | ").toStdString();
        const auto reached = said.indexOf(reachedWords);
        if (c.answerDelayMs > 0) {
            EXPECT_GE(reached, 0) << "told while the change went on: " << said.join(" | ").toStdString();
            EXPECT_LT(reached, said.lastIndexOf(c.word)) << said.join(" | ").toStdString();
        } else {
            EXPECT_EQ(reached, -1) << said.join(" | ").toStdString();
            // One stall the link recovered from names no back-off: nothing waits behind the word.
            EXPECT_EQ(panel->toolTip(), c.word) << said.join(" | ").toStdString();
        }
    }
}

// The permanent write whose answer comes 5 s late: the box says the unit may be storing its
// configuration, and when the late answer comes the status line says the same of it; neither tells
// the technician to read back what cannot be read back.
TEST_F(PartWay, APermanentWriteNotConfirmedIsNeverToldToBeReadBack)
{
    form->show();
    logOn();
    settle();
    testenv::dialogs().clear();
    proxy->holdAnswer(kPartWayWriteFlashAnswer, 1, kPartWayLateMs);
    engine()->ExecuteCommand("WriteConfig", "");
    settle();
    ASSERT_EQ(messages().size(), 1) << messages().join(" | ").toStdString();
    EXPECT_EQ(messages().first(),
              " Write Config. fail!\n" + kNotConfirmedText + "\n" + QString::fromLatin1(unitholds::kFlashMayBeStoring));
    EXPECT_EQ(messages().first().count("did not confirm"), 1) << "the reason is told once";
    EXPECT_EQ(unit->receivedCount(kPartWayFlashStatus), 0) << "nothing polled";
    ASSERT_TRUE(
        proxy->waitFor([&] { return form->StatusPanelText(0) == QLatin1String(unitholds::kFlashReached); }, 8000))
        << form->StatusPanelText(0).toStdString();
    EXPECT_EQ(unit->counters().flashWrites, 1) << "the unit took it";
    // It stays to be read while the link goes on and falls idle, until another text replaces it.
    form->tbtnPollClick();
    waitFor([] { return false; }, commstatus::linktext::kShownMs + 500);
    EXPECT_EQ(form->StatusPanelText(0), QLatin1String(unitholds::kFlashReached));
}

// Exit during the permanent write, Wait, then the unit goes silent (the link stays up): the
// write's failure is told with what the unit holds before the program goes, and the technician
// may stay, the default.
TEST_F(PartWay, AWaitedPermanentWriteThatMeetsASilentUnitIsToldAndTheTechnicianMayStay)
{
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
    bool left = false;
    proxy->watch(10, [&] {
        if (left || unit->receivedCount(kPartWayFlashStatus) < 2)
            return;
        left = true;
        form->tbtnExitClick();
    });
    engine()->ExecuteCommand("WriteConfig", "");
    ASSERT_TRUE(waitFor([&] { return messages().size() >= 3 || engine()->IsStopRequested(); }, 15000))
        << messages().join(" | ").toStdString();
    settle();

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

// Exit during each kind of change, Wait, then the unit refuses one of its requests: what the unit
// holds is told, then the same question, "Exit all the same?", with Exit and Don't exit, staying
// the default, whatever the change. Nothing else asks or says the program did not exit.
TEST_F(PartWay, EveryWaitedChangeThatFailsEndsWithTheSameQuestion)
{
    form->show();
    logOn();
    const QString saved = savedConfiguration();
    struct Case {
        const char* what;
        int refused;  // the request the unit refuses
        int after;    // after this many of them
        std::function<void()> start;
        const char* told;  // how what the unit holds is told
    };
    QWidget* calibration = nullptr;
    const std::vector<Case> cases = {
        {"the Modbus list", kPartWayWriteEntryOfMap, 1, [this] { form->tbtnWriteClick(); },
         "The write of the Modbus list failed. The unit's Modbus map is now empty: its header was cleared and the list "
         "was "
         "not all written (1 of 2 registers written)."},
        // A refusal may be another request's, and the permanent write cannot be read back.
        {"Config", kPartWayWriteFlash, 0, [this] { engine()->ExecuteCommand("WriteConfig", ""); },
         "The permanent configuration write failed. The unit may be storing its configuration. The values written are "
         "in "
         "its working configuration"},
        {"the log configuration", kPartWayWriteLogRecord, 1, [this] { engine()->ExecuteCommand("WriteLogConfig", ""); },
         "The write of the log configuration failed. The unit holds a mixed log configuration: Log On Run as written, "
         "Log Hourly, "},
        {"an opened file", kPartWayWriteEntry, 2,
         [this, &saved] {
             testenv::dialogs().answerText(saved);
             testenv::dialogs().answerButton(QMessageBox::Yes);  // write it into the unit
             testenv::dialogs().answerButton(QMessageBox::Retry);
             form->tbtnOpenClick();
         },
         "The configuration was not written completely into the unit; it was not stored permanently and the analyzer "
         "was not rebooted.\nThe unit holds the first "},
        // The raw span: a refused value the unit held already would read back as written, and go on.
        {"a calibration", kPartWayWriteEntry, 3,
         [&] { calibration->findChild<QAbstractButton*>("btnCaptureSpan")->click(); },
         "The unit has reported an error with the request that was sent.\nThe unit refused a write of this change.\n"
         "The calibration of Analog Input #1 was not completed.\nWritten: Scaled Zero, Scaled Span, Raw "
         "Zero.\n"},
        // Last: its edits left unsent stay typed. The refusal names no point; the read-back does.
        {"a Global write", kPartWayWriteString, 1, [this] { form->tbtnWriteClick(); },
         "The write of the edits failed. Read back, the unit holds Global: Tag as it was: the edit stays to be written "
         "again."},
    };
    proxy->setAnswerDelay(150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        if (what == "a Global write")
            typeThreeGlobalEdits();
        if (what == "the Modbus list")
            listOfTwoOnTheModbusPage();
        if (what == "a calibration")
            calibration = calibrationReadyToCaptureSpan();
        unit->clearReceived();
        testenv::dialogs().clear();
        UnitModel::MessageFault refuse;
        refuse.requestType = c.refused;
        refuse.kind = UnitModel::MessageFault::Kind::Reject;
        refuse.after = c.after;
        unit->addFault(refuse);
        if (what != "an opened file")
            testenv::dialogs().answerButton(QMessageBox::Retry);  // Wait
        const int first = what == "an opened file"    ? kPartWayWriteEntry
                          : what == "the Modbus list" ? kPartWayWriteHeader
                                                      : c.refused;
        leaveAtFirst(first, [this] { form->tbtnExitClick(); });
        QTimer::singleShot(0, form.get(), c.start);
        ASSERT_TRUE(waitFor(
            [&] {
                const QStringList shown = messages();
                return !shown.isEmpty() && shown.last().endsWith("all the same?") && !engine()->IsBusy();
            },
            20000))
            << messages().join(" | ").toStdString();
        proxy->watch(0, nullptr);
        settle();

        const auto& boxes = testenv::dialogs().shown();
        ASSERT_FALSE(boxes.empty());
        const QString last = boxes.back().text;
        EXPECT_TRUE(last.startsWith(c.told)) << last.toStdString();
        EXPECT_TRUE(last.endsWith("\n\nExit all the same?")) << last.toStdString();
        EXPECT_EQ(boxes.back().buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const ScriptedDialogService::Shown& box) {
            return box.text.contains(" is not finished");
        })) << "asked, and waited for";
        for (const auto& box : boxes)
            EXPECT_FALSE(box.text.contains("did not exit")) << box.text.toStdString();
        EXPECT_FALSE(engine()->IsStopRequested()) << "staying is the default";
        EXPECT_FALSE(form->GetBool("LoggingOn"));
        unit->clearFaults();
        DataBase::Instance()->DiscardEdits();
    }
}
