#include "activeobjectengine.h"

#include "communications.h"
#include "dialogservice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace {
MyActiveObjectEngine* gEngine = nullptr;

std::string failureText(const std::exception& e)
{
    if (const auto* status = dynamic_cast<const CommStatusError*>(&e))
        return Communications::Instance()->GetErrorText(status->status).toStdString();
    return e.what();
}
}  // namespace

namespace {

// Work handed to RunExchangeAndWait, run in its turn like any command.
class ExchangeCommand : public Command {
public:
    void Execute() override
    {
        if (work_)
            work_();
        SetSucceeded(true);
    }
    std::any SaveFields() const override { return work_; }
    void LoadFields(const std::any& fields) override { work_ = std::any_cast<std::function<void()>>(fields); }
    void SetWork(std::function<void()> work) { work_ = std::move(work); }

private:
    std::function<void()> work_;
};

}  // namespace

ActiveObjectEngine::ActiveObjectEngine() : context_(std::make_unique<QObject>()), exchange_(new ExchangeCommand) {}

ActiveObjectEngine::~ActiveObjectEngine() = default;

std::shared_ptr<ActiveObjectEngine::Outcome> ActiveObjectEngine::Push(Command* command, const std::string& param,
                                                                      bool wanted, Placement placement)
{
    auto outcome = wanted ? std::make_shared<Outcome>(Outcome::NotRun) : nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        command->SetParam(param);
        command->ClearOutcome();
        Entry entry{command, param, command->SaveFields(), outcome};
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
    Push(command, param, false);
}

ActiveObjectEngine::Outcome ActiveObjectEngine::AddCommandAndWait(Command* command, const std::string& param,
                                                                  Placement placement)
{
    if (stopRequested_ || !command)
        return Outcome::NotRun;
    return WaitFor(Push(command, param, true, placement));
}

ActiveObjectEngine::Outcome ActiveObjectEngine::RunExchangeAndWait(std::function<void()> work, Placement placement)
{
    if (stopRequested_)
        return Outcome::NotRun;
    static_cast<ExchangeCommand*>(exchange_.get())->SetWork(std::move(work));
    return WaitFor(Push(exchange_.get(), {}, true, placement));
}

void ActiveObjectEngine::QueueCall(std::function<void()> work)
{
    if (stopRequested_)
        return;
    static_cast<ExchangeCommand*>(exchange_.get())->SetWork(std::move(work));
    Push(exchange_.get(), {}, false);
}

ActiveObjectEngine::Outcome ActiveObjectEngine::WaitFor(const std::shared_ptr<Outcome>& outcome)
{
    // Inside a command the wanted one can only run after this call has returned.
    if (running_)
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
    if (running_)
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
    // Delivered during a command's wait: the command under way schedules the next run when it ends.
    if (running_ || stopRequested_ || queue_.empty())
        return;
    running_ = true;
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    entry.command->SetParam(entry.param);
    entry.command->LoadFields(entry.fields);
    // A failure ends only its own command: the ones queued behind it (the poll among them) still
    // run, and the user is told what went wrong.
    std::string failure;
    current_ = entry.command;
    currentOutcome_ = entry.outcome;
    try {
        entry.command->Execute();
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
    if (!failure.empty()) {
        if (reportFailure_)
            reportFailure_(failure);
        else
            DialogService::showMessage(QString::fromStdString(failure));
    }
    if (!queue_.empty())
        ScheduleRun();
}

void ActiveObjectEngine::Shutdown()
{
    stopRequested_ = true;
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
