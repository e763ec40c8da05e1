// Every change of the unit the engine knows, met by each leave (Exit, the close box, Logoff) and
// each answer, against the emulated unit through the real libraries: no change is cut without its
// question, nothing is stopped after a No, nothing is sent after a leave that stopped, and a change
// that may be stopped is asked about before its next exchange goes.
#include "pagefixture.h"

#include "analyzer.h"
#include "aocalibration.h"
#include "boardtester.h"
#include "commdbpointfacade.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "imagecommands.h"
#include "proxyfixture.h"
#include "timestamptoken.h"
#include "writecommands.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <set>

namespace {

constexpr int kTableGlobalTab = 5;
constexpr int kTableWriteEntry = 0x04;
constexpr int kTableWriteString = 0x06;
constexpr int kTableWriteFlash = 0x08;
constexpr int kTableFlashStatus = 0x0A;

enum class TableLeave { Exit, CloseBox, Logoff };

// One change of the unit: how it is started, which requests are its own, how many of them make it
// whole, and whether it may be stopped (asked about at the click) or is let end first.
struct FlowCase {
    const char* name;  // the test's name, and the registered command where there is one
    std::vector<int> types;
    int whole;
    bool asksAtOnce;
    const char* question;  // how its question or its status begins
};

const FlowCase kFlows[] = {
    {"WriteMain", {kTableWriteEntry, kTableWriteString}, 5, true, "The write of the edits is not finished: "},
    {"WriteLogConfig", {0x26}, 6, true, "The write of the log configuration is not finished: "},
    {"WriteConfig",
     {kTableWriteFlash, kTableFlashStatus},
     1 + 8,
     true,
     "The permanent configuration write is not finished"},
    {"WriteImage", {0x2E}, 12, true, "The firmware upload is not finished: "},
    {"SyncClock", {kTableWriteEntry}, 3, false, "The clock sync ends first"},
    {"Calibrate", {kTableWriteEntry}, 1, false, "The run request ends first"},
    // "Reference" and "ZeroRef" write points the register map holds read-only: they send nothing,
    // so they change nothing a leave could cut.
    {"ResetLatches", {kTableWriteEntry}, 1, false, "The latch reset ends first"},
    {"SetBypass", {kTableWriteEntry}, 1, false, "The bypass of the alarms ends first"},
    {"TapeAdvance", {kTableWriteEntry}, 1, false, "The tape advance ends first"},
    {"WriteSinglePoint", {kTableWriteEntry}, 1, false, "The write of Global: Purge Time (s) ends first"},
    {"Reboot", {0x0E}, 1, false, "The reboot ends first"},
    {"SetDefaultConfig", {0x0C}, 1, false, "The reset to factory defaults ends first"},
    {"WipeAL", {0x36}, 1, false, "The wipe of the archive ends first"},
    {"WipeLog", {0x34}, 1, false, "The wipe of the event log ends first"},
};

struct LeaveCase {
    FlowCase flow;
    TableLeave leave;
    QMessageBox::StandardButton answer;
};

std::string caseName(const ::testing::TestParamInfo<LeaveCase>& info)
{
    const char* leave[] = {"Exit", "CloseBox", "Logoff"};
    return std::string(info.param.flow.asksAtOnce ? "Stoppable" : "LetEnd") + "_" + info.param.flow.name + "_" +
           leave[static_cast<int>(info.param.leave)] + "_" + (info.param.answer == QMessageBox::Yes ? "Yes" : "No");
}

std::vector<LeaveCase> allCases()
{
    std::vector<LeaveCase> cases;
    for (const FlowCase& flow : kFlows)
        for (const TableLeave leave : {TableLeave::Exit, TableLeave::CloseBox, TableLeave::Logoff})
            for (const auto answer : {QMessageBox::Yes, QMessageBox::No})
                // A logoff that lets its change end asks nothing: one answer is enough.
                if (flow.asksAtOnce || leave != TableLeave::Logoff || answer == QMessageBox::Yes)
                    cases.push_back({flow, leave, answer});
    return cases;
}

// The unit behind a simulated line, whose time the slow exchanges pass in.
class LeaveTable : public PageWithUnit, public ::testing::WithParamInterface<LeaveCase> {
protected:
    void SetUp() override
    {
        PageWithUnit::SetUp();
        line = std::make_unique<PacedLink>(std::make_unique<SimLine>(*unit));
        ASSERT_TRUE(line->sim().attach());
        WriteImageCommand::SetPollPause(0);
        WriteConfigCommand::SetPollDelay(50);
    }
    void TearDown() override
    {
        WriteImageCommand::SetPollPause(WriteImageCommand::kPollPauseMs);
        WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);
        if (line)
            line->watch(0, nullptr);
        PageWithUnit::TearDown();
        line.reset();
    }

