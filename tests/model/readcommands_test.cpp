#include "readcommands.h"
#include "commandfixture.h"
#include "communications.h"
#include "linkrepeats.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>

namespace {

class ReadCommandTest : public CommandFixture<> {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        link.values[0] = {0x09, 0x08, 0x04, 0x01};
        db->Connect();
        link.sent.clear();
    }
};

}  // namespace

TEST_F(ReadCommandTest, ReadFullShowsProgressAndRestoresTheWindow)
{
    engine->ExecuteCommandAndWait("ReadFull", "");
    // The progress counts every exchange of the read: the points' messages, the Modbus map's
    // header, the sequencer and the timers.
    const std::string exchanges = "localPBarMax=" + std::to_string(link.sent.size());
    EXPECT_EQ(frame.calls, (std::vector<std::string>{
                               "StatusLineSpecialPanel:Reading All...", exchanges, "DisablePages=1", "EnablePages=1",
                               "StatusLineSpecialPanel:Read Successful.", "StatusLineSpecialPanel:"}));
    EXPECT_EQ(link.countType(0x32), 63);
    EXPECT_FALSE(frame.waitShown);
}

TEST_F(ReadCommandTest, ExpressReadWithoutWaitFlagTouchesNoPages)
{
    db->expressScan.Clear();
    db->expressScan.AddPoint(12);
    db->expressScan.SetPage(0, false, false);
    engine->ExecuteCommandAndWait("ExpressRead", "");
    EXPECT_EQ(frame.calls,
              (std::vector<std::string>{"StatusLineSpecialPanel:Express Reading...", "localPBarMax=1",
                                        "StatusLineSpecialPanel:Read Successful.", "StatusLineSpecialPanel:"}));
}

TEST_F(ReadCommandTest, AFailedReadLogsOffAndLaterReadsReturnAtOnce)
{
    testenv::dialogs().clear();
    db->expressScan.Clear();
    db->expressScan.AddPoint(12);
    db->expressScan.SetPage(2, false, true);
    link.failWithStatus = 4;
    engine->ExecuteCommandAndWait("ExpressRead", "");
    ASSERT_EQ(testenv::dialogs().texts().size(), 1);
    EXPECT_TRUE(testenv::dialogs().texts()[0].startsWith("Read error: "));
    EXPECT_TRUE(db->IsOffline());
    EXPECT_FALSE(frame.waitShown);
    const std::vector<std::string> tail(frame.calls.end() - 6, frame.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"EnablePages=1", "EnablePages=1", "tbtnLogon=1", "tbtnLogoff=0",
                                              "SetLogOff=1", "StatusLineSpecialPanel:"}));

    frame.calls.clear();
    link.sent.clear();
    frame.loggingOn = true;
    engine->ExecuteCommandAndWait("ExpressRead2", "");
    engine->ExecuteCommandAndWait("ReadFull", "");
    EXPECT_TRUE(frame.calls.empty());
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(ReadCommandTest, AFailedReadFailsTheExchangesButLeavesTheLinkUp)
{
    // The scripted stand-in for the library counts what the binding asks of it.
    Communications::InstallInstance(std::make_unique<Communications>(QStringLiteral(FAKE_PORTELLE_DIR)));
    QLibrary fake(QDir(QStringLiteral(FAKE_PORTELLE_DIR)).absoluteFilePath(QStringLiteral("libPortelle.so")));
    ASSERT_TRUE(fake.load());
    auto calls = reinterpret_cast<int (*)(const char*)>(fake.resolve("FakePortelleCalls"));
    auto lastFlag = reinterpret_cast<bool (*)()>(fake.resolve("FakePortelleLastFlag"));
    ASSERT_TRUE(calls && lastFlag);
    testenv::dialogs().clear();
    link.failWithStatus = 4;
    engine->ExecuteCommandAndWait("ReadFull", "");
    EXPECT_EQ(testenv::dialogs().texts().size(), 1);
    EXPECT_EQ(calls("CommDisconnect"), 0);
    EXPECT_EQ(calls("SetUserCancel"), 1);
    EXPECT_TRUE(lastFlag());
    Communications::ReleaseInstance();
}

