#include "activeobjectengine.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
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
    const UnitFlow* Flow() const override { return flow ? &*flow : nullptr; }

    std::function<void()> during;
    bool fail = false;
    std::optional<UnitFlow> flow;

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

// The changes of the unit under way are known by what they are, not by command names: a use of a
// command that is one counts from its queuing until it has run, a flow of steps while it holds
// itself; what waits for them runs once the last has ended, ahead of what they queued.
TEST_F(EngineTest, WhatWaitsForTheFlowsRunsOnceTheLastHasEnded)
{
    cmds["A"]->flow = UnitFlow{"the write", ""};
    const auto names = [&] {
        std::vector<std::string> out;
        for (const UnitFlow& f : engine->FlowsUnderWay())
            out.push_back(f.name);
        return out;
    };
    engine->AfterFlows([&] { log.push_back("none under way"); });
    engine->WaitUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"none under way"});
    log.clear();

    std::optional<FlowHold> upload(engine->HoldFlow(UnitFlow{"the upload", "an incomplete image"}));
    cmds["A"]->during = [&] {
        EXPECT_EQ(names(), (std::vector<std::string>{"the upload", "the write"}));
        engine->AfterFlows([&] { log.push_back("after the flows"); });
        engine->ExecuteCommand("B", "queued by the write");
    };
    engine->ExecuteCommand("A", "");
    EXPECT_EQ(names(), (std::vector<std::string>{"the upload", "the write"}));
    engine->WaitUntilIdle();
    EXPECT_EQ(names(), std::vector<std::string>{"the upload"});
    EXPECT_EQ(log, (std::vector<std::string>{"A:", "B:queued by the write"}));
    upload.reset();
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 3; }, 2000));
    EXPECT_EQ(log.back(), "after the flows");

    // A use of a flow command taken out of the queue is no longer under way.
    cmds["A"]->during = nullptr;
    engine->ExecuteCommand("A", "dropped");
    EXPECT_EQ(names().size(), 1u);
    engine->Unqueue(cmds["A"]);
    EXPECT_TRUE(names().empty());
}
