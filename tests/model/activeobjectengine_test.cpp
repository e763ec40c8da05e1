#include "activeobjectengine.h"
#include "commdbpointfacade.h"
#include "communications.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// Records what each run saw; optionally does something while "waiting for the unit".
class RecordingCommand : public Command {
public:
    RecordingCommand(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void Execute() override
    {
        log_.push_back(name_ + ":" + GetParam() + (point_ ? ":" + std::to_string(point_) : ""));
        if (during)
            during();
        if (fail)
            throw std::runtime_error("broken " + name_);
        SetSucceeded(true);
    }
    void SetPoint(int p) { point_ = p; }
    std::any SaveFields() const override { return point_; }
    void LoadFields(const std::any& f) override { point_ = std::any_cast<int>(f); }
    UnitFlow Flow() const override { return flow; }

    std::function<void()> during;
    bool fail = false;
    UnitFlow flow;

private:
    std::string name_;
    std::vector<std::string>& log_;
    int point_ = 0;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = MyActiveObjectEngine::Instance();
        engine->SetFailureReporter([this](const std::string& t) { failures.push_back(t); });
        for (const char* name : {"A", "B", "IsDeviceAvaiable"}) {
            auto cmd = std::make_unique<RecordingCommand>(name, log);
            cmds[name] = cmd.get();
            engine->RegisterCommand(name, std::move(cmd));
        }
    }
    void TearDown() override { MyActiveObjectEngine::Teardown(); }

    MyActiveObjectEngine* engine = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> failures;
    std::map<std::string, RecordingCommand*> cmds;
};

}  // namespace

using Outcome = ActiveObjectEngine::Outcome;

// Queuing only queues, even with nothing under way: the command runs from the event loop, after
// the caller has returned.
TEST_F(EngineTest, QueuingNeverRunsTheCommandInsideTheCall)
{
    engine->ExecuteCommand("A", "1");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine->GetQueueCount(), 1);
    EXPECT_TRUE(engine->IsBusy());
    EXPECT_FALSE(engine->IsRunning());
    engine->WaitUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"A:1"});
    EXPECT_EQ(engine->GetQueueCount(), 0);
    EXPECT_FALSE(engine->IsBusy());
    engine->ExecuteCommand("NoSuchCommand", "x");
    EXPECT_FALSE(engine->IsBusy());
    EXPECT_EQ(engine->ExecuteCommandAndWait("NoSuchCommand", "x"), Outcome::NotRun);
    EXPECT_EQ(engine->FindCommand("NoSuchCommand"), nullptr);
    EXPECT_NE(engine->FindCommand("IsDeviceAvaiable"), nullptr);
    EXPECT_EQ(engine->FindCommand("isdeviceavaiable"), nullptr);
}

// A command's wait handles messages (as an exchange does); what they queue, waited for or not,
// starts only after the command has ended, never inside its wait.
TEST_F(EngineTest, QueuedDuringACommandsWaitRunsAfterItEachWithItsOwnData)
{
    cmds["A"]->during = [&] {
        cmds["B"]->SetPoint(10);
        engine->ExecuteCommand("B", "first");
        cmds["B"]->SetPoint(20);
        EXPECT_EQ(engine->ExecuteCommandAndWait("B", "second"), Outcome::NotRun);
        EXPECT_EQ(engine->GetQueueCount(), 2);
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        log.push_back("A returns");
    };
    EXPECT_EQ(engine->ExecuteCommandAndWait("A", ""), Outcome::Succeeded);
    engine->WaitUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"A:", "A returns", "B:first:10", "B:second:20"}));
}

// A caller that goes on from the result waits for its own use of the command: the ones queued
// before it run first, and an earlier run's success is not taken for its own.
TEST_F(EngineTest, AWaitingCallerGetsTheOutcomeOfItsOwnRun)
{
    EXPECT_EQ(engine->ExecuteCommandAndWait("B", ""), Outcome::Succeeded);
    engine->ExecuteCommand("A", "before");
    cmds["B"]->fail = true;
    EXPECT_EQ(engine->ExecuteCommandAndWait("B", "mine"), Outcome::Failed);
    EXPECT_EQ(log, (std::vector<std::string>{"B:", "A:before", "B:mine"}));
    EXPECT_FALSE(cmds["B"]->Succeeded());
    ASSERT_EQ(failures.size(), 1u);

    // Work that talks to the unit outside a command takes its turn like one.
    engine->ExecuteCommand("A", "queued");
    std::vector<std::string> order;
    EXPECT_EQ(engine->RunExchangeAndWait([&] { order = log; }), Outcome::Succeeded);
    EXPECT_EQ(order.back(), "A:queued");

    // A call takes its turn behind what was queued before it, and can take later uses of a
    // command out of the queue before they run.
    log.clear();
    cmds["B"]->fail = false;
    engine->ExecuteCommand("A", "first");
    engine->QueueCall([&] {
        log.push_back("call");
        engine->Unqueue(cmds["B"]);
    });
    engine->ExecuteCommand("B", "dropped");
    engine->ExecuteCommand("A", "last");
    engine->WaitUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"A:first", "call", "A:last"}));
}

