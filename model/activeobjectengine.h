#pragma once

#include "command.h"

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;
class ActiveObjectEngine;

// Held while a change of the unit is under way; the engine answers for it (FlowsUnderWay) until
// it is released or destroyed. A use of a command that is a change of the unit holds one from
// its queuing until it has run; a flow of several steps holds its own across them.
class FlowHold {
public:
    FlowHold() = default;
    ~FlowHold() { Release(); }
    FlowHold(FlowHold&& other) noexcept : engine_(other.engine_), id_(other.id_) { other.engine_ = nullptr; }
    FlowHold& operator=(FlowHold&& other) noexcept;
    FlowHold(const FlowHold&) = delete;
    FlowHold& operator=(const FlowHold&) = delete;
    void Release();

private:
    friend class ActiveObjectEngine;
    FlowHold(ActiveObjectEngine* engine, int id) : engine_(engine), id_(id) {}
    ActiveObjectEngine* engine_ = nullptr;
    int id_ = 0;
};

// The link's one owner: every exchange with the unit is a queued command, and the engine runs
// them one after another, in queue order, on the user-interface thread. Queuing never runs
// anything: the next command starts from the event loop once the one before it has ended, so a
// command queued from a message handled during an exchange's wait (a click, a timer tick, a
// page change) waits its turn instead of starting inside that wait.
class ActiveObjectEngine {
public:
    ActiveObjectEngine();
    virtual ~ActiveObjectEngine();
    ActiveObjectEngine(const ActiveObjectEngine&) = delete;
    ActiveObjectEngine& operator=(const ActiveObjectEngine&) = delete;

    // How a queued use of a command ended, for a caller that waits for it.
    enum class Outcome {
        Succeeded,  // ran and did its work
        Failed,     // ran and did not (it has said why)
        NotRun,     // left in the queue for later, or dropped by a stop
    };

    // Where a waited-for command joins the queue. A flow of several steps (an opened file's
    // write: points, logs, blocks, flash) queues each step after the one before has ended; what
    // the user queued meanwhile (a poll, a page's read of a block not yet written) must not run
    // between two steps, so every step after the first goes to the front.
    enum class Placement {
        Last,  // behind everything queued before
        Next,  // ahead of everything queued, next to run
    };

    // Appends the command; it runs later, from the event loop, after everything queued before.
    void AddCommand(Command* command, const std::string& param);
    // The same with the use's own data (what LoadFields takes): the command is not touched until
    // this use runs, so a use under way keeps its own.
    void AddCommandWith(Command* command, const std::string& param, std::any fields);
    Outcome AddCommandWithAndWait(Command* command, const std::string& param, std::any fields,
                                  Placement placement = Placement::Last);
    // Appends the command and handles events until it has run. A caller inside a command (a
    // message handled during its wait) cannot wait for a command that runs only after that one:
    // the command stays queued and the call answers NotRun at once.
    Outcome AddCommandAndWait(Command* command, const std::string& param, Placement placement = Placement::Last);
    // Runs work that talks to the unit as a command of its own, waiting for it as above.
    Outcome RunExchangeAndWait(std::function<void()> work, Placement placement = Placement::Last);
    // Queues work to run in its turn, after everything queued before it; nothing waits for it.
    // Each use keeps its own work: a call queued while another runs leaves that one whole.
    void QueueCall(std::function<void()> work);

    // Changes of the unit under way: held flows, and the commands queued or running that are one.
    [[nodiscard]] FlowHold HoldFlow(UnitFlow flow);
    std::vector<UnitFlow> FlowsUnderWay() const;
    // Queues the work (as QueueCall) at once when no change of the unit is under way; otherwise
    // next in the queue once the last has ended, ahead of what the changes queued as they ended.
    void AfterFlows(std::function<void()> work);
    // Handles events until nothing runs and nothing waits in the queue (or a stop is requested).
    void WaitUntilIdle();

