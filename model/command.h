#pragma once

#include <any>
#include <string>

class FrameComm;
class MyActiveObjectEngine;

// A change of the unit under way that a leave (Exit, the close box, Logoff, a restart) must not
// cut without a word: it is let end, or stopped only after a question that names what the unit
// is left with.
struct UnitFlow {
    std::string name;           // what the technician would call it: "the write of the edits"
    std::string leftIfStopped;  // empty: let it end; else what the unit holds if it is stopped now
};

// One operation on the unit, registered once under its name and reused for every queuing.
class Command {
public:
    virtual ~Command() = default;
    virtual void Execute() = 0;
    void SetParam(const std::string& param) { param_ = param; }
    const std::string& GetParam() const { return param_; }
    void SetFrameComm(FrameComm* frame) { frame_ = frame; }

    // A command with data beyond its parameter hands a copy of it to the queue entry, and takes
    // it back when that entry runs, so two queued uses of one command keep their own data.
    virtual std::any SaveFields() const { return {}; }
    virtual void LoadFields(const std::any&) {}

    // How a use of the command is told while it changes the unit, declared with the command (a
    // use's own data may name it: "The write of Direct Board Control Enable"). A command that
    // changes the unit without a name is told as "A change of the unit", and the engine counts
    // it (ActiveObjectEngine::UnnamedChanges) for the test that every change is named.
    virtual UnitFlow Flow() const { return {}; }

    // Whether the last run did the command's work, for a caller that goes on only after it (the
    // status line's texts are for the user and decide nothing). Cleared when the command is
    // queued, so a caller that finds it not yet run never takes an earlier run's success.
    bool Succeeded() const { return succeeded_; }
    void ClearOutcome() { succeeded_ = false; }

protected:
    FrameComm* frame() const { return frame_; }
    void SetSucceeded(bool succeeded) { succeeded_ = succeeded; }

private:
    FrameComm* frame_ = nullptr;
    std::string param_;
    bool succeeded_ = false;
};

class PollingCommand : public Command {
protected:
    MyActiveObjectEngine* engine_ = nullptr;
};
