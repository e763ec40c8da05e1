// Exit and logoff in the middle of an operation on the emulated unit, through the real
// libraries over loopback TCP: what runs gives up at once, nothing is said once the window has
// gone, the message loop ends and the link is closed; a logoff keeps what a download read.
#include "pagefixture.h"

#include "database.h"
#include "logcommands.h"
#include "logdbmgr.h"
#include "memoryframes.h"
#include "unitcommandsupport.h"
#include "unitemulator.h"
#include "unitmodel.h"
#include "waitwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <functional>

namespace {

constexpr int kArchiveBlockType = 0x28;
constexpr int kPurgeTimePoint = 10;

class LeavingTheUnit : public FormMainFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startUnitOnLoopback(emulator, unit));
        // A request the unit leaves unanswered waits 5.5 s for each of its two sends.
        testenv::pointLinkAtLoopback(emulator->tcpPort(), "100");
        FormMainFixture::SetUp();
        LogDBMgr::Instance()->Clear();

        giveUnitTwoArchiveLogs(unit);

        modals.answers = {ScriptedModals::press("btnUpdate"), ScriptedModals::password("qe$3916")};
        form->show();
        form->tbtnLogonClick();
        ASSERT_FALSE(form->GetBool("LoggingOn")) << texts(0).join(" | ").toStdString();
        holdTwoArchiveLogsRead();
        testenv::dialogs().clear();
    }

    void TearDown() override
    {
        FormMainFixture::TearDown();
        LogDBMgr::ReleaseInstance();
        LogonCommand::SetSettleDelay(LogonCommand::kSettleMs);
        emulator.reset();
    }

    // The message boxes shown from the first-th on.
    static QStringList texts(std::size_t first)
    {
        QStringList shown;
        const auto& all = testenv::dialogs().shown();
        for (std::size_t i = first; i < all.size(); ++i)
            if (all[i].kind == DialogService::Kind::Message)
                shown << all[i].text;
        return shown;
    }

    QString mode() const { return form->findChild<QLabel*>("ModeDisp")->text(); }

    // Runs operation in the message loop and, once the unit has received `frames` more frames,
    // exits with Yes to the question. The loop's own end is what a run of the program waits for.
    struct ExitRun {
        int loopCode = -1;
        qint64 exitToLoopEndMs = -1;
        QStringList shownAfterClose;
    };
    ExitRun exitDuring(const std::function<void()>& operation, int frames)
    {
        ExitRun run;
        const int before = emulator->frameCount();
        QElapsedTimer clock;
        std::size_t shownAtExit = 0;
        QTimer exiter;
        QObject::connect(&exiter, &QTimer::timeout, [&] {
            if (clock.isValid() || emulator->frameCount() < before + frames)
                return;
            exiter.stop();
            testenv::dialogs().answerButton(QMessageBox::Yes);
            form->tbtnExitClick();
            shownAtExit = testenv::dialogs().shown().size();
            clock.start();
        });
        exiter.start(20);
        // A loop that nobody ends is ended here, and the test fails on its code.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        QTimer::singleShot(0, form.get(), operation);
        run.loopCode = QApplication::exec();
        run.exitToLoopEndMs = clock.isValid() ? clock.elapsed() : -1;
        run.shownAfterClose = texts(shownAtExit);
        return run;
    }

    // The window and the link go as they do after the program's loop has ended.
    bool linkClosedAfterTeardown()
    {
        shellwindows::DestroyAll();
        form.reset();
        for (int i = 0; i < 100 && emulator->connectionsOpen() > 0; ++i)
            QThread::msleep(10);
        return emulator->connectionsOpen() == 0;
    }

    void expectEndedAtOnce(const ExitRun& run)
    {
        EXPECT_EQ(run.loopCode, 0) << "the loop went on after the window had closed";
        EXPECT_GE(run.exitToLoopEndMs, 0);
        EXPECT_LT(run.exitToLoopEndMs, 3000);
        EXPECT_TRUE(run.shownAfterClose.isEmpty()) << run.shownAfterClose.join(" | ").toStdString();
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(TWait::Instance()->isVisible());
        EXPECT_TRUE(linkClosedAfterTeardown());
    }

    // Runs operation and, once the unit has received `frames` more frames, logs off.
    struct LogoffRun {
        QString modeAtLogoff;
        int framesAtLogoff = 0;
        qint64 logoffToEndMs = -1;
    };
    LogoffRun logoffDuring(const std::function<void()>& operation, int frames)
    {
        LogoffRun run;
        const int before = emulator->frameCount();
        QElapsedTimer sinceLogoff;
        QTimer logoff;
        QObject::connect(&logoff, &QTimer::timeout, [&] {
            if (sinceLogoff.isValid() || emulator->frameCount() < before + frames)
                return;
            logoff.stop();
            form->tbtnLogoffClick();
            run.modeAtLogoff = mode();
            run.framesAtLogoff = emulator->frameCount();
            sinceLogoff.start();
        });
        logoff.start(20);
        operation();
        run.logoffToEndMs = sinceLogoff.isValid() ? sinceLogoff.elapsed() : -1;
        // The logoff clicked during the operation's wait runs once the operation has ended.
        engine()->WaitUntilIdle();
        return run;
    }

    // The operation gave up within about a second of the logoff, and the logoff ran after it.
    void expectStoppedThenOffLine(const LogoffRun& run)
    {
        EXPECT_GE(run.logoffToEndMs, 0);
        EXPECT_LT(run.logoffToEndMs, 1000);
        EXPECT_LE(emulator->frameCount() - run.framesAtLogoff, 1);
        EXPECT_NE(run.modeAtLogoff, "OFF LINE");
        EXPECT_EQ(mode(), "OFF LINE");
        EXPECT_TRUE(form->GetBool("LoggingOn"));
        EXPECT_TRUE(form->PageControlMain()->isEnabled());
        for (int i = 0; i < 100 && emulator->connectionsOpen() > 0; ++i)
            QThread::msleep(10);
        EXPECT_EQ(emulator->connectionsOpen(), 0);
    }

    UnitModel* unit = nullptr;
    std::unique_ptr<UnitEmulator> emulator;
};

}  // namespace

