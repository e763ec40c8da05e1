// The main window reaching the emulated unit through a serial server (the pacing proxy): requests
// and answers cross a serial line at its pace, the answers handed on byte by byte or whole, the
// pace changing during the session, one answer held up and a line that goes dead. Each request
// the unit takes is the program's once, and every answer is its own request's.
#include "serialserverfixture.h"

#include "dbtextentry.h"
#include "logdbmgr.h"
#include "sequencerpage.h"

#include <QTimer>
#include <cstdio>

using serialserver::kWriteEntry;
using serialserver::SerialServer;

namespace {

constexpr int kArchiveBlock = 0x28;

struct Line {
    const char* name;
    int baud;
    PacingProxy::Forwarding forwarding;
    bool logOnAtPace;  // else over a fast line, the pace set after
};

// The paces over the proxy's sockets, bytes crossing as the kernel buffers them.
class SerialServerLines : public SerialServer, public ::testing::WithParamInterface<Line> {
protected:
    SerialServerLines() { simulated = false; }
};

}  // namespace

TEST_P(SerialServerLines, LogonAndEachWriteTakenOnce)
{
    proxy->setForwarding(GetParam().forwarding);
    if (GetParam().logOnAtPace)
        proxy->setBaudRate(GetParam().baud);
    logOn();
    proxy->setBaudRate(GetParam().baud);
    writeTheSequencerAndAPoint();
}

INSTANTIATE_TEST_SUITE_P(Paces, SerialServerLines,
                         ::testing::Values(Line{"ByteByByte9600", 9600, PacingProxy::Forwarding::ByteByByte, false},
                                           Line{"Whole9600", 9600, PacingProxy::Forwarding::Whole, false},
                                           Line{"Whole4800", 4800, PacingProxy::Forwarding::Whole, true}),
                         [](const ::testing::TestParamInfo<Line>& info) { return std::string(info.param.name); });

// The logon over a fast line, then the line slows to 1200 baud, then speeds up again.
TEST_F(SerialServer, TheLineSlowsDownAndSpeedsUpDuringTheSession)
{
    proxy->setForwarding(PacingProxy::Forwarding::Whole);
    logOn();
    proxy->setBaudRate(1200);
    writeTheSequencerAndAPoint();
    proxy->setBaudRate(0);
    ASSERT_TRUE(unit->setValue(20, 3));
    writeTheSequencerAndAPoint("Odd", 1);
}

// The logon over a fast line, then a 1200-baud line that hands answers on whole: the sequencer
// page's read of its block, whose answer alone takes 2 s on the line, is no error.
TEST_F(SerialServer, TheSequencerPageIsReadOverASlowLineAfterAFastLogon)
{
    proxy->setForwarding(PacingProxy::Forwarding::Whole);
    logOn();
    proxy->setBaudRate(1200);
    unit->clearReceived();
    enterTab(TfrSequencer::kDecl.tab);
    EXPECT_GE(unit->receivedCount(0x3C), 1);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
}

// An answer late beyond the back-off: the write the unit took is no error, and the answer to its
// second send is not taken for the next request's.
TEST_F(SerialServer, ALateAnswerToAWriteIsNoError)
{
    logOn();
    enterTab(TfraCommPorts::kDecl.tab);
    choose(ports()->Port(3)->Parity(), "Even");
    proxy->stallNextAnswer(350);
    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(unit->value(318).toInt(), 2);
    choose(ports()->Port(3)->Parity(), "Odd");
    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(unit->value(318).toInt(), 1);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
}