TEST_F(ReadCommandTest, ReadSinglePointAndUnknownIds)
{
    auto* cmd = engine->Find<ReadSinglePointCommand>("ReadSinglePoint");
    ASSERT_NE(cmd, nullptr);
    cmd->SetPointId(12345);
    engine->ExecuteCommandAndWait("ReadSinglePoint", "");
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(frame.calls,
              (std::vector<std::string>{"StatusLineSpecialPanel:Reading...", "localPBarMax=1",
                                        "StatusLineSpecialPanel:One Point Read", "StatusLineSpecialPanel:"}));
    cmd->SetPointId(12);
    engine->ExecuteCommandAndWait("ReadSinglePoint", "");
    EXPECT_EQ(link.sent.size(), 1u);
}

TEST_F(ReadCommandTest, PollingSwitchesAndSkipsABusyQueue)
{
    auto* poll = engine->Find<PeriodicPollCommand>("PeriodicPoll");
    auto* stop = engine->Find<StopPollCommand>("StopPoll");
    ASSERT_TRUE(poll && stop);
    engine->ExecuteCommandAndWait("PeriodicPoll", "");
    EXPECT_FALSE(poll->Timer().isActive());  // polling starts disabled

    stop->SetEnable(true);
    engine->ExecuteCommandAndWait("StopPoll", "");
    engine->ExecuteCommandAndWait("PeriodicPoll", "");
    EXPECT_TRUE(poll->Timer().isActive());
    EXPECT_EQ(poll->Timer().interval(), 2000);

    db->expressScan.Clear();
    db->expressScan.AddPoint(12);
    link.sent.clear();
    poll->OnTimer();
    EXPECT_TRUE(link.sent.empty());  // the tick only queues the poll read
    engine->WaitUntilIdle();
    EXPECT_EQ(link.sent.size(), 1u);

    // A tick that finds a command waiting queues nothing and keeps the timer.
    auto* full = engine->FindCommand("ReadFull");
    link.sent.clear();
    engine->AddCommandAndWait(full, "");  // runs now; during it the queue is empty
    const auto afterFull = link.sent.size();
    frame.calls.clear();

    stop->SetEnable(false);
    engine->ExecuteCommandAndWait("StopPoll", "");
    poll->OnTimer();
    EXPECT_FALSE(poll->Timer().isActive());
    EXPECT_EQ(link.sent.size(), afterFull);

    StopPolling = true;
    stop->SetEnable(true);
    engine->ExecuteCommandAndWait("StopPoll", "");
    engine->ExecuteCommandAndWait("PeriodicPoll", "");
    EXPECT_FALSE(poll->Timer().isActive());
}