// A write carries the technician's edits: the exit waits for it, and nothing reaches the unit
// once the window has gone.
TEST_F(LeavingTheUnit, ExitDuringAWriteLetsItEndThenEndsTheProgramSilently)
{
    ASSERT_TRUE(DataBase::Instance()->SetPointTextChecked(kPurgeTimePoint, "45"));
    emulator->setTurnaroundMs(400);
    const ExitRun run = exitDuring([this] { form->tbtnWriteClick(); }, 1);
    EXPECT_EQ(run.loopCode, 0) << "the loop went on after the window had closed";
    EXPECT_GE(run.exitToLoopEndMs, 0);
    EXPECT_LT(run.exitToLoopEndMs, 3000);
    // The exit's question comes once the write has ended, and nothing after it.
    EXPECT_EQ(run.shownAfterClose, QStringList{"Logging on status.\n\nContinue logging off and exit?"});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(unit->value(kPurgeTimePoint).toInt(), 45);
    EXPECT_TRUE(linkClosedAfterTeardown());
}

TEST_F(LeavingTheUnit, ExitDuringAReadEndsTheProgramAtOnceAndSilently)
{
    emulator->silence(1000);
    expectEndedAtOnce(exitDuring([this] { engine()->ExecuteCommandAndWait("ReadFull", ""); }, 1));
}

// The exit's question comes during the read's wait: the read's Wait window is not left over it.
TEST_F(LeavingTheUnit, TheQuestionDuringAReadStandsInFrontOfTheWaitWindow)
{
    emulator->silence(1000);
    std::vector<bool> waitShown;
    testenv::dialogs().whileShowing(
        [&](const ScriptedDialogService::Shown&) { waitShown.push_back(TWait::Instance()->isVisible()); });
    bool waitDuringRead = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { waitDuringRead = waitDuringRead || TWait::Instance()->isVisible(); });
    watch.start(5);
    exitDuring([this] { engine()->ExecuteCommandAndWait("ReadFull", ""); }, 1);
    ASSERT_TRUE(waitDuringRead) << "the read shows no Wait window to step aside";
    EXPECT_EQ(waitShown, std::vector<bool>{false});
}

TEST_F(LeavingTheUnit, ExitDuringADownloadEndsTheProgramAtOnceAndSilently)
{
    UnitModel::MessageFault silent;
    silent.requestType = kArchiveBlockType;
    silent.kind = UnitModel::MessageFault::Kind::Silence;
    silent.after = 3;
    silent.times = 0;
    unit->addFault(silent);
    expectEndedAtOnce(exitDuring([this] { engine()->ExecuteCommandAndWait("ReadALog", ""); }, 5));
}

TEST_F(LeavingTheUnit, LogoffDuringADownloadStopsItKeepsTheRecordsAndThenGoesOffLine)
{
    // Each block takes a while, as on a slow line.
    emulator->setTurnaroundMs(150);
    testenv::dialogs().answerButton(QMessageBox::No);
    const LogoffRun run = logoffDuring([this] { engine()->ExecuteCommandAndWait("ReadALog", ""); }, 4);
    expectStoppedThenOffLine(run);
    // What was read is kept, and the technician is asked once, in the words of a stop.
    const std::size_t records = LogDBMgr::Instance()->RecordCount();
    EXPECT_GT(records, 0u);
    EXPECT_LT(records, 400u);
    const QStringList shown = texts(0);
    ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    EXPECT_TRUE(
        shown[0].startsWith(QStringLiteral("%1 %2 records were read (").arg(logdownload::kStoppedText).arg(records)))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith("blocks): save them?"));
}

TEST_F(LeavingTheUnit, LogoffDuringAReadIsNoReadError)
{
    emulator->setTurnaroundMs(150);
    expectStoppedThenOffLine(logoffDuring([this] { engine()->ExecuteCommandAndWait("ReadFull", ""); }, 2));
    EXPECT_TRUE(texts(0).isEmpty()) << texts(0).join(" | ").toStdString();
}

// A logoff during a write lets the write end (its edits reach the unit), then goes off line.
TEST_F(LeavingTheUnit, LogoffDuringAWriteLetsItEndThenGoesOffLine)
{
    ASSERT_TRUE(DataBase::Instance()->SetPointTextChecked(kPurgeTimePoint, "45"));
    emulator->setTurnaroundMs(300);
    const LogoffRun run = logoffDuring([this] { form->tbtnWriteClick(); }, 1);
    EXPECT_NE(run.modeAtLogoff, "OFF LINE");
    EXPECT_TRUE(waitFor([&] { return mode() == "OFF LINE"; }, 5000));
    EXPECT_EQ(unit->value(kPurgeTimePoint).toInt(), 45);
    EXPECT_TRUE(form->GetBool("LoggingOn"));
    EXPECT_TRUE(texts(0).isEmpty()) << texts(0).join(" | ").toStdString();
}