// One answer held up among fast ones, then the line goes dead: the status line tells within 3 s of
// the click that the unit is not answering, not after a time-out the stall stretched, and the
// failure's box follows.
TEST_F(SerialServer, ADeadLineIsToldWithinThreeSecondsAfterAStall)
{
    logOn();
    enterTab(TfraCommPorts::kDecl.tab);
    proxy->stallNextAnswer(250);
    choose(ports()->Port(3)->Parity(), "Even");
    form->tbtnWriteClick();
    settle();
    ASSERT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    proxy->setDead(true);
    choose(ports()->Port(3)->Parity(), "Odd");
    LinkTimer clock(*proxy);
    qint64 toldAfter = -1;
    proxy->watch(10, [&] {
        if (toldAfter < 0 && form->StatusPanelText(0).startsWith("The unit is not answering"))
            toldAfter = clock.elapsed();
    });
    // Clicked: the first write's word on the status line gives way to the technician's next command.
    form->Button("tbtnWrite")->click();
    ASSERT_TRUE(waitFor([&] { return !shownTexts().isEmpty(); }, 10000));
    proxy->watch(0, nullptr);
    EXPECT_GE(toldAfter, 0) << "the status line never said so";
    EXPECT_LT(toldAfter, 3000);
}

// A write whose answer stops after half its bytes: the unit took it, so it is not sent again, and
// the technician is told that the unit may have taken it.
TEST_F(SerialServer, AWriteWhoseAnswerIsCutIsNotSentAgain)
{
    logOn();
    enterTab(TfraCommPorts::kDecl.tab);
    unit->clearReceived();
    choose(ports()->Port(3)->Parity(), "Even");
    proxy->cutNextAnswer();
    form->tbtnWriteClick();
    ASSERT_TRUE(waitFor([&] { return !shownTexts().isEmpty(); }, 10000));
    EXPECT_EQ(unit->receivedCount(kWriteEntry), 1);
    EXPECT_EQ(unit->value(318).toInt(), 2);
    EXPECT_TRUE(shownTexts().join(" ").contains("may have taken")) << shownTexts().join(" | ").toStdString();
}

// A single-point write whose answer is cut: the unit may have taken the value, so the point is
// read back, named by what the read-back found, and the box shows what the unit holds, not the
// value from before the write.
TEST_F(SerialServer, ASinglePointWriteTheUnitMayHaveTakenIsReadBack)
{
    constexpr int kPurgeTime = 10;
    constexpr int kMultiRead = 0x32;
    logOn();
    enterTab(5);
    ASSERT_NE(DataBase::Instance()->GetPointText(kPurgeTime), "45");
    unit->clearReceived();
    proxy->cutNextAnswer();
    form->WriteSinglePoint(kPurgeTime, "45");
    settle();
    ASSERT_EQ(shownTexts().size(), 1) << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(shownTexts()[0].contains("may have taken")) << shownTexts()[0].toStdString();
    EXPECT_TRUE(shownTexts()[0].endsWith("\nRead back, the unit holds Global: Purge Time (s) as written."))
        << shownTexts()[0].toStdString();
    EXPECT_EQ(unit->receivedCount(kWriteEntry), 1);
    EXPECT_EQ(unit->value(kPurgeTime).toInt(), 45);
    EXPECT_GE(unit->receivedCount(kMultiRead), 1);
    EXPECT_EQ(DataBase::Instance()->GetPointText(kPurgeTime), "45");
    EXPECT_TRUE(DataBase::Instance()->GetPointById(kPurgeTime)->IsFresh());
    EXPECT_EQ(form->findChild<TQLabeledEdit*>("ledPurgeTime")->Text(), "45");
}

// A download through the serial server, whose line changes once the unit has received a few of
// the memory's blocks.
class SerialServerDownload : public SerialServer {
protected:
    void SetUp() override
    {
        SerialServer::SetUp();
        LogDBMgr::Instance()->Clear();
        giveUnitTwoArchiveLogs(unit);
        logOn();
        holdTwoArchiveLogsRead();
        unit->clearReceived();
        testenv::dialogs().clear();
        testenv::dialogs().answerButton(QMessageBox::No);
    }
    void TearDown() override
    {
        SerialServer::TearDown();
        LogDBMgr::ReleaseInstance();
    }
    // Runs the archive download; `change` runs once, after the unit has received this many block
    // requests.
    void downloadChangingTheLine(const std::function<void()>& change, int blocks = 3)
    {
        bool changed = false;
        proxy->watch(5, [&] {
            if (!changed && unit->receivedCount(kArchiveBlock) >= blocks) {
                changed = true;
                change();
            }
        });
        engine()->ExecuteCommandAndWait("ReadALog", "");
        proxy->watch(0, nullptr);
        ASSERT_TRUE(changed);
    }
};