// The link tells a repeated or late answer while a read runs: what that read took may be another
// request's answer, so it reads its points again before they stand; a link that keeps repeating
// is read three times in all and said so, and a full read that never ended clean is no success.
TEST_F(ReadCommandTest, AReadThatSawARepeatReadsAgain)
{
    linkrepeats::Reset();
    db->expressScan.Clear();
    db->expressScan.AddPoint(12);
    db->expressScan.SetPage(5, false, false);
    const std::uint16_t index = indexOf(12);
    // The first pass takes another request's answer, and the link tells the repeat meanwhile.
    link.values[index] = {0x11, 0x22, 0x33, 0x44};
    int reads = 0;
    std::string firstPass;
    link.onSend = [&](std::uint8_t type) {
        if (type != 0x32)
            return;
        if (++reads == 1) {
            linkrepeats::Seen();
            link.values[index] = {0x00, 0x00, 0x48, 0x42};
        } else if (reads == 2) {
            firstPass = db->GetPointText(12);
        }
    };
    engine->ExecuteCommandAndWait("ExpressRead", "");
    EXPECT_EQ(reads, 2);
    EXPECT_NE(db->GetPointText(12), firstPass);
    EXPECT_EQ(frame.calls,
              (std::vector<std::string>{"StatusLineSpecialPanel:Express Reading...", "localPBarMax=1", "localPBarMax=1",
                                        "StatusLineSpecialPanel:Read Successful.", "StatusLineSpecialPanel:"}));
    // The unit's own value: a read on a quiet link shows the same.
    const std::string shown = db->GetPointText(12);
    link.onSend = nullptr;
    engine->ExecuteCommandAndWait("ExpressRead2", "");
    EXPECT_EQ(db->GetPointText(12), shown);

    // Every pass sees a repeat: three passes, then the status line says so and keeps it. The first
    // two end at their first read (what they read is read again anyway); the last is read whole,
    // so a full read's sequencer block, which follows its points, goes once.
    const auto repeatEach = [&](std::uint8_t) { linkrepeats::Seen(); };
    struct Case {
        const char* command;
        std::uint8_t type;
        int sent;
    };
    auto* single = engine->Find<ReadSinglePointCommand>("ReadSinglePoint");
    single->SetPointId(12);
    for (const Case& c : {Case{"ExpressRead", 0x32, 3}, Case{"ExpressRead2", 0x32, 3}, Case{"ReadSinglePoint", 0x01, 3},
                          Case{"ReadFull", 0x3C, 1}}) {
        SCOPED_TRACE(c.command);
        link.sent.clear();
        frame.calls.clear();
        link.onSend = repeatEach;
        const auto outcome = engine->ExecuteCommandAndWait(c.command, "");
        EXPECT_EQ(link.countType(c.type), c.sent);
        EXPECT_EQ(frame.calls.back(), std::string("StatusLineSpecialPanel:") + linkrepeats::kStillRepeating);
        if (std::string(c.command) == "ReadFull") {
            EXPECT_NE(outcome, ActiveObjectEngine::Outcome::Succeeded);
        }
    }
    // A full read that ended clean is a success the flows go on from.
    link.onSend = nullptr;
    EXPECT_EQ(engine->ExecuteCommandAndWait("ReadFull", ""), ActiveObjectEngine::Outcome::Succeeded);
    EXPECT_FALSE(db->IsOffline());
}

// An answer that does not fit its read (another batch's values, another type) may be one the link
// could not tell from the read's own: the read goes again instead of failing, and only a misfit
// in its last pass is a read error.
TEST_F(ReadCommandTest, AReadWhoseAnswerMisfitsReadsAgain)
{
    linkrepeats::Reset();
    db->expressScan.Clear();
    db->expressScan.AddPoint(12);
    db->expressScan.SetPage(5, false, false);
    for (const int misfits : {1, 2, 3}) {
        SCOPED_TRACE(misfits);
        testenv::dialogs().clear();
        link.sent.clear();
        frame.loggingOn = false;
        db->Connect();
        link.sent.clear();
        int reads = 0;
        link.wrongAnswerTo = 0x32;
        link.onSend = [&](std::uint8_t type) {
            if (type == 0x32 && ++reads > misfits)
                link.wrongAnswerTo = -1;
        };
        engine->ExecuteCommandAndWait("ExpressRead", "");
        link.wrongAnswerTo = -1;
        link.onSend = nullptr;
        if (misfits < 3) {
            EXPECT_EQ(reads, misfits + 1);
            EXPECT_TRUE(testenv::dialogs().texts().isEmpty()) << testenv::dialogs().texts().join(" | ").toStdString();
            EXPECT_FALSE(db->IsOffline());
        } else {
            EXPECT_EQ(reads, 3);
            ASSERT_EQ(testenv::dialogs().texts().size(), 1);
            EXPECT_EQ(testenv::dialogs().texts()[0], "Read error: Unexpected response type received.");
            EXPECT_TRUE(db->IsOffline());
        }
    }
}