    std::unique_ptr<PacedLink> line;

    int received(const std::vector<int>& types) const
    {
        int n = 0;
        for (const int type : types)
            n += unit->receivedCount(type);
        return n;
    }

    // Sets the unit and the window up for the flow and returns what starts it.
    std::function<void()> Prepare(const FlowCase& flow)
    {
        const std::string name = flow.name;
        if (name == "WriteMain") {
            enterTab(kTableGlobalTab);
            QWidget* page = form->Frame(kTableGlobalTab);
            const std::pair<const char*, const char*> edits[] = {{"ledId", "KVT-515"},
                                                                 {"ledSite", "Site 7"},
                                                                 {"ledLocation", "Hall 3"},
                                                                 {"ledPurgeTime", "45"},
                                                                 {"TrendFilterLength", "7"}};
            for (const auto& [box, text] : edits)
                type(page->findChild<TQLabeledEdit*>(box)->Edit(), text);
            return [this] { form->tbtnWriteClick(); };
        }
        if (name == "SetDefaultConfig") {
            // A point away from its factory default, as the program read it: the reset's read-back
            // finds it changed, and tells nothing more than its word.
            EXPECT_TRUE(unit->setValue(10, 77));
            form->ReadSinglePoint(10);
            return [this] { engine()->ExecuteCommand("SetDefaultConfig", ""); };
        }
        if (name == "WriteConfig") {
            unit->setFlashBusyPolls(7);
            return [this] { engine()->ExecuteCommand("WriteConfig", ""); };
        }
        if (name == "WriteImage") {
            const QString path = dir.filePath("firmware.bin");
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(11 * 200 + 2, '\x5A'));
            file.close();
            engine()->Find<WriteImageCommand>("WriteImage")->SetFileName(path);
            return [this] { engine()->ExecuteCommand("WriteImage", ""); };
        }
        if (name == "SyncClock") {
            const QDateTime now = QDateTime::currentDateTime();
            const std::uint32_t token = timestamp::fromDateAndTime(now.date(), now.time()).value_or(0);
            return [this, token] { engine()->ExecuteCommandWith("SyncClock", "", std::any(token)); };
        }
        if (name == "Calibrate")
            return [this] {
                engine()->ExecuteCommand("Calibrate", std::to_string(analyzer::runRequestPoint(1, analyzer::H2S)));
            };
        if (name == "WriteSinglePoint")
            return [this] { form->WriteSinglePoint(10, "45"); };
        return [this, name] { engine()->ExecuteCommand(name, ""); };
    }

    void LeaveNow(TableLeave leave)
    {
        switch (leave) {
        case TableLeave::Exit:
            form->tbtnExitClick();
            break;
        case TableLeave::CloseBox:
            form->close();
            break;
        case TableLeave::Logoff:
            form->tbtnLogoffClick();
            break;
        }
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_P(LeaveTable, NoChangeIsCutWithoutItsQuestionAndNothingGoesAfterAStop)
{
    const LeaveCase c = GetParam();
    const FlowCase& flow = c.flow;
    form->show();
    logOn();
    settle();
    const std::function<void()> start = Prepare(flow);
    // Each exchange of the flow takes a while, as on a slow line.
    line->setAnswerDelay(flow.asksAtOnce ? 120 : 400);
    unit->clearReceived();
    testenv::dialogs().clear();

    // The flow's requests the unit had when the leave was clicked, when its question came and when
    // it was answered; the frames after that answer.
    int atClick = -1;
    int atQuestion = -1;
    QString statusAtClick;
    qint64 answered = -1;
    testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown& shown) {
        if (atQuestion < 0 && atClick >= 0 && shown.text.startsWith(flow.question))
            atQuestion = received(flow.types);
        answered = line->markNs();
    });
    // A stopped flow's or a kept leave's boxes are answered as the case says; the rest take OK.
    // An exit that stops the write of the edits would lose the edits it did not send: it asks
    // before it does, and the case goes.
    const bool asksBeforeLosingEdits =
        std::string(flow.name) == "WriteMain" && c.answer == QMessageBox::Yes && c.leave != TableLeave::Logoff;
    if (flow.asksAtOnce) {
        testenv::dialogs().answerButton(c.answer);
        if (asksBeforeLosingEdits)
            testenv::dialogs().answerButton(QMessageBox::Yes);  // Exit all the same
    } else if (c.leave != TableLeave::Logoff) {
        testenv::dialogs().answerButton(c.answer);  // "Continue logging off and exit?" once it ended
    }
    line->watch(10, [&] {
        if (atClick >= 0 || received(flow.types) < 1)
            return;
        atClick = received(flow.types);
        LeaveNow(c.leave);
        statusAtClick = form->StatusPanelText(0);
    });
    QTimer::singleShot(0, form.get(), start);

    const bool stays = c.answer == QMessageBox::No;
    const bool ends = !stays && c.leave != TableLeave::Logoff;
    if (ends)
        ASSERT_TRUE(waitFor([&] { return engine()->IsStopRequested(); }, 30000))
            << messages().join(" | ").toStdString();
    else if (!stays)
        ASSERT_TRUE(waitFor([&] { return form->GetBool("LoggingOn") && !engine()->IsBusy(); }, 30000))
            << messages().join(" | ").toStdString();
    else
        ASSERT_TRUE(waitFor([&] { return atClick >= 0 && !engine()->IsBusy(); }, 30000));
    line->watch(0, nullptr);
    line->wait(300);  // what the link would still carry arrives meanwhile

    const QStringList shown = messages();
    ASSERT_GE(atClick, 1);
    EXPECT_TRUE(engine()->UnnamedChanges().empty()) << "a change of the unit without a name";
    if (flow.asksAtOnce) {
        // Asked at the click: before the flow's next request went.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.first().startsWith(flow.question)) << shown.first().toStdString();
        EXPECT_EQ(atQuestion, atClick) << "the question came after the flow's next request";
        if (c.answer == QMessageBox::Yes) {
            EXPECT_LT(received(flow.types), flow.whole) << "stopped, it did not end whole";
            const QString told = QString(flow.question).section(" is not finished", 0, 0) + " was stopped";
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& t) { return t.startsWith(told); }))
                << shown.join(" | ").toStdString();
            EXPECT_EQ(shown.last().endsWith("\n\nExit all the same?"), asksBeforeLosingEdits)
                << shown.join(" | ").toStdString();
        }
    } else {
        // Let end first, the status line saying so: its whole, then (leaving the program) the exit
        // question.
        EXPECT_EQ(statusAtClick,
                  QString(flow.question) +
                      (c.leave == TableLeave::Logoff ? ", then the program logs off." : ", then the program exits."));
        EXPECT_FALSE(shown.isEmpty() && c.leave != TableLeave::Logoff);
        if (c.leave != TableLeave::Logoff) {
            EXPECT_EQ(shown.first(), "Logging on status.\n\nContinue logging off and exit?")
                << shown.join(" | ").toStdString();
        }
    }
    if (stays) {
        EXPECT_EQ(received(flow.types), flow.whole) << "a No stopped nothing";
        EXPECT_FALSE(engine()->IsStopRequested());
        EXPECT_FALSE(form->GetBool("LoggingOn"));
        for (const QString& text : shown)
            EXPECT_FALSE(text.contains(" was stopped")) << text.toStdString();
    } else if (!flow.asksAtOnce) {
        EXPECT_EQ(received(flow.types), flow.whole) << "let end, it ended whole";
    }
    if (!stays && answered >= 0) {
        // Nothing reaches the unit once the technician has agreed to stop or to leave.
        EXPECT_EQ(line->framesTakenSince(answered, *emulator), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFlow, LeaveTable, ::testing::ValuesIn(allCases()), caseName);

namespace {

// The program behind a far link whose every answer comes 0.2-1.2 s late.
class FarLeave : public PageWithUnitBehindProxy {
protected:
    FarLeave() : PageWithUnitBehindProxy("100") {}

    int pointWrites() const { return unit->receivedCount(kTableWriteEntry) + unit->receivedCount(kTableWriteString); }
};

}  // namespace

// An opened file's write on a far link, Exit twice: the first click asks at once, with the points
// written so far; Wait lets it go on. The second click says what the exit waits for and offers to
// stop; Stop ends it after the point under way, tells what the unit holds, sends nothing more and
// ends the program.
TEST_F(FarLeave, AnOpenedFilesWriteAsksAtOnceAndASecondExitStopsIt)
{
    form->show();
    logOn();
    enterTab(kTableGlobalTab);
    QTemporaryDir dir;
    const QString path = dir.filePath("unit.cfg");
    ASSERT_TRUE(form->SaveConfigurationFile(path));
    proxy->setRandomAnswerDelay(200, 1200, 77);
    unit->clearReceived();
    testenv::dialogs().clear();
    testenv::dialogs().answerText(path);
    for (const auto answer : {QMessageBox::Yes, QMessageBox::Retry, QMessageBox::Yes})
        testenv::dialogs().answerButton(answer);

    std::vector<std::pair<int, int>> clicks;  // point writes at each click and at its question
    testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown&) {
        if (!clicks.empty() && clicks.back().second < 0)
            clicks.back().second = pointWrites();
    });
    qint64 stopped = -1;
    proxy->watch(20, [&] {
        const std::size_t due = pointWrites() >= 6 ? 2 : pointWrites() >= 3 ? 1 : 0;
        if (clicks.size() >= due)
            return;
        clicks.emplace_back(pointWrites(), -1);
        form->tbtnExitClick();
        if (clicks.size() == 2)
            stopped = proxy->markNs();
    });
    form->tbtnOpenClick();
    ASSERT_TRUE(waitFor([&] { return engine()->IsStopRequested(); }, 60000)) << messages().join(" | ").toStdString();
    proxy->watch(0, nullptr);
    proxy->wait(1500);  // a late answer would still come

    const QStringList shown = messages();
    ASSERT_EQ(clicks.size(), 2u);
    for (const auto& [atClick, atQuestion] : clicks)
        EXPECT_EQ(atQuestion, atClick) << "asked before the next point went";
    ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[1].startsWith("The write of the configuration file is not finished: 2 of "))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains(" points written.")) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].startsWith("The exit waits for the write of the configuration file to end: 5 of "))
        << shown[2].toStdString();
    EXPECT_TRUE(shown[3].startsWith("The write of the configuration file was stopped: 6 of "))
        << shown[3].toStdString();
    // The question and the stop name the same parts, in the order the write sends them; the
    // question counts what was answered and names the point under way as such.
    const QString total = shown[3].section("stopped: 6 of ", 1, 1).section(' ', 0, 0);
    // A stop reads nothing back: the file was saved from the unit, so what was confirmed is what the
    // unit was read holding already, and it holds it, as a failed write would say too. Nothing of
    // the file is stored, and the technician is told what writes it whole.
    const QString notStored =
        " Nothing of the file is stored, and the unit was not rebooted: it keeps its stored configuration until a "
        "permanent write. Opening the file again and answering Yes writes it whole.";
    EXPECT_TRUE(
        shown[1].contains("points written.\n\nStop now: the exchange under way ends and nothing more of it "
                          "is sent. The unit holds the first 2 of the file's " +
                          total + " points, not stored. "))
        << shown[1].toStdString();
    EXPECT_TRUE(
        shown[1].contains(" is under way: what the unit holds of it is told once its exchange has ended. Not "
                          "sent: its other points, Modbus map, timers, log configuration and sequencer." +
                          notStored))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[3].endsWith(" points written. The unit holds the first 6 of the file's " + total +
                                  " points, not stored. Not sent: its other points, Modbus map, timers, log "
                                  "configuration and sequencer." +
                                  notStored))
        << shown[3].toStdString();
    // The point under way at the stop was the last: nothing after it, no flash write, no reboot.
    EXPECT_EQ(pointWrites(), 6);
    EXPECT_EQ(proxy->framesTakenSince(stopped, *emulator), 0);
    EXPECT_EQ(unit->receivedCount(kTableWriteFlash), 0);
    EXPECT_EQ(unit->counters().reboots, 0);
}