// A flow of steps (an opened file's write) keeps its steps together: what the user queued during
// one step (a poll, a page's read) runs after the flow's last step, not between two of them.
TEST_F(EngineTest, AFlowsLaterStepsGoAheadOfWhatWasQueuedMeanwhile)
{
    cmds["A"]->during = [&] { engine->ExecuteCommand("B", "clicked"); };
    EXPECT_EQ(engine->ExecuteCommandAndWait("A", "step 1"), Outcome::Succeeded);
    cmds["A"]->during = nullptr;
    EXPECT_EQ(engine->ExecuteCommandAndWait("A", "step 2", ActiveObjectEngine::Placement::Next), Outcome::Succeeded);
    EXPECT_EQ(engine->RunExchangeAndWait([&] { log.push_back("step 3"); }, ActiveObjectEngine::Placement::Next),
              Outcome::Succeeded);
    engine->WaitUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"A:step 1", "A:step 2", "step 3", "B:clicked"}));
}

TEST_F(EngineTest, AFailureIsShownAndTheQueueRunsOn)
{
    cmds["A"]->fail = true;
    cmds["A"]->during = [&] { engine->ExecuteCommand("B", "after"); };
    EXPECT_EQ(engine->ExecuteCommandAndWait("A", "x"), Outcome::Failed);
    engine->WaitUntilIdle();
    EXPECT_EQ(failures, std::vector<std::string>{"broken A"});
    EXPECT_EQ(log, (std::vector<std::string>{"A:x", "B:after"}));
    EXPECT_FALSE(engine->IsRunning());
}

TEST_F(EngineTest, StopRequestIgnoresQueuing)
{
    engine->ExecuteCommandAndWait("A", "kept");
    engine->SetStopRequested(true);
    EXPECT_EQ(engine->ExecuteCommandAndWait("A", "ignored"), Outcome::NotRun);
    EXPECT_EQ(cmds["A"]->GetParam(), "kept");
    EXPECT_EQ(log.size(), 1u);
    // A stop during a run ends it after the current command.
    engine->SetStopRequested(false);
    cmds["A"]->during = [&] {
        engine->ExecuteCommand("B", "");
        engine->SetStopRequested(true);
    };
    engine->ExecuteCommandAndWait("A", "again");
    engine->WaitUntilIdle();
    EXPECT_EQ(log.back(), "A:again");
}

// Each use keeps its own work, parameter and data in its queue entry: a use queued while another
// runs (a click handled in its wait) leaves the one under way as it was, closure and all.
TEST_F(EngineTest, AUseQueuedWhileAnotherRunsLeavesThatOneWhole)
{
    const std::string own(64, 'w');  // on the heap: freed with the closure that holds it
    EXPECT_EQ(engine->RunExchangeAndWait([&, own] {
        engine->QueueCall([&] { log.push_back("queued call"); });
        engine->RunExchangeAndWait([&] { log.push_back("waited exchange"); });
        log.push_back(own);
    }),
              Outcome::Succeeded);

    cmds["A"]->during = [&] {
        cmds["A"]->during = nullptr;
        engine->QueueCall([&] { log.push_back("call behind A"); });
        engine->AddCommandWith(cmds["A"], "second", std::any(2));
        engine->ExecuteCommandWith("B", "", std::any(7));
        log.push_back("still " + cmds["A"]->GetParam() + ":" + std::to_string(cmds["A"]->Succeeded()));
        cmds["B"]->SetPoint(99);  // what B holds at rest is not the queued use's data
    };
    EXPECT_EQ(engine->AddCommandWithAndWait(cmds["A"], "first", std::any(1)), Outcome::Succeeded);
    engine->WaitUntilIdle();
    // The exchange queued and waited for inside the first can only follow it (NotRun at once).
    EXPECT_EQ(log, (std::vector<std::string>{own, "queued call", "waited exchange", "A:first:1", "still first:0",
                                             "call behind A", "A:second:2", "B::7"}));
}

// Answers every request as the unit takes it: the request's own bytes, its type plus one.
class AnsweringLink : public MessageLink {
public:
    int SendReceive(const std::uint8_t* message, std::uint8_t* answer, int capacity, bool) override
    {
        const int length = std::min<int>(message[0], capacity);
        std::copy(message, message + length, answer);
        answer[1] = static_cast<std::uint8_t>(message[1] + 1);
        sent.push_back(message[1]);
        return length;
    }
    std::vector<int> sent;
};

std::vector<std::string> flowNames(const ActiveObjectEngine& engine)
{
    std::vector<std::string> out;
    for (const FlowReport& f : engine.FlowsUnderWay())
        out.push_back(f.name);
    return out;
}

