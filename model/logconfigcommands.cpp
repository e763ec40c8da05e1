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
#include "unitholds.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

using unitcommand::status;

namespace {

constexpr std::uint16_t kClockPoint = 388;  // "Time (proprietary)": every log records it first
constexpr int kAlwaysDisabledLog = 5;

// What the unit holds after a write of the log configuration whose records before `firstNotSent`
// went. Read back: each record as written or as it was. Not read back (readBack null): the records
// that went not known, for the reason given, the rest as they were. A record's own confirmation or
// refusal names nothing: the answer may be another record's.
std::string logConfigLeft(const std::array<LogRecord, logrecord::kLogs>& sent, int firstNotSent,
                          const std::array<LogRecordBytes, logrecord::kLogs>* readBack,
                          unitholds::LogsNotKnown why = unitholds::LogsNotKnown::NotRead)
{
    std::vector<int> written;
    std::vector<int> asItWas;
    std::vector<int> notKnown;
    std::vector<int> notSent;
    for (int i = firstNotSent; i < logrecord::kLogs; ++i)
        notSent.push_back(i);
    for (int i = 0; i < logrecord::kLogs; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (readBack)
            ((*readBack)[k] == unitrecord::toBytes(sent[k]) && i < firstNotSent ? written : asItWas).push_back(i);
        else
            (i < firstNotSent ? notKnown : asItWas).push_back(i);
    }
    return unitholds::OfLogConfiguration(written, asItWas, notKnown, notSent, why);
}

// The six records as the unit holds them, read as a read is: a pass the link told a repeat in is
// read again, and one that never ends clean tells nothing (none, as a failed read).
std::optional<std::array<LogRecordBytes, logrecord::kLogs>> readBackLogConfig(CommDBPointFacade& facade)
{
    std::array<LogRecordBytes, logrecord::kLogs> records;
    try {
        if (linkrepeats::ReadUntilNoRepeat(
                [&] {
                    for (int i = 0; i < logrecord::kLogs; ++i)
                        records[static_cast<std::size_t>(i)] = facade.ReadLogRecord(static_cast<std::uint8_t>(i));
                },
                [] {}))
            return records;
    } catch (const FlowStopped&) {
        throw;
    } catch (const CommStatusError&) {
    }
    return std::nullopt;
}

}  // namespace

void ReadLogConfig::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    SetSucceeded(false);
    status(frame(), "Reading Log Config.");
    // One exchange a record.
    frame()->SetInt(framecomm::kLocalPBarMax, logrecord::kLogs);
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
            [&] { frame()->SetInt(framecomm::kLocalPBarMax, logrecord::kLogs); });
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
            FlowNowLeavesIfStopped(unitholds::LogConfigurationIfStopped(i));
            LogRecord& record = db->LogRecords()[static_cast<std::size_t>(i)];
            record.LOG_NUMBER = static_cast<std::uint8_t>(i);
            record.Parameters[0] = kClockPoint;
            if (i == kAlwaysDisabledLog)
                record.Enable = 0;
            const bool taken = facade->WriteLogRecord(unitrecord::toBytes(record));
            allTaken = allTaken && taken;
            if (!taken)
                FlowAnswerRefused();
            status(frame(), taken ? "Write Log Config. Successful" : "Write Log Config. Fail");
        }
        db->TraceLogConfig();
        // The per-record status text is overwritten by the next record's; a refusal must not
        // pass unnoticed.
        if (!allTaken) {
            status(frame(), "");
            DialogService::showMessage("Write Log Config. Fail");
        }
        // A confirmation shows only that some answer of its type came: what the unit holds is
        // read back, and told where it is not all as written (or a record was not confirmed).
        const std::vector<int> all = {0, 1, 2, 3, 4, 5};
        const auto held = readBackLogConfig(*facade);
        const std::string found = logConfigLeft(db->LogRecords(), logrecord::kLogs, held ? &*held : nullptr);
        const bool whole = held && found == unitholds::OfLogConfiguration(all, {}, {}, {});
        SetSucceeded(allTaken && whole);
        if ((!allTaken || !whole) && !FlowIsStopped()) {
            FlowLeaves(found, true);
            DialogService::showMessage(QString::fromStdString(found));
        }
    } catch (const CommStatusError& e) {
        // The last record's word on the status line is not left beside the failure.
        status(frame(), "");
        // The unit may hold some records written and the rest as they were: the command's own
        // words first (a refusal names no record: its answer may be another's); every record that
        // went is read back after that, and what the unit holds told again. A stop reads nothing.
        const int firstNotSent = unitholds::Went(e) ? at + 1 : at;
        const bool quiet = unitcommand::quietForLeave(e);
        const bool stopped = FlowIsStopped() || unitcommand::stoppedByLeave(e);
        const bool readNext = firstNotSent > 0 && !stopped;
        const std::string left = unitholds::Lines({unitholds::Refused(e) ? unitholds::kRefusedAWrite : "",
                                                   logConfigLeft(db->LogRecords(), firstNotSent, nullptr,
                                                                 readNext  ? unitholds::LogsNotKnown::ReadBackNext
                                                                 : stopped ? unitholds::LogsNotKnown::Stopped
                                                                           : unitholds::LogsNotKnown::NotRead)});
        FlowLeaves(left, !quiet);
        if (!quiet)
            DialogService::showMessage("Write Log Config. error!\n" + unitcommand::failureText(e) + "\n" +
                                       QString::fromStdString(left));
        if (readNext) {
            // Read back as a read is: a pass the link told a repeat in is read again, and one that
            // never ends clean tells nothing.
            const auto held = readBackLogConfig(*facade);
            const std::string found = logConfigLeft(db->LogRecords(), firstNotSent, held ? &*held : nullptr);
            FlowLeaves(found, !FlowIsStopped());
            if (!FlowIsStopped())
                DialogService::showMessage(QString::fromStdString(found));
        }
    }
    status(frame(), "");
}