// Exit during the permanent write at a far site, Wait, and the link dies while the question is
// still up: the write's failure is told with what the unit holds before the program goes, and
// the technician may stay; the program stays on its answer.
TEST_F(FarLeave, AWaitedChangeThatFailsIsToldAndTheTechnicianMayStay)
{
    WriteConfigCommand::SetPollDelay(50);
    form->show();
    logOn();
    settle();
    unit->setFlashBusyPolls(20);
    proxy->setAnswerDelay(100);
    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::Retry);  // Wait
    testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown& shown) {
        if (shown.text.startsWith("The permanent configuration write is not finished"))
            proxy->setUnreachable(true);
    });
    bool left = false;
    proxy->watch(10, [&] {
        if (left || unit->receivedCount(kTableFlashStatus) < 2)
            return;
        left = true;
        form->tbtnExitClick();
    });
    engine()->ExecuteCommand("WriteConfig", "");
    ASSERT_TRUE(waitFor([&] { return messages().size() >= 3 || engine()->IsStopRequested(); }, 30000))
        << messages().join(" | ").toStdString();
    proxy->watch(0, nullptr);
    settle();
    WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);

    const QStringList shown = messages();
    ASSERT_GE(shown.size(), 3) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.first().startsWith("The permanent configuration write is not finished"));
    EXPECT_EQ(shown.last(),
              "The permanent configuration write failed. The unit took the permanent write; whether its "
              "configuration was stored is not known. The permanent configuration write again makes sure it "
              "is.\n\nExit all the same?")
        << shown.join(" | ").toStdString();
    // Its default is to stay.
    EXPECT_FALSE(engine()->IsStopRequested());
}

