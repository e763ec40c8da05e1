#include "logconfigcommands.h"

#include "activeobjectengine.h"
#include "commdbpointfacade.h"
#include "communications.h"
#include "database.h"
#include "dialogservice.h"
#include "framecomm.h"
#include "linkrepeats.h"
#include "logrecord.h"
#include "unitcommandsupport.h"

#include <array>
#include <string>
#include <vector>

using unitcommand::status;

namespace {

constexpr std::uint16_t kClockPoint = 388;  // "Time (proprietary)": every log records it first
constexpr int kAlwaysDisabledLog = 5;

// The logs as the log configuration window names them; the sixth, always sent disabled, has no tab.
const char* const kLogNames[logrecord::kLogs] = {"Log On Run",     "Log Hourly",     "Log Daily",
                                                 "Log Periodic 1", "Log Periodic 2", "Log 6"};

std::string namesOf(const std::vector<int>& logs, const char* separator)
{
    std::string text;
    for (std::size_t k = 0; k < logs.size(); ++k)
        text += (k == 0                 ? ""
                 : k + 1 == logs.size() ? " and "
                                        : separator) +
                std::string(kLogNames[static_cast<std::size_t>(logs[k])]);
    return text;
}

// What the unit holds after a write of the log configuration that ended at record `at`: sent
// (its answer lost, late, cut or refused; mayHold when the unit may have taken it) or, stopped by a
// leave, not sent. The records are read back when they can be, each told as written or as it was;
// a record not sent is named.
std::string logConfigLeft(const std::array<LogRecord, logrecord::kLogs>& sent, int at, bool atSent, bool mayHold)
{
    const int firstNotSent = atSent ? at + 1 : at;
    std::vector<int> written;
    std::vector<int> asItWas;
    std::vector<int> notSent;
    for (int i = firstNotSent; i < logrecord::kLogs; ++i)
        notSent.push_back(i);
    bool readBack = false;
    if (!FlowIsStopped()) {
        // Read back as a read is: a pass the link told a repeat in is read again, and one that
        // never ends clean tells nothing.
        try {
            CommDBPointFacade* facade = CommDBPointFacade::Instance();
            readBack = linkrepeats::ReadUntilNoRepeat(
                [&] {
                    written.clear();
                    asItWas.clear();
                    for (int i = 0; i < logrecord::kLogs; ++i) {
                        const LogRecordBytes held = facade->ReadLogRecord(static_cast<std::uint8_t>(i));
                        const bool same = held == unitrecord::toBytes(sent[static_cast<std::size_t>(i)]);
                        (same && i < firstNotSent ? written : asItWas).push_back(i);
                    }
                },
                [] {});
        } catch (const CommStatusError&) {
        }
        if (!readBack) {
            written.clear();
            asItWas.clear();
        }
    }
    std::string unknown;
    if (!readBack) {
        for (int i = 0; i < at; ++i)
            written.push_back(i);
        if (atSent && mayHold)
            unknown = " Whether it took " + std::string(kLogNames[static_cast<std::size_t>(at)]) +
                      " is not known: the log configuration could not be read back.";
        for (int i = atSent && mayHold ? at + 1 : at; i < logrecord::kLogs; ++i)
            asItWas.push_back(i);
    }
    std::string text;
    if (written.empty() && unknown.empty())
        text = "The unit holds its log configuration as it was: none of it was taken.";
    else if (asItWas.empty() && unknown.empty())
        text = "The unit holds the whole log configuration as written.";
    else
        text = "The unit holds a mixed log configuration: " +
               (written.empty() ? std::string("none") : namesOf(written, ", ")) + " as written" +
               (asItWas.empty() ? std::string() : ", " + namesOf(asItWas, ", ") + " as they were") + "." + unknown;
    if (!notSent.empty())
        text += "\nNot sent: " + namesOf(notSent, ", ") + ". Writing the log configuration again sends them.";
    return text;
}

}  // namespace

void ReadLogConfig::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    SetSucceeded(false);
    status(frame(), "Reading Log Config.");
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    DataBase* db = DataBase::Instance();
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    UniqueLogID* codes = UniqueLogID::Instance();
    db->SetLastLogConfigRead(DataBase::LogConfigRead::Unread);
    // The records stand as the unit's only from a pass with no repeat of the link in it (a
    // record of a log is told from another's by its number, but not from an earlier read's of the
    // same log): after one, all six are read again, the codes counted afresh.
    linkrepeats::ReadBegins(GetParam() == linkrepeats::kReadAgainParam);
    bool clean = false;
    try {
        clean = linkrepeats::ReadUntilNoRepeat(
            [&] {
                codes->Clear();
                for (int i = 0; i < logrecord::kLogs; ++i) {
                    const LogRecord record =
                        unitrecord::fromBytes<LogRecord>(facade->ReadLogRecord(static_cast<std::uint8_t>(i)));
                    db->LogRecords()[static_cast<std::size_t>(i)] = record;
                    codes->Add(record.LogIDCode);
                    status(frame(), "Read Log Config. Successful");
                }
            },
            [&] { frame()->SetInt(framecomm::kLocalPBarMax, 1); });
    } catch (const CommStatusError&) {
        DialogService::showMessage("Read Log Config. error!");
        status(frame(), "");
        return;
    }
    db->SetLastLogConfigRead(clean ? DataBase::LogConfigRead::Unit : DataBase::LogConfigRead::RepeatingLink);
    if (!clean) {
        // Left on the status line until the next command's text; no file is saved from it.
        status(frame(), linkrepeats::kStillRepeating);
        return;
    }
    SetSucceeded(true);
    status(frame(), "");
}

void WriteLogConfig::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    SetSucceeded(false);
    status(frame(), "Writing Log Config.");
    frame()->SetInt(framecomm::kLocalPBarMax, logrecord::kLogs);
    DataBase* db = DataBase::Instance();
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    bool allTaken = true;
    int at = 0;
    try {
        const FlowPart part(logrecord::kLogs, "log records written");
        for (int i = 0; i < logrecord::kLogs; ++i) {
            at = i;
            LogRecord& record = db->LogRecords()[static_cast<std::size_t>(i)];
            record.LOG_NUMBER = static_cast<std::uint8_t>(i);
            record.Parameters[0] = kClockPoint;
            if (i == kAlwaysDisabledLog)
                record.Enable = 0;
            const bool taken = facade->WriteLogRecord(unitrecord::toBytes(record));
            allTaken = allTaken && taken;
            status(frame(), taken ? "Write Log Config. Successful" : "Write Log Config. Fail");
        }
        db->TraceLogConfig();
        SetSucceeded(allTaken);
        // The per-record status text is overwritten by the next record's; a refusal must not
        // pass unnoticed.
        if (!allTaken)
            DialogService::showMessage("Write Log Config. Fail");
    } catch (const CommStatusError& e) {
        // The unit may hold some records written and the rest as they were: what it holds is told
        // (read back first), after the command's own words.
        const bool stopped = unitcommand::stoppedByLeave(e);
        const bool mayHold = !stopped && e.status != commstatus::kRejected && e.status != commstatus::kPortNotOpen;
        const std::string left = logConfigLeft(db->LogRecords(), at, !stopped, mayHold);
        FlowLeaves(left, !stopped && !FlowIsStopped());
        if (!stopped)
            DialogService::showMessage("Write Log Config. error!\n" + unitcommand::failureText(e) + "\n" +
                                       QString::fromStdString(left));
    }
    status(frame(), "");
}
