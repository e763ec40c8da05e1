#pragma once

#include "command.h"
#include "commdbpointfacade.h"

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QObject;
class ActiveObjectEngine;

// A change of the unit under way, as a leave tells it.
struct FlowReport {
    std::string name;      // "The firmware upload"
    std::string progress;  // "12 of 30 firmware blocks sent"; empty where nothing is counted
    // What the unit holds once it is stopped; empty: it is let end. In the report of a flow that
    // ended part way, what it then held, as its command told it (read back where it could be).
    std::string leftIfStopped;
    // More than the exchange under way is still to go and it may be stopped: a leave asks about
    // it at the click. Otherwise the leave lets it end (within the link's time for an answer).
    bool asksAtOnce = false;
    bool stopped = false;  // a leave stopped it: nothing more of it is sent
    bool failed = false;   // it ended part way on a failure its command has told
    // The points whose hold leftIfStopped tells: a leave names them by it alone, not again among
    // the edits not written.
    std::vector<int> named;
};

namespace engineflow {
// What the engine keeps of a held flow, or of the use running now.
struct State {
    UnitFlow flow;
    bool held = false;
    bool changed = false;  // has sent a change of the unit (a held flow counts from its start)
    bool stopped = false;
    int done = 0;  // changes answered in the part under way
    int total = 0;
    std::string counted;
    std::optional<UnitMessageType> countsOnly;  // the part counts these requests alone
    std::string left;                           // what its command told the unit holds as it ended part way
    std::vector<int> named;
    bool failed = false;
    FlowReport Report() const;
};
}  // namespace engineflow

// Held while a flow of several steps changes the unit (an opened file's write, the upgrade's
// merge); the engine answers for it (FlowsUnderWay) until it is released or destroyed, and what
// the steps send counts as its own. A single command's use needs none: it is a flow once it has
// sent a change.
class FlowHold {
public:
    FlowHold() = default;
    ~FlowHold() { Release(); }
    FlowHold(FlowHold&& other) noexcept : engine_(other.engine_), id_(other.id_) { other.engine_ = nullptr; }
    FlowHold& operator=(FlowHold&& other) noexcept;
    FlowHold(const FlowHold&) = delete;
    FlowHold& operator=(const FlowHold&) = delete;
    void Release();
    // Whether a leave stopped the flow: its steps send nothing more, and its owner ends quietly.
    bool Stopped() const;
    // What the unit holds as the flow ends part way (failed: on a failure its owner tells), in
    // place of what the flow said it would hold if stopped: a stop's report and a failure's carry
    // it (FlowLeaves, for the owner of a held flow).
    void Leaves(std::string unitHolds, bool failed, std::vector<int> named = {});
    // What the flow's work last told the unit holds as it ended part way (FlowLeaves); empty: none.
    std::string Left() const;

private:
    friend class ActiveObjectEngine;
    FlowHold(ActiveObjectEngine* engine, int id) : engine_(engine), id_(id) {}
    ActiveObjectEngine* engine_ = nullptr;
    int id_ = 0;
};

// The next `total` changes of the unit that the work under way sends, counted as one part of it
// for a leave's words ("54 of 975 points written"), until it is destroyed; the count it reached
// stays the work's progress until another part begins. Outside the engine's work it does nothing.
class FlowPart {
public:
    FlowPart(int total, std::string counted);
    // Counting only the answers to requests of one type (a Modbus map's registers, not its header
    // writes), as the page that made the change counts it.
    FlowPart(int total, std::string counted, UnitMessageType only);
    ~FlowPart();
    FlowPart(const FlowPart&) = delete;
    FlowPart& operator=(const FlowPart&) = delete;
};

// What the work under way leaves on the unit as it ends part way (a failure, a write the unit did
// not confirm, a stop), in the technician's words: the leave's report of it carries them in place
// of what it would hold if stopped. failed: it ends on a failure its command tells. Outside the
// engine's work it does nothing.
void FlowLeaves(std::string unitHolds, bool failed);
// Whether a leave stopped the work under way: it sends nothing more, reads included, so what it
// leaves is told from what was answered, without reading it back.
bool FlowIsStopped();
// Whether the work under way is a step of a held flow, whose owner tells what the unit holds as
// the flow ends.
bool FlowIsHeld();
// What the unit would hold should the work under way be stopped from now on, as it moves from one
// part of its work to the next (an opened file's points, then its Modbus map and timers). Outside
// the engine's work it does nothing.
void FlowNowLeavesIfStopped(std::string unitHolds);
// The last answer counted refused its request (an answer of another type): it is not counted as
// written. Outside the engine's work it does nothing.
void FlowAnswerRefused();

// While it lives the engine starts nothing new (a command already under way goes on): a leave's
// question is about what runs when it is asked.
class RunPause {
public:
    explicit RunPause(ActiveObjectEngine* engine);
    ~RunPause();
    RunPause(const RunPause&) = delete;
    RunPause& operator=(const RunPause&) = delete;

private:
    ActiveObjectEngine* engine_;
};