// Exit and Logoff with direct board control and an analog output's bypass on: both are turned
// back before the program leaves, as leaving the Maintenance page does; a unit that does not take
// them is named in a question, and No there keeps the program.
TEST_F(FarLeave, LeavingReleasesDirectControlAndTheBypassesOrNamesThem)
{
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "Exit" : "Logoff");
        logOn();
        enterTab(TfraBoardTester::kDecl.tab);
        auto* tester = form->PageFrame<TfraBoardTester>();
        ASSERT_NE(tester, nullptr);
        testenv::dialogs().clear();
        testenv::dialogs().answerButton(QMessageBox::Yes);  // the page's direct control warning
        tester->DirectControlEnable()->click();
        settle();
        auto* frame = tester->Calibration(1);
        frame->CalibrateButton()->click();
        settle();
        ASSERT_EQ(unit->value(332).toBool(), true);
        // The unit refuses the bypass's release once: named, and No keeps the program.
        unit->clearReceived();
        testenv::dialogs().clear();
        frame->findChild<QAbstractButton*>("btnOutputZero")->click();
        settle();
        ASSERT_TRUE(frame->RawBypassOn());
        UnitModel::MessageFault refuse;
        refuse.requestType = kTableWriteEntry;
        refuse.kind = UnitModel::MessageFault::Kind::Reject;
        unit->addFault(refuse);
        unit->clearReceived();
        if (exit)
            testenv::dialogs().answerButton(QMessageBox::Yes);
        testenv::dialogs().answerButton(QMessageBox::No);
        exit ? form->tbtnExitClick() : form->tbtnLogoffClick();
        settle();
        QStringList shown = messages();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), QStringLiteral("The unit did not take the end of the bypass of analog output 2: its "
                                               "outputs may stay as they were set by hand.\n\n%1 all the same?")
                                    .arg(exit ? "Exit" : "Log off"));
        if (exit) {
            EXPECT_EQ(shown.first(),
                      "Logging on status.\n\nControlled by hand, turned off before the program "
                      "exits: the bypass of analog output 2, direct board control.\n\nContinue "
                      "logging off and exit?");
        }
        EXPECT_FALSE(engine()->IsStopRequested());
        EXPECT_FALSE(form->GetBool("LoggingOn"));

        if (!exit) {
            // A release the engine could not run now (a leave's question holds it) counts as not
            // done: named, and after No nothing of it is sent later.
            testenv::dialogs().clear();
            unit->clearReceived();
            testenv::dialogs().answerButton(QMessageBox::No);
            {
                const RunPause pause(engine());
                form->tbtnLogoffClick();
            }
            settle();
            ASSERT_EQ(messages().size(), 1) << messages().join(" | ").toStdString();
            EXPECT_EQ(messages().first(),
                      "The end of the bypass of analog output 2 could not be sent to the unit: its outputs may "
                      "stay as they were set by hand.\n\nLog off all the same?");
            EXPECT_EQ(unit->receivedCount(kTableWriteEntry), 0);
            EXPECT_FALSE(form->GetBool("LoggingOn"));
        }
        // Released whole this time: the program leaves with nothing forced.
        testenv::dialogs().clear();
        unit->clearReceived();
        if (exit)
            testenv::dialogs().answerButton(QMessageBox::Yes);
        exit ? form->tbtnExitClick() : form->tbtnLogoffClick();
        if (exit)
            ASSERT_TRUE(waitFor([&] { return engine()->IsStopRequested(); }, 10000));
        else
            ASSERT_TRUE(waitFor([&] { return form->GetBool("LoggingOn") && !engine()->IsBusy(); }, 10000));
        EXPECT_EQ(unit->value(332).toBool(), false);
        EXPECT_EQ(unit->value(frame->RawBypassId).toBool(), false);
        EXPECT_EQ(messages().size(), exit ? 1 : 0) << messages().join(" | ").toStdString();
        EXPECT_TRUE(engine()->UnnamedChanges().empty());
    }
}