// The serial server's address stops answering during a download: its connection ends and new
// ones are refused. The technician is told within 3 s, with what was read.
TEST_F(SerialServerDownload, AServerThatStopsAnsweringIsToldWithinThreeSeconds)
{
    LinkTimer sinceStop(*proxy);
    downloadChangingTheLine([&] {
        proxy->setUnreachable(true);
        sinceStop.start();
    });
    EXPECT_LT(sinceStop.elapsed(), 3000);
    ASSERT_EQ(shownTexts().size(), 1) << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(shownTexts()[0].startsWith("read device memory fail.")) << shownTexts()[0].toStdString();
}

// A 9600-baud line behind the serial server whose block answers come 0.4-1.2 s late, two of them
// past their request's time: the download's tries at a block wait for what its earlier tries may
// still bring, and every record of the memory is read.
TEST_F(SerialServerDownload, A9600BaudLineWithLateBlocksReadsEveryRecord)
{
    proxy->setBaudRate(9600);
    proxy->setRandomAnswerDelay(400, 1200, 9600);
    downloadChangingTheLine([&] {
        proxy->holdAnswer(kArchiveBlock + 1, 1, 3500);
        proxy->holdAnswer(kArchiveBlock + 1, 4, 3200);
    });
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(LogDBMgr::Instance()->RecordCount(), 400u);
}

// A 1200-baud line that hands answers on whole goes dead during the download: the technician is
// told within 10 s of the line's death, a block's three tries included, after the late answers
// of a line that slowed since the logon.
TEST_F(SerialServerDownload, ASlowLineThatDiesIsToldWithinTenSeconds)
{
    proxy->setForwarding(PacingProxy::Forwarding::Whole);
    proxy->setBaudRate(1200);
    LinkTimer sinceDeath(*proxy);
    // Once the link has shown its pace (a fast logon: the first block's answer comes late).
    downloadChangingTheLine(
        [&] {
            proxy->setDead(true);
            sinceDeath.start();
        },
        8);
    std::printf("a 1200-baud line dead during a download: told after %lld ms\n",
                static_cast<long long>(sinceDeath.elapsed()));
    // A loaded machine's timers add to the time: checked with a tenth to spare.
    EXPECT_LT(sinceDeath.elapsed(), 11'000);
    ASSERT_EQ(shownTexts().size(), 1) << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(shownTexts()[0].startsWith("read device memory fail.")) << shownTexts()[0].toStdString();
}

// Logoff clicked while the download waits for a silent line: it ends as the technician's cancel,
// and no box speaks of a read or link error.
TEST_F(SerialServerDownload, ALogoffDuringTheWaitSaysNothingOfErrors)
{
    downloadChangingTheLine([&] {
        proxy->setDead(true);
        // The click 300 ms into the line's silence.
        const qint64 deadAt = proxy->nowMs();
        proxy->watch(10, [&, deadAt] {
            if (proxy->nowMs() - deadAt >= 300) {
                proxy->watch(0, nullptr);
                form->tbtnLogoffClick();
            }
        });
    });
    settle();
    for (const QString& text : shownTexts())
        for (const char* error : {"Read error", "Com port not open.", "No Response from unit.", "fail"})
            EXPECT_FALSE(text.contains(error)) << text.toStdString();
    EXPECT_TRUE(enabled("tbtnLogon"));
}
