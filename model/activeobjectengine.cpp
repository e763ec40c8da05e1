#include "activeobjectengine.h"

#include "communications.h"
#include "dialogservice.h"
#include "unitholds.h"
#include "workprogress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {
MyActiveObjectEngine* gEngine = nullptr;
// The engine whose work the facade's requests belong to: the one that watches them.
ActiveObjectEngine* gWatching = nullptr;

std::string failureText(const std::exception& e)
{
    if (const auto* status = dynamic_cast<const CommStatusError*>(&e))
        return Communications::Instance()->GetErrorText(status->status).toStdString();
    return e.what();
}
}  // namespace

namespace {

// Work handed to RunExchangeAndWait or QueueCall: one for each use, owned by its queue entry, so
// that a use queued while another runs never touches the closure under way.
class ExchangeCommand : public Command {
public:
    explicit ExchangeCommand(std::function<void()> work, UnitFlow flow = {})
            : work_(std::move(work)), flow_(std::move(flow))
    {}
    void Execute() override
    {
        if (work_)
            work_();
        SetSucceeded(true);
    }
    UnitFlow Flow() const override { return flow_; }

private:
    std::function<void()> work_;
    UnitFlow flow_;
};

}  // namespace

FlowHold& FlowHold::operator=(FlowHold&& other) noexcept
{
    if (this != &other) {
        Release();
        engine_ = std::exchange(other.engine_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

void FlowHold::Release()
{
    if (auto* engine = std::exchange(engine_, nullptr))
        engine->ReleaseFlow(id_);
}

bool FlowHold::Stopped() const
{
    if (!engine_)
        return false;
    const auto it = engine_->flows_.find(id_);
    return it != engine_->flows_.end() && it->second.stopped;
}

void FlowHold::Leaves(std::string unitHolds, bool failed, std::vector<int> named)
{
    if (!engine_)
        return;
    const auto it = engine_->flows_.find(id_);
    if (it == engine_->flows_.end())
        return;
    it->second.left = std::move(unitHolds);
    it->second.named = std::move(named);
    it->second.failed = it->second.failed || failed;
}

std::string FlowHold::Left() const
{
    if (!engine_)
        return {};
    const auto it = engine_->flows_.find(id_);
    return it == engine_->flows_.end() ? std::string() : it->second.left;
}

FlowPart::FlowPart(int total, std::string counted)
{
    if (!gWatching)
        return;
    if (auto* flow = gWatching->Counting()) {
        flow->done = 0;
        flow->total = total;
        flow->counted = std::move(counted);
        flow->countsOnly.reset();
    }
}

FlowPart::FlowPart(int total, std::string counted, UnitMessageType only) : FlowPart(total, std::move(counted))
{
    if (!gWatching)
        return;
    if (auto* flow = gWatching->Counting())
        flow->countsOnly = only;
}

// The count reached stays the flow's progress; a part under one that ended does not reset it.
FlowPart::~FlowPart() = default;

void FlowLeaves(std::string unitHolds, bool failed)
{
    if (!gWatching || !gWatching->current_)
        return;
    if (auto* flow = gWatching->Counting()) {
        flow->left = std::move(unitHolds);
        flow->failed = flow->failed || failed;
    }
}

bool FlowIsStopped()
{
    if (!gWatching || !gWatching->current_)
        return false;
    const auto* flow = gWatching->Counting();
    return flow && flow->stopped;
}

bool FlowIsHeld()
{
    return gWatching && gWatching->current_ && !gWatching->flows_.empty();
}

void FlowNowLeavesIfStopped(std::string unitHolds)
{
    if (!gWatching || !gWatching->current_)
        return;
    if (auto* flow = gWatching->Counting())
        flow->flow.leftIfStopped = std::move(unitHolds);
}

void FlowAnswerRefused()
{
    if (!gWatching || !gWatching->current_)
        return;
    if (auto* flow = gWatching->Counting(); flow && flow->done > 0)
        --flow->done;
}

RunPause::RunPause(ActiveObjectEngine* engine) : engine_(engine)
{
    if (engine_)
        ++engine_->pauses_;
}

RunPause::~RunPause()
{
    if (engine_ && --engine_->pauses_ == 0)
        engine_->ScheduleRun();
}

ActiveObjectEngine::ActiveObjectEngine() : context_(std::make_unique<QObject>())
{
    gWatching = this;
    CommDBPointFacade::SetRequestWatch(this);
}

ActiveObjectEngine::~ActiveObjectEngine()
{
    stopRequested_ = true;
    queue_.clear();
    if (gWatching == this) {
        gWatching = nullptr;
        CommDBPointFacade::SetRequestWatch(nullptr);
    }
}

FlowReport engineflow::State::Report() const
{
    FlowReport report;
    report.name = flow.name;
    if (total > 0)
        report.progress = std::to_string(std::min(done, total)) + " of " + std::to_string(total) + " " + counted;
    report.leftIfStopped = left.empty() ? flow.leftIfStopped : left;
    report.failed = failed;
    report.named = named;
    // A counted flow at its last exchange has nothing more to stop; one of steps always has, and so
    // has one whose count leaves some of its requests out.
    const bool lastExchange = !held && !countsOnly && total > 0 && done + 1 >= total;
    report.asksAtOnce = !flow.leftIfStopped.empty() && !lastExchange;
    report.stopped = stopped;
    return report;
}

ActiveObjectEngine::FlowState* ActiveObjectEngine::Counting()
{
    if (!flows_.empty())
        return &flows_.begin()->second;
    return use_ ? &*use_ : nullptr;
}

bool ActiveObjectEngine::NoFlows() const
{
    return flows_.empty() && !(use_ && use_->changed);
}

void ActiveObjectEngine::Sending(UnitMessageType type)
{
    // Requests made outside the engine's work (a test's facade) are none of its business.
    if (!current_)
        return;
    FlowState* flow = Counting();
    if (!flow)
        return;
    if (flow->stopped)
        throw FlowStopped();
    // The late answer to a write told as not confirmed is told as the program's read-back makes it:
    // what the unit holds is told from the read-back, not to be read back by the technician. The
    // permanent write and a request the unit shows only by doing it say their own.
    if (ChangesUnit(type) && type != UnitMessageType::WriteFlash)
        unitholds::NoteNotConfirmed(unitholds::kWriteReachedReadBack);
    if (!ChangesUnit(type) || flow->changed)
        return;
    flow->changed = true;
    // The failures told are those of the last change: a new one begun, they are old news.
    failedReports_.clear();
    if (flow->flow.name.empty()) {
        if (std::find(unnamed_.begin(), unnamed_.end(), current_) == unnamed_.end())
            unnamed_.push_back(current_);
        flow->flow.name = "A change of the unit";
    }
}

void ActiveObjectEngine::Answered(UnitMessageType type)
{
    if (!current_ || !ChangesUnit(type))
        return;
    if (FlowState* flow = Counting(); flow && (!flow->countsOnly || *flow->countsOnly == type))
        ++flow->done;
}

std::shared_ptr<ActiveObjectEngine::Outcome> ActiveObjectEngine::Push(Command* command, const std::string& param,
                                                                      std::any fields, bool wanted, Placement placement,
                                                                      std::unique_ptr<Command> owned)
{
    auto outcome = wanted ? std::make_shared<Outcome>(Outcome::NotRun) : nullptr;
    // The command itself is left alone: a use of it may be running now (this call came in
    // during its wait), and its parameter, data and result are that use's. Only one at rest
    // forgets its last result, so a caller that finds it not yet run never takes that one.
    if (command != current_)
        command->ClearOutcome();
    {
        std::lock_guard<std::mutex> guard(lock_);
        Entry entry{command, param, std::move(fields), outcome, std::move(owned)};
        if (placement == Placement::Next)
            queue_.push_front(std::move(entry));
        else
            queue_.push_back(std::move(entry));
    }
    ScheduleRun();
    return outcome;
}

void ActiveObjectEngine::AddCommand(Command* command, const std::string& param)
{
    if (stopRequested_ || !command)
        return;
    Push(command, param, command->SaveFields(), false, Placement::Last);
}

void ActiveObjectEngine::AddCommandWith(Command* command, const std::string& param, std::any fields)
{
    if (stopRequested_ || !command)
        return;
    Push(command, param, std::move(fields), false, Placement::Last);
}

ActiveObjectEngine::Outcome ActiveObjectEngine::AddCommandAndWait(Command* command, const std::string& param,
                                                                  Placement placement)
{
    if (stopRequested_ || !command)
        return Outcome::NotRun;
    return WaitFor(Push(command, param, command->SaveFields(), true, placement));
}

ActiveObjectEngine::Outcome ActiveObjectEngine::AddCommandWithAndWait(Command* command, const std::string& param,
                                                                      std::any fields, Placement placement)
{
    if (stopRequested_ || !command)
        return Outcome::NotRun;
    return WaitFor(Push(command, param, std::move(fields), true, placement));
}

ActiveObjectEngine::Outcome ActiveObjectEngine::RunExchangeAndWait(std::function<void()> work, Placement placement,
                                                                   UnitFlow flow)
{
    if (stopRequested_)
        return Outcome::NotRun;
    auto command = std::make_unique<ExchangeCommand>(std::move(work), std::move(flow));
    Command* use = command.get();
    return WaitFor(Push(use, {}, {}, true, placement, std::move(command)));
}

void ActiveObjectEngine::QueueCall(std::function<void()> work, UnitFlow flow)
{
    if (stopRequested_)
        return;
    auto command = std::make_unique<ExchangeCommand>(std::move(work), std::move(flow));
    Command* use = command.get();
    Push(use, {}, {}, false, Placement::Last, std::move(command));
}

FlowHold ActiveObjectEngine::HoldFlow(UnitFlow flow)
{
    const int id = ++nextFlowId_;
    FlowState state;
    state.flow = std::move(flow);
    state.held = true;
    state.changed = true;
    flows_.emplace(id, std::move(state));
    failedReports_.clear();
    return FlowHold(this, id);
}

std::vector<FlowReport> ActiveObjectEngine::FlowsUnderWay() const
{
    std::vector<FlowReport> flows;
    for (const auto& [id, flow] : flows_)
        flows.push_back(flow.Report());
    // A use inside a held flow is a step of it.
    if (flows_.empty() && use_ && use_->changed)
        flows.push_back(use_->Report());
    return flows;
}

void ActiveObjectEngine::StopFlows()
{
    // The exchange under way ends as it would, and may end not confirmed; nothing of a stopped
    // change is read back, so its late answer is not said to be.
    if (!NoFlows())
        unitholds::NoteNotConfirmed(unitholds::kStoppedWriteReached);
    for (auto& [id, flow] : flows_)
        flow.stopped = true;
    // The use under way is stopped whether or not it has changed the unit yet: it sends nothing
    // more either way.
    if (use_)
        use_->stopped = true;
}

void ActiveObjectEngine::AfterFlows(std::function<void()> work, UnitFlow flow)
{
    if (stopRequested_)
        return;
    afterFlows_.emplace_back(std::move(work), std::move(flow));
    if (NoFlows())
        ScheduleRun();
}

void ActiveObjectEngine::ReleaseFlow(int id)
{
    const auto it = flows_.find(id);
    if (it == flows_.end())
        return;
    if (it->second.stopped)
        stoppedReports_.push_back(it->second.Report());
    else if (it->second.failed)
        failedReports_.push_back(it->second.Report());
    flows_.erase(it);
    // Released from inside the queue's own handling (an entry that ran, a stop, a use taken out):
    // what waits for the flows joins the queue at the next run, not from here.
    if (NoFlows() && !afterFlows_.empty())
        ScheduleRun();
}

void ActiveObjectEngine::TakeAfterFlows()
{
    // A flow begun meanwhile is waited for as well.
    if (!NoFlows() || afterFlows_.empty() || stopRequested_)
        return;
    // Next in the queue, in the order they were given: ahead of what the flows queued as they
    // ended (a read after a write is for a window the leave may be about to close).
    auto waiting = std::exchange(afterFlows_, {});
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        auto command = std::make_unique<ExchangeCommand>(std::move(it->first), std::move(it->second));
        Command* use = command.get();
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_front(Entry{use, {}, {}, nullptr, std::move(command)});
    }
}

ActiveObjectEngine::Outcome ActiveObjectEngine::WaitFor(const std::shared_ptr<Outcome>& outcome)
{
    // Inside a command the wanted one can only run after this call has returned, and while a
    // leave asks it runs only once the question is answered.
    if (running_ || pauses_ > 0)
        return Outcome::NotRun;
    while (!stopRequested_ && *outcome == Outcome::NotRun && IsQueuedOutcome(outcome))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *outcome;
}

bool ActiveObjectEngine::IsQueuedOutcome(const std::shared_ptr<Outcome>& outcome) const
{
    if (current_ && currentOutcome_ == outcome)
        return true;
    for (const Entry& entry : queue_)
        if (entry.outcome == outcome)
            return true;
    return false;
}

void ActiveObjectEngine::WaitUntilIdle()
{
    if (running_ || pauses_ > 0)
        return;
    while (!stopRequested_ && IsBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool ActiveObjectEngine::IsQueued(const Command* command) const
{
    for (const Entry& entry : queue_)
        if (entry.command == command)
            return true;
    return false;
}

void ActiveObjectEngine::Unqueue(const Command* command)
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.erase(
        std::remove_if(queue_.begin(), queue_.end(), [command](const Entry& e) { return e.command == command; }),
        queue_.end());
}

void ActiveObjectEngine::ScheduleRun()
{
    if (scheduled_ || stopRequested_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, context_.get(), [this] { RunNext(); });
}

// One command a turn of the event loop: what the user does between two commands is handled
// between them, and whatever it queues goes behind the ones already waiting.
void ActiveObjectEngine::RunNext()
{
    scheduled_ = false;
    // A leave is asking: what it asks about is what runs now. Its end schedules the next run.
    if (pauses_ > 0)
        return;
    TakeAfterFlows();
    // Delivered during a command's wait: the command under way schedules the next run when it ends.
    if (running_ || stopRequested_ || queue_.empty())
        return;
    running_ = true;
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // A failure ends only its own command: the ones queued behind it (the poll among them) still
    // run, and the user is told what went wrong.
    std::string failure;
    current_ = entry.command;
    currentOutcome_ = entry.outcome;
    bool stoppedFailure = false;
    try {
        entry.command->SetParam(entry.param);
        entry.command->ClearOutcome();
        entry.command->LoadFields(entry.fields);
        use_.emplace();
        use_->flow = entry.command->Flow();
        entry.command->Execute();
    } catch (const FlowStopped&) {
        stoppedFailure = true;
        failure = "stopped";
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = "Unknown error";
    }
    if (entry.outcome)
        *entry.outcome = failure.empty() && entry.command->Succeeded() ? Outcome::Succeeded : Outcome::Failed;
    current_ = nullptr;
    currentOutcome_.reset();
    running_ = false;
    if (use_ && use_->changed && use_->stopped)
        stoppedReports_.push_back(use_->Report());
    else if (use_ && use_->changed && use_->failed)
        failedReports_.push_back(use_->Report());
    const bool done = use_ && use_->changed && !use_->stopped && !use_->failed && failure.empty() &&
                      entry.command->Succeeded() && flows_.empty();
    use_.reset();
    if (done && changeDone_)
        changeDone_(*entry.command);
    // A stopped flow's own cancel is no failure: the leave tells what it left.
    if (!failure.empty() && stoppedFailure)
        failure.clear();
    if (!failure.empty()) {
        if (reportFailure_)
            reportFailure_(failure);
        else
            DialogService::showMessage(QString::fromStdString(failure));
    }
    if (!queue_.empty() || (NoFlows() && !afterFlows_.empty()))
        ScheduleRun();
}

void ActiveObjectEngine::Shutdown()
{
    stopRequested_ = true;
    afterFlows_.clear();
    std::lock_guard<std::mutex> guard(lock_);
    queue_.clear();
}

MyActiveObjectEngine* MyActiveObjectEngine::Instance()
{
    if (!gEngine)
        gEngine = new MyActiveObjectEngine;
    return gEngine;
}

void MyActiveObjectEngine::Teardown()
{
    if (!gEngine)
        return;
    gEngine->SetStopRequested(true);
    // The window is torn down after its message loop has ended, so nothing is running here.
    gEngine->registry_.clear();
    // The commands' window goes with them.
    workprogress::SetWindow(nullptr);
    gEngine->Shutdown();
    delete gEngine;
    gEngine = nullptr;
}

Command* MyActiveObjectEngine::FindCommand(const std::string& name) const
{
    const auto it = registry_.find(name);
    return it == registry_.end() ? nullptr : it->second.get();
}

void MyActiveObjectEngine::ExecuteCommand(const std::string& name, const std::string& param)
{
    if (Command* command = FindCommand(name))
        AddCommand(command, param);
}

void MyActiveObjectEngine::ExecuteCommandWith(const std::string& name, const std::string& param, std::any fields)
{
    if (Command* command = FindCommand(name))
        AddCommandWith(command, param, std::move(fields));
}

ActiveObjectEngine::Outcome MyActiveObjectEngine::ExecuteCommandWithAndWait(const std::string& name,
                                                                            const std::string& param, std::any fields,
                                                                            Placement placement)
{
    Command* command = FindCommand(name);
    return command ? AddCommandWithAndWait(command, param, std::move(fields), placement) : Outcome::NotRun;
}

ActiveObjectEngine::Outcome MyActiveObjectEngine::ExecuteCommandAndWait(const std::string& name,
                                                                        const std::string& param, Placement placement)
{
    Command* command = FindCommand(name);
    return command ? AddCommandAndWait(command, param, placement) : Outcome::NotRun;
}

void MyActiveObjectEngine::RegisterCommand(const std::string& name, std::unique_ptr<Command> command)
{
    registry_[name] = std::move(command);
}

void MyActiveObjectEngine::SetFrameCommForAll(FrameComm* frame)
{
    for (auto& [name, command] : registry_)
        command->SetFrameComm(frame);
}