namespace {

class EveryCommand : public PageWithUnit {};

}  // namespace

// Every registered command run once against the unit: each that sends a request changing the
// unit has a name for it, and is a row of the leave table above (or a step of an opened file's
// write), so no change of the unit is left out of the leaves' test.
TEST_F(EveryCommand, ThatChangesTheUnitIsNamedAndMetByTheLeaveTable)
{
    WriteImageCommand::SetPollPause(0);
    WriteConfigCommand::SetPollDelay(10);
    logOn();
    settle();
    QTemporaryDir dir;
    const QString image = dir.filePath("firmware.bin");
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(401, '\x5A'));
    }
    std::set<std::string> inTable = {"WriteDirect"};
    for (const FlowCase& flow : kFlows)
        inTable.insert(flow.name);
    // The ones that end the session go last.
    const std::vector<std::string> last = {"Reboot", "Logoff"};
    std::vector<std::string> names;
    for (const auto& [name, command] : engine()->Registry())
        if (std::find(last.begin(), last.end(), name) == last.end() && name != "Logon" && name != "UpgradeCommand")
            names.push_back(name);
    names.insert(names.end(), last.begin(), last.end());

    std::vector<std::string> changers;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        unit->clearReceived();
        testenv::dialogs().clear();
        if (auto* writer = engine()->Find<WriteImageCommand>(name))
            writer->SetFileName(image);
        if (auto* reader = engine()->Find<ReadImageCommand>(name))
            reader->SetFileName(image);
        if (name == "SyncClock") {
            const QDateTime now = QDateTime::currentDateTime();
            engine()->ExecuteCommandWithAndWait(
                name, "", std::any(timestamp::fromDateAndTime(now.date(), now.time()).value_or(0)));
        } else if (name == "WriteSinglePoint") {
            engine()->ExecuteCommandWithAndWait(name, "", std::any(WriteSinglePointCommand::Fields(10, "45")));
        } else if (name == "WriteDirect") {
            engine()->ExecuteCommandAndWait(name, "1");  // its progress maximum
        } else if (name == "Calibrate") {
            engine()->ExecuteCommandAndWait(name, std::to_string(analyzer::runRequestPoint(1, analyzer::H2S)));
        } else {
            engine()->ExecuteCommandAndWait(name, "");
        }
        settle();
        bool changed = false;
        for (const QByteArray& message : unit->received())
            changed = changed || ChangesUnit(static_cast<UnitMessageType>(static_cast<std::uint8_t>(message.at(1))));
        if (!changed)
            continue;
        changers.push_back(name);
        EXPECT_FALSE(engine()->FindCommand(name)->Flow().name.empty());
        EXPECT_TRUE(inTable.count(name)) << "a change of the unit the leave table does not meet";
    }
    EXPECT_TRUE(engine()->UnnamedChanges().empty());
    // The engine learned them from what was sent: the writes, the unit's actions, the wipes.
    const std::vector<std::string> expected = {
        "Calibrate", "ResetLatches", "SetBypass",   "SetDefaultConfig", "SyncClock",      "TapeAdvance",      "WipeAL",
        "WipeLog",   "WriteConfig",  "WriteDirect", "WriteImage",       "WriteLogConfig", "WriteSinglePoint", "Reboot"};
    EXPECT_EQ(changers, expected);
    WriteImageCommand::SetPollPause(WriteImageCommand::kPollPauseMs);
    WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);
}
