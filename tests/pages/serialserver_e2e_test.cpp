// The main window reaching the emulated unit through a serial server (the pacing proxy): requests
// and answers cross a serial line at its pace, the answers handed on byte by byte or whole, the
// pace changing during the session, one answer held up and a line that goes dead. Each request
// the unit takes is the program's once, and every answer is its own request's.
#include "pagefixture.h"

#include "commportspage.h"
#include "dbchoices.h"
#include "factorypage.h"
#include "pacingproxy.h"
#include "portframe.h"
#include "writecommands.h"

#include <QElapsedTimer>

namespace {

constexpr int kWriteEntry = 0x04;
constexpr int kWriteSequencer = 0x3E;

class SerialServer : public PageWithUnit {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startUnitOnLoopback(emulator, unit));
        // The serial server's line never pauses inside a frame; a thread of this busy test
        // process that is held up must not look like one that did.
        emulator->setInterFrameGapMs(1000);
        proxy = std::make_unique<PacingProxy>(emulator->tcpPort());
        ASSERT_TRUE(proxy->start());
        // The product's own back-off: the line is learnt, not configured.
        testenv::pointLinkAtLoopback(proxy->port(), "5");
        FormMainFixture::SetUp();
        auto poll = std::make_unique<ExpressRead2Command>();
        poll->SetFrameComm(form.get());
        engine()->RegisterCommand("ExpressRead2", std::move(poll));
        WriteConfigCommand::SetPollDelay(10);
        ASSERT_TRUE(unit->setValue(20, 3));
    }
    void TearDown() override
    {
        WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);
        PageWithUnit::TearDown();
        proxy.reset();
    }
    void settle()
    {
        waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    }
    TfraCommPorts* ports() const { return qobject_cast<TfraCommPorts*>(form->Frame(TfraCommPorts::kDecl.tab)); }
    TfraFactory* factory() const { return qobject_cast<TfraFactory*>(form->Frame(TfraFactory::kDecl.tab)); }
    static void choose(TQComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void enterFactory()
    {
        enterTab(TfraCommPorts::kDecl.tab);
        modals.answers = {ScriptedModals::password("wirp")};
        enterTab(TfraFactory::kDecl.tab);
    }
    // The sequencer block through the factory tab's Write, then one settings point through the
    // ports tab's: each reaches the unit once and no box is shown.
    void writeTheSequencerAndAPoint(const QString& parity = "Even", int parityValue = 2)
    {
        enterFactory();
        unit->clearReceived();
        choose(factory()->findChild<TQComboBox*>("cbStreams"), "2-Streams");
        form->tbtnWriteClick();
        settle();
        EXPECT_EQ(unit->receivedCount(kWriteSequencer), 1);
        EXPECT_EQ(unit->value(20).toInt(), 1);
        enterTab(TfraCommPorts::kDecl.tab);
        unit->clearReceived();
        choose(ports()->Port(3)->Parity(), parity);
        form->tbtnWriteClick();
        settle();
        EXPECT_EQ(unit->receivedCount(kWriteEntry), 1);
        EXPECT_EQ(unit->value(318).toInt(), parityValue);
        EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    }

    std::unique_ptr<PacingProxy> proxy;
};

struct Line {
    const char* name;
    int baud;
    PacingProxy::Forwarding forwarding;
    bool logOnAtPace;  // else over a fast line, the pace set after
};

class SerialServerLines : public SerialServer, public ::testing::WithParamInterface<Line> {};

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

// One answer held up among fast ones, then the line goes dead: the failure is told within 3 s of
// the click, not after a time-out the stall stretched.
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
    QElapsedTimer clock;
    clock.start();
    form->tbtnWriteClick();
    ASSERT_TRUE(waitFor([&] { return !shownTexts().isEmpty(); }, 10000));
    EXPECT_LT(clock.elapsed(), 3000);
}

// Every answer held back a fixed time, as over a slow network or a cellular modem, at the default
// settings: the program logs on, and the sequencer block and a settings point are each written
// once per Write, with no box.
class SlowNetwork : public SerialServer, public ::testing::WithParamInterface<int> {};

TEST_P(SlowNetwork, LogonAndEachWriteTakenOnce)
{
    proxy->setAnswerDelay(GetParam());
    logOn();
    writeTheSequencerAndAPoint();
}

INSTANTIATE_TEST_SUITE_P(AnswerDelays, SlowNetwork, ::testing::Values(150, 400, 700, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Answers" + std::to_string(info.param) + "msLate";
                         });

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