// A change of the unit is known by what is sent, not by command names: a use is one from its first
// request that changes the unit until it has run; reads are none, nor is a use still queued. A
// flow of steps counts as one while it holds itself, and what waits for the flows runs next once
// the last has ended, ahead of what was queued meanwhile.
TEST_F(EngineTest, AUseIsAFlowFromItsFirstChangeAndWhatWaitsRunsNextOnceTheFlowsHaveEnded)
{
    AnsweringLink link;
    CommDBPointFacade facade(link);
    cmds["A"]->flow = UnitFlow{"The write", ""};
    std::vector<std::vector<std::string>> seen;
    cmds["A"]->during = [&] {
        facade.ReadEntry(1);
        seen.push_back(flowNames(*engine));
        facade.WriteEntry(1, {});
        seen.push_back(flowNames(*engine));
        engine->AfterFlows([&] { log.push_back("after the flows"); });
        engine->ExecuteCommand("B", "queued by the write");
    };
    engine->ExecuteCommand("A", "");
    EXPECT_TRUE(flowNames(*engine).empty()) << "queued, it has changed nothing";
    engine->WaitUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{}, {"The write"}}));
    EXPECT_EQ(log, (std::vector<std::string>{"A:", "after the flows", "B:queued by the write"}));
    EXPECT_TRUE(flowNames(*engine).empty());

    // A held flow is under way from its start; the steps it runs are its own, not flows of theirs.
    log.clear();
    cmds["A"]->during = [&] {
        facade.WriteEntry(1, {});
        seen.push_back(flowNames(*engine));
    };
    std::optional<FlowHold> file(engine->HoldFlow(UnitFlow{"The write of the file", "part of it"}));
    EXPECT_EQ(flowNames(*engine), std::vector<std::string>{"The write of the file"});
    engine->AfterFlows([&] { log.push_back("after the file"); });
    engine->ExecuteCommandAndWait("A", "step");
    EXPECT_EQ(seen.back(), std::vector<std::string>{"The write of the file"});
    file.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }, 2000));
    EXPECT_EQ(log, (std::vector<std::string>{"A:step", "after the file"}));

    // A change without a name is told all the same, and counted for the test that names every one.
    cmds["B"]->during = [&] { facade.WriteFlash(); };
    engine->ExecuteCommandAndWait("B", "");
    ASSERT_EQ(engine->UnnamedChanges().size(), 1u);
    EXPECT_EQ(engine->UnnamedChanges().front(), cmds["B"]);
}

// A stop lets the exchange under way end and keeps every later request of the flow from the
// wire; the flow's report keeps how far it came. Counted flows ask at once while more than the
// exchange under way is still to go.
TEST_F(EngineTest, AStoppedFlowSendsNothingMoreAndIsReportedAsFarAsItCame)
{
    AnsweringLink link;
    CommDBPointFacade facade(link);
    cmds["A"]->flow = UnitFlow{"The write of the edits", "The unit holds the values written."};
    std::vector<FlowReport> reports;
    bool stoppedRaised = false;
    cmds["A"]->during = [&] {
        const FlowPart part(5, "points written");
        try {
            for (int i = 0; i < 5; ++i) {
                facade.WriteEntry(static_cast<std::uint16_t>(i), {});
                reports.push_back(engine->FlowsUnderWay().front());
                if (i == 1)
                    engine->StopFlows();
            }
        } catch (const FlowStopped&) {
            stoppedRaised = true;
        }
        // Nothing of a stopped flow goes, reads included.
        EXPECT_THROW(facade.ReadEntry(1), FlowStopped);
    };
    engine->ExecuteCommandAndWait("A", "");
    EXPECT_TRUE(stoppedRaised);
    EXPECT_EQ(link.sent, (std::vector<int>{0x04, 0x04}));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].progress, "1 of 5 points written");
    EXPECT_TRUE(reports[0].asksAtOnce);
    const std::vector<FlowReport> stopped = engine->TakeStoppedReports();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].name, "The write of the edits");
    EXPECT_EQ(stopped[0].progress, "2 of 5 points written");
    EXPECT_TRUE(engine->TakeStoppedReports().empty()) << "taken once";
    EXPECT_TRUE(failures.empty()) << "a stop is no failure";

    // The next use of the same command is a flow of its own, not stopped; at its last exchange it
    // is let end.
    link.sent.clear();
    cmds["A"]->during = [&] {
        const FlowPart part(2, "points written");
        facade.WriteEntry(1, {});
        reports.push_back(engine->FlowsUnderWay().front());
        facade.WriteEntry(2, {});
    };
    engine->ExecuteCommandAndWait("A", "");
    EXPECT_EQ(link.sent, (std::vector<int>{0x04, 0x04}));
    EXPECT_FALSE(reports.back().asksAtOnce) << "only its last exchange was left";
    EXPECT_FALSE(reports.back().stopped);
}

// While a leave asks, nothing new starts: the question is about what runs when it is asked.
TEST_F(EngineTest, NothingStartsWhileARunPauseLives)
{
    std::optional<RunPause> pause(std::in_place, engine);
    engine->ExecuteCommand("A", "");
    QTest::qWait(50);
    EXPECT_TRUE(log.empty());
    pause.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.empty(); }, 2000));
}
