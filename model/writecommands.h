#pragma once

#include "command.h"

#include <cstdint>
#include <string>
#include <utility>

// One point written at once: the road of an edit a page sends immediately. Its data travel with
// each queue entry, so two writes queued while another command runs each write their own point.
class WriteSinglePointCommand : public Command {
public:
    using Fields = std::pair<std::uint16_t, std::string>;

    void Execute() override;
    // Named by its point: "The write of Direct Board Control Enable".
    UnitFlow Flow() const override;
    void SetPoint(std::uint16_t pointId, const std::string& value) { fields_ = {pointId, value}; }
    std::any SaveFields() const override { return fields_; }
    void LoadFields(const std::any& fields) override { fields_ = std::any_cast<Fields>(fields); }
    // Writes the unit has taken since start.
    std::uint64_t Accepted() const { return accepted_; }

private:
    Fields fields_{0, {}};
    std::uint64_t accepted_ = 0;
};

// Everything edited so far: the pages store their blocks first, then every modified point and
// changed block is written. Succeeds when everything was written. The parameter names the
// commands queued, in order and separated by commas, once a write that no page refused has run
// (the tool bar's read of the page; the permanent write's "WriteConfig,ExpressRead"); empty,
// nothing. A refused write sends nothing and queues nothing, so no read replaces the edits
// it keeps.
class WriteMainCommand : public Command {
public:
    void Execute() override;
    // On the Modbus page the write sends the page's list: it is named by it, as the technician
    // would call it, in every message (the question of a leave, its stop, its failure, its end).
    UnitFlow Flow() const override;
    // Whether a page refused the last write.
    bool Refused() const { return refused_; }
    // Whether the last write failed in a way the unit may still have taken it: its answer was
    // damaged, late or cut off (not a refusal, nor a link that was never open).
    bool UnitMayHoldFailedWrite() const { return mayHold_; }

private:
    bool refused_ = false;
    bool mayHold_ = false;
    // The page the write under way began on (-1: none runs): what it sends is decided then.
    int page_ = -1;
};

// The configuration just loaded from a file, modified or not. The parameter is the number of
// point entries the file held, as decimal text (the progress maximum). Succeeds when everything
// was written.
class WriteDirectCommand : public Command {
public:
    void Execute() override;
    UnitFlow Flow() const override
    {
        return {"The write of the configuration",
                "What the unit holds of the points confirmed is not known: a stop reads nothing back. They are "
                "not stored."};
    }
};

// The unit copies its working configuration into flash; the command polls until it is done.
// Succeeds when the unit reported its flash write finished.
class WriteConfigCommand : public Command {
public:
    static constexpr int kPollMs = 1000;
    static constexpr int kMaxPolls = 70;

    void Execute() override;
    // Once the unit has taken the request it stores by itself; only the program's watch of it
    // (a status poll a second, a minute at most) can be stopped.
    UnitFlow Flow() const override
    {
        return {"The permanent configuration write",
                "The unit may still be storing its configuration; whether it was stored is not known."};
    }

    // The pause between flash status requests; tests shorten it.
    static void SetPollDelay(int ms) { pollMs_ = ms; }

private:
    // True when the status line is to be cleared afterwards.
    bool WriteFlash();

    static int pollMs_;
};

// After a direct control of an output, waits until the unit confirms that it has taken it.
class DirectControlConfirmCommand : public Command {
public:
    static constexpr int kConfirmationPoint = 333;  // "Direct Control Confirmation"
    static constexpr int kRetryMs = 300;
    static constexpr int kAttempts = 3;

    void Execute() override;

    static void SetRetryDelay(int ms) { retryMs_ = ms; }

private:
    static int retryMs_;
};