// The link's one owner: every exchange with the unit is a queued command, and the engine runs
// them one after another, in queue order, on the user-interface thread. Queuing never runs
// anything: the next command starts from the event loop once the one before it has ended, so a
// command queued from a message handled during an exchange's wait (a click, a timer tick, a
// page change) waits its turn instead of starting inside that wait.
class ActiveObjectEngine : private RequestWatch {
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
    // the command stays queued and the call answers NotRun at once; so it does while a leave asks
    // (RunPause).
    Outcome AddCommandAndWait(Command* command, const std::string& param, Placement placement = Placement::Last);
    // Runs work that talks to the unit as a command of its own, waiting for it as above; what it
    // is called when it changes the unit goes with it.
    Outcome RunExchangeAndWait(std::function<void()> work, Placement placement = Placement::Last, UnitFlow flow = {});
    // Queues work to run in its turn, after everything queued before it; nothing waits for it.
    // Each use keeps its own work: a call queued while another runs leaves that one whole.
    void QueueCall(std::function<void()> work, UnitFlow flow = {});

    // Changes of the unit under way: the held flows, and the use running now once it has sent a
    // request that changes the unit (a use queued and not yet begun has changed nothing).
    [[nodiscard]] FlowHold HoldFlow(UnitFlow flow);
    std::vector<FlowReport> FlowsUnderWay() const;
    // A leave agreed to stop what runs: the exchange under way ends as usual, and every request
    // of the held flows and of the use running now is kept from being sent from then on.
    void StopFlows();
    // The reports of the flows a stop ended, as they ended (their last progress); taken once.
    std::vector<FlowReport> TakeStoppedReports() { return std::exchange(stoppedReports_, {}); }
    // The reports of the flows that ended part way on a failure their command told, with what the
    // unit then held (FlowLeaves); taken once, and dropped when the next change of the unit begins.
    // A stopped flow is among the stopped ones only.
    std::vector<FlowReport> TakeFailedReports() { return std::exchange(failedReports_, {}); }
    // Next in the queue, ahead of everything waiting, once no change of the unit is under way
    // (at once when none is): what the changes queued as they ended runs after it.
    // What the work is called should it change the unit goes with it.
    void AfterFlows(std::function<void()> work, UnitFlow flow = {});
    // The commands that sent a change of the unit without a name for it (none, in a sound build).
    const std::vector<const Command*>& UnnamedChanges() const { return unnamed_; }
    // Handles events until nothing runs and nothing waits in the queue (or a stop is requested);
    // at once inside a command or while a leave asks.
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
    // Told when a command that changed the unit on its own (no held change around it) ended whole:
    // it succeeded, nothing stopped or failed it.
    void SetChangeDoneReporter(std::function<void(const Command&)> reporter) { changeDone_ = std::move(reporter); }

private:
    friend class FlowHold;
    friend class FlowPart;
    friend void FlowLeaves(std::string, bool);
    friend bool FlowIsStopped();
    friend void FlowNowLeavesIfStopped(std::string);
    friend void FlowAnswerRefused();
    friend bool FlowIsHeld();
    friend class RunPause;
    struct Entry {
        Command* command;
        std::string param;
        std::any fields;
        std::shared_ptr<Outcome> outcome;  // set when a caller waits for this use
        std::unique_ptr<Command> owned;    // the use's own command (work given as a closure)
    };
    using FlowState = engineflow::State;

    void Sending(UnitMessageType type) override;
    void Answered(UnitMessageType type) override;
    // The flow what is sent now counts for: the oldest held one, else the use running now.
    FlowState* Counting();
    bool NoFlows() const;
    std::shared_ptr<Outcome> Push(Command* command, const std::string& param, std::any fields, bool wanted,
                                  Placement placement, std::unique_ptr<Command> owned = nullptr);
    void ReleaseFlow(int id);
    void TakeAfterFlows();
    Outcome WaitFor(const std::shared_ptr<Outcome>& outcome);
    bool IsQueuedOutcome(const std::shared_ptr<Outcome>& outcome) const;
    void ScheduleRun();
    void RunNext();

    std::map<int, FlowState> flows_;
    std::optional<FlowState> use_;
    std::vector<FlowReport> stoppedReports_;
    std::vector<FlowReport> failedReports_;
    std::vector<const Command*> unnamed_;
    int pauses_ = 0;
    int nextFlowId_ = 0;
    std::vector<std::pair<std::function<void()>, UnitFlow>> afterFlows_;
    std::deque<Entry> queue_;
    std::mutex lock_;
    std::unique_ptr<QObject> context_;  // the target of the scheduled runs; they die with it
    bool scheduled_ = false;
    bool stopRequested_ = false;
    bool running_ = false;
    const Command* current_ = nullptr;
    std::shared_ptr<Outcome> currentOutcome_;
    std::function<void(const std::string&)> reportFailure_;
    std::function<void(const Command&)> changeDone_;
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