    int GetQueueCount() const { return static_cast<int>(queue_.size()); }
    void SetStopRequested(bool stop) { stopRequested_ = stop; }
    bool IsStopRequested() const { return stopRequested_; }
    // True while a command executes (and so while it waits for the unit).
    bool IsRunning() const { return running_; }
    // True while a command executes or waits in the queue (work waiting for the changes of the
    // unit to end joins the queue as soon as they have).
    bool IsBusy() const { return running_ || !queue_.empty() || (flows_.empty() && !afterFlows_.empty()); }
    // The command executing now, if any.
    const Command* Current() const { return current_; }
    // Whether the command waits in the queue.
    bool IsQueued(const Command* command) const;
    // Takes the command's waiting uses out of the queue (a caller waiting for one gets NotRun).
    void Unqueue(const Command* command);
    void Shutdown();

    // How a failure that leaves a command is shown (a message box with its text by default).
    void SetFailureReporter(std::function<void(const std::string&)> reporter) { reportFailure_ = std::move(reporter); }

private:
    friend class FlowHold;
    struct Entry {
        Command* command;
        std::string param;
        std::any fields;
        std::shared_ptr<Outcome> outcome;  // set when a caller waits for this use
        std::unique_ptr<Command> owned;    // the use's own command (work given as a closure)
        FlowHold flow;                     // held while the use is a change of the unit
    };

    std::shared_ptr<Outcome> Push(Command* command, const std::string& param, std::any fields, bool wanted,
                                  Placement placement, std::unique_ptr<Command> owned = nullptr);
    void ReleaseFlow(int id);
    void TakeAfterFlows();
    Outcome WaitFor(const std::shared_ptr<Outcome>& outcome);
    bool IsQueuedOutcome(const std::shared_ptr<Outcome>& outcome) const;
    void ScheduleRun();
    void RunNext();

    std::map<int, UnitFlow> flows_;
    int nextFlowId_ = 0;
    std::vector<std::function<void()>> afterFlows_;
    std::deque<Entry> queue_;
    std::mutex lock_;
    std::unique_ptr<QObject> context_;  // the target of the scheduled runs; they die with it
    bool scheduled_ = false;
    bool stopRequested_ = false;
    bool running_ = false;
    const Command* current_ = nullptr;
    std::shared_ptr<Outcome> currentOutcome_;
    std::function<void(const std::string&)> reportFailure_;
};

class MyActiveObjectEngine : public ActiveObjectEngine {
public:
    static MyActiveObjectEngine* Instance();
    // Stops the engine, deletes every command and the engine itself.
    static void Teardown();

    Command* FindCommand(const std::string& name) const;
    template <typename T>
    T* Find(const std::string& name) const
    {
        return dynamic_cast<T*>(FindCommand(name));
    }
    // Queues the named command to run later; an unknown name does nothing.
    void ExecuteCommand(const std::string& name, const std::string& param);
    // The same with the use's own data (AddCommandWith).
    void ExecuteCommandWith(const std::string& name, const std::string& param, std::any fields);
    Outcome ExecuteCommandWithAndWait(const std::string& name, const std::string& param, std::any fields,
                                      Placement placement = Placement::Last);
    // Queues the named command and waits for it (AddCommandAndWait); an unknown name is NotRun.
    Outcome ExecuteCommandAndWait(const std::string& name, const std::string& param,
                                  Placement placement = Placement::Last);
    void RegisterCommand(const std::string& name, std::unique_ptr<Command> command);
    void SetFrameCommForAll(FrameComm* frame);
    void SetPollingEnabled(bool enabled) { pollingEnabled_ = enabled; }
    bool IsPollingEnabled() const { return pollingEnabled_; }
    const std::map<std::string, std::unique_ptr<Command>>& Registry() const { return registry_; }

private:
    bool pollingEnabled_ = false;
    std::map<std::string, std::unique_ptr<Command>> registry_;
};
